#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/Disposer_Hall.h"
#include "net/InHallType.h"
#include "net/InServerType.h"

// The messages every game table understands, whatever the card game: seats, start, chat, money,
// grades, countdowns, results and replay flags.
namespace morvek {

// A table message whose field 0 is the room id, named with or without its brackets: every "sg_"
// name but those of the few that carry something else there.
bool IsRoomScoped(std::string_view name);

// What the common table handlers change: the table document. A game's document adds its own
// operations after these.
class IGameDisposerDoc_Base {
public:
    virtual ~IGameDisposerDoc_Base() = default;
    virtual void ShowInfo(const std::string& text, int32_t kind) = 0;
    virtual void SetQijuId(const std::string& id) = 0;
    virtual void SwapRoom(const std::string& oldRoom, const std::string& newRoom, int32_t seat) = 0;
    // The seat of the name, or a negative value when it is not seated.
    virtual int32_t PlayerMoney(const std::string& name, int64_t money) = 0;
    virtual void PlayerJoin(const TtagUser& user, int32_t seat, bool ready) = 0;
    virtual void PlayerOut(int32_t seat) = 0;
    virtual void ReceiveChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) = 0;
    virtual void WaitStart(bool flag, int32_t value, uint32_t tick) = 0;
    virtual void PlayerStart(int32_t seat) = 0;
    virtual void ExchangeSeat(int32_t a, int32_t b) = 0;
    virtual void GradeChange(const std::string& name, const TGradeInfo& grade) = 0;
    virtual void PaiPuStart() = 0;
    virtual void PaiPuEnd() = 0;
    virtual void HitActivePlayer(int32_t seat) = 0;
    // Kind 0 ran away, 1 disconnected, 2 left.
    virtual void Runaway(int32_t seat, int32_t kind) = 0;
    virtual void PlayerReturn(const TtagUser& user, int32_t seat, bool ready) = 0;
    virtual void BeginPlay(int32_t v1, int32_t v2, int32_t v3, int32_t v4) = 0;
    // One value per seat in seat order.
    virtual void WinMoneyChange(const std::vector<int64_t>& money) = 0;
    virtual void WinBalance(int32_t value, int32_t value2) = 0;
    virtual std::string GetRoomId() const = 0;
    virtual int32_t GetMySeat() const = 0;
    virtual void CountDown(int32_t seat, int32_t time, uint32_t tick, bool flag) = 0;
    virtual void SvrReplace(int32_t value, bool flag) = 0;
    virtual void SetShareReplay(int32_t seat, bool flag) = 0;
};

// The pet messages' sink. No table is ever given one; the pet names are taken and dropped.
class IGamePetDisposerDoc {
public:
    virtual ~IGamePetDisposerDoc() = default;
};

// The common table messages' handler table. Make it with MakeDisposer. A derived table replaces the
// handlers of "[sg_Begin_Play]", "[sg_Win_MoneyChange]" and "[sg_Win_Balance]" by overriding the
// three Dispose operations. Every seat a message names is checked against the seats a table can
// have: a message with any other seat is ignored with one debug-log line.
//
// The hall's connection carries the messages of other tables too. Every "[sg_" message whose field
// 0 is a room id ("[sg_Pai_Pu]" and "[sg_Win_None_SvMoney]" carry something else there), this
// table's and a derived table's alike, reaches its handler only when that id is the document's
// room id; one for another room is ignored with one debug-log line
// "<name> ignored: room <id> is not this table's room <own id>". A message without a field 0 names
// no room and is handled.
class TGameDisposer_Base : public TDisposerBase {
public:
    // The documents are borrowed; hallUsers (the hall's online users, for the joins) may be null.
    TGameDisposer_Base(IMsgRegister* dispatcher, IGameDisposerDoc_Base* doc, TUserList* hallUsers,
                       IGamePetDisposerDoc* petSink);
    ~TGameDisposer_Base() override;

    void RegisterHandlers() override;
    void RegisterBarriers() override;

    virtual void DisposeBeginPlay(const std::vector<std::string>& fields, uint32_t tick);
    virtual void DisposeWinMoneyChange(const std::vector<std::string>& fields, uint32_t tick);
    virtual void DisposeWinBalance(const std::vector<std::string>& fields, uint32_t tick);

    IGameDisposerDoc_Base* GetDoc() const { return Doc; }

protected:
    // The registrations of TDisposerBase, with the room check above in front of the table's
    // messages. They hide the base's, so a derived table's registrations get the check too.
    void Register(const std::string& name, TDisposeProc handler);
    void RegisterPass(const std::string& name, TDisposeProc handler);

    // The user record of a join or return: the hall's entry of that name, else only the name.
    TtagUser JoinUser(const std::string& name) const;
    // One debug-log line for a message a handler ignores (with debug logging on).
    static void WriteIgnoredLine(const std::string& line);

    IGameDisposerDoc_Base* Doc;
    IGamePetDisposerDoc* PetSink;
    TUserList* HallDoc;

private:
    // The room check in front of one table message's handler; kept by name, so that a name
    // registered again keeps its entry and the dispatcher never holds a freed one.
    struct TRoomCheckedHandler {
        TGameDisposer_Base* Owner;
        std::string Name;
        TDisposeProc Handler;
        void Dispose(const std::vector<std::string>& fields, uint32_t tick);
    };
    TDisposeProc RoomChecked(const std::string& name, TDisposeProc handler);
    // False, with the debug-log line, for a message of another room.
    bool ForThisRoom(const std::string& name, const std::vector<std::string>& fields) const;

    std::map<std::string, std::unique_ptr<TRoomCheckedHandler>> roomChecked_;

    void DoPlayerMoney(const std::vector<std::string>& fields, uint32_t tick);
    void DoQijuId(const std::vector<std::string>& fields, uint32_t tick);
    void DoQijuJoin(const std::vector<std::string>& fields, uint32_t tick);
    void DoChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoConsortiaChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoGroupChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoChannelChat(const std::vector<std::string>& fields, uint32_t tick);
    void DoWaitStart(const std::vector<std::string>& fields, uint32_t tick);
    void DoQijuStart(const std::vector<std::string>& fields, uint32_t tick);
    void DoExchSeat(const std::vector<std::string>& fields, uint32_t tick);
    void DoBeginPlay(const std::vector<std::string>& fields, uint32_t tick) { DisposeBeginPlay(fields, tick); }
    void DoGradeChange(const std::vector<std::string>& fields, uint32_t tick);
    void DoPaiPu(const std::vector<std::string>& fields, uint32_t tick);
    void DoHitActivePlayer(const std::vector<std::string>& fields, uint32_t tick);
    void DoRunaway(const std::vector<std::string>& fields, uint32_t tick);
    void DoReturn(const std::vector<std::string>& fields, uint32_t tick);
    void DoWinMoneyChange(const std::vector<std::string>& fields, uint32_t tick) {
        DisposeWinMoneyChange(fields, tick);
    }
    void DoWinBalance(const std::vector<std::string>& fields, uint32_t tick) { DisposeWinBalance(fields, tick); }
    void DoSwapRoom(const std::vector<std::string>& fields, uint32_t tick);
    void DoPlayerOut(const std::vector<std::string>& fields, uint32_t tick);
    void DoCountDown(const std::vector<std::string>& fields, uint32_t tick);
    void DoSvrReplace(const std::vector<std::string>& fields, uint32_t tick);
    void DoShareReplay(const std::vector<std::string>& fields, uint32_t tick);
    void DoPet(const std::vector<std::string>& fields, uint32_t tick);
};

}  // namespace morvek
