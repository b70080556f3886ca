/*
 * Turns text-field messages from the main and hall servers into calls on their documents.
 * TDisposerBase holds the dispatcher pointer and keeps registered names and handlers in
 * registered_, so its destructor can unregister them. It drops every registration and lock call
 * once MsgRegisterGone clears the dispatcher. Its field helpers throw EMissingField for an absent
 * field and EConvertError for text that is not a whole decimal integer in range, so a handler that
 * reads its fields before calling the document changes nothing on a malformed message.
 * TMainServerDisposer and THallDisposer each bind their names in RegisterHandlers and forward
 * parsed fields to Doc.
 */
#include "net/Disposer_Hall.h"

#include <charconv>
#include <limits>

#include "foundation/Convert.h"
#include "net/DebugWriteLog.h"
#include "net/GameMsgConst.h"
#include "platform/DebugOutput.h"

namespace morvek {
namespace {

// Barrier names that every disposer adds through TDisposerBase::RegisterBarriers.
constexpr const char* kDefaultBarrierNames[] = {"[sh_UI]", "[sh_Consortia_Info]", "[s_Associator_Info]",
                                                "[sh_User_Leave]", "[sh_Qiju_Join_Self]"};
// Placed between fields by Join, so JoinAllFields and JoinFieldsFrom produce CRLF-separated lines.
constexpr char kFieldJoin[] = "\r\n";

// Rejects empty text, text from_chars cannot parse, a value out of Integer's range and any
// trailing characters. "42" gives 42 and "-7" gives -7, while "+7", " 7", "7 " and "12a" all throw
// EConvertError, as does "2147483648" for int32_t.
template <typename Integer>
Integer Decimal(std::string_view text) {
    // from_chars takes an optional "-" and decimal digits only, and reports a value out of range.
    Integer value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc() || at != end)
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// Joins the fields from index first on, with kFieldJoin between them. {"a","b","c"} from 1 gives
// "b\r\nc", and a first at or past the end gives an empty string.
std::string Join(const std::vector<std::string>& fields, size_t first) {
    std::string joined;
    for (size_t i = first; i < fields.size(); ++i) {
        if (i > first) joined += kFieldJoin;
        joined += fields[i];
    }
    return joined;
}

}  // namespace

// The message names the index, as in "Message field 4 is missing".
EMissingField::EMissingField(size_t index) : Exception("Message field " + std::to_string(index) + " is missing") {}

// Whole-text 32-bit conversion through Decimal, under the same rules.
int32_t DecimalToInt(std::string_view text) { return Decimal<int32_t>(text); }

int64_t DecimalToInt64(std::string_view text) { return Decimal<int64_t>(text); }

// If the dispatcher also implements IMsgRegisterLifetime, this disposer is attached to it as a
// client. A plain or null dispatcher leaves lifetime_ null, and the destructor then unregisters
// nothing.
TDisposerBase::TDisposerBase(IMsgRegister* dispatcher)
    : Dispatcher(dispatcher), lifetime_(dynamic_cast<IMsgRegisterLifetime*>(dispatcher)) {
    if (lifetime_ != nullptr) lifetime_->AttachClient(this);
}

// Unregisters each name and handler pair in registered_, then detaches. All of this is skipped
// once MsgRegisterGone has cleared lifetime_.
TDisposerBase::~TDisposerBase() {
    if (lifetime_ == nullptr) return;
    for (const auto& [name, handler] : registered_) lifetime_->UnregisterHandler(name, handler);
    lifetime_->DetachClient(this);
}

// After this, every registration, barrier and lock call is a no-op, and the destructor leaves the
// departed dispatcher untouched.
void TDisposerBase::MsgRegisterGone() {
    Dispatcher = nullptr;
    lifetime_ = nullptr;
}

// Derived disposers call this first and then add their own names.
void TDisposerBase::RegisterBarriers() {
    for (const char* name : kDefaultBarrierNames) AddBarrier(name);
}

// Handlers are registered before barriers. Nothing happens once the dispatcher is gone.
void TDisposerBase::Reregister() {
    if (Dispatcher == nullptr) return;
    RegisterHandlers();
    RegisterBarriers();
}

// Does nothing without a dispatcher. Otherwise the pair goes to the dispatcher and Remember keeps
// it for the destructor.
void TDisposerBase::Register(const std::string& name, TDisposeProc handler) {
    if (Dispatcher == nullptr) return;
    Dispatcher->RegisterHandler(name, handler);
    Remember(name, handler);
}

// Works like Register but goes through RegisterHandlerEx with 1 as its second argument.
void TDisposerBase::RegisterPass(const std::string& name, TDisposeProc handler) {
    if (Dispatcher == nullptr) return;
    Dispatcher->RegisterHandlerEx(name, 1, handler);
    Remember(name, handler);
}

// Registers like Register and also puts the name on the dispatcher's group A list.
void TDisposerBase::RegisterGroupA(const std::string& name, TDisposeProc handler) {
    if (Dispatcher == nullptr) return;
    Dispatcher->RegisterHandler(name, handler);
    Dispatcher->AddGroupAName(name);
    Remember(name, handler);
}

void TDisposerBase::AddBarrier(const std::string& name) {
    if (Dispatcher != nullptr) Dispatcher->AddBarrierName(name);
}

// The four lock calls forward only while a dispatcher is known, so they are no-ops after
// MsgRegisterGone.
void TDisposerBase::LockDispatch() {
    if (Dispatcher != nullptr) Dispatcher->Lock();
}

void TDisposerBase::UnlockDispatch() {
    if (Dispatcher != nullptr) Dispatcher->Unlock();
}

void TDisposerBase::GenericLock() {
    if (Dispatcher != nullptr) Dispatcher->GenericLock();
}

void TDisposerBase::GenericUnlock() {
    if (Dispatcher != nullptr) Dispatcher->GenericUnlock();
}

// An index at or past the end throws EMissingField(index) instead of reading out of range. Every
// typed reader below goes through this check.
const std::string& TDisposerBase::Field(const std::vector<std::string>& fields, size_t index) {
    if (index >= fields.size()) throw EMissingField(index);
    return fields[index];
}

// A missing field throws EMissingField, and non-integer text throws EConvertError.
int32_t TDisposerBase::FieldInt(const std::vector<std::string>& fields, size_t index) {
    return DecimalToInt(Field(fields, index));
}

int64_t TDisposerBase::FieldInt64(const std::vector<std::string>& fields, size_t index) {
    return DecimalToInt64(Field(fields, index));
}

// Any nonzero integer is true: "1", "2" and "-1" give true, "0" gives false, and "yes" throws.
bool TDisposerBase::FieldFlag(const std::vector<std::string>& fields, size_t index) {
    return FieldInt(fields, index) != 0;
}

// An exact text comparison with no parsing. "1" is true, "01", "2" and "yes" are false, and only a
// missing field throws.
bool TDisposerBase::FieldIsOne(const std::vector<std::string>& fields, size_t index) {
    return Field(fields, index) == "1";
}

// An empty join, as from no fields or a single empty field, is replaced by a fixed message text,
// so the document never receives empty text here.
std::string TDisposerBase::JoinAllFields(const std::vector<std::string>& fields) {
    std::string joined = Join(fields, 0);
    return joined.empty() ? std::string("未知的错误！") : joined;
}

std::string TDisposerBase::JoinFieldsFrom(const std::vector<std::string>& fields, size_t first) {
    return Join(fields, first);
}

// Copies the fields from first to the end. A first at or past the end gives an empty array.
TStringArray TDisposerBase::FieldsToArray(const std::vector<std::string>& fields, size_t first) {
    if (first >= fields.size()) return {};
    return TStringArray(fields.begin() + static_cast<std::ptrdiff_t>(first), fields.end());
}

// Splits on the first character of kListSeparator and parses each piece as int32. The list ends at
// the first empty piece, so a leading separator gives an empty list and a doubled or trailing one
// ends the list there. A piece that is not an integer throws EConvertError.
TDiamondType TDisposerBase::ParseDiamondList(const std::string& text) {
    TDiamondType list;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t separator = rest.find(kListSeparator[0]);
        const std::string_view piece = rest.substr(0, separator);
        if (piece.empty()) break;
        list.push_back(DecimalToInt(piece));
        if (separator == std::string_view::npos) break;
        rest.remove_prefix(separator + 1);
    }
    return list;
}

