/*
 * Builds the player panels used in the hall, on the server screen, on the winner screen and at the
 * table seats, plus three small animations and an action keeper. Create builds every panel in one
 * fixed order (back layer, portrait, cover layer, labels, experience parts, grade and money
 * numbers, then ArrangeLayout), and each subclass overrides those hooks to pick its pictures,
 * layout table and sign places. Portrait setters skip re-rendering what is already shown.
 * TReplaceAnimation alternates the second line with the guild line, TShowAndHideMoveAnimation
 * slides seat panels in and out, and the grade stars show a guild grade as a count and a frame.
 */
#include "table/PlayerInfoSprite.h"

#include <algorithm>
#include <cmath>

#include "foundation/Exception.h"
#include "sprites/GameBase.h"
#include "sprites/Rounding.h"
#include "sprites/SurfaceList.h"
#include "table/PlayerVisualizeFactory.h"

namespace morvek {

// ---- Guild grade stars ---------------------------------------------------------------------------

VConsortiaGradeStarsSprite::VConsortiaGradeStarsSprite(VGamePicRes& GameBase) {
    // A screen without the clip shows no stars rather than failing.
    auto* clip = dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find("ConsortiaGradeXing"));
    // Each ring point gets a hidden star of frame 0; SetGrade later shows the first `count` of
    // them, in ring order, and asks for up to 10.
    for (const TPoint& point : kRing) {
        auto star = std::make_unique<VSpriteWithBitmapClip>(clip, 0);
        star->AutoSize();
        star->SetPosition(point.X, point.Y);
        star->SetVisible(false);
        stars_.push_back(AddChild(std::move(star)));
    }
}

// Maps a grade to a star count and clip frame: 1–10 gives that many stars of frame 0, 11–19 gives
// grade−9 of frame 1, 20–29 gives grade−19 of frame 2, and anything else (0, negative, 30 and up)
// shows none. Example: 23 gives 4 stars of frame 2; 11 gives 2 of frame 1.
void VConsortiaGradeStarsSprite::SetGrade(int32_t Grade) {
    // Every star is hidden first, so a lower grade leaves none of the previous grade's stars
    // showing.
    for (VSpriteWithBitmapClip* star : stars_) star->SetVisible(false);
    int32_t count = 0;
    int32_t frame = 0;
    if (Grade >= 1 && Grade <= 10) {
        count = Grade;
    } else if (Grade >= 11 && Grade <= 19) {
        count = Grade - 9;
        frame = 1;
    } else if (Grade >= 20 && Grade <= 29) {
        count = Grade - 19;
        frame = 2;
    }
    for (int32_t i = 0; i < count; ++i) {
        stars_[size_t(i)]->SetFrameIndex(frame);
        stars_[size_t(i)]->SetVisible(true);
    }
}

// ---- Slide -----------------------------------------------------------------------------------

TShowAndHideMoveAnimation::TShowAndHideMoveAnimation(AbstractSprite* Target, int32_t X, int32_t Y, int32_t DX,
                                                     int32_t DY, int32_t DurationMs)
    : target_(Target), x_(X), y_(Y), dx_(DX), dy_(DY), duration_(DurationMs > 0 ? DurationMs : 1) {}

// The sprite rests at (X−DX, Y−DY) when shown and at (X, Y) when hidden: it jumps to the hidden
// place and runs back from there. It stays disabled until Step ends the slide, so it takes no
// clicks while moving. A call while already shown does nothing.
void TShowAndHideMoveAnimation::SlideIn() {
    if (shown_) return;
    target_->SetPosition(x_, y_);
    target_->SetEnabled(false);
    shown_ = true;
    running_ = true;
    elapsed_ = 0;
}

// Jumps to the shown place and runs toward the hidden one; disabled for the whole slide, like
// SlideIn.
void TShowAndHideMoveAnimation::SlideOut() {
    if (!shown_) return;
    target_->SetPosition(x_ - dx_, y_ - dy_);
    target_->SetEnabled(false);
    shown_ = false;
    running_ = true;
    elapsed_ = 0;
}

// T runs 0..duration_; the offset is round(T·dx/D). Example: dx = 100, D = 200, T = 50 gives px =
// 25, so a panel sliding in sits 25 px short of its shown place, and one sliding out sits 25 px
// past it.
void TShowAndHideMoveAnimation::Place(int32_t T) {
    // Halves to the even pixel; at the end T = D gives the offset exactly.
    const int32_t px = RoundHalfEven(double(T) * dx_ / duration_);
    const int32_t py = RoundHalfEven(double(T) * dy_ / duration_);
    if (shown_)
        target_->SetPosition(int32_t(x_ - px), int32_t(y_ - py));
    else
        target_->SetPosition(int32_t(px + x_ - dx_), int32_t(py + y_ - dy_));
}

// Time beyond the duration is dropped: the sprite snaps exactly to the end place and is enabled
// again. Returns false in every path.
bool TShowAndHideMoveAnimation::Step(AbstractSprite*, int32_t ElapsedMs) {
    if (!running_) return false;
    elapsed_ += ElapsedMs;
    if (elapsed_ >= duration_) {
        Place(duration_);
        target_->SetEnabled(true);
        running_ = false;
    } else {
        Place(elapsed_);
    }
    return false;
}

// ---- Action keeper ----------------------------------------------------------------------------

