// morvek_soak <demo folder> <scripts folder> [cycles] [warm-up cycles] [--no-teardown]
//
// A long session of one client, as `make soak` runs it: the demo's scripted servers and the
// client of this process on the null window, headless, through `cycles` (default 200) cycles of
// the demo's chain: the first server is chosen, the hall entered, the table dealt and played, the
// player back in the hall, the hall left for the refreshed list (the hall script and the main
// script's refresh are played once a cycle). After each cycle it prints the resident size and the
// live heap (glibc's count of the bytes in use); after the warm-up (default 20 cycles) and at the
// end it prints both again with the growth a cycle between them. The servers run in a child
// process so that their records of what the client sent do not count. Returns 1 when a step was
// not reached or a script flagged something. With --no-teardown it ends at once after the last
// cycle, so that a heap profiler reports what the client still holds then as not freed.
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "lobby/LoginProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmMain.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/ProfileIni.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/InRoomDoc.h"
#include "table/SoundManager.h"
#include "tools/GameServer.h"

namespace {

using namespace morvek;

// The child process that plays the scripts.
pid_t serversPid = -1;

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

// The script's blocks (one connection each) from the `first`-th on repeated `times` times.
std::string RepeatBlocks(const std::string& script, size_t first, int times) {
    std::vector<std::string> blocks(1);
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        if (line == "---")
            blocks.emplace_back();
        else
            blocks.back() += line + "\n";
    }
    if (first >= blocks.size()) throw std::runtime_error("the script has no block to repeat");
    std::string result;
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (int n = 0; n < (i >= first ? times : 1); ++n) result += (result.empty() ? "" : "---\n") + blocks[i];
    }
    return result;
}

struct Memory {
    double residentMiB = 0;
    int64_t heapBytes = 0;
};

Memory Measure() {
    Memory m;
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    m.residentMiB = double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    const struct mallinfo2 info = mallinfo2();
    m.heapBytes = static_cast<int64_t>(info.uordblks + info.hblkhd);
    return m;
}

void PrintGrowth(const char* what, const Memory& from, const Memory& to, int cycles) {
    std::printf("%s: resident %.1f -> %.1f MiB, live heap %lld -> %lld bytes, %+.0f bytes a cycle over the last %d\n",
                what, from.residentMiB, to.residentMiB, static_cast<long long>(from.heapBytes),
                static_cast<long long>(to.heapBytes), cycles > 0 ? double(to.heapBytes - from.heapBytes) / cycles : 0.0,
                cycles);
    std::fflush(stdout);
}

// Nobody answers a box: each is answered OK, silently (a soak would print thousands).
class SilentBoxes final : public IMessageDisplay {
public:
    void ShowMessage(const std::string&, const std::string&) override {}
    bool Confirm(const std::string&, const std::string&) override { return true; }
    void ShowTimedMessage(const std::string&, uint32_t) override {}
    bool ShowTimedConfirm(const std::string&, uint32_t, bool) override { return true; }
};

// The client on the null window: frames of 40 ms on a fake clock, the servers' messages waited for
// in between (as the demo's headless run drives it).
class SoakClient {
public:
    SoakClient(int cycles, int warmUp, bool noTeardown) : cycles_(cycles), warmUp_(warmUp), noTeardown_(noTeardown) {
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
        ok = ok && Step("servers listed", [&] { return form_->ServerList()->GetServerList() != nullptr; });
        Memory warm, last;
        for (int cycle = 1; ok && cycle <= cycles_; ++cycle) {
            form_->ServerList()->ChooseServer(form_->StoredData().Servers.front().Name);
            ok = ok && Step("hall entered", [&] { return form_->Hall() != nullptr && form_->Hall()->Initialised(); });
            ok = ok && Step("table dealt", [&] {
                     return form_->Room() != nullptr && form_->Room()->Table().Started != 0 && Frames(75);
                 });
            ok = ok && Step("round over", [&] { return form_->Room() == nullptr; });
            ok = ok && Step("back in the hall", [&] { return form_->Hall() != nullptr && Frames(25); });
            if (ok) {
                const uint8_t keys = platform::kShiftBitCtrl | platform::kShiftBitShift | platform::kShiftBitAlt;
                window_->Input().KeyDown('O', keys);
                window_->Input().KeyUp('O', keys);
            }
            ok = ok && Step("servers listed again", [&] {
                     return form_->Hall() == nullptr && form_->RefreshDoc() == nullptr && form_->ServerList();
                 });
            if (!ok) break;
            last = Measure();
            std::printf("cycle %d: resident %.1f MiB, live heap %lld bytes\n", cycle, last.residentMiB,
                        static_cast<long long>(last.heapBytes));
            std::fflush(stdout);
            if (cycle == warmUp_) {
                warm = last;
                std::printf("after the warm-up of %d cycles: resident %.1f MiB, live heap %lld bytes\n", cycle,
                            warm.residentMiB, static_cast<long long>(warm.heapBytes));
            }
        }
        if (ok && cycles_ > warmUp_) PrintGrowth("at the end", warm, last, cycles_ - warmUp_);
        if (ok && noTeardown_) {
            kill(serversPid, SIGTERM);
            _exit(0);
        }
        if (ok) form_->ServerList()->ExitClick();
        ok = ok && Step("left the game", [&] { return form_->Closed(); });
        form_.reset();
        FreeMusicManager();
        FreeSoundManager();
        return ok ? 0 : 1;
    }

private:
    bool Frames(int count) { return ++waited_ >= count ? (waited_ = 0, true) : false; }