// ---- user records and seats ----

TtagUser TDisposerBase::ParseUser(const std::vector<std::string>& fields) {
    // Field 0 is the name, 1 the money, 2 the sex, and from field 3 there is one field per avatar
    // layer. With at least 12 fields, fields 8 to 11 carry the grade; with at least 14, fields 12
    // and 13 carry the region and the text.
    TtagUser user;
    user.Name = Field(fields, 0);
    user.Money = FieldInt64(fields, 1);
    user.Sex = static_cast<uint8_t>(FieldInt(fields, 2));  // cut to a byte
    for (size_t i = 0; i < user.Avatar.Layers.size(); ++i) user.Avatar.Layers[i] = FieldInt(fields, 3 + i);
    // Level 1 stands when the grade fields are absent.
    user.Grade.Level = 1;
    // Older servers send fewer fields: the grade comes with 12, the region and text with 14.
    if (fields.size() >= 12) {
        user.Grade.Grade = FieldInt(fields, 8);
        user.Grade.Level = FieldInt(fields, 9);
        user.Grade.Experience = FieldInt(fields, 10);
        // fields[11] is indexed directly, and the size test above keeps that index in range.
        user.Grade.Diamonds = ParseDiamondList(fields[11]);
    }
    // The default folder for messages without a region field.
    user.SoundFolder = "00\\";
    if (fields.size() >= 14) {
        user.SoundFolder = RegionSoundFolder(fields[12]);
        user.Text = fields[13];
    }
    return user;
}

