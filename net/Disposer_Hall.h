#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Exception.h"
#include "net/Dispatcher.h"
#include "net/InHallType.h"
#include "net/InServerType.h"

namespace morvek {

using TStringArray = std::vector<std::string>;
using TDiamondType = std::vector<int32_t>;

// A handler read a field the message does not have.
class EMissingField : public Exception {
public:
    explicit EMissingField(size_t index);
};

// The protocol's integers: an optional "-" and decimal digits in range; anything else raises
// EConvertError "'<text>' is not a valid integer value".
int32_t DecimalToInt(std::string_view text);
int64_t DecimalToInt64(std::string_view text);

// Base of the handler tables: registers a table's names with a dispatcher, offers the lock calls
// that documents and views use through the table, and the field helpers of the handlers.
//
// Make a table with MakeDisposer, which registers once the table is fully built (a virtual call in
// a constructor would reach this base). The names a table registered end with it unless another
// table has registered over them, so a late message finds no handler rather than freed code.
class TDisposerBase : public IMsgRegisterClient {
public:
    explicit TDisposerBase(IMsgRegister* dispatcher);
    ~TDisposerBase() override;
    TDisposerBase(const TDisposerBase&) = delete;
    TDisposerBase& operator=(const TDisposerBase&) = delete;

    virtual void RegisterHandlers() {}
    // The default barrier names.
    virtual void RegisterBarriers();
    // RegisterHandlers, then RegisterBarriers: takes the table's names back after another table
    // registered over them.
    void Reregister();

    // Each does nothing once the dispatcher is gone.
    void LockDispatch();
    void UnlockDispatch();
    void GenericLock();
    void GenericUnlock();

    // Null once the dispatcher has been freed.
    IMsgRegister* GetDispatcher() const { return Dispatcher; }

    // Field helpers. A field past the last raises EMissingField.
    static const std::string& Field(const std::vector<std::string>& fields, size_t index);
    static int32_t FieldInt(const std::vector<std::string>& fields, size_t index);
    static int64_t FieldInt64(const std::vector<std::string>& fields, size_t index);
    // True when the integer is not 0.
    static bool FieldFlag(const std::vector<std::string>& fields, size_t index);
    // True exactly for the text "1".
    static bool FieldIsOne(const std::vector<std::string>& fields, size_t index);
    // All fields joined by CR LF; "未知的错误！" when that is empty.
    static std::string JoinAllFields(const std::vector<std::string>& fields);
    // The fields from first on joined by CR LF; empty when first is past the last.
    static std::string JoinFieldsFrom(const std::vector<std::string>& fields, size_t first);
    static TStringArray FieldsToArray(const std::vector<std::string>& fields, size_t first);
    // Integers split at ";", up to the first empty piece; a piece that is not one raises.
    static TDiamondType ParseDiamondList(const std::string& text);
    // The user record of a user message; the grade only with 12 fields (else Level 1), the region's
    // sound folder and the text only with 14 (else "00\" and empty).
    static TtagUser ParseUser(const std::vector<std::string>& fields);
    // The seat of field index when it lies in 0..limit-1. Any other seat would index past a table's
    // seats: the message is to be ignored, and one debug-log line says
    // "<name> ignored: seat <text> out of range". A field that is no integer raises.
    static std::optional<int32_t> FieldSeat(const std::string& name, const std::vector<std::string>& fields,
                                            size_t index, int32_t limit = kSeatLimit);

protected:
    // Registration modes, for RegisterHandlers.
    void Register(const std::string& name, TDisposeProc handler);
    // Gets through a generic lock while no barrier message is queued.
    void RegisterPass(const std::string& name, TDisposeProc handler);
    // Held back only by group lock A; ignores the generic lock.
    void RegisterGroupA(const std::string& name, TDisposeProc handler);
    void AddBarrier(const std::string& name);

    IMsgRegister* Dispatcher;

private:
    void MsgRegisterGone() override;
    void Remember(const std::string& name, TDisposeProc handler) { registered_[name] = handler; }

