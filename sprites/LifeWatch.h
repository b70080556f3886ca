#pragma once

namespace morvek {

class TLifeWatch;

// Lets a caller see whether an object died during a callback, at the price of two pointer writes:
// no reference counts and no allocation, for the walks that run every frame. Main thread only.
class TLifeWatched {
public:
    TLifeWatched() = default;
    TLifeWatched(const TLifeWatched&) = delete;
    TLifeWatched& operator=(const TLifeWatched&) = delete;
    inline ~TLifeWatched();

private:
    friend class TLifeWatch;
    mutable TLifeWatch* head_ = nullptr;
};

// Scoped: watches nest (the newest is always first in the object's chain), so each one unlinks
// itself in constant time.
class TLifeWatch {
public:
    explicit TLifeWatch(const TLifeWatched& target) : target_(&target), next_(target.head_) { target.head_ = this; }
    ~TLifeWatch() {
        if (target_ != nullptr) target_->head_ = next_;
    }
    TLifeWatch(const TLifeWatch&) = delete;
    TLifeWatch& operator=(const TLifeWatch&) = delete;

    bool Gone() const { return target_ == nullptr; }

private:
    friend class TLifeWatched;
    const TLifeWatched* target_;
    TLifeWatch* next_;
};

TLifeWatched::~TLifeWatched() {
    for (TLifeWatch* watch = head_; watch != nullptr; watch = watch->next_) watch->target_ = nullptr;
}

}  // namespace morvek