TAutoFreeActionManager::~TAutoFreeActionManager() {
    // Cancels the kept actions last-first; each is taken out of the vector before Cancel, so the
    // vector no longer holds it while Cancel runs.
    while (!actions_.empty()) {
        TActionPtr action = std::move(actions_.back());
        actions_.pop_back();
        if (action) action->Cancel();
    }
}

// A null action keeps nothing and returns null. Any other is kept until the manager is destroyed;
// with Run false it is still kept but cancelled at once.
TAction* TAutoFreeActionManager::Add(TActionPtr Action, bool Run) {
    TAction* raw = Action.get();
    if (!raw) return nullptr;
    actions_.push_back(std::move(Action));
    if (Run)
        raw->Execute();
    else
        raw->Cancel();
    return raw;
}

}  // namespace morvek

namespace morvek {

namespace {

// The panel's text colours as ARGB, all fully opaque.
constexpr TARGBColor32 kAssociatorGreen = 0xFF00FC9A;
constexpr TARGBColor32 kLightYellow = 0xFFFFF59C;
constexpr TARGBColor32 kSeatYellow = 0xFFF4E511;
constexpr TARGBColor32 kGuildOrange = 0xFFFFB56A;
constexpr TARGBColor32 kGlowYellow = 0xFFFFFF00;
// The table's picture of a seat whose player has started.
constexpr char kReadySignPicture[] = "ReadySign";
constexpr TARGBColor32 kBlack = 0xFF000000;
constexpr uint8_t kPanelAlignRight = 1;
constexpr uint8_t kPanelAlignCentre = 2;
// Every label NewLabel makes starts at this size; some ArrangeLayout overrides widen the name and
// second labels.
constexpr int32_t kLabelWidth = 100;
constexpr int32_t kLabelHeight = 20;
constexpr int32_t kBadgeOffset = 100;
constexpr int32_t kGuildChangeMs = 800;
constexpr int32_t kGuildHoldMs = 5000;
// Length of a seat panel's slide in or out.
constexpr int32_t kInfoSlideMs = 200;
// Sizes in pixels: the cropped head of a small portrait and the scaled prop picture.
constexpr int32_t kSmallHead = 64;
constexpr int32_t kPropSize = 66;

// Blanks and control characters off both ends, as the guild name's test wants.
std::string Trimmed(const std::string& Text) {
    // Every byte up to and including the space counts as blank; the uint8_t cast keeps bytes from
    // 128 up (multi-byte text) from being trimmed. Example: "  A\t" gives "A"; an all-blank text
    // gives "".
    size_t first = 0, last = Text.size();
    while (first < last && uint8_t(Text[first]) <= ' ') ++first;
    while (last > first && uint8_t(Text[last - 1]) <= ' ') --last;
    return Text.substr(first, last - first);
}

// A null sprite is skipped, so one layout can name parts a panel never made (the server panel has
// no guild group).
void Place(AbstractSprite* Sprite, TPoint At) {
    if (Sprite) Sprite->SetPosition(At.X, At.Y);
}

// A quarter-circle curve from 0 at T = 0 to 255 at T = D: slow at first, fast at the end. Example:
// T = D/2 gives 255·(1−0.866) ≈ 34. The max and clamp keep T beyond D inside 0..255.
uint8_t ChangeAlpha(int32_t T, int32_t D) {
    const double f = double(T) / D;
    return uint8_t(std::clamp(RoundHalfEven(255.0 * (1.0 - std::sqrt(std::max(0.0, 1.0 - f * f)))), 0, 255));
}

// Layout tables: back, name, second, experience background, grade label, grade number, money,
// guild background, guild grade background, guild label, stars.
constexpr TPanelLayout kServerLayout{{0, 0},    {130, 44}, {136, 77}, {131, 82}, {155, 82}, {125, 83},
                                     {150, 68}, {0, 0},    {0, 0},    {0, 0},    {0, 0}};
// The eleventh entry places the stars, which only the seat panels' ArrangeLayout reads. The
// eighth, the guild background, is placed by each subclass after ApplyLayout.
constexpr TPanelLayout kHallLayout{{17, 16},  {24, 206}, {24, 226}, {13, 195}, {33, 193}, {1, 194},
                                   {36, 247}, {12, 228}, {14, 230}, {34, 226}, {0, 0}};
constexpr TPanelLayout kWinnerLayout{{31, 16},  {32, 207}, {32, 226}, {26, 196}, {45, 195}, {25, 196},
                                     {32, 248}, {26, 228}, {30, 229}, {32, 226}, {0, 0}};
constexpr TPanelLayout kBottomLayout{{18, 25}, {94, 37}, {94, 56}, {79, 25}, {104, 24}, {76, 25},
                                     {94, 77}, {96, 58}, {97, 60}, {94, 56}, {-10, 2}};
constexpr TPanelLayout kRightLayout{{67, 93}, {40, 26}, {40, 45}, {28, 14}, {50, 13}, {22, 14},
                                    {38, 65}, {33, 47}, {33, 50}, {40, 45}, {40, 70}};
constexpr TPanelLayout kLeftLayout{{18, 93}, {20, 26}, {20, 45}, {8, 14},  {30, 13}, {2, 14},
                                   {18, 65}, {13, 47}, {13, 50}, {20, 45}, {-9, 71}};

}  // namespace

// ---- Guild line alternation --------------------------------------------------------------------

TReplaceAnimation::TReplaceAnimation(VLabelSprite* Second, VLabelSprite* Guild, VBitmapSprite* GuildGradeBackground,
                                     VBmpNumberSprite* GuildGradeNumber, int32_t ChangeMs, int32_t HoldMs)
    : second_(Second), guild_(Guild), gradeBackground_(GuildGradeBackground), gradeNumber_(GuildGradeNumber),
      secondBase_(Second->GetTop()), guildBase_(Guild->GetTop()), change_(ChangeMs > 0 ? ChangeMs : 1), hold_(HoldMs) {
    // The base tops are read here, so the panel must already be laid out: every later offset is
    // taken from these places. The grade background and number are optional.
    if (gradeBackground_) backgroundBase_ = gradeBackground_->GetTop();
    if (gradeNumber_) numberBase_ = gradeNumber_->GetTop();
    Reset();
}

void TReplaceAnimation::PlaceLine(int32_t Line, int32_t Offset, uint8_t Alpha) {
    if (Line == 0) {
        second_->SetTop(secondBase_ + Offset);
        second_->SetTextAlpha(Alpha);
        return;
    }
    guild_->SetTop(guildBase_ + Offset);
    guild_->SetTextAlpha(Alpha);
    if (gradeBackground_) {
        gradeBackground_->SetTop(backgroundBase_ + Offset);
        gradeBackground_->SetByteAlpha(Alpha);
    }
    if (gradeNumber_) {
        gradeNumber_->SetTop(numberBase_ + Offset);
        gradeNumber_->SetByteAlpha(Alpha);
    }
}

// Second line at its base and opaque; guild line kDrop above its base and transparent; a fresh
// hold begins.
void TReplaceAnimation::Reset() {
    PlaceLine(0, 0, 255);
    PlaceLine(1, -kDrop, 0);
    showing_ = 0;
    changing_ = false;
    elapsed_ = 0;
}

// Setting the same value again returns early, so it does not restart the hold.
void TReplaceAnimation::SetPaused(bool Value) {
    if (Value == paused_) return;
    paused_ = Value;
    // Paused it shows the second line; a resume starts a new hold from there.
    Reset();
}

// The offset runs 0..kDrop: the incoming line comes down from −kDrop to its base, and the outgoing
// one drops from its base to +kDrop. Alphas are ChangeAlpha(T) and ChangeAlpha(D−T). Example: with
// change 800 at T = 400 both lines have alpha 34, so the middle of a change is faint.
void TReplaceAnimation::Apply(int32_t Incoming, int32_t T) {
    const int32_t offset = RoundHalfEven(double(T) * kDrop / change_);
    PlaceLine(Incoming, offset - kDrop, ChangeAlpha(T, change_));
    PlaceLine(1 - Incoming, offset, ChangeAlpha(change_ - T, change_));
}

// Nothing advances while paused or for a non-positive frame. Returns false in every path.
bool TReplaceAnimation::Step(AbstractSprite*, int32_t ElapsedMs) {
    if (paused_ || ElapsedMs <= 0) return false;
    elapsed_ += ElapsedMs;
    // A long frame may cross a hold and a change; each boundary is taken in turn.
    for (;;) {
        if (!changing_) {
            if (elapsed_ < hold_) return false;
            elapsed_ -= hold_;
            changing_ = true;
        }
        const int32_t incoming = 1 - showing_;
        if (elapsed_ < change_) {
            Apply(incoming, elapsed_);
            return false;
        }
        Apply(incoming, change_);
        elapsed_ -= change_;
        changing_ = false;
        showing_ = incoming;
    }
}

// ---- The panel -------------------------------------------------------------------------------

VPlayerInfoBaseSprite::VPlayerInfoBaseSprite(VGamePicRes& GameBase) : GameBase(GameBase) {}

VPlayerInfoBaseSprite::~VPlayerInfoBaseSprite() = default;

// A missing name or a library Exception both give null; callers then make empty sprites instead of
// failing.
AbstractSurface* VPlayerInfoBaseSprite::FindPicture(const std::string& Name) const {
    VSurfaceList& surfaces = GameBase.GetSurfaces();
    if (!surfaces.Exists(Name)) return nullptr;
    try {
        return surfaces.GetSurface(Name);
    } catch (const Exception&) {
        return nullptr;
    }
}

// Null when the clip is missing or is not a bitmap clip.
VBitmapClip* VPlayerInfoBaseSprite::FindClip(const std::string& Name) const {
    return dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find(Name));
}

