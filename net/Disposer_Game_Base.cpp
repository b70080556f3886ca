/*
 * Turns the server's table messages, each a list of text fields, into calls on the table document.
 * RegisterHandlers binds each message name to a member handler. The Register and RegisterPass
 * declared here wrap every room-scoped name in a TRoomCheckedHandler kept in roomChecked_, which
 * drops a message whose field 0 is another room's id before its handler runs. Each handler that
 * uses Doc returns at once while it is null, and it reads and checks the fields it needs before
 * calling the document, so a missing or malformed field raises before any change. Seats go through
 * FieldSeat, which logs and drops an out-of-range seat.
 */
#include "net/Disposer_Game_Base.h"

#include <optional>
#include <string_view>

#include "net/DebugWriteLog.h"
#include "net/ExceptionReport.h"
#include "platform/DebugOutput.h"

namespace morvek {
namespace {

// Pet message names, each registered through RegisterGroupA to DoPet, which drops it. None starts
// with "sg_", so none gets the room check.
constexpr const char* kPetNames[] = {
    "[s_Pet_Info]",        "[s_Pet_LifeState]", "[s_Pet_Feed_Select]",     "[s_Pet_Feed]",
    "[s_Pet_GradeChange]", "[s_Pet_SpitMoney]", "[s_Pet_Property_Select]", "[s_Pet_Feed_Limit]"};

// Barrier names that RegisterBarriers adds after the base's defaults. "[sg_Win_Balance]" is also
// added at the start of RegisterHandlers.
constexpr const char* kTableBarriers[] = {"[cg_Choose_Seat]", "[sg_Exch_Seat]",   "[sg_Qiju_PlayerOut]",
                                          "[sg_Swap_Room]",   "[sg_Win_Balance]", "[s_Pet_Info]"};

// The table messages whose field 0 is not the room id.
constexpr std::string_view kNotRoomScoped[] = {"sg_Pai_Pu", "sg_Win_None_SvMoney"};

// One parsed entry of "[sg_CountDown]". DoCountDown collects every entry before the document sees
// the first one.
struct TCountDownEntry {
    int32_t Seat;
    int32_t Time;
    bool Flag;
};

}  // namespace

// Strips one pair of enclosing brackets, then accepts any "sg_" name not listed in kNotRoomScoped.
// "[sg_Chat]" becomes "sg_Chat" and is room-scoped, "[s_Group_Chat]" fails the prefix test, and
// "[sg_Pai_Pu]" is excluded by the list.
bool IsRoomScoped(std::string_view name) {
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (!name.starts_with("sg_")) return false;
    for (std::string_view other : kNotRoomScoped)
        if (name == other) return false;
    return true;
}

// Binds Handler as a member of this TGameDisposer_Base and passes it to Mode. Inside this class,
// Register and RegisterPass resolve to the room-checking versions declared here.
#define MORVEK_REGISTER(Mode, Name, Handler) Mode(Name, TDisposeProc::Of<&TGameDisposer_Base::Handler>(this))

// Every pointer is borrowed. The base constructor attaches to the dispatcher before Doc is set.
TGameDisposer_Base::TGameDisposer_Base(IMsgRegister* dispatcher, IGameDisposerDoc_Base* doc, TUserList* hallUsers,
                                       IGamePetDisposerDoc* petSink)
    : TDisposerBase(dispatcher), Doc(doc), PetSink(petSink), HallDoc(hallUsers) {
    // Resets the crash game key, which DoQijuId later sets to each game's id.
    SetCrashGameKey("");
}

// Doc is nulled first, so every handler that tests it returns without effect from here on,
// including while the base destructor unregisters. The crash key is then reset as in the
// constructor.
TGameDisposer_Base::~TGameDisposer_Base() {
    Doc = nullptr;
    SetCrashGameKey("");
}

// The barrier for "[sg_Win_Balance]" is added before any handler is registered. Register and
// RegisterPass here are this class's versions, so every room-scoped name gets the room check;
// RegisterGroupA is the base's and adds none.
void TGameDisposer_Base::RegisterHandlers() {
    AddBarrier("[sg_Win_Balance]");
    MORVEK_REGISTER(Register, "[sg_Player_Money]", DoPlayerMoney);
    MORVEK_REGISTER(Register, "[sg_QiJu_ID]", DoQijuId);
    MORVEK_REGISTER(Register, "[sg_Qiju_Join]", DoQijuJoin);
    MORVEK_REGISTER(RegisterPass, "[sg_Chat]", DoChat);
    MORVEK_REGISTER(RegisterPass, "[s_Consortia_Chat]", DoConsortiaChat);
    MORVEK_REGISTER(RegisterPass, "[s_Group_Chat]", DoGroupChat);
    MORVEK_REGISTER(RegisterPass, "[s_Channel_Chat]", DoChannelChat);
    MORVEK_REGISTER(Register, "[sg_Qiju_WaitStart]", DoWaitStart);
    MORVEK_REGISTER(Register, "[sg_Qiju_Start]", DoQijuStart);
    MORVEK_REGISTER(Register, "[sg_Exch_Seat]", DoExchSeat);
    MORVEK_REGISTER(Register, "[sg_Begin_Play]", DoBeginPlay);
    MORVEK_REGISTER(Register, "[sg_GradeChange]", DoGradeChange);
    MORVEK_REGISTER(Register, "[sg_Pai_Pu]", DoPaiPu);
    MORVEK_REGISTER(Register, "[sg_Hit_ActivePlayer]", DoHitActivePlayer);
    MORVEK_REGISTER(Register, "[sg_Runaway]", DoRunaway);
    MORVEK_REGISTER(Register, "[sg_Return]", DoReturn);
    MORVEK_REGISTER(Register, "[sg_Win_MoneyChange]", DoWinMoneyChange);
    MORVEK_REGISTER(Register, "[sg_Win_Balance]", DoWinBalance);
    MORVEK_REGISTER(Register, "[sg_Swap_Room]", DoSwapRoom);
    MORVEK_REGISTER(Register, "[sg_Qiju_PlayerOut]", DoPlayerOut);
    MORVEK_REGISTER(Register, "[sg_CountDown]", DoCountDown);
    MORVEK_REGISTER(RegisterPass, "[sg_Svr_Replace]", DoSvrReplace);
    MORVEK_REGISTER(Register, "[sg_IsCanShareReplay]", DoShareReplay);
    // Each pet name goes to the same DoPet handler and onto the dispatcher's group A list.
    for (const char* name : kPetNames) MORVEK_REGISTER(RegisterGroupA, name, DoPet);
}

// The base's default barriers are added first, then this table's.
void TGameDisposer_Base::RegisterBarriers() {
    TDisposerBase::RegisterBarriers();
    for (const char* name : kTableBarriers) AddBarrier(name);
}

// Hides the base's Register. The handler passed on is the room-checking proc for a room-scoped
// name and the given handler otherwise.
void TGameDisposer_Base::Register(const std::string& name, TDisposeProc handler) {
    TDisposerBase::Register(name, RoomChecked(name, handler));
}

void TGameDisposer_Base::RegisterPass(const std::string& name, TDisposeProc handler) {
    TDisposerBase::RegisterPass(name, RoomChecked(name, handler));
}

// Names that are not room-scoped pass through unchanged. For the others, one TRoomCheckedHandler
// per name lives in roomChecked_. Registering a name again only replaces its Handler, so the proc
// already held by the dispatcher stays bound to the same heap entry and calls the newest handler.
TDisposeProc TGameDisposer_Base::RoomChecked(const std::string& name, TDisposeProc handler) {
    if (!IsRoomScoped(name)) return handler;
    std::unique_ptr<TRoomCheckedHandler>& entry = roomChecked_[name];
    if (entry == nullptr) entry = std::make_unique<TRoomCheckedHandler>(TRoomCheckedHandler{this, name, handler});
    entry->Handler = handler;
    return TDisposeProc::Of<&TRoomCheckedHandler::Dispose>(entry.get());
}

// Runs the room test against the owner's document, then calls a copy of the handler.
void TGameDisposer_Base::TRoomCheckedHandler::Dispose(const std::vector<std::string>& fields, uint32_t tick) {
    if (!Owner->ForThisRoom(Name, fields)) return;
    // The handler may free this table: nothing of it is touched afterwards.
    const TDisposeProc handler = Handler;
    handler(fields, tick);
}

// A null Doc or an empty message counts as this room's. Example: field 0 "12" with room "7" writes
// "[sg_Chat] ignored: room 12 is not this table's room 7" and returns false.
bool TGameDisposer_Base::ForThisRoom(const std::string& name, const std::vector<std::string>& fields) const {
    if (Doc == nullptr || fields.empty()) return true;
    const std::string room = Doc->GetRoomId();
    if (fields[0] == room) return true;
    WriteIgnoredLine(name + " ignored: room " + fields[0] + " is not this table's room " + room);
    return false;
}

// A logging failure raised as std::exception goes to the platform debug output instead of leaving
// the handler.
void TGameDisposer_Base::WriteIgnoredLine(const std::string& line) {
    try {
        if (IsDebugLogOn()) WriteDebugLog(line);
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
    }
}

// With no hall list, or no entry of that name, the record holds only the name, and every other
// field keeps TtagUser's default.
TtagUser TGameDisposer_Base::JoinUser(const std::string& name) const {
    if (HallDoc != nullptr)
        if (const TUser* entry = HallDoc->Find(name)) return entry->User;
    TtagUser user;
    user.Name = name;
    return user;
}

void TGameDisposer_Base::DoPlayerMoney(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::string& name = Field(f, 1);
    Doc->PlayerMoney(name, FieldInt64(f, 2));
}

// The crash game key follows each new game id before the document stores it.
void TGameDisposer_Base::DoQijuId(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::string& id = Field(f, 1);
    SetCrashGameKey(id);
    Doc->SetQijuId(id);
}

// Ready is read before the seat, so a malformed field 3 throws even when the seat would be
// ignored.
void TGameDisposer_Base::DoQijuJoin(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::string& name = Field(f, 1);
    const bool ready = FieldFlag(f, 3);
    const std::optional<int32_t> seat = FieldSeat("[sg_Qiju_Join]", f, 2);
    if (seat) Doc->PlayerJoin(JoinUser(name), *seat, ready);
}

// Field 0 is the room id. Codes 1 and 2 pass as the kind and every other code becomes 0, so code 5
// gives kind 0.
void TGameDisposer_Base::DoChat(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t code = FieldInt(f, 4);
    const int32_t kind = (code == 1 || code == 2) ? code : 0;
    Doc->ReceiveChat(Field(f, 1), Field(f, 2), Field(f, 3), kind);
}

// This handler is not room-scoped, so field 0 is the sender. The kind is fixed at 2 here and 3 for
// group chat; channel chat takes field 3 unfiltered.
void TGameDisposer_Base::DoConsortiaChat(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    Doc->ReceiveChat(Field(f, 0), Field(f, 1), Field(f, 2), 2);
}

void TGameDisposer_Base::DoGroupChat(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    Doc->ReceiveChat(Field(f, 0), Field(f, 1), Field(f, 2), 3);
}

void TGameDisposer_Base::DoChannelChat(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t kind = FieldInt(f, 3);
    Doc->ReceiveChat(Field(f, 0), Field(f, 1), Field(f, 2), kind);
}

void TGameDisposer_Base::DoWaitStart(const std::vector<std::string>& f, uint32_t tick) {
    if (Doc == nullptr) return;
    const bool flag = FieldFlag(f, 1);
    Doc->WaitStart(flag, FieldInt(f, 2), tick);
}

void TGameDisposer_Base::DoQijuStart(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Qiju_Start]", f, 1)) Doc->PlayerStart(*seat);
}

