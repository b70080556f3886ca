#pragma once

// The base of every sprite: a rectangle in a tree, drawn by its own Draw, updated once per frame,
// given mouse, key and focus events; and the change stamps by which the screen repaints it.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/Method.h"
#include "foundation/PropertyInterface.h"
#include "graphics/GraphicInter.h"
#include "platform/Input.h"
#include "platform/Rect.h"
#include "sprites/AbstractAnimation.h"
#include "sprites/LifeWatch.h"
#include "sprites/VSpriteList.h"

namespace morvek {

class AbstractSprite;
class VSpriteEngine;

// Change stamps: one counter from 1000 up, one step per request. Main thread only.
int64_t NextSpriteStamp();

// What a still screen waits for: it moves with every new stamp and with NoteSpriteActivity, which
// the engine calls for input, new animations and released sprites, and a sprite for a change that
// makes its Update busy again without a new stamp. Main thread only.
int64_t SpriteActivityMark();
void NoteSpriteActivity();
// An Update that has nothing to do until the sprite is changed or given input.
constexpr int32_t kUpdateNeverDue = INT32_MAX;

// Events, fired with the sender first.
using TSpriteNotifyEvent = Method<void(AbstractSprite* Sender)>;
using TSpriteMouseEvent =
    Method<void(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TSpriteMouseMoveEvent = Method<void(AbstractSprite* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
// Set by the owner: passes a destroyed or focused sprite up the parent chain to the engine.
using TSpriteNotification = Method<void(AbstractSprite* Sprite)>;

// Design-time view of a displayed object; only design tools use it.
class AbstractDisplayPropertyObject : public AbstractPropertyObject {
public:
    virtual int32_t GetDisplayLeft() const { return DisplayLeft; }
    virtual void SetDisplayLeft(int32_t Value) { DisplayLeft = Value < 0 ? 0 : Value; }
    virtual int32_t GetDisplayTop() const { return DisplayTop; }
    virtual void SetDisplayTop(int32_t Value) { DisplayTop = Value < 0 ? 0 : Value; }
    virtual int32_t GetDisplayWidth() const { return 32; }
    virtual void SetDisplayWidth(int32_t) {}
    virtual int32_t GetDisplayHeight() const { return 32; }
    virtual void SetDisplayHeight(int32_t) {}
    virtual void PaintDesign(AbstractSurface&) {}
    virtual bool GetDesignFlag1() const { return DesignFlag1; }
    virtual void SetDesignFlag1(bool Value) { DesignFlag1 = Value; }
    virtual bool GetDesignFlag2() const { return DesignFlag2; }
    virtual void SetDesignFlag2(bool Value) { DesignFlag2 = Value; }
    virtual std::string GetDesignHint() const { return ""; }
    virtual AbstractPropertyObject* GetObject() { return this; }
    virtual bool CanHaveChildren() const { return false; }
    virtual AbstractDisplayPropertyObject* GetParentIntf() const { return nullptr; }
    virtual int32_t ChildCount() const { return 0; }
    virtual AbstractDisplayPropertyObject* GetChildIntf(int32_t) const { return nullptr; }
    // True when the child was taken (the object then owns it); false leaves it with the caller.
    virtual bool AddChildIntf(std::unique_ptr<AbstractDisplayPropertyObject>&&) { return false; }
    virtual void DeleteChildIntf(AbstractDisplayPropertyObject*) {}
    // The child taken out and handed to the caller (null when it is not a child).
    virtual std::unique_ptr<AbstractDisplayPropertyObject> DetachChildIntf(AbstractDisplayPropertyObject*) {
        return nullptr;
    }
    virtual void SetChildZOrder(AbstractDisplayPropertyObject*, int32_t) {}

protected:
    int32_t DisplayLeft = 0;
    int32_t DisplayTop = 0;
    bool DesignFlag1 = false;
    bool DesignFlag2 = false;
};

// Key type for the calls only the engine may make.
class TEngineKey {
    friend class VSpriteEngine;
    TEngineKey() = default;
};

class AbstractSprite : public AbstractDisplayPropertyObject {
public:
    AbstractSprite();
    ~AbstractSprite() override;
    AbstractSprite(const AbstractSprite&) = delete;
    AbstractSprite& operator=(const AbstractSprite&) = delete;

    // Mouse events in the sprite's own coordinates.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    // OnMouseUp; then, the sprite still alive and the point on it, LastButton and, for a button of
    // ClickButtons, Click.
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void DoClick();
    virtual void Resize() {}
    virtual void SizeChanged();
    virtual void Moved();
    virtual void ConstrainSize(int32_t& Width, int32_t& Height);
    virtual bool HitTest(int32_t X, int32_t Y);
    virtual void Update(int32_t ElapsedMs);
    // The updated milliseconds from the last Update until this sprite's Update next changes
    // anything (0: at the next frame; kUpdateNeverDue: not before a new stamp or
    // NoteSpriteActivity). A still screen sleeps until the earliest of its sprites. The base answers
    // kUpdateNeverDue once its own empty Update has run and 0 before; so a class whose Update does
    // anything is ticked every frame unless it answers here, and one whose Update calls the base's
    // must answer here.
    virtual int32_t UpdateDueMs() const { return BaseUpdateOnly ? kUpdateNeverDue : 0; }
    // Draws the sprite itself at GetAbsolutePos; the base outlines it when ShowFrame is set.
    virtual void Draw(AbstractSurface& Surface);
    // Modified := True and a new stamp: what the sprite draws has changed.
    virtual void Changed();
    virtual void KillFocus();
    virtual TRect GetAbsoluteRect() const;
    virtual TPoint GetAbsolutePos() const;
    // Stored as given after ConstrainSize (no clamping here: -5 stays -5).
    virtual void SetWidth(int32_t Value);
    virtual void SetHeight(int32_t Value);
    // Marks the sprite; the next tick frees it.
    virtual void Release();
    virtual void ClearChildren();
    // Screen coordinates in, the sprite that took the press out (null: none).
    virtual AbstractSprite* DispatchMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void DispatchMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual AbstractSprite* DispatchMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void Click();
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    // Key is one GBK byte.
    virtual void KeyPress(char& Key);

    // Tree.
    template <typename T>
    T* AddChild(std::unique_ptr<T>&& Sprite) {
        return Children.Add(std::move(Sprite));
    }
    template <typename T>
    T* InsertChild(int32_t Index, std::unique_ptr<T>&& Sprite) {
        return Children.Insert(Index, std::move(Sprite));
    }
    // Not freed: the caller gets it back with Parent, OwnerList and both notifications cleared
    // (null when it is not a child).
    std::unique_ptr<AbstractSprite> RemoveChild(AbstractSprite* Sprite);
    // Removes and frees.
    void DeleteChild(AbstractSprite* Sprite);
    // Out of the owner list, handed to the caller (null when in none).
    std::unique_ptr<AbstractSprite> RemoveFromParent();
    AbstractSprite* GetParent() const { return Parent; }
    VSpriteList& GetChildren() { return Children; }
    const VSpriteList& GetChildren() const { return Children; }
    VSpriteList* GetOwnerList() const { return OwnerList; }
    void BringToFront();
    void SendToBack();
    void SetZOrder(int32_t Index);

    // Geometry.
    int32_t GetLeft() const { return Left; }
    int32_t GetTop() const { return Top; }
    int32_t GetWidth() const { return Width; }
    int32_t GetHeight() const { return Height; }
    void SetLeft(int32_t Value);
    void SetTop(int32_t Value);
    void SetPosition(int32_t Left, int32_t Top);
    TRect GetBoundsRect() const { return {Left, Top, Left + Width, Top + Height}; }
    // Mouse coordinates: Left and Top summed over every ancestor.
    TRect CalcAbsoluteRect() const;

    // State.
    int64_t GetStamp() const { return Stamp; }
    void Touch() { Stamp = NextSpriteStamp(); }
    bool GetModified() const { return Modified; }
    bool GetVisible() const { return Visible; }
    void SetVisible(bool Value);
    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool Value);
    float GetAlpha() const { return Alpha; }
    // Clamped to 0..1; a different value re-stamps the subtree (Modified untouched).
    void SetAlpha(float Value);
    bool GetShowFrame() const { return ShowFrame; }
    void SetShowFrame(bool Value);
    bool GetReleased() const { return Released; }
    bool GetFocused() const { return Focused; }
    bool GetHovered() const { return Hovered; }
    bool GetPressed() const { return Pressed; }
    // TabStop, Enabled, Visible and not Released.
    bool CanFocus() const;
    // Nothing when focused already or unable; else Focused, OnEnter, then up to the engine, which
    // takes the focus from the sprite that had it.
    void SetFocus();
    void SetHovered(TEngineKey, bool Value);

    // Animations: index 0 runs first. AddAnimation puts it at index 0 and returns it.
    AbstractAnimation* AddAnimation(std::unique_ptr<AbstractAnimation> Animation);
    // Taken out, OnFinish cleared, Terminated, freed; nothing for one that is not in the list.
    void RemoveAnimation(AbstractAnimation* Animation);
    int32_t AnimationCount() const { return int32_t(Animations.size()); }
    AbstractAnimation* GetAnimation(int32_t Index) const { return Animations.at(size_t(Index)).get(); }
    void RunAnimations(int32_t ElapsedMs);

    // Paints the sprite and (unless OwnChildPaint) its children; Regions and the offset serve the
    // group alpha of a sprite below Alpha 1.
    void Paint(AbstractSurface& Surface, const IRegionLookup* Regions, int32_t OffsetX, int32_t OffsetY);
    // The recording pass of one sprite and its children.
    void Collect(AbstractSurface& Surface, TStampCallback StampCallback, void* Data);

    // Dies with the sprite: a handler's caller checks it before touching the sprite again.
    std::weak_ptr<void> Alive() const { return life_; }
    // The name of the sprite's class without namespace ("AbstractSprite").
    std::string ClassName() const;

    // The design-time layer: "名称", "X坐标", "Y坐标", "宽度", "高度", "父精灵", "是否可见",
    // "是否响应输入". "父精灵" reads as the parent's name; writing "" detaches the sprite, which then
    // belongs to the caller; the current parent's name changes nothing; any other value is refused.
    int GetPropertyCount() const override;
    std::string GetPropertyName(int index) const override;
    uint8_t GetPropertyKind(const std::string& property) const override;
    const std::type_info& GetPropertyClass(const std::string& property) const override;
    std::string GetPropertyValue(const std::string& property) const override;
    // A value that is not an integer (or Boolean text) raises EConvertError and changes nothing.
    void SetPropertyValue(const std::string& property, const std::string& value) override;
    bool CheckPropertyValue(const std::string& property, const std::string& value) const override;

    int32_t GetDisplayLeft() const override { return Left; }
    void SetDisplayLeft(int32_t Value) override { SetLeft(Value); }
    int32_t GetDisplayTop() const override { return Top; }
    void SetDisplayTop(int32_t Value) override { SetTop(Value); }
    int32_t GetDisplayWidth() const override { return Width; }
    void SetDisplayWidth(int32_t Value) override { SetWidth(Value); }
    int32_t GetDisplayHeight() const override { return Height; }
    void SetDisplayHeight(int32_t Value) override { SetHeight(Value); }
    void PaintDesign(AbstractSurface& Surface) override;
    AbstractPropertyObject* GetObject() override { return this; }
    bool CanHaveChildren() const override { return true; }
    AbstractDisplayPropertyObject* GetParentIntf() const override { return Parent; }
    int32_t ChildCount() const override { return Children.Count(); }
    AbstractDisplayPropertyObject* GetChildIntf(int32_t Index) const override { return Children.GetItem(Index); }
    bool AddChildIntf(std::unique_ptr<AbstractDisplayPropertyObject>&& Child) override;
    void DeleteChildIntf(AbstractDisplayPropertyObject* Child) override;
    std::unique_ptr<AbstractDisplayPropertyObject> DetachChildIntf(AbstractDisplayPropertyObject* Child) override;
    void SetChildZOrder(AbstractDisplayPropertyObject* Child, int32_t Index) override;

    // Plain settings: reading and writing them has no side effect.
    bool IgnoreMouse = false;            // the sprite itself takes no mouse events (its children do)
    TMouseButton LastButton = mbLeft;    // button of the last mouse-up on the sprite
    TMouseButtons ClickButtons{mbLeft};  // buttons that click
    int16_t Cursor = 0;                  // cursor shown over the sprite
    bool UseDefaultCursor = true;        // the engine's default cursor shows over the sprite
    bool TabStop = false;                // takes part in Tab focus
    bool OwnChildPaint = false;          // paints its children itself: the engine neither paints nor records them
    bool HoverGroup = false;             // stays hovered while the pointer is over any descendant

    TSpriteMouseEvent OnMouseDown;
    TSpriteMouseEvent OnMouseUp;
    TSpriteNotifyEvent OnMouseEnter;
    TSpriteNotifyEvent OnMouseLeave;
    TSpriteMouseMoveEvent OnMouseMove;
    TSpriteNotifyEvent OnClick;
    TSpriteNotifyEvent OnResize;
    TSpriteNotifyEvent OnExit;   // focus lost
    TSpriteNotifyEvent OnEnter;  // focus gained
    TSpriteNotifyEvent OnMove;

protected:
    // Pass a child's notification on through the sprite's own.
    void ChildDestroyNotify(AbstractSprite* Sprite);
    void ChildFocusNotify(AbstractSprite* Sprite);

    int64_t Stamp;
    bool ShowFrame = false;
    float Alpha = 1.0f;
    bool Modified = true;
    bool Focused = false;
    VSpriteList* OwnerList = nullptr;
    std::vector<std::unique_ptr<AbstractAnimation>> Animations;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool Released = false;
    // The base's empty Update ran: see UpdateDueMs.
    bool BaseUpdateOnly = false;
    bool Visible = true;
    bool Enabled = true;
    bool Hovered = false;
    bool Pressed = false;
    VSpriteList Children{this};
    AbstractSprite* Parent = nullptr;
    TSpriteNotification OnDestroyNotify;
    TSpriteNotification OnFocusNotify;

private:
    friend class VSpriteList;
    friend class VSpriteEngine;
    friend void RestampTree(AbstractSprite* Sprite);

    void UpdateTree(int32_t ElapsedMs);
    void RestampSubtree();
    // The engine whose tree holds the sprite (null when detached), for its snapshot pool.
    VSpriteEngine* FindEngine() const;

    std::shared_ptr<char> life_ = std::make_shared<char>();
    TLifeWatched watched_;
};

// A new stamp for the sprite and every descendant.
void RestampTree(AbstractSprite* Sprite);

}  // namespace morvek
