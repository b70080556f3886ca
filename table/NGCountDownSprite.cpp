/*
 * Wraps a digit count-down in a frame animation. VCountDown adds an OnMark event that fires when
 * the count reaches Mark. VNGCountDownSprite shows the frames while counting and passes the
 * count-down's warning, timeout, mark and tick events on as its own. Counting must begin through
 * Start or StartWithMark, since each rebinds the handlers that Stop clears.
 */
#include "table/NGCountDownSprite.h"

#include <memory>

namespace morvek {

void VCountDown::SetValue(int32_t NewValue) {
    const int32_t before = Value;
    // life is taken before the base call. If that call frees the sprite, the expired handle stops
    // any further member access.
    const auto life = Alive();
    VCountDownSprite::SetValue(NewValue);
    // A handler of the base may have freed the sprite.
    if (life.expired() || Value == before) return;
    // The mark fires on a change onto it: with Mark 5 it fires on 6 to 5, but not on a repeated
    // SetValue(5). A Mark of 0 or less never fires.
    if (Mark > 0 && Mark == Value && OnMark) OnMark(this, Value);
}

VNGCountDownSprite::VNGCountDownSprite(VBitmapClip* DigitsClip, VBitmapClip* FrameClip) {
    auto frames = std::make_unique<VStrMotiveFrame>(FrameClip, kFrameMs);
    if (FrameClip) {
        frames->SetWidth(FrameClip->GetFrameWidth());
        frames->SetHeight(FrameClip->GetFrameHeight());
    }
    Frames = AddChild(std::move(frames));
    SetWidth(Frames->GetWidth());
    SetHeight(Frames->GetHeight());
    // The frames wait paused on frame 0, hidden, until a start. The digits are their child, so
    // hiding the frames hides the digits too.
    Frames->PlayFor(0);
    Frames->Pause();
    Frames->SetFrameIndex(0);
    Frames->SetVisible(false);
    CountDown = Frames->AddChild(std::make_unique<VCountDown>(DigitsClip));
    CountDown->SetPosition(kDigitsAt.X, kDigitsAt.Y);
    CountDown->OnTick = TCountDownTickEvent::Of<&VNGCountDownSprite::CountTick>(this);
}

void VNGCountDownSprite::Bind() {
    // Stop clears the count-down's handlers; every start puts them back.
    CountDown->OnWarning = TSpriteNotifyEvent::Of<&VNGCountDownSprite::CountWarning>(this);
    CountDown->OnTimeout = TSpriteNotifyEvent::Of<&VNGCountDownSprite::CountTimeout>(this);
    CountDown->OnMark = TCountDownMarkEvent::Of<&VNGCountDownSprite::CountMark>(this);
}

void VNGCountDownSprite::Start(int32_t Value, int32_t Warning, int32_t DigitCount, int32_t StepMs) {
    Frames->SetVisible(true);
    Bind();
    CountDown->Start(Value, Warning, DigitCount, StepMs);
}

void VNGCountDownSprite::StartWithMark(int32_t Value, int32_t Warning, int32_t DigitCount, int32_t StepMs,
                                       int32_t Mark) {
    Frames->SetVisible(true);
    Bind();
    // Mark stays set afterwards; a later Start does not reset it.
    CountDown->Mark = Mark;
    CountDown->Start(Value, Warning, DigitCount, StepMs);
}

void VNGCountDownSprite::SetPaused(bool Flag) {
    CountDown->SetPaused(Flag);
    Frames->Pause();
}

void VNGCountDownSprite::Stop() {
    CountDown->Stop();
    if (Frames->GetPlayState() == VMotiveFrame::kPlaying) Frames->Pause();
    Frames->SetVisible(false);
}

void VNGCountDownSprite::CountWarning(AbstractSprite*) {
    // The frame animation plays only from the warning on.
    Frames->PlayFor(0);
    if (OnWarning) OnWarning(this);
}

void VNGCountDownSprite::CountTimeout(AbstractSprite*) {
    Frames->SetVisible(false);
    if (OnTimeout) OnTimeout(this);
}

void VNGCountDownSprite::CountMark(AbstractSprite* Sender, int32_t Value) {
    if (OnMark) OnMark(Sender, Value);
}

void VNGCountDownSprite::CountTick(AbstractSprite*, int32_t RemainingMs) {
    if (OnTick) OnTick(this, RemainingMs);
}

}  // namespace morvek
