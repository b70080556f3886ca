/*
 * Turns a window's raw input into queued system messages and gives every top-level window its
 * shared base and a headless implementation. InputTranslator posts key, text and mouse messages to
 * the window's loop queue, which hands them back to Window::Procedure. Procedure drops input for
 * windows under a modal one, then calls the client and the form. Process-wide state joins the
 * windows: the live-window list (under a mutex) lets a closing window hand its owned windows on, a
 * loop-thread modal stack gates input, and an atomic focus holder decides who passes focus to an
 * owner. The backend flag then picks SDL windows or NullWindows, which draw into a front buffer
 * and log presents and invalidations.
 */
#include "platform/Window.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/CodePage.h"
#include "platform/Input.h"
#include "platform/Replaceable.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

// Past twice the bound, the oldest entries go down to the bound: amortised, a push stays O(1).
template <typename T>
void TrimLog(std::vector<T>& log) {
    // With kMaxLogEntries at 1024 the log grows to 2048 untouched. The push that makes 2049 erases
    // the oldest 1025 and leaves the newest 1024.
    if (log.size() <= 2 * NullWindow::kMaxLogEntries) return;
    log.erase(log.begin(), log.end() - static_cast<std::ptrdiff_t>(NullWindow::kMaxLogEntries));
}

std::atomic<WindowBackend> currentBackend{WindowBackend::Null};
Replaceable<NullWindowMaker> nullWindowMaker;
std::atomic<int32_t> nullDisplayWidth{1024};
std::atomic<int32_t> nullDisplayHeight{768};
TPoint nullGlobalCursor;

// The modal windows, oldest first (loop thread only).
std::vector<Window*>& ModalStack() {
    // A function-local static is built on first use, so no other static's initialisation order
    // matters.
    static std::vector<Window*> stack;
    return stack;
}

// Every window of the process, so that one that goes can find the windows it owns.
std::mutex liveWindowsMutex;
// Each Window adds itself in its constructor and removes itself in its destructor, both under
// liveWindowsMutex.
std::vector<Window*>& LiveWindows() {
    static std::vector<Window*> windows;
    return windows;
}
// The window that asked for the keyboard focus or reported it last, while it holds it.
std::atomic<Window*> focusHolder{nullptr};

// Only key, character and mouse messages count here. WM_CLOSE, WM_SIZE, focus, paint and
// CM_MOUSELEAVE still reach a window that sits under a modal one.
bool IsInputMessage(uint32_t msg) {
    return (msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP) || msg == WM_IME_CHAR ||
           (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == CM_MOUSEENTER;
}

// Bit 0 is a repeat count of one; the modifier flags are ORed above it.
intptr_t KeyLParam(uint8_t modifiers) {
    return 1 | ((modifiers & kShiftBitShift) ? kKeyShift : 0) | ((modifiers & kShiftBitCtrl) ? kKeyCtrl : 0) |
           ((modifiers & kShiftBitAlt) ? kKeyAlt : 0);
}

uintptr_t ButtonBit(MouseButtonKind button) {
    switch (button) {
        case MouseButtonKind::Left: return MK_LBUTTON;
        case MouseButtonKind::Right: return MK_RBUTTON;
        case MouseButtonKind::Middle: return MK_MBUTTON;
    }
    // A value outside the enum holds no button bit.
    return 0;
}

// Decodes one UTF-8 sequence at text[at]; false for a malformed, overlong or surrogate one.
bool DecodeUtf8(std::string_view text, size_t& at, char32_t& out) {
    // The caller guarantees at < text.size(); only the continuation bytes are checked against the
    // end.
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        out = lead;
        ++at;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return false;
    }
    // A sequence cut short by the end of the text is rejected before any byte past it is read.
    if (text.size() - at < length) return false;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        value = value << 6 | (next & 0x3F);
    }
    // Indexed by length, this is the smallest value each length may carry. For example, C0 80
    // decodes to 0, which is below 0x80, so it is rejected as overlong. C3 A9 gives 3 << 6 | 0x29
    // = 0xE9, which is accepted, and at advances by 2.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    out = value;
    at += length;
    return true;
}

}  // namespace

