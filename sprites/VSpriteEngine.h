#pragma once

// The root of one screen's sprite tree: its input router, its frame tick, its painting and
// recording passes, and the pool of its group-alpha snapshots.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Method.h"
#include "graphics/GraphicInter.h"
#include "platform/Input.h"
#include "platform/Rect.h"
#include "sprites/AbstractSprite.h"
#include "sprites/ShortCutEngine.h"
#include "sprites/TabFocusEngine.h"

namespace morvek {

using TEngineNotifyEvent = Method<void(VSpriteEngine* Sender)>;
using TEngineMouseEvent =
    Method<void(VSpriteEngine* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TEngineMouseMoveEvent = Method<void(VSpriteEngine* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TEngineKeyEvent = Method<void(VSpriteEngine* Sender, uint16_t& Key, TShiftState Shift)>;
using TEngineKeyPressEvent = Method<void(VSpriteEngine* Sender, char& Key)>;

// Opaque surfaces for group-alpha snapshots, kept between frames so that a steady scene allocates
// nothing. The counters tell which way each group-alpha sprite was painted.
class TGroupAlphaPool {
public:
    TGroupAlphaPool();
    ~TGroupAlphaPool();
    TGroupAlphaPool(const TGroupAlphaPool&) = delete;
    TGroupAlphaPool& operator=(const TGroupAlphaPool&) = delete;

    // A free surface of exactly that size (one of that size is preferred, so nothing is reallocated).
    AbstractSurface& Acquire(int32_t Width, int32_t Height);
    void Release(AbstractSurface& Surface);

    std::weak_ptr<void> Alive() const { return life_; }

    int64_t Snapshots = 0;   // subtrees painted opaque and blended back
    int64_t Multiplied = 0;  // subtrees painted with the surface's alpha multiplied
    int64_t Created = 0;     // surfaces the pool has made

private:
    struct TSlot {
        std::unique_ptr<AbstractSurface> Surface;
        bool InUse = false;
    };
    std::vector<TSlot> slots_;
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

class VSpriteEngine {
public:
    explicit VSpriteEngine(int16_t DefaultCursor = 0);
    // Frees the root (and with it every sprite), then the Tab and shortcut engines.
    ~VSpriteEngine();
    VSpriteEngine(const VSpriteEngine&) = delete;
    VSpriteEngine& operator=(const VSpriteEngine&) = delete;

    template <typename T>
    T* AddSprite(std::unique_ptr<T>&& Sprite) {
        return InsertSprite(Root->Children.Count(), std::move(Sprite));
    }
    template <typename T>
    T* InsertSprite(int32_t Index, std::unique_ptr<T>&& Sprite) {
        T* raw = Root->InsertChild(Index, std::move(Sprite));
        PointAtEngine(raw);
        return raw;
    }
    VSpriteList& GetSprites() { return Root->Children; }
    AbstractSprite& GetRoot() { return *Root; }
    IShortCutEngine* GetShortCutEngine() { return ShortCuts.get(); }
    ITabFocusEngine* GetTabFocusEngine() { return TabFocus.get(); }
    VShortCutEngine& ShortCutEngine() { return *ShortCuts; }
    VTabFocusEngine& TabFocusEngine() { return *TabFocus; }
    TGroupAlphaPool& GroupAlphaPool() { return pool_; }

    // Scaled time in whole milliseconds: the sweep of released sprites, then animations and
    // updates, only when at least one millisecond has gathered.
    void Tick(double ElapsedMs);
    // The milliseconds of elapsed time after the last Tick at which a Tick next has work: 0 while
    // an animation runs, a sprite waits to be freed or an Update is due each frame; -1 when none
    // is due at all (see AbstractSprite::UpdateDueMs).
    int64_t MsUntilDue() const;
    // Paints the rectangle of the surface (its coordinates = the screen's): the top-level sprites in
    // list order over a sub-surface, nothing cleared first.
    void PaintRect(AbstractSurface& Surface, const TRect& Rect, const IRegionLookup* Regions);
    // The recording pass: each top-level sprite's stamp to the callback, then its drawing (and its
    // children's) on the recording surface.
    void CollectRegions(AbstractSurface& Surface, const TRect& Rect, TStampCallback StampCallback, void* Data);

    // Input in screen coordinates, from the screen.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void MouseEnter();
    void MouseLeave();
    void KeyDown(uint16_t& Key, TShiftState Shift);
    void KeyUp(uint16_t& Key, TShiftState Shift);
    void KeyPress(char& Key);

    AbstractSprite* GetHoveredSprite() const { return HoveredSprite; }
    AbstractSprite* GetCapturedSprite() const { return CapturedSprite; }
    AbstractSprite* GetFocusedSprite() const { return FocusedSprite; }
    AbstractSprite* GetHoverGroupSprite() const { return HoverGroupSprite; }
    int16_t GetCurrentCursor() const { return CurrentCursor; }
    int16_t GetDefaultCursor() const { return DefaultCursor; }
    std::weak_ptr<void> Alive() const { return life_; }

    double TimeScale = 1.0;
    double TimeAccumulator = 0;
    bool HandleRightButton = true;

    TEngineMouseEvent OnMouseDown;
    TEngineMouseEvent OnMouseUp;
    TEngineMouseMoveEvent OnMouseMove;
    TEngineNotifyEvent OnMouseLeave;
    TEngineNotifyEvent OnMouseEnter;
    TEngineKeyEvent OnKeyUp;
    TEngineKeyEvent OnKeyDown;
    TEngineKeyPressEvent OnKeyPress;

private:
    friend class AbstractSprite;
    friend class VSpriteList;

    class TRootSprite;
    // Counts nested entry points; sprites freed while one runs are remembered until the outermost ends.
    class TDispatchGuard;

    // Every engine alive on the main thread: a destroyed sprite reaches each, attached or not.
    static std::vector<VSpriteEngine*>& LiveEngines();
    void PointAtEngine(AbstractSprite* Sprite);
    // Every engine forgets a sprite that is destroyed, wherever it was.
    void ForgetSprite(AbstractSprite* Sprite);
    // A sprite taken out of the tree: it and every sprite under it lose focus, capture and hover.
    void ForgetTree(AbstractSprite* Sprite);
    void SpriteFocused(AbstractSprite* Sprite);
    // True when the sprite was freed since the outermost entry point began.
    bool Died(const AbstractSprite* Sprite) const;
    static bool CanFocusSprite(void* Data, VObject* Sprite);

    std::unique_ptr<VTabFocusEngine> TabFocus;
    std::unique_ptr<VShortCutEngine> ShortCuts;
    std::unique_ptr<AbstractSprite> Root;
    AbstractSprite* HoveredSprite = nullptr;
    AbstractSprite* CapturedSprite = nullptr;
    AbstractSprite* FocusedSprite = nullptr;
    AbstractSprite* HoverGroupSprite = nullptr;
    int16_t CurrentCursor;
    int16_t DefaultCursor;

    TGroupAlphaPool pool_;
    int dispatchDepth_ = 0;
    std::vector<const AbstractSprite*> died_;
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

// A sprite finds the engine of its tree through the root.
class VSpriteEngine::TRootSprite final : public AbstractSprite {
public:
    explicit TRootSprite(VSpriteEngine* engine) : Engine(engine) {}
    VSpriteEngine* Engine;
};

}  // namespace morvek