// Returns the seat when 0 <= seat < limit. Any other integer, such as "-1" or a value equal to
// limit, writes one debug-log line quoting the field's raw text and returns nullopt. Missing or
// non-integer text throws first, with no log line; logging errors go to the platform debug output.
std::optional<int32_t> TDisposerBase::FieldSeat(const std::string& name, const std::vector<std::string>& fields,
                                                size_t index, int32_t limit) {
    const int32_t seat = FieldInt(fields, index);
    if (seat >= 0 && seat < limit) return seat;
    try {
        if (IsDebugLogOn()) WriteDebugLog(name + " ignored: seat " + fields[index] + " out of range");
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
    }
    return std::nullopt;
}

// ---- TMainServerDisposer ----

#define MORVEK_REGISTER(Table, Mode, Name, Handler) Mode(Name, TDisposeProc::Of<&Table::Handler>(this))

// Main-server handlers, all through the base Register with no room check. None of them tests Doc
// for null.
void TMainServerDisposer::RegisterHandlers() {
    MORVEK_REGISTER(TMainServerDisposer, Register, "[s_Error]", DoError);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Server_Finish]", DoServerFinish);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Logon]", DoLogon);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Player_Info]", DoPlayerInfo);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Friend_List]", DoFriendList);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_BadMan_List]", DoBadManList);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Manager_List]", DoManagerList);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_SI]", DoSI);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[s_Start]", DoStart);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Logon_Validate]", DoLogonValidate);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Player_Region]", DoPlayerRegion);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_ServerTransferIP]", DoServerTransferIP);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[s_Associator_Info]", DoAssociatorInfo);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_Consortia_Info]", DoConsortiaInfo);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[s_BankMoney]", DoBankMoney);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[sh_disable_vx]", DoDisableVx);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[s_RealName_Error]", DoRealNameError);
    MORVEK_REGISTER(TMainServerDisposer, Register, "[s_BindEmail]", DoBindEmail);
}

// All fields joined with CRLF, or the fixed text when the join is empty, are passed with kind 0.
void TMainServerDisposer::DoError(const std::vector<std::string>& f, uint32_t) { Doc->MsgError(JoinAllFields(f), 0); }

void TMainServerDisposer::DoServerFinish(const std::vector<std::string>&, uint32_t) { Doc->MsgServerFinish(); }

// Field 0 is not read. Fields 1 to 4 are the name, two integers and a text.
void TMainServerDisposer::DoLogon(const std::vector<std::string>& f, uint32_t) {
    const std::string& name = Field(f, 1);
    const int32_t number1 = FieldInt(f, 2);
    const int32_t number2 = FieldInt(f, 3);
    Doc->MsgLogon(name, number1, number2, Field(f, 4));
}

void TMainServerDisposer::DoPlayerInfo(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgPlayerInfo(ParseUser(f));
}

void TMainServerDisposer::DoFriendList(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgFriendList(FieldsToArray(f, 0));
}

void TMainServerDisposer::DoBadManList(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgBadManList(FieldsToArray(f, 0));
}

void TMainServerDisposer::DoManagerList(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgManagerList(FieldsToArray(f, 0));
}

