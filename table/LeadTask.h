#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Method.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/MemoSprite.h"
#include "sprites/MotiveFrames.h"
#include "sprites/Sprites.h"
#include "table/ClockCountDownSprite.h"

// The panels of a new-player mission: the mission offered or running, its prize, the table's
// progress panel and button. Pictures come by name from the screen's picture and clip lists; a
// name the lists lack draws nothing.
namespace morvek {

// A button hit anywhere on its rectangle, transparent pixels included.
class VButtonSpriteEx : public VButtonSprite {
public:
    using VButtonSprite::VButtonSprite;
    bool HitTest(int32_t X, int32_t Y) override { return AbstractSprite::HitTest(X, Y); }
};

// One caption and its value, 22 pixels high, left-aligned and bold.
struct TLeadTaskRow {
    VLabelSprite* Caption = nullptr;
    VLabelSprite* Value = nullptr;
    void SetVisible(bool Visible) const;
    void SetTop(int32_t Top, int32_t ValueTop) const;
};

using TReplyHoverEvent = Method<void(bool Over)>;

// The mission panel. Everything is held by the background, which the accepted panel's close
// click hides.
class VLeadTask : public AbstractSprite {
public:
    VLeadTask(VGamePicRes& GameBase, bool Accepted);

    // Nothing here; the running-mission marker shows its countdown.
    virtual void SetTimeLeft(int64_t Ms);
    // Accept, or close once accepted.
    virtual void FirstButtonClick(AbstractSprite* Sender);

    void SetDescription(const std::string& Text);
    void SetConditionText(const std::string& Text);
    void SetPrizeText(const std::string& Text);
    void SetProgressText(const std::string& Text);
    void SetAccepted(bool Value);
    // Hides the condition, prize and time rows (the progress row keeps its own rule).
    void SetRowsHidden(bool Hidden);
    // -1 shows "不限时", another negative "00:00", else minutes and seconds of Ms div 1000.
    void SetTimeLimit(int64_t Ms);
    void SetOnAccept(TSpriteNotifyEvent Handler) { OnAccept = Handler; }
    void SetOnRefuse(TSpriteNotifyEvent Handler) { OnRefuse = Handler; }

    bool GetAccepted() const { return Accepted; }
    bool GetRowsHidden() const { return RowsHidden; }
    VBitmapSprite* GetBackground() const { return Background; }
    VMemoSprite* GetMemo() const { return Memo; }
    const TLeadTaskRow& GetConditionRow() const { return ConditionRow; }
    const TLeadTaskRow& GetProgressRow() const { return ProgressRow; }
    const TLeadTaskRow& GetPrizeRow() const { return PrizeRow; }
    const TLeadTaskRow& GetTimeRow() const { return TimeRow; }
    // Accept (or close once accepted) and refuse.
    VButtonSprite* GetFirstButton() const { return Accepted ? CloseButton : AcceptButton; }
    VButtonSprite* GetAcceptButton() const { return AcceptButton; }
    VButtonSprite* GetRefuseButton() const { return RefuseButton; }
    VButtonSprite* GetCloseButton() const { return CloseButton; }

    static std::string TimeLimitText(int64_t Ms);

protected:
    void Layout();
    void RefuseClick(AbstractSprite* Sender);
    void DisableButtons();

    VGamePicRes& GameBase;
    VBitmapSprite* Background = nullptr;
    VMemoSprite* Memo = nullptr;
    TLeadTaskRow ConditionRow;
    TLeadTaskRow ProgressRow;
    TLeadTaskRow PrizeRow;
    TLeadTaskRow TimeRow;
    VButtonSprite* AcceptButton = nullptr;
    VButtonSprite* RefuseButton = nullptr;
    VButtonSprite* CloseButton = nullptr;
    bool Accepted;
    bool RowsHidden = false;
    TSpriteNotifyEvent OnAccept;
    TSpriteNotifyEvent OnRefuse;
};

// The offered mission, with the talking figure.
class VLeadTask_UnStart : public VLeadTask {
public:
    explicit VLeadTask_UnStart(VGamePicRes& GameBase);
    VZoomBilInearMotiveFrame* GetTalk() const { return Talk; }

private:
    VZoomBilInearMotiveFrame* Talk = nullptr;
};

// The small marker of a running mission: the full panel (the background) opens and closes with
// the reply button.
class VLeadTask_Start : public VLeadTask {
public:
    explicit VLeadTask_Start(VGamePicRes& GameBase);
    ~VLeadTask_Start() override;

    // The countdown shows only for Ms > 0.
    void SetTimeLeft(int64_t Ms) override;
    void SetOnReplyHover(TReplyHoverEvent Handler) { OnReplyHover = Handler; }
    void SetOnReplyClick(TSpriteNotifyEvent Handler) { OnReplyClick = Handler; }

