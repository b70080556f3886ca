/*
 * Tests control sprites by drawing them onto small in-memory surfaces and reading the result back.
 * Strip gives each frame its own blue value, so the frame that was drawn can be recovered from one
 * pixel. ButtonFrames drives a button through mouse events and a disable. GroupReader records the
 * rectangle each digit lands in, to find where grouping gaps fall. ControlsLine joins both results
 * into one registered smoke line.
 */
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "lobby/SmokeLine.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/LabelSprites.h"

namespace morvek {
namespace {

// A strip of frames of 4 x 4, frame i filled with the blue value i + 1.
std::unique_ptr<VQSurface> Strip(int32_t frames) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(4 * frames, 4);
    for (int32_t i = 0; i < frames; ++i)
        surface->GetCanvas().FillRect({4 * i, 0, 4 * i + 4, 4}, 0xFF000000u | uint32_t(i + 1), false);
    return surface;
}

std::string ButtonFrames() {
    auto strip = Strip(4);
    VBitmapClip clip(GetGraphicFactory(), strip.get());
    // The grid is one row of four 4 x 4 cells, matching the strip's four frames.
    clip.SetGrid(1, 4);
    VSpriteEngine engine;
    auto* button = engine.AddSprite(std::make_unique<VButtonSprite>(&clip, 0, 1));
    button->AutoSize();
    VQSurface screen;
    screen.Pixels->SetSize(8, 8);
    std::string frames;
    auto shown = [&] {
        engine.PaintRect(screen, {0, 0, 8, 8}, nullptr);
        // The low byte of pixel (1, 1) is the blue value, and subtracting 1 gives the frame index.
        // For example, blue 3 reads as frame 2.
        frames += (frames.empty() ? "" : " ") + std::to_string(int(screen.Pixels->GetPixel(1, 1) & 0xFF) - 1);
    };
    shown();
    engine.MouseMove({}, 1, 1);
    shown();
    engine.MouseDown(mbLeft, {}, 1, 1);
    shown();
    // The state after release is not sampled. The next reading is taken after the button is
    // disabled.
    engine.MouseUp(mbLeft, {}, 1, 1);
    button->SetEnabled(false);
    shown();
    return frames;
}

// Draws the number and reads back where each digit went: a space wherever two digits do not touch.
class GroupReader {
public:
    std::string Read(int64_t value) {
        auto strip = Strip(12);
        VBitmapClip clip(GetGraphicFactory(), strip.get());
        clip.SetGrid(1, 12);
        VBmpNumberSprite number(&clip, value);
        // The width of 100 matches the screen, leaving room for seven 4-pixel digits plus gaps.
        number.SetWidth(100);
        number.SetAlignment(0);
        number.SetGrouping(true);
        number.SetGroupGap(3);
        VQSurface screen;
        screen.Pixels->SetSize(100, 4);
        VConstPixelsSurface view(screen, {0, 0, 100, 4});
        // Each draw the canvas makes calls Note, so rects_ collects every digit's destination in
        // drawing order.
        view.GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&GroupReader::Note>(this);
        number.Draw(view);
        std::string text;
        const TNumberDrawPicIndexList& digits = number.GetDigits();
        // The i-th drawn rectangle is paired with digits[size - 1 - i]. Whenever a left edge does
        // not meet the previous right edge, a group gap is assumed and a space is inserted.
        for (size_t i = 0; i < rects_.size() && i < digits.size(); ++i) {
            if (i > 0 && rects_[i].Left != rects_[i - 1].Right) text += ' ';
            text += char('0' + digits[digits.size() - 1 - i].FrameIndex);
        }
        return text;
    }

private:
    // The surface argument is ignored; only the rectangle matters.
    void Note(AbstractSurface*, const TRect& rect) { rects_.push_back(rect); }
    std::vector<TRect> rects_;
};

std::string ControlsLine() {
    GroupReader reader;
    return "control sprites: a button shows frames " + ButtonFrames() +
           " (normal, hovered, pressed, disabled); 1234567 in grouped digit images reads \"" + reader.Read(1234567) +
           "\"";
}

}  // namespace

MORVEK_SMOKE_LINE(46, ControlsLine);

}  // namespace morvek
