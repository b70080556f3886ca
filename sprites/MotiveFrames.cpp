/*
 * Animated frame sprites. VMotiveFrame keeps a play state, a frame index and the time played; each
 * Update maps the elapsed time onto a cycle of frame count times FrameMs, and ends play by total
 * time, by reaching StopFrame or when there is no cycle, then pauses or stops and calls
 * OnFinished. Draw passes the current index to DrawFrame, which the subclasses override.
 * VStrMotiveFrame takes frames from its own list or, when that list is empty, from a clip, and
 * draws them with an alpha. VZoomBilInearMotiveFrame stretches the frame smoothly onto the target.
 * State changes call OnStateChange and check through a weak pointer that the sprite survived the
 * call.
 */
#include "sprites/MotiveFrames.h"

#include <algorithm>
#include <cmath>

#include "graphics/Q_Draw.h"
#include "sprites/EffectSurfaces.h"
#include "sprites/Rounding.h"

namespace morvek {

// ---- VMotiveFrame ------------------------------------------------------------------------------------

VMotiveFrame::VMotiveFrame() { VMotiveFrame::InitDefaults(); }

VMotiveFrame::~VMotiveFrame() = default;

void VMotiveFrame::InitDefaults() {
    HoldWhenDone = false;
    // -1 matches no index that Update sets, because those always lie between 0 and n-1.
    StopFrame = -1;
    Reverse = false;
    ShowWhenStopped = false;
    StartFrame = 0;
    PlayState = kStopped;
}

void VMotiveFrame::DrawFrame(AbstractSurface&, int32_t) {}

bool VMotiveFrame::ChangeState(uint8_t State) {
    // The call returns false only when OnStateChange destroyed this sprite; callers must then
    // return without touching members.
    if (State == PlayState) return true;
    PlayState = State;
    Touch();
    if (!OnStateChange) return true;
    const std::weak_ptr<void> alive = Alive();
    OnStateChange(this);
    return !alive.expired();
}

// Play restarts from StartFrame with Elapsed at 0. Called on a sprite that is already playing, it
// restarts the timing without firing OnStateChange.
void VMotiveFrame::Play() {
    Elapsed = 0;
    if (FrameIndex != StartFrame) {
        FrameIndex = StartFrame;
        Touch();
    }
    ChangeState(kPlaying);
}

void VMotiveFrame::Stop() {
    Elapsed = 0;
    ChangeState(kStopped);
}

// Pause keeps Elapsed and FrameIndex, but Play resets both.
void VMotiveFrame::Pause() { ChangeState(kPaused); }

void VMotiveFrame::SetPlayState(uint8_t State) {
    // Every value other than kPlaying and kPaused stops the sprite.
    if (State == kPlaying)
        Play();
    else if (State == kPaused)
        Pause();
    else
        Stop();
}

void VMotiveFrame::PlayFor(int32_t Ms) {
    // The total is set before Play starts, so the new limit applies from the first Update.
    SetTotalMs(Ms);
    Play();
}

void VMotiveFrame::SetFrameIndex(int32_t Index) {
    if (Index == FrameIndex) return;
    FrameIndex = Index;
    Touch();
}

void VMotiveFrame::SetFrameMs(int32_t Ms) {
    if (Ms == FrameMs) return;
    FrameMs = Ms;
    Touch();
}

void VMotiveFrame::SetTotalMs(int32_t Ms) {
    if (Ms == TotalMs) return;
    TotalMs = Ms;
    Touch();
}

void VMotiveFrame::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    if (PlayState != kPlaying) return;
    Elapsed += ElapsedMs;
    const int64_t n = GetFrameCount();
    const int64_t cycle = n * FrameMs;
    // The stop frame is tested before stepping: it ends the play at the update after it showed.
    if ((TotalMs < 1 || Elapsed < TotalMs) && cycle > 0 && FrameIndex != StopFrame) {
        // For example, with n = 4, FrameMs = 100 (a 400 ms cycle), StartFrame = 1 and Elapsed =
        // 150, g is 1. The index is then (1+1)%4 = 2 going forward, or (4+1-1)%4 = 0 when Reverse
        // is set.
        const int64_t g = (Elapsed % cycle) * n / cycle;
        const int64_t index = Reverse ? (n + StartFrame - g) % n : (g + StartFrame) % n;
        SetFrameIndex(int32_t((index + n) % n));
        return;
    }
    const std::weak_ptr<void> alive = Alive();
    // When the sprite holds, it pauses and, once the total time has passed, shows StopFrame or the
    // last frame. Otherwise it stops, and Draw then hides it unless ShowWhenStopped is set.
    if (HoldWhenDone) {
        if (!ChangeState(kPaused)) return;
        if (Elapsed >= TotalMs && n > 0) SetFrameIndex(StopFrame == -1 ? int32_t(n - 1) : StopFrame);
    } else if (!ChangeState(kStopped)) {
        return;
    }
    // This is reached only when the sprite survived the state change.
    if (OnFinished) OnFinished(nullptr);
}