    VZoomBilInearMotiveFrame* GetActive() const { return Active; }
    AbstractSprite* GetCountDownBox() const { return CountDownBox; }
    VClockCountDownSprite* GetClock() const { return Clock; }
    VButtonSpriteEx* GetReplyButton() const { return ReplyButton; }

private:
    void ReplyClick(AbstractSprite* Sender);
    void ReplyEnter(AbstractSprite*);
    void ReplyLeave(AbstractSprite*);

    VZoomBilInearMotiveFrame* Active = nullptr;
    VBitmapSprite* CountDownBox = nullptr;
    VClockCountDownSprite* Clock = nullptr;
    VButtonSpriteEx* ReplyButton = nullptr;
    TReplyHoverEvent OnReplyHover;
    TSpriteNotifyEvent OnReplyClick;
};

// The prize offered: gold ("01_<coins>") or a prop ("03_<name>"), and the button that takes it.
class VLeadTask_Prize : public AbstractSprite {
public:
    explicit VLeadTask_Prize(VGamePicRes& GameBase);

    void SetDescription(const std::string& Text);
    // Another kind, a code without "_" or gold that is no number changes nothing.
    void SetPrize(const std::string& Code);
    void SetOnGetPrize(TSpriteNotifyEvent Handler) { OnGetPrize = Handler; }

    VBitmapSprite* GetBackground() const { return Background; }
    VMemoSprite* GetMemo() const { return Memo; }
    VSpriteWithBitmapClip* GetHolder() const { return Holder; }
    VSpriteWithBitmapClip* GetSecondPicture() const { return Second; }
    VBmpNumberSprite* GetNumber() const { return Number; }
    VButtonSprite* GetPrizeButton() const { return PrizeButton; }
    VZoomBilInearMotiveFrame* GetActive() const { return Active; }

private:
    void PrizeClick(AbstractSprite* Sender);
    // One frame of the named picture, a clip of the panel's own.
    static void ShowPicture(VSpriteWithBitmapClip& Sprite, VBitmapClip& Clip, AbstractSurface* Picture);

    VGamePicRes& GameBase;
    VBitmapClip HolderClip;
    VBitmapClip SecondClip;
    VBitmapSprite* Background = nullptr;
    VMemoSprite* Memo = nullptr;
    VSpriteWithBitmapClip* Holder = nullptr;
    VSpriteWithBitmapClip* Second = nullptr;
    VBmpNumberSprite* Number = nullptr;
    VButtonSprite* PrizeButton = nullptr;
    VZoomBilInearMotiveFrame* Active = nullptr;
    TSpriteNotifyEvent OnGetPrize;
};

// The table's progress panel, sliding in from the left and out again.
class VLeadTask_Evolve : public VLayerSprite {
public:
    VLeadTask_Evolve(VGamePicRes& GameBase, int32_t DurationMs, int32_t Distance);

    void SetConditionText(const std::string& Text);
    void SetProgressText(const std::string& Text);
    void SetPrizeText(const std::string& Text);
    void SetHintText(const std::string& Text);
    // Each starts a slide unless one runs.
    void Show();
    void Hide();
    void SetOnButtonClick(TSpriteNotifyEvent Handler) { OnButtonClick = Handler; }

    bool GetSliding() const { return Sliding; }
    // Open, or sliding open; closed, or sliding closed, is false.
    bool IsShown() const { return Sliding ? SlidingIn : Left > -Distance; }
    const TLeadTaskRow& GetConditionRow() const { return ConditionRow; }
    const TLeadTaskRow& GetProgressRow() const { return ProgressRow; }
    const TLeadTaskRow& GetPrizeRow() const { return PrizeRow; }
    VMemoSprite* GetHint() const { return Hint; }
    VButtonSprite* GetButton() const { return Button; }

    void Update(int32_t ElapsedMs) override;

private:
    void Layout();
    void StartSlide(bool Showing);
    void ButtonClick(AbstractSprite* Sender);

    int32_t DurationMs;
    int32_t Distance;
    int32_t SlideMs = 0;
    bool Sliding = false;
    bool SlidingIn = false;
    TLeadTaskRow ConditionRow;
    TLeadTaskRow ProgressRow;
    TLeadTaskRow PrizeRow;
    VMemoSprite* Hint = nullptr;
    VButtonSprite* Button = nullptr;
    TSpriteNotifyEvent OnButtonClick;
};

// The table's mission button with the time left.
class VLeadTask_BtnEvolve : public AbstractSprite {
public:
    explicit VLeadTask_BtnEvolve(VGamePicRes& GameBase);

    // The countdown shows for Ms >= 0.
    void SetTimeLeft(int64_t Ms);

    VZoomBilInearMotiveFrame* GetActive() const { return Active; }
    AbstractSprite* GetCountDownBox() const { return CountDownBox; }
    VClockCountDownSprite* GetClock() const { return Clock; }
    VButtonSpriteEx* GetButton() const { return Button; }

private:
    VZoomBilInearMotiveFrame* Active = nullptr;
    VBitmapSprite* CountDownBox = nullptr;
    VClockCountDownSprite* Clock = nullptr;
    VButtonSpriteEx* Button = nullptr;
};

}  // namespace morvek
