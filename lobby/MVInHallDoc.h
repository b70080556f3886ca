#pragma once

#include <memory>
#include <string>

#include "foundation/Method.h"
#include "lobby/InHallDoc.h"
#include "table/ClientCommand_NewPlayerMission.h"
#include "table/Dispose_NewPlayerMission.h"

namespace morvek {

// The main form's cursor switch: the hand cursor while on.
using THallCursorCallback = Method<void(bool on)>;

// The hall document the main form makes: the hall with the new-player missions, whose messages
// fill the model's mission record and reach the screen's mission panels, and whose answers go out
// through the hall connection.
class TMVInHallDoc : public THallDoc, public INewPlayerMissionDisposerDoc, public INewPlayerMissionListener {
public:
    TMVInHallDoc(VObject* owner, AbstractScreen* screen, const TtagMainServerData& logon, const std::string& gameCode,
                 THallViewFactory factory, THallDocHooks hooks = {});
    ~TMVInHallDoc() override;

    void SetCursorCallback(THallCursorCallback callback) { cursor_ = callback; }

    void ReleaseView() override;
    IHallProcess* CreateHallView(VObject* owner) override;
    void HandListenerToView() override;
    // The mission handlers are taken back before the hall's.
    void ResumeHall() override;

    TNewPlayerMissionDisposer* MissionDisposer() const { return missionDisposer_.get(); }
    INPMHallProcess* MissionView() const { return missionView_; }

    // INewPlayerMissionDisposerDoc
    void MissionData(const std::string& key, const std::string& description, const std::string& condition,
                     const std::string& prizeText, int32_t timeLimit, bool accepted) override;
    void MissionSpan(const std::string& key, const std::string& text, bool flag) override;
    void MissionAccepted(const std::string& key, bool accepted) override;
    void MissionEvolved(const std::string& key, const std::string& progress, bool pointGained, int32_t remaining,
                        uint32_t stamp) override;
    void MissionCompleted(const std::string& key, bool success) override;
    void MissionPrize(const std::string& key, const std::string& description, const std::string& prizeCode,
                      int32_t value, uint32_t stamp) override;
    void MissionGetPrize(const std::string& key) override;
    void VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                         uint32_t stamp) override;

    // INewPlayerMissionListener
    void SendMissionAccept(const std::string& key, bool accept) override;
    void SendPrizeReply(const std::string& key) override;
    void SetHandCursor(bool on) override;

private:
    TNewPlayerMissionData& Mission() { return *Data().Mission; }

    std::unique_ptr<TNewPlayerMissionDisposer> missionDisposer_;
    std::unique_ptr<TNewPlayerMissionCommand> missionCommand_;
    INPMHallProcess* missionView_ = nullptr;
    THallCursorCallback cursor_;
};

}  // namespace morvek
