/*
 * The hall document extended with new-player missions. Mission messages come from the disposer,
 * which is registered on the hall's dispatcher; they update the mission record reached through
 * Data() and are then passed to the mission view when one exists. The player's answers leave
 * through the mission command, whose send event goes to the hall connection's manager. The view
 * pointer is set by CreateHallView and cleared by ReleaseView, so every forwarding handler first
 * checks it for null.
 */
#include "lobby/MVInHallDoc.h"

#include "net/UnitCommManager.h"
#include "platform/TextCase.h"

namespace morvek {

TMVInHallDoc::TMVInHallDoc(VObject* owner, AbstractScreen* screen, const TtagMainServerData& logon,
                           const std::string& gameCode, THallViewFactory factory, THallDocHooks hooks)
    : THallDoc(owner, screen, logon, gameCode, std::move(factory), hooks) {
    // The disposer gets this object through its mission-document interface; it is made after the
    // base constructor, so Dispatcher() and Manager() are already built.
    missionDisposer_ =
        MakeDisposer<TNewPlayerMissionDisposer>(Dispatcher(), static_cast<INewPlayerMissionDisposerDoc*>(this));
    missionCommand_ = std::make_unique<TNewPlayerMissionCommand>();
    missionCommand_->OnSend = TSendEvent::Of<&VCommManager::Send>(Manager());
}

TMVInHallDoc::~TMVInHallDoc() {
    // Everything is released inside one try so the destructor never throws: the view goes first,
    // then the command, then the disposer.
    try {
        TMVInHallDoc::ReleaseView();
        missionCommand_.reset();
        missionDisposer_.reset();
    } catch (...) {
    }
}

void TMVInHallDoc::ReleaseView() {
    // Cleared before the base releases the view, so the mission handlers stop forwarding to it.
    missionView_ = nullptr;
    THallDoc::ReleaseView();
}

IHallProcess* TMVInHallDoc::CreateHallView(VObject* owner) {
    // The one object is both the hall process returned to the base and the mission view kept here.
    IHallView* view = NewHallProcess(owner, Screen);
    missionView_ = view;
    return view;
}

void TMVInHallDoc::HandListenerToView() {
    THallDoc::HandListenerToView();
    // The mission listener is handed over only when a mission view was made.
    if (missionView_ != nullptr) missionView_->SetMissionListener(this);
}

void TMVInHallDoc::ResumeHall() {
    missionDisposer_->Reregister();
    THallDoc::ResumeHall();
}

void TMVInHallDoc::MissionData(const std::string& key, const std::string& description, const std::string& condition,
                               const std::string& prizeText, int32_t timeLimit, bool accepted) {
    TNPMTaskData& task = Mission().CurrentTask;
    task.Key = key;
    task.Description = description;
    task.Condition = condition;
    task.PrizeText = prizeText;
    task.TimeLimit = timeLimit;
    task.Accepted = accepted ? 1 : 0;
    // Offered when not yet accepted; a later MissionAccepted(false) sets None, not Offered.
    Mission().State = accepted ? TNewPlayerMissionData::StateAccepted : TNewPlayerMissionData::StateOffered;
    if (missionView_ != nullptr) missionView_->MissionData(key, description, condition, prizeText, timeLimit, accepted);
}

void TMVInHallDoc::MissionSpan(const std::string& key, const std::string& text, bool flag) {
    if (missionView_ != nullptr) missionView_->MissionSpan(key, text, flag);
}

void TMVInHallDoc::MissionAccepted(const std::string& key, bool accepted) {
    Mission().CurrentTask.Accepted = accepted ? 1 : 0;
    Mission().State = accepted ? TNewPlayerMissionData::StateAccepted : TNewPlayerMissionData::StateNone;
    if (missionView_ != nullptr) missionView_->MissionAccepted(key, accepted);
}

void TMVInHallDoc::MissionEvolved(const std::string& key, const std::string& progress, bool pointGained,
                                  int32_t remaining, uint32_t stamp) {
    TNPMTaskData& task = Mission().CurrentTask;
    task.Progress = progress;
    task.Remaining = remaining;
    task.Stamp = stamp;
    if (missionView_ != nullptr) missionView_->MissionEvolved(key, progress, pointGained, remaining, stamp);
}

void TMVInHallDoc::MissionCompleted(const std::string& key, bool success) {
    // A failed mission clears the current task and a successful one keeps it; the state returns to
    // None either way.
    if (!success) Mission().ClearCurrentMission();
    Mission().State = TNewPlayerMissionData::StateNone;
    if (missionView_ != nullptr) missionView_->MissionCompleted(key, success);
}

void TMVInHallDoc::MissionPrize(const std::string& key, const std::string& description, const std::string& prizeCode,
                                int32_t value, uint32_t stamp) {
    TPrizeData& prize = Mission().Prize;
    prize.Key = key;
    prize.Description = description;
    prize.PrizeCode = prizeCode;
    prize.Value = value;
    prize.Stamp = stamp;
    // The prize stays waiting until MissionGetPrize sets the state back to None.
    Mission().State = TNewPlayerMissionData::StatePrizeWaiting;
    if (missionView_ != nullptr) missionView_->MissionPrize(key, description, prizeCode, value, stamp);
}

void TMVInHallDoc::MissionGetPrize(const std::string& key) {
    Mission().State = TNewPlayerMissionData::StateNone;
    if (missionView_ != nullptr) missionView_->MissionGetPrize(key);
}

void TMVInHallDoc::VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                                   uint32_t stamp) {
    // The hall shows only the player's own portrait.
    if (!platform::SameTextGbk(userName, Data().UserName)) return;
    // Stored only after the GBK case-insensitive name check, so another player's effect never
    // changes the record.
    Mission().OwnEffect = {effectCode, duration, stamp};
    if (missionView_ != nullptr) missionView_->VisualizeEffect(userName, effectCode, duration, stamp);
}

void TMVInHallDoc::SendMissionAccept(const std::string& key, bool accept) {
    missionCommand_->SendMissionAccept(key, accept);
}

void TMVInHallDoc::SendPrizeReply(const std::string& key) { missionCommand_->SendPrizeReply(key); }

void TMVInHallDoc::SetHandCursor(bool on) {
    // With no callback set, the cursor request is dropped.
    if (cursor_) cursor_(on);
}

}  // namespace morvek
