#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessageLoop.h"
#include "platform/PictureScale.h"
#include "platform/Rect.h"
#include "platform/Region.h"

namespace morvek::platform {

enum class MouseButtonKind { Left, Right, Middle };

class Window;

// How a form's window is made: the window system takes these only when it creates the window.
struct FormWindowStyle {
    // Can take SetShape (SDL makes those apart from the others).
    bool Shaped = false;
    // Above every other window, not only above its owner.
    bool AlwaysOnTop = false;
    // No entry in the task bar or the window switcher.
    bool SkipTaskbar = false;
    // Never takes the keyboard focus, neither when shown nor when clicked (a notice beside the
    // window the player types in); mouse input still reaches it.
    bool TakesNoFocus = false;
};

// Turns one window's raw input, from either backend, into the system's input messages on the
// loop's queue: key-downs and the WM_CHAR its TranslateMessage made, text as GBK characters,
// buttons with double clicks and capture, moves with enter and leave.
class InputTranslator {
public:
    explicit InputTranslator(Window& window) : window_(window) {}

    // modifiers: the kShiftBitShift/Alt/Ctrl bits held.
    void KeyDown(uint16_t virtualKey, uint8_t modifiers);
    void KeyUp(uint16_t virtualKey, uint8_t modifiers);
    // UTF-8 text typed (invalid UTF-8, controls and characters GBK lacks are dropped).
    void Text(std::string_view utf8, uint8_t modifiers);
    // clicks: the window system's count of quick presses in one place (2 on a double click's
    // second press). It counts across windows; a double click is posted only for the second press
    // of two on this window, as the system does (a first press here after one on another window,
    // and the third of three, are plain presses).
    void MouseButton(MouseButtonKind button, bool down, int32_t x, int32_t y, uint8_t modifiers, int32_t clicks = 1);
    void MouseMove(int32_t x, int32_t y, uint8_t modifiers);
    // The pointer left the window (the window system said so).
    void MouseLeft();

    bool Captured() const { return buttons_ != 0; }

private:
    // Client coordinates to the picture's; whether the point lies on the picture.
    bool ToPicture(int32_t& x, int32_t& y) const;
    uintptr_t MouseWParam(uint8_t modifiers) const;
    void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam);
    void Enter();

    Window& window_;
    uintptr_t buttons_ = 0;  // MK_ bits of the buttons held
    bool inside_ = false;
    int32_t singleClicks_[3] = {};  // per button: the count of its last plain press here, else 0
};

// A top-level window (one per form) bound to a loop handle: its size, focus, input and paint come
// as messages through the loop's queue to its client, the control that fills it.
class Window {
public:
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle Handle() const { return handle_; }
    MessageLoop& Loop() const { return loop_; }
    // The procedure that receives the window's messages; an empty one drops them.
    void SetClient(WindowProcedure client) { *client_ = std::move(client); }

    virtual void SetCaption(std::string_view gbk) = 0;
    const std::string& Caption() const { return caption_; }
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    int32_t ClientWidth() const { return clientWidth_; }
    int32_t ClientHeight() const { return clientHeight_; }
    // The client draws a picture of this size, which the window shows scaled to fill its client
    // area with the picture's shape kept (PictureFit): painting, invalidating and every position
    // of the pointer are then in the picture's pixels. 0 x 0: the picture is the client area.
    void SetPictureSize(int32_t width, int32_t height);
    int32_t PictureWidth() const { return pictureWidth_ > 0 ? pictureWidth_ : clientWidth_; }
    int32_t PictureHeight() const { return pictureHeight_ > 0 ? pictureHeight_ : clientHeight_; }
    PictureFit Fit() const { return PictureFit(PictureWidth(), PictureHeight(), clientWidth_, clientHeight_); }
    // Where a picture pixel lies on the display now (the client origin plus its scaled place).
    TPoint PictureToDisplay(TPoint picture);
    virtual void Show() = 0;
    bool Visible() const { return visible_; }

    // Adds to the invalid region (clipped to the picture); the loop then sends one WM_PAINT.
    void Invalidate();
    void Invalidate(const TRect& rect);
    // While WM_PAINT is handled: the region it repaints and its bounds.
    const Region& UpdateRegion() const { return updateRegion_; }
    TRect UpdateRect() const { return updateRegion_.Bounds(); }
    const Region& InvalidRegion() const { return invalid_; }

