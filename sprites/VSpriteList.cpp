/*
 * Keeps a sprite's children as owning pointers in paint order and moves sprites into and out of
 * the tree. Inserting a sprite links it to the list's owner and re-stamps its subtree. Extract
 * unlinks it fully and has the engine forget the subtree, while Delete and Clear free it and let
 * its destroy notification reach the engine. The passes walk by index and re-read Count on each
 * step, since a sprite's code may add, free or remove sprites while it runs.
 */
#include "sprites/VSpriteList.h"

#include <algorithm>

#include "foundation/Exception.h"
#include "sprites/AbstractSprite.h"
#include "sprites/VSpriteEngine.h"

namespace morvek {

// ---------------------------------------------------------------------------------------------
// VSpriteList

VSpriteList::~VSpriteList() { Clear(); }

// Limit is inclusive: lookups pass Count-1, while insertion passes Count so appending is allowed;
// on an empty list a lookup limit of -1 rejects every index.
void VSpriteList::CheckIndex(int32_t Index, int32_t Limit) const {
    if (Index < 0 || Index > Limit) throw EListError(Index);
}

AbstractSprite* VSpriteList::GetItem(int32_t Index) const {
    CheckIndex(Index, Count() - 1);
    return items_[size_t(Index)].get();
}

int32_t VSpriteList::IndexOf(const AbstractSprite* Sprite) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Sprite) return int32_t(i);
    return -1;
}

void VSpriteList::InsertOwned(int32_t Index, AbstractSprite* Sprite) {
    if (Sprite == nullptr) throw Exception("Cannot add a missing sprite");
    if (Sprite->OwnerList != nullptr) throw Exception("不能把一个精灵加入两个列表");
    // A sprite under itself would make the tree a loop.
    for (const AbstractSprite* up = owner_; up != nullptr; up = up->Parent)
        if (up == Sprite) throw Exception("Cannot add a sprite under itself");
    // Every check that can throw runs before the vector changes, so a failed insert leaves the
    // list untouched and the caller's unique_ptr still owning the sprite.
    CheckIndex(Index, Count());
    items_.insert(items_.begin() + Index, std::unique_ptr<AbstractSprite>(Sprite));
    Sprite->OwnerList = this;
    Sprite->Parent = owner_;
    if (owner_ != nullptr) {
        Sprite->OnDestroyNotify = TSpriteNotification::Of<&AbstractSprite::ChildDestroyNotify>(owner_);
        Sprite->OnFocusNotify = TSpriteNotification::Of<&AbstractSprite::ChildFocusNotify>(owner_);
    }
    RestampTree(Sprite);
}

std::unique_ptr<AbstractSprite> VSpriteList::SetItem(int32_t Index, std::unique_ptr<AbstractSprite>&& Sprite) {
    CheckIndex(Index, Count() - 1);
    if (Sprite != nullptr && Sprite->OwnerList != nullptr) throw Exception("不能把一个精灵加入两个列表");
    // The duplicate check above runs before the old sprite is taken out; if the new insert then
    // throws, the old one goes back at the same index and the error is rethrown.
    std::unique_ptr<AbstractSprite> old = Extract(Index);
    try {
        Insert(Index, std::move(Sprite));
    } catch (...) {
        Insert(Index, std::move(old));
        throw;
    }
    return old;
}

void VSpriteList::Delete(int32_t Index) {
    CheckIndex(Index, Count() - 1);
    std::unique_ptr<AbstractSprite> sprite = std::move(items_[size_t(Index)]);
    items_.erase(items_.begin() + Index);
    // Parent and notifications stay: its destruction still reaches the engine through them.
    sprite->OwnerList = nullptr;
}

std::unique_ptr<AbstractSprite> VSpriteList::Extract(int32_t Index) {
    CheckIndex(Index, Count() - 1);
    VSpriteEngine* engine = owner_ != nullptr ? owner_->FindEngine() : nullptr;
    std::unique_ptr<AbstractSprite> sprite = std::move(items_[size_t(Index)]);
    items_.erase(items_.begin() + Index);
    sprite->OwnerList = nullptr;
    sprite->Parent = nullptr;
    sprite->OnDestroyNotify = {};
    sprite->OnFocusNotify = {};
    if (engine != nullptr) engine->ForgetTree(sprite.get());
    return sprite;
}

void VSpriteList::Remove(AbstractSprite* Sprite) {
    const int32_t index = IndexOf(Sprite);
    if (index >= 0) Delete(index);
}

