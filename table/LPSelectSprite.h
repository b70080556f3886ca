#pragma once

// The show-card request buttons beside the own seat: ask, agree or refuse, choose whose cards to
// show, with their own countdown and a text hint.

#include <cstdint>
#include <string>

#include "sprites/ControlSprites.h"
#include "sprites/Grid9BackBox.h"
#include "sprites/LabelSprites.h"
#include "sprites/MemoSprite.h"
#include "sprites/Sprites.h"

namespace morvek {

class VGamePicRes;

namespace LPSelectSprite {

// A text hint: a memo on a nine-patch box, sized to the text.
class VHintSprite : public AbstractSprite {
public:
    VHintSprite(VGamePicRes& GameBase, int32_t MemoWidth, int32_t MemoHeight, bool CentredAbove);

    // One line is 7 pixels a byte wide, every line 13 high; the box is the memo plus 6 (at least
    // 48 x 19) with the memo centred, 3 pixels right of centre.
    void SetText(const std::string& Text);
    VGrid9BackBoxBitmapSprite* GetBox() const { return Box; }
    VMemoSprite* GetMemo() const { return Memo; }

private:
    VGrid9BackBoxBitmapSprite* Box = nullptr;
    VMemoSprite* Memo = nullptr;
    int32_t MemoWidth, MemoHeight;
    bool CentredAbove;
};

}  // namespace LPSelectSprite

// Draws the seconds mark (frame 11) two digit widths plus 2 pixels right of its left edge.
class VLPCountDownSprite : public VCountDownSprite {
public:
    using VCountDownSprite::VCountDownSprite;
    static constexpr int32_t kSecondsFrame = 11;
    void Draw(AbstractSurface& Surface) override;
    int32_t SecondsMarkLeft() const { return GetDigitWidth() * 2 + 2; }
};

using TLPChoiceEvent = Method<void(int32_t Choice, AbstractSprite* Button)>;

class VLPSelectSprite : public AbstractSprite {
public:
    enum : int32_t {
        kChoiceQuestion = 1,
        kChoiceAgree = 2,
        kChoiceRefuse = 3,
        kChoiceWoLiang = 6,
        kChoiceDuiJiaLiang = 7,
    };

    explicit VLPSelectSprite(VGamePicRes& GameBase);

    void SetState(int32_t State);
    uint8_t GetState() const { return State; }
    void SetOnChoice(TLPChoiceEvent Handler) { OnChoice = Handler; }

    VButtonSprite* GetButton(int32_t Choice) const;
    VBitmapSprite* GetWaitDecision() const { return WaitDecision; }
    VBitmapSprite* GetWaitAgree() const { return WaitAgree; }
    VLPCountDownSprite* GetCountDown() const { return CountDown; }
    LPSelectSprite::VHintSprite* GetHint() const { return Hint; }

private:
    void ButtonClick(AbstractSprite* Sender);
    void QuestionEnter(AbstractSprite* Sender);
    void QuestionLeave(AbstractSprite* Sender);
    void CountDownTimeout(AbstractSprite* Sender);
    void ShowCountDown(int32_t X);

    uint8_t State = 0;
    VButtonSprite* Question = nullptr;
    VButtonSprite* Agree = nullptr;
    VButtonSprite* Refuse = nullptr;
    VButtonSprite* WoLiang = nullptr;
    VButtonSprite* DuiJiaLiang = nullptr;
    VBitmapSprite* WaitDecision = nullptr;
    VBitmapSprite* WaitAgree = nullptr;
    VLPCountDownSprite* CountDown = nullptr;
    LPSelectSprite::VHintSprite* Hint = nullptr;
    TLPChoiceEvent OnChoice;
};

}  // namespace morvek
