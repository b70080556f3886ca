#pragma once

#include <cstdint>
#include <string>

// The new-player mission record the hall and the table share.
namespace morvek {

// Time limit of a mission without one.
constexpr int32_t kNoTimeLimit = -1;

struct TNPMTaskData {
    std::string Key;
    std::string Description;
    std::string Condition;
    std::string Progress;
    std::string PrizeText;
    int32_t TimeLimit = 0;  // milliseconds; -1 = no limit
    int32_t Remaining = 0;  // milliseconds left when Stamp was taken
    uint32_t Stamp = 0;     // tick count at which Remaining arrived
    uint8_t Accepted = 0;
    bool operator==(const TNPMTaskData&) const = default;
};

struct TPrizeData {
    std::string Key;
    std::string PrizeCode;
    std::string Description;
    int32_t Value = 0;
    uint32_t Stamp = 0;
    bool operator==(const TPrizeData&) const = default;
};

struct TVisualizeEffectData {
    std::string EffectCode;
    int32_t Duration = 0;  // milliseconds
    uint32_t StartTick = 0;
    bool operator==(const TVisualizeEffectData&) const = default;
};

class TNewPlayerMissionData {
public:
    enum : uint8_t { StateNone = 0, StateOffered = 1, StateAccepted = 2, StatePrizeWaiting = 3 };

    TNPMTaskData CurrentTask;
    TPrizeData Prize;
    TVisualizeEffectData OwnEffect;
    uint8_t State = StateNone;

    // Empties the three records; State is the caller's.
    void Clear();
    // Empties the current mission; the caller sets State.
    void ClearCurrentMission();
};

}  // namespace morvek
