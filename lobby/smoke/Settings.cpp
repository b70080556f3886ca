/*
 * Initialises the local config and the shared game settings, reads the config file name, frame
 * rate and screen size, then frees both in reverse order.
 */
#include <string>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/SmokeLine.h"

namespace morvek {
namespace {

std::string SettingsLine() {
    InitLocalCfg();
    InitGamePublic();
    const TGamePublic& shared = GamePublic();
    const std::string line = "settings: " + LocalCfgFile()->FileName() + " gives frame rate " +
                             std::to_string(shared.FrameRate) + " and screen " + std::to_string(shared.ScreenWidth) +
                             " x " + std::to_string(shared.ScreenHeight);
    // The line is built before freeing, because it reads through GamePublic and LocalCfgFile.
    FreeGamePublic();
    FreeLocalCfg();
    return line;
}

}  // namespace

MORVEK_SMOKE_LINE(40, SettingsLine);

}  // namespace morvek
