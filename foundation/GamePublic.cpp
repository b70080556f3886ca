#include "foundation/GamePublic.h"

#include <algorithm>
#include <string>

#include "foundation/Convert.h"
#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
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

// A size text the reading never reached is empty: that is 0, not a start-up error.
int32_t SizeOf(const std::string& text) { return text.empty() ? 0 : StrToInt(text); }

}  // namespace

TGamePublic& GamePublic() { return TheGamePublicState().values; }

void InitGamePublic() {
    GamePublicState& state = TheGamePublicState();
    if (state.initialised) return;
    state.initialised = true;
    InitLoaderCfg();
    state.values.ScreenWidth = SizeOf(LocalCfg().ScreenWidth);
    state.values.ScreenHeight = SizeOf(LocalCfg().ScreenHeight);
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
