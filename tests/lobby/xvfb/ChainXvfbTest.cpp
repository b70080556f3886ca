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
            Check("login", ReadBack(dialog.GetWindow()));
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

    const std::string kArtifacts = std::string(MORVEK_ARTIFACTS) + "/chain/";
    std::vector<std::string> shots;
};

TEST_F(ChainXvfbTest, EveryScreenOfTheChainReachesTheXServerInColour) {
    MakeForm();
    platform::Window& window = form->Window();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr && form->LoginProcess() == nullptr; }));
    Frames(10);
    EXPECT_EQ(window.ClientWidth(), 800);
    Check("server-list", ReadBack(window));

    form->ServerList()->ChooseServer("Demo One");
    ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
    // The hall server lets the hall show until it is told to seat the player.
    Frames(2);
    ASSERT_EQ(form->Room(), nullptr);
    Check("hall", ReadBack(window));
    hall->Release("seat");

    const auto played = [&](const std::string& stem) {
        for (const std::string& path : brinkel.Played())
            if (path.find(stem) != std::string::npos) return true;
        return false;
    };
    // The player leads a single; after the right seat's bomb, a pass.
    const auto onTurn = [&]() -> VMorvekHandCardSprite* {
        auto* table =
            form->Room() != nullptr ? dynamic_cast<TPaiRoomProcess*>(form->Room()->GetTableProcess()) : nullptr;
        VMorvekHandCardSprite* hand = table != nullptr ? table->GetForm()->OwnHand() : nullptr;
        return hand != nullptr && hand->GetTurnMode() == 1 ? hand : nullptr;
    };
    const auto tableForm = [&] { return dynamic_cast<TPaiRoomProcess*>(form->Room()->GetTableProcess())->GetForm(); };
    ASSERT_TRUE(Drive([&] { return onTurn() != nullptr; }));
    onTurn()->SelectCardsOfNumber(form->Room()->Table().MyPlayer().PaiInfo().Cards.back(), 1);
    VButtonSprite* play = tableForm()->PlayButton();
    ASSERT_TRUE(play->GetClickable());
    play->OnClick(play);
    ASSERT_TRUE(
        Drive([&] { return played("Bomb") && onTurn() != nullptr && tableForm()->PassButton()->GetVisible(); }));
    Frames(10);
    Check("table", ReadBack(window));
    VButtonSprite* pass = tableForm()->PassButton();
    pass->OnClick(pass);

    ASSERT_TRUE(Drive([&] { return form->Room() == nullptr; }, 3000));
    Frames(10);
    Check("hall-again", ReadBack(window));

    // Ctrl+Shift+Alt+O as SDL events.
    const Uint16 mod = KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT;
    PushKey(SDLK_o, mod, true);
    PushKey(SDLK_o, mod, false);
    ASSERT_TRUE(Drive(
        [&] { return form->Hall() == nullptr && form->RefreshDoc() == nullptr && form->ServerList() != nullptr; }));
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    // Both servers would serve another logon: their flags are final once the connections are played.
    EXPECT_TRUE(main->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    EXPECT_EQ(shots.size(), 5u);
}

::Window XWindowOf(platform::Window& window, Display*& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeWindow()), &info)) return 0;
    display = info.info.x11.display;
    return info.info.x11.window;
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
