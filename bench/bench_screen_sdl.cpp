// The real screen host on SDL windows of a private X server (Xvfb): a still login dialog and a
// still server list, each for a few seconds after it settled, and the table playing the demo's
// round (its scripted servers over loopback) for its first 20 seconds; each with the
// window surface going to X directly (shared memory, rectangle by rectangle) and through SDL's GL
// renderer (emulated on the CPU without a GPU). Prints the client's (and its loop thread's) and the X server's share of
// one core and the frames presented a second. Each run is a child process: SDL picks its present path once per process.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "lobby/LoginWeb.h"
#include "lobby/ServerProcess.h"
#include "lobby/WebPages.h"
#include "lobby/frmLogin.h"
#include "platform/Clock.h"
#include "platform/FakeWebView.h"
#include "platform/HiddenWindow.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/InRoomDoc.h"
#include "table/PaiRoomProcess.h"
#include "table/SoundManager.h"
#include "tests/support/StandInDocument.h"
#include "tools/GameServer.h"

extern char** environ;

namespace {

using namespace morvek;

constexpr uint32_t kSettleMs = 1500;
constexpr uint32_t kMeasureMs = 4000;
// The round waits for turns in real time: its first part, deal and plays with their animations.
constexpr uint32_t kTableMs = 20000;

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// User and system time of a process, in seconds.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// ---- the child: one scene, measured ----

struct StandInSet {
    StandInSet() : program(MORVEK_STANDIN_FOLDER) {
        std::filesystem::current_path(MORVEK_STANDIN_FOLDER);
        MountPackage(std::string(MORVEK_STANDIN_FOLDER) + "MORVEK_PIC.pak");
    }
    ~StandInSet() { UnmountPackages(); }
    platform::Paths::ScopedProgramFolder program;
};

TtagMainServerData Logon() {
    TtagMainServerData data;
    data.UserName = "demo";
    data.Password = "demo";
    data.PasswordIsPlain = 1;
    for (int i = 0; i < 6; ++i) {
        TServerInfo server;
        server.Name = "Demo " + std::to_string(i + 1);
        server.Multiple = 100 - i;
        server.OnlineCount = 40 * i;
        server.Capacity = 1000;
        data.Servers.push_back(server);
    }
    data.User.Money = 1234;
    data.User.Grade.Grade = 3;
    data.User.Grade.Experience = 120;
    return data;
}

// The table part of the demo's hall: what follows the hand-over, up to the wait for the player's
// next click in the hall (the round sits inside the hall's repeated block, whose end stays out).
std::string DemoTableScript() {
    std::ifstream in(std::string(MORVEK_DEMO_SCRIPTS) + "/hall.script", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), {});
    const size_t join = script.find("send 0000[sh_Qiju_Join_Self]");
    if (join == std::string::npos) return "";
    const size_t begin = script.find('\n', join) + 1;
    const size_t hall = script.find("\nawait-any 0000[ch_Qiju_Join]", begin);
    return script.substr(begin, hall == std::string::npos ? std::string::npos : hall + 1 - begin);
}

struct Measured {
    double Cpu = 0;
    // The loop thread's share alone: the rest is the sound's threads (the server list's music).
    double MainCpu = 0;
    double XCpu = 0;
    uint64_t Presents = 0;
    double Wall = 0;
};

// The loop runs until done() (checked after each dispatch) or boundMs have passed.
Measured Measure(platform::MessageLoop& loop, pid_t xServer, const std::function<bool()>& done, uint32_t boundMs) {
    bool expired = false;
    platform::HiddenWindow stopper(
        [&](platform::Message& message) { expired = expired || message.Msg == platform::WM_TIMER; }, &loop);
    stopper.SetTimer(1, boundMs);
    const uint64_t presents = platform::SdlPresentCount();
    const double xStart = ProcessCpuSeconds(xServer);
    const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainStart = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double wallStart = Seconds(CLOCK_MONOTONIC);
    loop.RunModal([&] { return expired || done(); });
    Measured m;
    m.Wall = Seconds(CLOCK_MONOTONIC) - wallStart;
    m.Cpu = 100.0 * (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart) / m.Wall;
    m.MainCpu = 100.0 * (Seconds(CLOCK_THREAD_CPUTIME_ID) - mainStart) / m.Wall;
    m.XCpu = 100.0 * (ProcessCpuSeconds(xServer) - xStart) / m.Wall;
    m.Presents = platform::SdlPresentCount() - presents;
    return m;
}