// The second seat is read only after the first passes, so at most one ignored line is written.
void TGameDisposer_Base::DoExchSeat(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::optional<int32_t> a = FieldSeat("[sg_Exch_Seat]", f, 1);
    if (!a) return;
    const std::optional<int32_t> b = FieldSeat("[sg_Exch_Seat]", f, 2);
    if (b) Doc->ExchangeSeat(*a, *b);
}

// Default handling of "[sg_Begin_Play]": fields 1 to 4 are read as integers. A derived table may
// override it.
void TGameDisposer_Base::DisposeBeginPlay(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t v1 = FieldInt(f, 1);
    const int32_t v2 = FieldInt(f, 2);
    const int32_t v3 = FieldInt(f, 3);
    const int32_t v4 = FieldInt(f, 4);
    Doc->BeginPlay(v1, v2, v3, v4);
}

// Field 5 is a separator-joined list parsed by ParseDiamondList.
void TGameDisposer_Base::DoGradeChange(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::string& name = Field(f, 1);
    TGradeInfo grade;
    grade.Grade = FieldInt(f, 2);
    grade.Level = FieldInt(f, 3);
    grade.Experience = FieldInt(f, 4);
    grade.Diamonds = ParseDiamondList(Field(f, 5));
    Doc->GradeChange(name, grade);
}

