// The SDL backend of the window service and the display modes.
#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Cursors.h"
#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/NativeGeometry.h"
#include "platform/SdlX11.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

// How long a full-screen request may take to show in the window's real geometry, and how often it is looked at.
constexpr Uint64 kFullScreenSettleMs = 300;
constexpr Uint32 kFullScreenPollMs = 10;

// Only the video subsystem, and never SDL_Quit: the sound library's SDL audio shares the process.
void EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    // SIGINT and SIGTERM keep their default meaning: SDL would turn them into quit events we ignore.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's surface goes straight to the window system (shared memory on X), rectangle by
    // rectangle. SDL would otherwise put it through a GL renderer, which without a GPU is emulated
    // on the CPU and copies and draws the whole window for every change.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A click that gives a window the focus (a window manager focuses on the press) is the player's
    // click, as the system delivered it; SDL would drop a press that comes with the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("No display for the window system: ") + SDL_GetError());
    // Over SDL's own, which ends the process from whichever thread's request failed.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
        InstallXErrorHandler();
}

uint8_t Modifiers(Uint16 mod) {
    return static_cast<uint8_t>(((mod & KMOD_SHIFT) ? kShiftBitShift : 0) | ((mod & KMOD_CTRL) ? kShiftBitCtrl : 0) |
                                ((mod & KMOD_ALT) ? kShiftBitAlt : 0));
}

uint8_t CurrentModifiers() { return Modifiers(static_cast<Uint16>(SDL_GetModState())); }

// The system's virtual-key code of a key; 0 for one it has none for.
uint16_t VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint16_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<uint16_t>(0x70 + (key - SDLK_F1));
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return static_cast<uint16_t>(0x61 + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 0x11;
        case SDLK_LALT:
        case SDLK_RALT: return 0x12;
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        case SDLK_KP_0: return 0x60;
        case SDLK_KP_MULTIPLY: return 0x6A;
        case SDLK_KP_PLUS: return 0x6B;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        default: return 0;
    }
}

class SdlWindow;

// SDL's event queue as the loop's event source, with the windows it delivers to.
//
// On X the loop never sleeps inside SDL: SDL's wait arms a wake-up that any thread pushing an event
// sends as an X event to one of the windows, and a window destroyed meanwhile turns that request
// into an X error on the pushing thread. The loop sleeps on the X connection and an eventfd
// instead; Wake, from any thread, only writes the eventfd and names no window. Other video drivers
// keep SDL's wait.
//
// On X SDL is pumped only when it has something to hand out: the connection is readable, Xlib or
// SDL holds a queued event, or SDL still settles what it read (a focus change is applied by a pump
// some 200 ms after its X event). Every pump reads the connection, which is a failed read each time
// nothing came, and the loop asks before each dispatch.
class SdlEvents : public EventSource {
public:
    SdlEvents() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    // Never closed: a posting thread may still write to it while the process ends.
    ~SdlEvents() override = default;

    void Pump() override {
        if (connection_.load() >= 0 && !PumpWanted()) return;
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
    }
    void Wait(int32_t timeoutMs) override {
        const int connection = connection_.load();
        if (connection < 0 || wake_ < 0) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, timeoutMs < 0 ? 1000 : std::max(timeoutMs, 1))) Handle(event);
            return;
        }
        // What we asked goes out before the sleep; an event already queued (read by Xlib, or
        // pushed by this thread) ends the wait before it begins.
        XFlushRequests(display_.load());
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XEventsAlreadyQueued(display_.load()) > 0) return;
        int timeout = timeoutMs < 0 ? static_cast<int>(kPumpAtLeastMs) : timeoutMs;
        if (settling_) {
            const Uint64 now = SDL_GetTicks64();
            timeout = std::min<int>(timeout, now >= settleAt_ ? 0 : static_cast<int>(settleAt_ - now));
        }
        pollfd waits[2] = {{wake_, POLLIN, 0}, {connection, POLLIN, 0}};
        ::poll(waits, 2, timeout);
        if (waits[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        }
    }
    void Wake() override {
        if (connection_.load() >= 0 && wake_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
            return;
        }
        SDL_Event event{};
        event.type = wakeEvent_.load();
        SDL_PushEvent(&event);
    }

    void Register(Uint32 id, SdlWindow* window, SDL_Window* native) {
        if (wakeEvent_.load() == 0) wakeEvent_ = SDL_RegisterEvents(1);
        // Every SDL window of the process shares SDL's one X connection.
        if (connection_.load() < 0) {
            display_ = XDisplayOf(native);
            connection_ = XConnectionOf(native);
        }
        windows_[id] = window;
    }
    void Unregister(Uint32 id) { windows_.erase(id); }
    // The loop thread's windows, oldest first.
    std::vector<SdlWindow*> InOrder() const {
        std::vector<SdlWindow*> windows;
        for (const auto& [id, window] : windows_) windows.push_back(window);
        return windows;
    }
    bool Empty() const { return windows_.empty(); }

