/*
 * Drives the frame timer of a screen that only counts renders, and loads a bitmap clip from an XML
 * file written to a per-process temporary folder. Time moves only through FakeClock, and the timer
 * fires only when Fire is called. Each tick is therefore three explicit steps: advance the clock,
 * fire the timer, pump the loop. The line reports render counts, the clip's size and frames, and
 * the caption of the first registered sprite class.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "graphics/q_Impl.h"
#include "lobby/SmokeLine.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "sprites/EditingPropertyInterface.h"
#include "sprites/GameBase.h"
#include "sprites/ScreenInter.h"
#include "sprites/Sprites.h"

namespace morvek {
namespace {

// The frame driver alone: no window, nothing drawn.
class CountingScreen final : public AbstractScreen {
public:
    using AbstractScreen::AbstractScreen;
    TAlign GetAlign() override { return alNone; }
    void SetAlign(TAlign) override {}
    // Only Render does anything, counting each call; every other override returns zero or does
    // nothing, so no window is needed.
    void Render() override { ++Renders; }
    void SetHeight(int32_t) override {}
    void SetLeft(int32_t) override {}
    void SetTop(int32_t) override {}
    void SetWidth(int32_t) override {}
    int32_t GetHeight() override { return 0; }
    int32_t GetLeft() override { return 0; }
    int32_t GetTop() override { return 0; }
    int32_t GetWidth() override { return 0; }
    int16_t GetCursor() override { return 0; }
    void SetCursor(int16_t) override {}
    void SetOnAfterPaint(TScreenNotifyEvent) override {}
    TScreenNotifyEvent GetOnAfterPaint() override { return {}; }
    platform::WindowHandle GetHandle() override { return 0; }
    void Redraw() override {}
    void InvalidateRect(const TRect&) override {}
    VQFastPaintBox* GetPaintControl() override { return nullptr; }
    int Renders = 0;
};

std::string FramesLine() {
    // The process id in the folder name keeps concurrent runs from sharing or deleting each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("morvek_smoke_frames_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Removes the folder on every way out of FramesLine, including exceptions; the error_code
    // overload keeps the destructor from throwing.
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } cleanup{folder};
    // Saved as cards.png because the Surface entry in ui.xml names that file.
    VQSurface picture;
    picture.SetWidth(200);
    picture.SetHeight(100);
    picture.SaveToFile((folder / "cards.png").string());
    std::ofstream((folder / "ui.xml").string())
        << "<UI><SurfaceList><Surface Name=\"Cards\" FileName=\"cards.png\" Transparent=\"true\"/></SurfaceList>"
           "<BitmapClipList><Clip Name=\"Cards\" Surface=\"cards\" Rows=\"2\" Cols=\"4\"/></BitmapClipList></UI>";

    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::ManualMultimediaTimer timers;
    CountingScreen screen(clock, timers, &loop);
    screen.SetFps(60);
    VGameBase base(GetGraphicFactory(), &screen, 1);
    base.LoadXml((folder / "ui.xml").string());
    VBitmapClip* clip = base.GetClips().GetClip("CARDS");
    // Advances the clock by ms, fires the screen's timer by its id and pumps the loop so posted
    // work runs. It returns the running total of renders. The clock is never reset, so the call
    // with 1 below measures at 17 ms in all, not at 1 ms.
    const auto tickAfter = [&](uint64_t ms) {
        clock.Advance(ms);
        timers.Fire(screen.GetTimer().TimerId());
        loop.ProcessMessages();
        return screen.Renders;
    };
    const int at16 = tickAfter(16);
    const int at17 = tickAfter(1);
    // Registration must come before SpriteReg is read, or the record list is empty and the line
    // shows "none".
    RegisterBaseSprite();
    const std::string registered = SpriteReg().GetRecords().empty() ? "none" : SpriteReg().GetRecords()[0].Caption;
    // Measuring loads the lazy picture.
    const int32_t frameWidth = clip->GetFrameWidth();
    const int32_t frameHeight = clip->GetFrameHeight();
    return "frames: at 60 fps " + std::to_string(at16) + " frames by 16 ms and " + std::to_string(at17) +
           " by 17 ms; clip \"Cards\" of ui.xml cuts " + std::to_string(clip->GetSurface()->GetWidth()) + " x " +
           std::to_string(clip->GetSurface()->GetHeight()) + " into " + std::to_string(clip->FrameCount()) +
           " frames of " + std::to_string(frameWidth) + " x " + std::to_string(frameHeight) +
           "; first sprite class: " + registered;
}

}  // namespace

MORVEK_SMOKE_LINE(30, FramesLine);

}  // namespace morvek
