#include "lobby/ProgramMain.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "graphics/CPUInf.h"
#include "lobby/FrmWebBrowser.h"
#include "lobby/PrintedBoxes.h"
#include "lobby/WebPages.h"
#include "lobby/frmLogin.h"
#include "net/DebugWriteLog.h"
#include "net/ExceptionReport.h"
#include "net/MessageBoxDisplay.h"
#include "net/UnitCommInter.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/HiddenWindow.h"
#include "platform/InstanceSignal.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "platform/ProcessSignals.h"
#include "platform/ProgramArguments.h"
#include "platform/SdlX11.h"
#include "platform/TextCase.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayServer.h"
#include "replay/VoxlinReplay.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/SoundManager.h"

namespace morvek {
namespace {

struct TInstance {
    std::unique_ptr<platform::NamedMutex> Mutex;
    bool FirstInstance = false;
    std::string RootFolder;
};

TInstance& Instance() {
    static TInstance instance;
    return instance;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string RunningProgram() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string("morvek");
}

// The crash reporter asks the player through the program's own boxes.
void InstallCrashDialogs() {
    SetCrashDialogs(
        {[](const std::string& caption, const std::string& text) { return MessageDisplay().Confirm(text, caption); },
         [](const std::string& caption, const std::string& text) { MessageDisplay().ShowMessage(text, caption); }});
}

// The unit initialisations, and their finalisations in reverse order.
class TUnits {
public:
    TUnits() {
        // What a failing step leaves half made is finalised too (its flag is set before it runs).
        try {
            InstallDebugWriteLog();
            // An X error other than about a window that went is the error log's, with its date-time.
            platform::SetXErrorLog([](const std::string& line) { WriteCommErrorLog(" " + line); });
            localCfg_ = true;
            InitLocalCfg();
            gamePublic_ = true;
            InitGamePublic();  // reads the loader settings first
            CpuFlags();
            exceptionReport_ = true;
            InstallExceptionReport();
            InstallCrashDialogs();
            InstallMessageBoxDisplay();
            InstallLoginDialog();
            InstallBrowserWindow();
            LoadReplayShareList();
            soundConfig_ = true;
            LoadSoundConfig();
        } catch (...) {
            Finalise();
            throw;
        }
    }
    ~TUnits() { Finalise(); }
    TUnits(const TUnits&) = delete;
    TUnits& operator=(const TUnits&) = delete;

private:
    void Finalise() {
        if (soundConfig_) FreeSoundConfig();
        BrowserWindowOpener().Set({});
        SetLoginDialog({});
        SetDefaultMessageDisplay(nullptr);
        SetCrashDialogs({});
        if (exceptionReport_) RemoveExceptionReport();
        if (gamePublic_) FreeGamePublic();  // and the loader settings
        if (localCfg_) FreeLocalCfg();
        platform::SetXErrorLog({});
        RemoveDebugWriteLog();
        soundConfig_ = exceptionReport_ = gamePublic_ = localCfg_ = false;
    }

    bool localCfg_ = false;
    bool gamePublic_ = false;
    bool exceptionReport_ = false;
    bool soundConfig_ = false;
};

// The wake-ups of second starts: posted to the main window once it exists, kept until then.
class TWakeUps {
public:
    // The listener's thread.
    void Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (loop_ != nullptr)
            loop_->PostMessage(handle_, WM_MAIN_REACTIVATE, 0, 0);
        else
            pending_ = true;
    }
    // The main thread: from now on wake-ups go to handle on loop.
    void Deliver(platform::MessageLoop& loop, platform::WindowHandle handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        loop_ = &loop;
        handle_ = handle;
        if (std::exchange(pending_, false)) loop_->PostMessage(handle_, WM_MAIN_REACTIVATE, 0, 0);
    }
    // Before the loop goes: later wake-ups are dropped.
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        loop_ = nullptr;
    }

private:
    std::mutex mutex_;
    platform::MessageLoop* loop_ = nullptr;
    platform::WindowHandle handle_ = 0;
    bool pending_ = false;
};

// Without a display the SDL window cannot be made: find that out before anything else starts.
bool DisplayAvailable() { return platform::SdlDisplayAvailable(); }

// The UTF-8 text's characters that GBK holds; the rest, and malformed bytes, dropped.
std::string Utf8ArgumentToGbk(std::string_view utf8) {
    std::string result;
    size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || at + length > utf8.size()) {
            ++at;
            continue;
        }
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (size_t i = 1; i < length; ++i) {
            const auto trail = static_cast<unsigned char>(utf8[at + i]);
            if ((trail & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (trail & 0x3F);
        }
        if (!valid) {
            ++at;
            continue;
        }
        at += length;
        const std::string gbk = platform::Utf32ToGbk(std::u32string(1, code));
        // A character GBK lacks comes back as "?".
        if (gbk == "?" && code != U'?') continue;
        result += gbk;
    }
    return result;
}

