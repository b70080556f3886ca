#pragma once

// The screen half of the drawing layer: the control that owns the back buffer and shows it in its
// window (TCustomPaintBox32), feeds the sprite engine its input (VQPaintBox), repaints only what
// changed each frame (VQFastPaintBox), and the AbstractScreen made of it (VQScreen).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "foundation/Rect.h"
#include "foundation/unitInter.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/q_Impl.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Message.h"
#include "platform/Region.h"
#include "platform/Window.h"
#include "sprites/ControlSprites.h"
#include "sprites/InvalidateRegionEngine.h"
#include "sprites/LabelSprites.h"
#include "sprites/ScreenInter.h"
#include "sprites/Sprites.h"

namespace morvek {

enum TPaintBoxOption : uint8_t { pboWantArrowKeys, pboAutoFocus };
using TPaintBoxOptions = TSet<TPaintBoxOption>;

// The custom control that owns the 32-bit back buffer and copies it to its window on WM_PAINT. It
// fills its window's client area and follows it.
class TCustomPaintBox32 : public VObject {
public:
    explicit TCustomPaintBox32(platform::Window& parent);
    ~TCustomPaintBox32() override;
    TCustomPaintBox32(const TCustomPaintBox32&) = delete;
    TCustomPaintBox32& operator=(const TCustomPaintBox32&) = delete;

    virtual void DoFrame() {}
    virtual void PaintBuffer() { BufferValid = true; }
    virtual void DoAfterPaint();
    virtual TRect GetViewportRect() { return TRect{0, 0, GetWidth(), GetHeight()}; }
    // Invalidates that part of the window without erasing; the buffer is to be painted again.
    virtual void InvalidateRect(const TRect& Rect);
    virtual void Repaint(bool Full);

    // The whole window invalid and the buffer to be painted again.
    void Invalidate();
    // Resizes the buffer to the client when it is narrower, or wider by more than Margin (either side).
    void UpdateBufferSize();

    // The picture the window shows (its client area unless it scales a picture of a set size).
    int32_t GetWidth() const { return Window.PictureWidth(); }
    int32_t GetHeight() const { return Window.PictureHeight(); }
    platform::Window& GetWindow() { return Window; }
    platform::WindowHandle GetHandle() const { return Window.Handle(); }
    TBmpSurface& GetBuffer() { return Buffer; }
    bool GetBufferValid() const { return BufferValid; }
    bool GetBufferResized() const { return BufferResized; }
    int16_t GetCursor() const { return Cursor; }
    void SetCursor(int16_t Value);

    TScreenNotifyEvent OnGDIOverlay;
    TPaintBoxOptions Options;
    int32_t Margin = 40;

protected:
    // The window's messages; each control adds its own.
    virtual void WndProc(platform::Message& Message);
    virtual void Paint();

    platform::Window& Window;
    TBmpSurface Buffer;
    bool BufferResized = false;
    bool FullRepaint = false;
    bool BufferValid = false;
    int16_t Cursor = 0;
};

// The paint box that feeds the sprite engine: mouse, keys and IME characters, the frame-rate label
// ("Ctrl+R") and the software cursor.
class VQPaintBox : public TCustomPaintBox32 {
public:
    VQPaintBox(platform::Window& parent, platform::Clock& clock);
    ~VQPaintBox() override;

    void PaintBuffer() override;
    void DoAfterPaint() override;

    void SetSpriteEngine(VSpriteEngine* Value);
    VSpriteEngine* GetSpriteEngine() const { return Engine; }
    bool GetShowFps() const { return ShowFps; }
    // Shown, the label measures the frames from now on.
    void SetShowFps(bool Value);
    void ToggleShowFps(void* Target, TShortCut ShortCut);
    bool GetSoftwareCursor() const { return SoftwareCursor; }
    void SetSoftwareCursor(bool Value);
    void SetCursorImage(const std::string& FileName, int32_t HotX, int32_t HotY);
    double GetPaintRate() const { return PaintRate; }
    void SetPaintRate(double Value) { PaintRate = Value; }
    // The frame-rate label and the cursor sprite, in the engine's tree only during a frame.
    VBlareLabelSprite& GetFpsLabel() { return *FpsLabelSprite; }
    VBitmapSprite& GetCursorSprite() { return *CursorBitmap; }
    bool CursorHasPicture() const { return CursorPicture != nullptr; }
    VQSurface& GetSurface() { return *Surface; }
    const TRect& GetUpdateRect() const { return UpdateRect; }

    TScreenNotifyEvent OnAfterPaint;
    TScreenNotifyEvent OnMouseEnter;
    TScreenNotifyEvent OnMouseLeave;

protected:
    void WndProc(platform::Message& Message) override;
    // One frame's paint-rate measurement.
    void MeasurePaintRate();
    // Adds the frame-rate label and the software cursor to the engine on top, as this frame shows them.
    void AddOverlays();
    void RemoveOverlays();

