#pragma once

#include <string>
#include <vector>

#include "platform/StringList.h"

// What a replay launch passes on the command line: one parameter "Qi_Ju_ID=<game id>&Reply_ID=<id>".
namespace morvek {

// True when a program argument holds both markers with non-empty values; the first argument that
// holds both decides. Parsed once per set of program arguments.
bool IsReplayLaunch();
// The game id (at most 80 bytes) and the reply id (at most 40), empty without a launch.
std::string GetReplayGameId();
std::string GetReplayReplyId();
// The game id's first six "_" words, each at most 20 bytes, in the order of the replay record:
// id part 1, 2, 3, the table value, id part 5, id part 6. Missing words are empty.
std::vector<std::string> SplitReplayGameId();

// Reads the share list: the program folder's "ReplayShare.vol" when "QMR.exe" lies beside the
// program, else the parent folder's. Non-blank lines only; a missing file leaves it empty.
void LoadReplayShareList();
const platform::StringList& ReplayShareList();

}  // namespace morvek
