#pragma once

// The ordered children of a sprite, and what the painting and recording passes over them are given.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "graphics/GraphicInter.h"
#include "platform/Input.h"
#include "platform/Rect.h"
#include "sprites/LifeWatch.h"

namespace morvek {

class AbstractSprite;

// Called by the recording pass with the stamp of each sprite before it draws.
using TStampCallback = void (*)(void* Data, int64_t Stamp);

// What the screen recorded this frame: the rectangle (in back-buffer coordinates) drawn under a stamp.
class IRegionLookup {
public:
    virtual ~IRegionLookup() = default;
    // False when nothing was recorded under the stamp.
    virtual bool Lookup(int64_t Stamp, TRect& Rect) const = 0;
};

// The ordered children of one sprite (or of the engine's root). Index order is paint order.
class VSpriteList {
public:
    explicit VSpriteList(AbstractSprite* Owner) : owner_(Owner) {}
    ~VSpriteList();
    VSpriteList(const VSpriteList&) = delete;
    VSpriteList& operator=(const VSpriteList&) = delete;

    int32_t Count() const { return int32_t(items_.size()); }
    // Raises EListError outside 0..Count-1.
    AbstractSprite* GetItem(int32_t Index) const;
    AbstractSprite* operator[](int32_t Index) const { return GetItem(Index); }
    // -1 when the sprite is not in the list.
    int32_t IndexOf(const AbstractSprite* Sprite) const;

    // Puts the sprite at Index (0..Count), its Parent the list's owner, the notifications pointed at
    // the owner, its subtree re-stamped. A sprite already in a list raises Exception
    // "不能把一个精灵加入两个列表"; the caller then keeps it and both trees are unchanged.
    template <typename T>
    T* Insert(int32_t Index, std::unique_ptr<T>&& Sprite) {
        static_assert(std::is_base_of_v<AbstractSprite, T>);
        T* raw = Sprite.get();
        InsertOwned(Index, Sprite.get());
        Sprite.release();
        return raw;
    }
    template <typename T>
    T* Add(std::unique_ptr<T>&& Sprite) {
        return Insert(Count(), std::move(Sprite));
    }
    // Replaces the sprite at Index with a new one (as Insert) and hands the old one back detached.
    std::unique_ptr<AbstractSprite> SetItem(int32_t Index, std::unique_ptr<AbstractSprite>&& Sprite);

    // Frees the sprite at Index.
    void Delete(int32_t Index);
    // Takes the sprite at Index out without freeing it: Parent, OwnerList and both notifications
    // are cleared and the caller owns it.
    std::unique_ptr<AbstractSprite> Extract(int32_t Index);
    // Frees the sprite when it is in the list; nothing otherwise.
    void Remove(AbstractSprite* Sprite);
    // Frees every sprite, last first.
    void Clear();
    // No effect when equal; the moved sprite's subtree is re-stamped.
    void Move(int32_t From, int32_t To);
    // A stable sort; every sprite from the first changed index to the end is re-stamped with its
    // subtree. Compare answers below 0, 0 or above 0 as A goes before, with or after B.
    void Sort(const std::function<int(AbstractSprite* A, AbstractSprite* B)>& Compare);

    void PaintAll(AbstractSurface& Surface, const IRegionLookup* Regions, int32_t OffsetX, int32_t OffsetY);
    void CollectAll(AbstractSurface& Surface, TStampCallback StampCallback, void* Data);
    void UpdateAll(int32_t ElapsedMs);
    // Last to first: a Released sprite is freed, any other swept in its own children.
    void DeleteReleased();
    // Last to first over the sprites both Visible and Enabled: the first that takes the event.
    AbstractSprite* DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    AbstractSprite* DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y);

    AbstractSprite* Owner() const { return owner_; }
    std::weak_ptr<void> Alive() const { return life_; }

private:
    void InsertOwned(int32_t Index, AbstractSprite* Sprite);
    void CheckIndex(int32_t Index, int32_t Limit) const;

    friend class AbstractSprite;

    AbstractSprite* owner_;
    std::vector<std::unique_ptr<AbstractSprite>> items_;
    std::shared_ptr<char> life_ = std::make_shared<char>();
    TLifeWatched watched_;
};

}  // namespace morvek