    // Copies the rectangles of a picture (ARGB rows, pitch in pixels, alpha ignored as BitBlt does)
    // to the same place of the client area; what lies outside the picture or the client is skipped.
    // With a picture size set, the rectangles are scaled to their place in the client (each grown
    // by the filter's reach) and the bars are drawn black whenever the picture's place changed.
    virtual void Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                         const std::vector<TRect>& rects) = 0;

    virtual void SetFocus() = 0;
    bool Focused() const { return focused_; }
    // Draws the player's eye to the window until it gets the focus; counted for tests.
    virtual void Flash() { ++flashCount_; }
    int32_t FlashCount() const { return flashCount_; }
    virtual void StartTextInput() = 0;
    virtual void StopTextInput() = 0;
    // A cursor id of the application's table (Cursors.h).
    virtual void SetCursor(int32_t id) = 0;
    int32_t Cursor() const { return cursor_; }
    // The pointer in the picture's coordinates (the client's without a picture size).
    virtual TPoint CursorPos() = 0;
    virtual void SetClipboardText(std::string_view gbk) = 0;
    virtual std::string ClipboardText() = 0;

    InputTranslator& Input() { return input_; }
    // The SDL_Window of the SDL backend, null otherwise.
    virtual void* NativeWindow() { return nullptr; }

    // The form without frame and caption bar (set before Show).
    virtual void SetBorderless(bool value) { borderless_ = value; }
    bool Borderless() const { return borderless_; }
    // The main form's frame: caption bar with system menu and minimise box, a size the user cannot
    // drag (borderless off).
    virtual void SetSingleBorder() {
        borderless_ = false;
        resizable_ = false;
    }
    // A frame the user can drag to any size, with a maximise box (set before Show).
    virtual void SetResizable(bool value) {
        if (value) borderless_ = false;
        resizable_ = value;
    }
    bool Resizable() const { return resizable_; }
    // Fills the display; ShowNormal gives back the size it had before.
    virtual void Maximize() { maximized_ = true; }
    virtual void ShowNormal() { maximized_ = false; }
    bool Maximized() const { return maximized_; }
    // Down to the task bar; Restore brings it back and raises it above the others with the focus.
    virtual void Minimize() { minimized_ = true; }
    virtual void Restore() {
        minimized_ = false;
        FocusChanged(true);
    }
    bool Minimized() const { return minimized_; }
    // Off the screen and the task bar until the next Show. A window that holds the keyboard focus
    // (the last one asked for it or given it, and not told of losing it since) hands it to its
    // shown owner, as it does when it goes.
    virtual void Hide() {
        const bool shown = visible_;
        visible_ = false;
        if (shown) HandFocusToOwner();
    }
    // Kept above the owner while both live (null: none). A window that goes hands the windows it
    // owns to its own owner: none is left pointing at it.
    virtual void SetOwner(Window* owner) { owner_ = owner; }
    Window* Owner() const { return owner_; }
    // Asks for the client area's top-left corner at this place on the display; Left and Top keep
    // what was asked.
    virtual void SetPosition(int32_t left, int32_t top) {
        left_ = left;
        top_ = top;
    }
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    // Where the client area's top-left corner is on the display now, as the window system last
    // said (its configure events; no request): a window manager may have framed or moved the
    // window since SetPosition.
    virtual TPoint ClientOrigin() { return TPoint{left_, top_}; }
    // The thickness of the window manager's frame on each side of the client (Left, Top, Right,
    // Bottom); all 0 without a window manager or for a borderless window.
    virtual TRect FrameExtents() { return TRect{}; }
    // Cuts the window to the rectangles (client coordinates); empty: rectangular again. A window
    // that cannot be shaped stays rectangular and says so in one debug-output line.
    virtual void SetShape(const std::vector<TRect>& rects) { shape_ = rects; }
    const std::vector<TRect>& Shape() const { return shape_; }
    // As the window was made (FormWindowStyle).
    bool AlwaysOnTop() const { return alwaysOnTop_; }
    bool InTaskbar() const { return !skipTaskbar_; }
    bool TakesNoFocus() const { return takesNoFocus_; }
    // The pointer in display coordinates.
    virtual TPoint GlobalCursorPos() = 0;
    // What the system's close box does: WM_CLOSE to the client, through the queue.
    void RequestClose();

    // While any window is modal, mouse and key input reaches only the newest of them and the
    // windows it owns, directly or through other owned windows (a modal page's pop-up, its boxes);
    // the others still paint and run their frames. Begin and End pair up (End also when the window
    // goes).
    void BeginModal();
    void EndModal();
    bool Modal() const { return modal_; }
    // The newest modal window of the loop thread, null when none is open.
    static Window* ModalWindow();
    // Whether mouse and key input reaches this window now (see BeginModal).
    bool TakesInput() const;
    // Sees each message after the client (not WM_PAINT): the form around the control filling it.
    void SetFormProcedure(WindowProcedure procedure) { *form_ = std::move(procedure); }

