#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ProgramMain.h"
#include "lobby/ServerProcess.h"
#include "lobby/XinShouZhiLan.h"
#include "lobby/frmLogin.h"
#include "lobby/frmMain.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/FakeProcess.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/InRoomDoc.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"
#include "tests/support/ChainHarness.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/ScreenLook.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/StandInSet.h"
#include "tools/GameServer.h"
#include "tools/ImageEncoders.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morvek {
namespace {

// What the X server shows of a window's client area, as opaque RGB.
struct Shot {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};

Shot ReadBack(platform::Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Shot shot;
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeWindow()), &info)) return shot;
    XSync(info.info.x11.display, False);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, window.ClientWidth(),
                              window.ClientHeight(), AllPlanes, ZPixmap);
    if (image == nullptr) return shot;
    shot.Width = window.ClientWidth();
    shot.Height = window.ClientHeight();
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x) shot.Pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

void SavePng(const Shot& shot, const std::string& file) {
    PngSpec spec;
    spec.Width = shot.Width;
    spec.Height = shot.Height;
    spec.ColorType = 2;
    for (const uint32_t pixel : shot.Pixels) {
        spec.Rows.push_back(static_cast<uint8_t>(pixel >> 16));
        spec.Rows.push_back(static_cast<uint8_t>(pixel >> 8));
        spec.Rows.push_back(static_cast<uint8_t>(pixel));
    }
    std::ofstream(file, std::ios::binary) << EncodePng(spec);
}

::Window XWindowOf(platform::Window& window, Display*& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeWindow()), &info)) return 0;
    display = info.info.x11.display;
    return info.info.x11.window;
}

// The chain of the headless test on SDL windows of a private X server: the same demo scripts, the
// login dialog a real one, keys pushed as SDL events; each screen read back from the X server,
// saved under artifacts/chain/ and held to the stand-in set's rule (at least 64 colours, no
// flat fill of the whole screen).
class ChainXvfbTest : public ::testing::Test, public test::ChainHarness {
protected:
    ChainXvfbTest() : ChainHarness({platform::WindowBackend::Sdl, 800, 600}) {
        std::filesystem::create_directories(kArtifacts);
        // The real dialog: shown, drawn, read back, then filled in as the player would.
        Dialog = [this](const std::string&, std::string& user, std::string& password) {
            TfrmLogin dialog(MessageBoxHost());
            dialog.GetWindow().Show();
            for (int i = 0; i < 3; ++i) Frame();
            Display* display = nullptr;
            madeWindows.push_back(XWindowOf(dialog.GetWindow(), display));
            if (checkScreens) Check("login", ReadBack(dialog.GetWindow()));
            user = "demo";
            password = "demo";
            return true;
        };
        modes.Modes = {{800, 600, 32, 60}};
        OpenDemo();
    }

    void Check(const std::string& name, const Shot& shot) {
        SCOPED_TRACE(name);
        ASSERT_GT(shot.Width, 0);
        SavePng(shot, kArtifacts + name + ".png");
        const test::ScreenLook look = test::LookOf(shot.Pixels);
        EXPECT_GE(look.DistinctColours, 64);
        EXPECT_FALSE(look.FlatFill()) << look.LargestShare;
        shots.push_back(name);
    }

    void PushKey(SDL_Keycode key, Uint16 mod, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(form->Window().NativeWindow()));
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    // A left click of the player at a point of a window's client area, as SDL events.
    static void ClickAt(platform::Window& window, int32_t x, int32_t y) {
        const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window.NativeWindow()));
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            event = SDL_Event{};
            event.type = type;
            event.button.windowID = id;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
            SDL_PushEvent(&event);
        }
    }

    // The top-level windows of the X server, bottom to top (on a private connection).
    std::vector<::Window> TopLevelWindows() {
        std::vector<::Window> stack;
        if (x_ == nullptr) return stack;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count) == 0) return stack;
        stack.assign(children, children + count);
        if (children != nullptr) XFree(children);
        return stack;
    }
    // Whether a window is still on the X server.
    bool Shown(::Window window) {
        const std::vector<::Window> stack = TopLevelWindows();
        return std::find(stack.begin(), stack.end(), window) != stack.end();
    }

    const std::string kArtifacts = std::string(MORVEK_ARTIFACTS) + "/chain/";
    std::vector<std::string> shots;
    // The screens are read back and checked (the first start of a repeated chain).
    bool checkScreens = true;
    // The X windows of one start: the login dialog, the main window, the guide.
    std::vector<::Window> madeWindows;