// Screens name their descriptions, pictures and sounds relative to the working folder, which a
// launcher sets to the program's own: a start from anywhere else gets the same, for its length.
class TProgramWorkingFolder {
public:
    explicit TProgramWorkingFolder(const std::string& folder) {
        std::error_code error;
        previous_ = std::filesystem::current_path(error);
        if (error || folder.empty()) return;
        std::filesystem::current_path(platform::Paths::Resolve(folder), error);
        if (error)
            platform::DebugOutput("The program folder cannot be the working folder: " + error.message());
        else
            changed_ = true;
    }
    ~TProgramWorkingFolder() {
        std::error_code error;
        if (changed_) std::filesystem::current_path(previous_, error);
    }
    TProgramWorkingFolder(const TProgramWorkingFolder&) = delete;
    TProgramWorkingFolder& operator=(const TProgramWorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
    bool changed_ = false;
};

// The folder of the game's files: the program file's own, unless it holds no picture package and
// the folder the program is started in does (a client built elsewhere, started in the player's
// game folder).
std::string ChooseProgramFolder() {
    const std::string& own = platform::Paths::ProgramFolder();
    if (platform::Paths::FileExists(own + kPicturePackage)) return own;
    std::error_code error;
    std::string working = std::filesystem::current_path(error).string();
    if (error || working.empty()) return own;
    if (working.back() != '/') working += '/';
    return platform::Paths::FileExists(working + kPicturePackage) ? working : own;
}

// The boxes on the run's loop and, unless a test gave its own, its frame timers.
TMessageBoxHost BoxHostOn(platform::MessageLoop& loop, platform::MultimediaTimer& timers) {
    TMessageBoxHost host = MessageBoxHost();
    host.Loop = &loop;
    if (host.Timer == nullptr || host.Timer == &platform::SystemMultimediaTimer()) host.Timer = &timers;
    return host;
}

// A box of the program's own look (the package may be what failed) on the loop, told in the error
// log first. A termination request answers it, as it closes the main form otherwise. Nothing here
// is an exception of the program: no crash report is made.
void TellStartupFailure(platform::MessageLoop& loop, const std::string& logLine, const std::string& text) {
    WriteCommErrorLog(logLine);
    const platform::TerminationSignalWatcher signals([&loop](int) { loop.Quit(); });
    TMessageBoxHost host = MessageBoxHost();
    const bool ownLook = std::exchange(host.OwnLook, true);
    SetMessageBoxHost(host);
    try {
        MessageDisplay().ShowMessage(text, kMessageBoxCaption);
    } catch (const std::exception& e) {
        platform::DebugOutput(text);
        platform::DebugOutput(std::string("The box cannot be shown: ") + e.what());
    }
    host = MessageBoxHost();
    host.OwnLook = ownLook;
    SetMessageBoxHost(host);
}

// The program cannot run without its pictures: the error log keeps the path, the player is told
// which file to reinstall, and the run ends before anything logs on.
void TellDamagedInstall(platform::MessageLoop& loop, const std::string& package) {
    TellStartupFailure(loop, " Package Error cannot mount:" + package,
                       DamagedInstallText(platform::Utf8ToGbk(package)));
}

// A unit that could not start (its settings unreadable, say): told as the damaged install is, on a
// loop of its own, before the run ends.
void TellUnitsFailure(const TProgramOptions& options, const std::string& error) {
    InstallDebugWriteLog();
    InstallMessageBoxDisplay();
    {
        platform::MessageLoop loop(options.Form.Clock ? *options.Form.Clock : platform::SystemClock());
        platform::LoopMultimediaTimer timers(loop, platform::SystemClock());
        const TMessageBoxHost previousHost = SetMessageBoxHost(BoxHostOn(loop, timers));
        TellStartupFailure(loop, " Startup Error " + error, StartupFailureText(error));
        SetMessageBoxHost(previousHost);
    }
    SetDefaultMessageDisplay(nullptr);
    RemoveDebugWriteLog();
}

// Settings that cannot be saved (a full disk, a folder the program may not write): every failed
// write goes to the error log, and the player hears of it once a run. The box opens from a posted
// message, since a write may fail inside a destructor, where no nested loop may run.
class TSettingsWriteNotice {
public:
    explicit TSettingsWriteNotice(platform::MessageLoop& loop)
        : window_(
              [](platform::Message& message) {
                  if (message.Msg == kShowNotice)
                      MessageDisplay().ShowMessage(kSettingsNotSavedText, kMessageBoxCaption);
              },
              &loop),
          previous_(SetLocalCfgWriteFailed([this](const std::string& error) { Failed(error); })) {}
    ~TSettingsWriteNotice() { SetLocalCfgWriteFailed(std::move(previous_)); }
    TSettingsWriteNotice(const TSettingsWriteNotice&) = delete;
    TSettingsWriteNotice& operator=(const TSettingsWriteNotice&) = delete;

private:
    static constexpr uint32_t kShowNotice = platform::WM_APP_FIRST;

    void Failed(const std::string& error) {
        WriteCommErrorLog(" LocalCfg Error " + error);
        if (!told_) told_ = window_.Post(kShowNotice, 0, 0);
    }

    platform::HiddenWindow window_;
    TLocalCfgWriteFailed previous_;
    bool told_ = false;
};

// With "IsWriteReplayFile" on, the replay recorder and player while it lives.
class TReplayServerRun {
public:
    TReplayServerRun() { InitReplayServer(); }
    ~TReplayServerRun() { FreeReplayServer(); }
    TReplayServerRun(const TReplayServerRun&) = delete;
    TReplayServerRun& operator=(const TReplayServerRun&) = delete;
};

// The client's run from its main form to the end of the loop.
void RunMainForm(platform::MessageLoop& loop, platform::LoopMultimediaTimer& frameTimers, TWakeUps& wakeUps,
                 const TProgramOptions& options) {
    const TSettingsWriteNotice settingsNotice(loop);
    // The watcher only posts to the form's window; a post after it has gone is dropped.
    std::unique_ptr<platform::TerminationSignalWatcher> signals;
    TMainFormHooks hooks = options.Form;
    if (!hooks.Screen)
        hooks.Screen = [&frameTimers](platform::Window& window) -> std::unique_ptr<AbstractScreen> {
            return std::make_unique<VQScreen>(window, platform::SystemClock(), frameTimers);
        };
    hooks.WindowCreated = [&, created = hooks.WindowCreated](TfrmMain& form) {
        const platform::WindowHandle handle = form.Handle();
        signals = std::make_unique<platform::TerminationSignalWatcher>(
            [&loop, handle](int) { loop.PostMessage(handle, WM_MAIN_CLOSE, 0, WM_MAIN_CLOSE); });
        if (created) created(form);
        wakeUps.Deliver(loop, handle);
    };
    {
        TfrmMain form(loop, hooks);
        if (options.FormCreated) options.FormCreated(form);
        if (!form.Closed()) loop.Run();
    }
    // A page still open when the run ended (a SIGTERM while it showed) goes with its loop,
    // not at the process's exit after the loop and the engine.
    FreeBrowserWindows();
}

}  // namespace

std::string StartupFailureText(const std::string& error) { return "程序无法启动：" + error; }

std::string DamagedInstallText(const std::string& fileName) {
    return "程序文件“" + fileName + "”已损坏或丢失，请重新安装游戏！";
}

std::vector<std::string> CommandLineToArguments(int argc, const char* const* argv, bool& headless) {
    headless = false;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (i > 0 && arg == kHeadlessOption) {
            headless = true;
            continue;
        }
        args.push_back(Utf8ArgumentToGbk(arg));
    }
    return args;
}

std::string GetRootFolder(const std::string& programPath) {
    const size_t slash = programPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : programPath.substr(0, slash);
    if (platform::UpperAsciiGbk(FileNameOf(programPath)) != kRootProgramName) {
        const size_t parent = folder.rfind('/');
        folder = parent == std::string::npos ? std::string() : folder.substr(0, parent);
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

const std::string& GetRootFolder() { return Instance().RootFolder; }

void AddFlashPluginSwitch(TCommandLineSwitches& switches, const std::string& rootFolder) {
    if (switches.count(kFlashPathSwitch) != 0 || switches.count(kTypeSwitch) != 0) return;
    switches[kFlashPathSwitch] = rootFolder + kFlashPluginFile;
}

bool SingleInstanceDecision(bool helperProcess, bool firstInstance) { return !helperProcess && firstInstance; }

bool IsHelperCommandLine(const std::vector<std::string>& arguments) {
    for (size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i].rfind(std::string("--") + kTypeSwitch + "=", 0) == 0) return true;
    return false;
}

bool StartSingleInstanceAndCef(const std::string& programPath) {
    TInstance& instance = Instance();
    instance.Mutex = platform::NamedMutex::OpenOrCreate(platform::UpperAsciiGbk(FileNameOf(programPath)));
    // Without a lock file the starts cannot be told apart: this one goes on as the client, after it
    // has tried to wake a running one (and only one process of the user can listen).
    if (!instance.Mutex) platform::DebugOutput("The instance mutex could not be opened");
    instance.FirstInstance = !instance.Mutex || instance.Mutex->IsFirstInstance();
    // The platform's folders lie around the game's files, wherever the program file is.
    instance.RootFolder = GetRootFolder(platform::Paths::ProgramFolder() + FileNameOf(programPath));
    // The engine starts with the first page; it only learns where its cache goes.
    try {
        platform::WebRuntime().Prepare(instance.RootFolder + "Cache");
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("The browser runtime cannot be prepared: ") + e.what());
    }
    return SingleInstanceDecision(IsHelperCommandLine(platform::ProgramArguments()), instance.FirstInstance);
}

