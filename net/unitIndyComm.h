#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/MyDes.h"
#include "net/UnitCommInter.h"
#include "net/UnitCommThread.h"
#include "platform/HiddenWindow.h"

namespace morvek {

// A connect, the proxy handshake included, gives up after this long.
inline constexpr uint32_t kConnectTimeoutMs = 35000;
// The message a connection thread posts to its connection's hidden window.
inline constexpr uint32_t kCommHandOffMessage = 0xA001;

// What the connection threads' results call on the main thread.
class ICommLinkListenerNotify {
public:
    virtual ~ICommLinkListenerNotify() = default;
    virtual void NotifyConnected() = 0;
    virtual void HandleFrame(std::string frame) = 0;
    virtual void HandleThreadError(const std::string& text) = 0;
    // Copies the key state into the connection's own (null clears it).
    virtual void SetCipher(const TMyDesKey* key) = 0;
    virtual const TMyDesKey* GetCipher() const = 0;
};

// The TCP connection with its reader and writer threads. Made, used and freed on the main thread,
// whose message loop must outlive the threads.
class VIndyComm : public VAbstractComm, public ICommLinkListenerNotify {
public:
    uint32_t ConnectTimeoutMs = kConnectTimeoutMs;

    VIndyComm();
    ~VIndyComm() override;

    void Connect() override;
    // Stops the threads without waiting (a half-read frame is dropped); Disconnected when not idle.
    void Disconnect() override;
    // Queues the frame for the writer; nothing without a connect.
    void Send(const std::string& frame) override;
    void Idle() override {}
    void DataArrived(const std::string& frame) override { HandleFrame(frame); }

    void NotifyConnected() override;
    // Deciphers a "1111" body, taps the receive log, hands the frame to the listener.
    void HandleFrame(std::string frame) override;
    // Disconnected, then Error; ignored when already idle.
    void HandleThreadError(const std::string& text) override;
    void SetCipher(const TMyDesKey* key) override;
    const TMyDesKey* GetCipher() const override { return cipher_ ? &*cipher_ : nullptr; }

    // Expires when this object is freed: a caller of the listener checks it before going on.
    std::weak_ptr<void> Alive() const { return life_; }

private:
    void WndProc(platform::Message& message);
    void StopAttempt();

    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::optional<TMyDesKey> cipher_;
    std::shared_ptr<TCommAttempt> attempt_;
    uintptr_t nextAttemptId_ = 1;
    platform::HiddenWindow window_;
};

}  // namespace morvek