// Always adds a sprite, empty when the picture is missing, so callers can place, hide and size it
// without a null check.
VBitmapSprite* VPlayerInfoBaseSprite::AddPicture(AbstractSprite& Owner, const std::string& Name, int32_t X, int32_t Y) {
    AbstractSurface* picture = FindPicture(Name);
    auto* sprite =
        Owner.AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
    sprite->SetPosition(X, Y);
    return sprite;
}

// A font size of 0 keeps the label's own default.
VLabelSprite* VPlayerInfoBaseSprite::NewLabel(AbstractSprite& Owner, int32_t FontSize) {
    auto* label = Owner.AddChild(std::make_unique<VLabelSprite>());
    label->SetWidth(kLabelWidth);
    label->SetHeight(kLabelHeight);
    label->SetAlignment(kPanelAlignRight);
    if (FontSize > 0) label->SetFontSize(FontSize);
    return label;
}

// The order matters: parts are children of BackLayer or CoverLayer, so those come first.
// ArrangeLayout comes last because it places everything made before it. The hooks are called from
// here and not from a constructor, so C++ dispatch reaches the subclasses' overrides; Create must
// therefore be called after construction.
void VPlayerInfoBaseSprite::Create() {
    CreateBackLayer();
    CreatePortrait();
    CreateCoverLayer();
    NameLabel = NewLabel(*CoverLayer, 0);
    SecondLabel = NewLabel(*CoverLayer, 10);
    CreateExperienceBackground();
    CreateExperienceBar();
    GradeLabel = AddPicture(*CoverLayer, "GradeLabel");
    GradeNumber = CoverLayer->AddChild(std::make_unique<VBmpNumberSprite>(FindClip("GradeNumber"), 0));
    GradeNumber->SetWidth(100);
    GradeNumber->SetHeight(14);
    GradeNumber->SetAlignment(kPanelAlignRight);
    GradeNumber->SetDigitAdvance(8);
    MoneyNumber = CoverLayer->AddChild(std::make_unique<VBmpNumberSprite>(FindClip("MoneyNumber"), 0));
    MoneyNumber->SetWidth(100);
    MoneyNumber->SetHeight(20);
    MoneyNumber->SetAlignment(kPanelAlignRight);
    ArrangeLayout();
}

