#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/HallProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ProgramMain.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmMain.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "platform/Cursors.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/FakeProcess.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/SetScreen.h"
#include "sprites/q_Impl.h"
#include "table/BalanceProcess.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"
#include "table/SystemTool.h"
#include "table/WorkBox.h"
#include "tests/support/ChainHarness.h"
#include "tests/support/ManagedNullWindow.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/ScreenLook.h"
#include "tests/support/SettingsGuard.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// The whole client in this process (the chain harness) on the null window: the demo's scripted
// main and hall servers, the login dialog answered; the hall's dispatcher locks sampled after
// every frame.
class ChainTest : public ::testing::Test, public test::ChainHarness {
protected:
    ChainTest() : ChainHarness({platform::WindowBackend::Null, 820, 610}) {
        // Not the window mode's 800 x 600: every chain step sets this client size.
        platform::SetNullDisplaySize(1024, 768);
        Dialog = [this](const std::string&, std::string& user, std::string& password) {
            user = "demo";
            password = "demo";
            return answerDialog;
        };
        // The configured size is a mode of the display, unlike the desktop's.
        modes.Modes = {{800, 600, 32, 60}, {820, 610, 32, 60}};
        onFrame = [this] { Sample(); };
    }

    platform::NullWindow& Window() const { return *static_cast<platform::NullWindow*>(window_); }

    TPaiRoomProcess* Table() const {
        return form->Room() != nullptr ? dynamic_cast<TPaiRoomProcess*>(form->Room()->GetTableProcess()) : nullptr;
    }
    // The own hand while the player is on turn, else null.
    VMorvekHandCardSprite* OnTurn() const {
        VMorvekHandCardSprite* hand = Table() != nullptr ? Table()->GetForm()->OwnHand() : nullptr;
        return hand != nullptr && hand->GetTurnMode() == 1 ? hand : nullptr;
    }
    int64_t OwnHallMoney() const {
        const TUser* own = form->Hall()->Data().Users.Find("demo");
        return own != nullptr ? own->User.Money : -1;
    }
    // A click at the sprite's middle, where the window shows it (scaled or not).
    void Click(AbstractSprite& sprite) {
        const TRect r = sprite.CalcAbsoluteRect();
        const TPoint at = Window().Fit().PictureToClient(TPoint{r.Left + r.Width() / 2, r.Top + r.Height() / 2});
        ClickAt(at.X, at.Y);
    }
    // The pointer comes first, then the press and the release, each handled as it comes.
    void ClickAt(int32_t x, int32_t y) {
        Window().Input().MouseMove(x, y, 0);
        loop.ProcessMessages();
        Window().Input().MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        loop.ProcessMessages();
        Window().Input().MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
    }
    bool Played(const std::string& stem, size_t from) const {
        const std::vector<std::string> played = brinkel.Played();
        return std::any_of(played.begin() + static_cast<std::ptrdiff_t>(std::min(from, played.size())), played.end(),
                           [&](const std::string& path) { return path.find(stem) != std::string::npos; });
    }

    // The demo's round from the deal to the hall: the player leads the hand's last card as a
    // single, which the server plays back; after the right seat's bomb the player may only pass
    // (a bomb of six or more beats it) and does; the settlement shows the round's money, the
    // winners' counted up; then the server takes the player back to the hall.
    void PlayDemoRound(bool first) {
        SCOPED_TRACE(first ? "first round" : "second round");
        const size_t sounds = brinkel.Played().size();
        ASSERT_TRUE(Drive([&] { return OnTurn() != nullptr; }));
        EXPECT_EQ(LockCount(), 0);
        TCardNoArray cards = form->Room()->Table().MyPlayer().PaiInfo().Cards;
        ASSERT_EQ(cards.size(), 39u);
        EXPECT_EQ(OnTurn()->CardCount(), 39);
        // The lead: no pass, the play enabled by a legal single.
        VButtonSprite* play = Table()->GetForm()->PlayButton();
        EXPECT_FALSE(Table()->GetForm()->PassButton()->GetVisible());
        OnTurn()->SelectCardsOfNumber(cards.back(), 1);
        ASSERT_TRUE(play->GetClickable());
        play->OnClick(play);
        ASSERT_TRUE(Drive([&] {
            return Played("Bomb", sounds) && OnTurn() != nullptr && Table()->GetForm()->PassButton()->GetVisible();
        }));
        EXPECT_EQ(form->Room()->Table().MyPlayer().PaiInfo().CardCount(), 38);
        if (first) CheckScreen("table", "Waitting", 10);
        VButtonSprite* pass = Table()->GetForm()->PassButton();
        pass->OnClick(pass);
        ASSERT_TRUE(Drive(
            [&] {
                return Table() != nullptr && Table()->GetBalanceProcess() != nullptr &&
                       Table()->GetBalanceProcess()->GetContinue() != nullptr;
            },
            3000));
        // The settlement: the round's money for each seat, the own team's 50 to 0.
        const TBalanceProcess& settlement = *Table()->GetBalanceProcess();
        const int64_t change[] = {300, -300, 300, -300};
        for (int32_t seat = 0; seat < 4; ++seat) {
            EXPECT_EQ(form->Room()->Table().Players(seat).RoundMoney, change[seat]) << seat;
            EXPECT_EQ(settlement.GetNumber(seat)->GetValue(), change[seat]) << seat;
        }
        EXPECT_EQ(settlement.GetScoreNumber(0)->GetValue(), 50);
        EXPECT_EQ(settlement.GetScoreNumber(1)->GetValue(), 0);
        ASSERT_TRUE(Drive([&] { return form->Room() == nullptr; }, 3000));
        EXPECT_EQ(form->State(), TfrmMain::TChainState::Hall);
    }

