/*
 * Helpers shared by the sprite tests. TestSprite turns a rectangle into position and size, counts
 * updates and draws, can fill itself with a colour and logs updates and keys into a shared Log.
 * Recorder binds a sprite's mouse, click and focus events to methods that log each one.
 * RecordedRegions runs the engine's recording pass over a view whose draw events it hooks, keeps
 * one bounding box per stamp and serves the boxes back to PaintRect through IRegionLookup.
 * FilledSurface and PixelAt make a solid surface and read one pixel from it.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/Sprites.h"

namespace morvek::test {

using Log = std::vector<std::string>;

// A sprite that fills its rectangle (when given a colour) and logs its updates and keys.
class TestSprite : public AbstractSprite {
public:
    // Bounds have exclusive Right and Bottom and become position and size, so {0, 0, 10, 10} gives
    // a 10 × 10 sprite at the origin. A colour of 0 means no fill; the log is optional and not
    // owned.
    TestSprite(std::string name, TRect bounds, Log* log = nullptr, TARGBColor32 color = 0) : log_(log), color_(color) {
        SetName(name);
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }

    void Update(int32_t elapsedMs) override {
        ++updates;
        lastElapsed = elapsedMs;
        // Update lines are logged only when logUpdates is set, so tests that watch animations
        // alone keep them out of the log.
        if (log_ != nullptr && logUpdates) log_->push_back("Update:" + GetName() + ":" + std::to_string(elapsedMs));
    }
    void Draw(AbstractSurface& surface) override {
        ++draws;
        // The fill uses GetAbsoluteRect, which under an OwnChildPaint parent is the sprite's own
        // rectangle; afterwards it defers to the base Draw.
        if (color_ != 0) surface.GetCanvas().FillRect(GetAbsoluteRect(), color_, true);
        AbstractSprite::Draw(surface);
    }
    void KeyDown(uint16_t& key, TShiftState) override { Note("KeyDown:" + GetName() + ":" + std::to_string(key)); }
    void KeyUp(uint16_t& key, TShiftState) override { Note("KeyUp:" + GetName() + ":" + std::to_string(key)); }
    void KeyPress(char& key) override {
        Note("KeyPress:" + GetName() + ":" + std::to_string(int(key)));
        // The key is passed by reference, so setting it to zero here is seen by whoever dispatched
        // the key press.
        if (zeroKeyPress) key = 0;
    }

    int updates = 0;
    int lastElapsed = 0;
    int draws = 0;
    bool logUpdates = false;
    bool zeroKeyPress = false;

private:
    // Without a log every note is dropped.
    void Note(const std::string& line) {
        if (log_ != nullptr) log_->push_back(line);
    }
    Log* log_;
    TARGBColor32 color_;
};

// Logs every event of the sprites it is attached to as "Event:Name".
class Recorder {
public:
    Log log;

    // Every handler is bound to this Recorder, so it must stay alive for as long as the sprites
    // can fire these events. One Recorder can be attached to several sprites and logs them all in
    // firing order.
    void Attach(AbstractSprite& s) {
        s.OnMouseDown = TSpriteMouseEvent::Of<&Recorder::Down>(this);
        s.OnMouseUp = TSpriteMouseEvent::Of<&Recorder::Up>(this);
        s.OnMouseMove = TSpriteMouseMoveEvent::Of<&Recorder::Move>(this);
        s.OnMouseEnter = TSpriteNotifyEvent::Of<&Recorder::Enter>(this);
        s.OnMouseLeave = TSpriteNotifyEvent::Of<&Recorder::Leave>(this);
        s.OnClick = TSpriteNotifyEvent::Of<&Recorder::Click>(this);
        s.OnEnter = TSpriteNotifyEvent::Of<&Recorder::FocusEnter>(this);
        s.OnExit = TSpriteNotifyEvent::Of<&Recorder::FocusExit>(this);
    }

    // Down and Move log the coordinates they receive; Up and the notify events log only the name.
    void Down(AbstractSprite* s, TMouseButton, TShiftState, int32_t x, int32_t y) {
        log.push_back("Down:" + s->GetName() + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    void Up(AbstractSprite* s, TMouseButton, TShiftState, int32_t, int32_t) { log.push_back("Up:" + s->GetName()); }
    void Move(AbstractSprite* s, TShiftState, int32_t x, int32_t y) {
        log.push_back("Move:" + s->GetName() + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    void Enter(AbstractSprite* s) { log.push_back("Enter:" + s->GetName()); }
    void Leave(AbstractSprite* s) { log.push_back("Leave:" + s->GetName()); }
    void Click(AbstractSprite* s) { log.push_back("Click:" + s->GetName()); }
    void FocusEnter(AbstractSprite* s) { log.push_back("OnEnter:" + s->GetName()); }
    void FocusExit(AbstractSprite* s) { log.push_back("OnExit:" + s->GetName()); }
};

// What the screen's recording pass would keep: per stamp the bounding box of what was drawn.
class RecordedRegions final : public IRegionLookup {
public:
    // Order matters: the draw hook is installed before CollectRegions, which calls Stamp before
    // each sprite draws. Every draw event is therefore filed under the stamp of the sprite that
    // caused it. Earlier results are cleared, so one instance can record once per frame.
    void Record(VSpriteEngine& engine, AbstractSurface& target) {
        rects_.clear();
        auto view = GetGraphicFactory().CreateView(target, {0, 0, target.GetWidth(), target.GetHeight()});
        view->GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&RecordedRegions::Drawn>(this);
        engine.CollectRegions(*view, {0, 0, target.GetWidth(), target.GetHeight()}, &RecordedRegions::Stamp, this);
    }
    // A stamp whose sprite drew nothing, such as a hidden sprite, has no entry and reports false.
    bool Lookup(int64_t stamp, TRect& rect) const override {
        const auto found = rects_.find(stamp);
        if (found == rects_.end()) return false;
        rect = found->second;
        return true;
    }
    size_t size() const { return rects_.size(); }

private:
    static void Stamp(void* data, int64_t stamp) { static_cast<RecordedRegions*>(data)->current_ = stamp; }
    // Several draws under one stamp merge into their bounding box: {0, 0, 10, 10} followed by {5,
    // 5, 15, 12} gives {0, 0, 15, 12}.
    void Drawn(AbstractSurface*, const TRect& rect) {
        auto [at, fresh] = rects_.try_emplace(current_, rect);
        if (!fresh)
            at->second = {std::min(at->second.Left, rect.Left), std::min(at->second.Top, rect.Top),
                          std::max(at->second.Right, rect.Right), std::max(at->second.Bottom, rect.Bottom)};
    }

    // Draws that arrive before any Stamp call are filed under stamp 0.
    int64_t current_ = 0;
    std::map<int64_t, TRect> rects_;
};

// The pixel size is set before the fill, which then covers the whole surface.
inline std::unique_ptr<VQSurface> FilledSurface(int32_t width, int32_t height, TARGBColor32 color) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    surface->GetCanvas().FillRect({0, 0, width, height}, color, false);
    return surface;
}

// Reads through a buffer view of the surface's canvas.
inline TARGBColor32 PixelAt(AbstractSurface& surface, int32_t x, int32_t y) {
    TARGBColor32BufRef view;
    surface.GetCanvas().GetBufRef(view);
    return GetPixel32(view, x, y);
}

}  // namespace morvek::test