// ---- the translator ----

void InputTranslator::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    window_.Loop().PostInput(window_.Handle(), msg, wParam, lParam);
}

void InputTranslator::KeyDown(uint16_t virtualKey, uint8_t modifiers) {
    // The application sees every key-down first; a shortcut it takes never reaches the window.
    TShiftState shift;
    if (modifiers & kShiftBitShift) shift.Include(ssShift);
    if (modifiers & kShiftBitAlt) shift.Include(ssAlt);
    if (modifiers & kShiftBitCtrl) shift.Include(ssCtrl);
    // The posted lParam and the shift state are built from the same modifier bits.
    if (ApplicationShortCut(virtualKey, shift)) return;
    Post(WM_KEYDOWN, virtualKey, KeyLParam(modifiers));
    // The characters the system's TranslateMessage made from a key rather than from typed text.
    if (modifiers & kShiftBitAlt) return;
    uint16_t character = 0;
    // These virtual-key codes equal their ASCII control characters, so the key code itself is
    // posted as the character.
    if (virtualKey == VK_BACK || virtualKey == VK_TAB || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE)
        character = virtualKey;
    else if ((modifiers & kShiftBitCtrl) && virtualKey >= 'A' && virtualKey <= 'Z')
        character = static_cast<uint16_t>(virtualKey - 'A' + 1);
    if (character) Post(WM_CHAR, character, KeyLParam(modifiers));
}

void InputTranslator::KeyUp(uint16_t virtualKey, uint8_t modifiers) {
    // Bits 30 and 31 set mark the key as previously down and now released, as the system's
    // WM_KEYUP carries them.
    Post(WM_KEYUP, virtualKey, KeyLParam(modifiers) | intptr_t{3} << 30);
}

void InputTranslator::Text(std::string_view utf8, uint8_t modifiers) {
    // Alt-typed text was the system's WM_SYSCHAR, which the controls never saw as characters.
    if (modifiers & kShiftBitAlt) return;
    size_t at = 0;
    std::vector<char32_t> characters;
    // Every character is decoded before anything is posted, so a bad sequence at the end also
    // drops the valid characters before it.
    while (at < utf8.size()) {
        char32_t character = 0;
        if (!DecodeUtf8(utf8, at, character)) return;  // invalid UTF-8: the whole text is dropped
        characters.push_back(character);
    }
    for (const char32_t character : characters) {
        // Control characters and DEL are skipped here because KeyDown already posts the ones the
        // system would make from keys.
        if (character < 0x20 || character == 0x7F) continue;
        const std::string gbk = Utf32ToGbk(std::u32string_view(&character, 1));
        if (gbk.size() == 1 && gbk[0] == '?' && character != U'?') continue;  // not in GBK
        // One GBK byte goes as WM_CHAR. Two bytes go as one WM_IME_CHAR with the lead byte in the
        // high half; bytes B0 A1, for example, give 0xB0A1. Other lengths post nothing.
        if (gbk.size() == 1)
            Post(WM_CHAR, static_cast<uint8_t>(gbk[0]), 1);
        else if (gbk.size() == 2)
            Post(WM_IME_CHAR, static_cast<uintptr_t>(static_cast<uint8_t>(gbk[0]) << 8 | static_cast<uint8_t>(gbk[1])),
                 1);
    }
}

// The held buttons always ride along, so a move while dragging reports them.
uintptr_t InputTranslator::MouseWParam(uint8_t modifiers) const {
    return buttons_ | ((modifiers & kShiftBitShift) ? MK_SHIFT : 0) | ((modifiers & kShiftBitCtrl) ? MK_CONTROL : 0) |
           ((modifiers & kShiftBitAlt) ? kMkAlt : 0);
}