void VMotiveFrame::Draw(AbstractSurface& Surface) {
    AbstractSprite::Draw(Surface);
    // A paused sprite is still drawn; a stopped one is drawn only when ShowWhenStopped is set.
    if (PlayState != kStopped || ShowWhenStopped) DrawFrame(Surface, FrameIndex);
}

// ---- VStrMotiveFrame ---------------------------------------------------------------------------------

VStrMotiveFrame::VStrMotiveFrame(VBitmapClip* Clip, int32_t Ms) : Clip(Clip) {
    FrameMs = Ms;
    // For example, 100 ms times 12 frames gives 1200 ms, so a play runs one pass and then ends. A
    // null clip gives 0, which Update treats as having no time limit.
    const int64_t total = int64_t(Ms) * (Clip == nullptr ? 0 : Clip->FrameCount());
    TotalMs = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

VStrMotiveFrame::~VStrMotiveFrame() = default;

void VStrMotiveFrame::SetClip(VBitmapClip* Value) {
    if (Value == Clip) return;
    Clip = Value;
    Changed();
}

void VStrMotiveFrame::AddFrame(std::unique_ptr<AbstractSurface> Frame) {
    if (Frame == nullptr) return;
    Frames.push_back(std::move(Frame));
    Changed();
}

void VStrMotiveFrame::SetByteAlpha(uint8_t Value) {
    if (Value == Alpha) return;
    Alpha = Value;
    Changed();
}

void VStrMotiveFrame::AdjustFramePos(int32_t&, int32_t&, int32_t, int32_t) {}

int32_t VStrMotiveFrame::GetFrameCount() {
    // Added frames take precedence over the clip once there is at least one.
    if (!Frames.empty()) return int32_t(Frames.size());
    return Clip == nullptr ? 0 : Clip->FrameCount();
}

AbstractSurface* VStrMotiveFrame::FrameSurface(int32_t Index) {
    if (Index < 0 || Index >= GetFrameCount()) return nullptr;
    if (!Frames.empty()) {
        AbstractSurface* frame = Frames[size_t(Index)].get();
        // A frame whose pixels are empty but which has a file name is reloaded when first
        // requested.
        if (frame->IsEmpty() && !frame->FileName.empty()) frame->Reload(1, 1);
        return frame;
    }
    return Clip->GetFrame(Index);
}

void VStrMotiveFrame::DrawFrame(AbstractSurface& Surface, int32_t Index) {
    AbstractSurface* frame = FrameSurface(Index);
    if (frame == nullptr || frame->IsEmpty()) return;
    TPoint at = GetAbsolutePos();
    AdjustFramePos(at.X, at.Y, frame->GetWidth(), frame->GetHeight());
    Surface.GetCanvas().Draw(*frame, at.X, at.Y, Alpha);
}

// ---- VZoomBilInearMotiveFrame ------------------------------------------------------------------------

void VZoomBilInearMotiveFrame::SetScale(double Scale) {
    // Non-finite scales are ignored, so both factors stay finite.
    if (!std::isfinite(Scale) || (Scale == ScaleX && Scale == ScaleY)) return;
    ScaleX = ScaleY = Scale;
    Touch();
}

void VZoomBilInearMotiveFrame::SetScaleX(double Scale) {
    if (!std::isfinite(Scale) || Scale == ScaleX) return;
    ScaleX = Scale;
    Touch();
}

void VZoomBilInearMotiveFrame::SetScaleY(double Scale) {
    if (!std::isfinite(Scale) || Scale == ScaleY) return;
    ScaleY = Scale;
    Touch();
}

void VZoomBilInearMotiveFrame::DrawFrame(AbstractSurface& Surface, int32_t Index) {
    AbstractSurface* frame = FrameSurface(Index);
    if (frame == nullptr || frame->IsEmpty()) return;
    const int32_t frameWidth = frame->GetWidth(), frameHeight = frame->GetHeight();
    TPoint at = GetAbsolutePos();
    AdjustFramePos(at.X, at.Y, frameWidth, frameHeight);
    const double w = frameWidth * ScaleX, h = frameHeight * ScaleY;
    // This rejects zero, negative, NaN and very large sizes before any rounding.
    if (!(w > 0 && w < 1e6 && h > 0 && h < 1e6)) return;
    // Rounding is half to even: a 5-pixel frame at scale 0.5 becomes 2 wide, and a 7-pixel frame
    // becomes 4.
    const TRect dest{at.X, at.Y, at.X + RoundHalfEven(w), at.Y + RoundHalfEven(h)};
    const TRect clipped = dest.Intersected({0, 0, Surface.GetWidth(), Surface.GetHeight()});
    if (clipped.IsEmpty()) return;
    // Only the clipped part of the target: the recording view reports it and gives no pixels.
    TARGBColor32BufRef target;
    Surface.GetCanvas().GetSubBufRef(clipped, target);
    if (target.Bits == nullptr || target.Width <= 0 || target.Height <= 0) return;
    // The destination is given relative to the clipped sub-buffer, so its offsets go negative when
    // the frame starts above or left of the surface.
    SmoothStretchBlend(target, dest.Left - clipped.Left, dest.Top - clipped.Top, SurfacePixels(*frame),
                       dest.Right - clipped.Left, dest.Bottom - clipped.Top);
}

}  // namespace morvek