    // The demo's main server and `hallScript` as the hall: logged on, in the hall on "Demo One", the
    // server let go on to seat the player.
    bool EnterDemoHall(const std::string& hallScript) {
        Open(test::DemoScript("main.script"), hallScript);
        MakeForm();
        if (!Drive([&] { return form->ServerList() != nullptr; })) return false;
        form->ServerList()->ChooseServer("Demo One");
        if (!Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); })) return false;
        hall->Release("seat");
        return true;
    }

    // The hall's dispatcher locks, sampled at the moments the chain asserts them.
    void Sample() {
        if (!form || form->Hall() == nullptr || form->Hall()->Dispatcher() == nullptr) return;
        maxGeneric = std::max(maxGeneric, form->Hall()->Dispatcher()->GetGenericLockCount());
    }
    // -1 without a hall (the chain went back to the login).
    int32_t LockCount() const {
        return form->Hall() != nullptr && form->Hall()->Dispatcher() != nullptr
                   ? form->Hall()->Dispatcher()->GetLockCount()
                   : -1;
    }
    int32_t GenericLockCount() const {
        return form->Hall() != nullptr && form->Hall()->Dispatcher() != nullptr
                   ? form->Hall()->Dispatcher()->GetGenericLockCount()
                   : -1;
    }

    // Debug lines that tell of something the stand-in set lacks.
    int Misses() const { return test::CountMissingNameLines(capture.Lines()); }
    bool Played(const std::string& stem) const {
        for (const std::string& path : brinkel.Played())
            if (path.find(stem) != std::string::npos) return true;
        return false;
    }
    // A screen as the player sees it a few frames on: drawn from the stand-in pictures (many
    // colours, no flat fill), nothing missing so far, the form's cursor loaded (its loader writes
    // nothing for a missing file) and the screen's music found (nor does the sound manager).
    void CheckScreen(const std::string& screen, const std::string& music, int frames) {
        SCOPED_TRACE(screen);
        Frames(frames);
        const test::ScreenLook look = test::LookOf(Window().FrontBuffer());
        EXPECT_GE(look.DistinctColours, 64);
        EXPECT_FALSE(look.FlatFill()) << look.LargestShare;
        EXPECT_EQ(Misses(), 0) << test::MissingNameLines(capture.Lines());
        EXPECT_NE(platform::InstalledCursor(Window().Cursor()), 0u);
        EXPECT_TRUE(Played(music)) << music;
    }

    bool answerDialog = true;
    int32_t maxGeneric = 0;
};

TEST_F(ChainTest, LoginServerListHallTwoPlayedRoundsRefreshedListAndOut) {
    OpenDemo();
    MakeForm();
    platform::NullWindow& window = Window();
    EXPECT_EQ(window.Caption(), kMainFormCaption);
    EXPECT_EQ(GamePublic().MainForm, form.get());
    // The window shows the configured 820 x 610 at its own size, in the middle of the 1024 x 768
    // display, from the start.
    EXPECT_EQ(window.ClientWidth(), 820);
    EXPECT_EQ(window.PictureWidth(), 820);
    EXPECT_TRUE(window.Fit().Identity());
    EXPECT_EQ(window.Left(), 102);
    EXPECT_EQ(window.Top(), 79);
    EXPECT_TRUE(window.Resizable());
    EXPECT_FALSE(window.Borderless());
    ASSERT_EQ(dialogs.size(), 1u);

    // The server list with the logon's three servers.
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr && form->LoginProcess() == nullptr; }));
    EXPECT_EQ(form->State(), TfrmMain::TChainState::ServerList);
    EXPECT_EQ(form->StoredData().Servers.size(), 3u);
    EXPECT_EQ(form->StoredData().UserName, "demo");
    ASSERT_NE(form->ScreenSet(), nullptr);
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(window.ClientWidth(), 820);
    EXPECT_EQ(window.ClientHeight(), 610);
    CheckScreen("server list", "DaTing1", 10);

    // A server chosen: the hall, on the hall server.
    form->ServerList()->ChooseServer("Demo One");
    ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
    EXPECT_EQ(form->ServerList(), nullptr);
    // The hall server waits until it is told to seat the player: no lock held in the hall.
    ASSERT_EQ(form->Room(), nullptr);
    EXPECT_EQ(LockCount(), 0);
    EXPECT_EQ(GenericLockCount(), 0);
    CheckScreen("hall", "DaTing2", 5);
    EXPECT_EQ(form->Room(), nullptr);
    EXPECT_EQ(hall->WaitingAt(), "seat");

    // The server seats the player: the table, started, the hand-over's lock given back.
    hall->Release("seat");
    ASSERT_TRUE(Drive([&] { return form->Room() != nullptr; }));
    EXPECT_EQ(LockCount(), 0);
    EXPECT_NE(form->Room()->GetTableProcess(), nullptr);

    // The round: the player leads a single, the right seat bombs, the player passes; the
    // settlement; the server takes the player off the table: back in the hall, every lock given
    // back, the money the round left.
    PlayDemoRound(true);
    CheckScreen("hall again", "DaTing2", 10);
    ASSERT_TRUE(Drive([&] { return LockCount() == 0 && GenericLockCount() == 0; }));
    EXPECT_EQ(platform::GetApplicationShortCutHandler().Data, &form->Hall()->ShortCuts());
    EXPECT_LE(maxGeneric, 1);
    EXPECT_EQ(OwnHallMoney(), 9300);

    // A click on a room of the hall seats the player again: a second round, the same way.
    auto* hallView = dynamic_cast<THallProcess*>(form->Hall()->View());
    ASSERT_NE(hallView, nullptr);
    VRoomListCellSprite* cell = hallView->GetForm()->RoomList->GetCell(0);
    ASSERT_NE(cell, nullptr);
    Click(*cell->GetButton());
    // The server holds the seat until it is told; the hall meanwhile has no table.
    ASSERT_TRUE(Drive([&] { return hall->WaitingAt() == "reseat"; }));
    EXPECT_EQ(form->Room(), nullptr);
    hall->Release("reseat");
    ASSERT_TRUE(Drive([&] { return form->Room() != nullptr; }));
    PlayDemoRound(false);
    ASSERT_TRUE(Drive([&] { return LockCount() == 0 && GenericLockCount() == 0; }));
    EXPECT_EQ(OwnHallMoney(), 9600);

    // Ctrl+Shift+Alt+O: back to the main server, the refreshed list.
    window.Input().KeyDown('O', platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt);
    window.Input().KeyUp('O', platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt);
    ASSERT_TRUE(Drive([&] {
        return form->Hall() == nullptr && form->RefreshDoc() == nullptr && form->ServerList() != nullptr &&
               form->StoredData().Servers.size() == 3 && form->StoredData().Servers[0].OnlineCount == 125;
    }));
    EXPECT_EQ(form->ServerList()->GetData().Servers[0].OnlineCount, 125);
    // The main server knows what the rounds left.
    EXPECT_EQ(form->StoredData().User.Money, 9600);

    // Leave the game: the end. Both servers would serve another logon: their flags are final once
    // the client's connections are played.
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_EQ(GamePublic().MainForm, nullptr);
    EXPECT_TRUE(main->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    // The one box: the question before leaving the game (answered OK).
    ASSERT_EQ(boxes.Boxes.size(), 1u) << boxes.Boxes.front().Text;
    EXPECT_EQ(boxes.Boxes[0].Text, kLeaveGameQuestion);
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
    EXPECT_EQ(Misses(), 0) << test::MissingNameLines(capture.Lines());
    // Not started by the launcher: nothing spawned at exit.
    EXPECT_TRUE(processes.Calls().empty());
}