void InputTranslator::Enter() {
    // CM_MOUSEENTER is posted once per entry; MouseLeft resets inside_.
    if (inside_) return;
    inside_ = true;
    Post(CM_MOUSEENTER, 0, 0);
}

bool InputTranslator::ToPicture(int32_t& x, int32_t& y) const {
    // A point in a bar beside a scaled picture lies outside the picture, as outside the window.
    const TPoint picture = window_.Fit().ClientToPicture(TPoint{x, y});
    x = picture.X;
    y = picture.Y;
    // Coordinates are changed even when the point is off the picture, so captured messages carry
    // out-of-picture (possibly negative) positions.
    return x >= 0 && y >= 0 && x < window_.PictureWidth() && y < window_.PictureHeight();
}

void InputTranslator::MouseButton(MouseButtonKind button, bool down, int32_t x, int32_t y, uint8_t modifiers,
                                  int32_t clicks) {
    const bool inClient = ToPicture(x, y);
    static constexpr uint32_t kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr uint32_t kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static constexpr uint32_t kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    // The enum order Left, Right, Middle matches the three tables.
    const auto index = static_cast<size_t>(button);
    if (down) {
        // A press outside the client belongs to another window; only a held button captures.
        if (!inClient && buttons_ == 0) return;
        Enter();
        buttons_ |= ButtonBit(button);
        // Example: a press with clicks 1 stores 1 and posts a plain down. Clicks 2 then finds 1,
        // posts a double click and stores 0. Clicks 3 finds 0, not 2, so it is a plain press that
        // stores 3. A first press here with clicks 2 also finds 0 and stays plain.
        const bool twice = clicks >= 2 && singleClicks_[index] == clicks - 1;
        singleClicks_[index] = twice ? 0 : clicks;
        Post(twice ? kDouble[index] : kDown[index], MouseWParam(modifiers), MakeMouseLParam(x, y));
        return;
    }
    // A release whose press was never posted here, for instance one that began outside, is
    // ignored.
    if (!(buttons_ & ButtonBit(button))) return;
    buttons_ &= ~ButtonBit(button);
    Post(kUp[index], MouseWParam(modifiers), MakeMouseLParam(x, y));
    // Releasing the last button outside ends the capture, so the deferred leave is sent now.
    if (buttons_ == 0 && !inClient) MouseLeft();
}

void InputTranslator::MouseMove(int32_t x, int32_t y, uint8_t modifiers) {
    const bool inClient = ToPicture(x, y);
    // Outside with no button held, no move is posted; while captured, moves outside are still
    // posted.
    if (!inClient && buttons_ == 0) {
        MouseLeft();
        return;
    }
    if (inClient) Enter();
    Post(WM_MOUSEMOVE, MouseWParam(modifiers), MakeMouseLParam(x, y));
}

void InputTranslator::MouseLeft() {
    // While captured the pointer still belongs to the window.
    if (!inside_ || buttons_ != 0) return;
    inside_ = false;
    Post(CM_MOUSELEAVE, 0, 0);
}

// ---- the window ----

Window::Window(MessageLoop& loop) : loop_(loop) {
    // The loop calls back through this closure with this window's messages until DestroyWindow in
    // the destructor.
    handle_ = loop_.CreateWindow([this](Message& message) { Procedure(message); });
    const std::lock_guard lock(liveWindowsMutex);
    LiveWindows().push_back(this);
}

Window::~Window() {
    // The window leaves the modal stack first, so ModalWindow never returns a destroyed window.
    EndModal();
    if (visible_) {
        visible_ = false;
        // The focus is handed on while owner_ is still set.
        HandFocusToOwner();
    }
    Window* self = this;
    // The holder is cleared only when it is this window; another window's claim stays.
    focusHolder.compare_exchange_strong(self, nullptr);
    std::vector<Window*> owned;
    {
        const std::lock_guard lock(liveWindowsMutex);
        auto& windows = LiveWindows();
        // Owned windows are gathered under the lock but re-owned after it, since SetOwner is
        // virtual.
        windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
        for (Window* window : windows)
            if (window->owner_ == this) owned.push_back(window);
    }
    // They stay above the window this one was kept above.
    for (Window* window : owned) window->SetOwner(owner_);
    loop_.DestroyWindow(handle_);
}

