#pragma once

#include <memory>
#include <vector>

#include "foundation/Method.h"

namespace morvek {

// A multicast notification list.
class IMultiEvent {
public:
    virtual ~IMultiEvent() = default;
    // Appends the handler; one added twice is called twice.
    virtual void Add(const TMethod& handler) = 0;
    // Removes every entry equal to the handler; true when one was removed.
    virtual bool Remove(const TMethod& handler) = 0;
    // Calls the invoke routine for each entry, first to last.
    virtual void Fire() = 0;
};

// The owner's routine that calls one handler.
using TMultiEventInvoke = void (*)(void* userData, const TMethod& handler);

// Held by std::shared_ptr and freed with its last reference. Add and Remove inside Fire are safe:
// an entry removed during Fire is not called later in it, one added is first called by the next Fire.
class TMultiEvent final : public IMultiEvent {
public:
    TMultiEvent(TMultiEventInvoke invoke, void* userData) : invoke_(invoke), userData_(userData) {}
    static std::shared_ptr<IMultiEvent> Create(TMultiEventInvoke invoke, void* userData) {
        return std::make_shared<TMultiEvent>(invoke, userData);
    }

    void Add(const TMethod& handler) override;
    bool Remove(const TMethod& handler) override;
    void Fire() override;

private:
    struct Entry {
        TMethod handler;
        bool removed = false;
    };
    void Compact();

    TMultiEventInvoke invoke_;
    void* userData_;
    std::unique_ptr<std::vector<Entry>> list_;  // made by the first Add
    int firing_ = 0;
};

}  // namespace morvek
