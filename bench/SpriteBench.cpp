// The sprite engine's frame: the recording pass and tick of a still scene against painting it, and
// a fading hand of cards through the snapshot and through the multiplied alpha against painting it
// opaque. "allocs" counts heap allocations per iteration (group alpha must add none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/Sprites.h"

namespace {
std::atomic<int64_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Every replaced form pairs with malloc; the unsized delete is the one the others fall back to.
// GCC inlines these deletes into the program's delete expressions and then takes the free for a
// mismatch with the operator new it sees there, not knowing that the replaced new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace morvek;

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;

std::unique_ptr<VQSurface> Picture(int32_t width, int32_t height, uint32_t seed, bool transparent) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    surface->SetTransparent(transparent);
    const TARGBColor32BufRef view = surface->Pixels->GetBufRef();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = uint32_t(x * 131 + y * 7919 + seed) * 2654435761u;
            // Rounded corners and a soft edge, as cards and icons have.
            const bool corner = (x < 3 || x >= width - 3) && (y < 3 || y >= height - 3);
            c = (c & 0x00FFFFFF) | (corner ? 0u : x == 0 || y == 0 ? 0x80000000u : 0xFF000000u);
            SetPixel32(view, x, y, c);
        }
    return surface;
}

class PictureSprite final : public AbstractSprite {
public:
    PictureSprite(AbstractSurface& picture, int32_t left, int32_t top, uint8_t alpha = 255)
        : picture_(picture), alpha_(alpha) {
        SetPosition(left, top);
        SetWidth(picture.GetWidth());
        SetHeight(picture.GetHeight());
    }
    void Draw(AbstractSurface& surface) override {
        const TPoint pos = GetAbsolutePos();
        surface.GetCanvas().Draw(picture_, pos.X, pos.Y, alpha_);
    }

private:
    AbstractSurface& picture_;
    uint8_t alpha_;
};

// What the screen keeps per frame, the rectangle drawn under each stamp, in a flat list that keeps
// its memory between frames (the screen's own store is not what is measured here).
class Regions final : public IRegionLookup {
public:
    void Record(VSpriteEngine& engine, AbstractSurface& screen) {
        rects_.clear();
        if (!view_) {
            view_ = GetGraphicFactory().CreateView(screen, {0, 0, screen.GetWidth(), screen.GetHeight()});
            view_->GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&Regions::Drawn>(this);
        }
        engine.CollectRegions(*view_, {0, 0, screen.GetWidth(), screen.GetHeight()}, &Regions::Stamp, this);
    }
    bool Lookup(int64_t stamp, TRect& rect) const override {
        for (const auto& [at, r] : rects_)
            if (at == stamp) {
                rect = r;
                return true;
            }
        return false;
    }

private:
    static void Stamp(void* data, int64_t stamp) { static_cast<Regions*>(data)->current_ = stamp; }
    void Drawn(AbstractSurface*, const TRect& rect) {
        if (!rects_.empty() && rects_.back().first == current_) {
            TRect& r = rects_.back().second;
            r = {std::min(r.Left, rect.Left), std::min(r.Top, rect.Top), std::max(r.Right, rect.Right),
                 std::max(r.Bottom, rect.Bottom)};
        } else {
            rects_.emplace_back(current_, rect);
        }
    }

    int64_t current_ = 0;
    std::vector<std::pair<int64_t, TRect>> rects_;
    std::unique_ptr<VConstPixelsSurface> view_;
};

// 500 transparent 32 x 32 pictures over an opaque 800 x 600 screen.
struct StillScene {
    StillScene() {
        screen->GetCanvas().FillRect({0, 0, kScreenWidth, kScreenHeight}, 0xFF203040, false);
        for (int i = 0; i < 500; ++i) {
            pictures.push_back(Picture(32, 32, uint32_t(i), true));
            engine.AddSprite(std::make_unique<PictureSprite>(*pictures.back(), (i * 37) % (kScreenWidth - 32),
                                                             (i * 53) % (kScreenHeight - 32)));
        }
    }
    std::unique_ptr<VQSurface> screen = Picture(kScreenWidth, kScreenHeight, 7, false);
    std::vector<std::unique_ptr<VQSurface>> pictures;
    VSpriteEngine engine;
};

void BM_StillSceneTickAndRecord(benchmark::State& state) {
    StillScene scene;
    Regions regions;
    for (auto _ : state) {
        scene.engine.Tick(16);
        regions.Record(scene.engine, *scene.screen);
    }
}

void BM_StillScenePaintRect(benchmark::State& state) {
    StillScene scene;
    for (auto _ : state) scene.engine.PaintRect(*scene.screen, {0, 0, kScreenWidth, kScreenHeight}, nullptr);
}

// 50 transparent cards under one parent: 71 x 96 fanned 12 px apart (overlapping), or strips of
// 15 x 96 in one row 16 px apart (side by side: a second row would overlap the first row's union).
struct Hand {
    Hand(bool overlapping, float alpha, uint8_t cardAlpha) {
        screen->GetCanvas().FillRect({0, 0, kScreenWidth, kScreenHeight}, 0xFF203040, false);
        card = Picture(overlapping ? 71 : 15, 96, 3, true);
        parent = engine.AddSprite(std::make_unique<AbstractSprite>());
        for (int i = 0; i < 50; ++i) {
            const int32_t left = overlapping ? 50 + i * 12 : i * 16;
            const int32_t top = 400;
            parent->AddChild(std::make_unique<PictureSprite>(*card, left, top, cardAlpha));
        }
        parent->SetAlpha(alpha);
        regions.Record(engine, *screen);
    }
    std::unique_ptr<VQSurface> screen = Picture(kScreenWidth, kScreenHeight, 7, false);
    std::unique_ptr<VQSurface> card;
    VSpriteEngine engine;
    AbstractSprite* parent = nullptr;
    Regions regions;
};

void PaintHand(benchmark::State& state, bool overlapping, float alpha, uint8_t cardAlpha = 255) {
    Hand hand(overlapping, alpha, cardAlpha);
    hand.parent->Paint(*hand.screen, &hand.regions, 0, 0);  // the pool's first snapshot is made here
    const int64_t before = gAllocations.load();
    for (auto _ : state) hand.parent->Paint(*hand.screen, &hand.regions, 0, 0);
    state.counters["allocs"] = benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
    state.counters["snapshots"] = double(hand.engine.GroupAlphaPool().Snapshots);
}

void BM_OverlappingHandOpaque(benchmark::State& state) { PaintHand(state, true, 1.0f); }
void BM_OverlappingHandFadedSnapshot(benchmark::State& state) { PaintHand(state, true, 0.5f); }
void BM_SideBySideHandOpaque(benchmark::State& state) { PaintHand(state, false, 1.0f); }
void BM_SideBySideHandFadedMultiplied(benchmark::State& state) { PaintHand(state, false, 0.5f); }
// The same pixels without group alpha: each card drawn at 128 itself. The multiplied path differs
// from it only by the engine's work; from the opaque hand also by the pixel library's row routine.
void BM_SideBySideHandEachCardAtHalf(benchmark::State& state) { PaintHand(state, false, 1.0f, 128); }

BENCHMARK(BM_StillSceneTickAndRecord);
BENCHMARK(BM_StillScenePaintRect);
BENCHMARK(BM_OverlappingHandOpaque);
BENCHMARK(BM_OverlappingHandFadedSnapshot);
BENCHMARK(BM_SideBySideHandOpaque);
BENCHMARK(BM_SideBySideHandFadedMultiplied);
BENCHMARK(BM_SideBySideHandEachCardAtHalf);

}  // namespace
