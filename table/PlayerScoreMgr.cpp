/*
 * Runs the table's score board: a central running score that counts up, then flies to a seat while
 * fading and hands its value to that seat's counting number, plus a round-end view, a zoom-in
 * banner and a timed draw flag. Each Show/Animate method creates its sprites and updates the
 * stored scores right away, then returns an action chain from ChainSteps whose callbacks run
 * later. Every deferred callback is wrapped in WhileAlive or checks Alive, because Reset or the
 * engine may free sprites in between. Top-level sprites are made through Watch, which records a
 * weak life token in lives_, and are freed only through ReleaseSprite, which erases it. Children
 * of the plate and centre panel belong to their parent and are never watched.
 */
#include "table/PlayerScoreMgr.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

#include "foundation/Exception.h"
#include "sprites/Animations.h"
#include "sprites/GameBase.h"
#include "sprites/Rounding.h"
#include "sprites/SurfaceList.h"
#include "table/CallAction.h"

namespace morvek {

namespace {

// Alignment codes handed to SetAlignment; centre number 0 uses kRight and number 1 kScoreLeft, so
// the two totals sit on either side of the separator.
constexpr uint8_t kScoreLeft = 0;
constexpr uint8_t kRight = 1;
constexpr uint8_t kScoreCentre = 2;
// Board size; the centre panel, banner and draw flag are centred against it.
constexpr int32_t kBoardWidth = 800;
constexpr int32_t kBoardHeight = 600;
// Resting spot of the current score; its flight starts from kCurrentFlightStart instead, 5 px left
// and 5 px lower.
constexpr TPoint kCurrentHome{400, 245};
constexpr TPoint kCurrentFlightStart{395, 250};
constexpr int32_t kFlightMs = 300;
constexpr int32_t kZoomMs = 500;
constexpr int32_t kCentreWidth = 350;
constexpr int32_t kCentreHeight = 41;
constexpr int32_t kCentreTop = 232;
constexpr int32_t kCentreGap = 25;
constexpr int32_t kCentreNumberWidth = 100;
// Caps each seat's count in ShowRoundScores, below NumberChangeDuration's 1000 ms ceiling.
constexpr int32_t kRoundCountMaxMs = 500;
constexpr int32_t kScoreFlashMs = 1000;
constexpr int32_t kFlashOnMs = 100;
constexpr int32_t kFlashOffMs = 200;
constexpr int32_t kFinalHoldMs = 1500;
constexpr int32_t kScoreHoldMs = 1000;

// Waits on the board.
TActionPtr WaitOnBoard(AbstractSprite* Board, int32_t Ms) {
    // A sleep animation on the Board sprite serves as a pure delay step inside a chain.
    return MakeAction<TAnimationAction>(Board, std::make_unique<VSleepAnimation>(Ms));
}

// Chains the steps one after another; the first owns the rest.
TActionPtr ChainSteps(std::vector<TActionPtr> Steps) {
    // Callers always pass at least one step. Each later step goes to ActionThen on the first
    // action, in vector order, and only the first is returned.
    TActionPtr first = std::move(Steps.front());
    for (size_t i = 1; i < Steps.size(); ++i) ActionThen(*first, std::move(Steps[i]));
    return first;
}

// Moves a number between two points while it fades out.
class TFlyFadeAnimation : public AbstractAnimation {
public:
    TFlyFadeAnimation(TPoint From, TPoint To, int32_t DurationMs) : from_(From), to_(To), duration_(DurationMs) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override {
        // Elapsed time is held in 0..duration_, so f stays in 0..1 and the last frame lands
        // exactly on To with alpha 0.
        elapsed_ = std::min(elapsed_ + std::max(ElapsedMs, 0), duration_);
        const double f = double(elapsed_) / duration_;
        // Example: from (395,250) to (415,330) over 300 ms, after 150 ms f is 0.5, so the position
        // is (405,290) and alpha is half-even round(127.5) = 128.
        Sprite->SetPosition(from_.X + RoundHalfEven((to_.X - from_.X) * f),
                            from_.Y + RoundHalfEven((to_.Y - from_.Y) * f));
        const uint8_t alpha = uint8_t(std::clamp(RoundHalfEven(255.0 * (1.0 - f)), 0, 255));
        // Only sprites that implement IByteAlpha fade; any other sprite just moves.
        if (auto* faded = dynamic_cast<IByteAlpha*>(Sprite)) faded->SetByteAlpha(alpha);
        // A panel fades with its children.
        for (int32_t i = 0; i < Sprite->GetChildren().Count(); ++i)
            if (auto* child = dynamic_cast<IByteAlpha*>(Sprite->GetChildren()[i])) child->SetByteAlpha(alpha);
        return elapsed_ >= duration_;
    }

private:
    TPoint from_, to_;
    int32_t duration_;
    int32_t elapsed_ = 0;
};

// Runs a step only while every sprite it touches lives (a Reset may have freed them).
std::function<void()> WhileAlive(std::initializer_list<AbstractSprite*> Sprites, std::function<void()> Body) {
    // Each sprite's Alive() token is taken as a weak reference when the step is built and is
    // checked when the callback runs, which may be much later in a chain.
    std::vector<std::weak_ptr<void>> lives;
    for (AbstractSprite* sprite : Sprites) lives.push_back(sprite->Alive());
    return [lives = std::move(lives), Body = std::move(Body)] {
        // If any one token has expired, the whole body is skipped, not just the part that touches
        // that sprite.
        for (const auto& life : lives)
            if (life.expired()) return;
        Body();
    };
}

}  // namespace

// ---- Counting and zooming --------------------------------------------------------------------

VNumChangeAct::VNumChangeAct(int64_t From, int64_t To, int32_t DurationMs, VBmpNumberSprite* Number)
    : from_(From), to_(To), duration_(std::max(DurationMs, 1)), number_(Number),
      rate_(double(To - From) / std::max(DurationMs, 1)) {}

// The constructor raises a zero or negative duration to 1, so rate_ never divides by zero.
// Example: From 0, To 30, 450 ms gives a rate of 1/15 per ms, so after 100 ms it shows
// nearbyint(6.67) = 7, and at 450 ms it shows 30.
bool VNumChangeAct::Step(AbstractSprite*, int32_t ElapsedMs) {
    // Negative ticks are ignored.
    elapsed_ += std::max(ElapsedMs, 0);
    const int64_t value = std::min<int64_t>(to_, int64_t(std::nearbyint(double(elapsed_) * rate_)) + from_);
    number_->SetValue(value);
    return elapsed_ >= duration_;
}

void VNumChangeAct::Finish() {
    // Sets the end value, so a count that is stopped early still shows To.
    number_->SetValue(to_);
    AbstractAnimation::Finish();
}

VZoomAct::VZoomAct(double Start, double End, int32_t DurationMs, VZoomSprite* Zoom)
    : start_(Start), end_(End), duration_(std::max(DurationMs, 1)), zoom_(Zoom),
      rate_((End - Start) / std::max(DurationMs, 1)) {}

bool VZoomAct::Step(AbstractSprite*, int32_t ElapsedMs) {
    elapsed_ = std::min(elapsed_ + std::max(ElapsedMs, 0), duration_);
    // Linear scale: 0.1 to 1.0 over 500 ms gives a rate of 0.0018 per ms, so the scale is 0.55 at
    // 250 ms.
    zoom_->SetScale(start_ + elapsed_ * rate_);
    return elapsed_ >= duration_;
}

void VZoomAct::Finish() {
    zoom_->SetScale(end_);
    AbstractAnimation::Finish();
}

// ---- The board --------------------------------------------------------------------------------

VPlayerScoreMgr::VPlayerScoreMgr(VGamePicRes& GameBase) : GameBase(GameBase) {
    // The board is a fixed 800x600 sprite.
    SetWidth(kBoardWidth);
    SetHeight(kBoardHeight);
    SetEnabled(false);
    VSurfaceList& surfaces = GameBase.GetSurfaces();
    AbstractSurface* back = nullptr;
    // A missing or throwing ScoreBack lookup leaves back null, and the plate becomes an empty
    // bitmap sprite; construction does not fail.
    if (surfaces.Exists("ScoreBack")) {
        try {
            back = surfaces.GetSurface("ScoreBack");
        } catch (const Exception&) {
        }
    }
    // The plate is the only top-level sprite made here. Its two frame animations and two totals
    // are its children and go away with it.
    plate_ =
        Watch(Engine().AddSprite(back ? std::make_unique<VBitmapSprite>(back) : std::make_unique<VBitmapSprite>()));
    plate_->SetEnabled(false);
    // Builds a hidden frame animation on the plate at (X,10). It takes its clip's frame size only
    // when the clip exists and is a VBitmapClip.
    auto animation = [&](const char* Name, int32_t X) {
        auto* clip = dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find(Name));
        auto* frames = plate_->AddChild(std::make_unique<VStrMotiveFrame>(clip, 500));
        if (clip) {
            frames->SetWidth(clip->GetFrameWidth());
            frames->SetHeight(clip->GetFrameHeight());
        }
        frames->SetPosition(X, 10);
        frames->SetVisible(false);
        return frames;
    };
    selfAnimation_ = animation("PlayerScoreSelf", 27);
    otherAnimation_ = animation("PlayerScoreOther", 95);
    // Own team total at x 62, other team at x 130, both centre-aligned.
    const TPoint plateAt[2] = {{62, 15}, {130, 15}};
    for (size_t i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "ScoreFlagNum1" : "ScoreFlagNum2";
        auto* clip = dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find(name));
        plateNumbers_[i] = plate_->AddChild(std::make_unique<VBmpNumberSprite>(clip, 0));
        plateNumbers_[i]->SetAlignment(kScoreCentre);
        plateNumbers_[i]->SetPosition(plateAt[i].X, plateAt[i].Y);
    }
}

