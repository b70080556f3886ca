#include "platform/ProcessSignals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/MessageLoop.h"

namespace morvek::platform {
namespace {

// Each case runs in a child of its own (a death test forks with just this thread), so blocking the
// signals and sending one to the process affects no other test.
void WatchAndSend(int signal) {
    BlockTerminationSignals();
    MessageLoop loop;
    int seen = 0;
    const WindowHandle form = loop.CreateWindow([&](Message& m) {
        seen = static_cast<int>(m.WParam);
        loop.Quit();
    });
    TerminationSignalWatcher watcher([&](int number) { loop.PostMessage(form, 0xA003, number, 0); });
    kill(getpid(), signal);
    loop.Run();  // ends when the watcher's post has arrived
    std::_Exit(seen);
}

TEST(ProcessSignalsDeathTest, TerminationAndInterruptReachTheLoopAsAPostedMessage) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(WatchAndSend(signal), ::testing::ExitedWithCode(signal), "");
    }
}

}  // namespace
}  // namespace morvek::platform
