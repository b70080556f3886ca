#pragma once

#include "platform/Process.h"

namespace morvek {

// Starts the platform loader one folder up:
//   Q_Loader.exe Sound "MORVEK" "MORVEK\SoundLoaderCfg.vol" "<version>"
// and waits for nothing. A failed launch leaves a debug line; "IsDownLoading" stays as it is,
// because the loader owns it.
void RunSoundLoader(double version, platform::Process& process);

// RunSoundLoader on a detached thread.
void StartDownLoadSoundThread(double version, platform::Process& process);

}  // namespace morvek
