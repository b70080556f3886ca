// morvek_demo <morvek> <demo folder> <scripts folder> [--headless] [arguments for the client...]
//
// The demo of `make run`: plays the scripted hall server (tools/scripts/demo/hall.script) and then
// the main server (main.script, "{hall-port}" replaced) on loopback and points the demo folder's
// LocalCfg.vol at the main one. On a desktop it starts the program from the demo folder (the
// stand-in set's program folder) and waits for it. With --headless it runs the client here on the
// null window, plays the chain through by itself (logs on, takes the first server, sits out the
// round the scripted seats play, leaves the hall with Ctrl+Shift+Alt+O, leaves the refreshed list)
// and prints a line for each step it reaches, saving the screen of each as a PNG under screens/.
// Either way it prints what the scripts flagged and returns the client's status (1 for a flag).
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "lobby/LoginProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmMain.h"
#include "net/ProcessCtrl.h"
#include "platform/CodePage.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProfileIni.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/InRoomDoc.h"
#include "table/SoundManager.h"
#include "tools/GameServer.h"
#include "tools/ImageEncoders.h"

namespace {

using namespace morvek;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WithHallPort(std::string text, int port) {
    const std::string key = "{hall-port}";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), std::to_string(port));
    return text;
}

void SavePng(const platform::NullWindow& window, const std::string& file) {
    PngSpec spec;
    spec.Width = window.ClientWidth();
    spec.Height = window.ClientHeight();
    spec.ColorType = 2;
    spec.Rows.reserve(static_cast<size_t>(spec.Width) * spec.Height * 3);
    for (const uint32_t pixel : window.FrontBuffer()) {
        spec.Rows.push_back(static_cast<uint8_t>(pixel >> 16));
        spec.Rows.push_back(static_cast<uint8_t>(pixel >> 8));
        spec.Rows.push_back(static_cast<uint8_t>(pixel));
    }
    std::ofstream(file, std::ios::binary) << EncodePng(spec);
}

// Nobody is there to answer a box: each is printed and answered OK.
class PrintedBoxes final : public IMessageDisplay {
public:
    void ShowMessage(const std::string& text, const std::string&) override { Print(text); }
    bool Confirm(const std::string& text, const std::string&) override { return Print(text); }
    void ShowTimedMessage(const std::string& text, uint32_t) override { Print(text); }
    bool ShowTimedConfirm(const std::string& text, uint32_t, bool) override { return Print(text); }

private:
    static bool Print(const std::string& text) {
        std::cout << "  (box: " << platform::GbkToUtf8(text) << ")" << std::endl;
        return true;
    }
};

// The client of this process on the null window: frames of 40 ms on a fake clock, the servers'
// messages waited for in between.
class HeadlessDemo {
public:
    explicit HeadlessDemo(const std::string& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_ + "screens");
        platform::SetNullDisplaySize(1024, 768);
        SetMessageBoxHost(TMessageBoxHost{&loop_, &clock_, &timer_, nullptr});
        SetLoginDialog([](const std::string&, std::string& user, std::string& password) {
            user = "demo";
            password = "demo";
            return true;
        });
    }

    int Run() {
        TMainFormHooks hooks;
        hooks.Clock = &clock_;
        hooks.Sleep = [](uint32_t) {};
        hooks.DisplayModes = &modes_;
        hooks.Login.Clock = &clock_;
        hooks.Login.Doc.Clock = &clock_;
        hooks.Refresh.Clock = &clock_;
        hooks.Hall.Clock = &clock_;
        hooks.Screen = [this](platform::Window& window) {
            window_ = static_cast<platform::NullWindow*>(&window);
            return std::make_unique<VQScreen>(window, clock_, timer_);
        };
        form_ = std::make_unique<TfrmMain>(loop_, hooks);
        bool ok = Step("logged on", [&] { return form_->LoginProcess() == nullptr && form_->ServerList() != nullptr; });
        ok =
            ok && Step(
                      "servers listed", [&] { return form_->ServerList()->GetServerList() != nullptr; }, "server-list");
        if (ok) form_->ServerList()->ChooseServer(form_->StoredData().Servers.front().Name);
        ok =
            ok && Step(
                      "hall entered", [&] { return form_->Hall() != nullptr && form_->Hall()->Initialised(); }, "hall");
        ok = ok && Step(
                       "table dealt",
                       [&] { return form_->Room() != nullptr && form_->Room()->Table().Started != 0 && Frames(75); },
                       "table");
        ok = ok && Step("round over", [&] { return form_->Room() == nullptr; });
        ok = ok && Step(
                       "back in the hall", [&] { return form_->Hall() != nullptr && Frames(25); }, "hall-again");
        if (ok) {
            const uint8_t keys = platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt;
            window_->Input().KeyDown('O', keys);
            window_->Input().KeyUp('O', keys);
        }
        ok = ok && Step("servers listed again", [&] {
                 return form_->Hall() == nullptr && form_->RefreshDoc() == nullptr && form_->ServerList();
             });
        if (ok) form_->ServerList()->ExitClick();
        ok = ok && Step("left the game", [&] { return form_->Closed(); });
        form_.reset();
        FreeMusicManager();
        FreeSoundManager();
        return ok ? 0 : 1;
    }