VPlayerScoreMgr::~VPlayerScoreMgr() {
    // ReleaseSprite skips any sprite the engine already freed.
    ReleaseCentre();
    ReleaseSprite(deuce_);
    ReleaseSprite(current_);
    ReleaseSprite(banner_);
    for (TSeat& seat : seats_) {
        ReleaseSprite(seat.Total);
        ReleaseSprite(seat.Round);
        ReleaseSprite(seat.Counting);
        ReleaseSprite(seat.Flash);
    }
    ReleaseSprite(plate_);
}

VSpriteEngine& VPlayerScoreMgr::Engine() { return *GameBase.GetEngine(); }

template <typename T>
T* VPlayerScoreMgr::Watch(T* Sprite) {
    // The token is keyed by address; Alive later looks it up by the same pointer.
    lives_[Sprite] = Sprite->Alive();
    return Sprite;
}

// An unwatched pointer counts as dead, including null and the unwatched children of the plate or
// panel.
bool VPlayerScoreMgr::Alive(AbstractSprite* Sprite) const {
    const auto found = lives_.find(Sprite);
    return found != lives_.end() && !found->second.expired();
}

template <typename T>
void VPlayerScoreMgr::ReleaseSprite(T*& Sprite) {
    // Release runs only while the engine still holds the sprite. The entry is erased and the
    // pointer nulled either way, so calling this twice does nothing the second time.
    if (Sprite && Alive(Sprite)) Sprite->Release();
    if (Sprite) lives_.erase(Sprite);
    Sprite = nullptr;
}

