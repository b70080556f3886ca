#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/BitmapClip.h"
#include "sprites/EffectRandom.h"
#include "sprites/Sprites.h"

namespace morvek::test {

// A surface of width x height filled with one colour.
inline std::unique_ptr<VQSurface> Filled(int32_t width, int32_t height, TARGBColor32 color) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    surface->GetCanvas().FillRect({0, 0, width, height}, color, false);
    return surface;
}

// A picture whose every pixel differs: red its column, green its row, blue 7, opaque.
inline std::unique_ptr<VQSurface> Gradient(int32_t width, int32_t height) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            surface->Pixels->SetPixel(x, y, 0xFF000007u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8);
    return surface;
}

// A clip of frames x 1 frames of the size, frame i filled with blue i + 1 (opaque), owning its picture.
struct ClipInCode {
    ClipInCode(int32_t frames, int32_t width, int32_t height, int32_t rows = 1) {
        const int32_t cols = frames / rows;
        picture = std::make_unique<VQSurface>();
        picture->Pixels->SetSize(width * cols, height * rows);
        for (int32_t i = 0; i < frames; ++i) {
            const int32_t x = (i % cols) * width, y = (i / cols) * height;
            picture->GetCanvas().FillRect({x, y, x + width, y + height}, 0xFF000000u | uint32_t(i + 1), false);
        }
        clip = std::make_unique<VBitmapClip>(GetGraphicFactory(), picture.get());
        clip->SetGrid(rows, cols);
    }
    std::unique_ptr<VQSurface> picture;
    std::unique_ptr<VBitmapClip> clip;
};

// Draws on a view whose canvas records the rectangles instead of painting.
class RecordingView {
public:
    explicit RecordingView(int32_t width = 400, int32_t height = 300)
        : backing_(Filled(width, height, 0)), view_(*backing_, {0, 0, width, height}) {
        view_.GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&RecordingView::Note>(this);
    }
    AbstractSurface& Surface() { return view_; }
    std::vector<TRect> rects;

private:
    void Note(AbstractSurface*, const TRect& rect) { rects.push_back(rect); }
    std::unique_ptr<VQSurface> backing_;
    VConstPixelsSurface view_;
};

// Hands out the scripted values in turn, then 0 (and 0.5 for reals).
class ScriptedRandom : public TEffectRandom {
public:
    int32_t Random(int32_t n) override {
        ++calls;
        if (n <= 0) return 0;
        if (ints.empty()) return 0;
        const int32_t v = ints.front();
        ints.pop_front();
        return v % n;
    }
    double RandomReal() override {
        if (reals.empty()) return 0.5;
        const double v = reals.front();
        reals.pop_front();
        return v;
    }
    std::deque<int32_t> ints;
    std::deque<double> reals;
    int calls = 0;
};

}  // namespace morvek::test