// Pops from the back, clearing OwnerList before the unique_ptr frees the sprite at the end of the
// iteration.
void VSpriteList::Clear() {
    while (!items_.empty()) {
        std::unique_ptr<AbstractSprite> sprite = std::move(items_.back());
        items_.pop_back();
        sprite->OwnerList = nullptr;
    }
}

void VSpriteList::Move(int32_t From, int32_t To) {
    if (From == To) return;
    CheckIndex(From, Count() - 1);
    // To indexes the list after the sprite is taken out, hence Count-1: in [A,B,C], Move(0,2)
    // gives [B,C,A].
    CheckIndex(To, Count() - 1);
    std::unique_ptr<AbstractSprite> sprite = std::move(items_[size_t(From)]);
    items_.erase(items_.begin() + From);
    AbstractSprite* raw = sprite.get();
    items_.insert(items_.begin() + To, std::move(sprite));
    RestampTree(raw);
}

void VSpriteList::Sort(const std::function<int(AbstractSprite* A, AbstractSprite* B)>& Compare) {
    std::vector<AbstractSprite*> before;
    before.reserve(items_.size());
    for (const auto& item : items_) before.push_back(item.get());
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const std::unique_ptr<AbstractSprite>& a, const std::unique_ptr<AbstractSprite>& b) {
                         return Compare(a.get(), b.get()) < 0;
                     });
    // Only the tail from the first changed position is re-stamped: sorting [A,B,C] into [A,C,B]
    // gives first = 1 and re-stamps C and B, and an unchanged order re-stamps nothing.
    size_t first = 0;
    while (first < items_.size() && items_[first].get() == before[first]) ++first;
    for (size_t i = first; i < items_.size(); ++i) RestampTree(items_[i].get());
}

void VSpriteList::PaintAll(AbstractSurface& Surface, const IRegionLookup* Regions, int32_t OffsetX, int32_t OffsetY) {
    if (items_.empty()) return;
    // Stops once the watch on this list reports Gone, so no member of a list freed by a sprite's
    // painting is read again; the other passes do the same.
    const TLifeWatch alive(watched_);
    for (int32_t i = 0; i < Count(); ++i) {
        items_[size_t(i)]->Paint(Surface, Regions, OffsetX, OffsetY);
        if (alive.Gone()) return;
    }
}

void VSpriteList::CollectAll(AbstractSurface& Surface, TStampCallback StampCallback, void* Data) {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    for (int32_t i = 0; i < Count(); ++i) {
        items_[size_t(i)]->Collect(Surface, StampCallback, Data);
        if (alive.Gone()) return;
    }
}

void VSpriteList::UpdateAll(int32_t ElapsedMs) {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    for (int32_t i = 0; i < Count(); ++i) {
        items_[size_t(i)]->UpdateTree(ElapsedMs);
        if (alive.Gone()) return;
    }
}

void VSpriteList::DeleteReleased() {
    if (items_.empty()) return;
    const TLifeWatch alive(watched_);
    // The index is clamped to the current last item: with five sprites, if the one at 4 frees two
    // others, Count becomes 3 and the next index is min(3, 2) = 2.
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        AbstractSprite* sprite = items_[size_t(i)].get();
        // A released sprite is freed with its subtree, so only kept sprites are swept further
        // down.
        if (sprite->Released)
            Delete(i);
        else
            sprite->Children.DeleteReleased();
        if (alive.Gone()) return;
    }
}

AbstractSprite* VSpriteList::DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const TLifeWatch alive(watched_);
    // Starts at the last item, the one painted on top, so the topmost sprite is offered the event
    // first; the first non-null answer ends the walk.
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        AbstractSprite* sprite = items_[size_t(i)].get();
        // A hidden or disabled sprite is passed over without being asked, so nothing beneath it is
        // reached through it.
        if (!sprite->Visible || !sprite->Enabled) continue;
        if (AbstractSprite* taken = sprite->DispatchMouseDown(Button, Shift, X, Y)) return taken;
        if (alive.Gone()) return nullptr;
    }
    return nullptr;
}

AbstractSprite* VSpriteList::DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    const TLifeWatch alive(watched_);
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        AbstractSprite* sprite = items_[size_t(i)].get();
        if (!sprite->Visible || !sprite->Enabled) continue;
        if (AbstractSprite* taken = sprite->DispatchMouseMove(Shift, X, Y)) return taken;
        if (alive.Gone()) return nullptr;
    }
    return nullptr;
}

}  // namespace morvek