// Examples: a Delta of -7 gives 105 ms; a Delta of 1 gives 15, raised to 30; 0 also gives 30; 67
// or more (1005 ms) is cut to 1000.
int32_t VPlayerScoreMgr::NumberChangeDuration(int64_t Delta) {
    // In 64 bits: the magnitude of the smallest value does not fit 32.
    const uint64_t magnitude = Delta < 0 ? uint64_t(0) - uint64_t(Delta) : uint64_t(Delta);
    // The early return also keeps magnitude * 15 from overflowing for very large deltas.
    if (magnitude >= 1000) return 1000;
    return int32_t(std::clamp<uint64_t>(magnitude * 15, 30, 1000));
}

VBmpNumberSprite* VPlayerScoreMgr::NewNumber(const char* Clip, uint8_t Alignment) {
    auto* clip = dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find(Clip));
    auto* number = Watch(Engine().AddSprite(std::make_unique<VBmpNumberSprite>(clip, 0)));
    number->SetEnabled(false);
    number->SetAlignment(Alignment);
    return number;
}

// Reuses any existing sprite, but each call puts it back at home, fully opaque, visible and in
// front. This undoes an earlier flight's fade.
VBmpNumberSprite* VPlayerScoreMgr::EnsureCurrent() {
    if (!current_) current_ = NewNumber("CurScore", kScoreCentre);
    current_->BringToFront();
    current_->SetPosition(kCurrentHome.X, kCurrentHome.Y);
    current_->SetByteAlpha(255);
    current_->SetVisible(true);
    return current_;
}

