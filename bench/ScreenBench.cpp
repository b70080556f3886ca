// One frame of the screen host and its WM_PAINT on the null window: a small sprite moving over a
// full scene against a forced full repaint, and a frame in which nothing changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/Window.h"
#include "sprites/q_Impl.h"

namespace {

using namespace morvek;

class FilledSprite : public AbstractSprite {
public:
    FilledSprite(TRect bounds, TARGBColor32 color) : color_(color) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    void Draw(AbstractSurface& surface) override {
        // The blend flag is set only when the alpha byte is not 0xFF: the background 0xFF204060 is
        // filled opaque, and the 0x80-alpha grid sprites are blended.
        surface.GetCanvas().FillRect(GetAbsoluteRect(), color_, (color_ >> 24) != 0xFF);
    }

private:
    TARGBColor32 color_;
};

// An 800 x 600 opaque background, 100 half-transparent 48 x 48 sprites and a 20 x 20 one on top.
struct Scene {
    Scene() {
        screen.SetSpriteEngine(&engine);
        engine.AddSprite(std::make_unique<FilledSprite>(TRect{0, 0, 800, 600}, 0xFF204060));
        for (int i = 0; i < 100; ++i) {
            // A 10 × 10 grid with 78 px columns and 58 px rows; for example, i = 23 sits at (234,
            // 116), and the last sprite ends at (750, 570), inside 800 × 600.
            const int x = (i % 10) * 78, y = (i / 10) * 58;
            // Subtracting i < 100 changes only the low byte, for example 0x80FFFFFF − 99 =
            // 0x80FFFF9C, so every sprite keeps alpha 0x80 but gets a distinct color.
            engine.AddSprite(std::make_unique<FilledSprite>(TRect{x, y, x + 48, y + 48}, 0x80FFFFFFu - uint32_t(i)));
        }
        // Added last, so it is drawn over the grid.
        mover = engine.AddSprite(std::make_unique<FilledSprite>(TRect{300, 300, 320, 320}, 0xFFFF0000));
        screen.RunFrame();
        // The first full paint is done here, so the timed loops start from a painted screen.
        Frame();
    }
    // Members are destroyed in reverse order, so engine goes before screen; detaching in the
    // destructor body happens before either is destroyed.
    ~Scene() { screen.SetSpriteEngine(nullptr); }

    void Frame() {
        clock.Advance(1);
        screen.RunFrame();
        // Pending messages are handled here, so each timed frame includes its paint.
        loop.ProcessMessages();
    }
    uint64_t PaintedPixels() {
        uint64_t pixels = 0;
        for (const TRect& rect : screen.GetPaintControl()->GetPaintedRects())
            pixels += uint64_t(rect.Width()) * uint64_t(rect.Height());
        return pixels;
    }

    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    // Members are built in declaration order, and each one takes the ones above it, so this order
    // must be kept.
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timer};
    VSpriteEngine engine;
    AbstractSprite* mover = nullptr;
};

void Report(benchmark::State& state, uint64_t painted, uint64_t presented, int64_t frames) {
    state.counters["painted_px_per_frame"] = double(painted) / double(frames);
    state.counters["presented_px_per_frame"] = double(presented) / double(frames);
}

void BM_OneSpriteMoves(benchmark::State& state) {
    Scene scene;
    uint64_t painted = 0, presented = 0;
    int step = 5;
    for (auto _ : state) {
        scene.mover->SetPosition(scene.mover->GetLeft() + step, 300);
        // The step flips sign each iteration, so the mover alternates between x = 305 and x = 300
        // and never drifts.
        step = -step;
        scene.window.ClearLogs();
        scene.Frame();
        painted += scene.PaintedPixels();
        presented += scene.window.PresentedPixels();
    }
    Report(state, painted, presented, state.iterations());
}
BENCHMARK(BM_OneSpriteMoves);

void BM_ForcedFullRepaint(benchmark::State& state) {
    Scene scene;
    // Every frame then repaints the whole screen, which gives the reference for the moving-sprite
    // counts.
    scene.screen.SetForceFullRepaint(true);
    uint64_t painted = 0, presented = 0;
    for (auto _ : state) {
        scene.window.ClearLogs();
        scene.Frame();
        painted += scene.PaintedPixels();
        presented += scene.window.PresentedPixels();
    }
    Report(state, painted, presented, state.iterations());
}
BENCHMARK(BM_ForcedFullRepaint);

void BM_NothingChanged(benchmark::State& state) {
    Scene scene;
    uint64_t painted = 0, presented = 0;
    // Nothing is moved, so this measures a frame with nothing to repaint.
    for (auto _ : state) {
        scene.window.ClearLogs();
        scene.Frame();
        painted += scene.PaintedPixels();
        presented += scene.window.PresentedPixels();
    }
    Report(state, painted, presented, state.iterations());
}
BENCHMARK(BM_NothingChanged);

}  // namespace