void Window::FocusAsked() { focusHolder.store(this); }

void Window::HandFocusToOwner() {
    // The owner gets the focus only if it is shown, not minimised, and this window holds the
    // focus.
    if (owner_ == nullptr || !owner_->Visible() || owner_->Minimized() || focusHolder.load() != this) return;
    owner_->SetFocus();
}

void Window::BeginModal() {
    if (modal_) return;
    modal_ = true;
    ModalStack().push_back(this);
}

void Window::EndModal() {
    if (!modal_) return;
    modal_ = false;
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}

Window* Window::ModalWindow() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

bool Window::TakesInput() const {
    const Window* modal = ModalWindow();
    if (modal == nullptr) return true;
    // The owner chain has no loop: an owner that goes hands its windows to its own owner.
    for (const Window* window = this; window != nullptr; window = window->owner_)
        if (window == modal) return true;
    return false;
}

void Window::RequestClose() { loop_.PostInput(handle_, WM_CLOSE, 0, 0); }

void Window::Procedure(Message& message) {
    // The local copies keep both callables alive for this call even if a handler destroys the
    // window.
    const std::shared_ptr<WindowProcedure> client = client_;
    const std::shared_ptr<WindowProcedure> form = form_;
    if (message.Msg != WM_PAINT) {
        // Input meant for a window under a modal one is dropped, as the system disables them.
        if (IsInputMessage(message.Msg) && !TakesInput()) return;
        if (*client) (*client)(message);
        if (*form) (*form)(message);
        return;
    }
    // invalid_ is emptied before the client paints, so invalidations made during the paint build
    // the next WM_PAINT.
    updateRegion_ = std::move(invalid_);
    invalid_.Clear();
    struct Validate {
        Region& region;
        // The update region is empty again once the paint returns, also when the client throws.
        ~Validate() { region.Clear(); }
    } validate{updateRegion_};
    if (!updateRegion_.IsEmpty() && *client) (*client)(message);
}

void Window::Invalidate() { Invalidate(TRect{0, 0, PictureWidth(), PictureHeight()}); }

void Window::Invalidate(const TRect& rect) {
    const TRect clipped = rect.Intersected({0, 0, PictureWidth(), PictureHeight()});
    // A rectangle wholly off the picture neither logs nor schedules a paint.
    if (clipped.IsEmpty()) return;
    invalid_.AddRect(clipped);
    Invalidated(clipped);
    loop_.SetPaintPending(handle_, true);
}

void Window::ClientResized(int32_t width, int32_t height) {
    // Negative sizes become 0, and an unchanged size does nothing.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == clientWidth_ && height == clientHeight_) return;
    clientWidth_ = width;
    clientHeight_ = height;
    barsDue_ = true;
    // Without a picture size the picture is the client, so parts of the old invalid region beyond
    // the new client are cut away.
    invalid_.Intersect(TRect{0, 0, PictureWidth(), PictureHeight()});
    loop_.PostInput(handle_, WM_SIZE, 0, MakeSizeLParam(width, height));
    Invalidate();
}

void Window::SetPictureSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == pictureWidth_ && height == pictureHeight_) return;
    pictureWidth_ = width;
    pictureHeight_ = height;
    barsDue_ = true;
    invalid_.Intersect(TRect{0, 0, PictureWidth(), PictureHeight()});
    // The client follows the picture's size as it follows a new client size.
    loop_.PostInput(handle_, WM_SIZE, 0, MakeSizeLParam(clientWidth_, clientHeight_));
    Invalidate();
}

