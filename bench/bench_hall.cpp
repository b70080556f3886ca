// N users arriving as [sh_UI] at the start of a stay, through the hall's dispatcher, the hall
// document and its screen on the null window (the stand-in set mounted), then one frame. Each
// arrival refreshes the screen: the cost per user must not grow with the users already there, so
// 5000 users should take at most about 5 times (well under 8 times) as long as 1000.
//
// A hall of a real server's size: R rooms ([sh_DI]) and U users ([sh_UI]) entered (every message
// handled, then one frame), one later user or room message in such a hall, and the return from a
// table to it and leaving it. Entering 10,000 rooms and 100,000 users should cost under 1 s of CPU,
// and at most 12 times what 10,000 users cost; a later message under 50 us; the return and the
// leaving under 0.2 s each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/VirtualFileSystem.h"
#include "lobby/HallProcess.h"
#include "lobby/InHallDoc.h"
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

std::string RoomMessage(int64_t number, int32_t players) {
    return "[sh_DI]" + HallRoomName(static_cast<int32_t>(number)) + "\r0\r" + (players == 4 ? "1" : "0") + "\r" +
           std::to_string(players) + "\r0";
}

std::string UserMessage(int64_t number, int64_t money) {
    return "[sh_UI]u" + std::to_string(number) + "\r" + std::to_string(money) + "\r1\r1\r2\r3\r4\r5\r6\r7\r8\r9";
}

// One hall document and its screen over the stand-in set, fed a big hall.
class BigHall {
public:
    BigHall() : window(loop, 800, 600), screen(window, clock, timers) {
        previous = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timers, &window});
        LoadSoundConfig();
    }
    ~BigHall() {
        doc.reset();
        loop.ProcessMessages();
        FreeSoundConfig();
        SetMessageBoxHost(previous);
    }

    void Open() {
        doc = std::make_unique<TMVInHallDoc>(nullptr, &screen, Logon(), "", &CreateHallProcess,
                                             THallDocHooks{&clock, nullptr});
        doc->ResumeHall();
        loop.ProcessMessages();
        Frame();
    }
    void Push(const std::vector<std::string>& messages) {
        for (const std::string& message : messages) doc->Dispatcher()->PushMessage(message);
        loop.ProcessMessages();
    }
    void Frame() {
        clock.Advance(40);
        screen.RunFrame();
    }
    void Close() {
        doc.reset();
        loop.ProcessMessages();
    }

    StandInSet set;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    platform::ManualMultimediaTimer timers;
    platform::NullWindow window;
    VQScreen screen;
    TMessageBoxHost previous;
    std::unique_ptr<TMVInHallDoc> doc;
};

std::vector<std::string> HallMessages(int64_t rooms, int64_t users) {
    std::vector<std::string> messages;
    messages.reserve(static_cast<size_t>(rooms + users));
    for (int64_t i = 1; i <= rooms; ++i) messages.push_back(RoomMessage(i, static_cast<int32_t>(i % 5)));
    for (int64_t i = 0; i < users; ++i) messages.push_back(UserMessage(i, 100 + i));
    return messages;
}

void BM_BigHallEnter(benchmark::State& state) {
    BigHall hall;
    const std::vector<std::string> messages = HallMessages(state.range(0), state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        hall.Open();
        state.ResumeTiming();
        hall.Push(messages);
        hall.Frame();
        benchmark::DoNotOptimize(hall.doc->Data().Users.Count());
        state.PauseTiming();
        hall.Close();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(1));
}
BENCHMARK(BM_BigHallEnter)
    ->Args({10000, 10000})
    ->Args({10000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(2);

// One message in a hall of 10,000 rooms and 100,000 users: a room that changes, a user who
// changes, a user who comes (or none, for the frame alone); with the frame that shows it (range 1 =
// 1) or without.
void BM_BigHallLaterMessage(benchmark::State& state) {
    BigHall hall;
    hall.Open();
    hall.Push(HallMessages(10000, 100000));
    hall.Frame();
    const bool withFrame = state.range(1) != 0;
    int64_t n = 0;
    for (auto _ : state) {
        ++n;
        switch (state.range(0)) {
            case 0: hall.Push({RoomMessage(1 + n % 10000, static_cast<int32_t>(n % 4))}); break;
            case 1: hall.Push({UserMessage(n % 100000, n)}); break;
            case 2: hall.Push({UserMessage(100000 + n, n)}); break;
            default: break;
        }
        if (withFrame) hall.Frame();
    }
    static const char* const kWhat[] = {"room", "user", "new user", "nothing"};
    state.SetLabel(std::string(kWhat[state.range(0)]) + (withFrame ? " + frame" : ""));
}
BENCHMARK(BM_BigHallLaterMessage)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// The return from a table to a big hall (a new screen from the model) and leaving it (the screen
// goes, the stay ends).
void BM_BigHallReturnAndLeave(benchmark::State& state) {
    BigHall hall;
    hall.Open();
    hall.Push(HallMessages(10000, 100000));
    hall.Frame();
    const bool leave = state.range(0) != 0;
    for (auto _ : state) {
        if (leave) {
            hall.doc->EndHall();
            hall.loop.ProcessMessages();
            state.PauseTiming();
            hall.doc->ResumeHall();
            hall.loop.ProcessMessages();
            hall.Frame();
            state.ResumeTiming();
        } else {
            hall.doc->ResumeHall();
            hall.loop.ProcessMessages();
            hall.Frame();
        }
    }
    state.SetLabel(leave ? "leave" : "return");
}
BENCHMARK(BM_BigHallReturnAndLeave)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace
