#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/Disposer_Hall.h"

// The new-player mission messages: a mission offered, accepted, progressing, ended, its prize, and
// the timed portrait effect. Stamps are the tick counts at which the dispatcher received a message,
// so a remaining time R stamped S ends at tick S + R.
namespace morvek {

// The documents (hall and table) as the mission table calls them.
class INewPlayerMissionDisposerDoc {
public:
    virtual ~INewPlayerMissionDisposerDoc() = default;
    virtual void MissionData(const std::string& key, const std::string& description, const std::string& condition,
                             const std::string& prizeText, int32_t timeLimit, bool accepted) = 0;
    virtual void MissionSpan(const std::string& key, const std::string& text, bool flag) = 0;
    virtual void MissionAccepted(const std::string& key, bool accepted) = 0;
    virtual void MissionEvolved(const std::string& key, const std::string& progress, bool pointGained,
                                int32_t remaining, uint32_t stamp) = 0;
    virtual void MissionCompleted(const std::string& key, bool success) = 0;
    virtual void MissionPrize(const std::string& key, const std::string& description, const std::string& prizeCode,
                              int32_t value, uint32_t stamp) = 0;
    virtual void MissionGetPrize(const std::string& key) = 0;
    // No message calls it; kept in its place for the documents that implement the interface.
    virtual void MissionReserved() {}
    virtual void VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                                 uint32_t stamp) = 0;
};

class INewPlayerMissionListener;

// The hall screen: takes every mission call the hall document passes on.
class INPMHallProcess : public INewPlayerMissionDisposerDoc {
public:
    virtual void SetMissionListener(INewPlayerMissionListener* listener) = 0;
};

// What the hall screen asks of the hall document.
class INewPlayerMissionListener {
public:
    virtual ~INewPlayerMissionListener() = default;
    virtual void SendMissionAccept(const std::string& key, bool accept) = 0;
    virtual void SendPrizeReply(const std::string& key) = 0;
    // The hand cursor while the mouse is over a mission button.
    virtual void SetHandCursor(bool on) = 0;
};

// Every name waits only for group lock A; a generic lock lets them through.
class TNewPlayerMissionDisposer : public TDisposerBase {
public:
    TNewPlayerMissionDisposer(IMsgRegister* dispatcher, INewPlayerMissionDisposerDoc* doc)
        : TDisposerBase(dispatcher), Doc(doc) {}
    ~TNewPlayerMissionDisposer() override { Doc = nullptr; }

    void RegisterHandlers() override;

private:
    void DoMission(const std::vector<std::string>& fields, uint32_t tick);
    void DoMissionSpan(const std::vector<std::string>& fields, uint32_t tick);
    void DoMissionAccept(const std::vector<std::string>& fields, uint32_t tick);
    void DoMissionEvolve(const std::vector<std::string>& fields, uint32_t tick);
    void DoMissionComplete(const std::vector<std::string>& fields, uint32_t tick);
    void DoMissionPrize(const std::vector<std::string>& fields, uint32_t tick);
    void DoMissionGetPrize(const std::vector<std::string>& fields, uint32_t tick);
    void DoVisualizeEffect(const std::vector<std::string>& fields, uint32_t tick);

    INewPlayerMissionDisposerDoc* Doc;
};

}  // namespace morvek
