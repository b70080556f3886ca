/*
 * Implements the recording listener and the comm test fixture. The listener turns each callback
 * into one event line and then runs its hook. The fixture installs the capture taps when it is
 * built; when torn down it drops the hook and the manager, waits for connection threads, then
 * removes the taps.
 */
#include <gtest/gtest.h>

#include "tests/net/CommTestSupport.h"

#include "net/UnitCommThread.h"
#include "tests/support/RunLoopUntil.h"
#include "tools/LoopbackListener.h"

namespace morvek::test {

void RecordingListener::Error(IComm&, const std::string& text) {
    const std::string prefix = "不能与服务器建立连接或连接发生错误!      ";
    // Text that starts with the fixed prefix is recorded as "Error:" plus the rest; any other text
    // is kept whole after "Error!".
    Record(text.compare(0, prefix.size(), prefix) == 0 ? "Error:" + text.substr(prefix.size()) : "Error!" + text);
}

void RecordingListener::Record(const std::string& event) {
    Events.push_back(event);
    if (After) After(event);
}

CommTest::CommTest(platform::Clock& loopClock) : loop(loopClock) { SetCommLogTaps(&taps); }

CommTest::~CommTest() {
    // The hook is cleared before the manager goes, so callbacks that come during teardown only
    // record.
    listener.After = nullptr;
    manager.reset();
    // Waits up to ten seconds for every connection thread to end. The taps are removed only
    // afterwards, so no thread writes to them once they are gone.
    EXPECT_TRUE(WaitForNoCommThreads(std::chrono::seconds(10)));
    SetCommLogTaps(nullptr);
}

bool CommTest::PumpUntil(const std::function<bool()>& done, uint32_t guardMs) {
    return RunLoopUntil(loop, done, std::chrono::milliseconds(guardMs));
}

void CommTest::MakeManager(int port, const TSocksInfo& socks) {
    manager = std::make_unique<VCommManager>(TCommLinkInfo{"127.0.0.1", port, socks});
    manager->SetListener(&listener);
}

// The temporary listener is destroyed at the end of the statement, so nothing is left listening on
// the port it had.
int ClosedPort() { return tools::LoopbackListener().Port(); }

}  // namespace morvek::test