// A table left with "退出" before its round is over, at the lead or at the answer to the bomb: the
// seat given back, the player is in the hall, and a room or the queue seats them again; a round
// played to the end after both counts its money once, the left ones nothing.
TEST_F(ChainTest, ATableLeftMidRoundLeavesAHallThatSeatsThePlayerAgain) {
    OpenDemo();
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr && form->LoginProcess() == nullptr; }));
    form->ServerList()->ChooseServer("Demo One");
    ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
    hall->Release("seat");
    const struct {
        const char* Name;
        bool Led;    // left at the answer to the bomb, after leading; else at the lead
        bool Queue;  // seated again by the queue button, else by a room
    } kCases[] = {{"left at the lead, seated by a room", false, false},
                  {"left at the answer, seated by the queue", true, true}};
    for (const auto& leave : kCases) {
        SCOPED_TRACE(leave.Name);
        ASSERT_TRUE(Drive([&] { return OnTurn() != nullptr; }));
        if (leave.Led) {
            OnTurn()->SelectCardsOfNumber(form->Room()->Table().MyPlayer().PaiInfo().Cards.back(), 1);
            VButtonSprite* play = Table()->GetForm()->PlayButton();
            play->OnClick(play);
            ASSERT_TRUE(Drive([&] { return OnTurn() != nullptr && Table()->GetForm()->PassButton()->GetVisible(); }));
        }
        Click(*Table()->GetForm()->WorkBox()->Tool->ExitButton);
        ASSERT_TRUE(Drive([&] { return form->Room() == nullptr; }));
        EXPECT_EQ(form->State(), TfrmMain::TChainState::Hall);
        ASSERT_TRUE(Drive([&] { return LockCount() == 0 && GenericLockCount() == 0; }));
        EXPECT_EQ(OwnHallMoney(), 9000);
        auto* hallView = dynamic_cast<THallProcess*>(form->Hall()->View());
        ASSERT_NE(hallView, nullptr);
        if (leave.Queue)
            Click(*hallView->GetForm()->QueueButton);
        else
            Click(*hallView->GetForm()->RoomList->GetCell(0)->GetButton());
        ASSERT_TRUE(Drive([&] { return hall->WaitingAt() == "reseat"; }));
        hall->Release("reseat");
        ASSERT_TRUE(Drive([&] { return form->Room() != nullptr; }));
    }
    PlayDemoRound(false);
    ASSERT_TRUE(Drive([&] { return LockCount() == 0 && GenericLockCount() == 0; }));
    EXPECT_EQ(OwnHallMoney(), 9300);
    // Out of the hall (Ctrl+Shift+Alt+O) and of the game.
    Window().Input().KeyDown('O', platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt);
    Window().Input().KeyUp('O', platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt);
    ASSERT_TRUE(Drive([&] { return form->Hall() == nullptr && form->ServerList() != nullptr; }));
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
}

// The logon block of a main or hall server for "demo" with one server on the hall server's port.
const std::string kLogon =
    "expect-prefix 0000[ch_Logon]demo{/#13/}QUILBORNTEVASKY\n"
    "challenge 17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1\n"
    "expect-prefix 1111[ch_Logon]demo{/#13/}\n"
    "send 1111[sh_Logon]x{/#13/}demo{/#13/}5{/#13/}-6{/#13/}hi\n";
const std::string kMainBlock =
    kLogon +
    "send 1111[sh_SI]One{/#13/}127.0.0.1{/#13/}{hall-port}{/#13/}3{/#13/}500{/#13/}120{/#13/}"
    "7{/#13/}9\nsend 1111[sh_Server_Finish]\nexpect-eof\n";
const std::string kHallBlock = kLogon + "send 1111[sh_Init_Finish]\n";

