/*
 * Drives the card-table screen process (TPaiRoomProcess) on a null window, with a clock and
 * multimedia timer advanced by hand, after first checking the pure pairoom arithmetic it relies
 * on. RecordingRoomCommands takes the place of the document's command interface: it records every
 * outgoing command as one pipe-joined string and counts generic locks, optionally passing them on
 * to a real TDispatcher. PaiRoomProcessTest seats four users in room "101" with the own player at
 * seat 0. Its Frame and Run advance time, render a frame, then drain posted messages, in that
 * order. TableScreenTest also starts the process, so the form exists, and records sound calls
 * through RecordingBrinkel. PacingTest shows how one action's lock holds back the next dispatched
 * message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "foundation/Q_Types.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayServer.h"
#include "sprites/Animations.h"
#include "sprites/MMTimer.h"
#include "sprites/MemoSprite.h"
#include "sprites/MessageBox.h"
#include "sprites/PopupSprites.h"
#include "sprites/q_Impl.h"
#include "table/ChatInformation.h"
#include "table/LPSelectSprite.h"
#include "table/LeadTask.h"
#include "table/MorvekHandCardSprite.h"
#include "table/NGCountDownSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/PlayerInfoSprite.h"
#include "table/PlayerScoreMgr.h"
#include "table/ReplayControlSprite.h"
#include "table/SoundManager.h"
#include "table/SvrReplace.h"
#include "table/WorkBox.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using Calls = std::vector<std::string>;

// The document's commands as the screen calls them, with the generic lock counted.
class RecordingRoomCommands final : public IPaiRoomListener {
public:
    // Every outgoing command in call order, as its name and arguments joined by "|"; tests compare
    // whole vectors, so order and exact formatting both matter.
    Calls calls;
    // Net balance of GenericLock minus GenericUnlock; a screen that pairs them returns it to 0
    // once every main action has ended, and 2 or more would mean stacked locks.
    int32_t locks = 0;
    TDispatcher* dispatcher = nullptr;  // the generic lock goes on to it when set

    // Goes through Add with b left at -1, so the result is "QijuStart|room|seat" with no trailing
    // field.
    void QijuStart(const std::string& room, int32_t seat) override { Add("QijuStart", room, seat); }
    void SendChat(const std::string& room, const std::string& target, const std::string& text) override {
        calls.push_back("SendChat|" + room + "|" + target + "|" + text);
    }
    void ChannelChat(const std::string& target, const std::string& text, uint8_t channel) override {
        calls.push_back("ChannelChat|" + target + "|" + text + "|" + std::to_string(channel));
    }
    void QijuPlayerOut(const std::string& room, const std::string& name, int32_t seat) override {
        calls.push_back("QijuPlayerOut|" + room + "|" + name + "|" + std::to_string(seat));
    }
    void AddFriend(const std::string& name) override { calls.push_back("AddFriend|" + name); }
    void DeleteFriend(const std::string& name) override { calls.push_back("DeleteFriend|" + name); }
    void AddBadMan(const std::string& name) override { calls.push_back("AddBadMan|" + name); }
    void DeleteBadMan(const std::string& name) override { calls.push_back("DeleteBadMan|" + name); }
    void ChooseSeat(const std::string& room, int32_t a, int32_t b) override { Add("ChooseSeat", room, a, b); }
    // Counted before forwarding, so the count is right whether or not a dispatcher is attached.
    void GenericLock() override {
        ++locks;
        if (dispatcher != nullptr) dispatcher->GenericLock();
    }
    void GenericUnlock() override {
        --locks;
        if (dispatcher != nullptr) dispatcher->GenericUnlock();
    }
    // Only the generic lock is counted; the dispatch lock calls are accepted and ignored.
    void LockDispatch() override {}
    void UnlockDispatch() override {}
    void SendServerReplace(const std::string& room, int32_t seat, uint8_t flag) override {
        Add("SendServerReplace", room, seat, flag);
    }
    void SendPass(const std::string& room, int32_t deciding, int32_t owner, const std::string& round) override {
        calls.push_back("SendPass|" + room + "|" + std::to_string(deciding) + "|" + std::to_string(owner) + "|" +
                        round);
    }
    void SendPlayCards(const std::string& room, int32_t deciding, int32_t owner, const std::string& round,
                       const TCardNoArray& cards) override {
        std::string text;
        // Card numbers are joined with ";" and no leading separator, e.g. {3, 3} becomes "3;3", as
        // the partner-hand case expects.
        for (uint8_t card : cards) text += (text.empty() ? "" : ";") + std::to_string(card);
        calls.push_back("SendPlayCards|" + room + "|" + std::to_string(deciding) + "|" + std::to_string(owner) + "|" +
                        round + "|" + text);
    }
    void SendLiangPaiQuestionSelect(const std::string& room, int32_t seat, uint8_t choice) override {
        Add("SendLiangPaiQuestionSelect", room, seat, choice);
    }
    void SendLiangPaiSelect(const std::string& room, int32_t seat, uint8_t answer) override {
        Add("SendLiangPaiSelect", room, seat, answer);
    }
    void SendPopQuestionSelect(const std::string& room, int32_t seat, uint8_t item) override {
        Add("SendPopQuestionSelect", room, seat, item);
    }
    void SendPopAnswerSelect(const std::string& room, int32_t seat, uint8_t item) override {
        Add("SendPopAnswerSelect", room, seat, item);
    }
    void SendConsortiaReplyInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                  bool accept) override {
        // The accept flag is written as "1" or "0", so a yes and a no to the same invitation
        // differ only in the last field.
        calls.push_back("SendConsortiaReplyInvite|" + inviter + "|" + guild + "|" + invitee + "|" +
                        (accept ? "1" : "0"));
    }
    void ChangeCursor(int32_t kind) override { calls.push_back("ChangeCursor|" + std::to_string(kind)); }

private:
    // The second number is appended only when it is not negative. The default -1 gives
    // "name|room|a", while ChooseSeat(room, 2, 0) gives "ChooseSeat|room|2|0"; uint8_t flags
    // always convert to a non-negative value and are always appended.
    void Add(const std::string& name, const std::string& room, int32_t a, int32_t b = -1) {
        calls.push_back(name + "|" + room + "|" + std::to_string(a) + (b >= 0 ? "|" + std::to_string(b) : ""));
    }
};

// The table screen on the null window with a fake clock and a manual timer, four seats, the own
// player at seat 0 of room "101".
class PaiRoomProcessTest : public ::testing::Test {
protected:
    // The table gets its room, own name and four users before the process is built on it, and the
    // recorder is attached at once, so every command and lock from the process reaches `commands`.
    PaiRoomProcessTest() {
        table->SetRoomId("101");
        table->SetMyName("me");
        const char* names[] = {"me", "ann", "bob", "cid"};
        for (int32_t seat = 0; seat < 4; ++seat) {
            TtagUser user;
            user.Name = names[seat];
            // This folder name reaches the voice paths: the single-card test expects the sound
            // under "Sound/Common/...".
            user.SoundFolder = "Common\\";
            table->SetSeatUser(seat, user);
        }
        process = std::make_unique<TPaiRoomProcess>(nullptr, &screen, table.get(), nullptr);
        process->SetDocInterface(&commands);
    }
    // The process makes the global sound managers on its first sound: they go with the test.
    ~PaiRoomProcessTest() override {
        // The process goes first, so nothing of it can still use the sound managers while they are
        // freed.
        process.reset();
        FreeMusicManager();
        FreeSoundManager();
    }

    // One frame of ms milliseconds, then the posted messages.
    void Frame(uint32_t ms) {
        // The clock moves before the frame so timers and actions see the new time. Messages posted
        // during the frame, such as a stop of the main action or a released dispatcher message,
        // are handled in the same call.
        clock.Advance(ms);
        screen.RunFrame();
        loop.ProcessMessages();
    }
    void Run(uint32_t ms, uint32_t step = 10) {
        // Steps of `step` ms until at least `ms` have passed, so a remainder rounds up: Run(815,
        // 1) is 815 frames, Run(7100, 50) is 142 frames, and Run(10, 3) would run 4 frames, 12 ms.
        for (uint32_t done = 0; done < ms; done += step) Frame(step);
    }
    // Only builds a pause action; nothing runs or locks until it is handed to RunAction,
    // SetSideAction or AddSideAction.
    TActionPtr Sleep(int32_t ms) { return process->Pause(ms); }

    // Members are built in declaration order, and each one here needs those above it: the loop
    // takes the clock, the window takes the loop, the screen takes window, clock and timer, and
    // the table takes the clock. Reordering them breaks construction.
    test::MountedStandInSet set;
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    std::unique_ptr<TPaiShiData> table = MakeTable<TPaiShiData>(clock);
    RecordingRoomCommands commands;
    std::unique_ptr<TPaiRoomProcess> process;
};

// The first case: 3300 - 1000 = 2300 ms elapsed of 15000 leaves 12700 ms, shown as 12 whole
// seconds. The wrapped case subtracts in uint32_t: 0x100 - 0xFFFFFF00 = 512 ms elapsed, and 5000 -
// 512 = 4488 ms gives 4.
TEST(PaiRoomArithmeticTest, CountdownsAnchorToTheQueueTickAndClamp) {
    struct Case {
        int64_t length;
        uint32_t start, now;
        std::optional<int32_t> seconds;
    };
    // nullopt means stop, not show zero. It is returned once elapsed reaches the length (16000 -
    // 1000 = 15000) or the length is negative; 999 ms with nothing elapsed still shows 0, and
    // INT64_MAX clamps to INT32_MAX.
    const Case cases[] = {
        {15000, 1000, 3300, 12},             // 2300 ms elapsed
        {15000, 1000, 16000, std::nullopt},  // start + length reached: only stops
        {15000, 1000, 20000, std::nullopt},
        {999, 1000, 1000, 0},                 // under a second left shows 0
        {5000, 0xFFFFFF00u, 0x00000100u, 4},  // the tick wrapped: 512 ms elapsed
        {INT64_MAX, 0, 0, INT32_MAX},
        {-5, 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pairoom::CountdownSecondsLeft(c.length, c.start, c.now), c.seconds) << c.length << " " << c.now;

    // The show-card selector wants more than half a second beyond the elapsed time.
    EXPECT_EQ(pairoom::ShowCardSecondsLeft(10000, 1000, 10600), std::nullopt);  // 9600 elapsed
    // 10000 - 2000 = 8000 ms left gives 8. At 10499 the elapsed time is 9499, leaving 501 ms, over
    // the half second, so it shows 0; at 10600, 400 ms are left and the result is nullopt.
    EXPECT_EQ(pairoom::ShowCardSecondsLeft(10000, 1000, 3000), 8);              // 2000 elapsed
    EXPECT_EQ(pairoom::ShowCardSecondsLeft(10000, 1000, 10499), 0);
    EXPECT_EQ(pairoom::ShowCardSecondsLeft(INT64_MAX, 0, 0), INT32_MAX);
}

// In the first case a 300 loss at bet 100 is three bets and flies 10 coins, and 3000 is thirty
// bets and flies 100. A gain counts like the same loss, a bet of zero or below flies a single
// coin, and the INT64_MIN cases saturate at kMaxCoinsPerHolder rather than overflow.
TEST(PaiRoomArithmeticTest, CoinsPerLosingSeatAreBounded) {
    struct Case {
        int64_t amount;
        int32_t bet;
        int32_t coins;
    };
    const Case cases[] = {
        {-300, 100, 10},  // a loss of 3 bets
        {-29, 100, 0},
        {-5, 0, 1},
        {-5, -3, 1},  // no bet: one coin
        {300, 100, 10},
        {-3000, 100, 100},
        {-3003, 100, kMaxCoinsPerHolder},
        {INT64_MIN, 1, kMaxCoinsPerHolder},
        {INT64_MIN, INT32_MAX, kMaxCoinsPerHolder},
    };
    for (const Case& c : cases) EXPECT_EQ(pairoom::CoinCount(c.amount, c.bet), c.coins) << c.amount << "/" << c.bet;
}

TEST(PaiRoomArithmeticTest, PointCardsAndWhenTalliesShow) {
    // 5, 10, king and 3 of the first suit: 25 points; jokers and hidden cards are none.
    EXPECT_EQ(pairoom::PointTally({5, 10, 13, 3}), 25);
    // The same ranks one suit on (13 higher): 18, 23 and 26 are 5, 10 and king again, while 53, 54
    // and the hidden 0 add nothing.
    EXPECT_EQ(pairoom::PointTally({18, 23, 26, 53, 54, 0}), 25);
    EXPECT_FALSE(pairoom::IsPointCard(3));
    EXPECT_FALSE(pairoom::IsPointCard(55));

    platform::FakeClock clock;
    auto table = MakeTable<TPaiShiData>(clock);
    // With every seat at State 4 no one has finished, so there is no tally and no last seat (-1).
    // States 1 and 2 on seats 2 and 0 show the tally until the result flag is set; with State 3 on
    // seat 3, seat 1 alone remains at 4 and is last.
    for (int32_t seat = 0; seat < 4; ++seat) table->Players(seat).State = 4;
    EXPECT_FALSE(pairoom::PointTallyShown(*table));
    EXPECT_EQ(pairoom::LastPlaceSeat(*table), -1);
    table->Players(2).State = 1;
    table->Players(0).State = 2;
    EXPECT_TRUE(pairoom::PointTallyShown(*table));
    table->SetResultFlag(1);
    EXPECT_FALSE(pairoom::PointTallyShown(*table));
    table->Players(3).State = 3;
    // Three finished: the one still holding cards is last.
    EXPECT_EQ(pairoom::LastPlaceSeat(*table), 1);
}

TEST(PaiRoomArithmeticTest, MissionChatLinesAndEffectNames) {
    // Kinds 0 to 3 pick the whole template. Kind 1 here has sender equal to receiver, kinds 2 and
    // 3 add a channel label, and an empty sender drops the name part. The strings are compared
    // exactly, so any markup change must update them.
    EXPECT_EQ(pairoom::MissionChatLine("s", "r", "hi", 0),
              "{\\\\style=\\c$FE8FD6}{\\\\playername=s}s{//}{\\\\style=\\c$eaff00}对{\\\\style=\\c$A591FC}"
              "{\\\\playername=r}r{//}{\\\\style=\\c$eaff00}说：{\\\\style=\\c$8CFFAC}hi");
    EXPECT_EQ(pairoom::MissionChatLine("s", "s", "hi", 1),
              "{\\\\style=\\c$FE8FD6}{\\\\playername=s}s{//}{\\\\style=\\c$eaff00}自言自语：{\\\\style=\\c$0000ff}hi");
    EXPECT_EQ(pairoom::MissionChatLine("s", "", "hi", 2),
              "{\\\\style=\\c$FFFF00}【公会】 {//}{\\\\style=\\c$FE8FD6}{\\\\playername=s}s{//}"
              "{\\\\style=\\c$eaff00}说：hi");
    EXPECT_EQ(pairoom::MissionChatLine("", "", "hi", 3), "{\\\\style=\\c$FF00FF}【队伍】 {//}hi");
    // Foreign text adds no markup of its own.
    EXPECT_EQ(pairoom::MissionChatLine("", "", "{x}", 0).find("{x}"), std::string::npos);

    // Everything after the first underscore, so "a_b_c" keeps "b_c" and a name without an
    // underscore gives "".
    EXPECT_EQ(pairoom::EffectPictureName("a_b"), "b");
    EXPECT_EQ(pairoom::EffectPictureName("a_b_c"), "b_c");
    EXPECT_EQ(pairoom::EffectPictureName("ab"), "");
    EXPECT_EQ(pairoom::GatherStepMs(190), 10);
}

// Each RunAction takes one generic lock, and replacing the current main action returns the old
// lock before or as the new one is taken, so the count stays 1 rather than 2.
TEST_F(PaiRoomProcessTest, EachMainActionHoldsOneLockUntilItEndsHoweverItEnds) {
    process->RunAction(Sleep(50));
    EXPECT_EQ(commands.locks, 1);
    // Replaced: the first gives its lock back as it is cancelled.
    process->RunAction(Sleep(50));
    EXPECT_EQ(commands.locks, 1);
    EXPECT_EQ(process->HeldLocks(), 1);
    // The second 50 ms pause started at the replacement; 40 ms is not enough, and the next 20 ms
    // is.
    Run(40);
    EXPECT_EQ(commands.locks, 1);
    Run(20);
    EXPECT_EQ(commands.locks, 0);

    // Stopped by the screen's own message: nothing runs, nothing stays locked.
    process->RunAction(Sleep(50));
    // Posted to the process and handled by the loop alone, with no frame run: the stop ends the
    // action and returns its lock during message handling.
    process->PostMessage(WMStopMainAction, 0, 0);
    loop.ProcessMessages();
    EXPECT_EQ(commands.locks, 0);

    // An inactive screen ends each action at once, its steps still run.
    process->PlayView()->SetActive(false);
    bool ran = false;
    TActionPtr action = Sleep(1000);
    action->AddFunctor(MakeAction<TPointersParamsFunctor>([&] { ran = true; }));
    process->RunAction(std::move(action));
    EXPECT_TRUE(ran);
    EXPECT_EQ(commands.locks, 0);

    // Without the document's commands nothing is locked and nothing given back.
    process->PlayView()->SetActive(true);
    // With no command interface, RunAction neither locks nor unlocks, so nothing is left
    // unbalanced.
    process->SetDocInterface(nullptr);
    process->RunAction(Sleep(20));
    EXPECT_EQ(commands.locks, 0);
    process->SetDocInterface(&commands);
    process->RunAction(Sleep(20));
    // The command set cleared mid-action: the lock still goes back where it was taken.
    process->SetDocInterface(nullptr);
    Run(30);
    EXPECT_EQ(commands.locks, 0);
}

// A main action and two side actions run together, but only the main one holds a lock. Destroying
// the process returns it without a frame.
TEST_F(PaiRoomProcessTest, DestroyingMidAnimationGivesEveryLockBack) {
    process->RunAction(Sleep(500));
    process->SetSideAction(Sleep(500));
    process->AddSideAction(Sleep(500));
    Run(20);
    EXPECT_EQ(commands.locks, 1);
    process.reset();
    EXPECT_EQ(commands.locks, 0);
}

// The sequence: replacing `first` runs its functor, which starts a 500 ms pause. That pause is in
// turn replaced by the 30 ms one, so 40 ms later nothing is locked; if the 500 ms pause had
// survived, `locks` would still be 1.
TEST_F(PaiRoomProcessTest, AFunctorStartingTheNextActionInsideTheReplacedOne) {
    // The end of a replaced action starts another main action: that one is replaced too, and the
    // new one keeps the only lock.
    TActionPtr first = Sleep(500);
    first->AddFunctor(MakeAction<TPointersParamsFunctor>([&] { process->RunAction(Sleep(500)); }));
    process->RunAction(std::move(first));
    EXPECT_EQ(commands.locks, 1);
    process->RunAction(Sleep(30));
    EXPECT_EQ(commands.locks, 1);
    Run(40);
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(PaiRoomProcessTest, ViewSlotsReachTheirOperations) {
    TPlayViewCallbacks callbacks;
    Calls channel;
    struct Sink {
        Calls* calls;
        void Chat(const std::string& target, const std::string& text, uint8_t channel) {
            calls->push_back(target + "|" + text + "|" + std::to_string(channel));
        }
    } sink{&channel};
    // The callback binds Sink::Chat to `sink`, a local that outlives every call in this test;
    // GetChatChannelHandler forwards through the play view's ChannelChat slot.
    callbacks.ChannelChat = TChannelChatCallback::Of<&Sink::Chat>(&sink);
    process->PlayView()->SetCallbacks(callbacks);
    process->GetChatChannelHandler()("ann", "hey", 2);
    EXPECT_EQ(channel, Calls{"ann|hey|2"});
    // The wait view's callbacks set nothing.
    process->WaitView()->SetCallbacks(TWaitViewCallbacks{});
    EXPECT_TRUE(bool(process->GetChatChannelHandler()));

    // The first chat line shows the history instead; later ones go on.
    EXPECT_FALSE(process->ChatHistoryWasShown());
    // The first chat line from either view shows the history and is not added to the mission
    // lines; the second line is added, giving one line.
    process->WaitView()->ChatLine("ann", "", "one", 0, false);
    EXPECT_TRUE(process->ChatHistoryWasShown());
    EXPECT_TRUE(process->MissionChatLines().empty());
    process->PlayView()->ChatLine("ann", "", "two", 0, false);
    EXPECT_EQ(process->MissionChatLines().size(), 1u);

    // The active player takes a 1 ms main action.
    process->PlayView()->ActivePlayer(1);
    EXPECT_EQ(commands.locks, 1);
    Run(10);
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(PaiRoomProcessTest, TheWindowFlashesOnlyWhileItHasNoFocus) {
    // Only a line addressed to the own name ("me") while the window has no focus flashes; one to
    // "bob", or one with focus, leaves the count at 1.
    window.LoseFocus();
    process->PlayView()->ChatLine("ann", "me", "psst", 0, false);
    EXPECT_EQ(window.FlashCount(), 1);
    process->PlayView()->ChatLine("ann", "bob", "psst", 0, false);
    EXPECT_EQ(window.FlashCount(), 1);
    window.SetFocus();
    process->PlayView()->ChatLine("ann", "me", "psst", 0, false);
    EXPECT_EQ(window.FlashCount(), 1);
}

TEST_F(PaiRoomProcessTest, CommandsOfThePlayer) {
    table->SetRoundText("R7");
    // Of the nine choices, five send a command, in the order listed in the expected calls, and the
    // others send nothing. Pass sends owner 0 and the partner pass owner 2; both carry the round
    // text "R7", and leaving sends the own name and seat.
    for (int32_t choice : {0, 1, 2, 3, 4, 5, 6, 7, 8}) process->LiangPaiChoice(choice);
    process->QuestionChosen(3);
    process->AnswerChosen(4);
    process->PassClick();
    process->PartnerPassClick();
    process->StartClick();
    process->LeaveTable();
    EXPECT_EQ(commands.calls,
              (Calls{"SendLiangPaiQuestionSelect|101|0|1", "SendLiangPaiQuestionSelect|101|0|2",
                     "SendLiangPaiQuestionSelect|101|0|3", "SendLiangPaiSelect|101|0|1", "SendLiangPaiSelect|101|0|0",
                     "SendPopQuestionSelect|101|0|3", "SendPopAnswerSelect|101|0|4", "SendPass|101|0|0|R7",
                     "SendPass|101|0|2|R7", "QijuStart|101|0", "QijuPlayerOut|101|me|0"}));
    // Dropped without the document's commands.
    commands.calls.clear();
    // With the interface cleared, every command is dropped without reaching the recorder.
    process->SetDocInterface(nullptr);
    process->PassClick();
    process->LiangPaiChoice(1);
    process->QuestionChosen(1);
    EXPECT_TRUE(commands.calls.empty());
}

// The screen built: its form, the stand-in pictures, sounds recorded.
class TableScreenTest : public PaiRoomProcessTest {
protected:
    // The sound configuration is loaded before Start so the screen's sounds resolve. One frame
    // lets the start settle, and the recorded calls are cleared so each test sees only its own
    // sounds.
    TableScreenTest() {
        LoadSoundConfig();
        process->Start();
        Frame(10);
        brinkel.Calls.clear();
    }
    ~TableScreenTest() override {
        // Same order as the base class, then the configuration: the process first, then the
        // managers that may use it, then the config they read.
        process.reset();
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
    }
    // The sound names played (the file's stem), "stop" for a stop of all, "~" before a loop.
    Calls Sounds() const {
        Calls sounds;
        for (const auto& call : brinkel.Calls) {
            if (call.Export == "stop_all") sounds.push_back("stop");
            if (call.Export == "new" || call.Export == "delete" || call.Export == "stop_all") continue;
            std::string path = call.Path;
            for (char& c : path)
                if (c == '\\') c = '/';
            std::string stem = std::filesystem::path(path).stem().string();
            if (call.Export.find("loop") != std::string::npos) stem = "~" + stem;
            if (call.Ms != 0) stem += "@" + std::to_string(call.Ms);
            sounds.push_back(stem);
        }
        return sounds;
    }
    bool Played(const std::string& name) const {
        const Calls sounds = Sounds();
        return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
    }
    VPaiRoomForm& Form() const { return *process->GetForm(); }
    // The other three seats get 39 hidden cards (number 0), and the started flag is set before
    // ShowDeal.
    void Deal(const TCardNoArray& own) {
        table->Players(0).PaiInfo().SetCards(own);
        for (int32_t seat = 1; seat < 4; ++seat) table->Players(seat).PaiInfo().SetCards(TCardNoArray(39, 0));
        table->SetStarted(1);
        process->ShowDeal();
    }
    static TCardNoArray Hand39() {
        TCardNoArray cards;
        // i / 13 picks the suit and i % 13 the rank, so cards run 1-13, 14-26 and 27-39: i = 13
        // gives 1 + 0 + 13 = 14, and each card appears once.
        for (int32_t i = 0; i < 39; ++i) cards.push_back(uint8_t(1 + i % 13 + 13 * (i / 13)));
        return cards;
    }

    test::RecordingBrinkel brinkel;
};

TEST_F(TableScreenTest, TheStartButtonOnlyForASeatedPlayerWaitingAndQuickControlsOnlyInGame) {
    ASSERT_NE(Form().StartButton(), nullptr);
    EXPECT_TRUE(Form().StartButton()->GetVisible());
    EXPECT_FALSE(Form().QuestionButton()->GetVisible());
    // A seated, not-ready player before the game sees the start button, and its click sends
    // QijuStart for room 101, seat 0.
    Form().StartButton()->OnClick(Form().StartButton());
    EXPECT_EQ(commands.calls, Calls{"QijuStart|101|0"});

    // Ready, or in a started game, hides the start button; only the started game shows the
    // question, answer and show-card controls.
    table->Players(0).SetReady(1);
    process->RefreshSeats();
    EXPECT_FALSE(Form().StartButton()->GetVisible());
    table->Players(0).SetReady(0);
    table->SetStarted(1);
    process->RefreshSeats();
    EXPECT_FALSE(Form().StartButton()->GetVisible());
    EXPECT_TRUE(Form().QuestionButton()->GetVisible());
    EXPECT_TRUE(Form().AnswerButton()->GetVisible());
    EXPECT_TRUE(Form().LPSelect()->GetVisible());
    // Not seated (a spectator's name): no start button, no quick controls.
    table->SetStarted(0);
    table->SetMyName("watcher");
    process->RefreshSeats();
    EXPECT_FALSE(Form().StartButton()->GetVisible());
    EXPECT_FALSE(Form().QuestionButton()->GetVisible());
}

TEST_F(TableScreenTest, ADealWithoutMarkedCardAddsBacksThreeAtATimeThenGathersAndGroups) {
    window.LoseFocus();
    // With no focus the game start flashes once and plays two stops, then GameStart.
    process->WaitView()->GameBegun();
    EXPECT_EQ(Sounds(), (Calls{"stop", "stop", "GameStart"}));
    EXPECT_EQ(window.FlashCount(), 1);
    brinkel.Calls.clear();

    Deal(Hand39());
    EXPECT_EQ(commands.locks, 1);
    // 1 ms, the begin sign for 800 ms and the first 10 ms pause; each pause starts on the frame after
    // the one before ended.
    Run(815, 1);
    VMorvekHandCardSprite* hand = Form().OwnHand();
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->CardCount(), 3);
    EXPECT_EQ(Form().Deck()->CardCount(), 15);
    // The hand first receives backs, card number 0; the real faces appear only after the
    // gathering.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(hand->CardAt(i)->GetCardNo(), 0);
    // One more 10 ms pause adds the next three cards and starts the looping deal sound.
    Run(10, 1);
    EXPECT_EQ(hand->CardCount(), 6);
    EXPECT_EQ(Sounds(), (Calls{"~SeizePai"}));
    Run(2000);
    EXPECT_EQ(hand->CardCount(), 39);
    EXPECT_EQ(Form().Deck()->CardCount(), 3);
    EXPECT_EQ(commands.locks, 0);
    // After the deal the hand is grouped (mode 1) and its order no longer follows the deal, so the
    // faces are compared sorted.
    EXPECT_EQ(hand->GetGroupMode(), 1);
    TCardNoArray faces = hand->GetHandCards();
    std::sort(faces.begin(), faces.end());
    TCardNoArray expected = Hand39();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(faces, expected);
    // The loop stopped, then the gathering's two card sounds.
    EXPECT_EQ(Sounds(), (Calls{"~SeizePai", "stop", "SeizePai", "SeizePai"}));
    EXPECT_FALSE(Form().PlayButton()->GetVisible());
}

TEST_F(TableScreenTest, AMarkedCardWithThePartnerLiesFaceUpUntilTheDealEnds) {
    // Card 20 is marked and lies in the partner's (seat 2) hand, and Started is not set here.
    // After 2480 ms it is on the table at (365, 100), 57 x 74, and it is gone once the deal ends,
    // with the lock returned.
    table->SetMarkedCard(20);
    TCardNoArray partner(39, 0);
    partner[4] = 20;
    table->Players(0).PaiInfo().SetCards(Hand39());
    table->Players(1).PaiInfo().SetCards(TCardNoArray(39, 0));
    table->Players(2).PaiInfo().SetCards(partner);
    table->Players(3).PaiInfo().SetCards(TCardNoArray(39, 0));
    process->ShowDeal();
    Run(2480, 2);
    AbstractSprite* marked = process->MarkedCardOnTable();
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->GetLeft(), 365);
    EXPECT_EQ(marked->GetTop(), 100);
    EXPECT_EQ(marked->GetWidth(), 57);
    EXPECT_EQ(marked->GetHeight(), 74);
    Run(2000);
    EXPECT_EQ(process->MarkedCardOnTable(), nullptr);
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(TableScreenTest, TurnButtonsFollowTheAllowedPlaysAndTheSelection) {
    Deal(Hand39());
    Run(2500);
    table->SetRoundText("R1");
    VMorvekHandCardSprite* hand = Form().OwnHand();
    VButtonSprite* play = Form().PlayButton();
    VButtonSprite* pass = Form().PassButton();

    // Must play a single: no pass button; play only for a legal selection.
    process->EnableTurn(0, 0, true, {{1, 0}});
    EXPECT_TRUE(play->GetVisible());
    EXPECT_FALSE(play->GetClickable());
    EXPECT_FALSE(pass->GetVisible());
    // One card of rank 5 makes a legal single, and its click sends "5". Adding a rank-6 card makes
    // two ranks, which is not clickable, and its click sends nothing.
    hand->SelectCardsOfNumber(5, 1);
    EXPECT_TRUE(play->GetClickable());
    play->OnClick(play);
    hand->SelectCardsOfNumber(6, 1);
    EXPECT_FALSE(play->GetClickable());
    play->OnClick(play);  // two ranks: refused, nothing sent
    EXPECT_EQ(commands.calls, Calls{"SendPlayCards|101|0|0|R1|5"});

    // Nothing to play, passing allowed: the play button hidden, the pass button sends.
    commands.calls.clear();
    // Nothing allowed and passing possible: the play button is hidden and pass sends the round
    // text "R1".
    process->EnableTurn(0, 0, false, {});
    EXPECT_FALSE(play->GetVisible());
    EXPECT_TRUE(pass->GetVisible());
    EXPECT_TRUE(pass->GetClickable());
    pass->OnClick(pass);
    EXPECT_EQ(commands.calls, Calls{"SendPass|101|0|0|R1"});

    // The partner's shown hand is the owner: the small buttons, the own hand dimmed; the deciding
    // seat is not the owner, so the play hint shows at the partner countdown's mark.
    commands.calls.clear();
    // The partner's hand is shown and seat 2 made the owner, so the small buttons act for seat 2
    // and the own hand is tinted away from white.
    process->ShowHandCards(2, true, {3, 3, 9});
    Run(200);
    ASSERT_NE(Form().PartnerHand(), nullptr);
    process->EnableTurn(0, 2, false, {{2, 0}});
    EXPECT_TRUE(Form().SmallPlayButton()->GetVisible());
    EXPECT_TRUE(Form().SmallPassButton()->GetVisible());
    EXPECT_NE(hand->CardAt(0)->GetTint(), ColorToColor32(0xFFFFFF));
    Form().PartnerHand()->SelectCardsOfNumber(3, 2);
    EXPECT_TRUE(Form().SmallPlayButton()->GetClickable());
    Form().SmallPlayButton()->OnClick(Form().SmallPlayButton());
    Form().SmallPassButton()->OnClick(Form().SmallPassButton());
    EXPECT_EQ(commands.calls, (Calls{"SendPlayCards|101|0|2|R1|3;3", "SendPass|101|0|2|R1"}));
    EXPECT_FALSE(Form().PlayHint()->GetVisible());
    table->SetPositionFlag(2, 1);
    // With the partner's position flag set the countdown has two stages. The hint appears once 7 s
    // of the 15 s have passed; 7100 ms is just past that.
    process->PlayView()->Countdown(2, 15000, clock.TickCount(), false);
    Run(7100, 50);
    EXPECT_TRUE(Form().PlayHint()->GetVisible());
    // A play ends the turn on screen and the hint.
    process->ShowPlayedCards(2, {3, 3});
    EXPECT_FALSE(Form().PlayHint()->GetVisible());
    EXPECT_FALSE(Form().SmallPlayButton()->GetVisible());
    EXPECT_EQ(hand->CardAt(0)->GetTint(), ColorToColor32(0xFFFFFF));
}

TEST_F(TableScreenTest, CountdownsStartFromTheQueueTick) {
    VNGCountDownSprite* own = Form().Countdown(0);
    const uint32_t queued = clock.TickCount();
    clock.Advance(2300);
    // The countdown starts from the queue tick, not from now: 2300 ms already elapsed of 15000
    // shows 12.
    process->PlayView()->Countdown(0, 15000, queued, false);
    EXPECT_TRUE(own->GetFrames()->GetVisible());
    EXPECT_EQ(own->GetCountDown()->GetValue(), 12);
    // Already over: only stops.
    process->PlayView()->Countdown(0, 2000, queued, false);
    EXPECT_FALSE(own->GetFrames()->GetVisible());
    // The own seat's warning sounds the alarm for 5 s when 5 s are left.
    process->PlayView()->Countdown(0, 15000, clock.TickCount(), false);
    // The alarm begins when 5 s are left, 10 s in, and loops for 5000 ms; 10500 ms is just past
    // that point.
    Run(10500, 100);
    EXPECT_TRUE(Played("~WarmClock@5000")) << testing::PrintToString(Sounds());
    // The partner's cards shown: two stages, the mark 7 s in.
    table->SetPositionFlag(2, 1);
    process->PlayView()->Countdown(1, 15000, clock.TickCount(), false);
    // Mark 8 means 8 s left, which is 15 - 7: the 7 s point from the turn test.
    EXPECT_EQ(Form().Countdown(1)->GetCountDown()->Mark, 8);
}

TEST_F(TableScreenTest, PlaySoundsByCountAndPassSigns) {
    struct Case {
        TCardNoArray cards;
        const char* sound;
    };
    // One and three cards sound SeizePai, five Bomb and seven Dun; each play holds the lock until
    // its animation ends within 3 s.
    const Case cases[] = {{{7}, "SeizePai"},
                          {{7, 20, 33}, "SeizePai"},
                          {{7, 20, 33, 46, 7}, "Bomb"},
                          {{7, 20, 33, 46, 7, 20, 33}, "Dun"}};
    for (const Case& c : cases) {
        brinkel.Calls.clear();
        process->ShowPlayedCards(1, c.cards);
        EXPECT_EQ(commands.locks, 1);
        Run(3000, 50);
        EXPECT_EQ(commands.locks, 0);
        EXPECT_TRUE(Played(c.sound)) << c.cards.size() << testing::PrintToString(Sounds());
        for (const char* other : {"SeizePai", "Bomb", "Dun"})
            if (std::string(other) != c.sound) {
                EXPECT_FALSE(Played(other)) << c.cards.size();
            }
    }

    // Where each seat's pass sign appears, in screen coordinates: seat 0 at the bottom, then
    // right, top and left.
    const TPoint places[] = {{317, 498}, {632, 170}, {361, 83}, {122, 170}};
    for (int32_t seat = 0; seat < 4; ++seat) {
        process->ShowPass(seat);
        EXPECT_EQ(commands.locks, 1);
        Run(200, 10);
        EXPECT_EQ(commands.locks, 0) << seat;
        Run(1400, 50);
        VBitmapSprite* sign = process->PassSign(seat);
        EXPECT_TRUE(sign->GetVisible()) << seat;
        EXPECT_EQ(sign->GetLeft(), places[seat].X);
        EXPECT_EQ(sign->GetTop(), places[seat].Y);
    }
    // The table cleared: 100 ms, the cards go, 1510 ms, the signs hide.
    process->ClearPlayedCards();
    Run(1500, 50);
    EXPECT_TRUE(process->PassSign(0)->GetVisible());
    Run(200, 50);
    EXPECT_FALSE(process->PassSign(0)->GetVisible());
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(TableScreenTest, ADunWidensTheAreaAndReturnsTheCardsAfterTwoSeconds) {
    table->Players(1).PaiInfo().SetCards(TCardNoArray(39, 0));
    process->ShowCardCountHint(1, 1, 3);  // the right seat's back hand
    Run(1000, 50);
    ASSERT_NE(Form().Hand(1), nullptr);
    EXPECT_EQ(Form().Hand(1)->CardCount(), 39);
    // Four cards widen the area from one card (71 px) by 15 px for each further card, 71 + 45 =
    // 116, and move its left edge 60 px. It runs as a side action, so no lock is held.
    process->ShowDun(1, 4, {5, 18, 31, 44});
    VHandCardSprite* area = Form().DunArea(1);
    EXPECT_EQ(area->GetWidth(), 71 + 15 * 3);
    EXPECT_EQ(area->GetLeft(), 664 - 15 * 4);
    EXPECT_EQ(area->GetTop(), 220);
    EXPECT_EQ(commands.locks, 0);  // a side action: the messages go on
    Run(100, 10);
    EXPECT_EQ(area->CardCount(), 4);
    // The four cards leave the back hand, 39 to 35, and after about two seconds they return to 39.
    EXPECT_EQ(Form().Hand(1)->CardCount(), 35);
    Run(2500, 50);
    EXPECT_EQ(area->CardCount(), 0);
    EXPECT_EQ(Form().Hand(1)->CardCount(), 39);
}

TEST_F(TableScreenTest, RoundEndTalliesPointCardsOnlyWhenAPlaceOneAndTwoFinished) {
    table->SetSeatUser(0, table->Players(0).User);
    table->Players(0).PaiInfo().SetCards({5, 10, 13, 3});
    table->Players(0).State = 4;
    table->Players(1).State = 1;
    table->Players(2).State = 2;
    table->Players(3).State = 3;
    for (int32_t seat : {0, 1, 2, 3}) table->AddSeat(seat);
    // Seat 0 still holds cards and the others finished in places 1 to 3, so the point tally shows:
    // 5, 10 and king are tinted, 3 is not, and the tally comes to 25.
    process->ShowRoundResult(1, false, false, {});
    EXPECT_EQ(commands.locks, 1);
    Run(600, 10);
    VHandCardSprite* area = Form().DunArea(0);
    ASSERT_EQ(area->CardCount(), 4);
    const uint32_t tint = ColorToColor32(0xFFC0C0);
    for (int32_t i = 0; i < 4; ++i) {
        VCardSprite* card = area->CardAt(i);
        EXPECT_EQ(card->GetTint() == tint, card->GetCardNo() != 3) << int(card->GetCardNo());
    }
    // The tally number sits in the area; the fourth seat got place flag 3.
    bool tally = false;
    for (int32_t i = 0; i < area->GetChildren().Count(); ++i)
        if (auto* number = dynamic_cast<VBmpNumberSprite*>(area->GetChildren().GetItem(i)))
            tally = tally || number->GetValue() == 25;
    EXPECT_TRUE(tally);
    ASSERT_NE(Form().PlaceFlag(0), nullptr);
    EXPECT_EQ(Form().PlaceFlag(0)->GetFrameIndex(), 3);
    Run(12000, 100);
    EXPECT_EQ(commands.locks, 0);

    // A double win shows no tallies.
    table->SetResultFlag(1);
    EXPECT_FALSE(pairoom::PointTallyShown(*table));
}

TEST_F(TableScreenTest, MoneyNumbersOnThePanelsAndCoinsTowardsTheWinner) {
    // The hall value 100 is the bet CoinCount uses, so seat 1's loss of 300 flies 10 coins. Seat
    // 3's 29 flies none, and the winner's 5000000000, beyond int32_t, must show unchanged.
    table->SetHallValue(100);
    process->ShowMoneyChanges({{0, 5000000000}, {1, -300}, {3, -29}});
    EXPECT_TRUE(Played("Move"));
    // Each holder's offset on its own seat panel.
    const TPoint places[] = {{55, -17}, {-84, 130}, {55, 95}, {84, 130}};
    for (int32_t p : {0, 1, 3}) {
        VRoomPlayerInfoSprite* panel = Form().SeatPanel(p);
        auto* number = dynamic_cast<VShowHideSprite*>(panel->GetChildren().GetItem(panel->GetChildren().Count() - 1));
        ASSERT_NE(number, nullptr) << p;
        EXPECT_EQ(number->GetLeft(), places[p].X);
        EXPECT_EQ(number->GetTop(), places[p].Y);
        if (p == 0) {
            auto* value = dynamic_cast<VBmpNumberSprite*>(number->GetContent()->GetChildren().GetItem(0));
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GetValue(), 5000000000);
        }
    }
    Run(320, 10);
    // Two losing holders fly: 10 coins for three bets lost, none for less than a third.
    std::vector<int32_t> coins;
    AbstractSprite* background = Form().Background();
    for (int32_t i = 0; i < background->GetChildren().Count(); ++i) {
        AbstractSprite* child = background->GetChildren().GetItem(i);
        // Coin holders are told apart as bitmap children of the background with zero width and at
        // least one child; the child count is the coin count.
        if (child->GetChildren().Count() > 0 && dynamic_cast<VBitmapSprite*>(child) != nullptr &&
            child->GetWidth() == 0)
            coins.push_back(child->GetChildren().Count());
    }
    EXPECT_EQ(coins, (std::vector<int32_t>{10}));
    Run(4000, 100);
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(TableScreenTest, ShowCardChoicesAndTheirCountdown) {
    const uint32_t queued = clock.TickCount();
    clock.Advance(9600);
    // 9600 ms of 10000 elapsed leaves 400 ms, under the half second, so the question state shows
    // without its countdown; the next call, 2000 ms in, shows 8.
    process->ShowLiangPaiQuestionSelect(1, queued, 10000);
    EXPECT_EQ(Form().LPSelect()->GetState(), 1);
    EXPECT_FALSE(Form().LPSelect()->GetCountDown()->GetVisible());
    process->ShowLiangPaiSelect(0, clock.TickCount() - 2000, 10000);
    EXPECT_EQ(Form().LPSelect()->GetState(), 8);
    EXPECT_EQ(Form().LPSelect()->GetCountDown()->GetValue(), 8);
}

TEST_F(TableScreenTest, PortraitEffectsAndInvitationsForOthers) {
    TVisualizeEffectData effect;
    effect.EffectCode = "a_b";
    effect.Duration = 1000;
    effect.StartTick = clock.TickCount();
    table->Players(1).SetVisualizeEffect(effect);
    VRoomPlayerInfoSprite* panel = Form().SeatPanel(1);
    const int32_t renders = panel->GetPortraitRenders();
    // "a_b" gives picture "b", shown as "Prop_b", with one more portrait render.
    process->ShowVisualizeEffect(1);
    EXPECT_EQ(panel->GetPropPicture(), "Prop_b");
    EXPECT_EQ(panel->GetPortraitRenders(), renders + 1);
    // Over: the avatar comes back at the next refresh.
    clock.Advance(1000);
    process->RefreshSeats();
    EXPECT_EQ(panel->GetPortraitRenders(), renders + 2);

    // An invitation for another user at the table shows nothing and answers nothing.
    process->ShowConsortiaInvite("ann", "guild", "bob", "join us");
    EXPECT_TRUE(commands.calls.empty());
}

// Two messages whose display takes time, through the dispatcher the document locks.
class PacingTest : public PaiRoomProcessTest {
protected:
    struct Handler {
        PacingTest* test;
        // Records the message's first field, or "" for none, then starts a 500 ms main action
        // whose lock goes through `commands` to the dispatcher.
        void Show(const std::vector<std::string>& fields, uint32_t) {
            test->handled.push_back(fields.empty() ? "" : fields[0]);
            test->process->RunAction(test->process->Pause(500));
        }
    };
    PacingTest() {
        // The real dispatcher is attached before any message, so the handler's locks hold back the
        // next message.
        commands.dispatcher = &dispatcher;
        dispatcher.RegisterHandler("[sg_Show]", TDisposeProc::Of<&Handler::Show>(&handler));
    }
    TDispatcher dispatcher{clock};
    Handler handler{this};
    Calls handled;
};

TEST_F(PacingTest, TheSecondMessageWaitsForTheFirstAnimationUnlessTheScreenIsInactive) {
    // The "0000" prefix is passed on unchanged; both messages go to the same handler.
    dispatcher.PushMessage("0000[sg_Show]a");
    dispatcher.PushMessage("0000[sg_Show]b");
    loop.ProcessMessages();
    EXPECT_EQ(handled, Calls{"a"});
    // "b" is held while "a"'s 500 ms pause keeps the lock; it is still held at 400 ms and released
    // after 600.
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 1);
    Run(400, 50);
    EXPECT_EQ(handled, Calls{"a"});
    Run(200, 50);
    EXPECT_EQ(handled, (Calls{"a", "b"}));
    // "b" started its own pause, so the lock is 1 again until that one ends.
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 1);
    Run(600, 50);
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 0);

    // Inactive: both at once, nothing stays locked.
    handled.clear();
    // Inactive, each pause ends inside RunAction, so the lock is back before the dispatcher looks
    // for the next message.
    process->PlayView()->SetActive(false);
    dispatcher.PushMessage("0000[sg_Show]c");
    dispatcher.PushMessage("0000[sg_Show]d");
    loop.ProcessMessages();
    EXPECT_EQ(handled, (Calls{"c", "d"}));
    EXPECT_EQ(dispatcher.GetGenericLockCount(), 0);
}

TEST_F(TableScreenTest, ASpectatorPacesLikeAPlayerAndKeepsTheCountsBalanced) {
    TtagUser watcher;
    watcher.Name = "watcher";
    // Seat 5 is outside the four playing seats, so "watcher" counts as a spectator. It is paced
    // like a player, pass and play each holding the lock, but it gets no play button.
    table->SetSeatUser(5, watcher);
    table->SetMyName("watcher");
    ASSERT_TRUE(table->IsSpectator());
    process->ShowPass(1);
    EXPECT_EQ(commands.locks, 1);
    process->ShowPlayedCards(3, {9});
    EXPECT_EQ(commands.locks, 1);
    process->EnableTurn(0, 0, false, {{1, 0}});
    EXPECT_FALSE(Form().PlayButton()->GetVisible());
    Run(3000, 50);
    EXPECT_EQ(commands.locks, 0);
}

// The text of the open box's memo, its sections joined.
std::string BoxText() {
    // Joins every section of every line of every paragraph with no separator, so it compares the
    // shown text and not its layout. It needs an open message box.
    std::string text;
    VDocument& document = ActiveMessageBox()->GetBox().Memo->Document;
    for (int32_t p = 0; p < document.GetParagraphCount(); ++p)
        for (const auto& line : document.GetParagraph(p)->Lines)
            for (const auto& section : line->Sections) text += section->Text;
    return text;
}

TEST_F(TableScreenTest, AnInvitationToTheOwnSeatAsksAndPassesTheAnswer) {
    Calls texts;
    bool ok = true;
    // A WM_USER message posted before the invite reaches this window while the box is open and
    // answers it. It does nothing when no box is active.
    platform::HiddenWindow stepper([&](platform::Message& message) {
        if (message.Msg != platform::WM_USER || ActiveMessageBox() == nullptr) return;
        texts.push_back(BoxText());
        VMessageBox& box = ActiveMessageBox()->GetBox();
        if (ok)
            box.OkClick(nullptr);
        else
            box.CancelClick(nullptr);
    });
    // The message is posted first so it is waiting when the box opens; one run answers yes and one
    // no.
    for (bool answer : {true, false}) {
        ok = answer;
        stepper.Post(platform::WM_USER, 0, 0);
        process->ShowConsortiaInvite("a{n}", "guild", "me", "join us");
    }
    // The inviter's braces arrive as text, not as markup.
    EXPECT_EQ(texts, Calls(2, "join us " + EscapeMarkup("a{n}") + "邀请你加入guild公会，同意吗？"));
    EXPECT_EQ(commands.calls,
              (Calls{"SendConsortiaReplyInvite|a{n}|guild|me|1", "SendConsortiaReplyInvite|a{n}|guild|me|0"}));
}

TEST_F(TableScreenTest, TheServerReplaceNoticeCancelsForTheOwnSeatOnly) {
    window.LoseFocus();
    // A notice for seat 1 does not flash; the own seat's does, and its cancel sends flag 0.
    process->PlayView()->ServerReplace(1, true);
    EXPECT_EQ(window.FlashCount(), 0);
    process->PlayView()->ServerReplace(0, true);
    EXPECT_EQ(window.FlashCount(), 1);
    VSvrReplace* notice = Form().ServerReplace();
    notice->GetCancelButton()->OnClick(notice->GetCancelButton());
    EXPECT_EQ(commands.calls, Calls{"SendServerReplace|101|0|0"});
}

TEST_F(TableScreenTest, ChatHistoryOnceThenTheSeparatorAndTheTargetsInTheirGroups) {
    TChatList chats;
    chats.Add("ann", "", "old line", 0, false);
    TFriendList friends;
    friends.Friends = {"bob", "pal"};
    TUserList room;
    for (const char* name : {"me", "bob", "zed"}) {
        TtagUser user;
        user.Name = name;
        room.AddOrUpdate(user, false);
    }
    friends.Online = &room;
    table->SetChatList(&chats);
    table->SetFriendList(&friends);
    // The process is built again after the chat and friend lists are set, so Start sees the stored
    // line.
    process = std::make_unique<TPaiRoomProcess>(nullptr, &screen, table.get(), nullptr);
    process->SetDocInterface(&commands);
    process->Start();
    VChatInformation* chat = Form().WorkBox()->ChatView;
    VDocument& memo = chat->Memo->Document;
    Frame(40);
    const int32_t lines = memo.GetParagraphCount();
    // The stored line and one separator; a second ShowChatHistory adds nothing.
    EXPECT_EQ(lines, 2);  // the stored line, then the separator
    process->ShowChatHistory();
    Frame(40);
    EXPECT_EQ(memo.GetParagraphCount(), lines);

    Calls names;
    for (const auto& [name, colour] : chat->TargetNames()) names.push_back(name);
    // The own name first, then friends ("bob", "pal"), then seated users not yet listed ("ann",
    // "cid"), then the other online room user ("zed"), and last the fixed entry. "bob" is a
    // friend, seated and online, but appears once.
    EXPECT_EQ(names, (Calls{"me", "bob", "pal", "ann", "cid", "zed", "<所有人>"}));
    // Destroyed here while `chats`, `friends` and `room`, which the table points to, still exist.
    process.reset();
}

TEST_F(TableScreenTest, TheKeywordVoiceOfASeatedSenderAtMostOncePerMinute) {
    // The last-voice tick is static, so it is reset to keep earlier tests from blocking this one.
    TPaiRoomProcess::LastKeywordVoiceTick() = 0;
    auto voices = [&] {
        int32_t n = 0;
        for (const auto& call : brinkel.Calls) n += call.Path.find("XianHua") != std::string::npos;
        return n;
    };
    process->PlayView()->ChatLine("ann", "", "first", 0, false);  // shows the history instead
    // "VX" matches "vx" regardless of case, and a second keyword inside the minute plays nothing.
    process->PlayView()->ChatLine("ann", "", "add VX me", 0, false);
    EXPECT_EQ(voices(), 1);
    process->PlayView()->ChatLine("ann", "", "vx again", 0, false);
    EXPECT_EQ(voices(), 1);
    // After more than 60000 ms, only a seated sender speaking to someone else in chat kind 0 plays
    // the voice.
    clock.Advance(60001);
    process->PlayView()->ChatLine("stranger", "", "vx", 0, false);  // not seated
    process->PlayView()->ChatLine("ann", "ann", "vx", 0, false);    // to oneself
    process->PlayView()->ChatLine("ann", "", "vx", 1, false);       // another kind
    EXPECT_EQ(voices(), 1);
    process->PlayView()->ChatLine("ann", "bob", "vx", 0, false);
    EXPECT_EQ(voices(), 2);
}

TEST_F(TableScreenTest, ASingleCardPlaysItsVoiceAndMoneyWithoutWinnerFliesNoCoins) {
    process->ShowPlayedCards(1, {7});
    Run(100, 10);
    bool single = false;
    Calls voices;
    for (const auto& call : brinkel.Calls) {
        std::string path = call.Path;
        std::replace(path.begin(), path.end(), '\\', '/');
        // "/1/1." identifies the single-card voice; the Woman and Man folders hold every voice
        // call, so exactly one is expected.
        single = single || path.find("/1/1.") != std::string::npos;
        if (path.find("/Woman/") != std::string::npos || path.find("/Man/") != std::string::npos)
            voices.push_back(path);
    }
    EXPECT_TRUE(single);
    // Exactly the one-card voice "1\1" of the seat's region and sex folder.
    EXPECT_EQ(voices, Calls{platform::Paths::ProgramFolder() + "Sound/Common/Woman/1/1.wav"});
    Run(3000, 50);

    table->SetHallValue(0);
    AbstractSprite* background = Form().Background();
    const int32_t children = background->GetChildren().Count();
    // With no positive amount there is no winner to fly coins to, so the background gains no
    // children.
    process->ShowMoneyChanges({{1, -300}, {3, 0}});
    Run(320, 10);
    EXPECT_EQ(background->GetChildren().Count(), children);
    // The numbers fade in for 200 ms, hold 2000 and fade out in 1000, then go.
    VRoomPlayerInfoSprite* panel = Form().SeatPanel(1);
    auto* number = dynamic_cast<VShowHideSprite*>(panel->GetChildren().GetItem(panel->GetChildren().Count() - 1));
    ASSERT_NE(number, nullptr);
    EXPECT_TRUE(number->GetVisible());
    const std::weak_ptr<void> life = number->Alive();
    Run(3000, 50);
    // When the number's life object is gone, `number` must not be read; the || checks GetReleased
    // only while it still lives.
    EXPECT_TRUE(life.expired() || number->GetReleased());
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(TableScreenTest, TheMissionButtonAndPanelAreMadeOnceAndFollowTheMission) {
    TNewPlayerMissionData mission;
    mission.State = TNewPlayerMissionData::StateAccepted;
    mission.CurrentTask.Condition = "win";
    mission.CurrentTask.Progress = "0/1";
    mission.CurrentTask.PrizeText = "coins";
    mission.CurrentTask.Remaining = 60000;
    mission.CurrentTask.Stamp = clock.TickCount();
    table->SetMissionData(&mission);
    process->ShowMissionPanel();
    // The button sits at (2, 397) and the panel at (0, 481). A second ShowMissionPanel returns the
    // same button, so they are made once.
    VLeadTask_BtnEvolve* button = process->GetMissionButton();
    VLeadTask_Evolve* panel = process->GetMissionPanel();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(button->GetLeft(), 2);
    EXPECT_EQ(button->GetTop(), 397);
    EXPECT_EQ(panel->GetLeft(), 0);
    EXPECT_EQ(panel->GetTop(), 481);
    process->ShowMissionPanel();
    EXPECT_EQ(process->GetMissionButton(), button);

    // Entering and leaving change the cursor through the command interface. A click sounds the
    // button and the panel frame.
    button->OnMouseEnter(button);
    button->OnClick(button);
    button->OnMouseLeave(button);
    EXPECT_EQ(commands.calls, (Calls{"ChangeCursor|1", "ChangeCursor|0"}));
    EXPECT_TRUE(Played("button2"));
    EXPECT_TRUE(Played("tpkuang"));

    brinkel.Calls.clear();
    // Progress sounds "getpoint". A failed result sounds "fall" and hides both button and panel.
    process->ShowMissionEvolve(clock.TickCount(), 30000, true);
    EXPECT_TRUE(Played("getpoint"));
    process->ShowMissionResult(false);
    EXPECT_TRUE(Played("fall"));
    EXPECT_FALSE(button->GetVisible());
    EXPECT_FALSE(panel->GetVisible());
    Run(4000, 100);
    // `mission` is local, so the table must drop the pointer before it goes out of scope.
    table->SetMissionData(nullptr);
}

// The mission button opens a closed panel and closes an open one, whoever closed it last.
TEST_F(TableScreenTest, TheMissionButtonTogglesThePanelFromWhereItStands) {
    TNewPlayerMissionData mission;
    mission.State = TNewPlayerMissionData::StateAccepted;
    mission.CurrentTask.Remaining = 60000;
    mission.CurrentTask.Stamp = clock.TickCount();
    table->SetMissionData(&mission);
    process->ShowMissionPanel();
    VLeadTask_BtnEvolve* button = process->GetMissionButton();
    VLeadTask_Evolve* panel = process->GetMissionPanel();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(panel, nullptr);
    // Left 0 is open and -307 closed, and each slide ends within 300 ms.
    ASSERT_EQ(panel->GetLeft(), 0);  // made open
    button->OnClick(button);
    Run(300);
    EXPECT_EQ(panel->GetLeft(), -307);
    button->OnClick(button);
    Run(300);
    EXPECT_EQ(panel->GetLeft(), 0);
    // Closed by its own button, the mission button opens it again.
    panel->GetButton()->OnClick(panel->GetButton());
    Run(300);
    EXPECT_EQ(panel->GetLeft(), -307);
    button->OnClick(button);
    Run(300);
    EXPECT_EQ(panel->GetLeft(), 0);
    table->SetMissionData(nullptr);
}

// A countdown started with less than a second left is over as it starts: the seat's frame does
// not stay, and the show-card choice ends as its time-out ends it.
TEST_F(TableScreenTest, ACountdownWithLessThanASecondLeftIsOverAtOnce) {
    VNGCountDownSprite* seat = Form().Countdown(1);
    process->PlayView()->Countdown(1, 999, clock.TickCount(), false);
    EXPECT_FALSE(seat->GetFrames()->GetVisible());
    Run(2000, 100);
    EXPECT_FALSE(seat->GetFrames()->GetVisible());

    struct Case {
        uint32_t elapsed;  // of a 10 s limit
        int32_t state;
    };
    for (const Case c : {Case{9300, 0}, Case{9600, 8}}) {
        SCOPED_TRACE(c.elapsed);
        VLPSelectSprite* selector = Form().LPSelect();
        // 9300 ms elapsed leaves 700 ms, over the half second, so the result is 0, state 0 and no
        // countdown; 9600 leaves 400 ms, giving nullopt and state 8. Neither changes over the next
        // 2 s.
        process->ShowLiangPaiSelect(0, clock.TickCount() - c.elapsed, 10000);
        EXPECT_EQ(selector->GetState(), c.state);
        EXPECT_FALSE(selector->GetCountDown()->GetVisible());
        Run(2000, 100);
        EXPECT_EQ(selector->GetState(), c.state);
        EXPECT_FALSE(selector->GetCountDown()->GetVisible());
    }
}

TEST_F(TableScreenTest, ReadySignsFollowTheRoundFlagAndTheGameKeepsTheWaitingMusicAway) {
    // Before the game a sound switch brings the waiting music back.
    VprWorkBox* box = Form().WorkBox();
    // Before the game, off then on brings back the looping waiting music.
    box->Tool->SoundClick(TSoundButton::SoundOff);
    box->Tool->SoundClick(TSoundButton::SoundOn);
    EXPECT_TRUE(Played("~Waitting"));
    // Offsets of each seat panel's ready sign; seats 0 and 2 share one.
    const TPoint places[] = {{15, 46}, {68, 113}, {15, 46}, {15, 115}};
    for (int32_t p = 0; p < 4; ++p) {
        VBitmapSprite* sign = Form().SeatPanel(p)->GetReadySign();
        ASSERT_NE(sign, nullptr) << p;
        EXPECT_FALSE(sign->GetVisible()) << p;
        EXPECT_EQ(sign->GetLeft(), places[p].X) << p;
        EXPECT_EQ(sign->GetTop(), places[p].Y) << p;
    }
    // The ready flag shows seat 2's sign after a refresh; SeatStarted shows seat 1's and sounds.
    table->Players(2).SetReady(1);
    process->RefreshSeats();
    EXPECT_TRUE(Form().SeatPanel(2)->GetReadySign()->GetVisible());
    EXPECT_FALSE(Form().SeatPanel(1)->GetReadySign()->GetVisible());
    process->WaitView()->SeatStarted(1);
    EXPECT_TRUE(Form().SeatPanel(1)->GetReadySign()->GetVisible());
    EXPECT_TRUE(Played("SomeOneStart"));

    // GameBegun shows all four signs, and after it the sound switch no longer plays the waiting
    // music.
    process->WaitView()->GameBegun();
    for (int32_t p = 0; p < 4; ++p) EXPECT_TRUE(Form().SeatPanel(p)->GetReadySign()->GetVisible()) << p;
    brinkel.Calls.clear();
    box->Tool->SoundClick(TSoundButton::SoundOff);
    box->Tool->SoundClick(TSoundButton::SoundOn);
    EXPECT_FALSE(Played("~Waitting")) << testing::PrintToString(Sounds());

    // A finishing place: the sign goes, "Sign" sounds, the flag shows, and the next message waits 250 ms.
    process->ShowCardCountHint(3, 0, 2);
    EXPECT_FALSE(Form().SeatPanel(3)->GetReadySign()->GetVisible());
    EXPECT_EQ(commands.locks, 1);
    Run(20, 10);
    EXPECT_TRUE(Played("Sign"));
    ASSERT_NE(Form().PlaceFlag(3), nullptr);
    EXPECT_EQ(Form().PlaceFlag(3)->GetFrameIndex(), 2);
    Run(200, 10);
    EXPECT_EQ(commands.locks, 1);
    Run(100, 10);
    EXPECT_EQ(commands.locks, 0);
}

TEST_F(TableScreenTest, ADrawnRoundHoldsTheDeuceForTwoSecondsBeforeTheMessagesGoOn) {
    // The draw flag holds the lock 2 s: still 1 at 1900 ms, then the flag is freed and a continue
    // button made.
    process->ShowNoWinner();
    VPlayerScoreMgr* board = Form().ScoreBoard();
    ASSERT_NE(board->GetDeuceFlag(), nullptr);
    EXPECT_TRUE(board->GetDeuceFlag()->GetVisible());
    EXPECT_EQ(commands.locks, 1);
    Run(1900, 10);
    EXPECT_EQ(commands.locks, 1);
    EXPECT_NE(board->GetDeuceFlag(), nullptr);
    Run(200, 10);
    EXPECT_EQ(commands.locks, 0);
    EXPECT_EQ(board->GetDeuceFlag(), nullptr);
    EXPECT_NE(process->ContinueButton(), nullptr);
}

TEST_F(TableScreenTest, MoneyNumbersFadeInForAFifthHoldTwoSecondsAndFadeOutInOne) {
    table->SetHallValue(100);
    process->ShowMoneyChanges({{2, 300}});
    VRoomPlayerInfoSprite* panel = Form().SeatPanel(2);
    auto* number = dynamic_cast<VShowHideSprite*>(panel->GetChildren().GetItem(panel->GetChildren().Count() - 1));
    ASSERT_NE(number, nullptr);
    const std::weak_ptr<void> life = number->Alive();
    struct Sample {
        uint32_t at;  // ms since the change
        float low, high;
    };
    // Fading in until about 200, held to about 2200, faded out by about 3200.
    const Sample samples[] = {{100, 0.2f, 0.8f}, {300, 1.0f, 1.0f}, {2100, 1.0f, 1.0f}, {2700, 0.3f, 0.7f}};
    uint32_t now = 0;
    for (const Sample& s : samples) {
        // Each sample runs only the time since the last one, so `now` accumulates to the sample's
        // time since the change.
        Run(s.at - now, 10);
        now = s.at;
        ASSERT_FALSE(life.expired()) << s.at;
        EXPECT_TRUE(number->GetVisible()) << s.at;
        EXPECT_GE(number->GetAlpha(), s.low) << s.at;
        EXPECT_LE(number->GetAlpha(), s.high) << s.at;
    }
    Run(600, 10);
    EXPECT_TRUE(life.expired() || number->GetReleased() || !number->GetVisible());
}

// A money number floats over the table as its digits alone: beside them the table shows through,
// while it fades and while it is fully shown.
TEST_F(TableScreenTest, AMoneyNumberLeavesTheTableAroundItsDigits) {
    VRoomPlayerInfoSprite* panel = Form().SeatPanel(1);
    const TRect place = panel->CalcAbsoluteRect();
    // Right of the 120 pixels the digits may take in the 200 x 30 holder at (-84, 130) on the panel.
    const int32_t x = place.Left - 84 + 170, y = place.Top + 130 + 15;
    const uint32_t before = window.FrontPixel(x, y);
    process->ShowMoneyChanges({{1, -300}});
    for (const uint32_t at : {100u, 300u}) {
        Run(at == 100 ? 100 : 200, 10);
        EXPECT_EQ(window.FrontPixel(x, y), before) << at << " ms";
    }
}

TEST_F(TableScreenTest, AReplayBeingPlayedShowsItsBarTakesItsTableValuesAndHoldsItsCountdowns) {
    // A timer that never fires, so the replay server only moves when the test calls it.
    class NoTimer final : public TAbstractTimer {};
    test::TempFolder folder;
    {
        // The replay file lies in a program folder of its own; the game is read in at once.
        platform::Paths::ScopedProgramFolder program{folder.Path()};
        TReplayRecord r;
        r.GameCode = kReplayGameCode;
        r.FormatVersion = kReplayFormatVersion;
        r.IdPart1 = "A";
        r.IdPart2 = "B";
        r.IdPart3 = "C";
        r.IdPart5 = "E";
        r.TableValue = 100;
        r.RecorderName = "alice";
        r.SeatCount = 4;
        TReplayWriteFile file(kReplayGameCode, folder.Path() + kReplayFileName, 5, 0, [](uint32_t) {});
        ASSERT_TRUE(file.AddEntry("2013-05-07 08:09:00 Received: [sg_A]1\r\n", r));
        // Set only around InitReplayServer and reset at once, so later code sees it off.
        LocalCfg().IsWriteReplayFile = true;
        InitReplayServer(std::make_unique<NoTimer>(), [](uint32_t) {});
        LocalCfg().IsWriteReplayFile = false;
        // "B" is the second id part of the record written above.
        ASSERT_TRUE(GetReplayServer()->Player().LoadById("B"));
        GetReplayServer()->Player().SetMessageSink([](const std::string&) {});
        GetReplayServer()->Player().Play();
        ASSERT_EQ(GetReplayServer()->Player().GetState(), TReplayReadFile::kPlaying)
            << GetReplayServer()->Player().HasMessages();
    }
    // Frees the replay server on every exit, failed ASSERTs included.
    struct FreeReplay {
        ~FreeReplay() { FreeReplayServer(); }
    } freeReplay;
    process = std::make_unique<TPaiRoomProcess>(nullptr, &screen, table.get(), nullptr);
    process->SetDocInterface(&commands);
    process->Start();
    VReplayControlSprite* bar = process->GetReplayControls();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetLeft(), 0);
    EXPECT_EQ(bar->GetTop(), 0);
    // The game id joins the first, second and third parts, the recorder's name and the fifth part
    // with "_".
    EXPECT_EQ(table->QijuId, "A_B_C_alice_E");
    EXPECT_EQ(table->HallText, "A");
    EXPECT_EQ(table->HallValue, 100);
    // No flash while the replay plays.
    window.LoseFocus();
    process->PlayView()->ChatLine("ann", "me", "psst", 0, false);
    EXPECT_EQ(window.FlashCount(), 0);

    // Paused by the bar, the countdowns stand still, except while an action holds the replay.
    process->PlayView()->Countdown(0, 15000, clock.TickCount(), false);
    bar->GetPauseButton()->OnClick(bar->GetPauseButton());
    // While paused the countdown stays at 15; a running action lets it move, and after the action
    // ends it holds at the new value.
    Run(3000, 100);
    EXPECT_EQ(Form().Countdown(0)->GetCountDown()->GetValue(), 15);
    process->RunAction(process->Pause(2000));
    Run(2100, 100);
    const int32_t held = Form().Countdown(0)->GetCountDown()->GetValue();
    EXPECT_LT(held, 15);
    Run(2000, 100);
    EXPECT_EQ(Form().Countdown(0)->GetCountDown()->GetValue(), held);

    // The playback stops: the bar takes no more play or pause; a screen gone is called no more.
    GetReplayServer()->Player().Stop(true);
    EXPECT_FALSE(bar->GetPlayButton()->OnClick);
    EXPECT_FALSE(bar->GetPlayButton()->GetEnabled());
    EXPECT_FALSE(bar->GetPauseButton()->GetEnabled());
    process.reset();
    GetReplayServer()->PlaybackStopped();
}

}  // namespace
}  // namespace morvek