TPoint Window::PictureToDisplay(TPoint picture) {
    const TPoint origin = ClientOrigin();
    const TPoint client = Fit().PictureToClient(picture);
    // The client origin from the window system plus the picture point's scaled place in the
    // client; for example, origin (100, 50) and client point (20, 10) give (120, 60).
    return TPoint{origin.X + client.X, origin.Y + client.Y};
}

std::vector<TRect> Window::ScaledPresentRects(const std::vector<TRect>& rects, int32_t width, int32_t height,
                                              std::vector<TRect>& bars) {
    const PictureFit fit = Fit();
    bars.clear();
    // Rectangles are clipped to whichever is smaller, the buffer handed in or the picture. For
    // example, {-5, 0, 50, 40} with a width of 30 and a picture 40 high becomes {0, 0, 30, 40}.
    const int32_t right = std::min(width, fit.PictureWidth()), bottom = std::min(height, fit.PictureHeight());
    std::vector<TRect> shown;
    for (const TRect& rect : rects) {
        const TRect clipped{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, right),
                            std::min(rect.Bottom, bottom)};
        if (clipped.Right <= clipped.Left || clipped.Bottom <= clipped.Top) continue;
        shown.push_back(fit.Identity() ? clipped : fit.ChangedClientRect(clipped));
    }
    if (fit.Identity()) return shown;
    // A buffer not yet at the picture's size is shown once it is.
    if (width < fit.PictureWidth() || height < fit.PictureHeight()) return {};
    if (barsDue_) {
        bars = fit.Bars();
        barsDue_ = false;
    }
    // Rectangles grown into each other are scaled once.
    Region region;
    // The grown, scaled rectangles may overlap; the region merges them so no pixel is scaled
    // twice.
    region.AddRects(shown);
    return region.Rects();
}

