#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/Method.h"
#include "net/InRoomDoc_Base.h"
#include "table/CardType.h"
#include "table/Disposer.h"

namespace morvek {

class AbstractScreen;
class TPaiShiData;

// The commands the table screen sends through its document: the common ones first, then this
// game's actions. The two lock slots of the common part do nothing here; the generic lock and
// unlock act on the dispatcher.
class IPaiRoomListener : public IPaiRoomListener_Base {
public:
    virtual void SendServerReplace(const std::string& roomId, int32_t seat, uint8_t flag) = 0;
    virtual void SendPass(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                          const std::string& roundText) = 0;
    virtual void SendPlayCards(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                               const std::string& roundText, const TCardNoArray& cards) = 0;
    virtual void SendLiangPaiQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t choice) = 0;
    virtual void SendLiangPaiSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) = 0;
    virtual void SendPopQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t question) = 0;
    virtual void SendPopAnswerSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) = 0;
    virtual void SendConsortiaReplyInvite(const std::string& inviter, const std::string& guild,
                                          const std::string& invitee, bool accept) = 0;
    // 1 the hand cursor over a mission button, 0 the normal cursor.
    virtual void ChangeCursor(int32_t kind) = 0;
    virtual void Reserved1() {}
    virtual void Reserved2() {}
};

class IPaiRoomScreen;
// The table screen has ended (its settlement or continue button); it is freed later by the document.
using TPaiRoomFinishEvent = Method<void(IPaiRoomScreen*)>;

// The table screen as its document drives it: one call per change of the table, its start, its
// end callback and its two views.
class IPaiRoomScreen {
public:
    virtual ~IPaiRoomScreen() = default;

    virtual IPaiRoomProcess_Base* PlayView() = 0;
    virtual IRoomWaitProcess_Base* WaitView() = 0;
    virtual void SetFinishEvent(TPaiRoomFinishEvent event) = 0;
    virtual void Start() = 0;
    virtual void SetDocInterface(IPaiRoomListener* listener) = 0;
    // The round's end is on screen: its settlement, or a drawn game's continue button.
    virtual bool RoundEndShown() const { return false; }

    virtual void ShowDeal() = 0;
    virtual void ShowDun(int32_t seat, int32_t count, const TCardNoArray& cards) = 0;
    virtual void ShowMoneyChanges(const TXiaYuDataArray& changes) = 0;
    virtual void EnableTurn(int32_t decidingSeat, int32_t ownerSeat, bool mustPlay,
                            const TJustHitSetArray& allowed) = 0;
    virtual void ShowPlayedCards(int32_t seat, const TCardNoArray& cards) = 0;
    virtual void ShowPass(int32_t seat) = 0;
    virtual void ClearPlayedCards() = 0;
    virtual void ShowAchievement(int32_t seat, int32_t value, bool grew) = 0;
    virtual void ShowCardCountHint(int32_t seat, int32_t kind, int32_t value) = 0;
    virtual void ShowPoints(int32_t points) = 0;
    virtual void ShowLiangPaiQuestionSelect(int32_t mode, uint32_t tick, int64_t timeLimit) = 0;
    virtual void ShowLiangPaiQuestion(int32_t seat, int32_t kind) = 0;
    virtual void ShowLiangPaiSelect(int32_t value, uint32_t tick, int64_t timeLimit) = 0;
    virtual void ShowLiangPaiAnswer(int32_t seat) = 0;
    virtual void ShowPopQuestion(int32_t seat, int32_t question) = 0;
    virtual void ShowPopAnswer(int32_t seat, int32_t answer) = 0;
    virtual void ShowHandCards(int32_t seat, bool show, const TCardNoArray& cards) = 0;
    virtual void ShowRoundResult(int32_t seat, bool kind, bool final, const TIntegerArray& values) = 0;
    virtual void ShowNoWinner() = 0;
    virtual void ShowServiceFee(int64_t fee) = 0;
    virtual void ShowMissionPanel() = 0;
    virtual void ShowMissionEvolve(uint32_t stamp, int32_t remaining, bool pointGained) = 0;
    virtual void ShowMissionResult(bool success) = 0;
    virtual void ShowVisualizeEffect(int32_t seat) = 0;
    virtual void ShowConsortiaInvite(const std::string& a, const std::string& b, const std::string& c,
                                     const std::string& d) = 0;
    virtual void RefreshSeats() = 0;
    // Runs the settlement; the screen ends through its finish callback.
    virtual void FinishGame() = 0;
};

// Makes a table screen for the owner (the main form), the screen, the table data and the hall's
// delay probe.
using TPaiRoomScreenFactory = std::function<std::unique_ptr<IPaiRoomScreen>(VObject* owner, AbstractScreen* screen,
                                                                            TPaiShiData* data, TTestDelay* probe)>;

}  // namespace morvek
