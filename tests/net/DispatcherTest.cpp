/*
 * Tests the message dispatcher on a fake-clock message loop. A pushed text is split into a
 * bracketed name and CR-separated fields and queued with the clock's tick. It is handed to its
 * registered handler when the loop runs the drain the dispatcher posts. The fixture records every
 * handler call in one shared list and fixes local time. It works in a temporary folder, so the
 * error and debug logs can be read back. The cases cover the four lock counters, pass and group
 * names, barriers, failing handlers and subscribers, direct queue access, and drains refused by a
 * full loop queue.
 */
#include "net/Dispatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/ExceptionReport.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::TempFolder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One handler: records "<name>" + "|" + each field, then runs its action.
struct DispatchSink {
    std::string Name;
    std::vector<std::string>* Log = nullptr;
    std::function<void()> Action;
    std::vector<uint32_t> Ticks;

    // Log must be set before a call. The action runs after the record, so the record stays even
    // when the action throws, locks or frees the dispatcher.
    void Handle(const std::vector<std::string>& fields, uint32_t tick) {
        std::string line = Name;
        for (const std::string& field : fields) line += "|" + field;
        Log->push_back(line);
        Ticks.push_back(tick);
        if (Action) Action();
    }
};

// A dispatcher on a fake-clock loop in a temporary working folder, with "now" fixed.
class DispatcherTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the temporary folder already exists when it
    // becomes the working folder the logs are written to.
    DispatcherTest() {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    ~DispatcherTest() override {
        // Members are destroyed only after this body, so the dispatcher is dropped here: it goes
        // while the temporary folder is still current and before the local settings are freed.
        dispatcher.reset();
        std::filesystem::current_path(old_);
        FreeLocalCfg();
    }

    // Registers a recording handler for the name: mode "plain", "pass", "groupA" or "groupB".
    DispatchSink& On(const std::string& name, const std::string& mode = "plain", std::function<void()> action = {}) {
        // A deque keeps references to earlier sinks valid as more are added. This matters because
        // each registered handler holds a pointer to its sink.
        DispatchSink& sink = sinks.emplace_back(DispatchSink{name, &handled, std::move(action), {}});
        const TDisposeProc handler = TDisposeProc::Of<&DispatchSink::Handle>(&sink);
        if (mode == "pass") {
            // Pass flag 1 lets the name through the generic lock; group names are ordinary
            // registrations that are then added to a group.
            dispatcher->RegisterHandlerEx(name, 1, handler);
        } else {
            dispatcher->RegisterHandler(name, handler);
            if (mode == "groupA") dispatcher->AddGroupAName(name);
            if (mode == "groupB") dispatcher->AddGroupBName(name);
        }
        return sink;
    }
    void Push(const std::string& text) { dispatcher->PushMessage(text); }
    std::string ErrorLog() const { return folder.Read("cError.log"); }
    void ExpectCountsZero() const {
        EXPECT_EQ(dispatcher->GetLockCount(), 0);
        EXPECT_EQ(dispatcher->GetGenericLockCount(), 0);
        EXPECT_EQ(dispatcher->GetGroupALockCount(), 0);
        EXPECT_EQ(dispatcher->GetGroupBLockCount(), 0);
        EXPECT_EQ(dispatcher->GetPendingBarriers(), 0);
        EXPECT_EQ(dispatcher->GetQueueLength(), 0u);
    }

    TempFolder folder;
    ScopedLocalNow now{MakeLocalTime(2013, 5, 7, 8, 9, 10)};
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    // The clock is declared before the loop and the dispatcher, so it outlives both; the
    // dispatcher takes its queue ticks from it.
    std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>(clock);
    std::deque<DispatchSink> sinks;
    std::vector<std::string> handled;

private:
    std::filesystem::path old_;
};

// The fixed local time, as it opens each error log line.
constexpr char kNow[] = "2013-05-07 08:09:10";

