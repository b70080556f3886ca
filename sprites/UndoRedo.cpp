/*
 * Keeps snapshots in a deque, with Cursor counting the entries before the current position and
 * Capacity at least 1. Push and SetCapacity trim the oldest entries, shifting Cursor down by as
 * many.
 */
#include "sprites/UndoRedo.h"

#include <algorithm>

namespace morvek {

TUndoRedo::TUndoRedo(int32_t Capacity) : Capacity(std::max(Capacity, 1)) {}

void TUndoRedo::SetCapacity(int32_t Value) {
    Capacity = std::max(Value, 1);
    Trim();
}

void TUndoRedo::Clear() {
    Items.clear();
    Cursor = 0;
}

void TUndoRedo::Push(TStateDataPtr State) {
    Items.push_back(std::move(State));
    Cursor = GetCount();
    Trim();
}

void TUndoRedo::Trim() {
    if (GetCount() <= Capacity) return;
    // Capacity 3, Count 5, Cursor 4: two entries go, so Cursor becomes 3 + 4 - 5 = 2; a cursor
    // among the dropped entries clamps to 0.
    Cursor = std::max(0, Capacity + Cursor - GetCount());
    while (GetCount() > Capacity) Items.pop_front();
}

void TUndoRedo::Undo(TStateDataPtr& State) {
    State = nullptr;
    if (!CanUndo()) return;
    --Cursor;
    State = Items[size_t(Cursor)];
}

void TUndoRedo::Redo(TStateDataPtr& State) {
    State = nullptr;
    if (!CanRedo()) return;
    State = Items[size_t(Cursor)];
    ++Cursor;
}

void TUndoRedo::PopLast(TStateDataPtr& State) {
    State = nullptr;
    if (Items.empty()) return;
    State = std::move(Items.back());
    Items.pop_back();
    // The newest entry goes even when it lies past Cursor; the clamp keeps Cursor at most Count.
    Cursor = std::min(Cursor, GetCount());
}

void TUndoRedo::DropRedo() {
    TStateDataPtr dropped;
    while (Cursor < GetCount()) PopLast(dropped);
}

}  // namespace morvek
