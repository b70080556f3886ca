#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/unitInter.h"

namespace morvek {

// What every connection error's text starts with (six blanks follow the exclamation mark).
inline const std::string kConnectionErrorText = "不能与服务器建立连接或连接发生错误!      ";

struct TSocksInfo {
    bool Enabled = false;
    std::string Host;
    int32_t Port = 0;
    int32_t Version = 0;  // 4 = SOCKS 4, any other value = SOCKS 5
    bool Authentication = false;
    std::string UserName;
    std::string Password;
};

struct TCommLinkInfo {
    std::string Host;
    int32_t Port = 0;
    TSocksInfo Socks;
};

class IComm;

// Implemented by the owning document; every call comes on the main thread. A listener may free
// the connection's owner inside any of them.
class ICommListener {
public:
    virtual ~ICommListener() = default;
    virtual void Connected(IComm& comm) = 0;
    virtual void Disconnected(IComm& comm) = 0;
    virtual void Error(IComm& comm, const std::string& text) = 0;
    virtual void DataReceived(IComm& comm, const std::string& frame) = 0;
};

class IComm {
public:
    virtual ~IComm() = default;
    virtual uint8_t GetState() const = 0;
    virtual void ConnectTo(const std::string& host, int32_t port) = 0;
    virtual void Disconnect() = 0;
    virtual void Send(const std::string& frame) = 0;
    virtual void Idle() = 0;
    virtual void SetListener(ICommListener* listener) = 0;
    virtual void DataArrived(const std::string& frame) = 0;
};

// The connection's log taps: the send and receive lines of the debug log (which also feed the
// replay recorder) and the error log. Texts are handed over unchanged; the log decides what it
// masks. The error line comes without its date-time, which the log puts in front.
class ICommLogTaps {
public:
    virtual ~ICommLogTaps() = default;
    virtual void LogSend(const std::string& text) = 0;
    virtual void LogReceived(const std::string& text) = 0;
    virtual void WriteErrorLog(const std::string& line) = 0;
};

// The taps in use; until one is installed they write nothing. Null restores that.
ICommLogTaps& CommLogTaps();
void SetCommLogTaps(ICommLogTaps* taps);
// The error-log tap with its failure caught: a log that cannot be written loses only the line.
void WriteCommErrorLog(const std::string& line) noexcept;

// The abstract connection: settings, state (0 idle, 1 connecting, 2 connected) and listener.
class VAbstractComm : public VObject, public IComm {
public:
    TCommLinkInfo LinkInfo;
    uint8_t State = 0;
    ICommListener* Listener = nullptr;

    uint8_t GetState() const override { return State; }
    // The given host and port with the proxy off.
    void ConnectTo(const std::string& host, int32_t port) override;
    void SetListener(ICommListener* listener) override { Listener = listener; }
    virtual void Connect() = 0;

protected:
    void NotifyConnected();
    void NotifyDisconnected();
    // The text after the fixed "cannot connect or the connection failed" prefix.
    void NotifyError(const std::string& text);
    void NotifyData(const std::string& frame);
};

}  // namespace morvek