private:
    // True once `count` frames have passed since the last call that returned true.
    bool Frames(int count) { return ++waited_ >= count ? (waited_ = 0, true) : false; }

    bool Step(const char* line, const std::function<bool()>& done, const char* screen = nullptr) {
        for (int frame = 0; frame < 5000; ++frame) {
            if (done()) {
                std::cout << line << std::endl;
                if (screen != nullptr && window_ != nullptr)
                    SavePng(*window_, folder_ + "screens/" + std::string(screen) + ".png");
                return true;
            }
            if (frame % 4 == 0) {
                bool expired = false;
                platform::HiddenWindow guard([&](platform::Message& m) { expired = m.Msg == platform::WM_TIMER; });
                guard.SetTimer(1, platform::kMinTimerIntervalMs);
                loop_.RunModal([&] { return expired; });
            }
            loop_.ProcessMessages();
            if (form_->Closed() && !done()) break;
            clock_.Advance(40);
            timer_.FireAll();
            form_->Screen()->RunFrame();
            loop_.ProcessMessages();
        }
        std::cout << "stopped before: " << line << std::endl;
        return done();
    }

    std::string folder_;
    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_;
    platform::RecordingDisplayModes modes_;
    std::unique_ptr<TfrmMain> form_;
    platform::NullWindow* window_ = nullptr;
    int waited_ = 0;
};

// A Ctrl+C or a termination of the demo ends the client too: the spawn gives it a session of its own,
// out of the terminal's reach.
class SignalForwarder {
public:
    SignalForwarder() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    ~SignalForwarder() {
        if (thread_.joinable()) {
            pthread_kill(thread_.native_handle(), SIGTERM);
            thread_.join();
        }
    }
    void Forward(pid_t child) {
        thread_ = std::thread([this, child] {
            int signal = 0;
            sigwait(&signals_, &signal);
            std::lock_guard lock(mutex_);
            if (!childEnded_) kill(child, SIGTERM);
        });
    }
    void ChildEnded() {
        std::lock_guard lock(mutex_);
        childEnded_ = true;
    }

private:
    sigset_t signals_;
    std::mutex mutex_;
    bool childEnded_ = false;
    std::thread thread_;
};

