// The chat panel's user list filled with 500 distinct names: into a 12-row list with its scroll
// bar, then one paint, against the same names added to a list without rows that then gets its 12
// rows and one paint. Read side by side: FillWithRows / FillThenRows at most 2x. The label renders
// counter is the rows rendered per run (one per visible row per change at most).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/BitmapClip.h"
#include "sprites/ScrollBarSprite.h"
#include "sprites/StrListSprite.h"

namespace morvek {
namespace {

constexpr int kNames = 500;
constexpr int32_t kRows = 12;

int64_t g_renders = 0;

// A row that counts its text renders.
class CountingRow : public VStrListCellSprite {
public:
    void PostProcessCache(AbstractSurface&) override { ++g_renders; }
};

class CountingList : public VwbUserListSprite {
public:
    CountingList() : VwbUserListSprite(140, 18, 0) {}

protected:
    std::unique_ptr<VStrListCellSprite> CreateCell() override { return std::make_unique<CountingRow>(); }
};

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back("player" + std::to_string((i * 7919) % 10007));
    return names;
}

struct Scene {
    Scene() {
        parts->Pixels->SetSize(64, 16);
        clip.SetGrid(1, 4);
        target->Pixels->SetSize(200, kRows * 18);
    }
    void Paint() { engine.PaintRect(*target, {0, 0, 200, kRows * 18}, nullptr); }

    std::unique_ptr<VQSurface> parts = std::make_unique<VQSurface>();
    VBitmapClip clip{GetGraphicFactory(), parts.get()};
    std::unique_ptr<VQSurface> target = std::make_unique<VQSurface>();
    VSpriteEngine engine;
};

void FillWithRows(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    int64_t renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        auto* list = scene.engine.AddSprite(std::make_unique<CountingList>());
        list->SetRowCount(kRows);
        auto* bar = scene.engine.AddSprite(std::make_unique<VScrollBarSprite>(&scene.clip, &scene.clip, &scene.clip,
                                                                              &scene.clip, kScrollVertical, 0, 0, 0));
        bar->SetWidth(16);
        list->AttachScrollBar(bar, true);
        scene.Paint();
        g_renders = 0;
        state.ResumeTiming();
        for (const std::string& name : names) list->AddName1(name, 0x1DECFF);
        scene.Paint();
        renders += g_renders;
    }
    state.counters["label_renders"] = benchmark::Counter(double(renders), benchmark::Counter::kAvgIterations);
}

void FillThenRows(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    int64_t renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene scene;
        auto* list = scene.engine.AddSprite(std::make_unique<CountingList>());
        g_renders = 0;
        state.ResumeTiming();
        for (const std::string& name : names) list->AddName1(name, 0x1DECFF);
        list->SetRowCount(kRows);
        scene.Paint();
        renders += g_renders;
    }
    state.counters["label_renders"] = benchmark::Counter(double(renders), benchmark::Counter::kAvgIterations);
}

BENCHMARK(FillWithRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillThenRows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvek
