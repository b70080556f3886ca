/*
 * Holds one card table's document: it owns the table data and both command senders, builds the
 * table screen from the factory, and receives this game's parsed server messages through the
 * disposers. Each message updates the table data and is then passed to the screen, if there is
 * one. A message naming a seat outside the table is dropped with a debug-log line. At the end of a
 * game, GameOver or NoWinner takes the dispatch lock. When the screen finishes, OnProcessFinished
 * posts WMRebuildTable, and WndProc then runs RebuildTable, which frees the screen, resets the
 * table, builds a new screen and gives the lock back.
 */
#include "table/InRoomDoc.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "platform/DebugOutput.h"
#include "platform/MessageLoop.h"
#include "platform/WindowMessages.h"

namespace morvek {
namespace {

// While a modal box runs its nested loop, the rebuild waits and this timer retries it.
constexpr uintptr_t kRebuildRetryTimer = 0xA051;

// Writes only while the debug log is on. A write that raises a std::exception goes to the platform
// debug output instead, so a log line never stops a handler.
void DebugLine(const std::string& line) {
    try {
        if (IsDebugLogOn()) WriteDebugLog(line);
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
    }
}

// Runs one step of the teardown; a failing step is reported and the next one still runs.
template <typename Step>
void Guarded(const Step& step) noexcept {
    // Every exception stops here, because one escaping this noexcept function would end the
    // program from inside the destructor.
    try {
        step();
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("TRoomDoc teardown: ") + e.what());
    } catch (...) {
        platform::DebugOutput("TRoomDoc teardown: unknown failure");
    }
}

// True when money + change fits in 64 bits, with the sum in result; for example INT64_MAX + 1
// gives false.
bool AddsWithin(int64_t money, int64_t change, int64_t& result) {
    return !__builtin_add_overflow(money, change, &result);
}

}  // namespace

// Built as the first base so the table and GameCommand exist before TRoomDoc_Base's constructor is
// handed their pointers; both senders share one send event.
detail::TRoomDocParts::TRoomDocParts(const TSendEvent& send, const platform::Clock& clock)
    : OwnedTable(MakeTable<TPaiShiData>(clock)), GameCommand(std::make_unique<TGameCommand>()),
      ConsortiaCommand(std::make_unique<TConsortiaCommand>()) {
    GameCommand->OnSend = send;
    ConsortiaCommand->OnSend = send;
}

TRoomDoc::TRoomDoc(VObject* mainForm, AbstractScreen* screen, IMsgRegister* dispatcher, const TSendEvent& send,
                   TUserList* hallUsers, const TtagJoinSelf& join, TPaiRoomScreenFactory factory,
                   const platform::Clock& clock)
    : detail::TRoomDocParts(send, clock), TRoomDoc_Base(mainForm, detail::TRoomDocParts::GameCommand.get(), join,
                                                        nullptr, detail::TRoomDocParts::OwnedTable.get()),
      Screen(screen), MainForm(mainForm), factory_(std::move(factory)) {
    // Each disposer calls back into this document through its own interface; Disposer, a base
    // field, points at the game disposer without owning it.
    GameDisposer = MakeDisposer<TGameDisposer>(dispatcher, hallUsers, static_cast<IGameDisposerDoc*>(this));
    Disposer = GameDisposer.get();
    ConsortiaDisposer = MakeDisposer<TConsortiaDisposer>(dispatcher, static_cast<IConsortiaDisposerDoc*>(this));
    MissionDisposer =
        MakeDisposer<TNewPlayerMissionDisposer>(dispatcher, static_cast<INewPlayerMissionDisposerDoc*>(this));
    Table().SetMissionData(join.Mission);
    // With no running message loop there is no deferral, and WMRebuildTable rebuilds at once.
    if (platform::MessageLoop* loop = platform::MessageLoop::Current())
        deferral_ = std::make_unique<platform::ModalDeferral>(*loop, Handle(), kRebuildRetryTimer);
}

