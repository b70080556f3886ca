/*
 * Builds the small sprites of replayed games and the hall. TCaptionRollAnimation moves a caption
 * bar in 2-pixel steps across a window of the control bar. VReplayControlSprite wires four buttons
 * to the replay server's player, which LoadedReplay looks up again on every click.
 * VReplayListSprite hides on any click and forwards a chosen name. VContinuePlaySprite counts
 * capped frame times toward its time-out and then clicks itself once, and TDelaySprite shows or
 * hides its sprite at each step from the delay probe's elapsed time.
 */
#include "table/ReplayControlSprite.h"

#include <memory>

#include "foundation/Exception.h"
#include "net/InHallType.h"
#include "platform/Window.h"
#include "replay/ReplayServer.h"
#include "sprites/GameBase.h"
#include "sprites/MessageBox.h"
#include "sprites/StrListSprite.h"
#include "table/BlinkAnimation.h"
#include "table/GamePicLookup.h"

namespace morvek {

namespace {

// The text of the timed box shown after the copy button, whether or not anything was copied.
constexpr char kCopiedText[] = "本局的数据已复制到剪切板中！";

// A picture that passes the mouse to its parent; an empty sprite when the screen lacks it.
VBitmapSprite* AddPassivePicture(VGamePicRes& GameBase, AbstractSprite& Owner, const char* Name, int32_t X, int32_t Y) {
    // A missing picture gives an empty bitmap sprite, so the screen still builds.
    AbstractSurface* picture = LookUpGamePicture(GameBase, Name);
    auto* sprite =
        Owner.AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
    sprite->SetPosition(X, Y);
    sprite->IgnoreMouse = true;
    return sprite;
}

// One frame per state: normal, hovered, pressed, disabled.
VButtonSprite* AddReplayButton(VGamePicRes& GameBase, AbstractSprite& Owner, const char* Name, int32_t X, int32_t Y) {
    auto* button = Owner.AddChild(std::make_unique<VButtonSprite>(LookUpGameClip(GameBase, Name), 0, 1));
    button->AutoSize();
    button->SetPosition(X, Y);
    return button;
}

}  // namespace

// ---- caption roll ----

TCaptionRollAnimation::TCaptionRollAnimation(VProgressBarSprite* Bar) : bar_(Bar) {
    // Place sets the direction and shown length for position 0; the left it sets there is then
    // overridden below.
    Place();
    // Off the screen until the first step.
    if (bar_ != nullptr) bar_->SetLeft(-kPictureWidth);
}

bool TCaptionRollAnimation::Step(AbstractSprite*, int32_t ElapsedMs) {
    // Nothing is gathered from a zero or negative elapsed time; Step returns false on every path.
    if (ElapsedMs <= 0) return false;
    elapsed_ += ElapsedMs;
    // Example: 250 ms gathered makes two advances and carries 50 ms over to the next step.
    while (elapsed_ >= kStepMs) {
        elapsed_ -= kStepMs;
        Advance();
    }
    return false;
}

void TCaptionRollAnimation::Advance() {
    position_ += kStep;
    // The span is 965 - 610 = 355, so positions run 0, 2, ..., 354; the next step gives 356, which
    // wraps to -2 for one blank step before 0.
    if (position_ >= kWindowEnd - kWindowStart) position_ = -kStep;
    Place();
}

void TCaptionRollAnimation::Place() {
    if (bar_ == nullptr) return;
    const int32_t p = position_;
    // Between two cycles nothing shows, at the window's start less the picture.
    bar_->SetLeft(kWindowStart + (p < 0 ? 0 : p) - kPictureWidth);
    if (p < 0) {
        bar_->SetPosition(0);
    } else if (p < kPictureWidth) {
        // Emerging at the window's start: the caption's right part.
        bar_->SetDirection(1);
        bar_->SetPosition(p);
    } else if (p <= kWindowEnd - kWindowStart - kPictureWidth) {
        bar_->SetPosition(kPictureWidth);
    } else {
        // Vanishing at the window's end: the caption's left part.
        bar_->SetDirection(0);
        bar_->SetPosition(kWindowEnd - kWindowStart - p);
    }
}

// ---- replay control bar ----

VReplayControlSprite::VReplayControlSprite(VGamePicRes& GameBase) {
    // The bar covers the whole 800 x 600 screen, with the control picture aligned to its bottom.
    SetWidth(kScreenWidth);
    SetHeight(kScreenHeight);
    // Only the buttons take the mouse: the table under the bar keeps its input.
    IgnoreMouse = true;
    Mark = AddPassivePicture(GameBase, *this, "ReplayDt_MB", 0, 0);
    Mark->AutoSize();
    ControlBar = AddPassivePicture(GameBase, *this, "ReplayControlBG", 0, 0);
    ControlBar->AutoSize();
    ControlBar->SetTop(kScreenHeight - ControlBar->GetHeight());
    ControlBar->SetByteAlpha(kBarAlpha);

    CaptionBar = ControlBar->AddChild(std::make_unique<VProgressBarSprite>(LookUpGamePicture(GameBase, "ReplaySign"), 1,
                                                                           TCaptionRollAnimation::kPictureWidth, 0, 0));
    CaptionBar->AutoSize();
    CaptionBar->SetTop(0);
    CaptionBar->IgnoreMouse = true;
    // The cast matches the animation just added; CaptionBar owns it, and CaptionRoll only points
    // at it.
    CaptionRoll = static_cast<TCaptionRollAnimation*>(
        CaptionBar->AddAnimation(std::make_unique<TCaptionRollAnimation>(CaptionBar)));

    PauseButton = AddReplayButton(GameBase, *ControlBar, "BtnReplayPause", 10, 6);
    PlayButton = AddReplayButton(GameBase, *ControlBar, "BtnReplayPlay", 70, 6);
    // Pause starts enabled and play disabled; each of their clicks swaps the two.
    PlayButton->SetEnabled(false);
    CopyButton = AddReplayButton(GameBase, *ControlBar, "BtnReplaySave", 145, 6);
    ExitButton = AddReplayButton(GameBase, *ControlBar, "BtnReplayExit", 270, 6);
    PauseButton->OnClick = TSpriteNotifyEvent::Of<&VReplayControlSprite::PauseClick>(this);
    PlayButton->OnClick = TSpriteNotifyEvent::Of<&VReplayControlSprite::PlayClick>(this);
    CopyButton->OnClick = TSpriteNotifyEvent::Of<&VReplayControlSprite::CopyClick>(this);
    ExitButton->OnClick = TSpriteNotifyEvent::Of<&VReplayControlSprite::ExitClick>(this);
}

TReplayReadFile* VReplayControlSprite::LoadedReplay() {
    TReplayServer* server = GetReplayServer();
    // A server whose player holds no messages counts as having no replay.
    if (server == nullptr || !server->Player().HasMessages()) return nullptr;
    return &server->Player();
}

void VReplayControlSprite::SetFinished() {
    // The handler is cleared as well as the button disabled, so a later re-enable still gives play
    // no action.
    PlayButton->OnClick = {};
    PlayButton->SetEnabled(false);
    PauseButton->SetEnabled(false);
}

void VReplayControlSprite::PauseClick(AbstractSprite*) {
    PlayButton->SetEnabled(true);
    PauseButton->SetEnabled(false);
    TReplayReadFile* replay = LoadedReplay();
    if (replay == nullptr) return;
    replay->Pause();
    // The handler hears of the change only when a loaded replay was actually paused.
    if (OnPauseChanged) OnPauseChanged(true);
}

void VReplayControlSprite::PlayClick(AbstractSprite*) {
    PauseButton->SetEnabled(true);
    PlayButton->SetEnabled(false);
    TReplayReadFile* replay = LoadedReplay();
    if (replay == nullptr) return;
    replay->Play();
    if (OnPauseChanged) OnPauseChanged(false);
}

void VReplayControlSprite::CopyClick(AbstractSprite*) {
    if (ClipboardWindow != nullptr) {
        // The clipboard is emptied first, so with no loaded replay it ends empty rather than
        // keeping older text.
        ClipboardWindow->SetClipboardText("");
        if (TReplayReadFile* replay = LoadedReplay()) ClipboardWindow->SetClipboardText(replay->ExportShareText());
    }
    // The box's nested loop may free this bar: nothing of it is touched after it.
    ShowTimedMessageBox(kCopiedText, kMessageMs);
}

void VReplayControlSprite::ExitClick(AbstractSprite*) {
    // Disabled before stopping, so further clicks do nothing more.
    ExitButton->SetEnabled(false);
    if (TReplayReadFile* replay = LoadedReplay()) replay->Stop(true);
}

// ---- replay list ----

VReplayListSprite::VReplayListSprite(VGamePicRes& GameBase) {
    SetWidth(kWidth);
    SetHeight(kHeight);
    // With kTop at -20 and a height of 620 the list covers the whole 800 x 600 screen, so a click
    // anywhere outside its parts reaches HideClick.
    SetPosition(0, kTop);
    OnClick = TSpriteNotifyEvent::Of<&VReplayListSprite::HideClick>(this);
    Background = AddPassivePicture(GameBase, *this, "ReplayListBG", 370, 404);
    Background->AutoSize();
    Caption = AddPassivePicture(GameBase, *Background, "ReplaySign", 17, 28);
    Caption->AutoSize();
    CloseButton = AddReplayButton(GameBase, *Background, "BtnReplayClose", 119, 22);
    CloseButton->OnClick = TSpriteNotifyEvent::Of<&VReplayListSprite::HideClick>(this);
    // Three strips stretched to the row width; the name list is laid over the first of them.
    for (int32_t i = 0; i < 3; ++i) {
        Spaces[i] = AddPassivePicture(GameBase, *Background, "ReplaySpace", kSpaces[i].X, kSpaces[i].Y);
        Spaces[i]->AutoSize();
        Spaces[i]->SetStretch(true);
        Spaces[i]->SetWidth(kRowWidth);
    }
    NameList = Background->AddChild(std::make_unique<VwbUserListSprite>(kRowWidth, kRowHeight, kRows));
    NameList->SetPosition(kSpaces[0].X, kSpaces[0].Y);
    NameList->SetFontSize(10);
    NameList->SetUnique(true);
    NameList->SetOnUserSelect(TUserSelectEvent::Of<&VReplayListSprite::NameChosen>(this));
}

void VReplayListSprite::HideClick(AbstractSprite*) { SetVisible(false); }

void VReplayListSprite::NameChosen(const std::string& Name) {
    SetVisible(false);
    // Copied: the handler may change the list the name came from.
    const std::string name = Name;
    if (OnSelect) OnSelect(name);
}

// ---- continue button ----

VContinuePlaySprite::VContinuePlaySprite(VGamePicRes& GameBase, int32_t TimeoutMs) : timeout_(TimeoutMs) {
    SetWidth(kScreenWidth);
    SetHeight(kScreenHeight);
    IgnoreMouse = true;
    AbstractSurface* picture = LookUpGamePicture(GameBase, "Continue");
    Picture = AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
    Picture->AutoSize();
    // A click on the picture goes through Click of the whole sprite, so the owner's OnClick runs
    // in the same way as on a time-out.
    Picture->OnClick = TSpriteNotifyEvent::Of<&VContinuePlaySprite::PictureClick>(this);
    Picture->AddAnimation(std::make_unique<TBlinkAnimation>(kBlinkMs));
}

void VContinuePlaySprite::PlacePicture() { Picture->SetPosition(762, 473); }

void VZMContinuePlaySprite::PlacePicture() { Picture->SetPosition(728, 375); }

void VContinuePlaySprite::PictureClick(AbstractSprite*) { Click(); }

void VContinuePlaySprite::DoClick() {
    // clicked_ is set before the base click runs, so Update stops counting and UpdateDueMs reports
    // never due from then on.
    clicked_ = true;
    AbstractSprite::DoClick();
}

void VContinuePlaySprite::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    if (clicked_) return;
    // Each frame adds at most 250 ms; for example, a 2 s stall against a 1000 ms time-out counts
    // only 250 ms.
    elapsed_ += CountedFrameMs(ElapsedMs);
    // A time-out of 0 or less presses at the first frame.
    if (elapsed_ >= timeout_) Click();
}

// ---- delay sprite ----

TDelaySprite::TDelaySprite(int32_t IntervalMs, int32_t ThresholdMs, TTestDelay* Probe)
    : probe_(Probe), threshold_(ThresholdMs) {
    // With a null probe the interval is not set, and Step changes nothing.
    if (probe_ != nullptr) probe_->SetInterval(IntervalMs);
}

bool TDelaySprite::Step(AbstractSprite* Sprite, int32_t) {
    if (probe_ == nullptr || Sprite == nullptr) return false;
    silence_ = probe_->Elapsed();
    // Compared as 64-bit values, so a silence above INT32_MAX stays large and a negative threshold
    // always shows the sprite.
    if (int64_t(silence_) >= int64_t(threshold_))
        Sprite->SetVisible(true);
    else if (Sprite->GetVisible())
        Sprite->SetVisible(false);
    return false;
}

}  // namespace morvek
