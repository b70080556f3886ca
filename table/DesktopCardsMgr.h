#pragma once

// The played cards in the middle of the table. A play is first shown as a row at the side of the
// seat that played it and flies to its place; when it lands, the play before it shrinks and dims
// (point cards keep their colour) and is then pushed aside, each card turning by a random angle.
// A play of four or more cards sets off a bomb with its card count.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Rect.h"
#include "sprites/Actions.h"
#include "sprites/Animations.h"
#include "sprites/GameBase.h"
#include "sprites/MotiveFrames.h"
#include "table/CardSprite.h"
#include "table/CardType.h"

namespace morvek {

// The cards of rank 5, 10 and K of the four suits.
bool IsPointCard(uint8_t CardNo);

// The row of one play in flight.
class VCardMgrSprite : public AbstractSprite {
public:
    explicit VCardMgrSprite(VBitmapClip* Clip) : Clip(Clip) {}

    VRotaryCardSprite* AddCard(uint8_t CardNo);
    void SetScale(double Value);
    // Sized to the cards: (children - 1) x Step plus one scaled frame.
    void Resize() override;

    int32_t Step = 15;
    VBitmapClip* Clip;
    double Scale = 0.9;

private:
    bool resizing_ = false;
};

// A card lying on the table.
class VRotaryCardSpriteEx : public VRotaryCardSprite {
public:
    using VRotaryCardSprite::VRotaryCardSprite;

    void Reset();

    int32_t Angle = 0;
    TRect TargetRect{};
    TRect StartRect{};
    uint8_t Scattered = 0;
};

// The bomb's fire with the card count written under it.
class VBombSprite : public VStrMotiveFrame {
public:
    VBombSprite(VGamePicRes& GameBase, int32_t Count);

    // Only 4 to 12; frames 0 to 9 stand for one to ten, eleven and twelve are ten and one or two.
    void SetCount(int32_t Count);
    int32_t GetBombCount() const { return BombCount; }
    AbstractSprite* GetNumeral(int32_t Index) const { return Index == 0 ? First : Second; }

private:
    VSpriteWithBitmapClip* AddNumeral(int32_t Frame);

    VSpriteWithBitmapClip* First = nullptr;
    VSpriteWithBitmapClip* Second = nullptr;
    int32_t BombCount = 0;
    VGamePicRes& GameBase;
};

// Turns a card along its move: trunc(Angle x elapsed / duration) degrees.
class VRotaryMoveAnimation : public VSimpleMoveAnimation {
public:
    VRotaryMoveAnimation(const TRect& FromRect, const TRect& ToRect, int32_t DurationMs, int32_t Angle)
        : VSimpleMoveAnimation(FromRect, ToRect, DurationMs), DurationMs(DurationMs), Angle(Angle) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int32_t DurationMs;
    int32_t Angle;
    int32_t ElapsedMs = 0;
};

// Moves, resizes and fades a sprite together, showing it first.
class VAlphaMoveAnimation : public VAlphaAnimation {
public:
    VAlphaMoveAnimation(const TRect& FromRect, const TRect& ToRect, int32_t FromAlpha, int32_t ToAlpha,
                        int32_t DurationMs, bool WithChildren)
        : VAlphaAnimation(FromAlpha, ToAlpha, DurationMs, WithChildren), Rects(FromRect, ToRect, DurationMs) {}
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    VRectCalculate Rects;
};

class VDesktopCardsMgr : public AbstractSprite {
public:
    // random(n) answers 0 to n - 1 (0 for n <= 0).
    using TRandom = std::function<int32_t(int32_t)>;

    explicit VDesktopCardsMgr(VGamePicRes& GameBase, TRandom Random = {});
    // The bomb goes first.
    ~VDesktopCardsMgr() override;

    void SetScale(double Value);
    // Prepares a play from a view position (0 own, 1 right, 2 across, 3 left), its cards hidden.
    void ShowPlay(int32_t Position, const TCardNoArray& Cards, double RowScale);
    // The row flies in; at landing the previous play shrinks and dims and the new one shows.
    TActionPtr FlyIn(int32_t Position);
    // The bomb goes off and the previous play is pushed aside, away from the side of Position.
    TActionPtr Scatter(int32_t Position);
    // Where a pushed card goes, in the manager's coordinates.
    TRect ScatterTarget(AbstractSprite* Card, int32_t Position);
    // The bomb goes first.
    void ClearChildren() override;

    VBombSprite* GetBomb() const;
    VCardMgrSprite* GetRow() const;
    const TRect& GetStartRect() const { return StartRect; }
    const TRect& GetTargetRect() const { return TargetRect; }
    double GetScale() const { return Scale; }
    int32_t GetClearance() const { return Clearance; }
    int32_t GetLastOld() const { return LastOld; }
    int32_t GetPrevCount() const { return PrevCount; }
    int32_t GetCount() const { return Count; }
    int32_t GetScatterCount() const { return ScatterCount; }
    uint8_t GetPosition() const { return Position; }

    int32_t Step = 13;

private:
    int32_t RandomValue(int32_t Range) const;
    void ReleaseBomb();
    void ComputeRects();
    // The first child of the previous play (the last is LastOld).
    int32_t FirstOld() const;

    VBombSprite* Bomb = nullptr;
    std::weak_ptr<void> BombLife;
    VCardMgrSprite* Row = nullptr;
    std::weak_ptr<void> RowLife;
    uint8_t Position = 0;
    VBitmapClip* Clip;
    int32_t Clearance = 0;
    VGamePicRes& GameBase;
    double Scale = 0.9;
    int32_t LastOld = -1;
    int32_t PrevCount = 0;
    int32_t Count = 0;
    int32_t ScatterCount = 0;
    TRect StartRect{};
    TRect TargetRect{};
    TRandom Random;
};

}  // namespace morvek
