/*
 * Builds the loader's command line from the game code and the version and hands it to ShellOpen,
 * either directly or on a detached thread that is never joined.
 */
#include "foundation/DownLoadSoundThread.h"

#include <thread>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "foundation/UnitSoundDownLoadCfg.h"

namespace morvek {

void RunSoundLoader(double version, platform::Process& process) {
    const std::string code = GameCode;
    ShellOpen(PlatformParentFolder() + "Q_Loader.exe",
              "Sound \"" + code + "\" \"" + code + "\\SoundLoaderCfg.vol\" \"" + FloatToStr(version) + "\"", process);
}

void StartDownLoadSoundThread(double version, platform::Process& process) {
    // The thread holds process by reference, so the caller's object must outlive the launch.
    std::thread([version, &process] { RunSoundLoader(version, process); }).detach();
}

}  // namespace morvek
