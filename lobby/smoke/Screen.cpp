/*
 * Runs a screen host over a null 800 x 600 window with a fake clock and manual timers. It shows
 * how much each frame presents after a full-screen background and a 20 x 20 sprite are added. Each
 * measured frame clears the window logs, advances the clock, runs the frame and pumps the loop. A
 * frame is measured three times: first, after a 5-pixel move, and with nothing changed.
 */
#include <memory>
#include <string>

#include "lobby/SmokeLine.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "sprites/Sprites.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

class FilledSprite final : public AbstractSprite {
public:
    // Takes position and size from bounds, so TRect{10, 10, 30, 30} gives a 20 x 20 sprite at (10,
    // 10).
    FilledSprite(TRect bounds, TARGBColor32 color) : color_(color) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    // Fills its absolute rectangle with its one colour.
    void Draw(AbstractSurface& surface) override { surface.GetCanvas().FillRect(GetAbsoluteRect(), color_, false); }

private:
    TARGBColor32 color_;
};

// The screen host on the null window: one frame after a small move repaints and shows only the
// union of the sprite's two places; a frame without change shows nothing.
std::string ScreenLine() {
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timers;
    platform::MessageLoop loop(clock);
    platform::NullWindow window(loop, 800, 600);
    VQScreen screen(window, clock, timers);
    VSpriteEngine engine;
    screen.SetSpriteEngine(&engine);
    engine.AddSprite(std::make_unique<FilledSprite>(TRect{0, 0, 800, 600}, 0xFF204060));
    AbstractSprite* sprite = engine.AddSprite(std::make_unique<FilledSprite>(TRect{10, 10, 30, 30}, 0xFFFF0000));
    // Clearing the logs first makes PresentedPixels count only this frame; each call advances time
    // by 1 ms.
    auto frame = [&] {
        window.ClearLogs();
        clock.Advance(1);
        screen.RunFrame();
        loop.ProcessMessages();
        return window.PresentedPixels();
    };
    // One unmeasured frame runs first, so "first" reports the frame after it.
    screen.RunFrame();
    const uint64_t first = frame();
    sprite->SetPosition(15, 10);
    const uint64_t moved = frame();
    // at(0) throws if the moved frame painted no rectangle. From x 10-30 to x 15-35 on rows 10-30,
    // the union is 25 x 20.
    const TRect painted = screen.GetPaintControl()->GetPaintedRects().at(0);
    const uint64_t still = frame();
    // The engine is declared after the screen, so it is destroyed first; detaching it here keeps
    // the screen from holding a pointer to a destroyed engine.
    screen.SetSpriteEngine(nullptr);
    return "screen: first frame shows " + std::to_string(first) + " pixels; a 20 x 20 sprite moved 5 px repaints " +
           std::to_string(painted.Width()) + " x " + std::to_string(painted.Height()) + " and shows " +
           std::to_string(moved) + "; a still frame shows " + std::to_string(still);
}

}  // namespace

MORVEK_SMOKE_LINE(35, ScreenLine);

}  // namespace morvek