// Needs fields 0 to 6. Field 7 is optional, and when it is absent, Extra keeps whatever
// TServerInfo starts it with.
void TMainServerDisposer::DoSI(const std::vector<std::string>& f, uint32_t) {
    TServerInfo server;
    server.Name = Field(f, 0);
    server.Host = Field(f, 1);
    server.Port = FieldInt(f, 2);
    server.Multiple = FieldInt64(f, 3);
    server.Capacity = FieldInt64(f, 4);
    server.OnlineCount = FieldInt64(f, 5);
    server.RoomCount = FieldInt64(f, 6);
    if (f.size() > 7) server.Extra = FieldInt64(f, 7);
    Doc->MsgSI(server);
}

void TMainServerDisposer::DoStart(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgStart(Field(f, 0), Field(f, 1), Field(f, 2));
}

void TMainServerDisposer::DoLogonValidate(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgLogonValidate(Field(f, 0), Field(f, 1));
}

void TMainServerDisposer::DoPlayerRegion(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgPlayerRegion(Field(f, 0), Field(f, 1));
}

void TMainServerDisposer::DoServerTransferIP(const std::vector<std::string>& f, uint32_t) {
    const int32_t c = FieldInt(f, 2);
    const int32_t d = FieldInt(f, 3);
    Doc->MsgServerTransferIP(Field(f, 0), Field(f, 1), c, d);
}

// Only field 0 is passed, always with true.
void TMainServerDisposer::DoAssociatorInfo(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgAssociatorInfo(Field(f, 0), true);
}

// Field 0 is the user and field 1 the name, but the document takes the name first and the user
// last.
void TMainServerDisposer::DoConsortiaInfo(const std::vector<std::string>& f, uint32_t) {
    const std::string& user = Field(f, 0);
    const std::string& name = Field(f, 1);
    const int32_t value1 = FieldInt(f, 2);
    Doc->MsgConsortiaInfo(name, value1, FieldInt64(f, 3), user);
}

void TMainServerDisposer::DoBankMoney(const std::vector<std::string>& f, uint32_t) { Doc->MsgBankMoney(Field(f, 0)); }

// Field 1 counts as true only when its text is exactly "1".
void TMainServerDisposer::DoDisableVx(const std::vector<std::string>& f, uint32_t) {
    const std::string& text = Field(f, 0);
    Doc->MsgDisableVx(text, FieldIsOne(f, 1));
}

void TMainServerDisposer::DoRealNameError(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgRealNameError(Field(f, 0), Field(f, 1));
}

void TMainServerDisposer::DoBindEmail(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgBindEmail(Field(f, 0), Field(f, 1));
}

// ---- THallDisposer ----