void Window::FocusChanged(bool focused) {
    if (focused) {
        // The holder is updated on every report, even a repeated one, while the message goes only
        // on a change.
        focusHolder.store(this);
    } else {
        Window* self = this;
        focusHolder.compare_exchange_strong(self, nullptr);
    }
    if (focused == focused_) return;
    focused_ = focused;
    loop_.PostInput(handle_, focused ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

// ---- the null backend ----

NullWindow::NullWindow(MessageLoop& loop, int32_t clientWidth, int32_t clientHeight) : Window(loop) {
    SetClientSize(clientWidth, clientHeight);
}

// The delegated constructor sizes the client 0 x 0 before the style flags are stored.
NullWindow::NullWindow(MessageLoop& loop, const FormWindowStyle& style) : NullWindow(loop) {
    alwaysOnTop_ = style.AlwaysOnTop;
    skipTaskbar_ = style.SkipTaskbar;
    takesNoFocus_ = style.TakesNoFocus;
}

void NullWindow::Maximize() {
    // Only the first Maximize records the normal size; a second one would otherwise overwrite it
    // with the display size.
    if (maximized_) return;
    normalWidth_ = clientWidth_;
    normalHeight_ = clientHeight_;
    maximized_ = true;
    const DisplayExtent display = DisplaySize();
    SetClientSize(display.Width, display.Height);
}

void NullWindow::ShowNormal() {
    if (!maximized_) return;
    maximized_ = false;
    SetClientSize(normalWidth_, normalHeight_);
}

void NullWindow::SetClientSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The overlapping top-left pixels are kept and new area starts at 0. For example, 4 x 2 to 2 x
    // 3 copies columns 0–1 of rows 0–1 and leaves row 2 zero.
    std::vector<uint32_t> resized(static_cast<size_t>(width) * height, 0);
    for (int32_t y = 0; y < std::min(height, clientHeight_); ++y)
        for (int32_t x = 0; x < std::min(width, clientWidth_); ++x)
            resized[static_cast<size_t>(y) * width + x] = front_[static_cast<size_t>(y) * clientWidth_ + x];
    front_ = std::move(resized);
    ClientResized(width, height);
}

void NullWindow::Present(const uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                         const std::vector<TRect>& rects) {
    std::vector<TRect> bars;
    // The rectangles are now in client coordinates, scaled unless the fit is the identity.
    std::vector<TRect> shown = ScaledPresentRects(rects, width, height, bars);
    const PictureFit fit = Fit();
    for (const TRect& rect : shown) {
        if (fit.Identity()) {
            for (int32_t y = rect.Top; y < rect.Bottom; ++y)
                for (int32_t x = rect.Left; x < rect.Right; ++x)
                    front_[static_cast<size_t>(y) * clientWidth_ + x] = pixels[static_cast<size_t>(y) * pitch + x];
        } else {
            scaler_.Draw(fit, pixels, pitch, front_.data(), clientWidth_, rect);
        }
        // The copied pixels are made opaque, so the front buffer always holds full alpha whatever
        // the picture's alpha byte was.
        for (int32_t y = rect.Top; y < rect.Bottom; ++y)
            for (int32_t x = rect.Left; x < rect.Right; ++x)
                front_[static_cast<size_t>(y) * clientWidth_ + x] |= 0xFF000000u;
        presentedPixels_ += static_cast<uint64_t>(rect.Width()) * rect.Height();
    }
    for (const TRect& bar : bars) {
        for (int32_t y = bar.Top; y < bar.Bottom; ++y)
            std::fill_n(front_.begin() + static_cast<std::ptrdiff_t>(y) * clientWidth_ + bar.Left, bar.Width(),
                        0xFF000000u);
        // Bars are logged with the present that drew them.
        shown.push_back(bar);
    }
    // A present that changed nothing adds no log entry.
    if (!shown.empty()) presents_.push_back(std::move(shown));
    TrimLog(presents_);
}

void NullWindow::Invalidated(const TRect& rect) {
    invalidations_.push_back(rect);
    TrimLog(invalidations_);
}

TPoint NullWindow::CursorPos() { return Fit().ClientToPicture(pointer_); }

TPoint NullWindow::GlobalCursorPos() { return nullGlobalCursor; }

void SetNullGlobalCursor(TPoint point) { nullGlobalCursor = point; }

void SetNullDisplaySize(int32_t width, int32_t height) {
    nullDisplayWidth.store(width);
    nullDisplayHeight.store(height);
}

DisplayExtent DisplaySize() {
    if (CurrentWindowBackend() == WindowBackend::Sdl) return SdlDisplaySize();
    return DisplayExtent{nullDisplayWidth.load(), nullDisplayHeight.load()};
}

// GBK in, UTF-8 stored, and GBK again on the way out.
void NullWindow::SetClipboardText(std::string_view gbk) { clipboard_ = GbkToUtf8(gbk); }

std::string NullWindow::ClipboardText() { return Utf8ToGbk(clipboard_); }

void NullWindow::ClearLogs() {
    presents_.clear();
    invalidations_.clear();
    presentedPixels_ = 0;
}

// ---- backend choice ----

void SetWindowBackend(WindowBackend backend) { currentBackend.store(backend); }
WindowBackend CurrentWindowBackend() { return currentBackend.load(); }

std::unique_ptr<Window> CreateFormWindow(MessageLoop& loop, bool shaped) {
    FormWindowStyle style;
    style.Shaped = shaped;
    return CreateFormWindow(loop, style);
}

NullWindowMaker SetNullWindowMaker(NullWindowMaker maker) { return nullWindowMaker.Set(std::move(maker)); }

std::unique_ptr<Window> CreateFormWindow(MessageLoop& loop, const FormWindowStyle& style) {
    if (CurrentWindowBackend() == WindowBackend::Sdl) return CreateSdlWindow(loop, style);
    // An installed maker wins over the plain NullWindow; an empty one falls through.
    if (const auto maker = nullWindowMaker.Get(); maker && *maker) return (*maker)(loop, style);
    return std::make_unique<NullWindow>(loop, style);
}

}  // namespace morvek::platform