private:
    struct XCloser {
        void operator()(Display* display) const {
            if (display != nullptr) XCloseDisplay(display);
        }
    };
    std::unique_ptr<Display, XCloser> xOwner_{XOpenDisplay(nullptr)};

protected:
    Display* x_ = xOwner_.get();
};

// The windowed chain as a player plays it, several times in a row in one process, each time as a
// fresh start would (the first login, the guide not yet shown this run): the login dialog, the
// new-player guide opened above the main window and closed with its button, the server list, the
// hall, a round at the table, the hall again, and out; the first time by the way back to the list
// and its exit button (every screen read back and checked), after that by the main window's close
// box from the hall. Every window the client made is gone from the X server after each start.
TEST_F(ChainXvfbTest, TheWindowedChainRunsSeveralTimesInARowAndEveryScreenReachesTheXServerInColour) {
    constexpr int kStarts = 3;
    const auto played = [&](const std::string& stem, size_t from) {
        const std::vector<std::string> paths = brinkel.Played();
        for (size_t i = from; i < paths.size(); ++i)
            if (paths[i].find(stem) != std::string::npos) return true;
        return false;
    };
    // The player's hand while on turn, else null.
    const auto onTurn = [&]() -> VMorvekHandCardSprite* {
        auto* table =
            form->Room() != nullptr ? dynamic_cast<TPaiRoomProcess*>(form->Room()->GetTableProcess()) : nullptr;
        VMorvekHandCardSprite* hand = table != nullptr ? table->GetForm()->OwnHand() : nullptr;
        return hand != nullptr && hand->GetTurnMode() == 1 ? hand : nullptr;
    };
    const auto tableForm = [&] { return dynamic_cast<TPaiRoomProcess*>(form->Room()->GetTableProcess())->GetForm(); };
    const auto guide = [] { return ServerProcess() != nullptr ? ServerProcess()->GetGuide() : nullptr; };

    for (int start = 0; start < kStarts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        const bool first = start == 0;
        checkScreens = first;
        // What a fresh start of the program finds.
        FirstLogin() = true;
        SetGuideShownThisRun(false);
        const size_t dialogsBefore = dialogs.size();
        madeWindows.clear();

        MakeForm();
        platform::Window& window = form->Window();
        ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr && form->LoginProcess() == nullptr; }));
        EXPECT_EQ(dialogs.size(), dialogsBefore + 1);

        // The new player's guide: above the main window, as the X server stacks them.
        ASSERT_TRUE(Drive([&] { return guide() != nullptr; }));
        Frames(10);
        EXPECT_EQ(window.ClientWidth(), 800);
        if (first) Check("server-list", ReadBack(window));
        Display* display = nullptr;
        const ::Window mainX = XWindowOf(window, display);
        const ::Window guideX = XWindowOf(guide()->GetWindow(), display);
        ASSERT_NE(display, nullptr);
        madeWindows.push_back(mainX);
        madeWindows.push_back(guideX);
        {
            const std::vector<::Window> stack = TopLevelWindows();
            const auto at = [&](::Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
            ASSERT_LT(at(guideX), static_cast<std::ptrdiff_t>(stack.size()));
            EXPECT_GT(at(guideX), at(mainX));
        }
        // Its button, clicked as the player does: the guide goes, its window with it.
        VButtonSprite* button = guide()->GetView()->Button;
        const TRect r = button->CalcAbsoluteRect();
        ClickAt(guide()->GetWindow(), r.Left + r.Width() / 2, r.Top + r.Height() / 2);
        ASSERT_TRUE(Drive([&] { return guide() == nullptr; }));
        Frames(2);
        EXPECT_FALSE(Shown(guideX));

        // A server: the hall, shown until the server is told to seat the player.
        form->ServerList()->ChooseServer("Demo One");
        ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
        Frames(2);
        ASSERT_EQ(form->Room(), nullptr);
        if (first) Check("hall", ReadBack(window));
        ASSERT_TRUE(Drive([&] { return hall->WaitingAt() == "seat"; }));
        hall->Release("seat");

        // The player leads a single; after the right seat's bomb, a pass.
        const size_t sounds = brinkel.Played().size();
        ASSERT_TRUE(Drive([&] { return onTurn() != nullptr; }));
        onTurn()->SelectCardsOfNumber(form->Room()->Table().MyPlayer().PaiInfo().Cards.back(), 1);
        VButtonSprite* play = tableForm()->PlayButton();
        ASSERT_TRUE(play->GetClickable());
        play->OnClick(play);
        ASSERT_TRUE(Drive(
            [&] { return played("Bomb", sounds) && onTurn() != nullptr && tableForm()->PassButton()->GetVisible(); }));
        Frames(10);
        if (first) Check("table", ReadBack(window));
        VButtonSprite* pass = tableForm()->PassButton();
        pass->OnClick(pass);

        ASSERT_TRUE(Drive([&] { return form->Room() == nullptr; }, 3000));
        Frames(10);
        if (first) Check("hall-again", ReadBack(window));

        if (first) {
            // Ctrl+Shift+Alt+O as SDL events: back to the list, then its exit button.
            const Uint16 mod = KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT;
            PushKey(SDLK_o, mod, true);
            PushKey(SDLK_o, mod, false);
            ASSERT_TRUE(Drive([&] {
                return form->Hall() == nullptr && form->RefreshDoc() == nullptr && form->ServerList() != nullptr;
            }));
            form->ServerList()->ExitClick();
        } else {
            // The close box a window manager gives the main window, from the hall.
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.NativeWindow()));
            SDL_PushEvent(&event);
        }
        ASSERT_TRUE(Drive([&] { return form->Closed(); }));
        form.reset();
        loop.ProcessMessages();
        // Nothing of this start is left on the X server.
        ASSERT_EQ(madeWindows.size(), 3u);
        for (const ::Window made : madeWindows) EXPECT_FALSE(Shown(made)) << made;
        ASSERT_FALSE(HasFailure());
    }
    // Both servers would serve another logon: their flags are final once the connections are played.
    EXPECT_TRUE(main->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
    EXPECT_EQ(shots.size(), 5u);
}

