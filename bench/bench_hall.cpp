// N users arriving as [sh_UI] at the start of a stay, through the hall's dispatcher, the hall
// document and its screen on the null window (the stand-in set mounted), then one frame. Each
// arrival refreshes the screen: the cost per user must not grow with the users already there, so
// 5000 users should take at most about 5 times (well under 8 times) as long as 1000.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/VirtualFileSystem.h"
#include "lobby/HallProcess.h"
#include "lobby/MVInHallDoc.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/SoundManager.h"

namespace {

using namespace morvek;

struct StandInSet {
    StandInSet() : program(MORVEK_STANDIN_FOLDER) {
        MountPackage(std::string(MORVEK_STANDIN_FOLDER) + "MORVEK_PIC.pak");
    }
    ~StandInSet() { UnmountPackages(); }
    platform::Paths::ScopedProgramFolder program;
};

TtagMainServerData Logon() {
    TtagMainServerData logon;
    logon.UserName = "bob";
    logon.Password = "Secret";
    logon.PasswordIsPlain = 1;
    TServerInfo server;
    server.Name = "Hall One";
    server.Host = "127.0.0.1";
    server.RoomCount = 14;
    logon.Servers = {server};
    logon.User.Name = "bob";
    logon.Friends = {"f1", "f2", "f3"};
    return logon;
}

void BM_HallUsersArrive(benchmark::State& state) {
    StandInSet set;
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::ManualMultimediaTimer timers;
    platform::NullWindow window(loop, 800, 600);
    VQScreen screen(window, clock, timers);
    const TMessageBoxHost previous = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timers, &window});
    LoadSoundConfig();
    const int64_t count = state.range(0);
    std::vector<std::string> messages;
    for (int64_t i = 0; i < count; ++i)
        messages.push_back("[sh_UI]u" + std::to_string(i) + "\r100\r1\r1\r2\r3\r4\r5\r6\r7\r8\r9");
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TMVInHallDoc>(nullptr, &screen, Logon(), "", &CreateHallProcess,
                                                  THallDocHooks{&clock, nullptr});
        // The stay without its connection: the screen is built, nothing is sent.
        doc->ResumeHall();
        loop.ProcessMessages();
        state.ResumeTiming();
        for (const std::string& message : messages) doc->Dispatcher()->PushMessage(message);
        loop.ProcessMessages();
        clock.Advance(40);
        screen.RunFrame();
        benchmark::DoNotOptimize(doc->Data().Users.Count());
        state.PauseTiming();
        doc.reset();
        loop.ProcessMessages();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetComplexityN(count);
    FreeSoundConfig();
    SetMessageBoxHost(previous);
}
BENCHMARK(BM_HallUsersArrive)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
