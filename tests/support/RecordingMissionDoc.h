/*
 * Records the new-player mission handler calls and holds the mission messages, each paired with
 * the line it should produce. RecordingMissionDoc formats through CallRecorder like the hall docs.
 * kMissionRows lets a test feed each message's field text in and compare the recorded line with
 * the row's call. Stamps in those calls are the tick at which the message was received.
 */
#pragma once

#include <cstdint>
#include <string>

#include "table/Dispose_NewPlayerMission.h"
#include "tests/support/RecordingHallDocs.h"

namespace morvek::test {

// Every mission call as one line, as CallRecorder writes them; stamps as unsigned numbers.
class RecordingMissionDoc final : public INewPlayerMissionDisposerDoc, public CallRecorder {
public:
    void MissionData(const std::string& key, const std::string& description, const std::string& condition,
                     const std::string& prizeText, int32_t timeLimit, bool accepted) override {
        Record("MissionData", key, description, condition, prizeText, timeLimit, accepted);
    }
    void MissionSpan(const std::string& key, const std::string& text, bool flag) override {
        Record("MissionSpan", key, text, flag);
    }
    void MissionAccepted(const std::string& key, bool accepted) override { Record("MissionAccepted", key, accepted); }
    void MissionEvolved(const std::string& key, const std::string& progress, bool pointGained, int32_t remaining,
                        uint32_t stamp) override {
        // int64_t holds every uint32_t value and matches a Text overload exactly, whereas the bare
        // stamp would be ambiguous. The braces reject any narrowing, and the stamp prints as its
        // unsigned number.
        Record("MissionEvolved", key, progress, pointGained, remaining, int64_t{stamp});
    }
    void MissionCompleted(const std::string& key, bool success) override { Record("MissionCompleted", key, success); }
    void MissionPrize(const std::string& key, const std::string& description, const std::string& prizeCode,
                      int32_t value, uint32_t stamp) override {
        Record("MissionPrize", key, description, prizeCode, value, int64_t{stamp});
    }
    void MissionGetPrize(const std::string& key) override { Record("MissionGetPrize", key); }
    void VisualizeEffect(const std::string& userName, const std::string& effectCode, int32_t duration,
                         uint32_t stamp) override {
        Record("VisualizeEffect", userName, effectCode, duration, int64_t{stamp});
    }
};

// One message, its field text and the line the recorder must produce for it. Tests compare the
// line as a whole string.
struct MissionRow {
    const char* name;
    // For example, "k1\r2/5\r1\r60000" for the evolve message. In the expected calls, "1" and "0"
    // appear as true and false.
    const char* fields;  // after the name, CR-separated
    // Stamps are the receiving tick, not fields of the text. The evolve call ends "|60000|1000",
    // where 60000 comes from the text and 1000 from the tick.
    const char* call;    // received at tick 1000
};

// Every mission message, a field text and its call; the loopback script sends the same texts.
inline const MissionRow kMissionRows[] = {
    {"[s_New_Player_Mission]", "k1\rdesc\rcond\rprize\r3725000\r1", "MissionData(k1|desc|cond|prize|3725000|true)"},
    {"[s_New_Player_Missiont_Span]", "k1\rtext\r1", "MissionSpan(k1|text|true)"},
    {"[s_New_Player_Mission_Accept]", "k1\r1", "MissionAccepted(k1|true)"},
    {"[s_New_Player_Mission_Evolve]", "k1\r2/5\r1\r60000", "MissionEvolved(k1|2/5|true|60000|1000)"},
    {"[s_New_Player_Mission_Complete]", "k1\r0", "MissionCompleted(k1|false)"},
    {"[s_New_Player_Mission_Prize]", "k1\rwell done\r01_500\r7", "MissionPrize(k1|well done|01_500|7|1000)"},
    {"[s_New_Player_Mission_Get_Prize]", "k1", "MissionGetPrize(k1)"},
    {"[s_Visualize_Effect]", "bob\rPig_1\r5000", "VisualizeEffect(bob|Pig_1|5000|1000)"},
};

}  // namespace morvek::test
