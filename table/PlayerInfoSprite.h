#pragma once

// The small helpers of the player panels and the table screen: the guild grade stars, the slide of
// a side seat's panel, and a keeper of actions that lives as long as its owner.

#include <cstdint>
#include <vector>

#include "sprites/Actions.h"
#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

class VGamePicRes;

// Ten stars of the clip "ConsortiaGradeXing" on a ring.
class VConsortiaGradeStarsSprite : public AbstractSprite {
public:
    static constexpr int32_t kStarCount = 10;
    static constexpr TPoint kRing[kStarCount] = {{26, 0},  {53, 0},  {70, 16}, {76, 38}, {70, 58},
                                                 {53, 71}, {27, 71}, {7, 58},  {-1, 38}, {6, 16}};

    explicit VConsortiaGradeStarsSprite(VGamePicRes& GameBase);

    // All hidden; 1..10 shows G stars of frame 0, 11..19 G - 9 of frame 1, 20..29 G - 19 of frame
    // 2; any other grade none.
    void SetGrade(int32_t Grade);
    VSpriteWithBitmapClip* Star(int32_t Index) const { return stars_[size_t(Index)]; }

private:
    std::vector<VSpriteWithBitmapClip*> stars_;
};

// Slides a sprite between its place and an offset from it. Made shown and idle; it stays on the
// sprite and runs only when a slide is started.
class TShowAndHideMoveAnimation : public AbstractAnimation {
public:
    // (X, Y) is the place plus the offset (DX, DY).
    TShowAndHideMoveAnimation(AbstractSprite* Target, int32_t X, int32_t Y, int32_t DX, int32_t DY, int32_t DurationMs);

    // Back to the place, when hidden.
    void SlideIn();
    // Out to the offset, when shown.
    void SlideOut();
    bool GetShown() const { return shown_; }
    bool GetRunning() const { return running_; }

    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

private:
    void Place(int32_t T);

    AbstractSprite* target_;
    int32_t x_, y_, dx_, dy_, duration_;
    int32_t elapsed_ = 0;
    bool shown_ = true;
    bool running_ = false;
};

// Keeps actions until it is destroyed, then cancels and frees them, last first.
class TAutoFreeActionManager {
public:
    TAutoFreeActionManager() = default;
    ~TAutoFreeActionManager();
    TAutoFreeActionManager(const TAutoFreeActionManager&) = delete;
    TAutoFreeActionManager& operator=(const TAutoFreeActionManager&) = delete;

    // Appends the action; executes it when Run is set, else cancels it at once.
    TAction* Add(TActionPtr Action, bool Run);
    int32_t Count() const { return int32_t(actions_.size()); }

private:
    std::vector<TActionPtr> actions_;
};

}  // namespace morvek