// This handler is not room-scoped. Field 0 "Start" starts the record and any other text ends it; a
// message with no fields throws EMissingField.
void TGameDisposer_Base::DoPaiPu(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    if (Field(f, 0) == "Start")
        Doc->PaiPuStart();
    else
        Doc->PaiPuEnd();
}

void TGameDisposer_Base::DoHitActivePlayer(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Hit_ActivePlayer]", f, 1)) Doc->HitActivePlayer(*seat);
}

// The kind is read before the seat check, so a malformed kind throws even for an ignored seat.
void TGameDisposer_Base::DoRunaway(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t kind = FieldInt(f, 2);
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Runaway]", f, 1)) Doc->Runaway(*seat, kind);
}

// A returning player is always passed as ready.
void TGameDisposer_Base::DoReturn(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::string& name = Field(f, 1);
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Return]", f, 2))
        Doc->PlayerReturn(JoinUser(name), *seat, true);
}

// Field 0 is the room id and each later field is one 64-bit value. For example, {"7","100","-50"}
// gives {100, -50}, and a message holding only the room id gives an empty list.
void TGameDisposer_Base::DisposeWinMoneyChange(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    // Every value is read before the document sees any.
    std::vector<int64_t> money;
    for (size_t i = 1; i < f.size(); ++i) money.push_back(FieldInt64(f, i));
    Doc->WinMoneyChange(money);
}