private:
    // How long SDL settles what it read (its focus changes wait 200 ms), and the longest the X
    // connection goes unpumped (SDL's own periodic work, the screen saver's reset among it).
    static constexpr Uint64 kSettleMs = 250;
    static constexpr Uint64 kPumpAtLeastMs = 1000;

    // Loop thread.
    bool PumpWanted() {
        const Uint64 now = SDL_GetTicks64();
        bool traffic = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XEventsAlreadyQueued(display_.load()) > 0;
        if (!traffic) {
            pollfd readable{connection_.load(), POLLIN, 0};
            traffic = ::poll(&readable, 1, 0) > 0;
        }
        if (traffic) {
            settling_ = true;
            settleAt_ = now + kSettleMs;
        } else if (settling_ && now >= settleAt_) {
            settling_ = false;
        } else if (now - lastPump_ < kPumpAtLeastMs) {
            return false;
        }
        lastPump_ = now;
        return true;
    }
    void Handle(const SDL_Event& event);
    SdlWindow* Find(Uint32 id) const {
        const auto found = windows_.find(id);
        return found == windows_.end() ? nullptr : found->second;
    }

    std::map<Uint32, SdlWindow*> windows_;
    const int wake_;
    std::atomic<int> connection_{-1};
    std::atomic<void*> display_{nullptr};
    // Loop thread: a pump is owed at settleAt_; the last pump's time.
    bool settling_ = false;
    Uint64 settleAt_ = 0;
    Uint64 lastPump_ = 0;
    std::atomic<Uint32> wakeEvent_{0};
};

std::atomic<uint64_t> presents{0};

SdlEvents& Events() {
    // Left for the process's end: posting threads may outlive every static.
    static SdlEvents& events = *new SdlEvents;
    return events;
}

class SdlWindow : public Window {
public:
    SdlWindow(MessageLoop& loop, const FormWindowStyle& style) : Window(loop) {
        EnsureVideo();
        // The window system reads these only when the window is made.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (style.AlwaysOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (style.SkipTaskbar) flags |= SDL_WINDOW_SKIP_TASKBAR;
        // Only a window made shaped takes a shape; where the system has none it is an ordinary one.
        if (style.Shaped) {
            window_ = SDL_CreateShapedWindow("", 0, 0, 1, 1, flags | SDL_WINDOW_BORDERLESS);
            if (window_)
                shaped_ = true;
            else
                DebugOutput(std::string("No shaped window, a rectangular one instead: ") + SDL_GetError());
        }
        if (!window_) window_ = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, flags);
        if (!window_) throw std::runtime_error(std::string("Cannot make a window: ") + SDL_GetError());
        const Uint32 made = SDL_GetWindowFlags(window_);
        alwaysOnTop_ = (made & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
        skipTaskbar_ = (made & SDL_WINDOW_SKIP_TASKBAR) != 0;
        takesNoFocus_ = style.TakesNoFocus;
        if (takesNoFocus_) RefuseFocus(window_);
        SDL_GetWindowPosition(window_, &origin_.X, &origin_.Y);
        id_ = SDL_GetWindowID(window_);
        Events().Register(id_, this, window_);
        loop.SetEventSource(&Events());
        // Typed characters always reached the system's windows: text input stays on.
        SDL_StartTextInput();
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        ClientResized(w, h);
    }
    ~SdlWindow() override {
        Events().Unregister(id_);
        // Gone from the screen before the owner takes the focus back.
        if (visible_) {
            visible_ = false;
            SDL_HideWindow(window_);
            HandFocusToOwner();
        }
        if (Events().Empty()) Loop().SetEventSource(nullptr);
        for (auto& [handle, cursor] : cursors_) SDL_FreeCursor(cursor);
        for (auto& [shape, cursor] : systemCursors_) SDL_FreeCursor(cursor);
        SDL_DestroyWindow(window_);
    }

