#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/Window.h"
#include "sprites/q_Impl.h"
#include "table/BalanceProcess.h"
#include "table/InRoomDoc.h"
#include "table/MorvekHandCardSprite.h"
#include "table/PaiRoomForm.h"
#include "table/PaiRoomProcess.h"
#include "table/ReplayControlSprite.h"
#include "table/ShortCutSprite.h"
#include "table/SoundManager.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/StandInDocument.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TableLoopback.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

using Calls = std::vector<std::string>;

// The program's table screens, counted, on the screen host over the null window; the table
// document on the hall's stand-in connection as the main form hands it over.
// Before the loop: its window timers run on the frames' clock.
struct TableScreenLoopbackTestClock {
    platform::FakeClock clock;
};

// The clock lives in a base listed before CommTest because bases are built in declaration order
// and CommTest's constructor is handed this clock; as a plain member it would not yet be
// constructed at that point.
class TableScreenLoopbackTest : protected TableScreenLoopbackTestClock, public test::CommTest {
protected:
    TableScreenLoopbackTest() : CommTest(clock) {
        LoadSoundConfig();
        join.RoomId = "101";
        join.Seat = 0;
        join.User.Name = "me";
        // The join request points at the fixture's mission, which is declared before doc and so is
        // destroyed after it.
        join.Mission = &mission;
    }
    ~TableScreenLoopbackTest() override {
        // doc is reset here because members are destroyed only after this body runs; left to
        // member destruction, it would outlive the sound and music managers freed below.
        doc.reset();
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
    }

    void Open(const std::string& script) {
        server = std::make_unique<tools::GameServer>(test::TableScript(script), std::chrono::minutes(2));
        hall = std::make_unique<test::StandInDocument>("127.0.0.1", server->Port(), clock);
        TPaiRoomScreenFactory real = PaiRoomScreenFactory();
        // Wraps the program's own factory so each table screen the document builds is counted in
        // built; a rebuilt table after a round shows up as built reaching 2.
        TPaiRoomScreenFactory counted = [this, real](VObject* owner, AbstractScreen* host, TPaiShiData* data,
                                                     TTestDelay* probe) {
            ++built;
            return real(owner, host, data, probe);
        };
        // The hall's dispatcher is locked before the document exists and stays locked through both
        // Start calls until the hall has recorded an event; UnlockMessages then releases it.
        hall->Dispatcher.Lock();
        doc = std::make_unique<TRoomDoc>(nullptr, &screen, &hall->Dispatcher,
                                         TSendEvent::Of<&test::StandInDocument::Send>(hall.get()), &hallUsers, join,
                                         counted, clock);
        doc->Start();
        hall->Start();
        ASSERT_TRUE(PumpUntil([&] { return !hall->Events.empty(); }));
        doc->UnlockMessages();
    }

    // Null when no table process exists yet, or when the current one is not a TPaiRoomProcess.
    TPaiRoomProcess* Screen() const { return dynamic_cast<TPaiRoomProcess*>(doc->GetTableProcess()); }

    // Frames of 50 ms, each once the connection's messages have all been handled, until done() (at
    // most limitMs of the fake clock). The generic lock never exceeds one after a message.
    bool Drive(const std::function<bool()>& done, uint32_t limitMs = 30000) {
        // With the default 30000 ms and 50 ms frames, done() is checked at most 601 times in the
        // loop plus once after it. Each pass settles the network first and returns false if that
        // fails.
        for (uint32_t ms = 0; ms <= limitMs; ms += kFrameMs) {
            if (!test::SettleNetwork(loop, {server.get()})) return false;
            // This is sampled after every settle, so maxGeneric is the highest generic lock count
            // seen at any check across the test.
            maxGeneric = std::max(maxGeneric, hall->Dispatcher.GetGenericLockCount());
            if (done()) return true;
            // Each frame runs in this order: advance the fake clock, run the screen frame, then
            // handle the window loop's messages.
            clock.Advance(kFrameMs);
            screen.RunFrame();
            loop.ProcessMessages();
        }
        return done();
    }
    Calls Sounds() const {
        Calls sounds;
        for (const auto& call : brinkel.Calls) {
            // Creation, deletion and stop_all calls are not sounds and are skipped.
            if (call.Export == "new" || call.Export == "delete" || call.Export == "stop_all") continue;
            std::string path = call.Path;
            std::replace(path.begin(), path.end(), '\\', '/');
            std::string stem = std::filesystem::path(path).stem().string();
            // A path such as a\b\Bomb.wav becomes Bomb. Calls whose export contains loop get a
            // leading ~, which tells a looped clip apart from a one-shot play.
            if (call.Export.find("loop") != std::string::npos) stem = "~" + stem;
            sounds.push_back(stem);
        }
        return sounds;
    }
    // This scans the whole recording, so brinkel.Calls must be cleared first when only later
    // sounds should count.
    bool Played(const std::string& name) const {
        const Calls sounds = Sounds();
        return std::find(sounds.begin(), sounds.end(), name) != sounds.end();
    }

    static constexpr uint32_t kFrameMs = 50;

    test::MountedStandInSet set;
    test::RecordingBrinkel brinkel;
    platform::ManualMultimediaTimer timer;
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    TUserList hallUsers;
    TNewPlayerMissionData mission;
    TtagJoinSelf join;
    std::unique_ptr<tools::GameServer> server;
    std::unique_ptr<test::StandInDocument> hall;
    std::unique_ptr<TRoomDoc> doc;
    int32_t built = 0;
    int32_t maxGeneric = 0;
};