TRoomDoc::~TRoomDoc() {
    // The views are cleared before the screen they came from is freed.
    Guarded([&] {
        SetPlayView(nullptr);
        SetWaitView(nullptr);
    });
    // The screen goes before the table it was built on, which is freed last of the parts.
    Guarded([&] { TableProcess.reset(); });
    // The end of a game still waiting for its rebuild gives its lock back, or table and hall stay frozen.
    Guarded([&] {
        if (endLockHeld_ && GameDisposer != nullptr) GameDisposer->UnlockDispatch();
        endLockHeld_ = false;
    });
    Guarded([&] { deferral_.reset(); });
    Guarded([&] { ConsortiaCommand.reset(); });
    Guarded([&] {
        // Raw base pointers are cleared before their owners are reset, so the base never holds a
        // freed sender or disposer.
        Command = nullptr;
        GameCommand.reset();
    });
    Guarded([&] { MissionDisposer.reset(); });
    Guarded([&] { ConsortiaDisposer.reset(); });
    Guarded([&] {
        Disposer = nullptr;
        GameDisposer.reset();
    });
    Guarded([&] { OwnedTable.reset(); });
    Guarded([] { SaveLastLeaveServerTime(); });
}

// ---- the table screen's life ----

void TRoomDoc::Start() { BuildTableProcess(); }

void TRoomDoc::BuildTableProcess() {
    // The dispatch lock is held for the whole build; Unlock's destructor gives it back on every
    // exit, the early returns and a raise included, so messages wait until the new screen is
    // attached.
    GameDisposer->LockDispatch();
    struct Unlock {
        TGameDisposer* disposer;
        ~Unlock() { disposer->UnlockDispatch(); }
    } unlock{GameDisposer.get()};
    SetPlayView(nullptr);
    SetWaitView(nullptr);
    TableProcess.reset();
    // With no factory or no screen, the table runs without a screen, and handlers then only update
    // the table data.
    if (!factory_) return;
    std::unique_ptr<IPaiRoomScreen> screen = factory_(MainForm, Screen, OwnedTable.get(), DelayProbe);
    if (screen == nullptr) return;
    TableProcess = std::move(screen);
    // Cleared so the new screen can post its own finish once.
    finishPosted_ = false;
    SetPlayView(TableProcess->PlayView());
    SetWaitView(TableProcess->WaitView());
    TableProcess->SetFinishEvent(TPaiRoomFinishEvent::Of<&TRoomDoc::OnProcessFinished>(this));
    TableProcess->Start();
    // Read again after Start, so the document holds the play view as Start left it.
    SetPlayView(TableProcess->PlayView());
    TableProcess->SetDocInterface(&commands_);
    UpdateViews();
}

void TRoomDoc::OnProcessFinished(IPaiRoomScreen* screen) {
    // Only posts: the screen is freed from the document's own message, never inside its callback.
    if (screen == nullptr || screen != TableProcess.get() || finishPosted_) return;
    finishPosted_ = true;
    PostMessage(WMRebuildTable, 0, 0);
}

void TRoomDoc::WndProc(platform::Message& message) {
    if (message.Msg == WMRebuildTable) {
        message.Result = 0;
        // A box opened by the ending screen may still run its loop: the screen may not go yet.
        if (deferral_ == nullptr || deferral_->Admit(message)) RebuildTable();
        return;
    }
    if (deferral_ != nullptr && deferral_->Retry(message, [this](platform::Message&) { RebuildTable(); })) {
        message.Result = 0;
        return;
    }
    TRoomDoc_Base::WndProc(message);
}

void TRoomDoc::RebuildTable() {
    // The end-of-game lock goes back exactly once, also when the rebuild raises.
    struct EndUnlock {
        TRoomDoc& doc;
        ~EndUnlock() {
            // The end lock stays held through the new build, so no message reaches the document
            // between the old screen going and the new one attaching.
            if (!doc.endLockHeld_) return;
            doc.endLockHeld_ = false;
            doc.GameDisposer->UnlockDispatch();
        }
    } endUnlock{*this};
    SetPlayView(nullptr);
    SetWaitView(nullptr);
    TableProcess.reset();
    ResetTable();
    BuildTableProcess();
}