void THallDisposer::RegisterHandlers() {
    // Hall handlers. THallDisposer has no room check, so the two "[sg_TimeBank_...]" names are
    // handled whatever their fields hold. The consortia names go through RegisterGroupA and
    // "[s_Delay]" through RegisterPass.
    MORVEK_REGISTER(THallDisposer, Register, "[s_Error]", DoError);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Logon]", DoLogon);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_UI]", DoUI);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_DI]", DoDI);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Init_Finish]", DoInitFinish);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_User_Leave]", DoUserLeave);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Qiju_Destroy]", DoQijuDestroy);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Chat]", DoChat);
    MORVEK_REGISTER(THallDisposer, Register, "[s_Consortia_Chat]", DoConsortiaChat);
    MORVEK_REGISTER(THallDisposer, Register, "[s_Group_Chat]", DoGroupChat);
    MORVEK_REGISTER(THallDisposer, Register, "[s_Channel_Chat]", DoChannelChat);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Qiju_Join_Self]", DoQijuJoinSelf);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_NotEnough_Money]", DoNotEnoughMoney);
    MORVEK_REGISTER(THallDisposer, Register, "[s_presentation_qualification]", DoPresentationQualification);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_ServerInfo_Refresh]", DoServerInfoRefresh);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Friends_Add]", DoFriendsAdd);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Friends_Delete]", DoFriendsDelete);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_BadMans_Add]", DoBadMansAdd);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_BadMans_Delete]", DoBadMansDelete);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_UI_Clear]", DoUIClear);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_DI_Clear]", DoDIClear);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_UI_Names]", DoUINames);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_DI_Names]", DoDINames);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Queue]", DoQueue);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Queue_Self]", DoQueueSelf);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Queue_Ok]", DoQueueOk);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Jackpot_Money]", DoJackpotMoney);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Jackpot_Text]", DoJackpotText);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Jackpot_GodWinner_Text]", DoJackpotGodWinnerText);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_DI_Group_Names]", DoDIGroupNames);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_UI_Group_Names]", DoUIGroupNames);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_UserList]", DoGroupUserList);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_Invite]", DoGroupInvite);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_Member]", DoGroupMember);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_Break]", DoGroupBreak);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_Queue]", DoGroupQueue);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_Queue_Self]", DoGroupQueueSelf);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Group_Queue_Ok]", DoGroupQueueOk);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Room_Page]", DoRoomPage);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_PaiJu_SvMoney]", DoPaiJuSvMoney);
    MORVEK_REGISTER(THallDisposer, RegisterPass, "[s_Delay]", DoDelay);
    MORVEK_REGISTER(THallDisposer, Register, "[s_Associator_Info]", DoAssociatorInfo);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_disable_vx]", DoDisableVx);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[sh_Consortia_Affiche]", DoConsortiaAffiche);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[s_Consortia_Invite]", DoConsortiaInvite);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[sh_Consortia_Leaguer]", DoConsortiaLeaguer);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[s_Consortia_AutoReplyInvite]", DoConsortiaAutoReplyInvite);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[sh_Consortia_SucceedSendInvite]", DoConsortiaSucceedSendInvite);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[sh_Consortia_Info]", DoConsortiaInfo);
    MORVEK_REGISTER(THallDisposer, RegisterGroupA, "[sh_Consortia_CanInvite]", DoConsortiaCanInvite);
    MORVEK_REGISTER(THallDisposer, Register, "[sg_TimeBank_Total]", DoTimeBankTotal);
    MORVEK_REGISTER(THallDisposer, Register, "[sg_TimeBank_Cur]", DoTimeBankCur);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Logon_Validate]", DoLogonValidate);
    MORVEK_REGISTER(THallDisposer, Register, "[sh_Player_Region]", DoPlayerRegion);
}

#undef MORVEK_REGISTER

void THallDisposer::DoError(const std::vector<std::string>& f, uint32_t) { Doc->MsgError(JoinAllFields(f), 0); }

void THallDisposer::DoLogon(const std::vector<std::string>& f, uint32_t) {
    const std::string& name = Field(f, 1);
    const int32_t number1 = FieldInt(f, 2);
    const int32_t number2 = FieldInt(f, 3);
    Doc->MsgLogon(name, number1, number2, Field(f, 4));
}

void THallDisposer::DoUI(const std::vector<std::string>& f, uint32_t) { Doc->MsgUI(ParseUser(f)); }

// Fields 0 to 4 fill the room, and Value3 is always 0.
void THallDisposer::DoDI(const std::vector<std::string>& f, uint32_t) {
    TtagRoom room;
    room.Name = Field(f, 0);
    room.Flag1 = FieldFlag(f, 1);
    room.Flag2 = FieldFlag(f, 2);
    room.Value1 = FieldInt(f, 3);
    room.Value2 = FieldInt(f, 4);
    room.Value3 = 0;
    Doc->MsgDI(room);
}

void THallDisposer::DoInitFinish(const std::vector<std::string>&, uint32_t) { Doc->MsgInitFinish(); }

void THallDisposer::DoUserLeave(const std::vector<std::string>& f, uint32_t) { Doc->MsgUserLeave(Field(f, 0)); }

void THallDisposer::DoQijuDestroy(const std::vector<std::string>& f, uint32_t) { Doc->MsgQijuDestroy(Field(f, 0)); }

// The code is field 3 here. Codes 1 and 2 pass through, and any other code becomes kind 0.
void THallDisposer::DoChat(const std::vector<std::string>& f, uint32_t) {
    const int32_t code = FieldInt(f, 3);
    const int32_t kind = code == 1 || code == 2 ? code : 0;
    Doc->MsgChat(Field(f, 0), Field(f, 1), Field(f, 2), kind);
}

void THallDisposer::DoConsortiaChat(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgChat(Field(f, 0), Field(f, 1), Field(f, 2), 2);
}

void THallDisposer::DoGroupChat(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgChat(Field(f, 0), Field(f, 1), Field(f, 2), 3);
}

