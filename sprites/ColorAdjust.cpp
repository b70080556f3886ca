/*
 * Adjusters recolour a pixel buffer in place, and VColorAdjustSprite gives them the part of its
 * draw target that lies under its rectangle each time it is drawn. TMapRGB looks red, green and
 * blue up in one 256-entry table each. Those tables are filled from its virtual map operations by
 * RebuildTables, which must run whenever those operations change. RebuildTables then fires
 * OnChange, which the sprite binds so that it re-stamps itself. TBrightRGB fills the tables by
 * scaling with a factor per channel, but it modulates instead when no factor exceeds 1.
 */
#include "sprites/ColorAdjust.h"

#include <algorithm>
#include <cmath>

#include "graphics/Q_Draw.h"
#include "sprites/Rounding.h"

namespace morvek {

void TColorAdjust::Apply(const TARGBColor32BufRef&) {}

TMapRGB::TMapRGB() {
    // Identity tables let Apply leave colours unchanged until RebuildTables runs.
    for (int v = 0; v < 256; ++v) Red[size_t(v)] = Green[size_t(v)] = Blue[size_t(v)] = uint8_t(v);
}

void TMapRGB::Apply(const TARGBColor32BufRef& Pixels) {
    if (Pixels.Bits == nullptr) return;
    MapChannelsRect(Pixels, 0, 0, Pixels.Width, Pixels.Height, Red.data(), Green.data(), Blue.data());
}

void TMapRGB::RebuildTables() {
    for (int v = 0; v < 256; ++v) {
        Red[size_t(v)] = MapRed(uint8_t(v));
        Green[size_t(v)] = MapGreen(uint8_t(v));
        Blue[size_t(v)] = MapBlue(uint8_t(v));
    }
    if (OnChange) OnChange(this);
}

TBrightRGB::TBrightRGB(double Factor) {
    // NaN or infinity keeps the default factors of 1; a negative factor becomes 0.
    if (std::isfinite(Factor)) BlueFactor = GreenFactor = RedFactor = std::max(Factor, 0.0);
    // The tables are rebuilt here because virtual calls made from the TMapRGB constructor reach
    // only the identity map operations.
    RebuildTables();
}

uint8_t TBrightRGB::Scaled(uint8_t V, double Factor) {
    // The product is capped at 65535 before rounding so that a huge factor cannot overflow the
    // int; for example V 200 with factor 1.5 gives 300, which is stored as 255.
    return uint8_t(std::min(255, RoundHalfEven(std::min(double(V) * Factor, 65535.0))));
}

void TBrightRGB::Apply(const TARGBColor32BufRef& Pixels) {
    if (Pixels.Bits == nullptr) return;
    // All factors equal to 1 is the identity, so the pixels are left untouched.
    if (RedFactor == 1 && GreenFactor == 1 && BlueFactor == 1) return;
    if (RedFactor <= 1 && GreenFactor <= 1 && BlueFactor <= 1) {
        // A factor of 0.5 gives 127.5, which rounds to 128, so the modulating colour's channel is
        // 128.
        auto channel = [](double factor) { return uint32_t(std::min(255, RoundHalfEven(factor * 255))); };
        const TARGBColor32 color =
            0xFF000000u | channel(RedFactor) << 16 | channel(GreenFactor) << 8 | channel(BlueFactor);
        ModulateRect(Pixels, color);
        return;
    }
    TMapRGB::Apply(Pixels);
}

void TBrightRGB::SetFactor(double Factor) {
    if (!std::isfinite(Factor)) return;
    Factor = std::max(Factor, 0.0);
    if (Factor == RedFactor && Factor == GreenFactor && Factor == BlueFactor) return;
    RedFactor = GreenFactor = BlueFactor = Factor;
    RebuildTables();
}

VColorAdjustSprite::VColorAdjustSprite(std::unique_ptr<TColorAdjust> Adjuster)
    : Owned(std::move(Adjuster)), Adjuster(Owned.get()) {
    Bind();
}

VColorAdjustSprite::VColorAdjustSprite(TColorAdjust* Adjuster) : Adjuster(Adjuster) { Bind(); }

void VColorAdjustSprite::Bind() {
    // This replaces any handler the adjuster already had.
    if (Adjuster != nullptr) Adjuster->OnChange = TColorAdjustEvent::Of<&VColorAdjustSprite::AdjusterChanged>(this);
}

VColorAdjustSprite::~VColorAdjustSprite() {
    // A borrowed adjuster lives on: it must not call into the freed sprite.
    if (Adjuster != nullptr && Adjuster->OnChange == TColorAdjustEvent::Of<&VColorAdjustSprite::AdjusterChanged>(this))
        Adjuster->OnChange = {};
}

void VColorAdjustSprite::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    if (Adjuster == nullptr) return;
    const TRect rect = GetAbsoluteRect();
    const TRect clipped = rect.Intersected({0, 0, Surface.GetWidth(), Surface.GetHeight()});
    if (clipped.IsEmpty()) return;
    TARGBColor32BufRef under;
    // The recording view reports the rectangle here and hands back nothing to recolour.
    Surface.GetCanvas().GetSubBufRef(clipped, under);
    // Nothing is recoloured when the surface returns no pixels.
    if (under.Bits == nullptr || under.Width <= 0 || under.Height <= 0) return;
    Adjuster->Apply(under);
}

}  // namespace morvek
