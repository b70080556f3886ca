#pragma once

// A bounded history of snapshots: Cursor counts the entries before the current position, Undo
// steps back over the entry before it and Redo forward over the entry at it, so the entry next to
// Cursor may hold the state already shown.

#include <cstdint>
#include <deque>
#include <memory>

namespace morvek {

class AbstractSprite;

// One snapshot of an object's state.
class IStateData {
public:
    virtual ~IStateData() = default;
    virtual void Capture(AbstractSprite& Sprite) = 0;
    virtual void Restore(AbstractSprite& Sprite) = 0;
};

using TStateDataPtr = std::shared_ptr<IStateData>;

class IUndoRedo {
public:
    virtual ~IUndoRedo() = default;
    virtual int32_t GetCount() const = 0;
    virtual bool CanRedo() const = 0;
    virtual bool CanUndo() const = 0;
    virtual int32_t GetCapacity() const = 0;
    virtual void SetCapacity(int32_t Value) = 0;
    virtual void Clear() = 0;
    virtual void Push(TStateDataPtr State) = 0;
    virtual void Undo(TStateDataPtr& State) = 0;
    virtual void PopLast(TStateDataPtr& State) = 0;
    virtual void DropRedo() = 0;
    virtual void Redo(TStateDataPtr& State) = 0;
};

class TUndoRedo final : public IUndoRedo {
public:
    // A capacity below 1 keeps one entry: a history that holds nothing could never undo.
    explicit TUndoRedo(int32_t Capacity);

    int32_t GetCount() const override { return int32_t(Items.size()); }
    bool CanRedo() const override { return Cursor < GetCount(); }
    bool CanUndo() const override { return Cursor > 0; }
    int32_t GetCapacity() const override { return Capacity; }
    void SetCapacity(int32_t Value) override;
    void Clear() override;
    // Appends (entries after Cursor stay), Cursor to the end, then the oldest beyond Capacity go.
    void Push(TStateDataPtr State) override;
    void Undo(TStateDataPtr& State) override;
    void PopLast(TStateDataPtr& State) override;
    void DropRedo() override;
    void Redo(TStateDataPtr& State) override;

    int32_t GetCursor() const { return Cursor; }
    const TStateDataPtr& Item(int32_t Index) const { return Items.at(size_t(Index)); }

private:
    void Trim();

    std::deque<TStateDataPtr> Items;
    int32_t Cursor = 0;
    int32_t Capacity;
};

}  // namespace morvek