// The channel number is passed unfiltered as the kind.
void THallDisposer::DoChannelChat(const std::vector<std::string>& f, uint32_t) {
    const int32_t channel = FieldInt(f, 3);
    Doc->MsgChat(Field(f, 0), Field(f, 1), Field(f, 2), channel);
}

// Field 3 is read before the seat, so a malformed flag throws even when the seat would be ignored.
void THallDisposer::DoQijuJoinSelf(const std::vector<std::string>& f, uint32_t) {
    const std::string& room = Field(f, 0);
    const std::string& user = Field(f, 1);
    const bool started = FieldFlag(f, 3);
    // The seat indexes the table's seat arrays: a join to a seat no table has changes nothing.
    const std::optional<int32_t> seat = FieldSeat("[sh_Qiju_Join_Self]", f, 2);
    if (seat) Doc->MsgQijuJoinSelf(room, user, *seat, started);
}

// The whole message, joined with CRLF, becomes the text.
void THallDisposer::DoNotEnoughMoney(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgNotEnoughMoney(JoinAllFields(f));
}

void THallDisposer::DoPresentationQualification(const std::vector<std::string>& f, uint32_t) {
    const std::string& a = Field(f, 0);
    const std::string& b = Field(f, 1);
    Doc->MsgPresentationQualification(a, b, FieldIsOne(f, 2));
}

void THallDisposer::DoServerInfoRefresh(const std::vector<std::string>& f, uint32_t) {
    const std::string& text = Field(f, 0);
    Doc->MsgServerInfoRefresh(text, FieldInt(f, 1));
}

void THallDisposer::DoFriendsAdd(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgFriendsAdd(FieldsToArray(f, 0));
}

void THallDisposer::DoFriendsDelete(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgFriendsDelete(FieldsToArray(f, 0));
}

void THallDisposer::DoBadMansAdd(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgBadMansAdd(FieldsToArray(f, 0));
}

void THallDisposer::DoBadMansDelete(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgBadMansDelete(FieldsToArray(f, 0));
}

void THallDisposer::DoUIClear(const std::vector<std::string>&, uint32_t) { Doc->MsgUIClear(); }

void THallDisposer::DoDIClear(const std::vector<std::string>&, uint32_t) { Doc->MsgDIClear(); }

void THallDisposer::DoUINames(const std::vector<std::string>& f, uint32_t) { Doc->MsgUINames(FieldsToArray(f, 0)); }

// Field 0 is a flag, field 1 an integer, and the names start at field 2. With exactly two fields
// the names list is empty.
void THallDisposer::DoDINames(const std::vector<std::string>& f, uint32_t) {
    const bool flag = FieldFlag(f, 0);
    const int32_t value = FieldInt(f, 1);
    Doc->MsgDINames(flag, value, FieldsToArray(f, 2));
}

void THallDisposer::DoQueue(const std::vector<std::string>& f, uint32_t) { Doc->MsgQueue(FieldInt64(f, 0)); }

void THallDisposer::DoQueueSelf(const std::vector<std::string>& f, uint32_t) { Doc->MsgQueueSelf(FieldFlag(f, 0)); }

void THallDisposer::DoQueueOk(const std::vector<std::string>&, uint32_t) { Doc->MsgQueueOk(); }

void THallDisposer::DoJackpotMoney(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgJackpotMoney(FieldInt64(f, 0));
}

// Fields from 1 on are joined with CRLF into one text. With only field 0 present the text is
// empty.
void THallDisposer::DoJackpotText(const std::vector<std::string>& f, uint32_t) {
    const int32_t value = FieldInt(f, 0);
    Doc->MsgJackpotText(value, JoinFieldsFrom(f, 1));
}

void THallDisposer::DoJackpotGodWinnerText(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgJackpotGodWinnerText(Field(f, 0));
}

// The names start at field 1, after the flag.
void THallDisposer::DoDIGroupNames(const std::vector<std::string>& f, uint32_t) {
    const bool flag = FieldFlag(f, 0);
    Doc->MsgDIGroupNames(flag, FieldsToArray(f, 1));
}

void THallDisposer::DoUIGroupNames(const std::vector<std::string>& f, uint32_t) {
    const bool flag = FieldFlag(f, 0);
    Doc->MsgUIGroupNames(flag, FieldsToArray(f, 1));
}

void THallDisposer::DoGroupUserList(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgGroupUserList(FieldsToArray(f, 0));
}

