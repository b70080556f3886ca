// A static scene on the real loop and multimedia timer at 60 frames a second for two seconds: the
// process's CPU time against the wall time (the idle cost of a screen that shows nothing new).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "platform/Clock.h"
#include "platform/HiddenWindow.h"
#include "platform/MultimediaTimer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/q_Impl.h"

namespace {

using namespace morvek;

double Seconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // For example, tv_sec = 2 and tv_nsec = 500000000 give 2.5.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

class FilledSprite : public AbstractSprite {
public:
    explicit FilledSprite(TRect bounds) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    // An opaque fill, so the blend flag is false.
    void Draw(AbstractSurface& surface) override { surface.GetCanvas().FillRect(GetAbsoluteRect(), 0xFF204060, false); }
};

void BM_IdleScreenTwoSeconds(benchmark::State& state) {
    constexpr uint32_t kRunMs = 2000;
    for (auto _ : state) {
        platform::MessageLoop loop;
        platform::ThreadMultimediaTimer timer;
        platform::NullWindow window(loop, 800, 600);
        VQScreen screen(window, platform::SystemClock(), timer);
        VSpriteEngine engine;
        engine.AddSprite(std::make_unique<FilledSprite>(TRect{0, 0, 800, 600}));
        screen.SetFps(60);
        screen.SetSpriteEngine(&engine);
        // The handler quits the loop on its WM_TIMER, so loop.Run returns once the 2000 ms timer
        // set below fires.
        platform::HiddenWindow stopper([&](platform::Message& message) {
            if (message.Msg == platform::WM_TIMER) loop.Quit();
        });
        stopper.SetTimer(1, kRunMs);
        // Process CPU time covers all of the process's threads, including the timer's, while the
        // wall time comes from the monotonic clock.
        const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wallStart = Seconds(CLOCK_MONOTONIC);
        loop.Run();
        const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double wall = Seconds(CLOCK_MONOTONIC) - wallStart;
        // For example, 0.02 s of CPU over 2.0 s of wall gives 1%.
        state.counters["cpu_percent_of_wall"] = 100.0 * cpu / wall;
        state.counters["frames_measured_fps"] = screen.GetMeasuredFps();
        // engine is destroyed before screen at scope end, so it is detached first.
        screen.SetSpriteEngine(nullptr);
    }
}
BENCHMARK(BM_IdleScreenTwoSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