int RunDesktop(const std::string& morvek, const std::string& folder, const std::vector<std::string>& args,
               SignalForwarder& forwarder) {
    // The program's folder is where it finds the picture package: it runs from the demo folder.
    const std::string program = folder + "morvek";
    std::error_code error;
    std::filesystem::remove(program, error);
    std::filesystem::create_hard_link(morvek, program, error);
    if (error) std::filesystem::copy_file(morvek, program, std::filesystem::copy_options::overwrite_existing);
    // The spawn puts the program itself in front of the arguments.
    platform::HostProcess processes;
    const pid_t pid = processes.Spawn(program, args, folder);
    if (pid < 0) {
        std::cerr << "morvek_demo: cannot start " << program << "\n";
        return 2;
    }
    forwarder.Forward(pid);
    const int status = processes.Wait(pid);
    forwarder.ChildEnded();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// How far a server's script got, once the client has ended: a block being played gets a moment to
// see the end of its connection; a server waiting for a connection has none to come.
void ReportUnplayed(const char* name, tools::GameServer& server) {
    const bool ended = server.WaitFor(server.Playing() ? std::chrono::seconds(2) : std::chrono::seconds(0));
    if (!ended || server.BlocksStarted() < server.BlockCount())
        std::cout << "morvek_demo: " << name << " stopped before block " << server.BlocksStarted() + 1 << " of "
                  << server.BlockCount() << " (the client did not come to it)" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: morvek_demo <morvek> <demo folder> <scripts folder> [--headless] [arguments...]\n";
        return 2;
    }
    // Absolute: the headless run changes into the demo folder before it reads the settings there.
    const auto absolute = [](const char* path) { return std::filesystem::absolute(path).lexically_normal().string(); };
    const std::string morvek = absolute(argv[1]);
    std::string folder = absolute(argv[2]);
    if (folder.back() != '/') folder += '/';
    const std::string scripts = absolute(argv[3]) + "/";
    bool headless = false;
    std::vector<std::string> args;
    for (int i = 4; i < argc; ++i) {
        if (std::string(argv[i]) == "--headless")
            headless = true;
        else
            args.push_back(argv[i]);
    }
    try {
        // On a desktop, before the servers' threads exist: they inherit the blocked signals, only the
        // forwarder takes them. Headless, the client is this process and a Ctrl+C ends it as usual.
        std::optional<SignalForwarder> forwarder;
        if (!headless) forwarder.emplace();
        tools::GameServer hall(ReadFile(scripts + "hall.script"), std::chrono::minutes(30));
        tools::GameServer main(WithHallPort(ReadFile(scripts + "main.script"), hall.Port()), std::chrono::minutes(30));
        const std::string cfg = folder + "LocalCfg.vol";
        platform::ProfileIni::WriteString(cfg, "general", "HostAddress", "127.0.0.1");
        platform::ProfileIni::WriteString(cfg, "general", "HostPort", std::to_string(main.Port()));
        if (platform::ProfileIni::ReadString(cfg, "general", "UserName", "").empty())
            platform::ProfileIni::WriteString(cfg, "general", "UserName", "demo");
        int status = 0;
        if (headless) {
            // No desktop session, so no sound card to play on: the sound goes to SDL's dummy driver
            // (unless the caller chose one) instead of a screen of audio errors.
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            // The client's settings and package, as the program's start-up reads them.
            platform::Paths::ScopedProgramFolder programFolder(folder);
            std::filesystem::current_path(folder);
            InitLocalCfg();
            InitGamePublic();
            LoadSoundConfig();
            PrintedBoxes boxes;
            IMessageDisplay* previous = SetMessageDisplay(&boxes);
            MountPackage(folder + "MORVEK_PIC.pak");
            status = HeadlessDemo(folder).Run();
            SetMessageDisplay(previous);
            UnmountPackages();
            FreeSoundConfig();
            FreeGamePublic();
            FreeLocalCfg();
        } else {
            status = RunDesktop(morvek, folder, args, *forwarder);
            ReportUnplayed("main.script", main);
            ReportUnplayed("hall.script", hall);
        }
        for (tools::GameServer* server : {&main, &hall}) {
            for (const std::string& flag : server->Flags()) {
                std::cerr << "script flag: " << flag << "\n";
                status = status == 0 ? 1 : status;
            }
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "morvek_demo: " << e.what() << "\n";
        return 2;
    }
}