// Position must already be 0..3. Only missing numbers are made, hidden at the seat's spot;
// existing ones keep their state.
void VPlayerScoreMgr::EnsureSeatNumbers(int32_t Position) {
    TSeat& seat = seats_[size_t(Position)];
    const TPoint at = kSeatNumbers[Position];
    for (VBmpNumberSprite** number : {&seat.Round, &seat.Counting}) {
        if (*number) continue;
        *number = NewNumber(number == &seat.Round ? "PlayerScore1" : "PlayerScore2", kScoreCentre);
        (*number)->SetPosition(at.X, at.Y);
        (*number)->SetVisible(false);
    }
}

TActionPtr VPlayerScoreMgr::AnimateScoreTo(int64_t Value) {
    VBmpNumberSprite* number = EnsureCurrent();
    // currentScore_ changes now, so a second call before this count ends counts from the new
    // Value, not from the number on screen.
    const int64_t from = currentScore_;
    currentScore_ = Value;
    return MakeAction<TAnimationAction>(
        number, std::make_unique<VNumChangeAct>(from, Value, NumberChangeDuration(Value - from), number));
}

TActionPtr VPlayerScoreMgr::AnimateSeatScore(int32_t Position, int64_t Value) {
    // Returns a no-op action and leaves every score untouched.
    if (Position < 0 || Position >= kSeats) return CallAction(nullptr);
    VBmpNumberSprite* number = EnsureCurrent();
    EnsureSeatNumbers(Position);
    TSeat& seat = seats_[size_t(Position)];
    const int64_t from = seat.Score;
    // The seat score changes now; the count, run later, goes from the old value to the new one.
    seat.Score = Value;
    VBmpNumberSprite* counting = seat.Counting;
    VBmpNumberSprite* round = seat.Round;
    std::vector<TActionPtr> steps;
    steps.push_back(MakeAction<TAnimationAction>(
        number, std::make_unique<TFlyFadeAnimation>(kCurrentFlightStart, kCurrentTargets[Position], kFlightMs)));
    steps.push_back(CallAction(WhileAlive({this, counting, round}, [this, number, counting, round] {
        // Hides the current sprite only if it is still the one that flew; a newer one made after a
        // Reset is left alone. currentScore_ is zeroed when the flight ends, not at call time.
        if (current_ == number) current_->SetVisible(false);
        currentScore_ = 0;
        counting->SetVisible(true);
        round->SetVisible(false);
    })));
    steps.push_back(MakeAction<TAnimationAction>(
        counting, std::make_unique<VNumChangeAct>(from, Value, NumberChangeDuration(Value - from), counting)));
    steps.push_back(CallAction(WhileAlive({counting, round}, [counting, round, Value] {
        counting->SetVisible(false);
        // The round number takes Value directly, so it shows the result even if the count was cut
        // short.
        round->SetValue(Value);
        round->SetVisible(true);
    })));
    return ChainSteps(std::move(steps));
}