void TRoomDoc::TakeEndLock() {
    // A second call, such as NoWinner after GameOver, takes no second lock, so the single release
    // in RebuildTable or the destructor balances it.
    if (endLockHeld_) return;
    GameDisposer->LockDispatch();
    endLockHeld_ = true;
}

void TRoomDoc::GameBegun() {
    // Player may be null for an empty seat, which is then skipped.
    for (int32_t seat = 0; seat < OwnedTable->SeatCount(); ++seat)
        if (TPlayer_Base* player = OwnedTable->Player(seat)) player->SetReady(1);
    UpdateViews();
    TRoomDoc_Base::GameBegun();
}

void TRoomDoc::GameOver() {
    TRoomDoc_Base::GameOver();
    // Without a screen no lock is taken, since only a screen's finish leads to the rebuild that
    // releases it.
    if (TableProcess == nullptr) return;
    TakeEndLock();
    TableProcess->FinishGame();
}

void TRoomDoc::RefreshSeats() {
    if (TableProcess != nullptr) TableProcess->RefreshSeats();
}

bool TRoomDoc::SeatInRange(int32_t seat, const char* what) const {
    // The seat must be below both counts, because Players indexes by player; with 4 seats and 3
    // players, seat 3 is refused.
    if (seat >= 0 && seat < OwnedTable->SeatCount() && seat < OwnedTable->PlayerCount()) return true;
    DebugLine(std::string(what) + " ignored: seat " + std::to_string(seat) + " not at this table");
    return false;
}

// ---- this game's messages ----

void TRoomDoc::FanPai(uint8_t card) { OwnedTable->SetMarkedCard(card); }

void TRoomDoc::HandDealt(int32_t seat, const TCardNoArray& cards) {
    if (!SeatInRange(seat, "HandDealt")) return;
    TPlayer& player = OwnedTable->Players(seat);
    player.PaiInfo().SetCards(cards);
    player.SetState(4);
    player.SetCounter(0);
    // This counts messages, not distinct seats; with 4 seats the fourth HandDealt resets the count
    // and starts the deal.
    if (++DealtCount >= OwnedTable->SeatCount()) {
        DealtCount = 0;
        StartDeal();
    }
}

void TRoomDoc::StartDeal() {
    // Seats and base cards are cleared before the screen shows the deal.
    OwnedTable->ClearSeats();
    OwnedTable->ClearBaseCards();
    if (TableProcess != nullptr) TableProcess->ShowDeal();
}

void TRoomDoc::DunShown(int32_t seat, int32_t count, const TCardNoArray& cards) {
    if (!SeatInRange(seat, "DunShown")) return;
    if (TableProcess != nullptr) TableProcess->ShowDun(seat, count, cards);
}

void TRoomDoc::MoneyChanged(const TXiaYuDataArray& changes) {
    // Worked out on a copy first: a record with a bad seat or a sum past the 64-bit range drops the
    // whole message before anything shows or changes. A seat named twice takes both changes. Every
    // change shows a number and coins: a list of more changes than the table has seats is refused.
    if (changes.size() > static_cast<size_t>(OwnedTable->SeatCount())) {
        DebugLine("MoneyChanged ignored: " + std::to_string(changes.size()) + " changes, more than the table's " +
                  std::to_string(OwnedTable->SeatCount()) + " seats");
        return;
    }
    // A copy of each player's money, indexed by seat; for example, seat 1 holding 100 with changes
    // -30 and +10 ends at 80.
    std::vector<int64_t> money;
    for (int32_t seat = 0; seat < OwnedTable->PlayerCount(); ++seat)
        money.push_back(OwnedTable->Players(seat).GetMoney());
    for (const TXiaYuData& change : changes) {
        if (!SeatInRange(change.Seat, "MoneyChanged")) return;
        int64_t& seatMoney = money[static_cast<size_t>(change.Seat)];
        if (!AddsWithin(seatMoney, change.Change, seatMoney)) {
            DebugLine("MoneyChanged ignored: seat " + std::to_string(change.Seat) + " would overflow");
            return;
        }
    }
    // The screen gets the list as received, then each named seat is set to its final total; a seat
    // named twice is set twice to the same sum.
    if (TableProcess != nullptr) TableProcess->ShowMoneyChanges(changes);
    for (const TXiaYuData& change : changes)
        OwnedTable->Players(change.Seat).SetMoney(money[static_cast<size_t>(change.Seat)]);
    RefreshSeats();
}