    IMsgRegisterLifetime* lifetime_;  // null for a register that does not track its tables
    std::map<std::string, TDisposeProc> registered_;
};

// Builds the table, then registers its names and barriers.
template <typename Table, typename... Args>
std::unique_ptr<Table> MakeDisposer(Args&&... args) {
    auto table = std::make_unique<Table>(std::forward<Args>(args)...);
    table->Reregister();
    return table;
}

// The main-server document as its handler table calls it, one operation per message.
class IServerDisposerDoc {
public:
    virtual ~IServerDisposerDoc() = default;
    virtual void MsgError(const std::string& text, int32_t code) = 0;
    virtual void MsgServerFinish() = 0;
    virtual void MsgLogon(const std::string& userName, int32_t number1, int32_t number2, const std::string& text) = 0;
    virtual void MsgPlayerInfo(const TtagUser& user) = 0;
    virtual void MsgFriendList(const TStringArray& names) = 0;
    virtual void MsgBadManList(const TStringArray& names) = 0;
    virtual void MsgManagerList(const TStringArray& names) = 0;
    virtual void MsgSI(const TServerInfo& server) = 0;
    virtual void MsgStart(const std::string& a, const std::string& b, const std::string& c) = 0;
    virtual void MsgLogonValidate(const std::string& text, const std::string& challenge) = 0;
    virtual void MsgPlayerRegion(const std::string& a, const std::string& b) = 0;
    virtual void MsgServerTransferIP(const std::string& a, const std::string& b, int32_t c, int32_t d) = 0;
    virtual void MsgAssociatorInfo(const std::string& text, bool flag) = 0;
    virtual void MsgConsortiaInfo(const std::string& name, int32_t value1, int64_t value2,
                                  const std::string& userName) = 0;
    virtual void MsgBankMoney(const std::string& text) = 0;
    virtual void MsgDisableVx(const std::string& text, bool flag) = 0;
    virtual void MsgRealNameError(const std::string& a, const std::string& b) = 0;
    virtual void MsgBindEmail(const std::string& a, const std::string& b) = 0;
};

// The hall document as its handler table calls it. The four chat messages share MsgChat.
class IHallDisposerDoc {
public:
    virtual ~IHallDisposerDoc() = default;
    virtual void MsgError(const std::string& text, int32_t code) = 0;
    virtual void MsgLogon(const std::string& userName, int32_t number1, int32_t number2, const std::string& text) = 0;
    virtual void MsgUI(const TtagUser& user) = 0;
    virtual void MsgDI(const TtagRoom& room) = 0;
    virtual void MsgInitFinish() = 0;
    virtual void MsgUserLeave(const std::string& name) = 0;
    virtual void MsgQijuDestroy(const std::string& roomId) = 0;
    virtual void MsgChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) = 0;
    virtual void MsgQijuJoinSelf(const std::string& roomId, const std::string& userName, int32_t seat,
                                 bool started) = 0;
    virtual void MsgNotEnoughMoney(const std::string& text) = 0;
    virtual void MsgPresentationQualification(const std::string& a, const std::string& b, bool flag) = 0;
    virtual void MsgServerInfoRefresh(const std::string& text, int32_t multiple) = 0;
    virtual void MsgFriendsAdd(const TStringArray& names) = 0;
    virtual void MsgFriendsDelete(const TStringArray& names) = 0;
    virtual void MsgBadMansAdd(const TStringArray& names) = 0;
    virtual void MsgBadMansDelete(const TStringArray& names) = 0;
    virtual void MsgUIClear() = 0;
    virtual void MsgDIClear() = 0;
    virtual void MsgUINames(const TStringArray& names) = 0;
    virtual void MsgDINames(bool flag, int32_t value, const TStringArray& names) = 0;
    virtual void MsgQueue(int64_t count) = 0;
    virtual void MsgQueueSelf(bool flag) = 0;
    virtual void MsgQueueOk() = 0;
    virtual void MsgJackpotMoney(int64_t money) = 0;
    virtual void MsgJackpotText(int32_t value, const std::string& text) = 0;
    virtual void MsgJackpotGodWinnerText(const std::string& text) = 0;
    virtual void MsgDIGroupNames(bool flag, const TStringArray& names) = 0;
    virtual void MsgUIGroupNames(bool flag, const TStringArray& names) = 0;
    virtual void MsgGroupUserList(const TStringArray& names) = 0;
    virtual void MsgGroupInvite(const std::string& name, int32_t value) = 0;
    virtual void MsgGroupMember(const TStringArray& names) = 0;
    virtual void MsgGroupBreak(const TStringArray& names) = 0;
    virtual void MsgGroupQueue(int64_t count) = 0;
    virtual void MsgGroupQueueSelf(bool flag) = 0;
    virtual void MsgGroupQueueOk() = 0;
    virtual void MsgRoomPage(int32_t size, bool flag1, bool flag2) = 0;
    virtual void MsgPaiJuSvMoney(int64_t money) = 0;
    virtual void MsgDelay() = 0;
    virtual void MsgAssociatorInfo(const std::string& text, bool flag) = 0;
    virtual void MsgDisableVx(const std::string& text, bool flag) = 0;
    virtual void MsgConsortiaAffiche(const std::string& text) = 0;
    virtual void MsgConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                                    const std::string& d) = 0;
    virtual void MsgConsortiaLeaguer(const std::string& a, const std::string& c) = 0;
    virtual void MsgConsortiaAutoReplyInvite(const std::string& a, const std::string& b, const std::string& c,
                                             int32_t d) = 0;
    virtual void MsgConsortiaSucceedSendInvite(const std::string& a, const std::string& b, int32_t d) = 0;
    virtual void MsgConsortiaInfo(const std::string& name, int32_t value1, int64_t value2,
                                  const std::string& userName) = 0;
    virtual void MsgConsortiaCanInvite(const std::string& name, bool flag, int32_t value) = 0;
    virtual void MsgTimeBankTotal(int32_t value) = 0;
    virtual void MsgTimeBankCur(int32_t value) = 0;
    virtual void MsgLogonValidate(const std::string& text, const std::string& challenge) = 0;
};