// The base layers are empty sprites; subclass overrides call these and then add their pictures.
void VPlayerInfoBaseSprite::CreateBackLayer() { BackLayer = AddChild(std::make_unique<AbstractSprite>()); }

void VPlayerInfoBaseSprite::CreateCoverLayer() { CoverLayer = AddChild(std::make_unique<AbstractSprite>()); }

// The base background is an empty bitmap sprite; panels with a picture override this.
void VPlayerInfoBaseSprite::CreateExperienceBackground() {
    ExperienceBackground = CoverLayer->AddChild(std::make_unique<VBitmapSprite>());
}

// The bar is sized to the experience picture; SetExperienceMax and SetExperience change it later.
void VPlayerInfoBaseSprite::CreateExperienceBar() {
    auto bar = std::make_unique<VProgressBarSprite>(FindPicture("Experience"), 0, 100, 0, 0);
    bar->AutoSize();
    ExperienceBar = CoverLayer->AddChild(std::move(bar));
}

// Starts hidden and is sized to one frame of the clip rather than the whole clip; a missing clip
// leaves it unsized.
void VPlayerInfoBaseSprite::AddAssociatorBadge(AbstractSprite& Owner) {
    auto badge = std::make_unique<VStrMotiveFrame>(FindClip("Associator"), 300);
    badge->SetVisible(false);
    if (VBitmapClip* clip = badge->GetClip()) {
        badge->SetWidth(clip->GetFrameWidth());
        badge->SetHeight(clip->GetFrameHeight());
    }
    AssociatorBadge = Owner.AddChild(std::move(badge));
}

// Sits 5 px up and left of the panel, on the panel itself rather than a layer, and takes no input;
// subclasses keep the returned pointer.
VStrMotiveFrame* VPlayerInfoBaseSprite::AddTransferEffect() {
    auto effect = std::make_unique<VStrMotiveFrame>(FindClip("TransferVisualize"), 80);
    effect->SetPosition(-5, -5);
    effect->SetEnabled(false);
    if (VBitmapClip* clip = effect->GetClip()) {
        effect->SetWidth(clip->GetFrameWidth());
        effect->SetHeight(clip->GetFrameHeight());
    }
    return AddChild(std::move(effect));
}

// The background, number and label all start transparent: only TReplaceAnimation fades them in, so
// without a guild name they stay unseen. NumberAt is the number's place before layout, and
// ApplyLayout keeps its distance from the background.
void VPlayerInfoBaseSprite::AddGuildGroup(AbstractSprite& Owner, int32_t NumberWidth, int32_t NumberHeight,
                                          TPoint NumberAt, int32_t Advance, TARGBColor32 LabelColor) {
    GuildGradeBackground = AddPicture(Owner, "ConsortiaGradeBG");
    GuildGradeBackground->SetByteAlpha(0);
    GuildGradeNumber = Owner.AddChild(std::make_unique<VBmpNumberSprite>(FindClip("ConsortiaGradeNumber"), 0));
    GuildGradeNumber->SetWidth(NumberWidth);
    GuildGradeNumber->SetHeight(NumberHeight);
    GuildGradeNumber->SetDigitAdvance(Advance);
    GuildGradeNumber->SetAlignment(kPanelAlignCentre);
    GuildGradeNumber->SetByteAlpha(0);
    GuildGradeNumber->SetPosition(NumberAt.X, NumberAt.Y);
    GuildLabel = NewLabel(Owner, 10);
    GuildLabel->SetFontColor(LabelColor);
    GuildLabel->SetTextAlpha(0);
}

// BadgeRise lifts the badge above the name label's top. Its left edge is the label's right edge
// minus 100: a 100-wide name label at (94, 37) puts the badge at x 94.
void VPlayerInfoBaseSprite::ApplyLayout(const TPanelLayout& Layout, int32_t BadgeRise) {
    Place(BackLayer, Layout.Back);
    Place(NameLabel, Layout.Name);
    Place(SecondLabel, Layout.Second);
    Place(ExperienceBackground, Layout.ExperienceBackground);
    // The bar lies on its background.
    Place(ExperienceBar, Layout.ExperienceBackground);
    Place(GradeLabel, Layout.GradeLabel);
    Place(GradeNumber, Layout.GradeNumber);
    Place(MoneyNumber, Layout.Money);
    // The number and background are made together in AddGuildGroup, so checking the background
    // alone is enough.
    if (GuildGradeBackground) {
        // The number was placed relative to its background; it keeps that distance.
        const int32_t dx = GuildGradeNumber->GetLeft() - GuildGradeBackground->GetLeft();
        const int32_t dy = GuildGradeNumber->GetTop() - GuildGradeBackground->GetTop();
        Place(GuildGradeBackground, Layout.GuildGradeBackground);
        GuildGradeNumber->SetPosition(Layout.GuildGradeBackground.X + dx, Layout.GuildGradeBackground.Y + dy);
    }
    Place(GuildLabel, Layout.GuildLabel);
    if (AssociatorBadge)
        AssociatorBadge->SetPosition(NameLabel->GetLeft() + NameLabel->GetWidth() - kBadgeOffset,
                                     NameLabel->GetTop() - BadgeRise);
}