void TRoomDoc::AskToPlay(int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText, bool mustPlay,
                         const TJustHitSetArray& allowed) {
    if (!SeatInRange(decidingSeat, "AskToPlay") || !SeatInRange(ownerSeat, "AskToPlay")) return;
    // Only the own seat's turn enables play on the screen; the round text is stored just then.
    if (TableProcess == nullptr || decidingSeat != OwnedTable->MySeat()) return;
    OwnedTable->SetRoundText(roundText);
    TableProcess->EnableTurn(decidingSeat, ownerSeat, mustPlay, allowed);
}

void TRoomDoc::CardsPlayed(int32_t seat, const TCardNoArray& cards, int32_t) {
    if (!SeatInRange(seat, "CardsPlayed")) return;
    // The cards leave the seat's hand data before the screen shows them played.
    RemoveCards(OwnedTable->Players(seat).PaiInfo(), cards);
    if (TableProcess != nullptr) TableProcess->ShowPlayedCards(seat, cards);
}

void TRoomDoc::PlayerPassed(int32_t seat) {
    if (!SeatInRange(seat, "PlayerPassed")) return;
    if (TableProcess != nullptr) TableProcess->ShowPass(seat);
}

void TRoomDoc::PlayResult(int32_t, bool, const TCardNoArray&) {
    // Seat, flag and cards are unused; the message only clears the played cards.
    if (TableProcess != nullptr) TableProcess->ClearPlayedCards();
}

void TRoomDoc::AchievementChanged(int32_t seat, int32_t value) {
    if (!SeatInRange(seat, "AchievementChanged")) return;
    TPlayer& player = OwnedTable->Players(seat);
    // Compared with the counter before it is overwritten; counter 2 and value 3 give grew true.
    const bool grew = value > player.Counter;
    player.SetCounter(value);
    // The screen shows this only while no base cards are held.
    if (OwnedTable->BaseCards.empty() && TableProcess != nullptr) TableProcess->ShowAchievement(seat, value, grew);
}

void TRoomDoc::CardCountHint(int32_t seat, int32_t kind, int32_t value) {
    if (!SeatInRange(seat, "CardCountHint")) return;
    // Kind 0 also stores the value as the seat's state, cut to 8 bits: 300 becomes 44.
    if (kind == 0) OwnedTable->Players(seat).SetState(static_cast<uint8_t>(value));
    if (TableProcess != nullptr) TableProcess->ShowCardCountHint(seat, kind, value);
}

void TRoomDoc::PaiFen(int32_t points) {
    if (TableProcess != nullptr) TableProcess->ShowPoints(points);
}

void TRoomDoc::LiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) {
    if (TableProcess != nullptr) TableProcess->ShowLiangPaiQuestionSelect(mode, tick, timeLimit);
}

void TRoomDoc::LiangPaiQuestion(int32_t seat, int32_t kind) {
    if (!SeatInRange(seat, "LiangPaiQuestion")) return;
    if (TableProcess != nullptr) TableProcess->ShowLiangPaiQuestion(seat, kind);
}

void TRoomDoc::LiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) {
    if (TableProcess != nullptr) TableProcess->ShowLiangPaiSelect(value, tick, timeLimit);
}

void TRoomDoc::LiangPaiShown(int32_t seat) {
    if (!SeatInRange(seat, "LiangPaiShown")) return;
    // The flag is kept by view position, not by wire seat.
    OwnedTable->SetPositionFlag(OwnedTable->ViewPosition(seat), 1);
    if (TableProcess != nullptr) TableProcess->ShowLiangPaiAnswer(seat);
    UpdateViews();
}

void TRoomDoc::PopQuestion(int32_t seat, int32_t question) {
    if (!SeatInRange(seat, "PopQuestion")) return;
    if (TableProcess != nullptr) TableProcess->ShowPopQuestion(seat, question);
}

