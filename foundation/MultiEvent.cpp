#include "foundation/MultiEvent.h"

#include <algorithm>

namespace morvek {

void TMultiEvent::Add(const TMethod& handler) {
    if (!list_) list_ = std::make_unique<std::vector<Entry>>();
    list_->push_back(Entry{handler, false});
}

bool TMultiEvent::Remove(const TMethod& handler) {
    if (!list_) return false;
    bool removed = false;
    for (Entry& entry : *list_) {
        if (entry.removed || entry.handler != handler) continue;
        entry.removed = true;
        removed = true;
    }
    // While Fire walks the list the entries stay in place, only marked.
    if (firing_ == 0) Compact();
    return removed;
}

void TMultiEvent::Compact() {
    std::erase_if(*list_, [](const Entry& entry) { return entry.removed; });
}

void TMultiEvent::Fire() {
    if (!list_) return;
    struct Walk {
        TMultiEvent& event;
        ~Walk() {
            if (--event.firing_ == 0) event.Compact();
        }
    } walk{*this};
    ++firing_;
    // Entries added meanwhile lie beyond the count taken here; the vector may move, so index it.
    const size_t count = list_->size();
    for (size_t i = 0; i < count; ++i) {
        const Entry entry = (*list_)[i];
        if (!entry.removed) invoke_(userData_, entry.handler);
    }
}

}  // namespace morvek