TEST_F(TableScreenLoopbackTest, AFullGameFromTheDealToTheRebuiltTable) {
    window.LoseFocus();
    Open("full-game.script");
    ASSERT_TRUE(Drive([&] { return Played("GameStart"); }));
    EXPECT_LE(hall->Dispatcher.GetGenericLockCount(), 1);
    EXPECT_GE(window.FlashCount(), 1);
    TPaiRoomProcess* first = Screen();
    ASSERT_NE(first, nullptr);

    // The deal: 39 own cards grouped, three backs left of the deck, the card loop stopped.
    ASSERT_TRUE(Drive([&] {
        VMorvekHandCardSprite* own = first->GetForm()->OwnHand();
        return own != nullptr && own->GetTurnMode() == 1;
    }));
    VMorvekHandCardSprite* hand = first->GetForm()->OwnHand();
    EXPECT_EQ(hand->CardCount(), 39);
    EXPECT_EQ(hand->GetGroupMode(), 1);
    EXPECT_EQ(first->GetForm()->Deck()->CardCount(), 3);
    // The card loop ran during the deal and was stopped before the gathering.
    const auto& calls = brinkel.Calls;
    // Finds the first looped call on a SeizePai path, then looks only after it for stop_all, so a
    // stop recorded before the loop started cannot pass.
    const auto loop = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return call.Export.find("loop") != std::string::npos && call.Path.find("SeizePai") != std::string::npos;
    });
    ASSERT_NE(loop, calls.end());
    const bool stopped = std::any_of(loop, calls.end(), [](const auto& call) { return call.Export == "stop_all"; });
    EXPECT_TRUE(stopped);

    // The turn: a legal single enables the play; the click sends it.
    VButtonSprite* play = first->GetForm()->PlayButton();
    // Play stays disabled while nothing is selected; the selection made next is what enables it.
    EXPECT_FALSE(play->GetClickable());
    hand->SelectCardsOfNumber(5, 1);
    ASSERT_TRUE(play->GetClickable());
    play->OnClick(play);
    ASSERT_TRUE(Drive([&] { return first->GetForm()->PassButton()->GetVisible(); }));
    EXPECT_TRUE(Played("Bomb"));
    VButtonSprite* pass = first->GetForm()->PassButton();
    pass->OnClick(pass);

    // A quick question once the pass is shown.
    ASSERT_TRUE(
        Drive([&] { return hall->Dispatcher.GetGenericLockCount() == 0 && hall->Dispatcher.GetQueueCount() == 0; }));
    brinkel.Calls.clear();
    first->QuestionChosen(3);
    EXPECT_TRUE(Played("button4"));

    // The result: 100 ms, "Victory", 1000 ms, then the settlement with the continue time-out; the
    // chat behind it reaches only the rebuilt screen.
    ASSERT_TRUE(Drive([&] { return Played("Victory"); }));
    // The settlement is not built yet when Victory plays; it appears on a later frame.
    EXPECT_EQ(first->GetBalanceProcess(), nullptr);
    ASSERT_TRUE(Drive([&] { return first->GetBalanceProcess() != nullptr; }));
    // This is the same 8000 that ResetTable gives ContinueTimeout.
    EXPECT_EQ(first->GetBalanceProcess()->GetValue(), 8000);
    ASSERT_TRUE(Drive([&] { return first->GetBalanceProcess()->GetContinue() != nullptr; }));
    // No chat line containing after may reach the first screen while its settlement is up.
    for (const std::string& line : first->MissionChatLines()) EXPECT_EQ(line.find("after"), std::string::npos);
    // Waits up to 60000 ms of fake time for the factory's second build and a table process
    // different from first.
    ASSERT_TRUE(Drive([&] { return built == 2 && Screen() != first; }, 60000));
    TPaiRoomProcess* second = Screen();
    ASSERT_TRUE(Drive([&] { return !second->MissionChatLines().empty(); }));
    EXPECT_NE(second->MissionChatLines().back().find("after"), std::string::npos);
    EXPECT_LE(maxGeneric, 1);

    hall->Manager.Disconnect();
    server->Wait();
    // The streamed message is evaluated only when the check fails, so front() is not reached when
    // the list is empty.
    EXPECT_TRUE(server->Flags().empty()) << server->Flags().front();
    doc.reset();
    // The document is dropped only after the hall disconnects and the server finishes its script;
    // after that, both lock counts must be zero.
    EXPECT_EQ(hall->Dispatcher.GetLockCount(), 0);
    EXPECT_EQ(hall->Dispatcher.GetGenericLockCount(), 0);
}

TEST_F(TableScreenLoopbackTest, ADrawnRoundContinuesByItselfAfterTheTimeout) {
    Open("no-winner.script");
    ASSERT_TRUE(Drive([&] { return Screen() != nullptr && Screen()->ContinueButton() != nullptr; }));
    VContinuePlaySprite* button = Screen()->ContinueButton();
    // The continue button's picture sits at 728, 375 in the 800 by 600 window.
    EXPECT_EQ(button->GetPicture()->GetLeft(), 728);
    EXPECT_EQ(button->GetPicture()->GetTop(), 375);
    EXPECT_EQ(built, 1);
    // No click is made here, so a second build within 20000 ms shows that the round continued
    // through its own time-out.
    ASSERT_TRUE(Drive([&] { return built == 2; }, 20000));
    EXPECT_LE(maxGeneric, 1);
    hall->Manager.Disconnect();
    server->Wait();
    EXPECT_TRUE(server->Flags().empty()) << server->Flags().front();
    doc.reset();
    EXPECT_EQ(hall->Dispatcher.GetLockCount(), 0);
    EXPECT_EQ(hall->Dispatcher.GetGenericLockCount(), 0);
}

}  // namespace
}  // namespace morvek