bool WakeRunningClient(const std::string& className, const std::function<void(uint32_t)>& sleep, int peerWaitMs) {
    for (int attempt = 0; attempt < kWakeAttempts; ++attempt) {
        if (attempt > 0) sleep(kWakeRetryMs);
        if (platform::Signal(className, WM_MAIN_REACTIVATE, peerWaitMs)) return true;
    }
    platform::DebugOutput("The running client did not answer the wake-up");
    return false;
}

void FinishSingleInstance() {
    Instance().Mutex.reset();
    Instance().FirstInstance = false;
    Instance().RootFolder.clear();
}

int ProgramMain(TProgramOptions options) {
    if (!options.Headless && !DisplayAvailable()) {
        std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        return kNoDisplayStatus;
    }
    platform::SetWindowBackend(options.Headless ? platform::WindowBackend::Null : platform::WindowBackend::Sdl);
    // Headless no box can be seen: each is written out instead.
    const TScopedPrintedBoxes printedBoxes(options.Headless);
    if (options.ProgramPath.empty()) options.ProgramPath = RunningProgram();
    const platform::Paths::ScopedProgramFolder programFolder(ChooseProgramFolder());
    const TProgramWorkingFolder workingFolder(platform::Paths::ProgramFolder());

    std::unique_ptr<TUnits> units;
    try {
        units = std::make_unique<TUnits>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvek: %s\n", e.what());
        TellUnitsFailure(options, e.what());
        return kStartupErrorStatus;
    }

    const std::function<void(uint32_t)> sleep = options.Form.Sleep ? options.Form.Sleep : [](uint32_t ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    if (!StartSingleInstanceAndCef(options.ProgramPath)) {
        // Another start holds the instance: it is woken (it may not listen yet), this one shows nothing.
        if (!IsHelperCommandLine(platform::ProgramArguments()))
            WakeRunningClient(options.WindowClassName, sleep, options.PeerWaitMs);
        FinishSingleInstance();
        return 0;
    }
    // A client started under another file name holds another lock but the same window class.
    if (platform::Signal(options.WindowClassName, WM_MAIN_REACTIVATE, options.PeerWaitMs)) {
        FinishSingleInstance();
        return 0;
    }
    bool mounted = false;
    {
        // A full-screen switch is given back however the run ends.
        const platform::DisplayRestoreGuard displayGuard;
        // Listening comes before anything slow; a wake-up that comes before the window is kept for it.
        TWakeUps wakeUps;
        std::unique_ptr<platform::InstanceListener> listener;
        try {
            listener = platform::Listen(
                options.WindowClassName,
                [&wakeUps](uint32_t message) {
                    if (message == WM_MAIN_REACTIVATE) wakeUps.Take();
                },
                options.PeerWaitMs);
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("A second start cannot reach this client: ") + e.what());
        }
        if (options.Listening) options.Listening();
        const std::string package = platform::Paths::ProgramFolder() + kPicturePackage;
        mounted = MountPackage(package);
        {
            platform::MessageLoop loop(options.Form.Clock ? *options.Form.Clock : platform::SystemClock());
            // The screens' frame timers, on the system's time as before, run in the loop's own
            // sleep: one wake-up a frame, no timer thread waking to post to it.
            platform::LoopMultimediaTimer frameTimers(loop, platform::SystemClock());
            struct TForget {
                TWakeUps& wakeUps;
                ~TForget() { wakeUps.Forget(); }
            } forget{wakeUps};
            const TMessageBoxHost previousHost = SetMessageBoxHost(BoxHostOn(loop, frameTimers));
            if (mounted) {
                // The player's replay timer is a window timer of this loop: the recorder and the
                // player live as long as the loop does.
                const TReplayServerRun replays;
                RunMainForm(loop, frameTimers, wakeUps, options);
            } else {
                TellDamagedInstall(loop, package);
            }
            SetMessageBoxHost(previousHost);
        }
        listener.reset();
        UnmountPackages();
    }
    FinishSingleInstance();
    return mounted ? 0 : kStartupErrorStatus;
}

}  // namespace morvek