TEST_F(ChainTest, ACancelledLoginHidesTheFormAndCloses) {
    answerDialog = false;
    Open(kMainBlock, kHallBlock + "hold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    EXPECT_FALSE(Window().Visible());
    EXPECT_EQ(form->LoginProcess(), nullptr);
    EXPECT_EQ(form->ServerList(), nullptr);
}

// The demo's own players' names are in use on its main server, typed in any case: the logon is
// refused with the server's text, as a name already logged in is, and the dialog asks again; another
// name logs on as usual.
TEST_F(ChainTest, TheDemoRefusesItsScriptedPlayersNamesAndTheDialogAsksAgain) {
    OpenDemo();
    const std::vector<std::string> names = {"bob", "Ann", "CID", "dan", "danny"};
    Dialog = [&](const std::string&, std::string& user, std::string& password) {
        user = names.at(dialogs.size() - 1);
        password = "pw";
        return true;
    };
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr && form->LoginProcess() == nullptr; }));
    EXPECT_EQ(dialogs.size(), names.size());
    EXPECT_EQ(form->StoredData().UserName, "danny");
    ASSERT_EQ(boxes.Boxes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(boxes.Boxes[i].Text, "The name " + names[i] + " is in use.");
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_TRUE(main->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
}

TEST_F(ChainTest, BackToLoginAsksAgainWithoutReapplyingTheWindowModeAndFullScreenIsWrittenOnlyOnAChange) {
    Open(kMainBlock + "---\n" + kMainBlock, kHallBlock + "hold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    platform::NullWindow& window = Window();
    // A step message naming an object that is not the current step changes nothing.
    TServerProcess* list = form->ServerList();
    loop.PostMessage(form->Handle(), WM_MAIN_SERVER_SELECT_DONE, 1, WM_MAIN_SERVER_SELECT_DONE);
    loop.ProcessMessages();
    EXPECT_EQ(form->ServerList(), list);
    EXPECT_EQ(form->State(), TfrmMain::TChainState::ServerList);
    // Minimised, then woken by a second start: restored and raised.
    form->MinimizeApp();
    EXPECT_TRUE(window.Minimized());
    loop.PostMessage(form->Handle(), WM_MAIN_REACTIVATE, 0, 0);
    loop.ProcessMessages();
    EXPECT_FALSE(window.Minimized());
    EXPECT_TRUE(window.Focused());
    window.SetPosition(5, 6);
    form->ServerList()->BackClick();
    ASSERT_TRUE(Drive([&] { return dialogs.size() == 2 && form->ServerList() != nullptr; }));
    // The second login leaves the window where it was: the mode is applied after the first only.
    EXPECT_EQ(window.Left(), 5);
    EXPECT_EQ(window.Top(), 6);

    // Full screen and back: written, applied; the same value again writes nothing.
    modes.Calls.clear();
    form->SetFullScreen(false);
    EXPECT_TRUE(modes.Calls.empty());
    form->SetFullScreen(true);
    EXPECT_TRUE(LocalCfg().IsFullScreen);
    EXPECT_TRUE(form->IsFullScreen());
    EXPECT_TRUE(window.Borderless());
    EXPECT_TRUE(window.Maximized());
    EXPECT_EQ(modes.Calls, (std::vector<std::string>{"Enter 820x610x32"}));
    // Back to the front after another program: full screen is taken again.
    window.LoseFocus();
    window.SetFocus();
    loop.ProcessMessages();
    EXPECT_EQ(modes.Calls.size(), 2u);
    form->SetFullScreen(false);
    EXPECT_FALSE(LocalCfg().IsFullScreen);
    EXPECT_FALSE(window.Borderless());
    EXPECT_FALSE(window.Maximized());
    EXPECT_EQ(modes.Calls.back(), "Leave");

    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    main->Wait();
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
}

// The display or the window system refuses full screen: the window keeps its place, size and
// picture, the pointer what it points at, and the setting stays windowed; at the next start too.
TEST_F(ChainTest, AFullScreenSwitchThatDoesNotTakeEffectLeavesTheWindowThePictureAndTheSettingAsTheyWere) {
    test::TempFolder settings;
    settings.Write("LocalCfg.vol", "[general]\r\nIsFullScreen=0\r\n");
    {
        platform::Paths::ScopedProgramFolder in(settings.Path());
        InitLocalCfg();
    }
    struct Settings {
        std::unique_ptr<TfrmMain>& form;
        ~Settings() {
            form.reset();
            FreeLocalCfg();
        }
    } freed{form};
    const auto stored = [&] { return settings.Read("LocalCfg.vol").find("IsFullScreen=1") != std::string::npos; };
    Open(kMainBlock, kHallBlock + "hold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    platform::NullWindow& window = Window();
    window.SetPosition(7, 9);
    int frames = 5;
    Drive([&] { return frames-- <= 0; });
    const TRect place{window.Left(), window.Top(), window.Left() + window.ClientWidth(),
                      window.Top() + window.ClientHeight()};
    const std::vector<uint32_t> picture = window.FrontBuffer();
    // The mode switch and the cover of the desktop refused alike.
    modes.FailEnterCount = -1;
    modes.FailDesktopEnter = true;
    modes.Calls.clear();
    form->SetFullScreen(true);
    EXPECT_EQ(modes.Calls,
              (std::vector<std::string>{"Enter 820x610x32", "Enter 820x610x16", "Enter desktop", "Leave"}));
    // The player is told, once a run.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kFullScreenRefusedText});
    EXPECT_FALSE(form->IsFullScreen());
    EXPECT_FALSE(form->ScreenSet()->FullScreen());
    EXPECT_FALSE(window.Borderless());
    EXPECT_FALSE(window.Maximized());
    EXPECT_EQ((TRect{window.Left(), window.Top(), window.Left() + window.ClientWidth(),
                     window.Top() + window.ClientHeight()}),
              place);
    frames = 5;
    Drive([&] { return frames-- <= 0; });
    EXPECT_EQ(window.FrontBuffer(), picture);
    // Nothing was written: the next start reads windowed.
    EXPECT_FALSE(stored());
    form->SetFullScreen(true);
    EXPECT_EQ(boxes.Texts().size(), 1u);

    // A granted switch is kept and written.
    modes.FailEnterCount = 0;
    modes.FailDesktopEnter = false;
    form->SetFullScreen(true);
    EXPECT_TRUE(form->IsFullScreen());
    EXPECT_TRUE(stored());
    // Taken back while away (another program's mode): coming back the switch is refused now, the
    // window goes on windowed for this run while the setting keeps the player's choice.
    modes.FailEnterCount = -1;
    modes.FailDesktopEnter = true;
    window.LoseFocus();
    window.SetFocus();
    loop.ProcessMessages();
    EXPECT_FALSE(form->IsFullScreen());
    EXPECT_FALSE(window.Borderless());
    EXPECT_TRUE(stored());
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
}

// The game's 800 x 600 on a desktop of 1280 x 800 under a window manager whose frame is 1, 20, 1
// and 4 pixels thick. Windowed, the window keeps its frame after the login whenever it is smaller
// than the desktop, whether or not the display has a mode of its size, and the whole window, frame
// and all, sits in the middle of the desktop; only a window as large as the desktop goes without.
class WindowModeTest : public ::testing::Test, public test::ChainHarness {
protected:
    WindowModeTest() : ChainHarness({platform::WindowBackend::Null, 800, 600}) {}
    ~WindowModeTest() override { platform::SetNullDisplaySize(1024, 768); }
};

TEST_F(WindowModeTest, AWindowSmallerThanTheDesktopKeepsItsFrameAndIsCentredWithIt) {
    struct Case {
        const char* name;
        std::vector<platform::DisplayMode> modes;
        platform::DisplayMode desktop;
        bool framed;
        TPoint client;
    };
    const Case cases[] = {
        {"no mode of 800 x 600", {{1280, 800, 32, 60}}, {1280, 800, 32, 60}, true, {240, 108}},
        {"a mode of 800 x 600", {{800, 600, 32, 60}, {1280, 800, 32, 60}}, {1280, 800, 32, 60}, true, {240, 108}},
        {"a desktop of 800 x 600", {{800, 600, 32, 60}}, {800, 600, 32, 60}, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirstLogin() = true;
        platform::SetNullDisplaySize(c.desktop.Width, c.desktop.Height);
        modes.Modes = c.modes;
        modes.DesktopMode = c.desktop;
        Open(kMainBlock, kHallBlock + "hold\n");
        TMainFormHooks hooks = Hooks();
        const test::ScopedManagedNullWindows managed;
        hooks.WindowCreated = [](TfrmMain& made) {
            static_cast<test::ManagedNullWindow&>(made.Window()).SetWindowManagerFrame(TRect{1, 20, 1, 4});
        };
        form = std::make_unique<TfrmMain>(loop, hooks);
        ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
        platform::Window& window = form->Window();
        EXPECT_EQ(window.Borderless(), !c.framed);
        EXPECT_EQ(window.ClientWidth(), 800);
        EXPECT_EQ(window.ClientOrigin(), c.client);
        form->ServerList()->ExitClick();
        ASSERT_TRUE(Drive([&] { return form->Closed(); }));
        form.reset();
        main.reset();
        hall.reset();
    }
}

// A display without a mode of the configured size (here only 800 x 600): full screen covers the
// desktop in its own mode, the picture scaled to it with bars where the shapes differ, and the
// tools' button shows it; leaving gives the window back at its size and place.
TEST_F(ChainTest, FullScreenOnADisplayWithoutTheGamesModeCoversTheDesktopAndGivesTheWindowBack) {
    modes.DesktopMode = platform::DisplayMode{1024, 768, 32, 60};
    Open(kMainBlock, kHallBlock + "hold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    platform::NullWindow& window = Window();
    window.SetClientSize(900, 700);
    window.SetPosition(7, 9);
    loop.ProcessMessages();
    modes.Modes = {{800, 600, 32, 60}};
    modes.Calls.clear();
    VSystemTool& tool = *form->ServerList()->GetWorkBox()->Tool;
    // The window-mode button at its place in the picture scaled to 900 x 700.
    Click(*tool.WindowModeButton);
    ASSERT_TRUE(Drive([&] { return form->IsFullScreen(); }));
    EXPECT_EQ(modes.Calls, std::vector<std::string>{"Enter desktop"});
    EXPECT_TRUE(form->IsFullScreen());
    EXPECT_TRUE(LocalCfg().IsFullScreen);
    EXPECT_TRUE(window.Borderless());
    EXPECT_EQ((TRect{window.Left(), window.Top(), window.ClientWidth(), window.ClientHeight()}),
              (TRect{0, 0, 1024, 768}));
    EXPECT_TRUE(tool.FullScreenButton->GetVisible());
    EXPECT_FALSE(tool.WindowModeButton->GetVisible());
    // 820 x 610 at 1.249: 762 rows between bars of 3 above and below, smooth.
    int frames = 3;
    Drive([&] { return frames-- <= 0; });
    EXPECT_EQ(window.Fit().Target(), (TRect{0, 3, 1024, 765}));
    EXPECT_EQ(window.FrontPixel(500, 1), 0xFF000000u);
    EXPECT_EQ(window.FrontPixel(500, 766), 0xFF000000u);
    EXPECT_NE(window.FrontPixel(500, 400), 0xFF000000u);
    EXPECT_TRUE(boxes.Boxes.empty());

    // The full-screen button at its scaled place: back to the window as it was.
    Click(*tool.FullScreenButton);
    ASSERT_TRUE(Drive([&] { return !form->IsFullScreen(); }));
    EXPECT_EQ(modes.Calls.back(), "Leave");
    EXPECT_FALSE(window.Borderless());
    EXPECT_EQ((TRect{window.Left(), window.Top(), window.ClientWidth(), window.ClientHeight()}),
              (TRect{7, 9, 900, 700}));
    EXPECT_TRUE(tool.WindowModeButton->GetVisible());
    EXPECT_TRUE(boxes.Boxes.empty());
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
}

// The player drags the frame larger: the 820 x 610 picture doubled between bars; a click in a bar
// is nobody's, a click on "退出" at its doubled place asks the question.
TEST_F(ChainTest, AResizedWindowShowsThePictureScaledAndTakesClicksAtTheirScaledPlaces) {
    Open(kMainBlock, kHallBlock + "hold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    platform::NullWindow& window = Window();
    window.SetClientSize(1700, 1220);
    int frames = 3;
    Drive([&] { return frames-- <= 0; });
    EXPECT_EQ(window.PictureWidth(), 820);
    EXPECT_EQ(window.Fit().Target(), (TRect{30, 0, 1670, 1220}));
    EXPECT_EQ(window.Fit().WholeFactor(), 2);
    for (const TPoint bar : {TPoint{0, 0}, TPoint{29, 1219}, TPoint{1670, 600}, TPoint{1699, 0}})
        EXPECT_EQ(window.FrontPixel(bar.X, bar.Y), 0xFF000000u) << bar.X << "," << bar.Y;
    // Each picture pixel is a block of four.
    for (int32_t y = 0; y < 1220; y += 97)
        for (int32_t x = 30; x < 1670; x += 89) {
            const int32_t left = x - (x - 30) % 2, top = y - y % 2;
            ASSERT_EQ(window.FrontPixel(left + 1, top + 1), window.FrontPixel(left, top)) << x << "," << y;
        }
    VButtonSprite& exit = *form->ServerList()->GetWorkBox()->Tool->ExitButton;
    const TRect r = exit.CalcAbsoluteRect();
    // Beside the picture, level with the button: no click of the game's.
    ClickAt(1690, 2 * (r.Top + r.Height() / 2));
    frames = 3;
    Drive([&] { return frames-- <= 0; });
    EXPECT_TRUE(boxes.Boxes.empty());
    boxes.Answer = false;
    Click(exit);
    ASSERT_TRUE(Drive([&] { return !boxes.Boxes.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kLeaveGameQuestion});
    boxes.Answer = true;
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
}

// The windowed size and the maximised state come back at the next start from LocalCfg.vol; a size
// too large for the display is reduced to fit; a window never sized writes nothing.
TEST_F(ChainTest, TheWindowsSizeAndMaximisedStateComeBackAtTheNextStart) {
    test::TempFolder settings;
    settings.Write("LocalCfg.vol", "[general]\r\n");
    const auto start = [&] {
        FirstLogin() = true;  // a new start of the program
        {
            platform::Paths::ScopedProgramFolder in(settings.Path());
            InitLocalCfg();
        }
        Open(kMainBlock, kHallBlock + "hold\n");
        MakeForm();
        return Drive([&] { return form->ServerList() != nullptr; });
    };
    const auto stop = [&] {
        form->ServerList()->ExitClick();
        ASSERT_TRUE(Drive([&] { return form->Closed(); }));
        form.reset();
        FreeLocalCfg();
        main.reset();
        hall.reset();
    };
    const auto settle = [&] {
        int frames = 60;  // past the time the size takes to settle
        Drive([&] { return frames-- <= 0; });
    };
    ASSERT_TRUE(start());
    settle();
    EXPECT_EQ(Window().ClientWidth(), 820);
    stop();
    EXPECT_EQ(settings.Read("LocalCfg.vol").find("Window"), std::string::npos);

    ASSERT_TRUE(start());
    Window().SetClientSize(960, 700);
    settle();
    Window().Maximize();
    settle();
    stop();
    const std::string written = settings.Read("LocalCfg.vol");
    EXPECT_NE(written.find("WindowWidth=960"), std::string::npos) << written;
    EXPECT_NE(written.find("WindowHeight=700"), std::string::npos) << written;
    EXPECT_NE(written.find("IsMaximized=1"), std::string::npos) << written;

    ASSERT_TRUE(start());
    EXPECT_TRUE(Window().Maximized());
    EXPECT_EQ(Window().ClientWidth(), 1024);  // the display's
    Window().ShowNormal();
    EXPECT_EQ(Window().ClientWidth(), 960);
    EXPECT_EQ(Window().ClientHeight(), 700);
    settle();
    stop();
    EXPECT_NE(settings.Read("LocalCfg.vol").find("IsMaximized=0"), std::string::npos);

    settings.Write("LocalCfg.vol", "[general]\r\nWindowWidth=3000\r\nWindowHeight=2000\r\n");
    ASSERT_TRUE(start());
    EXPECT_EQ(Window().ClientWidth(), 1024);
    EXPECT_EQ(Window().ClientHeight(), 768);
    stop();
}

TEST_F(ChainTest, ALauncherStartEndsAtBackToLoginAndHandsTheLogonToTheLauncherAtExit) {
    platform::ScopedProgramArguments args({"/p/morvek", "/p/plat/launcher", "username=demo&password=demo"});
    // A launcher that starts gets the whole wait for its read; one that does not start gets none.
    for (const bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "started" : "not started");
        processes.SetStartedPid(starts ? 4242 : -1);
        const size_t callsBefore = processes.Calls().size();
        sleeps.clear();
        Open(kMainBlock, kHallBlock + "hold\n");
        MakeForm();
        EXPECT_TRUE(dialogs.empty());
        ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
        form->ServerList()->BackClick();
        ASSERT_TRUE(Drive([&] { return form->Closed(); }));
        EXPECT_TRUE(dialogs.empty());
        form.reset();
        const auto calls = processes.Calls();
        ASSERT_EQ(calls.size(), callsBefore + 1);
        const auto& call = calls.back();
        EXPECT_EQ(call.file, "/p/plat/launcher");
        EXPECT_EQ(call.cwd, "/p/plat/");
        ASSERT_FALSE(call.args.empty());
        // The password stays off the command line: only the hand-off block's name goes there.
        const std::string& parameter = call.args.back();
        EXPECT_EQ(parameter.rfind("RondomID=", 0), 0u) << parameter;
        EXPECT_EQ(parameter.size(), std::string("RondomID=").size() + 10) << parameter;
        for (const std::string& arg : call.args) EXPECT_EQ(arg.find("demo"), std::string::npos) << arg;
        // Nobody read the block: a started launcher was waited for the whole 20 s in the polls.
        uint32_t waited = 0;
        for (uint32_t ms : sleeps) waited += ms;
        if (starts)
            EXPECT_GE(waited, 20000u);
        else
            EXPECT_LT(waited, 1000u);
        main.reset();
        hall.reset();
    }
}

// The table the hall hands over cannot open (its description cannot be read): the hand-over's
// lock goes back, the hall shows again and handles its messages, the player leaves the table the
// server seated them at (room, own name and seat of the join), and only then is told.
TEST_F(ChainTest, ATableThatCannotOpenLeavesThePlayerToldInAWorkingHall) {
    const std::string leave = "0000[cg_Qiju_PlayerOut]101{/#13/}demo{/#13/}2";
    Open(kMainBlock, kHallBlock +
                         "send 0000[sh_Qiju_Join_Self]101{/#13/}demo{/#13/}2{/#13/}0\n"
                         "send 0000[sh_Queue]5\n"
                         "await " +
                         leave + "\nhold\n");
    bool leftBeforeTheBox = false;
    boxes.During = [&] {
        if (boxes.Boxes.back().Text == kTableOpenFailedText)
            leftBeforeTheBox = hall->WaitForFrame("0000[cg_Qiju_PlayerOut]101\rdemo\r2", std::chrono::seconds(20));
    };
    TMainFormHooks hooks = Hooks();
    int builds = 0;
    hooks.Table = [&](VObject*, AbstractScreen*, TPaiShiData*, TTestDelay*) -> std::unique_ptr<IPaiRoomScreen> {
        ++builds;
        throw Exception("Cannot read the XML file \"PaiRoom.xml\"");
    };
    form = std::make_unique<TfrmMain>(loop, hooks);
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    form->ServerList()->ChooseServer("One");
    ASSERT_TRUE(Drive([&] { return !boxes.Boxes.empty(); }));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(boxes.Boxes.back().Text, kTableOpenFailedText);
    EXPECT_EQ(form->Room(), nullptr);
    EXPECT_EQ(form->State(), TfrmMain::TChainState::Hall);
    // The message queued behind the hand-over reaches the hall.
    ASSERT_TRUE(Drive([&] { return form->Hall()->Data().QueueCount == 5; }));
    EXPECT_EQ(LockCount(), 0);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(leftBeforeTheBox);
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
    form.reset();
    hall->Wait();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
}

TEST_F(ChainTest, ALostHallGoesBackToLoginAndAHallShortOfMoneyOpensTheBankOnceOnTheFreshList) {
    // The refresh's logon and the bank's wait until the test has looked.
    Open(kMainBlock + "---\n" + kMainBlock + "---\npause 0 refresh\n" + kMainBlock + "---\npause 0 bank\n" + kMainBlock,
         kHallBlock + "close\n---\n" + kHallBlock + "send 0000[sh_NotEnough_Money]poor\nhold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    form->ServerList()->ChooseServer("One");
    // The hall server closes: type 3, the login again.
    ASSERT_TRUE(Drive([&] { return dialogs.size() == 2 && form->ServerList() != nullptr; }));
    EXPECT_EQ(form->Hall(), nullptr);
    form->ServerList()->ChooseServer("One");
    // Short of money: its notice, the refreshed list, on which the bank action runs once; the bank
    // ends that list with a refresh of its own (the main server's fourth logon, its last block: a
    // second bank action would find no fifth block).
    ASSERT_TRUE(Drive([&] { return main->WaitingAt() == "refresh"; }));
    EXPECT_EQ(form->Hall(), nullptr);
    EXPECT_NE(form->RefreshDoc(), nullptr);
    EXPECT_TRUE(form->BankPending());
    main->Release("refresh");
    ASSERT_TRUE(Drive([&] { return main->WaitingAt() == "bank"; }));
    EXPECT_FALSE(form->BankPending());
    EXPECT_NE(form->RefreshDoc(), nullptr);
    main->Release("bank");
    ASSERT_TRUE(Drive(
        [&] { return main->BlocksStarted() == 4 && form->RefreshDoc() == nullptr && form->ServerList() != nullptr; }));
    EXPECT_FALSE(form->BankPending());
    // The boxes: the lost connection's, the money notice.
    ASSERT_GE(boxes.Boxes.size(), 2u);
    EXPECT_NE(boxes.Boxes[0].Text.find("Connection closed"), std::string::npos);
    EXPECT_EQ(boxes.Boxes[1].Text, "poor");
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    main->Wait();
    hall->Wait();
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
}

TEST_F(ChainTest, AConnectionLostDuringAGameEndsTheTableAndGoesBackToLogin) {
    Open(kMainBlock + "---\n" + kMainBlock, kHallBlock +
                                                "send 0000[sh_Qiju_Join_Self]101{/#13/}demo{/#13/}0{/#13/}1\n"
                                                "send 0000[sg_Qiju_Join]101{/#13/}ann{/#13/}1{/#13/}1\n"
                                                "send 0000[sg_Begin_Play]101{/#13/}1{/#13/}2{/#13/}3{/#13/}4\n"
                                                "pause 5000 lost\nclose\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    form->ServerList()->ChooseServer("One");
    // The server waits with the game begun until the table is there, then closes the connection.
    ASSERT_TRUE(Drive([&] { return form->Room() != nullptr; }));
    EXPECT_EQ(hall->WaitingAt(), "lost");
    hall->Release("lost");
    // The table goes, the hall ends as lost and the login asks again; one box told the player.
    ASSERT_TRUE(Drive([&] { return dialogs.size() == 2 && form->ServerList() != nullptr; }));
    EXPECT_EQ(form->Room(), nullptr);
    EXPECT_EQ(form->Hall(), nullptr);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].Text.find("Connection closed"), std::string::npos);
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    main->Wait();
    hall->Wait();
    EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
}

// The demo's hall with an orderly close (the server's FIN, no reset) right after it offers the
// player the lead; `pause` names the pause the server waits at before it closes, if any.
std::string DemoHallClosingAfterTheLead(const std::string& pause) {
    std::string script = test::DemoScript("hall.script");
    const std::string lead = "lead{/#13/}1{/#13/}R01|R02|R03|B4|YYYZ\n";
    const size_t at = script.find(lead);
    if (at == std::string::npos) return "";
    script.insert(at + lead.size(), (pause.empty() ? "" : "pause 0 " + pause + "\n") + "close\n");
    return script;
}

// The hall closes in order while the player is on turn at the table: a lost connection like any
// other, the table goes, the hall ends as lost and the login asks again; one box told the player.
TEST_F(ChainTest, AnOrderlyCloseOfTheHallAfterTheLeadEndsTheTableAndGoesBackToLogin) {
    const std::string script = DemoHallClosingAfterTheLead("lost");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(EnterDemoHall(script));
    ASSERT_TRUE(Drive([&] { return OnTurn() != nullptr && hall->WaitingAt() == "lost"; }));
    hall->Release("lost");
    ASSERT_TRUE(Drive([&] { return dialogs.size() == 2 && form->ServerList() != nullptr; }));
    EXPECT_EQ(form->Room(), nullptr);
    EXPECT_EQ(form->Hall(), nullptr);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].Text.find("Connection closed"), std::string::npos);
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
}

// The same close before the table exists: the player has the leave question open in the hall when
// the server seats them, deals, offers the lead and closes. The hand-over waits for the box's loop
// to end, the loss is told inside it; the table it belonged to then opens only to end at once, the
// hall ends as lost and the login asks again, not a table on a dead connection.
TEST_F(ChainTest, AnOrderlyCloseOfTheHallBeforeItsTableOpensEndsThatTableOnceItIsOpen) {
    const std::string script = DemoHallClosingAfterTheLead("");
    ASSERT_FALSE(script.empty());
    Open(test::DemoScript("main.script"), script);
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    form->ServerList()->ChooseServer("Demo One");
    ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
    boxes.Answer = false;
    boxes.During = [&] {
        if (boxes.Boxes.size() != 1) return;
        // The question's own loop, as the real box runs it.
        hall->Release("seat");
        EXPECT_TRUE(test::RunLoopUntil(loop, [&] { return boxes.Boxes.size() == 2; }));
        EXPECT_EQ(form->Room(), nullptr);
    };
    form->Hall()->LeaveGame();
    boxes.During = nullptr;
    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Text, kLeaveGameQuestion);
    EXPECT_NE(boxes.Boxes[1].Text.find("Connection closed"), std::string::npos);
    EXPECT_EQ(form->Room(), nullptr);
    ASSERT_TRUE(Drive([&] { return dialogs.size() == 2 && form->ServerList() != nullptr; }));
    EXPECT_EQ(form->Room(), nullptr);
    EXPECT_EQ(form->Hall(), nullptr);
    EXPECT_EQ(boxes.Boxes.size(), 2u);
    boxes.Answer = true;
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
}

// The hall sends a round's last messages (the result, the team totals, the money change, the
// balance) and closes at once: what came before the close is shown before the close is told. The
// settlement opens with the round's figures, the lost connection's box comes over it, then the
// table goes and the login asks again; no message is handled after its table went, and the
// dispatcher's locks pair up.
TEST_F(ChainTest, AHallThatClosesRightAfterARoundsLastMessagesShowsTheSettlementBeforeTheBox) {
    std::string script = test::DemoScript("hall.script");
    const std::string balance = "send 0000[sg_Win_Balance]101{/#13/}3{/#13/}0\n";
    const size_t at = script.find(balance);
    ASSERT_NE(at, std::string::npos);
    script.insert(at + balance.size(), "close\n");
    const auto errorLog = [] {
        std::ifstream in(kErrorLogFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const size_t logBefore = errorLog().size();
    ASSERT_TRUE(EnterDemoHall(script));
    ASSERT_TRUE(Drive([&] { return OnTurn() != nullptr; }));
    OnTurn()->SelectCardsOfNumber(form->Room()->Table().MyPlayer().PaiInfo().Cards.back(), 1);
    VButtonSprite* play = Table()->GetForm()->PlayButton();
    play->OnClick(play);
    ASSERT_TRUE(Drive([&] { return OnTurn() != nullptr && Table()->GetForm()->PassButton()->GetVisible(); }));
    // What the player sees when the box comes.
    bool settlementShown = false;
    std::vector<int64_t> figures;
    boxes.During = [&] {
        const TBalanceProcess* settlement = Table() != nullptr ? Table()->GetBalanceProcess() : nullptr;
        settlementShown = settlement != nullptr;
        if (settlement != nullptr)
            for (int32_t seat = 0; seat < 4; ++seat) figures.push_back(form->Room()->Table().Players(seat).RoundMoney);
    };
    VButtonSprite* pass = Table()->GetForm()->PassButton();
    pass->OnClick(pass);
    ASSERT_TRUE(Drive([&] { return !boxes.Boxes.empty(); }));
    boxes.During = nullptr;
    EXPECT_TRUE(settlementShown);
    EXPECT_EQ(figures, (std::vector<int64_t>{300, -300, 300, -300}));
    ASSERT_TRUE(Drive([&] { return dialogs.size() == 2 && form->ServerList() != nullptr; }));
    EXPECT_EQ(form->Room(), nullptr);
    EXPECT_EQ(form->Hall(), nullptr);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_NE(boxes.Boxes[0].Text.find("Connection closed"), std::string::npos);
    const std::string log = errorLog().substr(logBefore);
    EXPECT_EQ(log.find("unlock without lock"), std::string::npos) << log;
    EXPECT_EQ(log.find("no DisposeProc"), std::string::npos) << log;
    form->ServerList()->ExitClick();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    form.reset();
    EXPECT_TRUE(hall->WaitIdle(std::chrono::seconds(20)));
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    EXPECT_TRUE(exceptions.empty()) << exceptions.front();
}

TEST_F(ChainTest, AHallEndingWithLeaveOrRemovalClosesALauncherStartedClientWithoutTheDialog) {
    platform::ScopedProgramArguments args({"/p/morvek", "/p/plat/launcher", "username=demo&password=demo"});
    const struct {
        const char* Name;
        std::string HallScript;
        bool Leave;
    } cases[] = {
        {"removed by the server (type 2)", kHallBlock + "send 0000[sh_User_Leave]demo\nhold\n", false},
        {"left by the player (type 1)", kHallBlock + "hold\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(kMainBlock, c.HallScript);
        MakeForm();
        ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
        form->ServerList()->ChooseServer("One");
        if (c.Leave) {
            ASSERT_TRUE(Drive([&] { return form->Hall() != nullptr && form->Hall()->Initialised(); }));
            form->Hall()->LeaveGame();
        }
        ASSERT_TRUE(Drive([&] { return form->Closed(); }));
        EXPECT_EQ(form->Hall(), nullptr);
        EXPECT_TRUE(dialogs.empty());
        form.reset();
        main->Wait();
        hall->Wait();
        EXPECT_TRUE(main->Flags().empty()) << main->Flags().front();
        EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
    }
}

TEST_F(ChainTest, ClosingDuringAGameAtATableSendsTheForcedCloseAndWaitsBeforeFreeing) {
    Open(kMainBlock, kHallBlock +
                         "send 0000[sh_Qiju_Join_Self]101{/#13/}demo{/#13/}0{/#13/}1\n"
                         "send 0000[sg_Qiju_Join]101{/#13/}ann{/#13/}1{/#13/}1\n"
                         "send 0000[sg_Begin_Play]101{/#13/}1{/#13/}2{/#13/}3{/#13/}4\n"
                         "await 0000[cg_Force_Close]\nhold\n");
    MakeForm();
    ASSERT_TRUE(Drive([&] { return form->ServerList() != nullptr; }));
    form->ServerList()->ChooseServer("One");
    ASSERT_TRUE(Drive([&] { return form->Room() != nullptr && form->Room()->Table().Started != 0; }));
    // The form's wait lets its last frame leave before the connection goes: so does this one.
    onSleep = [&](uint32_t ms) {
        if (ms == kForceCloseWaitMs) {
            EXPECT_TRUE(hall->WaitForFrame("0000[cg_Force_Close]", std::chrono::seconds(20)));
        }
    };
    form->ToCloseForm();
    ASSERT_TRUE(Drive([&] { return form->Closed(); }));
    sleeps.clear();
    form.reset();
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps[0], kForceCloseWaitMs);
    hall->Wait();
    EXPECT_TRUE(hall->Flags().empty()) << hall->Flags().front();
}

}  // namespace
}  // namespace morvek
