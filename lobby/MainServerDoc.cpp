/*
 * Runs the main-server logon over one connection. The constructor wires a manager, a command that
 * sends through it, and a disposer on a dispatcher; every received frame goes through the
 * dispatcher to the Msg handlers, which fill Data_. Connected sends the plain logon. The server's
 * challenge comes back through MsgLogonValidate, where the connection key is derived, installed as
 * the cipher, and the enciphered logon is sent. Server moves and the logon time-out run on two
 * window timers, and ended_, set by EndAttempt or MsgServerFinish, makes later time-outs, moves
 * and validations do nothing.
 */
#include "lobby/MainServerDoc.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "lobby/ProxyCfg.h"
#include "net/ClientCommand_Hall.h"
#include "net/DebugWriteLog.h"
#include "net/Dispatcher.h"
#include "net/ExceptionReport.h"
#include "net/MyDes.h"
#include "net/UnitCommManager.h"
#include "platform/MessageLoop.h"
#include "platform/TcpClient.h"
#include "platform/WindowMessages.h"

namespace morvek {
namespace {

// Wipes a cipher state copy: it is key material.
struct WipedKey {
    TMyDesKey Key;
    // explicit_bzero, unlike a plain memset, is not dropped as a dead store, so the key words are
    // zeroed whenever the copy leaves scope, including on an early return or an exception.
    ~WipedKey() { explicit_bzero(Key.W.data(), sizeof Key.W); }
};

// Timers of the document's window.
constexpr uintptr_t kLogonTimer = 1;
constexpr uintptr_t kMoveTimer = 2;

// Each write has its own try, so a throwing error log still leaves the debug log written, and
// neither exception reaches the caller.
void LogLine(const std::string& line) {
    try {
        WriteErrorLog(NowText() + " " + line);
    } catch (const std::exception&) {
    }
    try {
        if (IsDebugLogOn()) WriteDebugLog(line);
    } catch (const std::exception&) {
    }
}

}  // namespace

TSecondLogon::~TSecondLogon() {
    explicit_bzero(Key.data(), Key.size());
    explicit_bzero(CipherText.data(), CipherText.size());
}

std::string LogonSerialText(const platform::SystemInfo& info) {
    // Nine bytes hold the eight hexadecimal digits plus the terminator; for example, a serial of
    // 0x1A2B becomes "00001A2B".
    char serial[9];
    std::snprintf(serial, sizeof serial, "%08X", GetSystemVolumeSerial(info));
    return serial;
}

bool MakeSecondLogon(const std::string& userName, std::string_view passwordText, bool passwordIsPlain,
                     const std::string& version, const std::string& gameCode, const std::string& serialText,
                     const std::string& challenge, TSecondLogon& result, const platform::SystemInfo& info) {
    WipedKey parsed;
    // A challenge that does not parse returns false before result is touched.
    try {
        MyDesKeyFromByteList(challenge, parsed.Key);
    } catch (const std::exception&) {
        return false;
    }
    WipedKey user;
    MyDesKeyFromString(userName, user.Key);
    // The connection key is the challenge's 16 bytes, deciphered in place with the state made from
    // the user name.
    std::array<uint8_t, 16> key = parsed.Key.Bytes();
    MyDesDecrypt(key.data(), key.data(), key.size(), user.Key);

    std::string digest = MakePasswordDigest(passwordIsPlain, passwordText, info);
    std::string text = "[ch_Logon]" + userName + "\r" + digest + "\r" + version + "\r" + gameCode + "\r" + serialText +
                       "\r" + std::to_string(kLogonValue);
    // The digest is wiped as soon as it has been copied into the logon text.
    explicit_bzero(digest.data(), digest.size());
    // A fresh copy: the connection deciphers from its own.
    WipedKey send{TMyDesKey::FromBytes(key)};
    // The text is enciphered in place over its own bytes, so the string moved into result holds
    // only ciphertext.
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    MyDesEncrypt(bytes, bytes, text.size(), send.Key);
    result.CipherText = std::move(text);
    result.Key = key;
    explicit_bzero(key.data(), key.size());
    return true;
}

TMainServerDoc::TMainServerDoc(const std::string& userName, const std::string& passwordText, const std::string& version,
                               const std::string& gameCode, const TServerInfo& server,
                               const TAutoTransferServerInfo& autoTransfer, bool passwordIsPlain,
                               TMainServerDocHooks hooks)
    : AutoTransfer_(autoTransfer), Hooks_(std::move(hooks)),
      Info_(Hooks_.Info != nullptr ? *Hooks_.Info : platform::HostSystemInfo()) {
    Data_.UserName = userName;
    Data_.Password = passwordText;
    Data_.PasswordIsPlain = passwordIsPlain ? 1 : 0;
    Data_.Server = server;
    Data_.Version = version;
    Data_.GameCode = gameCode;
    SetCrashUserName(userName);
    LoadProxyCfg(Socks_);
    // The dispatcher must exist before MakeDisposer below registers the disposer on it.
    Dispatcher_ = std::make_unique<TDispatcher>(Hooks_.Clock != nullptr ? *Hooks_.Clock : platform::SystemClock());
    // An auto-transfer host, when given, wins over the chosen server; both use the proxy settings
    // just loaded.
    if (!autoTransfer.Host.empty())
        Target_ = {autoTransfer.Host, autoTransfer.Port, Socks_};
    else
        Target_ = {server.Host, server.Port, Socks_};
    Manager_ = std::make_unique<VCommManager>(Target_);
    Manager_->SetListener(this);
    Command_ = std::make_unique<TMainServerCommand>();
    Command_->OnSend = TSendEvent::Of<&VCommManager::Send>(Manager_.get());
    Disposer_ = MakeDisposer<TMainServerDisposer>(Dispatcher_.get(), this);
}

TMainServerDoc::~TMainServerDoc() {
    // Each step on its own: a failing one must not keep the connection alive.
    try {
        // The listener is cleared first so no connection callback reaches a half-destroyed
        // document.
        if (Manager_) Manager_->SetListener(nullptr);
    } catch (...) {
    }
    try {
        // The command goes first because its send event points into the manager, which goes last.
        Command_.reset();
        Disposer_.reset();
        Dispatcher_.reset();
        Manager_.reset();
    } catch (...) {
    }
}

void TMainServerDoc::Connect() {
    // The proxy file is reread on every Connect and written into the stored target.
    LoadProxyCfg(Socks_);
    Target_.Socks = Socks_;
    // The time-out is armed before connecting, so a connect that never completes still ends the
    // attempt.
    ArmLogonTimeout();
    Manager_->ConnectWith(Target_);
}

void TMainServerDoc::ConnectTo(const std::string& host, int32_t port) {
    ArmLogonTimeout();
    // A move target uses the proxy settings as last loaded, without rereading the file.
    Manager_->ConnectWith({host, port, Socks_});
}

void TMainServerDoc::ArmLogonTimeout() {
    if (!ended_) SetTimer(kLogonTimer, kLogonTimeoutMs);
}

void TMainServerDoc::WndProc(platform::Message& message) {
    if (message.Msg == platform::WM_TIMER && (message.WParam == kLogonTimer || message.WParam == kMoveTimer)) {
        message.Result = 0;
        // The timer is killed before handling, so each arming fires once; MoveNow runs even after
        // the end because it checks ended_ itself.
        KillTimer(message.WParam);
        if (message.WParam == kMoveTimer)
            MoveNow();
        else if (!ended_)
            EndAttempt(kLogonTimedOutText);
        return;
    }
    TProcessCtrl::WndProc(message);
}

void TMainServerDoc::EndAttempt(const std::string& text) {
    // Calls after the first do nothing, so the text is shown once.
    if (ended_) return;
    ended_ = true;
    // Clearing moveIndex_ makes a pending move timer harmless.
    moveIndex_ = -1;
    KillTimer(kLogonTimer);
    KillTimer(kMoveTimer);
    LogLine("Main-server logon ended: " + text);
    // The listener goes before Disconnect so the disconnection reports nothing back here.
    Manager_->SetListener(nullptr);
    Manager_->Disconnect();
    ShowInfo(text, 0);
}

void TMainServerDoc::SendPlainLogon() {
    Command_->Logon(Data_.UserName, kLogonPlaceholder, Data_.Version, Data_.GameCode, kLogonValue, Info_);
}

void TMainServerDoc::LogonValidate(const std::string& challenge) {
    if (ended_) return;
    TSecondLogon logon;
    if (!MakeSecondLogon(Data_.UserName, Data_.Password, Data_.PasswordIsPlain != 0, Data_.Version, Data_.GameCode,
                         LogonSerialText(Info_), challenge, logon, Info_)) {
        // The challenge is key material: the line leaves it out.
        WriteErrorLog("Logon validation: the server's challenge does not parse; the logon stops");
        // Nothing can follow on this connection: the attempt ends now, not at its time-out, so that
        // the owner's retry and its message come at once.
        EndAttempt(kLogonValidateFailedText);
        return;
    }
    // Data_.Key keeps the key in the record that OnServerFinish later receives.
    Data_.Key = logon.Key;
    // The manager gets its own copy, wiped when this scope ends; the cipher is installed before
    // SendCiphered so the connection holds the key when the logon goes out.
    WipedKey copy{TMyDesKey::FromBytes(logon.Key)};
    Manager_->SetCipher(copy.Key);
    Command_->SendCiphered(logon.CipherText);
}

uint8_t TMainServerDoc::GetState() const { return Manager_->GetState(); }

// Frames are only queued here; the dispatcher turns them into the disposer's Msg calls.
void TMainServerDoc::DataReceived(IComm&, const std::string& frame) { Dispatcher_->PushMessage(frame); }

void TMainServerDoc::ShowMessage(const std::string& text, int32_t kind, int32_t param1, int32_t param2) {
    if (OnError)
        OnError(this, text);
    else
        TProcessCtrl::ShowMessage(text, kind, param1, param2);
}

void TMainServerDoc::MsgError(const std::string& text, int32_t) { ShowInfo(text, 0); }

void TMainServerDoc::MsgServerFinish() {
    if (ended_) return;
    // The same shutdown as EndAttempt but without a message; the collected record then goes to
    // OnServerFinish.
    ended_ = true;
    KillTimer(kLogonTimer);
    KillTimer(kMoveTimer);
    Manager_->SetListener(nullptr);
    Manager_->Disconnect();
    if (OnServerFinish) OnServerFinish(this, Data_);
}

void TMainServerDoc::MsgLogon(const std::string& userName, int32_t number1, int32_t number2, const std::string& text) {
    Data_.UserName = userName;
    Data_.LogonNumber1 = number1;
    Data_.LogonNumber2 = number2;
    Data_.LogonText = text;
}

void TMainServerDoc::MsgPlayerInfo(const TtagUser& user) {
    Data_.User = user;
    SetCrashUserName(user.Name);
}

void TMainServerDoc::MsgBadManList(const TStringArray& names) {
    // Names already present are skipped: an existing [a] with incoming [b, a, b] becomes [a, b].
    for (const std::string& name : names)
        if (std::find(Data_.BadMen.begin(), Data_.BadMen.end(), name) == Data_.BadMen.end())
            Data_.BadMen.push_back(name);
}

void TMainServerDoc::MsgSI(const TServerInfo& server) {
    TServerInfo entry = server;
    // Each listed server takes the current proxy settings.
    entry.Socks = Socks_;
    Data_.Servers.push_back(entry);
}

void TMainServerDoc::MsgPlayerRegion(const std::string& region, const std::string& text) {
    Data_.RegionText = region;
    // The user record keeps the region's voice folder, as every user record of the client does.
    Data_.User.SoundFolder = RegionSoundFolder(region);
    Data_.User.Text = text;
}

void TMainServerDoc::MsgServerTransferIP(const std::string& name, const std::string& host, int32_t port,
                                         int32_t group) {
    // A move without a host, or one after the attempt ended, is ignored and not counted.
    if (host.empty() || ended_) return;
    // Two servers that move the client to each other would hop for ever with a growing list.
    if (hops_ >= kMaxTransferHops) {
        EndAttempt(kTooManyTransfersText);
        return;
    }
    // With kMaxTransferHops at 8, moves one to eight go ahead and the ninth ends the attempt.
    ++hops_;
    // The new entry's position is the list size before the push.
    const auto index = static_cast<int32_t>(AutoTransfers_.size());
    AutoTransfers_.push_back({name, host, port, group, index});
    Manager_->Disconnect();
    // The pause before the new connection runs on a timer: the main thread goes on meanwhile.
    moveIndex_ = index;
    // If the timer cannot be set, the move happens at once.
    if (!SetTimer(kMoveTimer, kTransferPauseMs)) MoveNow();
}

void TMainServerDoc::MoveNow() {
    // exchange clears the pending index, so one timer tick performs at most one move.
    const int32_t index = std::exchange(moveIndex_, -1);
    if (ended_ || index < 0 || static_cast<size_t>(index) >= AutoTransfers_.size()) return;
    const TAutoTransferServerInfo entry = AutoTransfers_[static_cast<size_t>(index)];
    try {
        ConnectTo(entry.Host, entry.Port);
    } catch (const std::exception&) {
        // A connect that throws tries the next entry of the same group after this one.
        TryNextAutoTransfer(false, index);
    }
}

void TMainServerDoc::MsgConsortiaInfo(const std::string& name, int32_t value1, int64_t value2, const std::string&) {
    // The guild record's values are 32-bit: the server's 64-bit field keeps its low 32 bits.
    Data_.Consortia = {};
    Data_.Consortia.Name = name;
    Data_.Consortia.Values[0] = value1;
    // The cast chain through the unsigned types keeps the low 32 bits: 0x100000005 gives 5, and -1
    // stays -1.
    Data_.Consortia.Values[1] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value2)));
    // The user record gets a copy of the guild record.
    Data_.User.Consortia = Data_.Consortia;
}