// The main server's messages: logon, the player's data and the server list.
class TMainServerDisposer : public TDisposerBase {
public:
    TMainServerDisposer(IMsgRegister* dispatcher, IServerDisposerDoc* doc) : TDisposerBase(dispatcher), Doc(doc) {}
    ~TMainServerDisposer() override { Doc = nullptr; }

    void RegisterHandlers() override;

private:
    void DoError(const std::vector<std::string>& fields, uint32_t tick);
    void DoServerFinish(const std::vector<std::string>& fields, uint32_t tick);
    void DoLogon(const std::vector<std::string>& fields, uint32_t tick);
    void DoPlayerInfo(const std::vector<std::string>& fields, uint32_t tick);
    void DoFriendList(const std::vector<std::string>& fields, uint32_t tick);
    void DoBadManList(const std::vector<std::string>& fields, uint32_t tick);
    void DoManagerList(const std::vector<std::string>& fields, uint32_t tick);
    void DoSI(const std::vector<std::string>& fields, uint32_t tick);
    void DoStart(const std::vector<std::string>& fields, uint32_t tick);
    void DoLogonValidate(const std::vector<std::string>& fields, uint32_t tick);
    void DoPlayerRegion(const std::vector<std::string>& fields, uint32_t tick);
    void DoServerTransferIP(const std::vector<std::string>& fields, uint32_t tick);
    void DoAssociatorInfo(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaInfo(const std::vector<std::string>& fields, uint32_t tick);
    void DoBankMoney(const std::vector<std::string>& fields, uint32_t tick);
    void DoDisableVx(const std::vector<std::string>& fields, uint32_t tick);
    void DoRealNameError(const std::vector<std::string>& fields, uint32_t tick);
    void DoBindEmail(const std::vector<std::string>& fields, uint32_t tick);

    IServerDisposerDoc* Doc;
};

// A hall server's messages: users, rooms, friends, chat, queues, groups, guilds and the jackpot.
class THallDisposer : public TDisposerBase {
public:
    THallDisposer(IMsgRegister* dispatcher, IHallDisposerDoc* doc) : TDisposerBase(dispatcher), Doc(doc) {}
    ~THallDisposer() override { Doc = nullptr; }

