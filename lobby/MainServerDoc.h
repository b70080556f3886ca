#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Method.h"
#include "net/Disposer_Hall.h"
#include "net/InServerType.h"
#include "net/MainServerData.h"
#include "net/ProcessCtrl.h"
#include "net/UnitCommInter.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"

namespace morvek {

class TDispatcher;
class VCommManager;
class TMainServerCommand;

// The text in the password position of the plain logon: the real password never goes in the clear.
constexpr char kLogonPlaceholder[] = "QUILBORNTEVASKY";
constexpr int32_t kLogonValue = 14;

// The second logon step, shared by the main-server and the hall connections. The challenge (16
// ","-separated decimals) deciphered with the state derived from the user name is the connection
// key; the text "[ch_Logon]" user CR digest CR version CR game code CR serial CR "14" enciphered in
// full with a fresh copy of that key is what goes out flagged "1111". The digest is of the plain
// password, or of the password text deciphered with the machine key (the clear text wiped after).
// False, with nothing filled, when the challenge does not parse.
struct TSecondLogon {
    std::string CipherText;
    std::array<uint8_t, 16> Key{};
    ~TSecondLogon();
};
bool MakeSecondLogon(const std::string& userName, std::string_view passwordText, bool passwordIsPlain,
                     const std::string& version, const std::string& gameCode, const std::string& serialText,
                     const std::string& challenge, TSecondLogon& result,
                     const platform::SystemInfo& info = platform::HostSystemInfo());

// The volume serial as the logon sends it: 8 upper-case hexadecimal digits.
std::string LogonSerialText(const platform::SystemInfo& info = platform::HostSystemInfo());

// What a test replaces: the dispatcher's clock and the machine.
struct TMainServerDocHooks {
    platform::Clock* Clock = nullptr;            // the system clock when null
    const platform::SystemInfo* Info = nullptr;  // the host's when null
};

// A server move waits this long between the old connection and the new one (a window timer).
constexpr uint32_t kTransferPauseMs = 50;
// A logon follows at most this many moves; the next one ends the attempt.
constexpr int32_t kMaxTransferHops = 8;
// From each connect until [sh_Server_Finish]: a little longer than the connection's own connect
// time-out, so that a connection that cannot be made reports itself first.
constexpr uint32_t kLogonTimeoutMs = 45000;
// The texts an attempt ends with through OnError (or the box).
constexpr char kLogonTimedOutText[] = " 登录主服务器超时！ ";
constexpr char kTooManyTransfersText[] = " 主服务器转接次数过多，登录中止！ ";
constexpr char kLogonValidateFailedText[] = " 主服务器登录验证失败！ ";

class TMainServerDoc;
using TServerFinishEvent = Method<void(TMainServerDoc*, const TtagMainServerData&)>;
using TMainServerErrorEvent = Method<void(TMainServerDoc*, const std::string&)>;

// The conversation with the main server: connect, the two-step logon, the player's and the game
// servers' data collected into one record, handed over when the server says the list is complete.
// Main thread only. The owner frees the document from a message of its own, never inside one of
// its callbacks. An attempt that does not end within kLogonTimeoutMs of its last connect, that is
// moved more than kMaxTransferHops times, or whose challenge does not parse, is ended: the
// connection goes and the error text goes to OnError (the box without one); nothing of it is
// handled afterwards.
class TMainServerDoc : public TProcessCtrl, public ICommListener, public IServerDisposerDoc {
public:
    // Does not connect. The target is the auto-transfer server when its host is given, else the
    // server; the proxy settings come from the proxy file (EConvertError when it is bad).
    TMainServerDoc(const std::string& userName, const std::string& passwordText, const std::string& version,
                   const std::string& gameCode, const TServerInfo& server, const TAutoTransferServerInfo& autoTransfer,
                   bool passwordIsPlain, TMainServerDocHooks hooks = {});
    ~TMainServerDoc() override;

    void SetOnServerFinish(TServerFinishEvent event) { OnServerFinish = event; }
    void SetOnError(TMainServerErrorEvent event) { OnError = event; }

