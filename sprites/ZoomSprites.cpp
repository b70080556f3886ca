/*
 * Two sprites that draw a resampled picture from a cache surface of their own, rebuilt lazily. A
 * setter that changes the result sets Dirty and touches the sprite; the next access to the
 * picture, a hit test or a draw runs Rebuild, which clears Dirty and redraws the cache once.
 * VZoomSprite owns a copy of its source and shows it unchanged at scale 1. VRotarySprite borrows
 * its source and draws from a square cache, except while moving, when it turns the source straight
 * onto the target.
 */
#include "sprites/ZoomSprites.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/Q_Draw.h"
#include "sprites/EffectSurfaces.h"
#include "sprites/Rounding.h"

namespace morvek {
namespace {

// Nearest(side x scale), kept within int32 (the cache rejects what is too large anyway).
int32_t ScaledSide(int32_t side, double scale) {
    const double value = double(side) * scale;
    // NaN fails both comparisons and lands here too, giving 0, as do products beyond a billion;
    // 100 pixels at scale 1.5 give 150.
    if (!(value > -1e9 && value < 1e9)) return 0;
    return RoundHalfEven(value);
}

}  // namespace

// ---- VZoomSprite -------------------------------------------------------------------------------------

VZoomSprite::VZoomSprite(AbstractSurface* SourceSurface, uint8_t ZoomMode)
    : Source(NewCacheSurface()), Scaled(NewCacheSurface()), ZoomMode(ZoomMode) {
    // The pixels are copied into the sprite's own surface, so later changes to the caller's
    // surface show only after SetSource.
    CopyPixels(*Source, SourceSurface);
}

VZoomSprite::~VZoomSprite() = default;

void VZoomSprite::MarkDirty() {
    Dirty = true;
    Touch();
}

void VZoomSprite::SetSource(AbstractSurface* SourceSurface) {
    CopyPixels(*Source, SourceSurface);
    MarkDirty();
}

void VZoomSprite::SetZoomMode(uint8_t Mode) {
    if (Mode == ZoomMode) return;
    ZoomMode = Mode;
    MarkDirty();
}

void VZoomSprite::SetScale(double Scale) {
    if (!std::isfinite(Scale) || (Scale == ScaleX && Scale == ScaleY)) return;
    ScaleX = ScaleY = Scale;
    MarkDirty();
}

void VZoomSprite::SetScaleX(double Scale) {
    if (!std::isfinite(Scale) || Scale == ScaleX) return;
    ScaleX = Scale;
    MarkDirty();
}

void VZoomSprite::SetScaleY(double Scale) {
    if (!std::isfinite(Scale) || Scale == ScaleY) return;
    ScaleY = Scale;
    MarkDirty();
}

void VZoomSprite::SetFitToSize(bool Value) {
    if (Value == FitToSize) return;
    FitToSize = Value;
    if (FitToSize) Resize();
}

void VZoomSprite::SizeToScale() {
    SetWidth(ScaledSide(Source->GetWidth(), ScaleX));
    SetHeight(ScaledSide(Source->GetHeight(), ScaleY));
}

void VZoomSprite::SetByteAlpha(uint8_t Value) {
    if (Value == Alpha) return;
    Alpha = Value;
    Touch();
}

void VZoomSprite::Resize() {
    // An empty source has no scale that fits it: the scales stay.
    if (!FitToSize || Source->IsEmpty()) return;
    // Fit example: a 200x100 sprite over a 100x50 source gives scales 2 and 2; if the scales come
    // out unchanged, nothing is marked dirty.
    const double x = double(Width) / Source->GetWidth();
    const double y = double(Height) / Source->GetHeight();
    if (x == ScaleX && y == ScaleY) return;
    ScaleX = x;
    ScaleY = y;
    MarkDirty();
}

void VZoomSprite::Rebuild() {
    if (!Dirty) return;
    Dirty = false;
    // Dirty is cleared before the scale check, so at scale 1 the scaled surface is left alone and
    // the source copy is shown.
    if (ScaleX == 1 && ScaleY == 1) return;
    const int32_t width = ScaledSide(Source->GetWidth(), ScaleX);
    const int32_t height = ScaledSide(Source->GetHeight(), ScaleY);
    // When SizeCache refuses the size, or the source is empty, nothing is stretched and Dirty
    // stays false until the next change.
    if (!SizeCache(*Scaled, width, height) || Source->IsEmpty()) return;
    StretchBlitFiltered(SurfacePixels(*Scaled), 0, 0, ZoomMode, SurfacePixels(*Source), width, height);
}

AbstractSurface& VZoomSprite::GetShownSurface() {
    Rebuild();
    return ScaleX != 1 || ScaleY != 1 ? *Scaled : *Source;
}

bool VZoomSprite::HitTest(int32_t X, int32_t Y) {
    if (!AbstractSprite::HitTest(X, Y)) return false;
    return GetShownSurface().IsOpaqueAt(X, Y, 127);
}

void VZoomSprite::Draw(AbstractSurface& Surface) {
    AbstractSurface& shown = GetShownSurface();
    const TPoint at = GetAbsolutePos();
    if (!shown.IsEmpty()) Surface.GetCanvas().Draw(shown, at.X, at.Y, Alpha);
    AbstractSprite::Draw(Surface);
}

// ---- VRotarySprite -----------------------------------------------------------------------------------

VRotarySprite::VRotarySprite(AbstractSurface* Source, uint8_t Mode)
    : Source(Source), Mode(Mode), Cache(NewCacheSurface()) {}

VRotarySprite::~VRotarySprite() = default;

std::unique_ptr<VRotarySprite> VRotarySprite::CreateCopy(VRotarySprite& Other) {
    // Rebuilt first so the copied cache and offsets match the angle, scales and mode copied after
    // them.
    Other.Rebuild();
    auto copy = std::make_unique<VRotarySprite>(Other.Source, Other.Mode);
    CopyPixels(*copy->Cache, Other.Cache.get());
    copy->OffsetX = Other.OffsetX;
    copy->OffsetY = Other.OffsetY;
    copy->ScaleX = Other.ScaleX;
    copy->ScaleY = Other.ScaleY;
    copy->Angle = Other.Angle;
    copy->Dirty = Other.Dirty;
    return copy;
}

void VRotarySprite::MarkDirty() {
    Dirty = true;
    // Re-stamped now: the recording pass reads the stamp before Draw, so a stamp taken only at the
    // rebuild would show the turn a frame late.
    Touch();
}

void VRotarySprite::SetAngle(double Value) {
    if (!std::isfinite(Value)) return;
    constexpr double kTurn = 2 * std::numbers::pi;
    // Wrapped into [0, 2pi): 7 rad gives 7 - 2pi, about 0.717, and -pi/2 gives 3pi/2 after a turn
    // is added; the last check catches a sum rounded up to exactly 2pi.
    double a = Value - std::trunc(Value / kTurn) * kTurn;
    if (a < 0) a += kTurn;
    if (a >= kTurn) a = 0;
    if (a == Angle) return;
    Angle = a;
    MarkDirty();
}

void VRotarySprite::SetMode(uint8_t Value) {
    if (Value == Mode) return;
    Mode = Value;
    MarkDirty();
}

void VRotarySprite::SetScale(double Scale) {
    if (!std::isfinite(Scale)) return;
    ScaleX = ScaleY = Scale;
    MarkDirty();
}

void VRotarySprite::SetScaleX(double Scale) {
    if (!std::isfinite(Scale)) return;
    ScaleX = Scale;
    MarkDirty();
}

void VRotarySprite::SetScaleY(double Scale) {
    if (!std::isfinite(Scale)) return;
    ScaleY = Scale;
    MarkDirty();
}

void VRotarySprite::SetMoving(bool Value) {
    if (Value == Moving) return;
    Moving = Value;
    // The framed source is dropped when moving starts or stops, or when the source changes, so a
    // frame of an earlier source is not reused.
    InFlight.reset();
    MarkDirty();
}

void VRotarySprite::SetSource(AbstractSurface* Value) {
    Source = Value;
    InFlight.reset();
    MarkDirty();
}

void VRotarySprite::Rebuild() {
    if (!Dirty) return;
    Dirty = false;
    Touch();
    const int32_t width = Source == nullptr ? 0 : Source->GetWidth();
    const int32_t height = Source == nullptr ? 0 : Source->GetHeight();
    const double w = width * ScaleX, h = height * ScaleY;
    // The square side is the scaled diagonal plus 2, enough for any angle: a 100x50 source at
    // scale 1 gives sqrt(12500) + 2, about 113.8, so d = 114.
    const double diagonal = std::sqrt(w * w + h * h) + 2;
    const int32_t d = diagonal < 1e9 ? RoundHalfEven(diagonal) : 0;
    // A zero-sized source or a refused side leaves an empty cache with zero offsets, so DrawAt
    // returns at its empty check.
    if (width <= 0 || height <= 0 || !SizeCache(*Cache, d, d)) {
        SizeCache(*Cache, 0, 0);
        OffsetX = OffsetY = 0;
        return;
    }
    // The offsets centre the unscaled source in the square: 100x50 in 114 gives (7, 32), putting
    // the centre pixel (49, 24) at (56, 56).
    OffsetX = (d - width) / 2;
    OffsetY = (d - height) / 2;
    // The source's centre pixel on the offsets' grid: unturned and unscaled the copy is exact.
    DrawRotated(SurfacePixels(*Cache), OffsetX + (width - 1) / 2, OffsetY + (height - 1) / 2, SurfacePixels(*Source),
                Angle, ScaleX, ScaleY, Moving ? std::min<uint8_t>(Mode, 1) : Mode, false);
}

AbstractSurface& VRotarySprite::GetRotatedSurface() {
    Rebuild();
    return *Cache;
}

void VRotarySprite::DrawAt(AbstractSurface& Surface, int32_t X, int32_t Y, bool WriteAlpha, TARGBColor32 Color) {
    // The direct turn is taken only for a plain draw (Color 0xFFFFFFFF) of a present source; a
    // modulated draw still goes through the cache.
    if (Moving && Color == 0xFFFFFFFFu && Source != nullptr) {
        if (!InFlight) InFlight = std::make_unique<TFramedPicture>();
        // The cache's centre lies at the offsets plus the source's centre: the same place here.
        const int32_t width = Source->GetWidth(), height = Source->GetHeight();
        if (width > 0 && height > 0)
            DrawRotated(SurfacePixels(Surface), X + (width - 1) / 2, Y + (height - 1) / 2, SurfacePixels(*Source),
                        Angle, ScaleX, ScaleY, std::min<uint8_t>(Mode, 1), true, InFlight.get());
        return;
    }
    Rebuild();
    if (Cache->IsEmpty()) return;
    if (Color == 0xFFFFFFFFu)
        Surface.GetCanvas().Draw(*Cache, X - OffsetX, Y - OffsetY, 255);
    else
        Surface.GetCanvas().DrawModulated(*Cache, X - OffsetX, Y - OffsetY, Color, WriteAlpha);
}

bool VRotarySprite::HitTest(int32_t X, int32_t Y) {
    Rebuild();
    // The point is relative to the source's top-left, so the offsets shift it into cache
    // coordinates; unlike VZoomSprite, no rectangle test runs first.
    return Cache->IsOpaqueAt(X + OffsetX, Y + OffsetY, 127);
}

void VRotarySprite::Draw(AbstractSurface& Surface) {
    const TPoint at = GetAbsolutePos();
    DrawAt(Surface, at.X, at.Y, true, 0xFFFFFFFFu);
    AbstractSprite::Draw(Surface);
}

}  // namespace morvek