void VPlayerInfoBaseSprite::SetNickName(const std::string& Name) { NameLabel->SetCaption(Name); }

void VPlayerInfoBaseSprite::SetTitleText(const std::string& Text) { SecondLabel->SetCaption(Text); }

void VPlayerInfoBaseSprite::SetGrade(int32_t Grade) { GradeNumber->SetValue(Grade); }

void VPlayerInfoBaseSprite::SetMoney(int64_t Money) { MoneyNumber->SetValue(Money); }

// The flag and the name colour change even on panels without a badge. A badge already playing is
// not restarted.
void VPlayerInfoBaseSprite::SetAssociator(bool Flag) {
    Associator = Flag;
    if (!AssociatorBadge) return;
    AssociatorBadge->SetVisible(Flag);
    // It plays only while shown: a hidden one changing its frame would still wake the screen for
    // a frame three times a second, and the whole still hall with it.
    if (Flag && AssociatorBadge->GetPlayState() != VMotiveFrame::kPlaying)
        AssociatorBadge->PlayFor(0);
    else if (!Flag)
        AssociatorBadge->Stop();
    NameLabel->SetFontColor(Flag ? kAssociatorGreen : kLightYellow);
}

// Record always takes the new value; the render is skipped only when this same avatar is already
// shown, so going from a prop back to the same avatar renders again. portraitRenders_ counts real
// renders only.
void VPlayerInfoBaseSprite::SetVisualize(const TAvatar& Value) {
    Record = Value;
    if (shown_ == TShown::Avatar && shownRecord_ == Value) return;
    shown_ = TShown::Avatar;
    shownRecord_ = Value;
    ++portraitRenders_;
    ShowAvatar();
}

// The picture name is "Prop_" plus the name: "X" looks up "Prop_X". The same skip rule applies as
// for avatars.
void VPlayerInfoBaseSprite::SetPropPortrait(const std::string& Name) {
    PropPicture = "Prop_" + Name;
    if (shown_ == TShown::Prop && shownProp_ == PropPicture) return;
    shown_ = TShown::Prop;
    shownProp_ = PropPicture;
    ++portraitRenders_;
    ShowPropPortrait();
}

// A non-blank name makes the alternation once (kept in the panel's animations) or resumes it; a
// blank one pauses it, which shows the second line and hides the guild line. The first non-blank
// call must come after Create, since the animation reads the laid-out tops. Panels without a guild
// group reach only ConsortiaChanged.
void VPlayerInfoBaseSprite::SetConsortiaName(const std::string& Name) {
    if (GuildLabel) {
        GuildLabel->SetCaption(Name);
        if (!Trimmed(Name).empty()) {
            if (!GuildAnimation) {
                auto animation = std::make_unique<TReplaceAnimation>(SecondLabel, GuildLabel, GuildGradeBackground,
                                                                     GuildGradeNumber, kGuildChangeMs, kGuildHoldMs);
                GuildAnimation = static_cast<TReplaceAnimation*>(AddAnimation(std::move(animation)));
            } else {
                GuildAnimation->SetPaused(false);
            }
        } else if (GuildAnimation) {
            GuildAnimation->SetPaused(true);
        }
    }
    ConsortiaChanged();
}

// Reads the label's trimmed caption; always false on panels without a guild label.
bool VPlayerInfoBaseSprite::HasConsortia() const { return GuildLabel && !Trimmed(GuildLabel->GetCaption()).empty(); }

void VPlayerInfoBaseSprite::SetConsortiaGrade(int32_t Grade) {
    if (GuildGradeNumber) GuildGradeNumber->SetValue(Grade);
}

void VPlayerInfoBaseSprite::SetExperienceMax(int32_t Max) { ExperienceBar->SetMax(Max); }

void VPlayerInfoBaseSprite::SetExperience(int32_t Position) { ExperienceBar->SetPosition(Position); }

// The portrait takes the surface and owns it only when there is one, so null clears it. Without a
// portrait, the unique_ptr frees the surface on return.
void VPlayerInfoBaseSprite::ShowOnPortrait(std::unique_ptr<AbstractSurface> Surface, bool AutoSize) {
    if (!Portrait) return;
    Portrait->SetSurface(Surface.release());
    Portrait->SetOwnsSurface(Portrait->GetSurface() != nullptr);
    if (AutoSize) Portrait->AutoSize();
}

// ---- Big panels -------------------------------------------------------------------------------

void VBigPlayerInfoSprite::CreatePortrait() {
    // The big portrait stretches its surface.
    Portrait = BackLayer->AddChild(std::make_unique<VBitmapSprite>());
    Portrait->SetStretch(true);
}

