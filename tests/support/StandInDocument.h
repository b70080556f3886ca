#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/Dispatcher.h"
#include "net/ProcessCtrl.h"
#include "net/UnitCommInter.h"
#include "net/UnitCommManager.h"
#include "platform/Clock.h"

namespace morvek::test {

// The smallest document: one connection whose every received frame goes to its dispatcher, as a
// real document's receiver does. Protocol tests register their tables on Dispatcher, Start, and
// pump the loop. Events records the connection's other calls: "Connected", "Disconnected",
// "Error:<text>".
class StandInDocument : public TProcessCtrl, public ICommListener {
public:
    StandInDocument(const std::string& host, int32_t port, platform::Clock& clock = platform::SystemClock())
        : Dispatcher(clock), Manager(TCommLinkInfo{host, port, {}}) {
        Manager.SetListener(this);
    }
    ~StandInDocument() override { Manager.SetListener(nullptr); }

    void Start() override { Manager.Connect(); }
    void Send(const std::string& text) { Manager.Send(text); }

    void Connected(IComm&) override { Events.push_back("Connected"); }
    void Disconnected(IComm&) override { Events.push_back("Disconnected"); }
    void Error(IComm&, const std::string& text) override { Events.push_back("Error:" + text); }
    void DataReceived(IComm&, const std::string& frame) override {
        ++Frames;
        Dispatcher.PushMessage(frame);
    }

    // Declared first: the connection, and its last hand-off, ends before the dispatcher.
    TDispatcher Dispatcher;
    VCommManager Manager;
    std::vector<std::string> Events;
    size_t Frames = 0;
};

}  // namespace morvek::test