AbstractSurface* VPlayerScoreMgr::FindPicture(const char* Name) {
    // A missing name and a throwing lookup both give null.
    if (!GameBase.GetSurfaces().Exists(Name)) return nullptr;
    try {
        return GameBase.GetSurfaces().GetSurface(Name);
    } catch (const Exception&) {
        return nullptr;
    }
}

void VPlayerScoreMgr::ReleaseCentre() {
    // The panel owns its children.
    ReleaseSprite(centre_);
    centreInterval_ = nullptr;
    centreNumbers_ = {};
}

void VPlayerScoreMgr::EnsureCentrePanel() {
    // The panel is built once and reused. Each call places it at x (800-350)/2+13 = 238, brings it
    // in front and hides its contents until the round view shows them.
    if (!centre_) {
        centre_ = Watch(Engine().AddSprite(std::make_unique<AbstractSprite>()));
        centre_->SetEnabled(false);
        centre_->SetWidth(kCentreWidth);
        centre_->SetHeight(kCentreHeight);
        AbstractSurface* interval = FindPicture("Center_Score_Interval");
        centreInterval_ =
            centre_->AddChild(interval ? std::make_unique<VBitmapSprite>(interval) : std::make_unique<VBitmapSprite>());
        // Centres the separator in the 350x41 panel.
        centreInterval_->SetPosition((kCentreWidth - centreInterval_->GetWidth()) / 2,
                                     (kCentreHeight - centreInterval_->GetHeight()) / 2);
        const char* names[2] = {"Center_Score1", "Center_Score2"};
        for (size_t i = 0; i < 2; ++i) {
            auto* clip = dynamic_cast<VBitmapClip*>(GameBase.GetClips().Find(names[i]));
            centreNumbers_[i] = centre_->AddChild(std::make_unique<VBmpNumberSprite>(clip, 0));
            centreNumbers_[i]->SetAlignment(i == 0 ? kRight : kScoreLeft);
            centreNumbers_[i]->SetWidth(kCentreNumberWidth);
            centreNumbers_[i]->SetHeight(kCentreHeight);
        }
        // Own total ends 25 pixels before the separator, the other begins 25 pixels after it.
        centreNumbers_[0]->SetPosition(centreInterval_->GetLeft() - kCentreGap - kCentreNumberWidth, 0);
        centreNumbers_[1]->SetPosition(centreInterval_->GetLeft() + centreInterval_->GetWidth() + kCentreGap, 0);
    }
    centre_->SetPosition((kBoardWidth - kCentreWidth) / 2 + 13, kCentreTop);
    centre_->BringToFront();
    centreInterval_->SetVisible(false);
    for (VBmpNumberSprite* number : centreNumbers_) number->SetVisible(false);
}

