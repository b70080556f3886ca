#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "lobby/LoginWeb.h"
#include "lobby/SsoCertificate.h"
#include "lobby/WebPages.h"
#include "platform/FakeClock.h"
#include "platform/FakeWebView.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "sprites/MessageBox.h"
#include "sprites/Sprites.h"
#include "sprites/q_Impl.h"
#include "table/SoundManager.h"
#include "tests/sprites/MemoTestSupport.h"
#include "tests/support/ManagedNullWindow.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/StandInSet.h"

namespace morvek::test {

// The server screen's world: the stand-in set, glyphs of fixed widths, a fake clock, manual frame
// timers, an 800 x 600 main window at (100, 50) on a null display, a fake web runtime, recorded
// browser windows, boxes and sounds, and settings held in memory. Time stands at 2026-12-16 03:00:00.
class ServerScreenHarness {
public:
    ServerScreenHarness() {
        // Descriptions name their pictures relative to the working folder, as the program's is.
        std::filesystem::current_path(MountedStandInSet::Folder());
        platform::SetNullDisplaySize(1024, 768);
        main.SetPosition(100, 50);
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timer, &main});
        previousWindow_ =
            BrowserWindowOpener().Set([this](const std::string& address, const std::string&, const std::string&, int,
                                             int, bool) { pages.push_back(address); });
        previousRandom_ = WebRandomSource().Set([](int) { return 77; });
        LocalCfg() = TLocalCfg{};
        LoadSoundConfig();
        FreeSsoCertificate();
    }
    ~ServerScreenHarness() {
        LoginWeb().Wait();
        FreeLoginWeb();
        FreeSsoCertificate();
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        WebRandomSource().Set(previousRandom_);
        BrowserWindowOpener().Set(previousWindow_);
        SetMessageBoxHost(previousHost_);
        platform::SetNullGlobalCursor({});
        std::filesystem::current_path(previousFolder_);
    }

    // One frame: time passes, the frame timers fire and what they ask for is done.
    void Frame(uint64_t ms = 40) {
        clock.Advance(ms);
        timer.FireAll();
        loop.ProcessMessages();
    }
    // A press and release in the middle of a sprite of the main screen.
    void Click(AbstractSprite& sprite) {
        const TRect r = sprite.CalcAbsoluteRect();
        Press(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
        Release(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    }
    void Press(int32_t x, int32_t y) {
        main.Input().MouseMove(x, y, 0);
        main.Input().MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        loop.ProcessMessages();
    }
    void Release(int32_t x, int32_t y) {
        main.Input().MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
        loop.ProcessMessages();
    }

    // First, so that the settings are put back after everything below is gone.
    SettingsGuard settings;
    MountedStandInSet set;
    MemoGlyphs glyphs;
    RecordingBrinkel brinkel;
    RecordingMessageDisplay display;
    platform::FakeWebRuntime runtime;
    platform::ScopedWebRuntime scopedRuntime{runtime};
    ScopedLocalNow now{MakeLocalTime(2026, 12, 16, 3, 0, 0)};
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    ManagedNullWindow main{loop, 800, 600};
    VQScreen screen{main, clock, timer};
    std::vector<std::string> pages;

private:
    std::filesystem::path previousFolder_ = std::filesystem::current_path();
    TMessageBoxHost previousHost_;
    BrowserWindowHook previousWindow_;
    WebRandomFunction previousRandom_;
};

}  // namespace morvek::test
