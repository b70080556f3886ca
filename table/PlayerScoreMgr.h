#pragma once

// The table's score board: the running current score in the middle that flies to the seat taking
// the points, a number at each seat, the round-end view, the team totals on the corner plate, the
// double-win banner and the draw flag.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "sprites/Actions.h"
#include "sprites/ControlSprites.h"
#include "sprites/LabelSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/Sprites.h"
#include "sprites/ZoomSprites.h"

namespace morvek {

class VGamePicRes;

// Counts a number from one value to another.
class VNumChangeAct : public AbstractAnimation {
public:
    VNumChangeAct(int64_t From, int64_t To, int32_t DurationMs, VBmpNumberSprite* Number);
    // The shown value is min(To, round(elapsed x rate) + From); done once the duration has passed.
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;
    // Shows To.
    void Finish() override;

private:
    int64_t from_, to_;
    int32_t duration_;
    VBmpNumberSprite* number_;
    int64_t elapsed_ = 0;
    double rate_;
};

// Animates a zoom factor.
class VZoomAct : public AbstractAnimation {
public:
    VZoomAct(double Start, double End, int32_t DurationMs, VZoomSprite* Zoom);
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;
    // Sets the end factor.
    void Finish() override;

private:
    double start_, end_;
    int32_t duration_;
    VZoomSprite* zoom_;
    int32_t elapsed_ = 0;
    double rate_;
};

class VPlayerScoreMgr : public AbstractSprite {
public:
    static constexpr int32_t kSeats = 4;
    static constexpr TPoint kSeatNumbers[kSeats] = {{403, 325}, {625, 242}, {403, 161}, {182, 242}};
    static constexpr TPoint kFlashes[kSeats] = {{359, 294}, {584, 210}, {359, 131}, {142, 210}};
    static constexpr TPoint kCurrentTargets[kSeats] = {{415, 330}, {638, 245}, {415, 166}, {200, 245}};

    explicit VPlayerScoreMgr(VGamePicRes& GameBase);
    ~VPlayerScoreMgr() override;

    // |Delta| x 15 ms, clamped to 30..1000.
    static int32_t NumberChangeDuration(int64_t Delta);
    // Counts "CurScore" to Value; the current score is Value at once.
    TActionPtr AnimateScoreTo(int64_t Value);
    // Flies "CurScore" to the seat at Position (0 own, 1 right, 2 partner, 3 left), then counts the
    // seat's number to Value. An out-of-range position gives an action that does nothing.
    TActionPtr AnimateSeatScore(int32_t Position, int64_t Value);
    // Every seat counts to its round score (at most 500 ms), then shows it as its total while its
    // background flashes and the centre panel shows the team totals; Final: Reset after 1500 ms;
    // else after 1000 ms the panel fades out towards the plate, which takes the totals, and Reset.
    TActionPtr ShowRoundScores(const std::array<int64_t, kSeats>& Scores, bool Final, int64_t OwnTotal,
                               int64_t OtherTotal);
    // The banner zooms from 0.1 to 1.0 in 500 ms, centred.
    TActionPtr ShowDoubleWin(bool SelfBanner);
    // The draw flag in front, released after Ms.
    TActionPtr ShowDeuce(int32_t Ms);
    void StartSeatAnimations(int32_t Value);
    // Current and seat scores 0, their sprites released; the plate shows the team totals.
    void Reset();
    void BringCurrentToFront();

    int64_t GetCurrentScore() const { return currentScore_; }
    int64_t GetSeatScore(int32_t Position) const { return seats_[size_t(Position)].Score; }
    int64_t GetOwnTotal() const { return ownTotal_; }
    int64_t GetOtherTotal() const { return otherTotal_; }
    VBmpNumberSprite* GetCurrent() const { return current_; }
    VBmpNumberSprite* GetSeatRound(int32_t Position) const { return seats_[size_t(Position)].Round; }
    VBmpNumberSprite* GetSeatCounting(int32_t Position) const { return seats_[size_t(Position)].Counting; }
    VBmpNumberSprite* GetSeatTotal(int32_t Position) const { return seats_[size_t(Position)].Total; }
    AbstractSprite* GetCentrePanel() const { return centre_; }
    VBmpNumberSprite* GetCentreNumber(int32_t Index) const { return centreNumbers_[size_t(Index)]; }
    VBitmapSprite* GetCentreInterval() const { return centreInterval_; }
    VBitmapSprite* GetSeatFlash(int32_t Position) const { return seats_[size_t(Position)].Flash; }
    VBitmapSprite* GetPlate() const { return plate_; }
    VBmpNumberSprite* GetPlateNumber(int32_t Index) const { return plateNumbers_[size_t(Index)]; }
    VStrMotiveFrame* GetSelfAnimation() const { return selfAnimation_; }
    VStrMotiveFrame* GetOtherAnimation() const { return otherAnimation_; }
    VZoomSprite* GetBanner() const { return banner_; }
    VBitmapSprite* GetDeuceFlag() const { return deuce_; }
    bool GetStarted() const { return started_; }
    int32_t GetKeptValue() const { return keptValue_; }

private:
    struct TSeat {
        int64_t Score = 0;
        VBmpNumberSprite* Total = nullptr;     // "PlayerScore3"
        VBmpNumberSprite* Round = nullptr;     // "PlayerScore1"
        VBmpNumberSprite* Counting = nullptr;  // "PlayerScore2"
        VBitmapSprite* Flash = nullptr;        // "PlayerScoreBckFlash"
    };

    VBmpNumberSprite* EnsureCurrent();
    void EnsureSeatNumbers(int32_t Position);
    VBmpNumberSprite* NewNumber(const char* Clip, uint8_t Alignment);
    AbstractSurface* FindPicture(const char* Name);
    void EnsureCentrePanel();
    void ReleaseCentre();
    // Releases a top-level sprite the board made and forgets it.
    template <typename T>
    void ReleaseSprite(T*& Sprite);
    VSpriteEngine& Engine();
    // The top-level sprites the board made, watched: the engine may free them before the board.
    template <typename T>
    T* Watch(T* Sprite);
    bool Alive(AbstractSprite* Sprite) const;
    std::unordered_map<AbstractSprite*, std::weak_ptr<void>> lives_;

    VGamePicRes& GameBase;
    int64_t ownTotal_ = 0;
    int64_t otherTotal_ = 0;
    bool timerSet_ = false;
    VStrMotiveFrame* selfAnimation_ = nullptr;
    VStrMotiveFrame* otherAnimation_ = nullptr;
    VZoomSprite* banner_ = nullptr;
    VBitmapSprite* plate_ = nullptr;
    int64_t currentScore_ = 0;
    VBmpNumberSprite* current_ = nullptr;
    std::array<TSeat, kSeats> seats_{};
    std::array<VBmpNumberSprite*, 2> plateNumbers_{};
    AbstractSprite* centre_ = nullptr;
    VBitmapSprite* centreInterval_ = nullptr;
    std::array<VBmpNumberSprite*, 2> centreNumbers_{};
    VBitmapSprite* deuce_ = nullptr;
    // Counts the draw flags made: a wait ends only the flag it showed, never a newer one.
    int64_t deuceGeneration_ = 0;
    bool started_ = false;
    int32_t keptValue_ = 0;
};

}  // namespace morvek