struct TableRound {
    void Finished(TProcessCtrl*) { done = true; }
    bool done = false;
};

Measured RunTable(platform::MessageLoop& loop, platform::MultimediaTimer& frameTimers, pid_t xServer) {
    auto main = platform::CreateFormWindow(loop);
    main->SetClientSize(800, 600);
    main->Show();
    VQScreen screen(*main, platform::SystemClock(), frameTimers);
    tools::GameServer server(DemoTableScript(), std::chrono::seconds(120));
    test::StandInDocument hall("127.0.0.1", server.Port());
    TUserList hallUsers;
    TNewPlayerMissionData mission;
    TtagJoinSelf join;
    join.RoomId = "101";
    join.Seat = 0;
    join.User.Name = "demo";
    join.Mission = &mission;
    hall.Dispatcher.Lock();
    TableRound round;
    auto doc = std::make_unique<TRoomDoc>(nullptr, &screen, &hall.Dispatcher,
                                          TSendEvent::Of<&test::StandInDocument::Send>(&hall), &hallUsers, join,
                                          PaiRoomScreenFactory(), platform::SystemClock());
    doc->SetOnFinish(TProcessFinishEvent::Of<&TableRound::Finished>(&round));
    doc->Start();
    hall.Start();
    doc->UnlockMessages();
    const Measured m = Measure(
        loop, xServer, [&] { return round.done; }, kTableMs);
    doc.reset();
    hall.Manager.Disconnect();
    server.Wait();
    return m;
}

int RunChild(const std::string& scene, pid_t xServer) {
    StandInSet set;
    LocalCfg() = TLocalCfg{};
    LoadSoundConfig();
    platform::SetWindowBackend(platform::WindowBackend::Sdl);
    platform::MessageLoop loop(platform::SystemClock());
    // The frame timers as the program runs them: in the loop's own sleep.
    platform::LoopMultimediaTimer frameTimers(loop, platform::SystemClock());
    const TMessageBoxHost previous =
        SetMessageBoxHost(TMessageBoxHost{&loop, &platform::SystemClock(), &frameTimers, nullptr});
    // The web panel on a page runtime that draws nothing: the engine's own cost is measured apart.
    platform::FakeWebRuntime runtime;
    platform::ScopedWebRuntime scopedRuntime{runtime};
    BrowserWindowOpener().Set([](const std::string&, const std::string&, const std::string&, int, int, bool) {});
    SetGuideShownThisRun(true);

    std::unique_ptr<TfrmLogin> login;
    std::unique_ptr<platform::Window> main;
    std::unique_ptr<VQScreen> screen;
    std::unique_ptr<TServerProcess> servers;
    Measured m;
    if (scene == "table") {
        m = RunTable(loop, frameTimers, xServer);
    } else if (scene == "login") {
        login = std::make_unique<TfrmLogin>(MessageBoxHost());
        login->GetWindow().Show();
    } else {
        main = platform::CreateFormWindow(loop);
        main->SetClientSize(800, 600);
        main->Show();
        screen = std::make_unique<VQScreen>(*main, platform::SystemClock(), frameTimers);
        servers = std::make_unique<TServerProcess>(nullptr, screen.get(), main.get());
        servers->SetData(Logon());
        servers->Start();
    }
    if (scene != "table") {
        Measure(
            loop, xServer, [] { return false; }, kSettleMs);
        m = Measure(
            loop, xServer, [] { return false; }, kMeasureMs);
    }
    std::printf("cpu=%.3f xcpu=%.3f presents=%llu seconds=%.3f maincpu=%.3f\n", m.Cpu, m.XCpu,
                static_cast<unsigned long long>(m.Presents), m.Wall, m.MainCpu);
    std::fflush(stdout);

    servers.reset();
    screen.reset();
    main.reset();
    login.reset();
    LoginWeb().Wait();
    FreeLoginWeb();
    FreeMusicManager();
    FreeSoundManager();
    FreeSoundConfig();
    SetMessageBoxHost(previous);
    // SDL's video stays up to the end: quitting it is no part of what is measured.
    std::_Exit(0);
}

