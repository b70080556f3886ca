/*
 * Builds the new-player mission panels out of named pictures and clips. Helper functions add
 * pictures, buttons, caption-and-value label rows, memos and looping zoomed animations as children
 * of an owner sprite. VLeadTask and VLeadTask_Evolve place their rows again in Layout whenever the
 * progress text or a flag changes. Each click handler calls its owner's callback first, then
 * checks a weak Alive token, so a callback that destroys the panel leaves the handler touching
 * nothing. VLeadTask_Evolve moves itself in Update, changing its left edge and layer alpha a
 * little on each tick.
 */
#include "table/LeadTask.h"

#include <cstdio>

#include "foundation/Exception.h"
#include "net/Disposer_Hall.h"
#include "sprites/Rounding.h"
#include "table/GamePicLookup.h"

namespace morvek {
namespace {

// Every row label gets this height, whatever its font size.
constexpr int32_t kRowHeight = 22;
constexpr TARGBColor32 kCaptionColor = 0xFFFFFFFF;
constexpr TARGBColor32 kValueColor = 0xFF000000;
constexpr int32_t kButtonStride = 4;  // "LTBtns" interleaves four buttons' frames
// The frame time handed to every zoom animation built by AddZoomAnimation.
constexpr int32_t kFrameMs = 300;

// A name the picture list lacks still yields an empty sprite at the given position, so callers
// always get a sprite to hang children on.
template <typename Parent>
VBitmapSprite* AddTaskPicture(Parent& Owner, VGamePicRes& GameBase, const std::string& Name, int32_t X, int32_t Y) {
    AbstractSurface* picture = LookUpGamePicture(GameBase, Name);
    auto* sprite =
        Owner.AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
    sprite->SetPosition(X, Y);
    return sprite;
}

// AutoSize runs before positioning, so the button takes its frame's size. FirstFrame and Stride
// pick the button's frames within a shared clip, e.g. on "LTBtns" accept uses 0, refuse 1, close 2
// and prize 3.
template <typename Button, typename Parent>
Button* AddTaskButton(Parent& Owner, VBitmapClip* Clip, int32_t FirstFrame, int32_t Stride, int32_t X, int32_t Y) {
    auto* button = Owner.AddChild(std::make_unique<Button>(Clip, FirstFrame, Stride));
    button->AutoSize();
    button->SetPosition(X, Y);
    return button;
}

VLabelSprite* AddLabel(AbstractSprite& Owner, const std::string& Caption, int32_t X, int32_t Width, int32_t FontSize,
                       TARGBColor32 Color) {
    auto* label = Owner.AddChild(std::make_unique<VLabelSprite>());
    label->SetCaption(Caption);
    label->SetFontSize(FontSize);
    label->SetFontStyle(1);  // bold
    label->SetFontColor(Color);
    label->SetAlignment(0);
    label->SetLeft(X);
    label->SetWidth(Width);
    label->SetHeight(kRowHeight);
    return label;
}

// The caption is white and the value black; the value starts empty, and the Layout methods read
// that emptiness to decide whether the progress row shows.
TLeadTaskRow AddRow(AbstractSprite& Owner, const std::string& Caption, int32_t CaptionX, int32_t CaptionWidth,
                    int32_t ValueX, int32_t ValueWidth, int32_t FontSize) {
    TLeadTaskRow row;
    row.Caption = AddLabel(Owner, Caption, CaptionX, CaptionWidth, FontSize, kCaptionColor);
    row.Value = AddLabel(Owner, "", ValueX, ValueWidth, FontSize, kValueColor);
    return row;
}

VMemoSprite* AddMemo(AbstractSprite& Owner, int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    auto* memo = Owner.AddChild(std::make_unique<VMemoSprite>());
    memo->SetPosition(X, Y);
    memo->SetWidth(Width);
    memo->SetHeight(Height);
    return memo;
}

// A frame animation on the named clip, zoomed, playing for ever.
VZoomBilInearMotiveFrame* AddZoomAnimation(AbstractSprite& Owner, VGamePicRes& GameBase, const std::string& Name,
                                           double Scale, int32_t X, int32_t Y) {
    // With no clip the animation keeps its default size; otherwise the size is the frame scaled,
    // e.g. a 100 x 80 frame at 0.6 becomes 60 x 48.
    VBitmapClip* clip = LookUpGameClip(GameBase, Name);
    auto* animation = Owner.AddChild(std::make_unique<VZoomBilInearMotiveFrame>(clip, kFrameMs));
    animation->SetScale(Scale);
    animation->SetPosition(X, Y);
    if (clip) {
        animation->SetWidth(RoundHalfEven(clip->GetFrameWidth() * Scale));
        animation->SetHeight(RoundHalfEven(clip->GetFrameHeight() * Scale));
    }
    animation->PlayFor(0);
    return animation;
}

// Clearing first means each call replaces the text instead of adding lines under the old one.
void ReplaceMemoText(VMemoSprite& Memo, const std::string& Text) {
    Memo.Clear();
    Memo.AddLine(Text);
}

}  // namespace

void TLeadTaskRow::SetVisible(bool Visible) const {
    Caption->SetVisible(Visible);
    Value->SetVisible(Visible);
}

// The value can sit at a different top from its caption; the time row's value is placed 3 pixels
// lower.
void TLeadTaskRow::SetTop(int32_t Top, int32_t ValueTop) const {
    Caption->SetTop(Top);
    Value->SetTop(ValueTop);
}

// ---- VLeadTask ----

VLeadTask::VLeadTask(VGamePicRes& GameBase, bool Accepted) : GameBase(GameBase), Accepted(Accepted) {
    // The panel's own rectangle is 226 x 172, while the background is placed far up and left of
    // it, so most of what shows lies outside that rectangle.
    SetWidth(226);
    SetHeight(172);
    Background = AddTaskPicture(*this, GameBase, "LTBackground", -78, -331);
    Memo = AddMemo(*Background, 67, 108, 300, 120);
    // The memo measures its cells again when it draws; until then a single-byte cell is 20 wide.
    Memo->Document.SetCharWidth(20);
    // All four rows share the same columns; their tops come only from Layout.
    ConditionRow = AddRow(*Background, "任务条件：", 110, 100, 210, 330, 14);
    ProgressRow = AddRow(*Background, "任务进展：", 110, 100, 210, 330, 14);
    PrizeRow = AddRow(*Background, "任务奖励：", 110, 100, 210, 330, 14);
    TimeRow = AddRow(*Background, "任务时间：", 110, 100, 210, 330, 14);
    VBitmapClip* buttons = LookUpGameClip(GameBase, "LTBtns");
    AcceptButton = AddTaskButton<VButtonSprite>(*Background, buttons, 0, kButtonStride, 74, 342);
    RefuseButton = AddTaskButton<VButtonSprite>(*Background, buttons, 1, kButtonStride, 240, 342);
    CloseButton = AddTaskButton<VButtonSprite>(*Background, buttons, 2, kButtonStride, 156, 342);
    // Accept and close share one handler, which decides by Accepted what a click means.
    AcceptButton->OnClick = TSpriteNotifyEvent::Of<&VLeadTask::FirstButtonClick>(this);
    CloseButton->OnClick = TSpriteNotifyEvent::Of<&VLeadTask::FirstButtonClick>(this);
    RefuseButton->OnClick = TSpriteNotifyEvent::Of<&VLeadTask::RefuseClick>(this);
    // Layout must run last: it reads the progress caption and sets visibility on all three
    // buttons.
    Layout();
}

void VLeadTask::SetTimeLeft(int64_t) {}

// Once accepted, the click only hides the background. Otherwise both buttons are disabled before
// OnAccept runs, so nothing is touched after a callback that might destroy the panel.
void VLeadTask::FirstButtonClick(AbstractSprite*) {
    if (Accepted) {
        Background->SetVisible(false);
        return;
    }
    DisableButtons();
    if (OnAccept) OnAccept(this);
}

// The Alive token is taken before the callback; if the callback destroys the panel the token has
// expired and the buttons are left alone.
void VLeadTask::RefuseClick(AbstractSprite*) {
    const auto alive = Alive();
    if (OnRefuse) OnRefuse(this);
    if (alive.expired()) return;
    DisableButtons();
}

void VLeadTask::DisableButtons() {
    AcceptButton->SetEnabled(false);
    RefuseButton->SetEnabled(false);
}

void VLeadTask::SetDescription(const std::string& Text) { ReplaceMemoText(*Memo, Text); }

void VLeadTask::SetConditionText(const std::string& Text) { ConditionRow.Value->SetCaption(Text); }

void VLeadTask::SetPrizeText(const std::string& Text) { PrizeRow.Value->SetCaption(Text); }

// Only the progress text changes row positions, so only this setter lays out again.
void VLeadTask::SetProgressText(const std::string& Text) {
    ProgressRow.Value->SetCaption(Text);
    Layout();
}

void VLeadTask::SetAccepted(bool Value) {
    Accepted = Value;
    Layout();
}

void VLeadTask::SetRowsHidden(bool Hidden) {
    RowsHidden = Hidden;
    Layout();
}

void VLeadTask::SetTimeLimit(int64_t Ms) { TimeRow.Value->SetCaption(TimeLimitText(Ms)); }

// Seconds are whole, with the rest of the milliseconds dropped, and minutes are not capped. For
// example, 125999 ms gives 125 s, "02:05"; 6000000 ms gives "100:00"; -1 gives the unlimited text
// and -5 "00:00".
std::string VLeadTask::TimeLimitText(int64_t Ms) {
    if (Ms == -1) return "不限时";
    if (Ms < 0) return "00:00";
    const int64_t seconds = Ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// With progress text the rows stand 25 pixels apart from 220; without it, three rows from 232 and
// the progress row hidden. The progress row ignores RowsHidden, the time row also hides once
// accepted, and close replaces accept and refuse after acceptance.
void VLeadTask::Layout() {
    const bool progress = !ProgressRow.Value->GetCaption().empty();
    if (progress) {
        ConditionRow.SetTop(220, 220);
        ProgressRow.SetTop(245, 245);
        PrizeRow.SetTop(270, 270);
        TimeRow.SetTop(295, 298);
    } else {
        ConditionRow.SetTop(232, 232);
        PrizeRow.SetTop(257, 257);
        TimeRow.SetTop(282, 285);
    }
    ProgressRow.SetVisible(progress);
    ConditionRow.SetVisible(!RowsHidden);
    PrizeRow.SetVisible(!RowsHidden);
    TimeRow.SetVisible(!RowsHidden && !Accepted);
    AcceptButton->SetVisible(!Accepted);
    RefuseButton->SetVisible(!Accepted);
    CloseButton->SetVisible(Accepted);
}

// ---- VLeadTask_UnStart ----

VLeadTask_UnStart::VLeadTask_UnStart(VGamePicRes& GameBase) : VLeadTask(GameBase, false) {
    // The figure is a child of the background, so it hides with the panel.
    Talk = AddZoomAnimation(*Background, GameBase, "talk", 0.6, 222, 410);
}

// ---- VLeadTask_Start ----

VLeadTask_Start::VLeadTask_Start(VGamePicRes& GameBase) : VLeadTask(GameBase, true) {
    // The marker starts with the full panel closed; the animation, countdown box and reply button
    // sit outside the background and stay visible.
    Background->SetVisible(false);
    Active = AddZoomAnimation(*this, GameBase, "active", 0.6, 118, 92);
    // The clip-derived size from AddZoomAnimation is overridden with a fixed 100 x 100.
    Active->SetWidth(100);
    Active->SetHeight(100);
    CountDownBox = AddTaskPicture(*this, GameBase, "CountDownBC", 42, 116);
    CountDownBox->SetVisible(false);
    // The clock is a child of the countdown box, so hiding the box hides the clock too.
    Clock = CountDownBox->AddChild(std::make_unique<VClockCountDownSprite>(LookUpGameClip(GameBase, "LTCountDown"), 0));
    Clock->SetPosition(23, 10);
    Clock->ShowMinutes = true;
    // The reply button sits on the animation and moves with it.
    ReplyButton = AddTaskButton<VButtonSpriteEx>(*Active, LookUpGameClip(GameBase, "LTBtnReply"), 0, 1, -4, 14);
    ReplyButton->OnClick = TSpriteNotifyEvent::Of<&VLeadTask_Start::ReplyClick>(this);
    ReplyButton->OnMouseEnter = TSpriteNotifyEvent::Of<&VLeadTask_Start::ReplyEnter>(this);
    ReplyButton->OnMouseLeave = TSpriteNotifyEvent::Of<&VLeadTask_Start::ReplyLeave>(this);
}

VLeadTask_Start::~VLeadTask_Start() {
    // The hand cursor must not outlive the button it was shown for.
    if (OnReplyHover) OnReplyHover(false);
}

// Zero and negative times hide the box; only positive times start the clock.
void VLeadTask_Start::SetTimeLeft(int64_t Ms) {
    CountDownBox->SetVisible(Ms > 0);
    if (Ms > 0) Clock->Start(-1, 1000, Ms);
}

// The panel toggles only if the callback left it alive.
void VLeadTask_Start::ReplyClick(AbstractSprite*) {
    const auto alive = Alive();
    if (OnReplyClick) OnReplyClick(this);
    if (alive.expired()) return;
    Background->SetVisible(!Background->GetVisible());
}

void VLeadTask_Start::ReplyEnter(AbstractSprite*) {
    if (OnReplyHover) OnReplyHover(true);
}

void VLeadTask_Start::ReplyLeave(AbstractSprite*) {
    if (OnReplyHover) OnReplyHover(false);
}

// ---- VLeadTask_Prize ----

VLeadTask_Prize::VLeadTask_Prize(VGamePicRes& GameBase)
    : GameBase(GameBase), HolderClip(GameBase.GetFactory(), nullptr), SecondClip(GameBase.GetFactory(), nullptr) {
    // The panel takes the background picture's size.
    Background = AddTaskPicture(*this, GameBase, "LTBackground", 0, 0);
    SetWidth(Background->GetWidth());
    SetHeight(Background->GetHeight());
    Memo = AddMemo(*Background, 67, 108, 300, 120);
    // Both sprites draw through clips owned by this panel, which start with no source until
    // ShowPicture gives them a picture.
    Holder = Background->AddChild(std::make_unique<VSpriteWithBitmapClip>(&HolderClip, 0));
    Holder->SetPosition(145, 229);
    Second = Holder->AddChild(std::make_unique<VSpriteWithBitmapClip>(&SecondClip, 0));
    PrizeButton =
        AddTaskButton<VButtonSprite>(*Background, LookUpGameClip(GameBase, "LTBtns"), 3, kButtonStride, 159, 346);
    PrizeButton->OnClick = TSpriteNotifyEvent::Of<&VLeadTask_Prize::PrizeClick>(this);
    // The number is a child of the holder, so it moves when SetPrize moves the holder.
    Number = Holder->AddChild(std::make_unique<VBmpNumberSprite>(LookUpGameClip(GameBase, "PrizeNum"), 0));
    Number->SetPosition(51, 85);
    Number->SetWidth(176);
    Number->SetHeight(35);
    Number->SetAlignment(2);
    Active = AddZoomAnimation(*Background, GameBase, "active", 0.6, 242, 388);
}

void VLeadTask_Prize::SetDescription(const std::string& Text) { ReplaceMemoText(*Memo, Text); }

// A null picture hides the sprite and leaves the clip's old source in place.
void VLeadTask_Prize::ShowPicture(VSpriteWithBitmapClip& Sprite, VBitmapClip& Clip, AbstractSurface* Picture) {
    Sprite.SetVisible(Picture != nullptr);
    if (!Picture) return;
    Clip.SetSource(1, 1, false, Picture);
    Sprite.Changed();  // the same clip shows another picture
}

// The code splits at the first "_" only: "01_5000" shows gold with 5000, "03_12" the prop picture
// "Prop_12", and "03_a_b" looks up "Prop_a_b". For "01_abc" DecimalToInt64 throws and the method
// returns before anything is moved.
void VLeadTask_Prize::SetPrize(const std::string& Code) {
    const size_t cut = Code.find('_');
    if (cut == std::string::npos) return;
    const std::string kind = Code.substr(0, cut);
    const std::string value = Code.substr(cut + 1);
    if (kind == "01") {
        int64_t coins = 0;
        try {
            coins = DecimalToInt64(value);
        } catch (const Exception&) {
            return;
        }
        Holder->SetPosition(73, 216);
        // Gold shows unstretched, sized by AutoSize to the "PrizeBc01" picture, with the coin
        // picture on it.
        Holder->SetStretch(false);
        ShowPicture(*Holder, HolderClip, LookUpGamePicture(GameBase, "PrizeBc01"));
        Holder->AutoSize();
        Second->SetPosition(76, 6);
        ShowPicture(*Second, SecondClip, LookUpGamePicture(GameBase, "Gold"));
        Second->AutoSize();
        Number->SetVisible(true);
        Number->SetValue(coins);
    } else if (kind == "03") {
        Number->SetVisible(false);
        // A prop is stretched to 78 x 100 with the "PrizeBc02" frame as its child, placed up and
        // left so it surrounds the prop; the number is hidden.
        Holder->SetPosition(176, 211);
        ShowPicture(*Holder, HolderClip, LookUpGamePicture(GameBase, "Prop_" + value));
        Holder->SetStretch(true);
        Holder->SetStretchFilter(1);  // bilinear
        Holder->SetWidth(78);
        Holder->SetHeight(100);
        Second->SetPosition(-27, -43);
        ShowPicture(*Second, SecondClip, LookUpGamePicture(GameBase, "PrizeBc02"));
        Second->AutoSize();
    }
}

// The prize button is disabled only if the callback left the panel alive.
void VLeadTask_Prize::PrizeClick(AbstractSprite*) {
    const auto alive = Alive();
    if (OnGetPrize) OnGetPrize(this);
    if (alive.expired()) return;
    PrizeButton->SetEnabled(false);
}

// ---- VLeadTask_Evolve ----

VLeadTask_Evolve::VLeadTask_Evolve(VGamePicRes& GameBase, int32_t DurationMs, int32_t Distance)
    : DurationMs(DurationMs), Distance(Distance) {
    SetWidth(306);
    SetHeight(120);
    AddTaskPicture(*this, GameBase, "EvolveBc", 0, 0);
    VBitmapSprite* chart = AddTaskPicture(*this, GameBase, "ChartBc", 0, 88);
    AddTaskPicture(*chart, GameBase, "ChartHnt", 0, 0);
    // The hint is one unwrapped 12-pixel line inside the chart strip at the bottom.
    Hint = AddMemo(*chart, 33, 11, 260, 12);
    Hint->SetEnabled(false);
    Hint->SetWordWrap(false);
    // These rows use a 10-point font, smaller than the mission panel's 14.
    ConditionRow = AddRow(*this, "任务条件：", 87, 100, 157, 130, 10);
    ProgressRow = AddRow(*this, "任务进展：", 87, 100, 157, 130, 10);
    PrizeRow = AddRow(*this, "任务奖励：", 87, 100, 157, 130, 10);
    Button = AddTaskButton<VButtonSprite>(*this, LookUpGameClip(GameBase, "BtnLTEvlove"), 0, 1, 274, 7);
    Button->OnClick = TSpriteNotifyEvent::Of<&VLeadTask_Evolve::ButtonClick>(this);
    Layout();
}

void VLeadTask_Evolve::SetConditionText(const std::string& Text) { ConditionRow.Value->SetCaption(Text); }

void VLeadTask_Evolve::SetProgressText(const std::string& Text) {
    ProgressRow.Value->SetCaption(Text);
    Layout();
}

void VLeadTask_Evolve::SetPrizeText(const std::string& Text) { PrizeRow.Value->SetCaption(Text); }

void VLeadTask_Evolve::SetHintText(const std::string& Text) {
    ReplaceMemoText(*Hint, Text);
    Changed();
}

// With progress text the rows stand 17 pixels apart from 23; without it, two rows at 28 and 52.
void VLeadTask_Evolve::Layout() {
    const bool progress = !ProgressRow.Value->GetCaption().empty();
    ProgressRow.SetVisible(progress);
    if (progress) {
        ConditionRow.SetTop(23, 23);
        ProgressRow.SetTop(40, 40);
        PrizeRow.SetTop(57, 57);
    } else {
        ConditionRow.SetTop(28, 28);
        PrizeRow.SetTop(52, 52);
    }
}

void VLeadTask_Evolve::Show() { StartSlide(true); }

void VLeadTask_Evolve::Hide() { StartSlide(false); }

// A request while a slide runs is dropped, so Hide during an opening slide does nothing. The slide
// starts from the current left edge.
void VLeadTask_Evolve::StartSlide(bool Showing) {
    if (Sliding) return;
    Sliding = true;
    SlidingIn = Showing;
    SlideMs = 0;
}

// The base update runs first, and the slide only adds to it.
void VLeadTask_Evolve::Update(int32_t ElapsedMs) {
    VLayerSprite::Update(ElapsedMs);
    if (!Sliding) return;
    SlideMs += ElapsedMs;
    // A duration below 1 ms ends the slide at its first frame.
    if (DurationMs < 1 || SlideMs > DurationMs) {
        SetLeft(SlidingIn ? 0 : -Distance);
        Sliding = false;
        return;
    }
    // The step follows this tick's time: with Distance 300 and DurationMs 500, a 20 ms tick moves
    // 12 pixels.
    const int32_t step = RoundHalfEven(double(ElapsedMs) * Distance / DurationMs);
    SetLeft(Left + (SlidingIn ? step : -step));
    const double shown = SlidingIn ? SlideMs : DurationMs - SlideMs;
    // Alpha follows the share of the slide that is shown: opening at SlideMs 250 of 500 gives
    // 127.5, rounded to 128; closing fades the same way downward.
    SetLayerAlpha(uint8_t(RoundHalfEven(shown / DurationMs * 255)));
}

// The panel slides out only if the callback left it alive.
void VLeadTask_Evolve::ButtonClick(AbstractSprite*) {
    const auto alive = Alive();
    if (OnButtonClick) OnButtonClick(this);
    if (alive.expired()) return;
    Hide();
}

// ---- VLeadTask_BtnEvolve ----

VLeadTask_BtnEvolve::VLeadTask_BtnEvolve(VGamePicRes& GameBase) {
    // The button is added last, so it draws over the animation, and the sprite takes the button's
    // size; the countdown box sits 53 pixels down.
    Active = AddZoomAnimation(*this, GameBase, "active", 0.4, 0, 0);
    CountDownBox = AddTaskPicture(*this, GameBase, "CountDownBC", 0, 53);
    CountDownBox->SetVisible(false);
    Clock = CountDownBox->AddChild(std::make_unique<VClockCountDownSprite>(LookUpGameClip(GameBase, "LTCountDown"), 0));
    Clock->SetPosition(23, 10);
    Clock->ShowMinutes = true;
    Button = AddTaskButton<VButtonSpriteEx>(*this, LookUpGameClip(GameBase, "EvolveReply"), 0, 1, 0, 0);
    SetWidth(Button->GetWidth());
    SetHeight(Button->GetHeight());
}

// Unlike the running-mission marker, zero still shows and starts the clock.
void VLeadTask_BtnEvolve::SetTimeLeft(int64_t Ms) {
    CountDownBox->SetVisible(Ms >= 0);
    if (Ms >= 0) Clock->Start(-1, 1000, Ms);
}

}  // namespace morvek