void TRoomDoc::PopAnswer(int32_t seat, int32_t answer) {
    if (!SeatInRange(seat, "PopAnswer")) return;
    if (TableProcess != nullptr) TableProcess->ShowPopAnswer(seat, answer);
}

void TRoomDoc::BasePai(const TCardNoArray& cards) { OwnedTable->SetBaseCards(cards); }

void TRoomDoc::HandShown(int32_t seat, bool show, const TCardNoArray& cards) {
    if (!SeatInRange(seat, "HandShown")) return;
    // The cards are stored either way; hidden hands add the seat to the table's seat list instead
    // of showing.
    OwnedTable->Players(seat).PaiInfo().SetCards(cards);
    if (show) {
        if (TableProcess != nullptr) TableProcess->ShowHandCards(seat, show, cards);
    } else {
        OwnedTable->AddSeat(seat);
    }
}

void TRoomDoc::RoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) {
    if (!SeatInRange(seat, "RoundResult")) return;
    TPaiShiData& data = *OwnedTable;
    data.SetMarkedCard(0);
    data.ClearPositionFlags();
    data.SetResultSeat(seat);
    data.SetResultFlag(kind ? 1 : 0);
    int64_t own = 0;
    int64_t other = 0;
    // One value per seat: a value past the four seats belongs to no team (its view position would
    // wrap onto a seat's).
    const size_t seats = std::min(values.size(), static_cast<size_t>(data.SeatCount()));
    for (size_t i = 0; i < seats; ++i) {
        const int32_t position = data.ViewPosition(static_cast<int32_t>(i));
        (position == 0 || position == 2 ? own : other) += values[i];
    }
    // Scores are the server's small numbers; a sum past the field's range is held at its end.
    auto clamp = [](int64_t v) {
        // For example, a sum of 3000000000 is stored as 2147483647.
        return static_cast<int32_t>(std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                                                      std::min<int64_t>(std::numeric_limits<int32_t>::max(), v)));
    };
    data.SetOwnTeamScore(clamp(own));
    data.SetOtherTeamScore(clamp(other));
    if (final) {
        // A kind result is decided by the result seat's team; otherwise by the sums, with a tie
        // counting as not won (7 against 4 wins).
        if (kind) {
            const int32_t position = data.ViewPosition(seat);
            data.SetOwnTeamWins(position == 0 || position == 2 ? 1 : 0);
        } else {
            data.SetOwnTeamWins(own > other ? 1 : 0);
        }
    }
    if (TableProcess != nullptr) TableProcess->ShowRoundResult(seat, kind, final, values);
}

void TRoomDoc::NoWinner() {
    // As in GameOver, the end lock is taken only when there is a screen to finish.
    if (TableProcess == nullptr) return;
    TakeEndLock();
    TableProcess->ShowNoWinner();
}

void TRoomDoc::ServiceFeeCharged(int64_t fee) {
    const int32_t seats = std::min(OwnedTable->SeatCount(), OwnedTable->PlayerCount());
    // The first pass only checks every seat, so one overflowing subtraction drops the fee for all
    // seats before anything shows or changes.
    for (int32_t seat = 0; seat < seats; ++seat) {
        int64_t result = 0;
        if (__builtin_sub_overflow(OwnedTable->Players(seat).GetMoney(), fee, &result)) {
            DebugLine("ServiceFeeCharged ignored: seat " + std::to_string(seat) + " would overflow");
            return;
        }
    }
    if (TableProcess != nullptr) TableProcess->ShowServiceFee(fee);
    for (int32_t seat = 0; seat < seats; ++seat) {
        TPlayer& player = OwnedTable->Players(seat);
        player.SetMoney(player.GetMoney() - fee);
    }
    RefreshSeats();
}

// ---- missions and the guild ----

void TRoomDoc::MissionData(const std::string& key, const std::string& description, const std::string& condition,
                           const std::string& prizeText, int32_t timeLimit, bool accepted) {
    // Mission data may be null; the panel is shown all the same.
    if (TNewPlayerMissionData* mission = OwnedTable->MissionData) {
        TNPMTaskData& task = mission->CurrentTask;
        task.Key = key;
        task.Description = description;
        task.Condition = condition;
        task.PrizeText = prizeText;
        task.TimeLimit = timeLimit;
        task.Accepted = accepted ? 1 : 0;
        mission->State = accepted ? TNewPlayerMissionData::StateAccepted : TNewPlayerMissionData::StateNone;
    }
    if (TableProcess != nullptr) TableProcess->ShowMissionPanel();
}

