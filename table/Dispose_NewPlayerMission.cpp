/*
 * Maps the new-player mission message names to handlers in lock group A. Each handler reads its
 * fields by index and passes them to the document. The handlers for progress, prize and effect
 * also pass the receive tick, so the document can turn remaining times into end ticks.
 */
#include "table/Dispose_NewPlayerMission.h"

#include "foundation/Convert.h"

namespace morvek {
namespace {

// Only the number 1 counts as true; 0, 2 or -1 are false.
bool IsNumberOne(const std::vector<std::string>& fields, size_t index) {
    return TDisposerBase::FieldInt(fields, index) == 1;
}

}  // namespace

// Registers Name under lock group A, bound to the handler on this disposer.
#define MORVEK_REGISTER_A(Name, Handler) \
    RegisterGroupA(Name, TDisposeProc::Of<&TNewPlayerMissionDisposer::Handler>(this))

void TNewPlayerMissionDisposer::RegisterHandlers() {
    MORVEK_REGISTER_A("[s_New_Player_Mission]", DoMission);
    // The server spells this name so.
    MORVEK_REGISTER_A("[s_New_Player_Missiont_Span]", DoMissionSpan);
    MORVEK_REGISTER_A("[s_New_Player_Mission_Accept]", DoMissionAccept);
    MORVEK_REGISTER_A("[s_New_Player_Mission_Evolve]", DoMissionEvolve);
    MORVEK_REGISTER_A("[s_New_Player_Mission_Complete]", DoMissionComplete);
    MORVEK_REGISTER_A("[s_New_Player_Mission_Prize]", DoMissionPrize);
    MORVEK_REGISTER_A("[s_New_Player_Mission_Get_Prize]", DoMissionGetPrize);
    MORVEK_REGISTER_A("[s_Visualize_Effect]", DoVisualizeEffect);
}

#undef MORVEK_REGISTER_A

void TNewPlayerMissionDisposer::DoMission(const std::vector<std::string>& f, uint32_t) {
    // A time limit that is not a number counts as 0; the field itself must be there.
    int32_t timeLimit = 0;
    try {
        timeLimit = FieldInt(f, 4);
    } catch (const EConvertError&) {
    }
    // Field 5 must be exactly 1 for the mission to count as accepted.
    const bool accepted = IsNumberOne(f, 5);
    Doc->MissionData(Field(f, 0), Field(f, 1), Field(f, 2), Field(f, 3), timeLimit, accepted);
}

void TNewPlayerMissionDisposer::DoMissionSpan(const std::vector<std::string>& f, uint32_t) {
    Doc->MissionSpan(Field(f, 0), Field(f, 1), FieldIsOne(f, 2));
}

void TNewPlayerMissionDisposer::DoMissionAccept(const std::vector<std::string>& f, uint32_t) {
    const bool accepted = IsNumberOne(f, 1);
    Doc->MissionAccepted(Field(f, 0), accepted);
}

// Field 3 is the remaining time. The receive tick goes with it as the stamp.
void TNewPlayerMissionDisposer::DoMissionEvolve(const std::vector<std::string>& f, uint32_t tick) {
    const bool gained = IsNumberOne(f, 2);
    const int32_t remaining = FieldInt(f, 3);
    Doc->MissionEvolved(Field(f, 0), Field(f, 1), gained, remaining, tick);
}

void TNewPlayerMissionDisposer::DoMissionComplete(const std::vector<std::string>& f, uint32_t) {
    const bool success = IsNumberOne(f, 1);
    Doc->MissionCompleted(Field(f, 0), success);
}

void TNewPlayerMissionDisposer::DoMissionPrize(const std::vector<std::string>& f, uint32_t tick) {
    // Field 3 is the prize value. The tick goes on as the stamp.
    const int32_t value = FieldInt(f, 3);
    Doc->MissionPrize(Field(f, 0), Field(f, 1), Field(f, 2), value, tick);
}

void TNewPlayerMissionDisposer::DoMissionGetPrize(const std::vector<std::string>& f, uint32_t) {
    Doc->MissionGetPrize(Field(f, 0));
}

void TNewPlayerMissionDisposer::DoVisualizeEffect(const std::vector<std::string>& f, uint32_t tick) {
    // The effect length is passed with the receive tick, so the document can work out when it
    // ends.
    const int32_t duration = FieldInt(f, 2);
    Doc->VisualizeEffect(Field(f, 0), Field(f, 1), duration, tick);
}

}  // namespace morvek