TEST_F(DispatcherTest, ALockHoldsPushesAndItsUnlockPostsOneDrain) {
    On("[a]");
    On("[b]");
    dispatcher->Lock();
    Push("0000[a]1");
    // Text before the bracketed name is dropped and CR splits the fields: "0000[b]2\r3" is handled
    // as "[b]" with the fields 2 and 3.
    Push("0000[b]2\r3");
    // While the dispatcher is locked a push posts no drain, so the loop has nothing to run.
    EXPECT_FALSE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_THAT(handled, IsEmpty());
    dispatcher->Unlock();
    // The unlock posts one drain for both queued messages.
    EXPECT_TRUE(loop.AnyMessageWaiting());
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[a]|1", "[b]|2|3"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, EveryHandlerGetsTheTickAtWhichItsMessageWasQueued) {
    DispatchSink& sink = On("[a]");
    Push("[a]");
    clock.Advance(250);
    Push("[a]");
    clock.Advance(250);
    loop.ProcessMessages();
    // The fake clock starts at 1000. The ticks are those of the two pushes, not the 1500 at which
    // both are handled.
    EXPECT_THAT(sink.Ticks, ElementsAre(1000u, 1250u));
}

// Whether one message of the given mode is handled at once under the given locks.
struct LockCase {
    const char* mode;
    int generic;
    int groupA;
    int groupB;
    // barrierQueued pushes a plain barrier ahead of the message; handled is whether the message
    // runs in the one ProcessMessages call.
    bool barrierQueued;
    bool handled;
};

TEST_F(DispatcherTest, WhichNamesGetThroughWhichLocks) {
    // A pass name gets through the generic lock unless a barrier is queued. A plain name is held
    // by the generic lock but not by the group locks. A group A name is held only by the group A
    // lock, and a group B name only by the group B lock, even with a barrier at the head.
    const LockCase cases[] = {
        {"pass", 1, 0, 0, false, true},   {"pass", 1, 0, 0, true, false},    {"plain", 1, 0, 0, false, false},
        {"plain", 0, 1, 1, false, true},  {"groupA", 1, 0, 0, true, true},   {"groupA", 0, 1, 0, false, false},
        {"groupB", 1, 0, 0, true, true},  {"groupB", 0, 0, 1, false, false}, {"groupB", 0, 1, 0, false, true},
        {"groupA", 0, 0, 1, false, true},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " generic " + std::to_string(c.generic) + " A " + std::to_string(c.groupA) +
                     " B " + std::to_string(c.groupB) + (c.barrierQueued ? " barrier" : ""));
        // A fresh dispatcher per case keeps locks and leftover messages from the last case. It is
        // replaced before the sinks are cleared because the old one's handlers point into them.
        dispatcher = std::make_unique<TDispatcher>(clock);
        sinks.clear();
        handled.clear();
        On("[m]", c.mode);
        On("[bar]");
        dispatcher->AddBarrierName("[bar]");
        for (int i = 0; i < c.generic; ++i) dispatcher->GenericLock();
        for (int i = 0; i < c.groupA; ++i) dispatcher->LockGroupA();
        for (int i = 0; i < c.groupB; ++i) dispatcher->LockGroupB();
        // A plain barrier at the head stays held by the generic lock but counts as queued.
        if (c.barrierQueued) Push("[bar]");
        Push("[m]x");
        loop.ProcessMessages();
        EXPECT_EQ(handled == std::vector<std::string>{"[m]|x"}, c.handled) << ::testing::PrintToString(handled);
    }
}

