/*
 * Drives the liang-pai choice panel, made of five buttons, two waiting pictures, a count-down and
 * a hint box. All of these are created hidden, and SetState decides which ones show. Every button
 * click goes to ButtonClick, which turns the sender back into a choice code for OnChoice. When the
 * count-down runs out it calls SetState(0), which hides everything. VHintSprite sizes a bordered
 * memo to its text, and VLPCountDownSprite draws a seconds mark over the base count-down.
 */
#include "table/LPSelectSprite.h"

#include <algorithm>
#include <memory>

#include "foundation/Exception.h"
#include "sprites/GameBase.h"
#include "sprites/SurfaceList.h"
#include "table/GamePicLookup.h"

namespace morvek {

namespace {

constexpr int32_t kWidth = 140;
constexpr int32_t kHeight = 25;
constexpr int32_t kSecondX = 65;
constexpr int32_t kLineHeight = 13;
constexpr int32_t kByteWidth = 7;
constexpr int32_t kMinBoxWidth = 48;
constexpr int32_t kMinBoxHeight = 19;
constexpr const char* kQuestionHint = "点此按钮发起亮牌，对家同意后决定亮哪一家；对家断线后点此按钮将自动亮对家牌。";

}  // namespace

namespace LPSelectSprite {

VHintSprite::VHintSprite(VGamePicRes& GameBase, int32_t MemoWidth, int32_t MemoHeight, bool CentredAbove)
    : MemoWidth(MemoWidth), MemoHeight(MemoHeight), CentredAbove(CentredAbove) {
    Box = AddChild(std::make_unique<VGrid9BackBoxBitmapSprite>(LookUpGameClip(GameBase, "ItemBtnHintBc"), 0));
    Memo = Box->AddChild(std::make_unique<VMemoSprite>());
    Memo->Document.SetCharWidth(kByteWidth);
    Memo->Document.SetLineHeight(kLineHeight);
    Memo->SetEnabled(false);
    SetEnabled(false);
}

// Example: a one-line text of 20 bytes gives a memo of 140×13 and a box of max(146,48)×max(19,19)
// = 146×19, with the memo placed at (6,0).
void VHintSprite::SetText(const std::string& Text) {
    Memo->SetWidth(MemoWidth);
    Memo->SetHeight(MemoHeight);
    Memo->Document.SetWidth(MemoWidth);
    Memo->Clear();
    Memo->AddLine(Text);
    const int32_t lines = std::max(Memo->GetLineCount(), 1);
    Memo->SetHeight(lines * kLineHeight);
    // Width is counted from the byte length, so each byte of a multi-byte character takes
    // kByteWidth.
    if (lines == 1) Memo->SetWidth(int32_t(Text.size()) * kByteWidth);
    Memo->Document.SetWidth(Memo->GetWidth());
    Memo->Document.SetHeight(Memo->GetHeight());
    Box->SetWidth(std::max(Memo->GetWidth() + 6, kMinBoxWidth));
    Box->SetHeight(std::max(Memo->GetHeight() + 6, kMinBoxHeight));
    Memo->SetPosition((Box->GetWidth() - Memo->GetWidth()) / 2 + 3, (Box->GetHeight() - Memo->GetHeight()) / 2);
    SetWidth(Box->GetWidth());
    SetHeight(Box->GetHeight());
    // Centres the box horizontally on the sprite's origin and puts its bottom edge 5 pixels above
    // it.
    if (CentredAbove) Box->SetPosition(-Box->GetWidth() / 2, -Box->GetHeight() - 5);
}

}  // namespace LPSelectSprite

void VLPCountDownSprite::Draw(AbstractSurface& Surface) {
    VCountDownSprite::Draw(Surface);
    // Draws nothing more when the clip is missing or has no seconds frame, leaving only the base
    // count-down.
    if (!Clip || kSecondsFrame >= Clip->FrameCount()) return;
    AbstractSurface* mark = FrameSurface(kSecondsFrame);
    if (!mark) return;
    const TPoint at = GetAbsolutePos();
    Surface.GetCanvas().Draw(*mark, at.X + SecondsMarkLeft(), at.Y, ByteAlpha);
}

VLPSelectSprite::VLPSelectSprite(VGamePicRes& GameBase) {
    SetWidth(kWidth);
    SetHeight(kHeight);
    // Each button uses frames 0 and 1 of its clip, starts hidden, and shares the single click
    // handler.
    auto button = [&](const char* Name, int32_t X) {
        auto* sprite = AddChild(std::make_unique<VButtonSprite>(LookUpGameClip(GameBase, Name), 0, 1));
        sprite->AutoSize();
        sprite->SetPosition(X, 0);
        sprite->SetVisible(false);
        sprite->OnClick = TSpriteNotifyEvent::Of<&VLPSelectSprite::ButtonClick>(this);
        return sprite;
    };
    Question = button("LPBtnQuestion", 0);
    Agree = button("LPBtnAgree", 0);
    Refuse = button("LPBtnRefuse", kSecondX);
    WoLiang = button("LPBtnWoLiang", 0);
    DuiJiaLiang = button("LPBtnDuiJiaLaing", kSecondX);
    Question->OnMouseEnter = TSpriteNotifyEvent::Of<&VLPSelectSprite::QuestionEnter>(this);
    Question->OnMouseLeave = TSpriteNotifyEvent::Of<&VLPSelectSprite::QuestionLeave>(this);
    auto picture = [&](const char* Name) {
        AbstractSurface* surface = LookUpGamePicture(GameBase, Name);
        // A missing picture still produces a sprite, so the later SetVisible calls always have a
        // target.
        auto* sprite = AddChild(surface ? std::make_unique<VBitmapSprite>(surface) : std::make_unique<VBitmapSprite>());
        sprite->SetVisible(false);
        return sprite;
    };
    WaitDecision = picture("WaitDecision");
    WaitAgree = picture("WaitAgree");
    CountDown = AddChild(std::make_unique<VLPCountDownSprite>(LookUpGameClip(GameBase, "CountDown_LiangPai")));
    CountDown->SetTop(5);
    CountDown->SetVisible(false);
    Hint = AddChild(std::make_unique<LPSelectSprite::VHintSprite>(GameBase, 160, 59, false));
    Hint->SetPosition(-42, -48);
    Hint->SetVisible(false);
}

VButtonSprite* VLPSelectSprite::GetButton(int32_t Choice) const {
    switch (Choice) {
        case kChoiceQuestion: return Question;
        case kChoiceAgree: return Agree;
        case kChoiceRefuse: return Refuse;
        case kChoiceWoLiang: return WoLiang;
        case kChoiceDuiJiaLiang: return DuiJiaLiang;
        default: return nullptr;
    }
}

void VLPSelectSprite::ShowCountDown(int32_t X) {
    CountDown->SetLeft(X);
    CountDown->SetVisible(true);
    // Stop clears the count-down's handlers: the time-out is bound again each time it shows.
    CountDown->OnTimeout = TSpriteNotifyEvent::Of<&VLPSelectSprite::CountDownTimeout>(this);
}

// Example: state 2 shows Agree and Refuse and starts the count-down at x 130; any state not listed
// hides everything and stops it.
void VLPSelectSprite::SetState(int32_t Value) {
    State = uint8_t(Value);
    for (AbstractSprite* sprite : {static_cast<AbstractSprite*>(Question), static_cast<AbstractSprite*>(Agree),
                                   static_cast<AbstractSprite*>(Refuse), static_cast<AbstractSprite*>(WoLiang),
                                   static_cast<AbstractSprite*>(DuiJiaLiang),
                                   static_cast<AbstractSprite*>(WaitDecision), static_cast<AbstractSprite*>(WaitAgree)})
        sprite->SetVisible(false);
    switch (Value) {
        case 1:
            Question->SetVisible(true);
            CountDown->Stop();
            break;
        case 2:
            Agree->SetVisible(true);
            Refuse->SetVisible(true);
            ShowCountDown(130);
            break;
        case 4:
            WaitAgree->SetVisible(true);
            ShowCountDown(175);
            break;
        case 5:
            WaitDecision->SetVisible(true);
            ShowCountDown(135);
            break;
        case 8:
            WoLiang->SetVisible(true);
            DuiJiaLiang->SetVisible(true);
            ShowCountDown(130);
            break;
        default: CountDown->Stop(); break;
    }
}

void VLPSelectSprite::ButtonClick(AbstractSprite* Sender) {
    if (!OnChoice) return;
    int32_t choice = 0;
    // Tries the codes 1, 2, 3, 6 and 7; a sender that matches none of them is not reported.
    for (int32_t c : {1, 2, 3, 6, 7})
        if (GetButton(c) == Sender) choice = c;
    if (choice != 0) OnChoice(choice, Sender);
}

void VLPSelectSprite::QuestionEnter(AbstractSprite*) {
    // Raises the panel so that the hint draws above sibling sprites.
    BringToFront();
    Hint->SetText(kQuestionHint);
    Hint->SetVisible(true);
}

void VLPSelectSprite::QuestionLeave(AbstractSprite*) { Hint->SetVisible(false); }

// State 0 takes the default branch, which hides every button and picture and stops the count-down.
void VLPSelectSprite::CountDownTimeout(AbstractSprite*) { SetState(0); }

}  // namespace morvek
