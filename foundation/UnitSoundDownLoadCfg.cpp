/*
 * Finds two configuration files, reads a "SoundVersion" number from each and compares them.
 * CheckSoundUpdate uses the "IsDownLoading" value in the loader file as a guard, and writes it
 * before starting the download thread so a second call does not start another.
 */
#include "foundation/UnitSoundDownLoadCfg.h"

#include "foundation/Convert.h"
#include "foundation/DownLoadSoundThread.h"
#include "foundation/LoaderCfg.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

double ReadVersion(const std::string& file, const std::string& section) {
    // Both the "0" default and the StrToFloatDef fallback make a missing or unreadable version 0.
    return StrToFloatDef(ReadIniValue(file, section, "SoundVersion", "0"), 0);
}

}  // namespace

std::string PlatformParentFolder() {
    const std::string& folder = platform::Paths::ProgramFolder();
    // The folder ends with "/": "/opt/game/bin/" becomes "/opt/game/bin", whose last "/" gives
    // "/opt/game/"; for "/" the stripped text is empty and "/" is returned.
    const std::string withoutSlash = folder.substr(0, folder.size() - 1);
    const size_t previous = withoutSlash.rfind('/');
    return previous == std::string::npos ? folder : withoutSlash.substr(0, previous + 1);
}

std::string ModelsFile() { return PlatformParentFolder() + "Q_Models.vol"; }

std::string SoundLoaderCfgFile() { return platform::Paths::ProgramFolder() + "SoundLoaderCfg.vol"; }

double AnnouncedSoundVersion() { return ReadVersion(ModelsFile(), GameCode); }

double InstalledSoundVersion() { return ReadVersion(SoundLoaderCfgFile(), kLoaderCfgSection); }

void CheckSoundUpdate(platform::Process& process) {
    const std::string state = SoundLoaderCfgFile();
    if (IsDownLoading(state)) return;
    const double announced = AnnouncedSoundVersion();
    // Starts only on a strictly newer version; an equal version does nothing.
    if (!(announced > InstalledSoundVersion())) return;
    // The flag goes in before the thread starts, so a call made meanwhile returns at the guard.
    SetDownLoading(state, "1");
    StartDownLoadSoundThread(announced, process);
}

}  // namespace morvek
