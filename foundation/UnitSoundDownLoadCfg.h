#pragma once

#include <string>

#include "platform/Process.h"

// The sound-pack updater: when the platform's model list announces a newer sound pack than the
// one installed, mark the update as running and start the platform loader to fetch it.
namespace morvek {

constexpr char GameCode[] = "MORVEK";

// The folder above the program folder ("/" stays "/").
std::string PlatformParentFolder();
// Parent folder + "Q_Models.vol": section GameCode, key "SoundVersion".
std::string ModelsFile();
// Program folder + "SoundLoaderCfg.vol": "General"/"SoundVersion" and "IsDownLoading".
std::string SoundLoaderCfgFile();

// Versions are numbers; a missing file or a text that is no number reads 0.
double AnnouncedSoundVersion();
double InstalledSoundVersion();

// After the login: nothing while "IsDownLoading" is "1"; otherwise, when the announced version is
// newer, writes "IsDownLoading" = "1" and starts the loader on a detached thread. The process
// starter must outlive that thread.
void CheckSoundUpdate(platform::Process& process = platform::HostProcesses());

}  // namespace morvek