// The full avatar render, with the portrait resized to it.
void VBigPlayerInfoSprite::ShowAvatar() { ShowOnPortrait(PlayerVisualizeFactory().RenderAvatar(Record), true); }

void VBigPlayerInfoSprite::ShowPropPortrait() {
    // A missing prop picture shows nothing rather than the last avatar.
    Portrait->SetSurface(FindPicture(PropPicture));
    Portrait->SetOwnsSurface(false);
    Portrait->AutoSize();
}

void VServerPlayerInfoSprite::CreateBackLayer() {
    VPlayerInfoBaseSprite::CreateBackLayer();
    AddPicture(*BackLayer, "BigVisualizeBg");
}

// Server panels make no badge or guild group, so those layout entries stay unused.
void VServerPlayerInfoSprite::ArrangeLayout() {
    ApplyLayout(kServerLayout);
    Portrait->SetPosition(0, 2);
    NameLabel->SetWidth(116);
    NameLabel->SetFontColor(kBlack);
    SecondLabel->SetWidth(116);
    MoneyNumber->SetDigitAdvance(10);
}

void VHallPlayerInfoSprite::CreateBackLayer() {
    VPlayerInfoBaseSprite::CreateBackLayer();
    AddPicture(*BackLayer, "BigVisualizeBg");
}

// The panel takes the hall cover's size; the guild background starts hidden, and the guild label
// is light yellow.
void VHallPlayerInfoSprite::CreateCoverLayer() {
    VPlayerInfoBaseSprite::CreateCoverLayer();
    VBitmapSprite* cover = AddPicture(*CoverLayer, "HallCover");
    SetWidth(cover->GetWidth());
    SetHeight(cover->GetHeight());
    GuildBackground = AddPicture(*CoverLayer, "HallConsortiaBackground");
    GuildBackground->SetVisible(false);
    AddAssociatorBadge(*CoverLayer);
    AddGuildGroup(*CoverLayer, 23, 14, {0, 0}, 9, kLightYellow);
    Transfer = AddTransferEffect();
}

void VHallPlayerInfoSprite::CreateExperienceBackground() {
    ExperienceBackground = AddPicture(*CoverLayer, "ExperienceBg");
}

void VHallPlayerInfoSprite::CreateExperienceBar() { VPlayerInfoBaseSprite::CreateExperienceBar(); }

void VHallPlayerInfoSprite::ArrangeLayout() {
    ApplyLayout(kHallLayout);
    Place(GuildBackground, kHallLayout.GuildBackground);
    Portrait->SetPosition(0, 0);
    for (VLabelSprite* label : {NameLabel, SecondLabel}) {
        label->SetWidth(110);
        label->SetFontColor(kLightYellow);
    }
    MoneyNumber->SetDigitAdvance(9);
    // The transfer effect is added to the panel before ArrangeLayout, so it is brought to the
    // front to lie over both layers.
    Transfer->BringToFront();
}

// OwnTeam picks the cover's clip frame (1 or 0); OwnSeat decides whether the experience background
// shows.
VWinnerPlayerInfoSprite::VWinnerPlayerInfoSprite(VGamePicRes& GameBase, bool OwnTeam, bool OwnSeat)
    : VBigPlayerInfoSprite(GameBase), OwnTeam(OwnTeam), OwnSeat(OwnSeat) {}

void VWinnerPlayerInfoSprite::CreateBackLayer() {
    VPlayerInfoBaseSprite::CreateBackLayer();
    AddPicture(*BackLayer, "WinnerBG");
}

void VWinnerPlayerInfoSprite::CreateCoverLayer() {
    VPlayerInfoBaseSprite::CreateCoverLayer();
    auto cover = std::make_unique<VSpriteWithBitmapClip>(FindClip("WinnerVisualizeCover"), OwnTeam ? 1 : 0);
    cover->AutoSize();
    SetWidth(cover->GetWidth());
    SetHeight(cover->GetHeight());
    CoverLayer->AddChild(std::move(cover));
    GuildBackground = AddPicture(*CoverLayer, "WinnerConsortiaBackground");
    GuildBackground->SetVisible(false);
    AddAssociatorBadge(*CoverLayer);
    AddGuildGroup(*CoverLayer, 23, 14, {0, 0}, 9, kGuildOrange);
}

void VWinnerPlayerInfoSprite::CreateExperienceBackground() {
    ExperienceBackground = AddPicture(*CoverLayer, "WinnerExperienceBG");
    ExperienceBackground->SetVisible(OwnSeat);
}

void VWinnerPlayerInfoSprite::CreateExperienceBar() {
    auto bar = std::make_unique<VProgressBarSprite>(FindPicture("WinnerExperience"), 0, 100, 0, 0);
    bar->AutoSize();
    ExperienceBar = CoverLayer->AddChild(std::move(bar));
}

void VWinnerPlayerInfoSprite::ArrangeLayout() {
    // The badge sits 1 px above the name label.
    ApplyLayout(kWinnerLayout, 1);
    Place(GuildBackground, kWinnerLayout.GuildBackground);
    Portrait->SetPosition(0, 0);
    for (VLabelSprite* label : {NameLabel, SecondLabel}) {
        label->SetWidth(120);
        label->SetFontColor(kSeatYellow);
    }
    GuildLabel->SetWidth(120);
    MoneyNumber->SetWidth(120);
    MoneyNumber->SetDigitAdvance(9);
}

// ---- Small and seat panels ----------------------------------------------------------------------

