#pragma once

// The program entry: becomes the running client, wakes the one already running, or ends as one of
// the browser runtime's helper processes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lobby/frmMain.h"

namespace morvek {

// A second start posts this to the running client's main window, which restores itself.
constexpr uint32_t WM_MAIN_REACTIVATE = 0xA005;
// The class name of the main window, by which a second start finds the running client.
constexpr char kMainWindowClassName[] = "Morvek Program ClassName";
constexpr char kPicturePackage[] = "MORVEK_PIC.pak";
// The program file name under which the program folder itself is the platform's root folder.
constexpr char kRootProgramName[] = "QMR.EXE";
constexpr char kFlashPathSwitch[] = "ppapi-flash-path";
constexpr char kTypeSwitch[] = "type";
constexpr char kFlashPluginFile[] = "dcef3\\plugins\\Pepper\\pepflashplayer.dll";
constexpr char kNoDisplayMessage[] = "morvek: no display available; run it in a desktop session or with --headless";
constexpr int kNoDisplayStatus = 2;
constexpr int kStartupErrorStatus = 1;

// The platform's root folder for a program at this path: the program's folder when the file is
// named "QMR.EXE" (any case), else the folder above it; always ending in "/".
std::string GetRootFolder(const std::string& programPath);
// The root folder of this run (set by StartSingleInstanceAndCef, empty before).
const std::string& GetRootFolder();

// The switches of a command line the browser runtime is about to process (name -> value).
using TCommandLineSwitches = std::map<std::string, std::string>;
// Adds the plug-in path under the root folder unless the line names one or is a helper's ("type").
void AddFlashPluginSwitch(TCommandLineSwitches& switches, const std::string& rootFolder);

// Whether this process goes on as the client: the runtime said it is the browser process, or it
// did not (a helper, or the runtime failed) but this is the first instance.
bool SingleInstanceDecision(bool browserProcess, bool runtimeFailed, bool firstInstance);

// The instance mutex of the program file's upper-cased name, the root folder, the runtime started
// with its cache under the root folder; then SingleInstanceDecision. programPath: the program file.
bool StartSingleInstanceAndCef(const std::string& programPath);
// Closes the instance mutex and clears the root folder.
void FinishSingleInstance();

constexpr char kHeadlessOption[] = "--headless";

// The command line (UTF-8, as the session gives it) as the program's GBK arguments: characters GBK
// cannot hold and bytes that are not UTF-8 are dropped; "--headless" is taken out and reported.
std::vector<std::string> CommandLineToArguments(int argc, const char* const* argv, bool& headless);

// What a run is made of; empty members take the real services.
struct TProgramOptions {
    bool Headless = false;
    std::string ProgramPath;  // the running program file when empty
    // The name a second start finds the running client by (tests give their own).
    std::string WindowClassName = kMainWindowClassName;
    TMainFormHooks Form;
    // Called with the form once it exists (tests close it or look at it); the loop runs after.
    std::function<void(TfrmMain&)> FormCreated;
};

// The whole run; returns the process's exit status.
int ProgramMain(TProgramOptions options);

}  // namespace morvek