TActionPtr VPlayerScoreMgr::ShowRoundScores(const std::array<int64_t, kSeats>& Scores, bool Final, int64_t OwnTotal,
                                            int64_t OtherTotal) {
    // All sprites are made and every seat score is updated before any step runs; the steps only
    // show, count and flash.
    std::array<int64_t, kSeats> from{};
    std::array<int32_t, kSeats> duration{};
    int32_t longest = 0;
    for (int32_t p = 0; p < kSeats; ++p) {
        EnsureSeatNumbers(p);
        TSeat& seat = seats_[size_t(p)];
        from[size_t(p)] = seat.Score;
        // Example: a delta of 40 needs 600 ms and is cut to 500. The longest count sets the wait
        // that follows.
        duration[size_t(p)] = std::min(NumberChangeDuration(Scores[size_t(p)] - seat.Score), kRoundCountMaxMs);
        longest = std::max(longest, duration[size_t(p)]);
        seat.Score = Scores[size_t(p)];
        if (!seat.Total) {
            seat.Total = NewNumber("PlayerScore3", kScoreCentre);
            seat.Total->SetPosition(kSeatNumbers[p].X, kSeatNumbers[p].Y);
            seat.Total->SetVisible(false);
        }
        if (!seat.Flash) {
            AbstractSurface* flash = FindPicture("PlayerScoreBckFlash");
            seat.Flash = Watch(
                Engine().AddSprite(flash ? std::make_unique<VBitmapSprite>(flash) : std::make_unique<VBitmapSprite>()));
            seat.Flash->SetEnabled(false);
            seat.Flash->SetPosition(kFlashes[p].X, kFlashes[p].Y);
            seat.Flash->SendToBack();
            seat.Flash->SetVisible(false);
        }
    }
    EnsureCentrePanel();

    std::vector<TActionPtr> steps;
    // from, duration and Scores are copied into the callback, so later score changes do not alter
    // this count.
    steps.push_back(CallAction(WhileAlive({this}, [this, from, duration, Scores] {
        for (int32_t p = 0; p < kSeats; ++p) {
            TSeat& seat = seats_[size_t(p)];
            // A seat whose numbers were released in between is skipped, not rebuilt.
            if (!Alive(seat.Counting) || !Alive(seat.Round)) continue;
            seat.Counting->SetVisible(true);
            seat.Round->SetVisible(false);
            seat.Counting->AddAnimation(std::make_unique<VNumChangeAct>(from[size_t(p)], Scores[size_t(p)],
                                                                        duration[size_t(p)], seat.Counting));
        }
    })));
    // Waits 10 ms past the longest count, so every seat's count has had its full time.
    steps.push_back(WaitOnBoard(this, longest + 10));
    steps.push_back(CallAction(WhileAlive({this}, [this] {
        for (TSeat& seat : seats_) {
            if (Alive(seat.Round)) seat.Round->SetVisible(false);
            if (Alive(seat.Counting)) seat.Counting->SetVisible(false);
            if (Alive(seat.Total)) {
                seat.Total->SetValue(seat.Score);
                seat.Total->SetVisible(true);
            }
            if (Alive(seat.Flash))
                seat.Flash->AddAnimation(
                    std::make_unique<VFlareExAnimation>(kScoreFlashMs, kFlashOnMs, kFlashOffMs, true));
        }
        // The panel's children are not watched, so the panel's own life is checked instead.
        if (Alive(centre_)) {
            centreInterval_->SetVisible(true);
            for (VBmpNumberSprite* number : centreNumbers_) number->SetVisible(true);
        }
    })));
    {
        // Captures this panel now, so the step runs only while this same panel still lives.
        AbstractSprite* centre = centre_;
        steps.push_back(CallAction(WhileAlive({this, centre}, [this, OwnTotal, OtherTotal] {
            centreNumbers_[0]->SetValue(OwnTotal);
            centreNumbers_[1]->SetValue(OtherTotal);
        })));
    }
    // In the final case ownTotal_ and otherTotal_ are not updated, so the plate keeps the totals
    // it had before.
    if (Final) {
        steps.push_back(WaitOnBoard(this, kFinalHoldMs));
        steps.push_back(CallAction(WhileAlive({this}, [this] { Reset(); })));
    } else {
        steps.push_back(WaitOnBoard(this, kScoreHoldMs));
        AbstractSprite* centre = centre_;
        // The totals are stored once the hold ends, so the Reset after the fade copies them to the
        // plate.
        steps.push_back(CallAction(WhileAlive({this}, [this, OwnTotal, OtherTotal] {
            ownTotal_ = OwnTotal;
            otherTotal_ = OtherTotal;
        })));
        // Fades the panel toward the board's top-left corner; the start point is read when the
        // chain is built, not when it runs.
        steps.push_back(MakeAction<TAnimationAction>(
            centre,
            std::make_unique<TFlyFadeAnimation>(TPoint{centre->GetLeft(), centre->GetTop()}, TPoint{0, 0}, kFlightMs)));
        steps.push_back(CallAction(WhileAlive({this}, [this] { Reset(); })));
    }
    return ChainSteps(std::move(steps));
}