void TMainServerDoc::MsgBindEmail(const std::string& mail, const std::string& text) {
    Data_.User.MailText = mail;
    Data_.BindMailText = text;
}

bool TMainServerDoc::TryNextAutoTransfer(bool reloadProxy, int32_t fromIndex) {
    if (reloadProxy) {
        // Connect rereads the proxy and reconnects to the stored target; fromIndex is not used on
        // this path.
        Connect();
        return true;
    }
    int32_t group = -1;
    if (fromIndex == -1) {
        // With -1, the chosen server's host is resolved to IPv4 and matched against the entries'
        // hosts. With no match, fromIndex and group stay -1, so FindInGroup scans for group -1
        // from position 0 and then falls back to group 0.
        const std::string address = ResolveHostAddress(Data_.Server.Host);
        for (const TAutoTransferServerInfo& entry : AutoTransfers_)
            if (entry.Host == address) {
                fromIndex = entry.Index;
                group = entry.Group;
                break;
            }
    } else if (fromIndex >= 0 && static_cast<size_t>(fromIndex) < AutoTransfers_.size()) {
        group = AutoTransfers_[static_cast<size_t>(fromIndex)].Group;
    } else {
        // Any other negative or out-of-range index starts nothing.
        return false;
    }
    const int32_t found = FindInGroup(fromIndex, group);
    if (found < 0) return false;
    const TAutoTransferServerInfo& entry = AutoTransfers_[static_cast<size_t>(found)];
    ConnectTo(entry.Host, entry.Port);
    return true;
}

int32_t TMainServerDoc::FindInGroup(int32_t fromIndex, int32_t group) const {
    const auto size = static_cast<int32_t>(AutoTransfers_.size());
    // The max keeps the start at 0 for fromIndex -1. Example: with groups [0, 2, 2, 0], starting
    // from 2 in group 2, position 3 is group 0, so the fallback scan from position 1 returns 3.
    for (int32_t i = std::max(fromIndex + 1, 0); i < size; ++i)
        if (AutoTransfers_[static_cast<size_t>(i)].Group == group) return i;
    if (group != 0)
        for (int32_t i = 1; i < size; ++i)
            if (AutoTransfers_[static_cast<size_t>(i)].Group == 0) return i;
    return -1;
}

std::string TMainServerDoc::ResolveHostAddress(const std::string& host) { return platform::ResolveHostIPv4(host); }

}  // namespace morvek