    bool Step(const char* line, const std::function<bool()>& done) {
        for (int frame = 0; frame < 5000; ++frame) {
            if (done()) return true;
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

    int cycles_;
    int warmUp_;
    bool noTeardown_;
    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_;
    platform::RecordingDisplayModes modes_;
    std::unique_ptr<TfrmMain> form_;
    platform::NullWindow* window_ = nullptr;
    int waited_ = 0;
};

// The servers of the soak in a child process: writes the main server's port to `out`, plays both
// scripts, prints their flags and exits 1 for any.
[[noreturn]] void ServeScripts(const std::string& scripts, int cycles, int out) {
    int status = 0;
    try {
        tools::GameServer hall(RepeatBlocks(ReadFile(scripts + "hall.script"), 0, cycles), std::chrono::hours(2));
        tools::GameServer main(RepeatBlocks(WithHallPort(ReadFile(scripts + "main.script"), hall.Port()), 1, cycles),
                               std::chrono::hours(2));
        const int port = main.Port();
        if (write(out, &port, sizeof port) != sizeof port) _exit(2);
        close(out);
        main.Wait();
        hall.WaitFor(std::chrono::seconds(5));
        for (tools::GameServer* server : {&main, &hall}) {
            for (const std::string& flag : server->Flags()) {
                std::cerr << "script flag: " << flag << "\n";
                status = 1;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "morvek_soak servers: " << e.what() << "\n";
        status = 2;
    }
    std::cerr.flush();
    _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool noTeardown = std::erase(args, "--no-teardown") > 0;
    if (args.size() < 2 || args.size() > 4) {
        std::cerr << "usage: morvek_soak <demo folder> <scripts folder> [cycles] [warm-up cycles] [--no-teardown]\n";
        return 2;
    }
    const auto absolute = [](const std::string& path) {
        return std::filesystem::absolute(path).lexically_normal().string();
    };
    std::string folder = absolute(args[0]);
    if (folder.back() != '/') folder += '/';
    const std::string scripts = absolute(args[1]) + "/";
    const int cycles = args.size() > 2 ? std::atoi(args[2].c_str()) : 200;
    const int warmUp = args.size() > 3 ? std::atoi(args[3].c_str()) : 20;
    if (cycles < 1 || warmUp < 1) {
        std::cerr << "morvek_soak: cycles and warm-up must be at least 1\n";
        return 2;
    }
    int ports[2];
    if (pipe(ports) != 0) return 2;
    // Before any thread of this process exists.
    const pid_t servers = serversPid = fork();
    if (servers < 0) return 2;
    if (servers == 0) {
        close(ports[0]);
        ServeScripts(scripts, cycles, ports[1]);
    }
    close(ports[1]);
    int port = 0;
    const bool listening = read(ports[0], &port, sizeof port) == sizeof port;
    close(ports[0]);
    int status = 2;
    if (listening) {
        try {
            const std::string cfg = folder + "LocalCfg.vol";
            platform::ProfileIni::WriteString(cfg, "general", "HostAddress", "127.0.0.1");
            platform::ProfileIni::WriteString(cfg, "general", "HostPort", std::to_string(port));
            if (platform::ProfileIni::ReadString(cfg, "general", "UserName", "").empty())
                platform::ProfileIni::WriteString(cfg, "general", "UserName", "demo");
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            platform::Paths::ScopedProgramFolder programFolder(folder);
            std::filesystem::current_path(folder);
            InitLocalCfg();
            InitGamePublic();
            LoadSoundConfig();
            SilentBoxes boxes;
            IMessageDisplay* previous = SetMessageDisplay(&boxes);
            MountPackage(folder + "MORVEK_PIC.pak");
            status = SoakClient(cycles, std::min(warmUp, cycles), noTeardown).Run();
            SetMessageDisplay(previous);
            UnmountPackages();
            FreeSoundConfig();
            FreeGamePublic();
            FreeLocalCfg();
        } catch (const std::exception& e) {
            std::cerr << "morvek_soak: " << e.what() << "\n";
            status = 2;
        }
    }
    int serverStatus = 0;
    if (!listening || status != 0) kill(servers, SIGTERM);
    waitpid(servers, &serverStatus, 0);
    if (status == 0 && (!WIFEXITED(serverStatus) || WEXITSTATUS(serverStatus) != 0)) status = 1;
    return status;
}