TActionPtr VPlayerScoreMgr::ShowDoubleWin(bool SelfBanner) {
    const char* name = SelfBanner ? "ShuangGuanSelf" : "ShuangGuanOther";
    AbstractSurface* picture = nullptr;
    if (GameBase.GetSurfaces().Exists(name)) {
        try {
            picture = GameBase.GetSurfaces().GetSurface(name);
        } catch (const Exception&) {
        }
    }
    // One banner sprite is reused; later calls only swap its picture.
    if (!banner_) {
        banner_ = Watch(Engine().AddSprite(std::make_unique<VZoomSprite>(picture, 1)));
        banner_->SetVisible(false);
        banner_->SetEnabled(false);
    } else {
        banner_->SetSource(picture);
    }
    VZoomSprite* banner = banner_;
    // Resets the scale to 1, sizes the sprite to it and centres it on the board. It runs now and
    // again after the zoom.
    auto centre = [banner] {
        banner->SetScale(1.0);
        banner->SizeToScale();
        banner->SetPosition((kBoardWidth - banner->GetWidth()) / 2, (kBoardHeight - banner->GetHeight()) / 2);
    };
    centre();
    std::vector<TActionPtr> steps;
    steps.push_back(CallAction(WhileAlive({banner}, [banner] { banner->SetVisible(true); })));
    steps.push_back(MakeAction<TAnimationAction>(banner, std::make_unique<VZoomAct>(0.1, 1.0, kZoomMs, banner)));
    steps.push_back(CallAction(WhileAlive({banner}, [banner, centre] {
        centre();
        banner->SetVisible(true);
    })));
    return ChainSteps(std::move(steps));
}

TActionPtr VPlayerScoreMgr::ShowDeuce(int32_t Ms) {
    if (!deuce_) {
        AbstractSurface* picture = nullptr;
        if (GameBase.GetSurfaces().Exists("DeuceFlag")) {
            try {
                picture = GameBase.GetSurfaces().GetSurface("DeuceFlag");
            } catch (const Exception&) {
            }
        }
        deuce_ = Watch(
            Engine().AddSprite(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>()));
        deuce_->SetEnabled(false);
        // Placed only when the flag is created, 20 px right of centre.
        deuce_->SetPosition((kBoardWidth - deuce_->GetWidth()) / 2 + 20, (kBoardHeight - deuce_->GetHeight()) / 2);
        // The generation goes up only when a new flag is made, so showing the existing flag again
        // keeps its generation.
        ++deuceGeneration_;
    }
    deuce_->BringToFront();
    deuce_->SetVisible(true);
    const int64_t generation = deuceGeneration_;
    std::vector<TActionPtr> steps;
    steps.push_back(WaitOnBoard(this, Ms));
    steps.push_back(CallAction(WhileAlive({this}, [this, generation] {
        // A wait releases the flag only if no new flag has been made since it was built.
        if (deuce_ && deuceGeneration_ == generation) ReleaseSprite(deuce_);
    })));
    return ChainSteps(std::move(steps));
}

void VPlayerScoreMgr::StartSeatAnimations(int32_t Value) {
    // Stores Value in keptValue_ and starts both plate frame animations, played for INT32_MAX.
    timerSet_ = false;
    keptValue_ = Value;
    started_ = true;
    for (VStrMotiveFrame* frames : {selfAnimation_, otherAnimation_}) {
        frames->SetVisible(true);
        frames->PlayFor(2147483647);
    }
}

void VPlayerScoreMgr::Reset() {
    // Seat, current and centre sprites are released; the plate, banner and draw flag are kept.
    currentScore_ = 0;
    ReleaseSprite(current_);
    for (TSeat& seat : seats_) {
        seat.Score = 0;
        ReleaseSprite(seat.Total);
        ReleaseSprite(seat.Round);
        ReleaseSprite(seat.Counting);
        ReleaseSprite(seat.Flash);
    }
    ReleaseCentre();
    // If the engine freed the plate, its numbers are not touched.
    if (!Alive(plate_)) return;
    plateNumbers_[0]->SetValue(ownTotal_);
    plateNumbers_[1]->SetValue(otherTotal_);
}

void VPlayerScoreMgr::BringCurrentToFront() {
    // Does nothing until the current score sprite exists.
    if (current_) current_->BringToFront();
}

}  // namespace morvek
