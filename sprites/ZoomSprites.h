#pragma once

// Sprites showing a resampled picture: a zoomed copy of a surface, and a surface turned and
// scaled about its centre. Each keeps the result in a cache of its own, rebuilt once per change
// (drawing also runs on the recording view, so a rebuild per pass would double the work).

#include <cstdint>
#include <memory>

#include "foundation/Q_Types.h"
#include "graphics/GraphicInter.h"
#include "sprites/Sprites.h"

namespace morvek {

class VZoomSprite : public AbstractSprite {
public:
    // A copy of the source is kept (none for a null one).
    VZoomSprite(AbstractSurface* Source, uint8_t ZoomMode);
    ~VZoomSprite() override;

    // Takes a new copy.
    void SetSource(AbstractSurface* Source);
    // The filter of the resampling: 0 nearest, 1 bilinear, 2 bicubic.
    void SetZoomMode(uint8_t Mode);
    uint8_t GetZoomMode() const { return ZoomMode; }
    // NaN or infinity changes nothing.
    void SetScale(double Scale);
    void SetScaleX(double Scale);
    void SetScaleY(double Scale);
    double GetScaleX() const { return ScaleX; }
    double GetScaleY() const { return ScaleY; }
    // A resize then sets the scales that fit the source into the sprite.
    void SetFitToSize(bool Value);
    bool GetFitToSize() const { return FitToSize; }
    // The sprite sized to the scaled source.
    void SizeToScale();
    // Touch when different.
    void SetByteAlpha(uint8_t Value);
    uint8_t GetByteAlpha() const { return Alpha; }

    // The scaled picture when a scale differs from 1, else the source copy (rebuilt first).
    AbstractSurface& GetShownSurface();
    AbstractSurface& GetSource() { return *Source; }
    AbstractSurface& GetScaled() { return *Scaled; }
    bool GetDirty() const { return Dirty; }

    void Resize() override;
    // The rectangle, then the shown picture's alpha above 127 at the point.
    bool HitTest(int32_t X, int32_t Y) override;
    void Draw(AbstractSurface& Surface) override;

private:
    void MarkDirty();
    void Rebuild();

    std::unique_ptr<AbstractSurface> Source;
    std::unique_ptr<AbstractSurface> Scaled;
    uint8_t ZoomMode;
    double ScaleX = 1;
    double ScaleY = 1;
    bool FitToSize = false;
    bool Dirty = true;
    uint8_t Alpha = 255;
};

class TFramedPicture;

class VRotarySprite : public AbstractSprite {
public:
    // Source is borrowed; Mode is the filter of the turn (0 nearest, 1 bilinear, 2 bicubic).
    VRotarySprite(AbstractSurface* Source, uint8_t Mode);
    ~VRotarySprite() override;
    // The other's picture rebuilt first, then its source shared and its cache, offsets, mode,
    // scales and angle copied.
    static std::unique_ptr<VRotarySprite> CreateCopy(VRotarySprite& Other);

    // Radians, brought into [0, 2pi); NaN or infinity changes nothing. Touch when it changed.
    void SetAngle(double Angle);
    double GetAngle() const { return Angle; }
    void SetMode(uint8_t Mode);
    uint8_t GetMode() const { return Mode; }
    void SetScale(double Scale);
    void SetScaleX(double Scale);
    void SetScaleY(double Scale);
    double GetScaleX() const { return ScaleX; }
    double GetScaleY() const { return ScaleY; }
    void SetSource(AbstractSurface* Source);
    AbstractSurface* GetSource() const { return Source; }
    // The cache, rebuilt first: the source's top-left lies at (OffsetX, OffsetY) in it.
    AbstractSurface& GetRotatedSurface();
    int32_t GetOffsetX() const { return OffsetX; }
    int32_t GetOffsetY() const { return OffsetY; }
    bool GetDirty() const { return Dirty; }
    // While the sprite moves its picture changes on almost every frame: each draw turns it with the
    // bilinear kernel straight onto the target, past the cache. When it stops it is turned once
    // more with its own filter into the cache, so a picture at rest is the same as ever.
    void SetMoving(bool Moving);
    bool GetMoving() const { return Moving; }

    // The picture with the source's top-left at (X, Y): copied with its alpha for Color
    // $FFFFFFFF, else modulated by Color, WriteAlpha deciding whether alpha is written.
    virtual void DrawAt(AbstractSurface& Surface, int32_t X, int32_t Y, bool WriteAlpha, TARGBColor32 Color);
    bool HitTest(int32_t X, int32_t Y) override;
    void Draw(AbstractSurface& Surface) override;

private:
    void MarkDirty();
    void Rebuild();

    AbstractSurface* Source;
    double Angle = 0;
    uint8_t Mode;
    double ScaleX = 1;
    double ScaleY = 1;
    bool Dirty = true;
    bool Moving = false;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    std::unique_ptr<AbstractSurface> Cache;
    // While moving: the source framed once for the turns of every frame.
    std::unique_ptr<TFramedPicture> InFlight;
};

}  // namespace morvek
