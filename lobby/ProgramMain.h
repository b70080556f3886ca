#pragma once

// The program entry: becomes the running client, wakes the one already running, or ends as one of
// the browser runtime's helper processes.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lobby/frmMain.h"
#include "platform/InstanceSignal.h"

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
// Also the status of a run that ends because its picture package cannot be mounted.
constexpr int kStartupErrorStatus = 1;

// What the player is told when the package at that path cannot be mounted: the program's files are
// damaged or missing and want reinstalling.
std::string DamagedInstallText(const std::string& fileName);
// What the player is told when the start fails before the package is mounted.
std::string StartupFailureText(const std::string& error);
// What the player is told, once a run, when a setting cannot be saved.
constexpr char kSettingsNotSavedText[] = "游戏设置无法保存，请检查磁盘空间和程序文件夹的写入权限。";

// The platform's root folder for a program at this path: the program's folder when the file is
// named "QMR.EXE" (any case), else the folder above it; always ending in "/".
std::string GetRootFolder(const std::string& programPath);
// The root folder of this run (set by StartSingleInstanceAndCef, empty before).
const std::string& GetRootFolder();

// The switches of a command line the browser runtime is about to process (name -> value).
using TCommandLineSwitches = std::map<std::string, std::string>;
// Adds the plug-in path under the root folder unless the line names one or is a helper's ("type").
void AddFlashPluginSwitch(TCommandLineSwitches& switches, const std::string& rootFolder);

// Whether this process goes on as the client: it holds the instance mutex and is no helper of the
// browser runtime.
bool SingleInstanceDecision(bool helperProcess, bool firstInstance);
// A helper process of the browser runtime: its command line carries "--type=...".
bool IsHelperCommandLine(const std::vector<std::string>& arguments);

// The instance mutex of the program file's upper-cased name, the root folder, the runtime told its
// cache folder under the root (it starts with the first page); then SingleInstanceDecision.
// programPath: the program file.
bool StartSingleInstanceAndCef(const std::string& programPath);
// A start that does not hold the instance: the running client may still be on its way to listening,
// so the wake-up is tried kWakeAttempts times, sleep(kWakeRetryMs) apart. True when one was taken.
constexpr int kWakeAttempts = 50;
constexpr uint32_t kWakeRetryMs = 100;
bool WakeRunningClient(const std::string& className, const std::function<void(uint32_t)>& sleep,
                       int peerWaitMs = platform::kInstancePeerWaitMs);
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
    // How long a start waits for the running client to answer its wake-up, and the client for a
    // signal's bytes (tests on a loaded machine give a longer bound).
    int PeerWaitMs = platform::kInstancePeerWaitMs;
    // Form.Sleep also spaces a second start's wake-up attempts.
    TMainFormHooks Form;
    // Called once the client listens for second starts, before it mounts the package and makes its window.
    std::function<void()> Listening;
    // Called with the form once it exists (tests close it or look at it); the loop runs after.
    std::function<void(TfrmMain&)> FormCreated;
};

// The whole run; returns the process's exit status. The program folder is the program file's, or
// the folder the run is started in when only that one holds the picture package. A package that
// cannot be mounted, or a unit that cannot start, is told in a box of the program's own look and
// written to the error log, and the run ends there (kStartupErrorStatus). Each
// settings write that fails goes to the error log; the first of the run is told in a box.
int ProgramMain(TProgramOptions options);

}  // namespace morvek