void TGameDisposer_Base::DisposeWinBalance(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t value = FieldInt(f, 1);
    Doc->WinBalance(value, FieldInt(f, 2));
}

// Field 0 already equals this table's room, because the room check ran first.
void TGameDisposer_Base::DoSwapRoom(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const std::string& oldRoom = Field(f, 0);
    const std::string& newRoom = Field(f, 1);
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Swap_Room]", f, 2)) Doc->SwapRoom(oldRoom, newRoom, *seat);
}

void TGameDisposer_Base::DoPlayerOut(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    if (const std::optional<int32_t> seat = FieldSeat("[sg_Qiju_PlayerOut]", f, 1)) Doc->PlayerOut(*seat);
}

void TGameDisposer_Base::DoCountDown(const std::vector<std::string>& f, uint32_t tick) {
    if (Doc == nullptr) return;
    // Three layouts, told apart by field 1 and the number of fields after the room id. All entries
    // are read and their seats checked before the first countdown goes out.
    std::vector<TCountDownEntry> entries;
    const std::string& first = Field(f, 1);
    // Field 1 was just read, so the message has at least two fields and this subtraction cannot
    // wrap.
    const size_t after = f.size() - 1;
    size_t count = 0;
    size_t start = 1;
    size_t stride = 3;
    bool flagged = true;
    // Counted layout: field 1 is the entry count, and seat, time and flag triples start at field
    // 2. {room,"2",s,t,f,s,t,f} reads entries at fields 2 and 5; a count of zero or below builds
    // none.
    if (first != "0") {
        const int32_t n = DecimalToInt(first);
        count = n > 0 ? static_cast<size_t>(n) : 0;
        start = 2;
        // A count past the fields raises at the first missing one; no entry is built beyond them.
        if (count > after) count = after;
        if (count > 0) Field(f, 3 * (count - 1) + 4);
    } else if (after % 2 == 1) {
        count = after / 3;
    } else {
        count = after / 2;
        stride = 2;
        flagged = false;
    }
    entries.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t at = stride * k + start;
        const std::optional<int32_t> seat = FieldSeat("[sg_CountDown]", f, at);
        // The time is parsed before the seat result is tested, so a malformed time throws even
        // after a bad seat.
        const int32_t time = FieldInt(f, at + 1);
        if (!seat) return;
        entries.push_back({*seat, time, flagged && FieldIsOne(f, at + 2)});
    }
    for (const TCountDownEntry& entry : entries) Doc->CountDown(entry.Seat, entry.Time, tick, entry.Flag);
}

// Room-scoped and registered with RegisterPass. Any nonzero integer in field 2 is true.
void TGameDisposer_Base::DoSvrReplace(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const int32_t value = FieldInt(f, 1);
    Doc->SvrReplace(value, FieldFlag(f, 2));
}

// Only the exact text "1" in field 2 counts as true, and it is read before the seat check.
void TGameDisposer_Base::DoShareReplay(const std::vector<std::string>& f, uint32_t) {
    if (Doc == nullptr) return;
    const bool flag = FieldIsOne(f, 2);
    if (const std::optional<int32_t> seat = FieldSeat("[sg_IsCanShareReplay]", f, 1)) Doc->SetShareReplay(*seat, flag);
}

// No table has a pet sink: the pet messages are taken so that no error line is written for them.
void TGameDisposer_Base::DoPet(const std::vector<std::string>&, uint32_t) {}

#undef MORVEK_REGISTER

}  // namespace morvek
