/*
 * Routes connection logging through replaceable taps that do nothing by default. It passes
 * connection events to an optional listener and puts the fixed connection-error text in front of
 * each error text.
 */
#include "net/UnitCommInter.h"

namespace morvek {
namespace {

class NoTaps : public ICommLogTaps {
public:
    void LogSend(const std::string&) override {}
    void LogReceived(const std::string&) override {}
    void WriteErrorLog(const std::string&) override {}
};

NoTaps noTaps;
ICommLogTaps* taps = &noTaps;

}  // namespace

ICommLogTaps& CommLogTaps() { return *taps; }

// Null installs the silent taps again, so CommLogTaps always has an object to return.
void SetCommLogTaps(ICommLogTaps* newTaps) { taps = newTaps != nullptr ? newTaps : &noTaps; }

void WriteCommErrorLog(const std::string& line) noexcept {
    try {
        taps->WriteErrorLog(line);
    } catch (...) {
        // Nothing else can be told about a failing error log.
    }
}

void VAbstractComm::ConnectTo(const std::string& host, int32_t port) {
    // Replaces the whole link info, so any earlier proxy setting is dropped before Connect.
    LinkInfo = TCommLinkInfo{host, port, TSocksInfo{}};
    Connect();
}

void VAbstractComm::NotifyConnected() {
    if (Listener != nullptr) Listener->Connected(*this);
}

void VAbstractComm::NotifyDisconnected() {
    if (Listener != nullptr) Listener->Disconnected(*this);
}

void VAbstractComm::NotifyError(const std::string& text) {
    if (Listener != nullptr) Listener->Error(*this, kConnectionErrorText + text);
}

void VAbstractComm::NotifyData(const std::string& frame) {
    if (Listener != nullptr) Listener->DataReceived(*this, frame);
}

}  // namespace morvek
