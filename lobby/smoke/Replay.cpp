/*
 * Sets the program arguments to a replay query string, then reports IsReplayLaunch and the parts
 * SplitReplayGameId returns, joined by spaces.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "platform/ProgramArguments.h"
#include "replay/VoxlinReplay.h"

namespace morvek {
namespace {

std::string ReplayLaunchLine() {
    // The arguments are set before either call below reads them and stay alive until
    // ReplayLaunchLine returns.
    platform::ScopedProgramArguments args({"morvek", "Qi_Ju_ID=A_B_C_100_E_6&Reply_ID=xyz"});
    std::string parts;
    for (const std::string& part : SplitReplayGameId()) parts += (parts.empty() ? "" : " ") + part;
    return std::string("replay launch: ") + (IsReplayLaunch() ? "yes" : "no") + ", game id parts " + parts;
}

}  // namespace

MORVEK_SMOKE_LINE(81, ReplayLaunchLine);

}  // namespace morvek