protected:
    explicit Window(MessageLoop& loop);
    // Backends report a new client size: stored, WM_SIZE posted, everything invalid.
    void ClientResized(int32_t width, int32_t height);
    void FocusChanged(bool focused);
    // After each Invalidate, with the rectangle as clipped (not called when it was empty).
    virtual void Invalidated(const TRect&) {}
    // The client rectangles a Present of these picture rectangles (of a picture width x height)
    // changes: the same ones, clipped, for a picture that is the client area; else each grown by
    // the filter's reach and scaled, as one region. bars gets the bars when they are due.
    std::vector<TRect> ScaledPresentRects(const std::vector<TRect>& rects, int32_t width, int32_t height,
                                          std::vector<TRect>& bars);
    // SetFocus was called: until another window asks for it or this one reports losing it, this
    // window counts as holding the focus (the window system may say so only later).
    void FocusAsked();
    // A window going or hidden that holds the focus gives it to its owner when the owner is shown:
    // without a window manager it would go to no window at all.
    void HandFocusToOwner();

    std::string caption_;
    int32_t clientWidth_ = 0;
    int32_t clientHeight_ = 0;
    bool visible_ = false;
    bool focused_ = false;
    int32_t cursor_ = 0;
    bool borderless_ = false;
    bool minimized_ = false;
    bool resizable_ = false;
    bool maximized_ = false;
    Window* owner_ = nullptr;
    int32_t left_ = 0;
    int32_t top_ = 0;
    std::vector<TRect> shape_;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    // The bars around a scaled picture are to be drawn again (a new size, an exposure).
    bool barsDue_ = true;
    bool alwaysOnTop_ = false;
    bool skipTaskbar_ = false;
    bool takesNoFocus_ = false;
    int32_t flashCount_ = 0;

private:
    void Procedure(Message& message);

    std::shared_ptr<WindowProcedure> form_ = std::make_shared<WindowProcedure>();
    bool modal_ = false;
    MessageLoop& loop_;
    std::shared_ptr<WindowProcedure> client_ = std::make_shared<WindowProcedure>();
    WindowHandle handle_ = 0;
    Region invalid_;
    Region updateRegion_;
    InputTranslator input_{*this};
};

// The window of tests and smoke lines: a front buffer instead of a screen, logs of what was shown,
// input injected through the translator. Each log keeps its newest kMaxLogEntries entries once it
// holds twice as many, so a headless session of hours holds no more than one of minutes.
class NullWindow : public Window {
public:
    static constexpr size_t kMaxLogEntries = 1024;

    explicit NullWindow(MessageLoop& loop, int32_t clientWidth = 0, int32_t clientHeight = 0);
    NullWindow(MessageLoop& loop, const FormWindowStyle& style);

