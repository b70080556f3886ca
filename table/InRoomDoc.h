/*
 * Declares the document of one card table and the adapter through which its table screen sends
 * requests back. TRoomDoc inherits the table data and command builders privately from
 * detail::TRoomDocParts, which is listed first among its bases so those objects exist before
 * TRoomDoc_Base is constructed. It implements the game, consortia and new-player-mission disposer
 * interfaces, and forwards the common ones to TRoomDoc_Base. It owns the current IPaiRoomScreen,
 * which factory_ makes. The screen calls back through TScreenCommands, which routes each request
 * either to the document's Send methods or to the common part. The end-of-game lock flag and the
 * WMRebuildTable message link one game's screen to the next.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Method.h"
#include "net/Disporse_Consortia.h"
#include "net/InRoomDoc_Base.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "table/ClientCommand_Game.h"
#include "table/Dispose_NewPlayerMission.h"
#include "table/Disposer.h"
#include "table/InRoomType.h"
#include "table/PaiRoomScreen.h"

namespace morvek {

// The document posts this to itself when a table screen has ended: the screen is rebuilt for the
// next game and the end-of-game lock is given back.
constexpr uint32_t WMRebuildTable = 0xA051;

using TCursorHandler = Method<void(int32_t kind)>;

namespace detail {
// What the common document already reads in its constructor: the table data and the command
// builders exist before it.
struct TRoomDocParts {
    // Bases are initialised in the order they are declared, so these objects are complete before
    // the TRoomDoc_Base constructor runs; the send event and the clock are the same ones TRoomDoc
    // receives.
    TRoomDocParts(const TSendEvent& send, const platform::Clock& clock);
    // Owned table data; Table() dereferences it with no null check, so it must stay set for the
    // document's whole life.
    std::unique_ptr<TPaiShiData> OwnedTable;
    std::unique_ptr<TGameCommand> GameCommand;
    std::unique_ptr<TConsortiaCommand> ConsortiaCommand;
};
}  // namespace detail

// The document of one card table, on the hall's connection and dispatcher: its handler tables
// replace the hall's entries of the same names; it keeps the table data, drives the table screen
// and sends what the player does. Each game's screen is built at Start and rebuilt after each
// settlement; while the end of a game runs, the dispatcher stays locked so the next game's
// messages wait for the new screen.
class TRoomDoc : private detail::TRoomDocParts,
                 public TRoomDoc_Base,
                 public IGameDisposerDoc,
                 public IConsortiaDisposerDoc,
                 public INewPlayerMissionDisposerDoc {
public:
    // mainForm, screen and hallUsers are borrowed; the join record gives the mission record and
    // the delay probe.
    TRoomDoc(VObject* mainForm, AbstractScreen* screen, IMsgRegister* dispatcher, const TSendEvent& send,
             TUserList* hallUsers, const TtagJoinSelf& join, TPaiRoomScreenFactory factory,
             const platform::Clock& clock = platform::SystemClock());
    // Destroys the owned screen, the disposers and the parts.
    ~TRoomDoc() override;

    // Builds the first table screen, per the class comment; GetTableProcess() returns null until a
    // screen exists.
    void Start() override;
    void GameBegun() override;
    void GameOver() override;
    // Does nothing here; a derived document can override it.
    virtual void EmptyHook() {}

    // Replaces any earlier handler. An empty Method is allowed to be stored.
    void SetCursorHandler(TCursorHandler handler) { CursorHandler = handler; }

    // A const method that still gives mutable access, because constness does not pass through the
    // unique_ptr to the table it points to.
    TPaiShiData& Table() const { return *OwnedTable; }
    int32_t GetDealtCount() const { return DealtCount; }
    // A borrowed view of the owned screen; it can be null, which is why RoundEndPending tests it
    // before asking RoundEndShown.
    IPaiRoomScreen* GetTableProcess() const { return TableProcess.get(); }
    // The same forwarding object each time, living as long as the document, so a screen may keep
    // the reference.
    IPaiRoomListener& ScreenCommands() { return commands_; }
    // The end-of-game lock is held until the next screen is built.
    bool EndLockHeld() const { return endLockHeld_; }
    // The game is over and its end is still on its way to the screen (the settlement not yet open).
    bool RoundEndPending() const { return endLockHeld_ && TableProcess != nullptr && !TableProcess->RoundEndShown(); }

    // The common part's operations, reached through this game's listener too.
    using TRoomDoc_Base::GetMySeat;
    using TRoomDoc_Base::GetRoomId;

    // IGameDisposerDoc_Base (the common document's implementations)
    void ShowInfo(const std::string& text, int32_t kind) override { TRoomDoc_Base::ShowInfo(text, kind); }
    // Each override below sends the disposer interface's virtual to the common document's function
    // of the same name, so a call made through IGameDisposerDoc lands in TRoomDoc_Base's handling
    // and not in a separate copy.
    void SetQijuId(const std::string& id) override { TRoomDoc_Base::SetQijuId(id); }
    void SwapRoom(const std::string& o, const std::string& n, int32_t seat) override {
        TRoomDoc_Base::SwapRoom(o, n, seat);
    }
    int32_t PlayerMoney(const std::string& name, int64_t money) override {
        return TRoomDoc_Base::PlayerMoney(name, money);
    }
    void PlayerJoin(const TtagUser& user, int32_t seat, bool ready) override {
        TRoomDoc_Base::PlayerJoin(user, seat, ready);
    }
    void PlayerOut(int32_t seat) override { TRoomDoc_Base::PlayerOut(seat); }
    void ReceiveChat(const std::string& from, const std::string& to, const std::string& text, int32_t kind) override {
        TRoomDoc_Base::ReceiveChat(from, to, text, kind);
    }
    void WaitStart(bool flag, int32_t value, uint32_t tick) override { TRoomDoc_Base::WaitStart(flag, value, tick); }
    void PlayerStart(int32_t seat) override { TRoomDoc_Base::PlayerStart(seat); }
    void ExchangeSeat(int32_t a, int32_t b) override { TRoomDoc_Base::ExchangeSeat(a, b); }
    void GradeChange(const std::string& name, const TGradeInfo& grade) override {
        TRoomDoc_Base::GradeChange(name, grade);
    }
    void PaiPuStart() override { TRoomDoc_Base::PaiPuStart(); }
    void PaiPuEnd() override { TRoomDoc_Base::PaiPuEnd(); }
    void HitActivePlayer(int32_t seat) override { TRoomDoc_Base::HitActivePlayer(seat); }
    void Runaway(int32_t seat, int32_t kind) override { TRoomDoc_Base::Runaway(seat, kind); }
    void PlayerReturn(const TtagUser& user, int32_t seat, bool ready) override {
        TRoomDoc_Base::PlayerReturn(user, seat, ready);
    }
    void BeginPlay(int32_t v1, int32_t v2, int32_t v3, int32_t v4) override {
        TRoomDoc_Base::BeginPlay(v1, v2, v3, v4);
    }
    void WinMoneyChange(const std::vector<int64_t>& money) override { TRoomDoc_Base::WinMoneyChange(money); }
    void WinBalance(int32_t value, int32_t value2) override { TRoomDoc_Base::WinBalance(value, value2); }
    // These two also back the using-declarations above, so GetRoomId and GetMySeat give the same
    // answer whether they are reached through the common part or through this game's interfaces.
    std::string GetRoomId() const override { return TRoomDoc_Base::GetRoomId(); }
    int32_t GetMySeat() const override { return TRoomDoc_Base::GetMySeat(); }
    void CountDown(int32_t seat, int32_t time, uint32_t tick, bool flag) override {
        TRoomDoc_Base::CountDown(seat, time, tick, flag);
    }
    void SvrReplace(int32_t value, bool flag) override { TRoomDoc_Base::SvrReplace(value, flag); }
    void SetShareReplay(int32_t seat, bool flag) override { TRoomDoc_Base::SetShareReplay(seat, flag); }

    // IGameDisposerDoc
    void FanPai(uint8_t card) override;
    void HandDealt(int32_t seat, const TCardNoArray& cards) override;
    void DunShown(int32_t seat, int32_t count, const TCardNoArray& cards) override;
    void MoneyChanged(const TXiaYuDataArray& changes) override;
    void AskToPlay(int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText, bool mustPlay,
                   const TJustHitSetArray& allowed) override;
    void CardsPlayed(int32_t seat, const TCardNoArray& cards, int32_t value) override;
    void PlayerPassed(int32_t seat) override;
    void PlayResult(int32_t seat, bool flag, const TCardNoArray& cards) override;
    void AchievementChanged(int32_t seat, int32_t value) override;
    void CardCountHint(int32_t seat, int32_t kind, int32_t value) override;
    void PaiFen(int32_t points) override;
    void LiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) override;
    void LiangPaiQuestion(int32_t seat, int32_t kind) override;
    void LiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) override;
    void LiangPaiShown(int32_t seat) override;
    void PopQuestion(int32_t seat, int32_t question) override;
    void PopAnswer(int32_t seat, int32_t answer) override;
    void BasePai(const TCardNoArray& cards) override;
    void HandShown(int32_t seat, bool show, const TCardNoArray& cards) override;
    void RoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) override;
    void NoWinner() override;
    void ServiceFeeCharged(int64_t fee) override;

    // INewPlayerMissionDisposerDoc
    void MissionData(const std::string& key, const std::string& description, const std::string& condition,
                     const std::string& prizeText, int32_t timeLimit, bool accepted) override;
    // The span, acceptance, prize and get-prize notices have empty bodies and are dropped at the
    // table; only mission data, progress, completion and effects have handlers here.
    void MissionSpan(const std::string&, const std::string&, bool) override {}
    void MissionAccepted(const std::string&, bool) override {}
    void MissionEvolved(const std::string& key, const std::string& progress, bool pointGained, int32_t remaining,
                        uint32_t stamp) override;
    void MissionCompleted(const std::string& key, bool success) override;
    void MissionPrize(const std::string&, const std::string&, const std::string&, int32_t, uint32_t) override {}
    void MissionGetPrize(const std::string&) override {}
    void VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                         uint32_t stamp) override;

    // IConsortiaDisposerDoc: only the invitation shows at a table.
    void ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                         const std::string& d) override;
    // Empty bodies: a match, score-table or repute notice that arrives while this document is
    // installed changes nothing and is not kept.
    void ConsortiaAutoReplyInvite(const std::string&, const std::string&, const std::string&, int32_t) override {}
    void MatchInfo(const std::string&, int32_t, int32_t, int32_t, int32_t) override {}
    void MatchStart(const std::string&) override {}
    void MatchEvolve(const std::string&) override {}
    void MatchComplete(const std::string&, const std::string&, int64_t) override {}
    void MatchEnd(const std::string&) override {}
    void MatchCountDown(int64_t) override {}
    void GainPoint(int32_t) override {}
    void MatchTag(const TArrayMatchTag&) override {}
    void MatchCupTag(const TArrayMatchCupTag&) override {}
    void Repute(int32_t) override {}
    void MatchScoreTable(const TArrayConsortiaMatchScore&) override {}

    // The screen's commands (also reachable through ScreenCommands()).
    void SendServerReplace(const std::string& roomId, int32_t seat, uint8_t flag);
    // Takes the same decidingSeat, ownerSeat and roundText parameters as AskToPlay, so a screen
    // can answer a prompt by passing back the values it was shown.
    void SendPass(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText);
    void SendPlayCards(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText,
                       const TCardNoArray& cards);
    void SendLiangPaiQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t choice);
    void SendLiangPaiSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer);
    void SendPopQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t question);
    void SendPopAnswerSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer);
    void SendConsortiaReplyInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                  bool accept);
    // The screen's cursor request, handled through the document rather than directly, so that it
    // can go to whatever handler SetCursorHandler stored.
    void ChangeCursor(int32_t kind);

protected:
    // The document's own message handler; WMRebuildTable, posted to the document itself, arrives
    // here.
    void WndProc(platform::Message& message) override;

private:
    // The table screen's command interface: forwards to the document; the two lock slots do nothing.
    class TScreenCommands final : public IPaiRoomListener {
    public:
        // Only stores the reference. Because the object is a member of the document, it cannot
        // outlive the document it forwards to.
        explicit TScreenCommands(TRoomDoc& doc) : doc_(doc) {}
        void QijuStart(const std::string& roomId, int32_t seat) override { doc_.QijuStart(roomId, seat); }
        void SendChat(const std::string& roomId, const std::string& target, const std::string& text) override {
            doc_.SendChat(roomId, target, text);
        }
        void ChannelChat(const std::string& target, const std::string& text, uint8_t channel) override {
            doc_.ChannelChat(target, text, channel);
        }
        void QijuPlayerOut(const std::string& roomId, const std::string& userName, int32_t seat) override {
            doc_.QijuPlayerOut(roomId, userName, seat);
        }
        void AddFriend(const std::string& name) override { doc_.AddFriend(name); }
        void DeleteFriend(const std::string& name) override { doc_.DeleteFriend(name); }
        void AddBadMan(const std::string& name) override { doc_.AddBadMan(name); }
        void DeleteBadMan(const std::string& name) override { doc_.DeleteBadMan(name); }
        void ChooseSeat(const std::string& roomId, int32_t a, int32_t b) override { doc_.ChooseSeat(roomId, a, b); }
        // Generic lock and unlock do go through to the document, unlike the dispatch pair below.
        void GenericLock() override { doc_.GenericLock(); }
        void GenericUnlock() override { doc_.GenericUnlock(); }
        // The dispatcher lock belongs to the document's end-of-game sequence (TakeEndLock, then
        // give-back after the rebuild), so the screen cannot take it or release it out of turn.
        void LockDispatch() override {}
        void UnlockDispatch() override {}
        void SendServerReplace(const std::string& roomId, int32_t seat, uint8_t flag) override {
            doc_.SendServerReplace(roomId, seat, flag);
        }
        void SendPass(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                      const std::string& roundText) override {
            doc_.SendPass(roomId, decidingSeat, ownerSeat, roundText);
        }
        void SendPlayCards(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                           const std::string& roundText, const TCardNoArray& cards) override {
            doc_.SendPlayCards(roomId, decidingSeat, ownerSeat, roundText, cards);
        }
        void SendLiangPaiQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t choice) override {
            doc_.SendLiangPaiQuestionSelect(roomId, ownSeat, choice);
        }
        void SendLiangPaiSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) override {
            doc_.SendLiangPaiSelect(roomId, ownSeat, answer);
        }
        void SendPopQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t question) override {
            doc_.SendPopQuestionSelect(roomId, ownSeat, question);
        }
        void SendPopAnswerSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) override {
            doc_.SendPopAnswerSelect(roomId, ownSeat, answer);
        }
        void SendConsortiaReplyInvite(const std::string& inviter, const std::string& guild, const std::string& invitee,
                                      bool accept) override {
            doc_.SendConsortiaReplyInvite(inviter, guild, invitee, accept);
        }
        void ChangeCursor(int32_t kind) override { doc_.ChangeCursor(kind); }

    private:
        // Non-owning; valid for as long as the enclosing TRoomDoc exists.
        TRoomDoc& doc_;
    };

    void BuildTableProcess();
    void RebuildTable();
    // Receives the screen that finished, not just a signal, so the caller can tell which screen
    // ended.
    void OnProcessFinished(IPaiRoomScreen* screen);
    void StartDeal();
    // Takes the end-of-game lock once; false when it is already held.
    void TakeEndLock();
    // A seat of play (0..3) that has a player record, else one debug line and false.
    bool SeatInRange(int32_t seat, const char* what) const;
    void RefreshSeats();

    // Borrowed from the constructor's caller; the document does not delete it.
    AbstractScreen* Screen;
    // Borrowed main form, as the constructor comment says; not owned.
    VObject* MainForm;
    int32_t DealtCount = 0;
    // The disposers are owned here and destroyed with the document.
    std::unique_ptr<TGameDisposer> GameDisposer;
    std::unique_ptr<TConsortiaDisposer> ConsortiaDisposer;
    std::unique_ptr<TNewPlayerMissionDisposer> MissionDisposer;
    // The current game's screen; replacing this pointer destroys the previous screen.
    std::unique_ptr<IPaiRoomScreen> TableProcess;
    // Set only through SetCursorHandler; it may be empty.
    TCursorHandler CursorHandler;

    // Called for the first screen and for every rebuilt one.
    TPaiRoomScreenFactory factory_;
    // Binding to *this during construction only stores the reference; nothing is forwarded until a
    // screen calls one of its methods.
    TScreenCommands commands_{*this};
    // Read by EndLockHeld and RoundEndPending; TakeEndLock takes the lock only while this is
    // false.
    bool endLockHeld_ = false;
    bool finishPosted_ = false;
    std::unique_ptr<platform::ModalDeferral> deferral_;
};

}  // namespace morvek