    void SetCaption(std::string_view gbk) override {
        caption_ = gbk;
        SDL_SetWindowTitle(window_, GbkToUtf8(gbk).c_str());
    }
    void SetClientSize(int32_t width, int32_t height) override {
        SDL_SetWindowSize(window_, std::max(width, 1), std::max(height, 1));
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        ClientResized(w, h);
        FollowCursorScale();
        // On X SDL raises a window of a fixed size each time it sizes it (to the same size too).
        if (visible_) RaiseOwnedWindows();
    }
    void Show() override {
        SDL_ShowWindow(window_);
        visible_ = true;
        RaiseOwnedWindows();
    }
    void Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const std::vector<TRect>& rects) override {
        // Fetched each time: a resize replaces the window's surface.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        const PictureFit fit = Fit();
        if (!fit.Identity() && (surface->w != clientWidth_ || surface->h != clientHeight_)) {
            // SDL's surface is of a size not told yet: everything is drawn again at that size.
            ClientResized(surface->w, surface->h);
            return;
        }
        std::vector<TRect> bars;
        const std::vector<TRect> changed = ScaledPresentRects(rects, width, height, bars);
        const bool direct =
            surface->format->BytesPerPixel == 4 &&
            (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888);
        std::vector<SDL_Rect> shown;
        for (const TRect& r : changed) {
            if (r.Right > surface->w || r.Bottom > surface->h) continue;
            auto* target = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(r.Top) * surface->pitch +
                           static_cast<size_t>(r.Left) * surface->format->BytesPerPixel;
            if (fit.Identity()) {
                const uint32_t* source = pixels + static_cast<size_t>(r.Top) * pitch + r.Left;
                if (direct) {
                    for (int32_t y = 0; y < r.Height(); ++y)
                        std::memcpy(target + static_cast<size_t>(y) * surface->pitch,
                                    source + static_cast<size_t>(y) * pitch, static_cast<size_t>(r.Width()) * 4);
                } else {
                    SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, source, pitch * 4,
                                      surface->format->format, target, surface->pitch);
                }
            } else if (direct) {
                scaler_.Draw(fit, pixels, pitch, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4, r);
            } else {
                // Scaled in our pixels first, then converted to the surface's.
                scaled_.resize(static_cast<size_t>(clientWidth_) * clientHeight_);
                scaler_.Draw(fit, pixels, pitch, scaled_.data(), clientWidth_, r);
                SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888,
                                  scaled_.data() + static_cast<size_t>(r.Top) * clientWidth_ + r.Left, clientWidth_ * 4,
                                  surface->format->format, target, surface->pitch);
            }
            shown.push_back(SDL_Rect{r.Left, r.Top, r.Width(), r.Height()});
        }
        for (const TRect& bar : bars) {
            SDL_Rect rect{bar.Left, bar.Top, bar.Width(), bar.Height()};
            SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, 0, 0, 0));
            shown.push_back(rect);
        }
        if (shown.empty()) return;
        SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
        ++presents;
    }
    void Flash() override {
        Window::Flash();
        if (window_ != nullptr) SDL_FlashWindow(window_, SDL_FLASH_UNTIL_FOCUSED);
    }
    void SetFocus() override {
        if (takesNoFocus_) return;
        FocusAsked();
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        RaiseOwnedWindows();
    }
    void StartTextInput() override { SDL_StartTextInput(); }
    void StopTextInput() override { SDL_StopTextInput(); }
    void SetCursor(int32_t id) override {
        cursor_ = id;
        const CursorShape shape = ResolveCursor(id);
        SDL_Cursor* cursor = nullptr;
        if (shape.Custom) cursor = CustomCursor(shape.Custom);
        if (!cursor) cursor = SystemCursor(shape.System);
        if (cursor) SDL_SetCursor(cursor);
    }
    TPoint CursorPos() override {
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        return Fit().ClientToPicture(TPoint{gx - wx, gy - wy});
    }
    void SetClipboardText(std::string_view gbk) override { SDL_SetClipboardText(GbkToUtf8(gbk).c_str()); }
    std::string ClipboardText() override {
        char* text = SDL_GetClipboardText();
        std::string result = text ? Utf8ToGbk(text) : std::string();
        SDL_free(text);
        return result;
    }
    void* NativeWindow() override { return window_; }

    void SetBorderless(bool value) override {
        borderless_ = value;
        SDL_SetWindowBordered(window_, value ? SDL_FALSE : SDL_TRUE);
    }
    void SetSingleBorder() override {
        borderless_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_FALSE);
        resizable_ = false;
    }
    void SetResizable(bool value) override {
        Window::SetResizable(value);
        if (value) SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, value ? SDL_TRUE : SDL_FALSE);
    }
    // The window system answers with a size change and a maximised or restored event.
    // Without a window manager nothing maximises a window, and SDL would still call it maximised.
    void Maximize() override {
        if (!WindowManagerRuns(window_)) return;
        maximized_ = true;
        SDL_MaximizeWindow(window_);
    }
    void ShowNormal() override {
        maximized_ = false;
        SDL_RestoreWindow(window_);
    }
    void Minimize() override {
        minimized_ = true;
        SDL_MinimizeWindow(window_);
    }
    void Restore() override {
        minimized_ = false;
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
        RaiseOwnedWindows();
    }
    void Hide() override {
        const bool shown = visible_;
        visible_ = false;
        SDL_HideWindow(window_);
        if (shown) HandFocusToOwner();
    }
    void SetOwner(Window* owner) override {
        owner_ = owner;
        auto* native = owner ? static_cast<SDL_Window*>(owner->NativeWindow()) : nullptr;
        // Window systems without the hint keep the window where it is.
        if (native) SDL_SetWindowModalFor(window_, native);
    }
    void SetPosition(int32_t left, int32_t top) override {
        left_ = left;
        top_ = top;
        // SDL puts the client area at the asked place by subtracting the frame it knows, which it
        // learns from an event only some time after the window is first shown; until then the window
        // manager takes the asked place for the frame's corner, so the frame it reports is taken off.
        int t = 0, l = 0, b = 0, r = 0;
        const bool sdlKnowsFrame = SDL_GetWindowBordersSize(window_, &t, &l, &b, &r) == 0 && (t | l | b | r) != 0;
        if (!borderless_ && !sdlKnowsFrame && QueryFrameExtents(window_, l, t, r, b) && (t | l | b | r) != 0)
            SDL_SetWindowPosition(window_, left - l, top - t);
        else
            SDL_SetWindowPosition(window_, left, top);
        // SDL waits for the move a while and keeps where the window system put the window.
        SDL_GetWindowPosition(window_, &origin_.X, &origin_.Y);
    }
    TPoint ClientOrigin() override { return origin_; }
    TRect FrameExtents() override {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (borderless_) return TRect{};
        // SDL learns the frame only from events it has not always read yet (right after the window
        // is first shown); the window manager's own record of it is there from the framing on.
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right) != 0)
            return TRect{left, top, right, bottom};
        if (QueryFrameExtents(window_, left, top, right, bottom)) return TRect{left, top, right, bottom};
        return TRect{};
    }
    void SetShape(const std::vector<TRect>& rects) override {
        shape_ = rects;
        if (rects.empty()) return;
        if (!shaped_) {
            DebugOutput("The window cannot be shaped: it stays rectangular");
            return;
        }
        const int w = std::max(clientWidth_, 1), h = std::max(clientHeight_, 1);
        SDL_Surface* mask = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!mask) return;
        SDL_FillRect(mask, nullptr, 0x00000000);
        for (const TRect& r : rects) {
            SDL_Rect part{r.Left, r.Top, r.Width(), r.Height()};
            SDL_FillRect(mask, &part, 0xFFFFFFFF);
        }
        SDL_WindowShapeMode mode{};
        mode.mode = ShapeModeBinarizeAlpha;
        mode.parameters.binarizationCutoff = 1;
        if (SDL_SetWindowShape(window_, mask, &mode) != 0)
            DebugOutput(std::string("The window cannot be shaped: ") + SDL_GetError());
        SDL_FreeSurface(mask);
    }
    TPoint GlobalCursorPos() override {
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        return TPoint{gx, gy};
    }

    void HandleEvent(const SDL_Event& event) {
        switch (event.type) {
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        ClientResized(event.window.data1, event.window.data2);
                        FollowCursorScale();
                        break;
                    // From the window system's configure events: a manager's frame that came or
                    // went, the player's drag of it.
                    case SDL_WINDOWEVENT_MOVED: origin_ = TPoint{event.window.data1, event.window.data2}; break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        barsDue_ = true;
                        Invalidate();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: FocusChanged(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: FocusChanged(false); break;
                    case SDL_WINDOWEVENT_LEAVE: Input().MouseLeft(); break;
                    // The window system's own minimise box and task-bar clicks.
                    case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                    case SDL_WINDOWEVENT_RESTORED:
                        minimized_ = false;
                        maximized_ = false;
                        break;
                    case SDL_WINDOWEVENT_MAXIMIZED: maximized_ = true; break;
                    case SDL_WINDOWEVENT_CLOSE: Loop().PostInput(Handle(), WM_CLOSE, 0, 0); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (const uint16_t vk = VirtualKey(event.key.keysym.sym)) {
                    const uint8_t modifiers = Modifiers(event.key.keysym.mod);
                    if (event.type == SDL_KEYDOWN)
                        Input().KeyDown(vk, modifiers);
                    else
                        Input().KeyUp(vk, modifiers);
                }
                break;
            case SDL_TEXTINPUT: Input().Text(event.text.text, CurrentModifiers()); break;
            case SDL_MOUSEMOTION: Input().MouseMove(event.motion.x, event.motion.y, CurrentModifiers()); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButtonKind button = MouseButtonKind::Left;
                if (event.button.button == SDL_BUTTON_RIGHT)
                    button = MouseButtonKind::Right;
                else if (event.button.button == SDL_BUTTON_MIDDLE)
                    button = MouseButtonKind::Middle;
                else if (event.button.button != SDL_BUTTON_LEFT)
                    break;
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                Input().MouseButton(button, down, event.button.x, event.button.y, CurrentModifiers(),
                                    event.button.clicks);
                SDL_CaptureMouse(Input().Captured() ? SDL_TRUE : SDL_FALSE);
                break;
            }
            default: break;
        }
    }

