#pragma once

// A side seat's shown cards: a column of rank groups at the table's edge, each a short fan of cards
// turned sideways under a count badge. Single cards come first, the largest groups last.

#include <cstdint>
#include <memory>
#include <vector>

#include "sprites/BitmapClip.h"
#include "sprites/LabelSprites.h"
#include "table/CardSprite.h"
#include "table/CardType.h"

namespace morvek {

// One rank group.
class VMVHandCard_Sub : public AbstractSprite {
public:
    VMVHandCard_Sub(VBitmapClip* CardClip, double CardStepX, double CardStepY, VBitmapClip* NumberClip);
    // The cards go before the group.
    ~VMVHandCard_Sub() override;

    virtual void Layout() {}
    virtual void PlaceBadge() {}
    virtual void AddCard(uint8_t CardNo);
    // False, changing nothing, when no card has the number.
    virtual bool RemoveCard(uint8_t CardNo);
    virtual void RemoveCards(const TCardNoArray& Cards);

    void RemoveBigJoker() { RemoveCard(54); }
    int32_t CardCount() const { return int32_t(Order.size()); }
    VRotaryCardSprite* CardAt(int32_t Index) const;
    bool HoldsCard(uint8_t CardNo) const;
    void SetScale(double Scale);
    // The rank the group counts as; the cards stay.
    void SetCardNumber(uint8_t CardNo);
    uint8_t GetCardNumber() const { return CardNumber; }
    int32_t GetRank() const { return Rank; }
    VBmpNumberSprite* GetBadge() const { return Badge; }

    int32_t OriginX = 0;
    int32_t OriginY = 0;
    double CardStepX;
    double CardStepY;

protected:
    // The turn of the cards in degrees.
    virtual double CardAngle() const { return 90; }
    void UpdateBadge();

    VOwnerSprite* Cards;
    // The cards in the order they were added; the container's order is only the paint order.
    std::vector<VRotaryCardSprite*> Order;
    VBitmapClip* CardClip;
    VBitmapClip* NumberClip;
    uint8_t CardNumber = 0;
    int32_t Rank = 0;
    VRotaryCardSprite* LastCard = nullptr;
    VBmpNumberSprite* Badge;
};

class VMVHandCard_Sub_Left : public VMVHandCard_Sub {
public:
    VMVHandCard_Sub_Left(VBitmapClip* CardClip, double CardStepX, double CardStepY, VBitmapClip* NumberClip);
    void Layout() override;
    void PlaceBadge() override;

protected:
    double CardAngle() const override { return -90; }
};

class VMVHandCard_Sub_Right : public VMVHandCard_Sub {
public:
    VMVHandCard_Sub_Right(VBitmapClip* CardClip, double CardStepX, double CardStepY, VBitmapClip* NumberClip);
    void Layout() override;
    void PlaceBadge() override;
};

// The shown cards of one seat.
class VMVHandCard_Liang : public AbstractSprite {
public:
    VMVHandCard_Liang(VBitmapClip* CardClip, double GroupStepX, double GroupStepY, VBitmapClip* NumberClip);

    virtual void AddGroup(uint8_t CardNo);
    virtual void Layout();
    // Ranks 3 .. K, A, 2, then the jokers.
    virtual bool RankBefore(int32_t A, int32_t B);
    virtual void AddCard(uint8_t CardNo);
    virtual void RemoveCard(uint8_t CardNo);
    virtual void RemoveCards(const TCardNoArray& Cards);

    void Arrange();
    // -1 when no group has the card's rank.
    int32_t FindGroup(uint8_t CardNo) const;
    void SetLayoutMode(uint8_t Mode);
    uint8_t GetLayoutMode() const { return LayoutMode; }
    int32_t GroupCount() const { return int32_t(Order.size()); }
    VMVHandCard_Sub* GroupAt(int32_t Index) const;
    // The group at From goes to To (From not after To); those between move one place forward.
    void MoveGroup(int32_t From, int32_t To);

    double GroupStepX;
    double GroupStepY;
    int32_t ColumnX = 0;
    int32_t ColumnY = 0;

protected:
    // The side's own group class.
    virtual std::unique_ptr<VMVHandCard_Sub> MakeGroup() = 0;
    // A group out of the column, freed by the next tick.
    void DropGroup(VMVHandCard_Sub* Group);

    // Paints the groups in the column's order, or (ToBack) with the first group on top.
    void StackGroups(bool FirstOnTop);

    VOwnerSprite* Groups;
    // The column's order of the groups; the container's order is only the paint order.
    std::vector<VMVHandCard_Sub*> Order;
    VBitmapClip* CardClip;
    VBitmapClip* NumberClip;
    VMVHandCard_Sub* NewGroup = nullptr;
    uint8_t LayoutMode = 2;
};

class VMVHandCard_Liang_Left : public VMVHandCard_Liang {
public:
    using VMVHandCard_Liang::VMVHandCard_Liang;
    void Layout() override;

protected:
    std::unique_ptr<VMVHandCard_Sub> MakeGroup() override;
};

class VMVHandCard_Liang_Right : public VMVHandCard_Liang {
public:
    using VMVHandCard_Liang::VMVHandCard_Liang;
    void Layout() override;

protected:
    std::unique_ptr<VMVHandCard_Sub> MakeGroup() override;
};

}  // namespace morvek
