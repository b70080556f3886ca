#include "net/unitIndyComm.h"

namespace morvek {
namespace {

// The proxy settings as the transport takes them; without a proxy, or without authentication,
// the names and the password stay empty.
platform::SocksOptions ToSocksOptions(const TSocksInfo& socks) {
    platform::SocksOptions options;
    if (!socks.Enabled) return options;
    options.Enabled = true;
    options.Host = socks.Host;
    options.Port = socks.Port;
    options.Version = socks.Version == 4 ? 4 : 5;
    options.Authentication = socks.Authentication;
    if (socks.Authentication) {
        options.UserName = socks.UserName;
        options.Password = socks.Password;
    }
    return options;
}

}  // namespace

VIndyComm::VIndyComm() : window_([this](platform::Message& message) { WndProc(message); }) {}

VIndyComm::~VIndyComm() {
    try {
        Disconnect();
    } catch (...) {
        // A listener's error cannot leave a destructor.
    }
}

void VIndyComm::StopAttempt() {
    if (attempt_) attempt_->Stop();
    attempt_.reset();
}

void VIndyComm::Connect() {
    StopAttempt();
    attempt_ = std::make_shared<TCommAttempt>(window_.Loop(), window_.Handle(), kCommHandOffMessage, nextAttemptId_++);
    State = 1;
    VConnectAndReadThread::Start(attempt_,
                                 {LinkInfo.Host, LinkInfo.Port, ToSocksOptions(LinkInfo.Socks), ConnectTimeoutMs});
    VWriteThread::Start(attempt_);
}

void VIndyComm::Disconnect() {
    StopAttempt();
    if (State == 0) return;
    State = 0;
    NotifyDisconnected();
}

void VIndyComm::Send(const std::string& frame) {
    if (attempt_) attempt_->Enqueue(frame);
}

void VIndyComm::NotifyConnected() {
    State = 2;
    VAbstractComm::NotifyConnected();
}

void VIndyComm::HandleFrame(std::string frame) {
    if (frame.size() >= 8 && frame.compare(4, 4, "1111") == 0) {
        if (!cipher_) {
            WriteCommErrorLog(" HandleFrame Error no cipher:" + std::to_string(frame.size() - 4));
            return;
        }
        auto* body = reinterpret_cast<uint8_t*>(frame.data() + 8);
        MyDesDecrypt(body, body, frame.size() - 8, *cipher_);
    }
    CommLogTaps().LogReceived(frame);
    NotifyData(frame);
}

void VIndyComm::HandleThreadError(const std::string& text) {
    if (State == 0) return;
    const std::weak_ptr<void> alive = life_;
    Disconnect();
    if (!alive.expired()) NotifyError(text);
}

void VIndyComm::SetCipher(const TMyDesKey* key) {
    if (key != nullptr)
        cipher_ = *key;
    else
        cipher_.reset();
}

void VIndyComm::WndProc(platform::Message& message) {
    if (message.Msg != kCommHandOffMessage) return;
    // Held here: the listener may free this object inside any of the calls below.
    const std::shared_ptr<TCommAttempt> attempt = attempt_;
    if (!attempt || attempt->Id != message.WParam) return;
    const auto slot = static_cast<TCommThreadSlot>(message.LParam);
    TCommHandOff handOff;
    if (!attempt->Take(slot, handOff)) return;
    if (handOff.Kind == TCommHandOff::TKind::Error) {
        // The thread's last word. Its handling stops the attempt before any listener call, so what
        // a listener raises here can go to the loop's handler: the thread is released already.
        HandleThreadError(handOff.Text);
        attempt->Done(slot);
        return;
    }
    // As with Synchronize, what the handling raises goes back to the waiting thread, which ends
    // the connection with it.
    std::optional<std::string> failure;
    try {
        if (handOff.Kind == TCommHandOff::TKind::Connected)
            NotifyConnected();
        else
            HandleFrame(std::move(handOff.Text));
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "Unknown exception";
    }
    attempt->Done(slot, std::move(failure));
}

}  // namespace morvek
