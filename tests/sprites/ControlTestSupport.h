#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "sprites/BitmapClip.h"

namespace morvek::test {

// The colour of frame i (below 31) of a strip made by MakeStrip: opaque, its blue byte 8 x (i + 1).
inline TARGBColor32 FrameColor(int32_t index) { return 0xFF000000u | uint32_t(8 * (index + 1)); }
// The frame a FrameColor pixel came from (-1 for any other colour).
inline int32_t FrameOf(TARGBColor32 pixel) {
    const uint32_t blue = pixel & 0xFF;
    return (pixel & 0xFFFFFF00u) == 0xFF000000u && blue != 0 && blue % 8 == 0 ? int32_t(blue / 8) - 1 : -1;
}

// Every channel within 1 of the colour's (resampling rounds).
inline bool NearColor(TARGBColor32 pixel, TARGBColor32 color) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int(pixel >> shift & 0xFF), b = int(color >> shift & 0xFF);
        if (a < b - 1 || a > b + 1) return false;
    }
    return true;
}

inline std::unique_ptr<VQSurface> MakeSurface(int32_t width, int32_t height, TARGBColor32 color = 0) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(width, height);
    surface->GetCanvas().FillRect({0, 0, width, height}, color, false);
    return surface;
}

// Cols x Rows frames of frameWidth x frameHeight, each filled with its FrameColor.
inline std::unique_ptr<VQSurface> MakeStrip(int32_t cols, int32_t rows, int32_t frameWidth, int32_t frameHeight) {
    auto surface = MakeSurface(cols * frameWidth, rows * frameHeight);
    for (int32_t i = 0; i < cols * rows; ++i) {
        const int32_t x = (i % cols) * frameWidth, y = (i / cols) * frameHeight;
        surface->GetCanvas().FillRect({x, y, x + frameWidth, y + frameHeight}, FrameColor(i), false);
    }
    return surface;
}

// A strip and the clip cut from it.
struct TStripClip {
    TStripClip(int32_t cols, int32_t rows, int32_t frameWidth, int32_t frameHeight)
        : Surface(MakeStrip(cols, rows, frameWidth, frameHeight)), Clip(GetGraphicFactory(), Surface.get()) {
        Clip.SetGrid(rows, cols);
    }
    std::unique_ptr<VQSurface> Surface;
    VBitmapClip Clip;
};

inline TARGBColor32 PixelAt(VQSurface& surface, int32_t x, int32_t y) { return surface.Pixels->GetPixel(x, y); }

// Everything a recording view reports, in order.
class RectRecorder {
public:
    explicit RectRecorder(AbstractSurface& target, int32_t width, int32_t height)
        : view_(target, {0, 0, width, height}) {
        view_.GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&RectRecorder::Note>(this);
    }
    AbstractSurface& View() { return view_; }
    std::vector<TRect> Rects;

private:
    void Note(AbstractSurface*, const TRect& rect) { Rects.push_back(rect); }
    VConstPixelsSurface view_;
};

}  // namespace morvek::test