    void RegisterHandlers() override;

private:
    void DoError(const std::vector<std::string>& fields, uint32_t tick);
    void DoLogon(const std::vector<std::string>& fields, uint32_t tick);
    void DoUI(const std::vector<std::string>& fields, uint32_t tick);
    void DoDI(const std::vector<std::string>& fields, uint32_t tick);
    void DoInitFinish(const std::vector<std::string>& fields, uint32_t tick);
    void DoUserLeave(const std::vector<std::string>& fields, uint32_t tick);
    void DoQijuDestroy(const std::vector<std::string>& fields, uint32_t tick);
    void DoChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoChannelChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoQijuJoinSelf(const std::vector<std::string>& fields, uint32_t tick);
    void DoNotEnoughMoney(const std::vector<std::string>& fields, uint32_t tick);
    void DoPresentationQualification(const std::vector<std::string>& fields, uint32_t tick);
    void DoServerInfoRefresh(const std::vector<std::string>& fields, uint32_t tick);
    void DoFriendsAdd(const std::vector<std::string>& fields, uint32_t tick);
    void DoFriendsDelete(const std::vector<std::string>& fields, uint32_t tick);
    void DoBadMansAdd(const std::vector<std::string>& fields, uint32_t tick);
    void DoBadMansDelete(const std::vector<std::string>& fields, uint32_t tick);
    void DoUIClear(const std::vector<std::string>& fields, uint32_t tick);
    void DoDIClear(const std::vector<std::string>& fields, uint32_t tick);
    void DoUINames(const std::vector<std::string>& fields, uint32_t tick);
    void DoDINames(const std::vector<std::string>& fields, uint32_t tick);
    void DoQueue(const std::vector<std::string>& fields, uint32_t tick);
    void DoQueueSelf(const std::vector<std::string>& fields, uint32_t tick);
    void DoQueueOk(const std::vector<std::string>& fields, uint32_t tick);
    void DoJackpotMoney(const std::vector<std::string>& fields, uint32_t tick);
    void DoJackpotText(const std::vector<std::string>& fields, uint32_t tick);
    void DoJackpotGodWinnerText(const std::vector<std::string>& fields, uint32_t tick);
    void DoDIGroupNames(const std::vector<std::string>& fields, uint32_t tick);
    void DoUIGroupNames(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupUserList(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupMember(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupBreak(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupQueue(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupQueueSelf(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupQueueOk(const std::vector<std::string>& fields, uint32_t tick);
    void DoRoomPage(const std::vector<std::string>& fields, uint32_t tick);
    void DoPaiJuSvMoney(const std::vector<std::string>& fields, uint32_t tick);
    void DoDelay(const std::vector<std::string>& fields, uint32_t tick);
    void DoAssociatorInfo(const std::vector<std::string>& fields, uint32_t tick);
    void DoDisableVx(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaAffiche(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaLeaguer(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaAutoReplyInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaSucceedSendInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaInfo(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaCanInvite(const std::vector<std::string>& fields, uint32_t tick);
    void DoTimeBankTotal(const std::vector<std::string>& fields, uint32_t tick);
    void DoTimeBankCur(const std::vector<std::string>& fields, uint32_t tick);
    void DoLogonValidate(const std::vector<std::string>& fields, uint32_t tick);
    // The hall takes the main server's region message and does nothing with it.
    void DoPlayerRegion(const std::vector<std::string>& fields, uint32_t tick);

    IHallDisposerDoc* Doc;
};

}  // namespace morvek