    platform::Clock& Clock;
    bool ShowFps = false;
    bool SoftwareCursor = false;
    double PaintRate = 0;
    int32_t PaintCount = 0;
    uint64_t PaintRateMark = 0;
    uint64_t LastPaint = 0;
    // Owned here; empty while the engine's tree holds them.
    std::unique_ptr<AbstractSprite> FpsLabel;
    std::unique_ptr<AbstractSprite> CursorSprite;
    VBlareLabelSprite* FpsLabelSprite;
    VBitmapSprite* CursorBitmap;
    std::unique_ptr<AbstractSurface> CursorPicture;  // owned here: the sprite only shows it
    int32_t CursorHotX = 0;
    int32_t CursorHotY = 0;
    VSpriteEngine* Engine = nullptr;
    std::unique_ptr<VQSurface> Surface;
    TRect UpdateRect;

private:
    void MouseDownMessage(TMouseButton Button, const platform::Message& Message);
    void MouseUpMessage(TMouseButton Button, const platform::Message& Message);
    bool labelAdded_ = false;
    bool cursorAdded_ = false;
    AbstractSprite* labelInTree_ = nullptr;
    AbstractSprite* cursorInTree_ = nullptr;
};

// The paint box of the screens: every frame records where each sprite draws, turns the change into
// dirty rectangles and repaints only those; WM_PAINT then only copies pixels.
class VQFastPaintBox : public VQPaintBox {
public:
    VQFastPaintBox(platform::Window& parent, platform::Clock& clock);
    ~VQFastPaintBox() override;

    void DoFrame() override;
    void PaintBuffer() override;
    void Repaint(bool Full) override;
    // Paints the region's rectangles (each one row taller), or their bounding box once when there
    // are more than 20.
    void PaintRegion(platform::Region Region);

    const platform::Region& GetPendingRegion() const { return PendingRegion; }
    VInvalidateRegionEngine& GetRegions() { return Regions; }
    // Whether the buffer holds the sprites of the engine as attached (false: the next paint fills it first).
    bool GetFilled() const { return Filled; }
    void SetFilled(bool Value) { Filled = Value; }
    // What this frame gave the engine to paint (for tests and the benchmark).
    const std::vector<TRect>& GetPaintedRects() const { return PaintedRects; }

    static constexpr size_t kMaxSeparateRects = 20;

private:
    static void StampCallback(void* Data, int64_t Stamp);
    void RecordDraw(AbstractSurface* Sender, const TRect& Rect);
    void PaintOne(const TRect& Rect);

    platform::Region PendingRegion;
    VInvalidateRegionEngine Regions;
    std::unique_ptr<VConstPixelsSurface> RecordView;
    int64_t CurrentStamp = 0;
    std::vector<TRect> PaintedRects;
    // A whole repaint has filled the buffer with the engine's sprites; one is running inside WM_PAINT.
    bool Filled = false;
    bool FillingInPaint = false;
};

// The AbstractScreen of the main form, the sprite message box and the guide, on a VQFastPaintBox
// filling the parent window.
class VQScreen : public AbstractScreen {
public:
    VQScreen(platform::Window& Parent, platform::Clock& clock = platform::SystemClock(),
             platform::MultimediaTimer& timerService = platform::SystemMultimediaTimer());
    ~VQScreen() override;

    TAlign GetAlign() override { return Align; }
    void SetAlign(TAlign Value) override { Align = Value; }
    void Render() override;
    // The paint box always fills its window: position and size follow the client area.
    void SetHeight(int32_t) override {}
    void SetLeft(int32_t) override {}
    void SetTop(int32_t) override {}
    void SetWidth(int32_t) override {}
    int32_t GetHeight() override { return PaintBox->GetHeight(); }
    int32_t GetLeft() override { return 0; }
    int32_t GetTop() override { return 0; }
    int32_t GetWidth() override { return PaintBox->GetWidth(); }
    int16_t GetCursor() override { return PaintBox->GetCursor(); }
    void SetCursor(int16_t Value) override { PaintBox->SetCursor(Value); }
    void SetOnAfterPaint(TScreenNotifyEvent Value) override { PaintBox->OnAfterPaint = Value; }
    TScreenNotifyEvent GetOnAfterPaint() override { return PaintBox->OnAfterPaint; }
    platform::WindowHandle GetHandle() override { return PaintBox->GetHandle(); }
    bool GetSoftwareCursor() override { return PaintBox->GetSoftwareCursor(); }
    void SetSoftwareCursor(bool Value) override { PaintBox->SetSoftwareCursor(Value); }
    void SetCursorImage(const std::string& FileName, int32_t HotX, int32_t HotY) override {
        PaintBox->SetCursorImage(FileName, HotX, HotY);
    }
    void SetSpriteEngine(VSpriteEngine* Value) override;
    void Redraw() override;
    void InvalidateRect(const TRect& Rect) override;
    VQFastPaintBox* GetPaintControl() override { return PaintBox.get(); }

protected:
    bool NeedsEveryFrame() const override;

private:
    TAlign Align = alNone;
    std::unique_ptr<VQFastPaintBox> PaintBox;
};

// The graphics factory's screen slot: a VQScreen on the form's window.
std::unique_ptr<AbstractScreen> CreateScreen(platform::Window& Parent);

}  // namespace morvek