void THallDisposer::DoGroupInvite(const std::vector<std::string>& f, uint32_t) {
    const std::string& name = Field(f, 0);
    Doc->MsgGroupInvite(name, FieldInt(f, 1));
}

void THallDisposer::DoGroupMember(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgGroupMember(FieldsToArray(f, 0));
}

void THallDisposer::DoGroupBreak(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgGroupBreak(FieldsToArray(f, 0));
}

void THallDisposer::DoGroupQueue(const std::vector<std::string>& f, uint32_t) { Doc->MsgGroupQueue(FieldInt64(f, 0)); }

void THallDisposer::DoGroupQueueSelf(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgGroupQueueSelf(FieldFlag(f, 0));
}

void THallDisposer::DoGroupQueueOk(const std::vector<std::string>&, uint32_t) { Doc->MsgGroupQueueOk(); }

// Field 0 is an integer, followed by two flags.
void THallDisposer::DoRoomPage(const std::vector<std::string>& f, uint32_t) {
    const int32_t size = FieldInt(f, 0);
    const bool flag1 = FieldFlag(f, 1);
    Doc->MsgRoomPage(size, flag1, FieldFlag(f, 2));
}

void THallDisposer::DoPaiJuSvMoney(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgPaiJuSvMoney(FieldInt64(f, 0));
}

void THallDisposer::DoDelay(const std::vector<std::string>&, uint32_t) { Doc->MsgDelay(); }

void THallDisposer::DoAssociatorInfo(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgAssociatorInfo(Field(f, 0), true);
}

void THallDisposer::DoDisableVx(const std::vector<std::string>& f, uint32_t) {
    const std::string& text = Field(f, 0);
    Doc->MsgDisableVx(text, FieldIsOne(f, 1));
}

void THallDisposer::DoConsortiaAffiche(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgConsortiaAffiche(Field(f, 0));
}

void THallDisposer::DoConsortiaInvite(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgConsortiaInvite(Field(f, 0), Field(f, 1), Field(f, 2), Field(f, 3));
}

// Reads fields 0 and 2, so a message of two fields throws EMissingField.
void THallDisposer::DoConsortiaLeaguer(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgConsortiaLeaguer(Field(f, 0), Field(f, 2));
}

// Field 3 is read first and must be an integer.
void THallDisposer::DoConsortiaAutoReplyInvite(const std::vector<std::string>& f, uint32_t) {
    const int32_t value = FieldInt(f, 3);
    Doc->MsgConsortiaAutoReplyInvite(Field(f, 0), Field(f, 1), Field(f, 2), value);
}

// Reads fields 0, 1 and 3, so the message needs at least four fields.
void THallDisposer::DoConsortiaSucceedSendInvite(const std::vector<std::string>& f, uint32_t) {
    const std::string& a = Field(f, 0);
    const std::string& b = Field(f, 1);
    Doc->MsgConsortiaSucceedSendInvite(a, b, FieldInt(f, 3));
}

void THallDisposer::DoConsortiaInfo(const std::vector<std::string>& f, uint32_t) {
    const std::string& user = Field(f, 0);
    const std::string& name = Field(f, 1);
    const int32_t value1 = FieldInt(f, 2);
    Doc->MsgConsortiaInfo(name, value1, FieldInt64(f, 3), user);
}

// Field 1 is true only as the exact text "1", and field 2 must be an integer.
void THallDisposer::DoConsortiaCanInvite(const std::vector<std::string>& f, uint32_t) {
    const std::string& name = Field(f, 0);
    const bool flag = FieldIsOne(f, 1);
    Doc->MsgConsortiaCanInvite(name, flag, FieldInt(f, 2));
}

void THallDisposer::DoTimeBankTotal(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgTimeBankTotal(FieldInt(f, 0));
}

// Reads field 1, so a message with a single field throws EMissingField.
void THallDisposer::DoTimeBankCur(const std::vector<std::string>& f, uint32_t) { Doc->MsgTimeBankCur(FieldInt(f, 1)); }

void THallDisposer::DoLogonValidate(const std::vector<std::string>& f, uint32_t) {
    Doc->MsgLogonValidate(Field(f, 0), Field(f, 1));
}

// Takes the message and does nothing. No field is read, so any field count is accepted.
void THallDisposer::DoPlayerRegion(const std::vector<std::string>&, uint32_t) {}

}  // namespace morvek