private:
    // A window raised goes above its own boxes, dialogs and guide. A window manager puts those back
    // above it (they are transient for it); on a display without one they are raised again after
    // it here, oldest first, without taking the focus the raised window was given.
    void RaiseOwnedWindows() {
        for (SdlWindow* other : Events().InOrder())
            if (other != this && other->Visible() && other->OwnedBy(*this)) RaiseWithoutFocus(other->window_);
    }
    bool OwnedBy(const Window& window) const {
        // Bounded: an owner chain is never longer than the windows there are.
        int steps = 0;
        for (const Window* owner = owner_; owner != nullptr && steps < 64; owner = owner->Owner(), ++steps)
            if (owner == &window) return true;
        return false;
    }

    // The game's cursors are part of its picture: they scale with it (made again at a new scale).
    void FollowCursorScale() {
        const double scale = Fit().Scale();
        if (scale == cursorScale_) return;
        cursorScale_ = scale;
        if (cursors_.empty()) return;
        for (auto& [handle, cursor] : cursors_) SDL_FreeCursor(cursor);
        cursors_.clear();
        SetCursor(cursor_);
    }
    SDL_Cursor* CustomCursor(CursorHandle handle) {
        if (const auto found = cursors_.find(handle); found != cursors_.end()) return found->second;
        const CursorImage* image = CursorImageOf(handle);
        if (!image || image->Width <= 0 || image->Height <= 0) return nullptr;
        const double scale = cursorScale_ > 0 ? cursorScale_ : 1.0;
        const int32_t width = std::max(1, static_cast<int32_t>(image->Width * scale + 0.5));
        const int32_t height = std::max(1, static_cast<int32_t>(image->Height * scale + 0.5));
        std::vector<uint32_t> pixels =
            (width == image->Width && height == image->Height)
                ? image->Pixels
                : ScaleImage(image->Pixels.data(), image->Width, image->Height, width, height);
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return nullptr;
        SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(image->HotX * scale),
                                                   static_cast<int>(image->HotY * scale));
        SDL_FreeSurface(surface);
        if (cursor) cursors_[handle] = cursor;
        return cursor;
    }
    SDL_Cursor* SystemCursor(SystemCursorShape shape) {
        if (const auto found = systemCursors_.find(shape); found != systemCursors_.end()) return found->second;
        const SDL_SystemCursor id = shape == SystemCursorShape::IBeam  ? SDL_SYSTEM_CURSOR_IBEAM
                                    : shape == SystemCursorShape::Hand ? SDL_SYSTEM_CURSOR_HAND
                                                                       : SDL_SYSTEM_CURSOR_ARROW;
        SDL_Cursor* cursor = SDL_CreateSystemCursor(id);
        if (cursor) systemCursors_[shape] = cursor;
        return cursor;
    }

    SDL_Window* window_ = nullptr;
    bool shaped_ = false;
    PictureScaler scaler_;
    std::vector<uint32_t> scaled_;  // a scaled picture for a surface of another pixel format
    double cursorScale_ = 1.0;
    Uint32 id_ = 0;
    TPoint origin_;  // the client area's corner, as the window system last reported it
    std::map<CursorHandle, SDL_Cursor*> cursors_;
    std::map<SystemCursorShape, SDL_Cursor*> systemCursors_;
};