void TRoomDoc::MissionEvolved(const std::string&, const std::string& progress, bool pointGained, int32_t remaining,
                              uint32_t stamp) {
    if (TNewPlayerMissionData* mission = OwnedTable->MissionData) {
        mission->CurrentTask.Progress = progress;
        mission->CurrentTask.Remaining = remaining;
        mission->CurrentTask.Stamp = stamp;
    }
    if (TableProcess != nullptr) TableProcess->ShowMissionEvolve(stamp, remaining, pointGained);
}

void TRoomDoc::MissionCompleted(const std::string&, bool success) {
    if (TNewPlayerMissionData* mission = OwnedTable->MissionData) {
        // A failed mission is cleared; the state returns to none either way.
        if (!success) mission->ClearCurrentMission();
        mission->State = TNewPlayerMissionData::StateNone;
    }
    if (TableProcess != nullptr) TableProcess->ShowMissionResult(success);
}

void TRoomDoc::VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                               uint32_t stamp) {
    // By name, not by a wire seat: a spectator's own effect is his too.
    const int32_t seat = OwnedTable->SeatOf(userName);
    // A negative seat means the name was not found at the table.
    if (seat < 0 || seat >= OwnedTable->PlayerCount()) {
        DebugLine("VisualizeEffect ignored: seat " + std::to_string(seat) + " not at this table");
        return;
    }
    const TVisualizeEffectData effect{effectCode, duration, stamp};
    if (seat == OwnedTable->MySeat()) {
        // The own seat's effect goes into the mission data, and is dropped when there is none.
        if (OwnedTable->MissionData != nullptr) OwnedTable->MissionData->OwnEffect = effect;
    } else {
        OwnedTable->Players(seat).SetVisualizeEffect(effect);
    }
    if (TableProcess != nullptr) TableProcess->ShowVisualizeEffect(seat);
}

void TRoomDoc::ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    // The four strings are passed on unchanged.
    if (TableProcess != nullptr) TableProcess->ShowConsortiaInvite(a, b, c, d);
}

// ---- the screen's commands ----

void TRoomDoc::SendServerReplace(const std::string& roomId, int32_t seat, uint8_t flag) {
    // Each Send method hands the screen's choice to the game command sender, whose OnSend delivers
    // it.
    GameCommand->SvrReplace(roomId, seat, flag);
}

void TRoomDoc::SendPass(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                        const std::string& roundText) {
    GameCommand->NullPai(roomId, decidingSeat, ownerSeat, roundText);
}

void TRoomDoc::SendPlayCards(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                             const std::string& roundText, const TCardNoArray& cards) {
    GameCommand->DaPai(roomId, decidingSeat, ownerSeat, roundText, cards);
}

void TRoomDoc::SendLiangPaiQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t choice) {
    GameCommand->LiangPaiQuestionSelect(roomId, ownSeat, choice);
}

void TRoomDoc::SendLiangPaiSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) {
    GameCommand->LiangPaiSelect(roomId, ownSeat, answer);
}

void TRoomDoc::SendPopQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t question) {
    GameCommand->PopQuestionSelect(roomId, ownSeat, question);
}

void TRoomDoc::SendPopAnswerSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) {
    GameCommand->PopAnswerSelect(roomId, ownSeat, answer);
}

void TRoomDoc::SendConsortiaReplyInvite(const std::string& inviter, const std::string& guild,
                                        const std::string& invitee, bool accept) {
    // The guild reply goes through the guild command sender instead.
    ConsortiaCommand->ConsortiaReplyInvite(inviter, guild, invitee, accept);
}

void TRoomDoc::ChangeCursor(int32_t kind) {
    // With no handler set, the request does nothing.
    if (CursorHandler) CursorHandler(kind);
}

}  // namespace morvek
