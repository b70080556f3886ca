#pragma once

// The ready-made sprites screens are assembled from: one frame of a bitmap clip, a four-state image
// button, a whole surface, a progress bar, a layer that paints its children privately and blends
// them as one, and an invisible sprite that frees an object one frame later.
//
// Every setter of something drawn compares first and re-stamps only on a change: the screen
// repaints only the rectangles of new stamps, so a missed stamp leaves stale pixels.

#include <cstdint>
#include <memory>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "foundation/unitInter.h"
#include "graphics/GraphicInter.h"
#include "sprites/BitmapClip.h"
#include "sprites/Sprites.h"

namespace morvek {

// Lets fades address sprites of any class (found by dynamic_cast). Named apart from
// AbstractSprite::SetAlpha(float), the group alpha, so that no overload silently picks one.
class IByteAlpha {
public:
    virtual ~IByteAlpha() = default;
    virtual void SetByteAlpha(uint8_t Alpha) = 0;
};

// Lets effects scale sprites of any class (found by dynamic_cast).
class IScaled {
public:
    virtual ~IScaled() = default;
    virtual void SetScale(double Scale) = 0;
    virtual double GetScale() const = 0;
};

// Shows one frame of a clip (none here: GetFrameIndex is -1). A frame index outside the clip draws
// nothing.
class VBaseSpriteWithBitmapClip : public AbstractSprite, public IByteAlpha {
public:
    explicit VBaseSpriteWithBitmapClip(VBitmapClip* Clip);
    ~VBaseSpriteWithBitmapClip() override;

    // A different clip is stored and the sprite Changed.
    virtual void SetClip(VBitmapClip* Clip);
    VBitmapClip* GetClip() const { return Clip; }
    // -1 draws nothing.
    virtual int32_t GetFrameIndex();

    // Touch when different.
    void SetByteAlpha(uint8_t Value) override;
    uint8_t GetByteAlpha() const { return ByteAlpha; }
    // Changed when different (the frame is drawn another way).
    void SetStretch(bool Value);
    bool GetStretch() const { return Stretch; }
    // 0 a plain stretch; 1 bilinear, 2 and 3 bicubic resampling into the scaled-frame cache.
    void SetStretchFilter(uint8_t Value);
    uint8_t GetStretchFilter() const { return StretchFilter; }
    // The clip's frame size (0 x 0 without a clip).
    void AutoSize();

    void Draw(AbstractSurface& Surface) override;
    // Also forgets the scaled frame.
    void Changed() override;

    // The frame resampled to the sprite's size, or null before the first need.
    AbstractSurface* GetScaledFrame() const { return ScaledFrame.get(); }
    int32_t GetCachedFrameIndex() const { return CachedFrameIndex; }

protected:
    // The clip's view of the frame, or null when there is no clip or the index lies outside it.
    AbstractSurface* FrameSurface(int32_t Index);

    uint8_t ByteAlpha = 255;
    bool Stretch = false;
    uint8_t StretchFilter = 0;
    int32_t CachedFrameIndex = -1;
    std::unique_ptr<AbstractSurface> ScaledFrame;
    VBitmapClip* Clip;  // not owned

private:
    // True when ScaledFrame is what is to be drawn for the frame.
    bool UpdateScaledFrame(int32_t Index);
};

class VSpriteWithBitmapClip : public VBaseSpriteWithBitmapClip {
public:
    VSpriteWithBitmapClip(VBitmapClip* Clip, int32_t FrameIndex);

    int32_t GetFrameIndex() override { return FrameIndex; }
    // Touch when different.
    void SetFrameIndex(int32_t Index);

protected:
    int32_t FrameIndex;
};

// Four-state image button: frame GetState x StateStride + FirstFrame.
class VButtonSprite : public VBaseSpriteWithBitmapClip {
public:
    VButtonSprite(VBitmapClip* Clip, int32_t FirstFrame, int32_t StateStride);

    // 0 normal, 1 hovered, 2 pressed or latched, 3 disabled (or not clickable); latched first.
    virtual int32_t GetState();
    int32_t GetFrameIndex() override;

    // Stores only.
    void SetHitAlphaThreshold(int32_t Value) { HitAlphaThreshold = Value; }
    int32_t GetHitAlphaThreshold() const { return HitAlphaThreshold; }
    // Changed when different.
    void SetLatched(bool Value);
    bool GetLatched() const { return Latched; }
    // Changed when different; a button that is not clickable shows disabled and fires no OnClick.
    void SetClickable(bool Value);
    bool GetClickable() const { return Clickable; }
    int32_t GetFirstFrame() const { return FirstFrame; }
    int32_t GetStateStride() const { return StateStride; }
    // The button's own press flag (the engine's Pressed is already set when MouseDown runs).
    bool GetButtonPressed() const { return ButtonPressed; }

    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void DoClick() override;
    // The rectangle, and with a threshold above 0 a frame pixel whose alpha is above it.
    bool HitTest(int32_t X, int32_t Y) override;
    // Fires OnStateChange after the new stamp.
    void Changed() override;

    // May free the button.
    TSpriteNotifyEvent OnStateChange;

protected:
    int32_t StateStride;
    int32_t HitAlphaThreshold = 32;
    bool Latched = false;
    bool Clickable = true;
    int32_t FirstFrame;
    bool ButtonPressed = false;
};

// Draws a whole surface, or fills its rectangle with FillColor (unblended) when it has none.
// It publishes no properties.
class VBitmapSprite : public AbstractSprite, public IByteAlpha {
public:
    VBitmapSprite();
    // Sized to the surface, which it does not own.
    explicit VBitmapSprite(AbstractSurface* Surface);
    ~VBitmapSprite() override;