TEST_F(DispatcherTest, ABarrierBehindTheHeadStopsTheWalk) {
    On("[plain]");
    On("[bar]");
    On("[ga]", "groupA");
    dispatcher->AddBarrierName("[bar]");
    // The generic lock holds the plain head. The barrier behind it is counted as pending, and the
    // walk takes no later message past it.
    dispatcher->GenericLock();
    Push("[plain]");
    Push("[bar]");
    // A group name ignores the generic lock: only the stop at the barrier keeps it.
    Push("[ga]");
    loop.ProcessMessages();
    EXPECT_THAT(handled, IsEmpty());
    EXPECT_EQ(dispatcher->GetPendingBarriers(), 1);
    // Once the head is handled the barrier is at the head and is handled like any message, and the
    // rest follow in the same walk.
    dispatcher->GenericUnlock();
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[plain]", "[bar]", "[ga]"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, AddingABarrierNameCountsWhatIsQueued) {
    On("[bar]");
    dispatcher->Lock();
    Push("[bar]1");
    Push("[bar]2");
    // Two queued "[bar]" messages give two pending barriers, though the name is added twice.
    dispatcher->AddBarrierName("[bar]");
    dispatcher->AddBarrierName("[bar]");
    EXPECT_EQ(dispatcher->GetPendingBarriers(), 2);
    dispatcher->Unlock();
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[bar]|1", "[bar]|2"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, AHandlerThatLocksLeavesTheRestQueuedUntilItsUnlock) {
    // The dispatcher holds one lock of its own while a handler runs. The handler's extra Lock
    // keeps the count up after it returns, so "[b]" stays queued and no drain is posted until the
    // matching Unlock.
    On("[lock]", "plain", [&] { dispatcher->Lock(); });
    On("[b]");
    Push("[lock]");
    Push("[b]");
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[lock]"));
    EXPECT_EQ(dispatcher->GetQueueLength(), 1u);
    EXPECT_FALSE(loop.AnyMessageWaiting());
    dispatcher->Unlock();
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[lock]", "[b]"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, AHandlerThatUnlocksGetsTheSkippedMessagesHandled) {
    On("[plain]");
    // As a pass name, "[release]" is handled despite the generic lock, and its GenericUnlock frees
    // the "[plain]" that the walk has already skipped.
    On("[release]", "pass", [&] { dispatcher->GenericUnlock(); });
    dispatcher->GenericLock();
    Push("[plain]");
    Push("[release]");
    // No further message arrives: the walk that skipped "[plain]" posts one drain at its end.
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[release]", "[plain]"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, ARaisingHandlerIsLoggedAndTheQueueDrainsOn) {
    platform::ScopedDebugOutputCapture output;
    // The handler that throws is logged to the error log and the debug output, and the walk
    // carries on with "[y]".
    On("[x]", "plain", [] { throw EConvertError("'q' is not a valid integer value"); });
    On("[y]");
    Push("0000[x]a\rb");
    Push("0000[y]");
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[x]|a|b", "[y]"));
    // Each field is followed by CR LF, and the log ends the line with its own.
    EXPECT_EQ(ErrorLog(), std::string(kNow) + " DisposeMessage Error :[x]a\r\nb\r\n\r\n");
    EXPECT_THAT(output.Lines(), ElementsAre("MsgObject Dispatch Error(40961):'q' is not a valid integer value"));
    // An exception report built after the drain still contains the failing message's name,
    // "|I=[x]|", though "[y]" was handled later.
    EXPECT_NE(BuildExceptionReport(std::make_exception_ptr(std::runtime_error("e"))).find("|I=[x]|"),
              std::string::npos);
    ExpectCountsZero();
}