void VSmallPlayerInfoSprite::CreateBackLayer() {
    // The back layer is a clip sprite rather than a plain one; the cast holds because it was made
    // just before.
    BackLayer = AddChild(std::make_unique<VSpriteWithBitmapClip>(FindClip("HittingPlayer"), 0));
    static_cast<VSpriteWithBitmapClip*>(BackLayer)->AutoSize();
}

// Disabled, so the mouse acts on the panel and not the portrait.
void VSmallPlayerInfoSprite::CreatePortrait() {
    Portrait = BackLayer->AddChild(std::make_unique<VBitmapSprite>());
    Portrait->SetEnabled(false);
    Portrait->SetPosition(4, 4);
}

// The full avatar is rendered, then a 64×64 head is cropped from it and rounded.
void VSmallPlayerInfoSprite::ShowAvatar() {
    std::unique_ptr<AbstractSurface> full = PlayerVisualizeFactory().RenderAvatar(Record);
    std::unique_ptr<AbstractSurface> head = VPlayerVisualizeFactory::CropAvatarHead(*full, kSmallHead, kSmallHead);
    VPlayerVisualizeFactory::RoundAvatar(*head, -1);
    ShowOnPortrait(std::move(head), true);
}

// PropPortraitShown gets the picture name whether or not the picture was found.
void VSmallPlayerInfoSprite::ShowPropPortrait() {
    AbstractSurface* picture = FindPicture(PropPicture);
    if (!picture) {
        // A missing prop picture shows nothing rather than the last avatar.
        ShowOnPortrait(nullptr, true);
    } else {
        std::unique_ptr<AbstractSurface> scaled = VPlayerVisualizeFactory::ScaleSurface(*picture, kPropSize, kPropSize);
        VPlayerVisualizeFactory::RoundAvatar(*scaled, -1);
        ShowOnPortrait(std::move(scaled), true);
    }
    PropPortraitShown(PropPicture);
}

VRoomPlayerInfoSprite::VRoomPlayerInfoSprite(VGamePicRes& GameBase, bool WithoutSigns, bool ShowExperience)
    : VSmallPlayerInfoSprite(GameBase), WithoutSigns(WithoutSigns), ShowExperience(ShowExperience) {}

// The turn mark uses the same clip, animated, and is inserted at index 0 of the back layer so it
// lies beneath the back picture; ResetTurnMark sends it back there again.
void VRoomPlayerInfoSprite::CreateBackLayer() {
    VSmallPlayerInfoSprite::CreateBackLayer();
    auto mark = std::make_unique<VStrMotiveFrame>(FindClip("HittingPlayer"), 300);
    mark->SetEnabled(false);
    if (VBitmapClip* clip = mark->GetClip()) {
        mark->SetWidth(clip->GetFrameWidth());
        mark->SetHeight(clip->GetFrameHeight());
    }
    TurnMark = BackLayer->InsertChild(0, std::move(mark));
}

// The guild cover is the cover name plus "1" ("BottomCover" gives "BottomCover1"). The guild
// background and guild group are its children, so they hide with it. With WithoutSigns the flags,
// cups, glow label and ready sign are never made and stay null; ArrangeLayout returns early to
// match.
void VRoomPlayerInfoSprite::CreateCoverLayer() {
    const TCoverNames names = CoverNames();
    VPlayerInfoBaseSprite::CreateCoverLayer();
    Cover = AddPicture(*CoverLayer, names.Cover);
    GuildCover = AddPicture(*CoverLayer, std::string(names.Cover) + "1");
    GuildCover->SetVisible(false);
    GuildBackground = AddPicture(*GuildCover, names.GuildBackground);
    SetWidth(Cover->GetWidth());
    SetHeight(Cover->GetHeight());
    AddAssociatorBadge(*CoverLayer);
    Shadow = AddPicture(*this, names.Shadow);
    Stars = CoverLayer->AddChild(std::make_unique<VConsortiaGradeStarsSprite>(GameBase));
    AddGuildGroup(*GuildCover, 26, 12, {-1, -1}, 8, kGuildOrange);
    if (WithoutSigns) return;
    LiangPaiFlag = AddPicture(*CoverLayer, "LiangPaiFlag");
    DunFlag = AddPicture(*CoverLayer, "DunFlag");
    LiangPaiFlag->SetVisible(false);
    DunFlag->SetVisible(false);
    PKCupSign = AddPicture(*this, "PKCupSign");
    GeneralCupSign = AddPicture(*this, "GeneralCupSign");
    for (VBitmapSprite* cup : {PKCupSign, GeneralCupSign}) {
        cup->SetVisible(false);
        cup->SetEnabled(false);
    }
    GlowLabel = CoverLayer->AddChild(std::make_unique<VBlareLabelSprite>());
    GlowLabel->SetWidth(100);
    GlowLabel->SetHeight(30);
    GlowLabel->SetWordWrap(true);
    GlowLabel->SetAlignment(kPanelAlignCentre);
    GlowLabel->SetFontSize(20);
    GlowLabel->SetFontStyle(1);
    GlowLabel->SetGlowColor(kGlowYellow);
    GlowLabel->SetVisible(false);
    // Where the seat's disconnected, ran-away and left signs go: those, made later, lie above it.
    ReadySign = AddPicture(*this, kReadySignPicture);
    ReadySign->SetVisible(false);
    ReadySign->SetEnabled(false);
}