    // A different surface re-stamps the sprite and frees the old one when it was owned; the new one
    // is not owned. Setting the surface it already holds changes nothing.
    void SetSurface(AbstractSurface* Value);
    AbstractSurface* GetSurface() const { return Surface; }
    void SetOwnsSurface(bool Value) { OwnsSurface = Value; }
    bool GetOwnsSurface() const { return OwnsSurface; }
    // Touch when different.
    void SetByteAlpha(uint8_t Value) override;
    uint8_t GetByteAlpha() const { return ByteAlpha; }
    // Changed when different.
    void SetStretch(bool Value);
    bool GetStretch() const { return Stretch; }
    // Changed when different.
    void SetFillColor(TARGBColor32 Value);
    TARGBColor32 GetFillColor() const { return FillColor; }
    // 0: the rectangle alone is hit; above 0 the surface's pixel must have more alpha. Stores only.
    void SetHitAlpha(uint8_t Value) { HitAlpha = Value; }
    uint8_t GetHitAlpha() const { return HitAlpha; }
    // The surface's size (0 x 0 without one).
    void AutoSize();

    void Draw(AbstractSurface& Target) override;
    bool HitTest(int32_t X, int32_t Y) override;

    int GetPropertyCount() const override { return 0; }
    std::string GetPropertyName(int) const override { return ""; }
    uint8_t GetPropertyKind(const std::string&) const override { return kPropertyKindReadOnly; }
    std::string GetPropertyValue(const std::string&) const override { return ""; }
    void SetPropertyValue(const std::string&, const std::string&) override {}
    bool CheckPropertyValue(const std::string&, const std::string&) const override { return false; }

protected:
    uint8_t HitAlpha = 0;
    bool OwnsSurface = false;
    uint8_t ByteAlpha = 255;
    AbstractSurface* Surface = nullptr;
    bool Stretch = false;
    TARGBColor32 FillColor = 0;
};

// Paints its children into a private opaque copy of what lies under it and blends that at
// LayerAlpha: overlapping children look painted opaque, then faded as one. Repainted every frame.
class VLayerSprite : public AbstractSprite, public IByteAlpha {
public:
    VLayerSprite();
    ~VLayerSprite() override;

    // Touch when different.
    void SetLayerAlpha(uint8_t Value);
    uint8_t GetLayerAlpha() const { return LayerAlpha; }
    void SetByteAlpha(uint8_t Value) override { SetLayerAlpha(Value); }
    AbstractSurface& GetLayer() { return *Layer; }

    void Draw(AbstractSurface& Surface) override;
    void Update(int32_t ElapsedMs) override;
    // Takes a new stamp every update.
    int32_t UpdateDueMs() const override { return 0; }

protected:
    std::unique_ptr<AbstractSurface> Layer;
    uint8_t LayerAlpha = 255;
};

// The part of an image that Position shows between Min and Max, in one of four directions (0 left
// to right, 1 right to left, 2 top to bottom, 3 bottom to top); FillColor without an image.
class VProgressBarSprite : public AbstractSprite, public IByteAlpha {
public:
    // Max, then Min, then Position through their setters.
    VProgressBarSprite(AbstractSurface* Surface, uint8_t Direction, int32_t Max, int32_t Min, int32_t Position);

    // Nothing when equal; a Min above it comes down to it; Touch. Position is not clamped again.
    void SetMax(int32_t Value);
    // Nothing when equal; a Max below it goes up to it; Touch. Position is not clamped again.
    void SetMin(int32_t Value);
    // Clamped to Min..Max; Touch when it changed.
    void SetPosition(int32_t Value);
    using AbstractSprite::SetPosition;  // (Left, Top)
    void SetDirection(uint8_t Value);
    void SetByteAlpha(uint8_t Value) override;
    void SetFillColor(TARGBColor32 Value);
    void SetSurface(AbstractSurface* Value);
    int32_t GetMax() const { return Max; }
    int32_t GetMin() const { return Min; }
    int32_t GetPosition() const { return Position; }
    uint8_t GetDirection() const { return Direction; }
    uint8_t GetByteAlpha() const { return ByteAlpha; }
    TARGBColor32 GetFillColor() const { return FillColor; }
    AbstractSurface* GetSurface() const { return Surface; }
    // The image's size (0 x 0 without one).
    void AutoSize();

    // The part of the image and where it goes (absolute); false when nothing is drawn. Both are cut
    // to the image when the sprite is larger than its picture.
    bool BarRects(TRect& Source, TRect& Dest) const;

    void Draw(AbstractSurface& Target) override;

protected:
    AbstractSurface* Surface;  // not owned
    int32_t Position = 0;
    TARGBColor32 FillColor = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    uint8_t Direction;
    uint8_t ByteAlpha = 255;
};

// Invisible and disabled; releases itself at the first update with time passed, and the sweep of
// the next tick frees it with its object. Frees an object outside the callbacks it is used in.
class AutoFreeObjectSprite : public AbstractSprite {
public:
    explicit AutoFreeObjectSprite(std::unique_ptr<VObject> Owned);
    ~AutoFreeObjectSprite() override;

    VObject* GetOwned() const { return Owned.get(); }
    void Update(int32_t ElapsedMs) override;
    // Frees itself at its first update.
    int32_t UpdateDueMs() const override { return 0; }

protected:
    std::unique_ptr<VObject> Owned;
};

// Registers the bitmap sprite for design tools ("bmpPage", "Bitmap.ico") the first time it is
// called. Called explicitly: a static initialiser would be dropped from the static library.
void RegisterControlSprites();

}  // namespace morvek