TEST_F(DispatcherTest, UnknownNamesEmptyNamesAndProxies) {
    platform::ScopedDebugOutputCapture output;
    On("[sg_Chat]");
    On("[sg_Chat]:proxy");
    // "[y]" has no handler and is logged as such. "abc" has no bracketed name and is reported as a
    // null message. "[sg_Chat]" goes to its ":proxy" handler alone.
    Push("0000[y]1");
    Push("abc");
    Push("[sg_Chat]7\rhi");
    loop.ProcessMessages();
    EXPECT_EQ(ErrorLog(), std::string(kNow) + " DisposeMessage Error no DisposeProc:[y]\r\n" + kNow +
                              " DisposeMessage Error :abc\r\n\r\n");
    EXPECT_THAT(output.Lines(),
                ElementsAre("MsgObject Dispatch Error(40961):TDispatcher.DisposeNULLMsg: NULL Message !"));
    // Only the proxy runs, with the name as field 0.
    EXPECT_THAT(handled, ElementsAre("[sg_Chat]:proxy|[sg_Chat]|7|hi"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, RegisteringANameAgainReplacesHandlerAndPassFlag) {
    On("[n]", "pass");
    EXPECT_EQ(dispatcher->GetPassFlag("[n]"), 1);
    // Renaming the second sink makes its record show which handler ran; registering without the
    // pass mode also puts the pass flag back to 0.
    On("[n]").Name = "second";
    EXPECT_EQ(dispatcher->GetPassFlag("[n]"), 0);
    Push("[n]");
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("second"));
}

TEST_F(DispatcherTest, TheDebugLogShowsLocksAndHandledMessages) {
    LocalCfg().IsWriteDebugLog = true;
    On("[x]");
    On("[sh_Logon_Validate]");
    // Each lock and unlock writes its counter to the debug log. The group A and group B locks both
    // show as "Second", and the generic lock is logged apart.
    dispatcher->Lock();
    dispatcher->GenericLock();
    dispatcher->LockGroupA();
    dispatcher->LockGroupB();
    dispatcher->UnlockGroupB();
    dispatcher->UnlockGroupA();
    dispatcher->GenericUnlock();
    Push("[x]a\rb");
    // The fields of "[sh_Logon_Validate]" are written as "*" in the debug log, keeping the escaped
    // CR between them.
    Push("[sh_Logon_Validate]KEY\r42");
    dispatcher->Unlock();
    loop.ProcessMessages();
    std::string log = folder.Read(GetDebugLogPrefix() + "c2013_05_07.log");
    EXPECT_EQ(log,
              "Locked  :1\r\nGeneric Locked :1\r\nSecond Locked  :1\r\nSecond Locked  :1\r\nSecond UnLocked:0\r\n"
              "Second UnLocked:0\r\nGeneric UnLocked:0\r\nUnLocked:0\r\n"
              "toDisposeMsg:[x]a{/#13/}b\r\ntoDisposeMsg:[sh_Logon_Validate]*{/#13/}*\r\n");
    // The challenge stays out of the error line of a failed handler too.
    folder.Write(GetDebugLogPrefix() + "c2013_05_07.log", "");
    // Registering the name again replaces the earlier handler with one that throws.
    On("[sh_Logon_Validate]", "plain", [] { throw Exception("bad"); });
    Push("[sh_Logon_Validate]KEY\r42");
    loop.ProcessMessages();
    // In the error log each masked field is still followed by CR LF, and the log adds its own line
    // end.
    const std::string failed = std::string(kNow) + " DisposeMessage Error :[sh_Logon_Validate]*\r\n*\r\n";
    EXPECT_EQ(ErrorLog(), failed + "\r\n");
    log = folder.Read(GetDebugLogPrefix() + "c2013_05_07.log");
    // Its line breaks are written escaped there, as the debug log writes every control byte.
    EXPECT_EQ(log, "toDisposeMsg:[sh_Logon_Validate]*{/#13/}*\r\n" + std::string(kNow) +
                       " DisposeMessage Error :[sh_Logon_Validate]*{/#13/}{/#10/}*{/#13/}{/#10/}\r\n");
}

TEST_F(DispatcherTest, AnUnpairedUnlockLeavesItsCounterAtZero) {
    // Each unlock without a lock writes one error line naming its counter and leaves that counter
    // at 0, so the next push is handled at once.
    const std::vector<std::pair<const char*, void (TDispatcher::*)()>> unlocks = {
        {"LockCount", &TDispatcher::Unlock},
        {"GenericLockCount", &TDispatcher::GenericUnlock},
        {"GroupALockCount", &TDispatcher::UnlockGroupA},
        {"GroupBLockCount", &TDispatcher::UnlockGroupB},
    };
    On("[a]");
    for (const auto& [counter, unlock] : unlocks) {
        SCOPED_TRACE(counter);
        folder.Write("cError.log", "");
        handled.clear();
        ((*dispatcher).*unlock)();
        EXPECT_EQ(ErrorLog(), std::string(kNow) + " Dispatcher unlock without lock: " + counter + "\r\n");
        Push("[a]");
        loop.ProcessMessages();
        EXPECT_THAT(handled, ElementsAre("[a]"));
        ExpectCountsZero();
    }
}

TEST_F(DispatcherTest, AnUnpairedUnlockInsideAHandlerKeepsTheHandlersOwnHold) {
    // The dispatcher's own hold during the call stays at 1 after an unpaired Unlock here, and the
    // walk still goes on to "[b]".
    On("[u]", "plain", [&] {
        dispatcher->Unlock();
        EXPECT_EQ(dispatcher->GetLockCount(), 1);
    });
    On("[b]");
    Push("[u]");
    Push("[b]");
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[u]", "[b]"));
    ExpectCountsZero();
}

// A subscriber to the queued event.
struct Watcher {
    std::vector<std::string> Seen;
    TDispatcher* Dispatcher = nullptr;
    bool Throw = false;
    void Queued(const TGameMsg& message) {
        // Each record is the name followed by the queued tick, such as "[a]1000" at the fake
        // clock's start.
        Seen.push_back(message.Name + std::to_string(message.Tick));
        // Held while subscribers run.
        EXPECT_EQ(Dispatcher->GetLockCount(), 1);
        if (Throw) throw std::runtime_error("watcher failed");
    }
};

TEST_F(DispatcherTest, SubscribersHearOfEveryQueuedMessage) {
    On("[a]");
    Watcher watcher{{}, dispatcher.get()};
    // The queued event is one object, and every call returns that same object.
    const auto event = dispatcher->GetQueuedEvent();
    EXPECT_EQ(event, dispatcher->GetQueuedEvent());
    event->Add(TQueuedEventHandler::Of<&Watcher::Queued>(&watcher).Erased());
    Push("[a]1");
    // The second subscriber call throws. Its text goes to the error log, and the push still queues
    // "[a]2".
    watcher.Throw = true;
    Push("[a]2");
    EXPECT_THAT(watcher.Seen, ElementsAre("[a]1000", "[a]1000"));
    EXPECT_EQ(ErrorLog(), std::string(kNow) + " Dispatcher queued event error: watcher failed\r\n");
    // The message whose subscriber failed stays queued and is handled.
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[a]|1", "[a]|2"));
    ExpectCountsZero();
}

// Pushes one more message from inside its subscriber call.
struct Echo {
    TDispatcher* Dispatcher = nullptr;
    std::vector<std::string> Seen;
    void Queued(const TGameMsg& message) {
        Seen.push_back(message.Name);
        // Only "[a]" pushes, so the nested "[b]" ends the recursion after one level.
        if (Dispatcher != nullptr && message.Name == "[a]") Dispatcher->PushMessage("[b]");
    }
};

TEST_F(DispatcherTest, ASubscriberThatPushesLeavesTheOthersTheirMessage) {
    On("[a]");
    On("[b]");
    // Only the first subscriber has a dispatcher to push into; the second one only records.
    Echo first{dispatcher.get(), {}};
    Echo second;
    const auto event = dispatcher->GetQueuedEvent();
    event->Add(TQueuedEventHandler::Of<&Echo::Queued>(&first).Erased());
    event->Add(TQueuedEventHandler::Of<&Echo::Queued>(&second).Erased());
    Push("[a]");
    // The inner message reaches everyone inside the first call; then the second gets "[a]".
    EXPECT_THAT(first.Seen, ElementsAre("[a]", "[b]"));
    EXPECT_THAT(second.Seen, ElementsAre("[b]", "[a]"));
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[a]", "[b]"));
    ExpectCountsZero();
}

TEST_F(DispatcherTest, QueueItemsAreReadAndReplacedInPlace) {
    dispatcher->AddBarrierName("[bar]");
    dispatcher->Lock();
    Push("[a]1");
    Push("[bar]2");
    EXPECT_EQ(dispatcher->GetQueueCount(), 2);
    EXPECT_EQ(dispatcher->GetQueueItem(1).Params, std::vector<std::string>{"2"});
    TGameMsg plain;
    plain.Name = "[a]";
    // SetQueueItem keeps the pending barrier count in step with the name written. Replacing the
    // barrier at index 1 with a plain message drops the count to 0; writing a barrier at index 0
    // raises it to 1.
    dispatcher->SetQueueItem(1, plain);
    EXPECT_EQ(dispatcher->GetPendingBarriers(), 0);
    TGameMsg barrier;
    barrier.Name = "[bar]";
    dispatcher->SetQueueItem(0, barrier);
    EXPECT_EQ(dispatcher->GetPendingBarriers(), 1);
    // Valid indexes run from 0 to count - 1. Both -1 and 2 throw for a read and for a write, and
    // count and barriers are left as they were.
    for (const int index : {-1, 2}) {
        EXPECT_THROW(dispatcher->GetQueueItem(index), Exception);
        EXPECT_THROW(dispatcher->SetQueueItem(index, plain), Exception);
    }
    EXPECT_EQ(dispatcher->GetQueueCount(), 2);
    EXPECT_EQ(dispatcher->GetPendingBarriers(), 1);
}

TEST_F(DispatcherTest, AHandlerMayFreeTheDispatcher) {
    // Once the handler frees the dispatcher no further message is handled, and no drain is left
    // posted for it.
    On("[free]", "plain", [&] { dispatcher.reset(); });
    On("[b]");
    Push("[free]");
    Push("[b]");
    loop.ProcessMessages();
    EXPECT_THAT(handled, ElementsAre("[free]"));
    EXPECT_FALSE(loop.AnyMessageWaiting());
}

TEST_F(DispatcherTest, BurstsPostOneDrain) {
    // A loop that takes two waiting messages: one drain for the burst, one for the test's own post.
    platform::MessageLoop small(clock, 2);
    TDispatcher burst(clock);
    DispatchSink sink{"[a]", &handled, {}, {}};
    burst.RegisterHandler("[a]", TDisposeProc::Of<&DispatchSink::Handle>(&sink));
    // The three pushes share one posted drain, which leaves room in the two-message queue for the
    // window's post.
    for (int i = 0; i < 3; ++i) burst.PushMessage("[a]");
    platform::HiddenWindow window([](platform::Message&) {});
    EXPECT_TRUE(window.Post(1, 0, 0));
    small.ProcessMessages();
    EXPECT_EQ(handled.size(), 3u);
}

// The loop's queue is bounded: when it is full, the drain's post is refused and a window timer
// drains instead, for a received message and for an unlock alike. Nothing waits for the next one.
TEST_F(DispatcherTest, ARefusedDrainIsRetriedFromATimer) {
    // Both ways of posting a drain are tried: a push while unlocked, and an unlock after pushes
    // made under a lock.
    for (bool byUnlock : {false, true}) {
        SCOPED_TRACE(byUnlock ? "unlock" : "push");
        handled.clear();
        platform::MessageLoop small(clock, 3);
        TDispatcher full(clock);
        DispatchSink sink{"[a]", &handled, {}, {}};
        full.RegisterHandler("[a]", TDisposeProc::Of<&DispatchSink::Handle>(&sink));
        int others = 0;
        platform::HiddenWindow window([&](platform::Message&) { ++others; });
        if (byUnlock) full.Lock();
        // Posts go in until one is refused; with a capacity of 3, three get through, which is why
        // others ends at 3.
        while (window.Post(1, 0, 0)) {
        }
        full.PushMessage("0000[a]1");
        full.PushMessage("0000[a]2");
        if (byUnlock) full.Unlock();
        // Only the window's three messages run: the drain's post was refused, so nothing is
        // handled yet.
        small.ProcessMessages();
        EXPECT_EQ(others, 3);
        EXPECT_THAT(handled, IsEmpty());
        // One minimum timer interval later the retry timer fires and drains both messages in
        // order.
        clock.Advance(platform::kMinTimerIntervalMs);
        small.ProcessMessages();
        EXPECT_THAT(handled, ElementsAre("[a]|1", "[a]|2"));
        // The timer went with the drain: no further one comes.
        clock.Advance(platform::kMinTimerIntervalMs * 10);
        EXPECT_FALSE(small.AnyMessageWaiting());
        EXPECT_EQ(full.GetQueueLength(), 0u);
    }
}

}  // namespace
}  // namespace morvek