// A second start while the player has a box open over the login dialog: the box is the window raised,
// and each window is kept above the one it was opened from (the box above the dialog, the dialog
// above the main form), as the X server records it.
TEST_F(ChainXvfbTest, ASecondStartsWakeUpRaisesTheOpenBoxAndEveryBoxIsTransientForItsOpener) {
    SetLoginDialog([&](const std::string&, std::string&, std::string&) {
        platform::Window* main = MessageBoxHost().Owner;
        if (main == nullptr) {
            ADD_FAILURE() << "no main form under the login dialog";
            return false;
        }
        TfrmLogin dialog(MessageBoxHost());
        dialog.GetWindow().Show();
        dialog.GetWindow().BeginModal();
        bool probed = false;
        platform::HiddenWindow probe([&](platform::Message& m) {
            if (m.Msg != platform::WM_USER) return;
            probed = true;
            TfrmMessageBox* box = ActiveMessageBox();
            ASSERT_NE(box, nullptr);
            Display* display = nullptr;
            const ::Window mainX = XWindowOf(*main, display), dialogX = XWindowOf(dialog.GetWindow(), display),
                           boxX = XWindowOf(box->GetWindow(), display);
            box->SetModalResult(mrCancel);
            ASSERT_NE(display, nullptr);
            XSync(display, False);
            ::Window transient = 0;
            XGetTransientForHint(display, boxX, &transient);
            EXPECT_EQ(transient, dialogX);
            transient = 0;
            XGetTransientForHint(display, dialogX, &transient);
            EXPECT_EQ(transient, mainX);
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            ASSERT_NE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count), 0);
            // Bottom to top.
            std::vector<::Window> stack(children, children + count);
            XFree(children);
            const auto at = [&](::Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
            EXPECT_GT(at(boxX), at(mainX));
            EXPECT_GT(at(boxX), at(dialogX));
        });
        // The wake-up comes first, then the look at the stack, both while the box waits for its answer.
        loop.PostMessage(main->Handle(), WM_MAIN_REACTIVATE, 0, 0);
        loop.PostMessage(probe.Handle(), platform::WM_USER, 0, 0);
        EXPECT_FALSE(ShowConfirmBox("quit?"));
        EXPECT_TRUE(probed);
        dialog.GetWindow().EndModal();
        return false;
    });
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
}

}  // namespace
}  // namespace morvek
