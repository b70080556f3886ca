/*
 * Resets the mission record's parts to defaults; State is left to callers.
 */
#include "net/NewPlayerMissionData.h"

namespace morvek {

void TNewPlayerMissionData::Clear() {
    CurrentTask = {};
    Prize = {};
    OwnEffect = {};
}

void TNewPlayerMissionData::ClearCurrentMission() { CurrentTask = {}; }

}  // namespace morvek
