/*
 * Drives the banner's timeline from T, the milliseconds since Start. First comes a 200 ms slide
 * from off-screen left to the target while the banner fades in. Then it holds two seconds at the
 * target while the glow pulses. Last comes a 200 ms slide towards x 800, after which it stops and,
 * with AutoFree, releases itself.
 */
#include "table/TaskStateSprite.h"

#include <memory>

#include "sprites/Rounding.h"

namespace morvek {
namespace {

// Maps Part/Whole onto 0..255 with half-even rounding: Part 100 of Whole 200 gives 127.5, rounded
// to 128.
uint8_t Fraction255(int32_t Part, int32_t Whole) { return uint8_t(RoundHalfEven(double(Part) * 255 / Whole)); }

}  // namespace

TTaskStateSprite::TTaskStateSprite(VBitmapClip* Clip, bool AutoFree, VBitmapClip* BackClip) : AutoFree(AutoFree) {
    if (BackClip) {
        Background = AddChild(std::make_unique<VStrMotiveFrame>(BackClip, 120));
        Background->SetWidth(BackClip->GetFrameWidth());
        Background->SetHeight(BackClip->GetFrameHeight());
    }
    Base = AddChild(std::make_unique<VSpriteWithBitmapClip>(Clip, 0));
    Glow = AddChild(std::make_unique<VSpriteWithBitmapClip>(Clip, 1));
    for (VSpriteWithBitmapClip* picture : {Base, Glow}) {
        picture->AutoSize();
        picture->SetPosition(48, 41);
        picture->SetByteAlpha(0);
    }
    if (BackClip) {
        SetWidth(BackClip->GetFrameWidth());
        SetHeight(BackClip->GetFrameHeight());
    } else if (Clip) {
        SetWidth(Clip->GetFrameWidth());
        SetHeight(Clip->GetFrameHeight());
    }
    // Starts one sprite width left of x 0, so it is fully off-screen until Start.
    StartX = -Width;
    SetLeft(StartX);
}

void TTaskStateSprite::Start(int32_t X, int32_t Y) {
    SetTop(Y);
    TargetX = X;
    T = 0;
    Running = true;
    NoteSpriteActivity();
    if (Background) Background->Stop();
}

void TTaskStateSprite::Update(int32_t ElapsedMs) {
    if (!Running) return;
    T += ElapsedMs;
    if (T < kSlideMs) {
        SetLeft(StartX + RoundHalfEven(double(T) * (TargetX - StartX) / kSlideMs));
        Base->SetByteAlpha(Fraction255(T, kSlideMs));
        Glow->SetByteAlpha(0);
    } else if (T < kShowEndMs) {
        SetLeft(TargetX);
        Base->SetByteAlpha(255);
        if (Background && Background->GetPlayState() != VMotiveFrame::kPlaying) Background->PlayFor(0);
        const int32_t u = T - kSlideMs;
        const int32_t phase = u % kSlideMs;
        // The glow ramps up over one 200 ms period and down over the next. At T 500, u is 300,
        // period index 1 is odd, and phase 100 gives 255*(200-100)/200 = 127.5, rounded to 128.
        Glow->SetByteAlpha(Fraction255((u / kSlideMs) % 2 == 0 ? phase : kSlideMs - phase, kSlideMs));
    } else if (T < kDoneMs) {
        if (Background) Background->Stop();
        Glow->SetByteAlpha(0);
        const int32_t out = T - kShowEndMs;
        SetLeft(TargetX + RoundHalfEven(double(out) * (kEndX - TargetX) / kSlideMs));
        // The slide-out fades the banner in again from 0, as the slide-in did.
        Base->SetByteAlpha(Fraction255(out, kSlideMs));
    } else {
        Running = false;
        if (AutoFree) Release();
    }
}

}  // namespace morvek