    void SetCaption(std::string_view gbk) override { caption_ = gbk; }
    void SetClientSize(int32_t width, int32_t height) override;
    void Show() override { visible_ = true; }
    void Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const std::vector<TRect>& rects) override;
    void SetFocus() override {
        if (!takesNoFocus_) FocusChanged(true);
    }
    // The display's size (DisplaySize) while maximised, the size before it once normal again.
    void Maximize() override;
    void ShowNormal() override;
    void StartTextInput() override { textInput_ = true; }
    void StopTextInput() override { textInput_ = false; }
    void SetCursor(int32_t id) override { cursor_ = id; }
    TPoint CursorPos() override;
    // The display-wide pointer every null window reports (SetNullGlobalCursor).
    TPoint GlobalCursorPos() override;
    // Held as UTF-8, as the system's clipboard holds it for every program.
    void SetClipboardText(std::string_view gbk) override;
    std::string ClipboardText() override;
    // The clipboard as another program sees and sets it (UTF-8).
    const std::string& SystemClipboard() const { return clipboard_; }
    void SetSystemClipboard(std::string_view utf8) { clipboard_ = utf8; }

    // The client area as shown: opaque XRGB pixels, clientWidth x clientHeight.
    const std::vector<uint32_t>& FrontBuffer() const { return front_; }
    uint32_t FrontPixel(int32_t x, int32_t y) const { return front_[static_cast<size_t>(y) * clientWidth_ + x]; }
    // Each Present's rectangles as clipped to the client, and the pixels they copied.
    const std::vector<std::vector<TRect>>& Presents() const { return presents_; }
    uint64_t PresentedPixels() const { return presentedPixels_; }
    // Each Invalidate's rectangle as clipped (the whole client for Invalidate()).
    const std::vector<TRect>& Invalidations() const { return invalidations_; }
    void ClearLogs();
    bool TextInputOn() const { return textInput_; }
    // Where the pointer is in the client area, for CursorPos (moves are injected through Input()).
    void SetPointer(int32_t x, int32_t y) { pointer_ = TPoint{x, y}; }
    void LoseFocus() { FocusChanged(false); }

protected:
    void Invalidated(const TRect& rect) override;

private:
    std::vector<uint32_t> front_;
    std::vector<std::vector<TRect>> presents_;
    std::vector<TRect> invalidations_;
    uint64_t presentedPixels_ = 0;
    std::string clipboard_;
    bool textInput_ = false;
    TPoint pointer_;
    int32_t normalWidth_ = 0;
    int32_t normalHeight_ = 0;
    PictureScaler scaler_;
};

// Makes the null backend's windows for CreateFormWindow (tests put a window manager's double
// here); an empty one makes plain NullWindows. Returns the previous one.
using NullWindowMaker = std::function<std::unique_ptr<NullWindow>(MessageLoop&, const FormWindowStyle&)>;
NullWindowMaker SetNullWindowMaker(NullWindowMaker maker);

// The null backend's display-wide pointer, as the tests move it.
void SetNullGlobalCursor(TPoint point);

// The size of the main display: the SDL backend asks the window system; the null one answers what
// SetNullDisplaySize set (1024 x 768 until then).
struct DisplayExtent {
    int32_t Width = 0;
    int32_t Height = 0;
};
DisplayExtent DisplaySize();
void SetNullDisplaySize(int32_t width, int32_t height);
DisplayExtent SdlDisplaySize();
// True when SDL reaches a real display: its video starts with a driver that shows windows (not the
// off-screen or dummy fallback it takes when no session is there).
bool SdlDisplayAvailable();

enum class WindowBackend { Null, Sdl };
// The backend CreateFormWindow uses (Null unless the program picks SDL).
void SetWindowBackend(WindowBackend backend);
WindowBackend CurrentWindowBackend();
// A new top-level window of the current backend on loop (loop thread). SDL without a display
// throws a clear error.
// A shaped window can take SetShape on every backend (SDL makes those apart from the others).
std::unique_ptr<Window> CreateFormWindow(MessageLoop& loop, bool shaped = false);
std::unique_ptr<Window> CreateFormWindow(MessageLoop& loop, const FormWindowStyle& style);
// The SDL backend's window (also for tests that need a real one).
std::unique_ptr<Window> CreateSdlWindow(MessageLoop& loop, bool shaped = false);
std::unique_ptr<Window> CreateSdlWindow(MessageLoop& loop, const FormWindowStyle& style);
// The presents of every SDL window that handed rectangles to the window system (the benchmark's
// count of frames presented).
uint64_t SdlPresentCount();

}  // namespace morvek::platform