// The background shows only when ShowExperience is set; the bar is not hidden with it.
void VRoomPlayerInfoSprite::CreateExperienceBackground() {
    ExperienceBackground = AddPicture(*CoverLayer, "ExperienceBg");
    ExperienceBackground->SetVisible(ShowExperience);
}

// The transfer effect is made here, after every layer and sign, so it lies over all of them.
void VRoomPlayerInfoSprite::ArrangeLayout() {
    const TPanelLayout& layout = Layout();
    ApplyLayout(layout);
    Place(GuildBackground, layout.GuildBackground);
    Place(Stars, layout.Stars);
    for (VLabelSprite* label : {NameLabel, SecondLabel}) label->SetFontColor(kSeatYellow);
    MoneyNumber->SetDigitAdvance(9);
    Transfer = AddTransferEffect();
    if (WithoutSigns) return;
    const TSignPlaces& signs = SignPlaces();
    Place(LiangPaiFlag, signs.LiangPai);
    Place(DunFlag, signs.Dun);
    Place(PKCupSign, signs.PKCup);
    Place(GeneralCupSign, signs.GeneralCup);
    Place(GlowLabel, signs.Glow);
    Place(ReadySign, signs.Ready);
}

// Called at the end of every SetConsortiaName: the plain cover shows without a guild and the guild
// cover with one. Without a guild the stars are cleared too.
void VRoomPlayerInfoSprite::ConsortiaChanged() {
    const bool guild = HasConsortia();
    Cover->SetVisible(!guild);
    GuildCover->SetVisible(guild);
    if (!guild) Stars->SetGrade(0);
}

// The number and the stars show the same grade.
void VRoomPlayerInfoSprite::SetConsortiaGrade(int32_t Grade) {
    VPlayerInfoBaseSprite::SetConsortiaGrade(Grade);
    Stars->SetGrade(Grade);
}

void VRoomPlayerInfoSprite::SetShadowHidden(bool Hidden) { Shadow->SetVisible(!Hidden); }

void VRoomPlayerInfoSprite::ResetTurnMark() { TurnMark->SendToBack(); }

// Made only once; later calls are ignored even with other offsets. The current place becomes the
// shown place. Example: a panel at (600, 100) with DX = 200 hides at (800, 100). SlideIn and
// SlideOut do nothing before this.
void VRoomPlayerInfoSprite::MakeSlide(int32_t DX, int32_t DY) {
    if (Slide) return;
    auto slide = std::make_unique<TShowAndHideMoveAnimation>(this, GetLeft() + DX, GetTop() + DY, DX, DY, kInfoSlideMs);
    Slide = static_cast<TShowAndHideMoveAnimation*>(AddAnimation(std::move(slide)));
}

void VRoomPlayerInfoSprite::SlideIn() {
    if (Slide) Slide->SlideIn();
}

void VRoomPlayerInfoSprite::SlideOut() {
    if (Slide) Slide->SlideOut();
}

namespace {
constexpr VRoomPlayerInfoSprite::TCoverNames kBottomNames{"BottomCover", "BottomShadow", "ConsortiaBackground"};
}  // namespace

VRoomPlayerInfoSprite::TCoverNames VBottomPlayerInfoSprite::CoverNames() const { return kBottomNames; }
const TPanelLayout& VBottomPlayerInfoSprite::Layout() const { return kBottomLayout; }
const VRoomPlayerInfoSprite::TSignPlaces& VBottomPlayerInfoSprite::SignPlaces() const {
    // Function-local statics, so the returned reference stays valid after the call.
    static constexpr TSignPlaces places{{-9, 14}, {-9, 51}, {52, -13}, {44, -19}, {50, -25}, {15, 46}};
    return places;
}

// A bottom panel passed true and OwnSeat; its cover follows OwnTeam.
VBalanceSmallPlayerInfoSprite::VBalanceSmallPlayerInfoSprite(VGamePicRes& GameBase, bool OwnTeam, bool OwnSeat)
    : VBottomPlayerInfoSprite(GameBase, true, OwnSeat), OwnTeam(OwnTeam) {}

VRoomPlayerInfoSprite::TCoverNames VBalanceSmallPlayerInfoSprite::CoverNames() const {
    return {OwnTeam ? "BalanceSelfFailCover" : "BalanceOtherFailCover", "BalanceFailShadow", "ConsortiaBackground"};
}

// The right and left panels share one guild background picture; the bottom one uses another.
VRoomPlayerInfoSprite::TCoverNames VRightPlayerInfoSprite::CoverNames() const {
    return {"RightCover", "RightShadow", "ConsortiaBackground1"};
}
const TPanelLayout& VRightPlayerInfoSprite::Layout() const { return kRightLayout; }
const VRoomPlayerInfoSprite::TSignPlaces& VRightPlayerInfoSprite::SignPlaces() const {
    static constexpr TSignPlaces places{{31, 83}, {31, 83}, {-39, -7}, {-47, -19}, {50, 80}, {68, 113}};
    return places;
}

VRoomPlayerInfoSprite::TCoverNames VLeftPlayerInfoSprite::CoverNames() const {
    return {"LeftCover", "LeftShadow", "ConsortiaBackground1"};
}
const TPanelLayout& VLeftPlayerInfoSprite::Layout() const { return kLeftLayout; }
const VRoomPlayerInfoSprite::TSignPlaces& VLeftPlayerInfoSprite::SignPlaces() const {
    static constexpr TSignPlaces places{{93, 84}, {93, 84}, {-39, -7}, {-47, -19}, {50, 80}, {15, 115}};
    return places;
}

}  // namespace morvek