    // Rereads the proxy file, then connects to the stored target.
    void Connect();
    void Start() override { Connect(); }
    void SendPlainLogon();
    void LogonValidate(const std::string& challenge);
    // Whether a connection was started: with reloadProxy the stored target again; else the next
    // auto-transfer server after fromIndex in its group (-1: after the chosen server's entry).
    bool TryNextAutoTransfer(bool reloadProxy, int32_t fromIndex);
    // The position of the first entry after fromIndex in the group; failing that, for a group
    // other than 0, the first group-0 entry from position 1 on; -1 when none.
    int32_t FindInGroup(int32_t fromIndex, int32_t group) const;
    static std::string ResolveHostAddress(const std::string& host);

    // OnError when set, else the message box.
    void ShowMessage(const std::string& text, int32_t kind, int32_t param1, int32_t param2) override;

    const TtagMainServerData& Data() const { return Data_; }
    const TSocksInfo& Socks() const { return Socks_; }
    const TAutoTransferServarArray& AutoTransferServers() const { return AutoTransfers_; }
    // The list as a test or the server sets it up.
    TAutoTransferServarArray& AutoTransferServers() { return AutoTransfers_; }
    const TCommLinkInfo& Target() const { return Target_; }
    // The connection's state (0: not connected).
    uint8_t GetState() const;

    // ICommListener
    void Connected(IComm&) override { SendPlainLogon(); }
    void Disconnected(IComm&) override {}
    void Error(IComm&, const std::string& text) override { ShowInfo(text, 0); }
    void DataReceived(IComm&, const std::string& frame) override;

    // IServerDisposerDoc
    void MsgError(const std::string& text, int32_t code) override;
    void MsgServerFinish() override;
    void MsgLogon(const std::string& userName, int32_t number1, int32_t number2, const std::string& text) override;
    void MsgPlayerInfo(const TtagUser& user) override;
    void MsgFriendList(const TStringArray& names) override { Data_.Friends = names; }
    void MsgBadManList(const TStringArray& names) override;
    void MsgManagerList(const TStringArray& names) override { Data_.Managers = names; }
    void MsgSI(const TServerInfo& server) override;
    // Nothing in the client listens for the start texts.
    void MsgStart(const std::string&, const std::string&, const std::string&) override {}
    void MsgLogonValidate(const std::string&, const std::string& challenge) override { LogonValidate(challenge); }
    void MsgPlayerRegion(const std::string& region, const std::string& text) override;
    void MsgServerTransferIP(const std::string& name, const std::string& host, int32_t port, int32_t group) override;
    void MsgAssociatorInfo(const std::string&, bool) override { Data_.Associator = 1; }
    void MsgConsortiaInfo(const std::string& name, int32_t value1, int64_t value2,
                          const std::string& userName) override;
    void MsgBankMoney(const std::string& text) override { Data_.BankMoneyText = text; }
    void MsgDisableVx(const std::string&, bool) override {}
    void MsgRealNameError(const std::string&, const std::string&) override {}
    void MsgBindEmail(const std::string& mail, const std::string& text) override;

protected:
    void WndProc(platform::Message& message) override;

private:
    void ConnectTo(const std::string& host, int32_t port);
    // (Re)starts the logon's time-out.
    void ArmLogonTimeout();
    void MoveNow();
    // Ends the attempt with the text.
    void EndAttempt(const std::string& text);

    TSocksInfo Socks_;
    TtagMainServerData Data_;
    TAutoTransferServerInfo AutoTransfer_;
    TAutoTransferServarArray AutoTransfers_;
    TCommLinkInfo Target_;
    TMainServerDocHooks Hooks_;
    const platform::SystemInfo& Info_;
    std::unique_ptr<TDispatcher> Dispatcher_;
    std::unique_ptr<VCommManager> Manager_;
    std::unique_ptr<TMainServerCommand> Command_;
    std::unique_ptr<TMainServerDisposer> Disposer_;
    TServerFinishEvent OnServerFinish;
    TMainServerErrorEvent OnError;
    int32_t hops_ = 0;
    int32_t moveIndex_ = -1;  // the entry a move waits to connect to, -1 when none waits
    bool ended_ = false;      // finished or ended by EndAttempt
};

}  // namespace morvek
