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
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lobby/LoginProcess.h"
#include "lobby/MVInHallDoc.h"
#include "lobby/ServerProcess.h"
#include "lobby/frmMain.h"
#include "sprites/MessageBox.h"
#include "table/InRoomDoc.h"
#include "tools/GameServer.h"
#include "tools/HeadlessClient.h"

namespace {

using namespace morvek;

// The child process that plays the scripts.
pid_t serversPid = -1;

// The script's blocks (one connection each) from the `first`-th on repeated `times` times. Each
// copy serves one connection: a block's "again" would serve every further connection, and the
// servers would then wait for the next one to their time bound after the last cycle.
std::string RepeatBlocks(const std::string& script, size_t first, int times) {
    std::vector<std::string> blocks(1);
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \r");
        const size_t end = line.find_last_not_of(" \r");
        const std::string step = start == std::string::npos ? "" : line.substr(start, end + 1 - start);
        if (step == "---")
            blocks.emplace_back();
        else if (step != "again")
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

// The client through the cycles, as the demo's headless run drives it.
class SoakClient {
public:
    SoakClient(int cycles, int warmUp, bool noTeardown) : cycles_(cycles), warmUp_(warmUp), noTeardown_(noTeardown) {
        SetLoginDialog([](const std::string&, std::string& user, std::string& password) {
            user = "demo";
            password = "demo";
            return true;
        });
    }
    ~SoakClient() { SetLoginDialog(nullptr); }

    int Run() {
        TfrmMain& form = client_.Open();
        const auto step = [this](const char* line, const std::function<bool()>& done) {
            return client_.Step(line, done);
        };
        bool ok = step("logged on", [&] { return form.LoginProcess() == nullptr && form.ServerList() != nullptr; });
        ok = ok && step("servers listed", [&] { return form.ServerList()->GetServerList() != nullptr; });
        Memory warm, last;
        for (int cycle = 1; ok && cycle <= cycles_; ++cycle) {
            form.ServerList()->ChooseServer(form.StoredData().Servers.front().Name);
            ok = ok && step("hall entered", [&] { return form.Hall() != nullptr && form.Hall()->Initialised(); });
            ok = ok && client_.PlayRound("cycle " + std::to_string(cycle), false);
            if (ok) client_.PressBackToServerList();
            ok = ok && step("servers listed again", [&] {
                     return form.Hall() == nullptr && form.RefreshDoc() == nullptr && form.ServerList();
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
        if (ok) form.ServerList()->ExitClick();
        ok = ok && step("left the game", [&] { return form.Closed(); });
        client_.Close();
        return ok ? 0 : 1;
    }

private:
    int cycles_;
    int warmUp_;
    bool noTeardown_;
    tools::HeadlessClient client_;
};

// The servers of the soak in a child process: writes the main server's port to `out`, plays both
// scripts, prints their flags and exits 1 for any.
[[noreturn]] void ServeScripts(const std::string& scripts, int cycles, int out) {
    int status = 0;
    try {
        tools::GameServer hall(RepeatBlocks(tools::ReadFile(scripts + "hall.script"), 0, cycles),
                               std::chrono::hours(2));
        tools::GameServer main(
            RepeatBlocks(tools::WithHallPort(tools::ReadFile(scripts + "main.script"), hall.Port()), 1, cycles),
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
            tools::PointAtMainServer(folder, port);
            SilentBoxes boxes;
            status = tools::RunInProgramFolder(
                folder, boxes, [&] { return SoakClient(cycles, std::min(warmUp, cycles), noTeardown).Run(); });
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