// ---- the parent: a private X server and one child per run ----

struct XServer {
    pid_t Pid = 0;
    std::string Display;
};

XServer& PrivateXServer() {
    static XServer server = [] {
        XServer made;
        int ready[2];
        if (pipe(ready) != 0) return made;
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&made.Pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
            made.Pid = 0;
            return made;
        }
        close(ready[1]);
        char number[32] = {};
        const ssize_t got = read(ready[0], number, sizeof number - 1);
        close(ready[0]);
        if (got > 0) made.Display = ":" + std::string(number, std::strcspn(number, "\n"));
        return made;
    }();
    return server;
}

struct ChildResult {
    double Cpu = -1;
    double MainCpu = 0;
    double XCpu = 0;
    double Presents = 0;
    double Seconds = 1;
};

ChildResult RunScene(const std::string& scene, bool gl) {
    ChildResult result;
    XServer& x = PrivateXServer();
    if (x.Display.empty()) return result;
    int out[2];
    if (pipe(out) != 0) return result;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "SDL_FRAMEBUFFER_ACCELERATION=", 29) != 0)
            env.emplace_back(*e);
    env.push_back("DISPLAY=" + x.Display);
    env.push_back(std::string("SDL_FRAMEBUFFER_ACCELERATION=") + (gl ? "1" : "0"));
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {"/proc/self/exe", "--child-scene=" + scene, "--x-server=" + std::to_string(x.Pid)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const bool spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; spawned && (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    close(out[0]);
    if (spawned) waitpid(child, nullptr, 0);
    std::sscanf(text.c_str(), "cpu=%lf xcpu=%lf presents=%lf seconds=%lf maincpu=%lf", &result.Cpu, &result.XCpu,
                &result.Presents, &result.Seconds, &result.MainCpu);
    return result;
}

void BM_StillScreenOnX(benchmark::State& state, const std::string& scene, bool gl) {
    for (auto _ : state) {
        const ChildResult result = RunScene(scene, gl);
        if (result.Cpu < 0) {
            state.SkipWithError("no private X server (Xvfb) or the scene did not run");
            return;
        }
        state.counters["client_cpu_percent"] = result.Cpu;
        state.counters["loop_thread_cpu_percent"] = result.MainCpu;
        state.counters["xserver_cpu_percent"] = result.XCpu;
        state.counters["presents_per_s"] = result.Presents / result.Seconds;
        state.counters["seconds"] = result.Seconds;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene;
    pid_t xServer = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--child-scene=", 14) == 0) scene = argv[i] + 14;
        if (std::strncmp(argv[i], "--x-server=", 11) == 0) xServer = std::atoi(argv[i] + 11);
    }
    if (!scene.empty()) return RunChild(scene, xServer);

    for (const char* s : {"login", "serverlist", "table"})
        for (const bool gl : {false, true}) {
            const std::string name = std::string("BM_StillScreenOnX/") + s + (gl ? "/gl_renderer" : "/window_surface");
            benchmark::RegisterBenchmark(name.c_str(), BM_StillScreenOnX, std::string(s), gl)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (PrivateXServer().Pid > 0) {
        kill(PrivateXServer().Pid, SIGTERM);
        waitpid(PrivateXServer().Pid, nullptr, 0);
    }
    return 0;
}