void SdlEvents::Handle(const SDL_Event& event) {
    Uint32 id = 0;
    switch (event.type) {
        case SDL_WINDOWEVENT: id = event.window.windowID; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: id = event.key.windowID; break;
        case SDL_TEXTINPUT: id = event.text.windowID; break;
        case SDL_MOUSEMOTION: id = event.motion.windowID; break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
        default: return;  // wake-ups and what no window needs
    }
    SdlWindow* window = Find(id);
    // Keyboard events without a window go to the one with the focus, as they do on the system.
    if (!window && windows_.size() == 1) window = windows_.begin()->second;
    if (window) window->HandleEvent(event);
}

class SdlDisplayModes : public DisplayModes {
public:
    bool Mode(int32_t index, DisplayMode& mode) override {
        EnsureVideo();
        SDL_DisplayMode sdl{};
        if (index < 0 || index >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, index, &sdl) != 0) return false;
        mode = Convert(sdl);
        return true;
    }
    DisplayMode Desktop() override {
        EnsureVideo();
        SDL_DisplayMode sdl{};
        if (SDL_GetDesktopDisplayMode(0, &sdl) != 0) return DisplayMode{};
        return Convert(sdl);
    }
    bool EnterFullScreen(Window& window, int32_t width, int32_t height, int32_t bitsPerPixel) override {
        auto* native = static_cast<SDL_Window*>(window.NativeWindow());
        if (!native) return false;
        SDL_DisplayMode mode{};
        mode.format = bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        mode.w = width;
        mode.h = height;
        const WindowPlace before = PlaceOf(native);
        if (SDL_SetWindowDisplayMode(native, &mode) != 0) return false;
        if (SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN) != 0) return false;
        if (FullScreenGranted(native, width, height)) return true;
        // SDL believes the window fills the display; the window system knows better. Back to the
        // window as it was, with SDL's idea of its size (the picture's and the mouse's) the real one.
        DebugOutput("Full screen at " + std::to_string(width) + "x" + std::to_string(height) +
                    " was not granted by the display or the window system");
        PutBack(native, before);
        return false;
    }
    bool EnterDesktopFullScreen(Window& window) override {
        auto* native = static_cast<SDL_Window*>(window.NativeWindow());
        if (!native) return false;
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(native), 0), &display) != 0) return false;
        const WindowPlace before = PlaceOf(native);
        if (SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 &&
            FullScreenGranted(native, display.w, display.h))
            return true;
        // Without a window manager to grant it the window covers the display itself: no frame,
        // at the display's corner and size.
        SDL_SetWindowFullscreen(native, 0);
        window.SetBorderless(true);
        window.SetPosition(display.x, display.y);
        window.SetClientSize(display.w, display.h);
        if (FullScreenGranted(native, display.w, display.h)) return true;
        DebugOutput("Full screen over the desktop was not granted by the window system");
        PutBack(native, before);
        return false;
    }
    void LeaveFullScreen(Window& window) override {
        if (auto* native = static_cast<SDL_Window*>(window.NativeWindow())) SDL_SetWindowFullscreen(native, 0);
    }
    // SDL changes modes only for a full-screen window.
    bool SetMode(const DisplayMode&) override { return false; }

