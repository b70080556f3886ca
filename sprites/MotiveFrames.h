#pragma once

// Frame animations: a sprite stepping through frames over time, plain from a bitmap clip (or a
// list of frame surfaces) or stretched bilinearly. Each frame change and each change of play state
// re-stamps the sprite, so the screen repaints it.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/GraphicInter.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

class VMotiveFrame : public AbstractSprite {
public:
    enum : uint8_t { kPlaying = 0, kStopped = 1, kPaused = 2 };

    VMotiveFrame();
    ~VMotiveFrame() override;

    virtual void InitDefaults();
    virtual int32_t GetFrameCount() { return 0; }
    virtual void DrawFrame(AbstractSurface& Surface, int32_t Index);

    // From StartFrame, time 0.
    void Play();
    // Time 0.
    void Stop();
    void Pause();
    // 0 plays, 2 pauses, anything else stops.
    void SetPlayState(uint8_t State);
    // Plays for that long (below 1: for ever).
    void PlayFor(int32_t TotalMs);
    // Touch when changed.
    void SetFrameIndex(int32_t Index);
    void SetFrameMs(int32_t Ms);
    void SetTotalMs(int32_t Ms);

    uint8_t GetPlayState() const { return PlayState; }
    int32_t GetFrameIndex() const { return FrameIndex; }
    int32_t GetFrameMs() const { return FrameMs; }
    int32_t GetTotalMs() const { return TotalMs; }
    int64_t GetElapsed() const { return Elapsed; }

    void Update(int32_t ElapsedMs) override;
    int32_t UpdateDueMs() const override { return PlayState == kPlaying ? 0 : kUpdateNeverDue; }
    void Draw(AbstractSurface& Surface) override;

    bool HoldWhenDone = false;  // at the end pause on a frame instead of stopping
    int32_t StopFrame = -1;     // the frame that ends the play (-1: none)
    bool Reverse = false;
    bool ShowWhenStopped = false;
    int32_t StartFrame = 0;
    // Both may free the sprite.
    TSpriteNotifyEvent OnStateChange;
    TSpriteNotifyEvent OnFinished;  // called with null

protected:
    // False when a handler freed the sprite.
    bool ChangeState(uint8_t State);

    int32_t TotalMs = 0;
    int32_t FrameIndex = 0;
    int64_t Elapsed = 0;
    int32_t FrameMs = 0;
    uint8_t PlayState = kStopped;
};

class VStrMotiveFrame : public VMotiveFrame, public IByteAlpha {
public:
    // One cycle: TotalMs is FrameMs times the clip's frames.
    VStrMotiveFrame(VBitmapClip* Clip, int32_t FrameMs);
    ~VStrMotiveFrame() override;

    void SetClip(VBitmapClip* Clip);
    VBitmapClip* GetClip() const { return Clip; }
    // Frames of their own, drawn instead of the clip's (a picture with a file name and no pixels
    // is loaded when first drawn).
    void AddFrame(std::unique_ptr<AbstractSurface> Frame);
    // Changed when different.
    void SetByteAlpha(uint8_t Value) override;
    uint8_t GetByteAlpha() const { return Alpha; }

    // Where a frame of that size goes; the absolute top-left here.
    virtual void AdjustFramePos(int32_t& X, int32_t& Y, int32_t Width, int32_t Height);
    int32_t GetFrameCount() override;
    void DrawFrame(AbstractSurface& Surface, int32_t Index) override;

protected:
    // The frame's surface (null outside the frames).
    AbstractSurface* FrameSurface(int32_t Index);

    uint8_t Alpha = 255;
    std::vector<std::unique_ptr<AbstractSurface>> Frames;
    VBitmapClip* Clip;
};

class VZoomBilInearMotiveFrame : public VStrMotiveFrame {
public:
    using VStrMotiveFrame::VStrMotiveFrame;

    // NaN or infinity changes nothing; Touch when changed.
    void SetScale(double Scale);
    void SetScaleX(double Scale);
    void SetScaleY(double Scale);
    double GetScaleX() const { return ScaleX; }
    double GetScaleY() const { return ScaleY; }

    // Stretched bilinearly (blended, at full strength) to the scaled frame size.
    void DrawFrame(AbstractSurface& Surface, int32_t Index) override;

protected:
    double ScaleY = 1;
    double ScaleX = 1;
};

}  // namespace morvek
