#include "sprites/q_Impl.h"

#include <algorithm>

#include "foundation/Format.h"
#include "graphics/graphicFactoryInter.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"

namespace morvek {
namespace {

constexpr int32_t kInitialBufferSide = 192;
constexpr uint64_t kPaintRateWindowMs = 500;

TShiftState ShiftFromBits(uint8_t bits) {
    TShiftState shift;
    for (uint8_t item = ssShift; item <= ssDouble; ++item)
        if (bits & (1u << item)) shift.Include(static_cast<TShiftStateItem>(item));
    return shift;
}

TRect Clipped(const TRect& rect, int32_t width, int32_t height) { return rect.Intersected({0, 0, width, height}); }

// The whole picture of a window, as its invalid region holds it.
TRect PictureRectOf(const platform::Window& window) {
    return TRect{0, 0, window.PictureWidth(), window.PictureHeight()};
}

}  // namespace

// ---- TCustomPaintBox32 ----

TCustomPaintBox32::TCustomPaintBox32(platform::Window& parent) : Window(parent) {
    Buffer.SetSize(kInitialBufferSide, kInitialBufferSide);
    Window.SetClient([this](platform::Message& message) { WndProc(message); });
    // Made to fill its parent: that first sizing is a resize like any other.
    UpdateBufferSize();
}

TCustomPaintBox32::~TCustomPaintBox32() { Window.SetClient({}); }

void TCustomPaintBox32::DoAfterPaint() {
    if (OnGDIOverlay) OnGDIOverlay(this);
}

void TCustomPaintBox32::InvalidateRect(const TRect& Rect) {
    Window.Invalidate(Rect);
    BufferValid = false;
}

void TCustomPaintBox32::Repaint(bool Full) {
    FullRepaint = Full;
    if (Full)
        Invalidate();
    else
        DoFrame();
}

void TCustomPaintBox32::Invalidate() {
    Window.Invalidate();
    BufferValid = false;
}

void TCustomPaintBox32::SetCursor(int16_t Value) {
    Cursor = Value;
    Window.SetCursor(Value);
}

void TCustomPaintBox32::UpdateBufferSize() {
    const int32_t width = std::max(GetWidth(), 0);
    const int32_t height = std::max(GetHeight(), 0);
    const int32_t bufferWidth = Buffer.GetWidth();
    const int32_t bufferHeight = Buffer.GetHeight();
    const bool newWidth = bufferWidth < width || bufferWidth > width + Margin;
    const bool newHeight = bufferHeight < height || bufferHeight > height + Margin;
    if (!newWidth && !newHeight) return;
    Buffer.SetSize(width, height);
    BufferResized = true;
    BufferValid = false;
    // A still screen wakes to fill it.
    NoteSpriteActivity();
}

void TCustomPaintBox32::WndProc(platform::Message& Message) {
    switch (Message.Msg) {
        case platform::WM_PAINT: Paint(); break;
        case platform::WM_SIZE: UpdateBufferSize(); break;
        // Never erased: the buffer covers the whole client.
        case platform::WM_ERASEBKGND: Message.Result = 1; break;
        default: break;
    }
}

void TCustomPaintBox32::Paint() {
    BufferValid = false;
    UpdateBufferSize();
    if (!BufferValid) PaintBuffer();
    // The copy is limited to what the window found invalid, as BitBlt in a paint is.
    const TRect viewport = Clipped(GetViewportRect(), Buffer.GetWidth(), Buffer.GetHeight());
    std::vector<TRect> rects;
    for (const TRect& rect : Window.UpdateRegion().Rects()) {
        if (const TRect shown = rect.Intersected(viewport); !shown.IsEmpty()) rects.push_back(shown);
    }
    if (!rects.empty()) {
        const TARGBColor32BufRef view = Buffer.GetBufRef();
        Window.Present(reinterpret_cast<const uint32_t*>(view.Bits), view.Width, view.Height, view.Pitch / 4, rects);
    }
    DoAfterPaint();
}

// ---- VQPaintBox ----

VQPaintBox::VQPaintBox(platform::Window& parent, platform::Clock& clock)
    : TCustomPaintBox32(parent), Clock(clock), Surface(std::make_unique<VQSurface>(&Buffer, false)) {
    Surface->SetTransparent(false);
    PaintRateMark = LastPaint = Clock.NowMs();

    auto label = std::make_unique<VBlareLabelSprite>();
    label->SetEnabled(false);
    label->SetAlignment(0);
    label->SetPosition(0, 0);
    label->SetWidth(100);
    label->SetHeight(20);
    label->SetFontSize(11);
    label->SetFontColor(0xFFFFFFFF);
    label->SetTextAlpha(200);
    label->SetOuterAlpha(160);
    label->SetInnerAlpha(220);
    label->SetGlowColor(0xFFFFAAAA);
    FpsLabelSprite = label.get();
    FpsLabel = std::move(label);

    auto cursor = std::make_unique<VBitmapSprite>(GetGraphicFactory().CreateSurface().release());
    cursor->SetOwnsSurface(true);  // the empty picture, until SetCursorImage gives it one
    cursor->SetEnabled(false);
    CursorBitmap = cursor.get();
    CursorSprite = std::move(cursor);
}

VQPaintBox::~VQPaintBox() {
    RemoveOverlays();
    if (Engine) Engine->GetShortCutEngine()->RemoveTarget(this);
}

void VQPaintBox::PaintBuffer() {
    if (Engine) Engine->PaintRect(*Surface, UpdateRect, nullptr);
    BufferValid = true;
}

void VQPaintBox::DoAfterPaint() {
    TCustomPaintBox32::DoAfterPaint();
    if (OnAfterPaint) OnAfterPaint(this);
}

void VQPaintBox::SetSpriteEngine(VSpriteEngine* Value) {
    if (Value == Engine) return;
    RemoveOverlays();
    if (Engine) Engine->GetShortCutEngine()->RemoveTarget(this);
    Engine = Value;
    if (Engine) {
        IShortCutEngine* shortCuts = Engine->GetShortCutEngine();
        shortCuts->AddShortCut(this, shortCuts->TextToShortCut("Ctrl+R"),
                               TShortCutHandler::Of<&VQPaintBox::ToggleShowFps>(this));
    }
}

void VQPaintBox::SetShowFps(bool Value) {
    if (Value && !ShowFps) {
        // The rate shown is that of the frames that run while the label shows: the frames before
        // are no measure of them (a still screen runs a few a second). Until the first measurement
        // the caption shows the frame loop's.
        PaintRate = 0;
        PaintCount = 0;
        PaintRateMark = Clock.NowMs();
    }
    ShowFps = Value;
    NoteSpriteActivity();
}

void VQPaintBox::ToggleShowFps(void*, TShortCut) { SetShowFps(!ShowFps); }

void VQPaintBox::SetSoftwareCursor(bool Value) {
    SoftwareCursor = Value;
    NoteSpriteActivity();
    if (Value && !CursorPicture && platform::Paths::FileExists("Cursor.PNG")) SetCursorImage("Cursor.PNG", 1, 2);
}

void VQPaintBox::SetCursorImage(const std::string& FileName, int32_t HotX, int32_t HotY) {
    CursorHotX = HotX;
    CursorHotY = HotY;
    std::unique_ptr<AbstractSurface> picture = GetGraphicFactory().CreateSurface();
    picture->SetTransparent(true);
    picture->LoadFromFile(FileName, 1, 1);
    // The sprite shows the picture; the paint box owns it and frees the one it replaces.
    CursorBitmap->SetSurface(picture.get());
    CursorBitmap->SetWidth(picture->GetWidth());
    CursorBitmap->SetHeight(picture->GetHeight());
    CursorPicture = std::move(picture);
}

void VQPaintBox::MeasurePaintRate() {
    const uint64_t now = Clock.NowMs();
    ++PaintCount;
    const uint64_t elapsed = now - PaintRateMark;
    if (elapsed >= kPaintRateWindowMs && PaintCount > 2) {
        PaintRate = PaintCount * 1000.0 / static_cast<double>(elapsed);
        PaintRateMark = now;
        PaintCount = 0;
    }
    LastPaint = now;
}

void VQPaintBox::AddOverlays() {
    if (!Engine) return;
    if (ShowFps && FpsLabel) {
        labelAdded_ = true;
        labelInTree_ = Engine->AddSprite(std::move(FpsLabel));
    }
    if (SoftwareCursor && CursorSprite) {
        const TPoint pointer = Window.CursorPos();
        CursorBitmap->SetPosition(pointer.X - CursorHotX, pointer.Y - CursorHotY);
        if (pointer.X >= 0 && pointer.Y >= 0 && pointer.X < GetWidth() && pointer.Y < GetHeight()) {
            cursorAdded_ = true;
            cursorInTree_ = Engine->AddSprite(std::move(CursorSprite));
        }
    }
}

void VQPaintBox::RemoveOverlays() {
    if (!Engine) return;
    if (labelAdded_) {
        labelAdded_ = false;
        FpsLabel = Engine->GetRoot().RemoveChild(labelInTree_);
    }
    if (cursorAdded_) {
        cursorAdded_ = false;
        CursorSprite = Engine->GetRoot().RemoveChild(cursorInTree_);
    }
}

void VQPaintBox::MouseDownMessage(TMouseButton Button, const platform::Message& Message) {
    if (!Engine) return;
    Window.SetFocus();
    Engine->MouseDown(Button, ShiftFromBits(platform::MouseShiftBits(Message.Msg, Message.WParam)),
                      platform::MouseX(Message.LParam), platform::MouseY(Message.LParam));
}

void VQPaintBox::MouseUpMessage(TMouseButton Button, const platform::Message& Message) {
    if (!Engine) return;
    Engine->MouseUp(Button, ShiftFromBits(platform::MouseShiftBits(Message.Msg, Message.WParam)),
                    platform::MouseX(Message.LParam), platform::MouseY(Message.LParam));
}

void VQPaintBox::WndProc(platform::Message& Message) {
    using namespace platform;
    if (Message.Msg == WM_PAINT) UpdateRect = Window.UpdateRect();
    TCustomPaintBox32::WndProc(Message);
    switch (Message.Msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: MouseDownMessage(mbLeft, Message); break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: MouseDownMessage(mbRight, Message); break;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: MouseDownMessage(mbMiddle, Message); break;
        case WM_LBUTTONUP: MouseUpMessage(mbLeft, Message); break;
        case WM_RBUTTONUP: MouseUpMessage(mbRight, Message); break;
        case WM_MBUTTONUP: MouseUpMessage(mbMiddle, Message); break;
        case WM_MOUSEMOVE:
            if (!Engine) break;
            Engine->MouseMove(ShiftFromBits(MouseShiftBits(Message.Msg, Message.WParam)), MouseX(Message.LParam),
                              MouseY(Message.LParam));
            if (!Engine) break;  // a handler may detach it
            SetCursor(Engine->GetCurrentCursor());
            if (SoftwareCursor) CursorBitmap->SetVisible(Engine->GetCurrentCursor() == Engine->GetDefaultCursor());
            break;
        case CM_MOUSEENTER:
            if (!Engine) break;
            Engine->MouseEnter();
            if (OnMouseEnter) OnMouseEnter(this);
            break;
        case CM_MOUSELEAVE:
            if (!Engine) break;
            Engine->MouseLeave();
            if (OnMouseLeave) OnMouseLeave(this);
            break;
        case WM_KEYDOWN:
        case WM_KEYUP: {
            if (!Engine) break;
            uint16_t key = static_cast<uint16_t>(Message.WParam);
            const TShiftState shift = ShiftFromBits(KeyShiftBits(Message.LParam));
            if (Message.Msg == WM_KEYDOWN)
                Engine->KeyDown(key, shift);
            else
                Engine->KeyUp(key, shift);
            break;
        }
        case WM_CHAR: {
            if (!Engine) break;
            char key = static_cast<char>(Message.WParam & 0xFF);
            Engine->KeyPress(key);
            break;
        }
        case WM_IME_CHAR: {
            if (!Engine) break;
            const auto code = static_cast<uint32_t>(Message.WParam & 0xFFFF);
            if (code >= 256) {
                char high = static_cast<char>(code >> 8);
                Engine->KeyPress(high);
                if (!Engine) break;
                char low = static_cast<char>(code & 0xFF);
                Engine->KeyPress(low);
            } else {
                char key = static_cast<char>(code);
                Engine->KeyPress(key);
            }
            break;
        }
        default: break;
    }
}

// ---- VQFastPaintBox ----

VQFastPaintBox::VQFastPaintBox(platform::Window& parent, platform::Clock& clock)
    : VQPaintBox(parent, clock),
      RecordView(std::make_unique<VConstPixelsSurface>(*Surface, TRect{0, 0, Buffer.GetWidth(), Buffer.GetHeight()})) {
    RecordView->GetViewCanvas().OnDraw = VConstPixelsCanvas::TDrawEvent::Of<&VQFastPaintBox::RecordDraw>(this);
}

VQFastPaintBox::~VQFastPaintBox() = default;

void VQFastPaintBox::StampCallback(void* Data, int64_t Stamp) {
    static_cast<VQFastPaintBox*>(Data)->CurrentStamp = Stamp;
}

void VQFastPaintBox::RecordDraw(AbstractSurface*, const TRect& Rect) { Regions.AddRect(CurrentStamp, Rect); }

void VQFastPaintBox::PaintBuffer() {
    // The window never shows a buffer that no frame has filled for this engine and this size (the
    // black it was made with, the screen before): it is filled now, and the frame that fills it
    // asks for the whole window to be shown.
    if (Engine && (!Filled || BufferResized)) {
        FillingInPaint = true;
        struct Done {
            bool& filling;
            ~Done() { filling = false; }
        } done{FillingInPaint};
        Repaint(true);
    }
    BufferValid = true;
    PendingRegion.Clear();
}

void VQFastPaintBox::Repaint(bool Full) {
    FullRepaint = Full || BufferResized;
    BufferResized = false;
    DoFrame();
}

void VQFastPaintBox::DoFrame() {
    MeasurePaintRate();
    if (!Engine) return;
    PaintedRects.clear();
    AddOverlays();
    struct TakeBack {
        VQFastPaintBox& box;
        ~TakeBack() { box.RemoveOverlays(); }
    } takeBack{*this};

    const TRect bufferRect{0, 0, Buffer.GetWidth(), Buffer.GetHeight()};
    RecordView->SetSource(*Surface, bufferRect);
    CurrentStamp = 0;
    Regions.ClearDirty();
    Engine->CollectRegions(*RecordView, bufferRect, &VQFastPaintBox::StampCallback, this);
    Regions.EndFrame();

    if (FullRepaint) {
        // The paint under way shows what it repaints; only the rest is asked for.
        if (!FillingInPaint || Window.UpdateRegion() != platform::Region(PictureRectOf(Window))) Window.Invalidate();
        Filled = true;
        if (!bufferRect.IsEmpty()) {
            PaintedRects.push_back(bufferRect);
            Engine->PaintRect(*Surface, bufferRect, &Regions);
        }
        return;
    }
    platform::Region dirty;
    dirty.AddRects(Regions.GetDirty());
    if (dirty.IsEmpty()) return;
    PendingRegion.AddRegion(dirty);
    PaintRegion(std::move(dirty));
    for (const TRect& rect : PendingRegion.Rects()) Window.Invalidate(rect);
}

void VQFastPaintBox::PaintRegion(platform::Region Region) {
    Region.Intersect(TRect{0, 0, Buffer.GetWidth(), Buffer.GetHeight()});
    if (Region.Rects().size() > kMaxSeparateRects) {
        PaintOne(Region.Bounds());
        return;
    }
    for (const TRect& rect : Region.Rects()) PaintOne(rect);
}

void VQFastPaintBox::PaintOne(const TRect& Rect) {
    // One row taller, as the system painted it, but never past the buffer's last row.
    const TRect taller =
        Clipped(TRect{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom + 1}, Buffer.GetWidth(), Buffer.GetHeight());
    if (taller.IsEmpty() || !Engine) return;
    PaintedRects.push_back(taller);
    Engine->PaintRect(*Surface, taller, &Regions);
}

// ---- VQScreen ----

VQScreen::VQScreen(platform::Window& Parent, platform::Clock& clock, platform::MultimediaTimer& timerService)
    : AbstractScreen(clock, timerService, &Parent.Loop()), PaintBox(std::make_unique<VQFastPaintBox>(Parent, clock)) {}

VQScreen::~VQScreen() {
    // The timer first: no frame may run into a half-destroyed screen. A timer service that fails
    // to stop it has forgotten it all the same (its id is cleared first); nothing leaves here.
    try {
        Timer->SetEnabled(false);
    } catch (...) {
    }
    PaintBox->SetSpriteEngine(nullptr);
    PaintBox.reset();
}

void VQScreen::Render() {
    if (PaintBox->GetPaintRate() == 0) PaintBox->SetPaintRate(MeasuredFps);
    PaintBox->GetFpsLabel().SetCaption(Format("%3.1ffps", {PaintBox->GetPaintRate()}));
    PaintBox->Repaint(ForceFullRepaint);
}

void VQScreen::SetSpriteEngine(VSpriteEngine* Value) {
    AbstractScreen::SetSpriteEngine(Value);
    PaintBox->SetSpriteEngine(Value);
    PaintBox->SetFilled(false);
    // A new screen shows with the next paint, which comes before any frame: the player never waits
    // for the frame timer to wake (a still screen may sleep for a second) to see it.
    if (Value) PaintBox->Invalidate();
}

bool VQScreen::NeedsEveryFrame() const {
    // The label shows each frame's rate, the cursor sprite follows the pointer, and a resized
    // buffer is filled by the next frame.
    return AbstractScreen::NeedsEveryFrame() ||
           (PaintBox && (PaintBox->GetShowFps() || PaintBox->GetSoftwareCursor() || PaintBox->GetBufferResized()));
}

void VQScreen::Redraw() {
    if (ForceFullRepaint) PaintBox->Invalidate();
    PaintBox->Repaint(ForceFullRepaint);
}

void VQScreen::InvalidateRect(const TRect& Rect) { PaintBox->InvalidateRect(Rect); }

std::unique_ptr<AbstractScreen> CreateScreen(platform::Window& Parent) { return std::make_unique<VQScreen>(Parent); }

}  // namespace morvek