private:
    struct WindowPlace {
        int Left = 0, Top = 0, Width = 0, Height = 0;
    };
    static WindowPlace PlaceOf(SDL_Window* native) {
        WindowPlace place;
        SDL_GetWindowPosition(native, &place.Left, &place.Top);
        SDL_GetWindowSize(native, &place.Width, &place.Height);
        NativeGeometry g;
        if (QueryNativeGeometry(native, g)) place = WindowPlace{g.Left, g.Top, g.Width, g.Height};
        return place;
    }
    static void PutBack(SDL_Window* native, const WindowPlace& place) {
        SDL_SetWindowFullscreen(native, 0);
        SDL_SetWindowSize(native, std::max(place.Width, 1), std::max(place.Height, 1));
        SDL_SetWindowPosition(native, place.Left, place.Top);
    }
    // The window system's own answer, which comes a little later with a window manager: the display
    // at the size and the window covering it.
    static bool FullScreenGranted(SDL_Window* native, int32_t width, int32_t height) {
        const Uint64 deadline = SDL_GetTicks64() + kFullScreenSettleMs;
        for (;;) {
            NativeGeometry g;
            if (!QueryNativeGeometry(native, g)) {
                // No way to ask: SDL's word, the display's current mode and the window's size.
                SDL_DisplayMode current{};
                int w = 0, h = 0;
                SDL_GetWindowSize(native, &w, &h);
                return SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(native), &current) == 0 &&
                       current.w == width && current.h == height && w == width && h == height;
            }
            if (g.DisplayWidth == width && g.DisplayHeight == height && g.Left <= 0 && g.Top <= 0 &&
                g.Left + g.Width >= width && g.Top + g.Height >= height)
                return true;
            if (SDL_GetTicks64() >= deadline) return false;
            SDL_Delay(kFullScreenPollMs);
        }
    }

    static DisplayMode Convert(const SDL_DisplayMode& sdl) {
        // An X desktop's 24-bit depth in 4-byte pixels reads as 32, as the system's did.
        return DisplayMode{sdl.w, sdl.h, static_cast<int32_t>(SDL_BYTESPERPIXEL(sdl.format)) * 8, sdl.refresh_rate};
    }
};

}  // namespace

std::unique_ptr<Window> CreateSdlWindow(MessageLoop& loop, bool shaped) {
    FormWindowStyle style;
    style.Shaped = shaped;
    return CreateSdlWindow(loop, style);
}

std::unique_ptr<Window> CreateSdlWindow(MessageLoop& loop, const FormWindowStyle& style) {
    return std::make_unique<SdlWindow>(loop, style);
}

uint64_t SdlPresentCount() { return presents.load(); }

DisplayExtent SdlDisplaySize() {
    EnsureVideo();
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0) return DisplayExtent{};
    return DisplayExtent{bounds.w, bounds.h};
}

bool SdlDisplayAvailable() {
    try {
        EnsureVideo();
    } catch (const std::exception&) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string name = driver;
    return name != "offscreen" && name != "dummy" && SDL_GetNumVideoDisplays() > 0;
}

DisplayModes& SystemDisplayModes() {
    static SdlDisplayModes modes;
    return modes;
}

}  // namespace morvek::platform
