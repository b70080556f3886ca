#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/DebugWriteLog.h"
#include "net/UnitCommManager.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "tests/support/SettingsGuard.h"

namespace morvek::test {

// Records every listener call as one line: "Connected", "Disconnected", "Error:<text>" (the fixed
// prefix cut off, "Error!" when it is missing) or "Data:<frame>"; a hook runs after each.
class RecordingListener : public ICommListener {
public:
    std::vector<std::string> Events;
    std::function<void(const std::string&)> After;

    void Connected(IComm&) override { Record("Connected"); }
    void Disconnected(IComm&) override { Record("Disconnected"); }
    void Error(IComm&, const std::string& text) override;
    void DataReceived(IComm&, const std::string& frame) override { Record("Data:" + frame); }

private:
    void Record(const std::string& event);
};

class CaptureTaps : public ICommLogTaps {
public:
    std::vector<std::string> Lines;
    void LogSend(const std::string& text) override { Lines.push_back("Send:" + text); }
    void LogReceived(const std::string& text) override { Lines.push_back("Received:" + text); }
    void WriteErrorLog(const std::string& line) override { Lines.push_back("Error:" + line); }
};

// A message loop on the test thread with the taps captured; every connection thread has ended
// when it goes. A test that moves a fake clock gives it to the loop too, so that the window
// timers run on the time its frames make (the clock must outlive the loop: a base before this).
class CommTest : public ::testing::Test {
protected:
    explicit CommTest(platform::Clock& loopClock = platform::SystemClock());
    ~CommTest() override;

    // Runs the loop until done() or the guard time (real time, whatever the loop's clock) passes;
    // returns done().
    bool PumpUntil(const std::function<bool()>& done, uint32_t guardMs = 10000);
    bool PumpUntilEvents(size_t count) {
        return PumpUntil([&] { return listener.Events.size() >= count; });
    }
    // A manager aimed at 127.0.0.1:port with the recording listener.
    void MakeManager(int port, const TSocksInfo& socks = {});

    // A logon names the debug log's files after its user: the next test starts from "_" again.
    ScopedDebugLogPrefix logPrefix;
    // A table's document notes the time it was left in the local settings: they are put back.
    SettingsGuard settings;
    platform::MessageLoop loop;
    CaptureTaps taps;
    RecordingListener listener;
    std::unique_ptr<VCommManager> manager;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

}  // namespace morvek::test
