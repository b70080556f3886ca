/*
 * Finds a replay launch among the program arguments, serves its game id, reply id and the id's "_"
 * parts, and loads the replay share list from a file beside the program. Launch parses the
 * arguments lazily into a static state that every getter reads, and parses again whenever the
 * platform's argument generation changes. The share list is a second static that only
 * LoadReplayShareList fills.
 */
#include "replay/VoxlinReplay.h"

#include <unistd.h>

#include <string_view>

#include "foundation/CommonTool.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "platform/TextLines.h"

namespace morvek {
namespace {

constexpr std::string_view kGameIdMarker = "Qi_Ju_ID=";
constexpr std::string_view kReplyIdMarker = "Reply_ID=";
constexpr size_t kGameIdBytes = 80;
constexpr size_t kReplyIdBytes = 40;
constexpr size_t kGameIdPartBytes = 20;
constexpr int kGameIdParts = 6;
constexpr int kShareReadAttempts = 10;
constexpr unsigned kShareReadPauseMs = 20;

struct LaunchState {
    bool parsed = false;
    uint64_t generation = 0;
    std::string gameId;
    std::string replyId;
};

// The value after the word's first nine characters (the marker's length), as the launcher sends it.
std::string WordValue(const std::string& word, size_t maxBytes) {
    // A word no longer than the marker has no value and yields an empty string, which
    // IsReplayLaunch treats as no launch.
    if (word.size() <= kGameIdMarker.size()) return {};
    return std::string(CutGbk(std::string_view(word).substr(kGameIdMarker.size()), maxBytes));
}

const LaunchState& Launch() {
    static LaunchState state;
    // The cached result stands until the argument set changes; a new generation resets every field
    // before parsing, so ids from an earlier set never survive.
    if (state.parsed && state.generation == platform::ProgramArgumentsGeneration()) return state;
    state = LaunchState{};
    state.parsed = true;
    state.generation = platform::ProgramArgumentsGeneration();
    const auto& args = platform::ProgramArguments();
    // Index 0 is skipped; only the first argument holding both markers is split, and the loop
    // stops there even if its values turn out empty.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.find(kGameIdMarker) == std::string::npos || arg.find(kReplyIdMarker) == std::string::npos) continue;
        std::string rest = arg;
        const std::string first = FetchToken(rest, "&");
        const std::string second = FetchToken(rest, "&");
        state.gameId = WordValue(first, kGameIdBytes);
        state.replyId = WordValue(second, kReplyIdBytes);
        break;
    }
    return state;
}

platform::StringList& ShareList() {
    static platform::StringList list;
    return list;
}

}  // namespace

bool IsReplayLaunch() {
    const LaunchState& state = Launch();
    return !state.gameId.empty() && !state.replyId.empty();
}

std::string GetReplayGameId() { return IsReplayLaunch() ? Launch().gameId : std::string(); }

std::string GetReplayReplyId() { return IsReplayLaunch() ? Launch().replyId : std::string(); }

// Always yields six entries. Whether another "_" follows is checked before each word is taken, so
// the word without one is the last taken and the rest stay empty: "a_b_c" gives "a", "b", "c", "",
// "", "".
std::vector<std::string> SplitReplayGameId() {
    std::vector<std::string> parts;
    std::string rest = GetReplayGameId();
    bool more = !rest.empty();
    for (int i = 0; i < kGameIdParts; ++i) {
        if (!more) {
            parts.emplace_back();
            continue;
        }
        more = rest.find('_') != std::string::npos;
        parts.emplace_back(CutGbk(FetchToken(rest, "_"), kGameIdPartBytes));
    }
    return parts;
}

void LoadReplayShareList() {
    platform::StringList& list = ShareList();
    // Cleared first so a missing or unreadable file leaves an empty list rather than the previous
    // one.
    list.Clear();
    const std::string& folder = platform::Paths::ProgramFolder();
    std::string file = folder + "ReplayShare.vol";
    if (!platform::Paths::FileExists(folder + "QMR.exe")) file = folder + "../ReplayShare.vol";
    if (!platform::Paths::FileExists(file)) return;
    std::string bytes;
    // Up to ten reads 20 ms apart; a vanished file ends at once, any other failure is retried, and
    // the last failure gives up with the list empty.
    for (int attempt = 0; attempt < kShareReadAttempts; ++attempt) {
        if (attempt > 0) usleep(kShareReadPauseMs * 1000);
        const platform::FileRead read = platform::ReadFileContents(platform::Paths::Resolve(file), bytes);
        if (read == platform::FileRead::Missing) return;
        if (read == platform::FileRead::Ok) break;
        if (attempt + 1 == kShareReadAttempts) return;
    }
    for (const auto& line : platform::SplitTextLines(bytes)) {
        if (!platform::TrimBlanks(line.Text).empty()) list.Add(std::string(line.Text));
    }
}

const platform::StringList& ReplayShareList() { return ShareList(); }

}  // namespace morvek
