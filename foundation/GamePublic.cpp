#include "foundation/GamePublic.h"

#include <algorithm>
#include <string>

#include "foundation/Convert.h"
#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

struct GamePublicState {
    TGamePublic values;
    bool initialised = false;
};

GamePublicState& TheGamePublicState() {
    static GamePublicState state;
    return state;
}

// A size text the reading never reached is empty, and one that is no number is mistyped: both are
// 0, as for a missing key (the latter with a debug line), not a start-up error.
int32_t SizeOf(const char* key, const std::string& text) {
    if (text.empty()) return 0;
    try {
        return StrToInt(text);
    } catch (const EConvertError& e) {
        platform::DebugOutput(std::string("LocalCfg: \"") + key + "\" takes its default 0: " + e.what());
        return 0;
    }
}

}  // namespace

TGamePublic& GamePublic() { return TheGamePublicState().values; }

void InitGamePublic() {
    GamePublicState& state = TheGamePublicState();
    if (state.initialised) return;
    state.initialised = true;
    InitLoaderCfg();
    state.values.ScreenWidth = SizeOf("ScreenWidth", LocalCfg().ScreenWidth);
    state.values.ScreenHeight = SizeOf("ScreenHeight", LocalCfg().ScreenHeight);
    if (LocalCfg().fps > 0) state.values.FrameRate = std::min(LocalCfg().fps, kMaxFrameRate);
}

void FreeGamePublic() {
    TheGamePublicState() = GamePublicState();
    FreeLoaderCfg();
}

platform::CursorHandle LoadHandCursor() {
    return platform::LoadCursorFile(platform::Paths::ProgramFolder() + kHandCursorFile);
}

platform::CursorHandle LoadHuatongCursor() {
    if (const platform::CursorHandle cursor =
            platform::LoadCursorFile(platform::Paths::ProgramFolder() + kHuatongCursorFile))
        return cursor;
    return LoadHandCursor();
}

}  // namespace morvek
