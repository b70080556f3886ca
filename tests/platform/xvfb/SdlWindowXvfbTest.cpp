#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/DisplayModes.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/Sprites.h"
#include "sprites/q_Impl.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace morvek::platform {
namespace {

struct Seen {
    uint32_t Msg;
    uintptr_t WParam;
};

class SdlWindowXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowBackend(WindowBackend::Sdl);
        window = CreateFormWindow(loop);
        window->SetClient([this](Message& m) { seen.push_back(Seen{m.Msg, m.WParam}); });
        window->SetClientSize(64, 48);
        window->Show();
        loop.ProcessMessages();
    }
    void TearDown() override {
        window.reset();
        SetWindowBackend(WindowBackend::Null);
    }

    FakeClock clock;
    MessageLoop loop{clock};
    std::unique_ptr<Window> window;
    std::vector<Seen> seen;
};

TEST_F(SdlWindowXvfbTest, APresentedFrameReachesTheXServer) {
    ASSERT_EQ(window->ClientWidth(), 64);
    std::vector<uint32_t> frame(64 * 48, 0x00000000);
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 25; ++x) frame[static_cast<size_t>(y) * 64 + x] = 0x7F3366CC;  // alpha is ignored
    window->Present(frame.data(), 64, 48, 64, {TRect{0, 0, 64, 48}});

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->NativeWindow()), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = info.info.x11.display;
    XSync(display, False);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 6, 11) & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(XGetPixel(image, 30, 30) & 0xFFFFFF, 0u);
    XDestroyImage(image);
}

TEST_F(SdlWindowXvfbTest, PushedKeyAndTextEventsComeThroughTheTranslator) {
    window->StartTextInput();
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window->NativeWindow()));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "a\xE5\x95\x8A");  // "a" and a double-byte character
    SDL_PushEvent(&text);
    seen.clear();
    loop.ProcessMessages();
    std::vector<std::pair<uint32_t, uintptr_t>> input;
    for (const Seen& s : seen)
        if (s.Msg == WM_KEYDOWN || s.Msg == WM_CHAR || s.Msg == WM_IME_CHAR) input.emplace_back(s.Msg, s.WParam);
    EXPECT_EQ(input, (std::vector<std::pair<uint32_t, uintptr_t>>{
                         {WM_KEYDOWN, 0x41}, {WM_CHAR, 0x61}, {WM_IME_CHAR, 0xB0A1}}));
}

// With a window the loop sleeps in SDL's queue; a post from another thread must still wake it.
TEST_F(SdlWindowXvfbTest, APostFromAnotherThreadWakesTheLoopWaitingInSdl) {
    bool posted = false;
    window->SetClient([&](Message& m) {
        if (m.Msg != WM_USER) return;
        posted = true;
        loop.Quit();
    });
    std::thread worker([&] { loop.PostMessage(window->Handle(), WM_USER, 0, 0); });
    loop.Run();
    worker.join();
    EXPECT_TRUE(posted);
}

// The whole chain on a real window: SDL events through the translator and the screen host to the
// sprite engine, and the screen's first frame on the X server.
struct EngineInput {
    std::vector<std::string> seen;
    void Down(VSpriteEngine*, uint16_t& key, TShiftState) { seen.push_back("KeyDown " + std::to_string(key)); }
    void Press(VSpriteEngine*, char& key) { seen.push_back("KeyPress " + std::to_string(static_cast<uint8_t>(key))); }
};

class FilledSprite final : public AbstractSprite {
public:
    explicit FilledSprite(TRect bounds) {
        SetPosition(bounds.Left, bounds.Top);
        SetWidth(bounds.Width());
        SetHeight(bounds.Height());
    }
    void Draw(AbstractSurface& surface) override { surface.GetCanvas().FillRect(GetAbsoluteRect(), 0xFF11AA55, false); }
};

TEST_F(SdlWindowXvfbTest, TheScreenHostPresentsItsFrameAndPassesKeysToTheEngine) {
    ManualMultimediaTimer timers;
    VQScreen screen(*window, clock, timers);
    VSpriteEngine engine;
    EngineInput input;
    engine.OnKeyDown = TEngineKeyEvent::Of<&EngineInput::Down>(&input);
    engine.OnKeyPress = TEngineKeyPressEvent::Of<&EngineInput::Press>(&input);
    engine.AddSprite(std::make_unique<FilledSprite>(TRect{0, 0, 64, 48}));
    screen.SetSpriteEngine(&engine);
    screen.RunFrame();
    clock.Advance(1);
    screen.RunFrame();
    window->StartTextInput();
    const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window->NativeWindow()));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.sym = SDLK_TAB;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "\xE5\x95\x8A");
    SDL_PushEvent(&text);
    loop.ProcessMessages();
    EXPECT_EQ(input.seen, (std::vector<std::string>{"KeyDown 9", "KeyPress 9", "KeyPress 176", "KeyPress 161"}));

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->NativeWindow()), &info));
    XSync(info.info.x11.display, False);
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 40, 30) & 0xFFFFFF, 0x11AA55u);
    XDestroyImage(image);
    screen.SetSpriteEngine(nullptr);
}

// The message box's window: made shaped, borderless, placed, cut to its rectangles.
TEST_F(SdlWindowXvfbTest, AShapedBorderlessWindowTakesItsShapeAndPlace) {
    ScopedDebugOutputCapture capture;
    auto shaped = CreateFormWindow(loop, true);
    shaped->SetBorderless(true);
    shaped->SetOwner(window.get());
    shaped->SetClientSize(40, 30);
    shaped->SetShape({TRect{2, 0, 38, 1}, TRect{0, 1, 40, 30}});
    shaped->SetPosition(20, 10);
    shaped->Show();
    loop.ProcessMessages();
    EXPECT_EQ(shaped->Shape().size(), 2u);
    EXPECT_EQ(shaped->Left(), 20);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{});  // the X server has the shape extension
    const DisplayExtent display = DisplaySize();
    EXPECT_EQ(display.Width, 320);
    EXPECT_EQ(display.Height, 240);
    shaped->RequestClose();
    std::vector<uint32_t> closes;
    shaped->SetClient([&](Message& m) { closes.push_back(m.Msg); });
    loop.ProcessMessages();
    EXPECT_NE(std::find(closes.begin(), closes.end(), WM_CLOSE), closes.end());
}

// A guide-like window: on top of everything and out of the task bar, as the window manager reads it.
TEST_F(SdlWindowXvfbTest, AlwaysOnTopAndNoTaskbarEntryReachTheWindowsState) {
    FormWindowStyle style;
    style.Shaped = true;
    style.AlwaysOnTop = true;
    style.SkipTaskbar = true;
    auto guide = CreateFormWindow(loop, style);
    EXPECT_TRUE(guide->AlwaysOnTop());
    EXPECT_FALSE(guide->InTaskbar());
    EXPECT_FALSE(window->AlwaysOnTop());
    EXPECT_TRUE(window->InTaskbar());

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(guide->NativeWindow()), &info));
    Display* display = info.info.x11.display;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, info.info.x11.window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                                 &after, &data),
              Success);
    std::vector<std::string> names;
    for (unsigned long i = 0; i < count; ++i) {
        char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[i]);
        names.emplace_back(name);
        XFree(name);
    }
    if (data) XFree(data);
    EXPECT_NE(std::find(names.begin(), names.end(), "_NET_WM_STATE_ABOVE"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "_NET_WM_STATE_SKIP_TASKBAR"), names.end());
}

// With no window manager to keep them there, a window raised (given the focus, restored, sized)
// puts its own dialog, the dialog's box and its guide back above itself; a window it does not own
// stays below.
TEST_F(SdlWindowXvfbTest, ARaisedWindowKeepsTheWindowsItOwnsAboveItOnABareXServer) {
    const struct {
        const char* name;
        void (*raise)(Window&);
    } raises[] = {
        {"focus", [](Window& w) { w.SetFocus(); }},
        {"restore", [](Window& w) { w.Restore(); }},
        // SDL raises a window of a fixed size on X whenever it sizes it, to the same size too.
        {"size", [](Window& w) { w.SetClientSize(w.ClientWidth(), w.ClientHeight()); }},
    };
    FormWindowStyle guideStyle;
    guideStyle.Shaped = true;
    guideStyle.AlwaysOnTop = true;
    auto guide = CreateFormWindow(loop, guideStyle);
    auto dialog = CreateFormWindow(loop);
    auto box = CreateFormWindow(loop);
    auto other = CreateFormWindow(loop);
    guide->SetOwner(window.get());
    dialog->SetOwner(window.get());
    box->SetOwner(dialog.get());
    for (Window* w : {guide.get(), dialog.get(), box.get(), other.get()}) {
        w->SetClientSize(32, 24);
        w->Show();
    }
    Display* display = nullptr;
    const auto xWindowOf = [&](Window& w) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.NativeWindow()), &info));
        display = info.info.x11.display;
        return info.info.x11.window;
    };
    const ::Window mainX = xWindowOf(*window), guideX = xWindowOf(*guide), dialogX = xWindowOf(*dialog),
                   boxX = xWindowOf(*box), otherX = xWindowOf(*other);
    for (const auto& raise : raises) {
        SCOPED_TRACE(raise.name);
        other->SetFocus();
        raise.raise(*window);
        XSync(display, False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ASSERT_NE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count), 0);
        // Bottom to top.
        const std::vector<::Window> stack(children, children + count);
        XFree(children);
        const auto at = [&](::Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
        EXPECT_LT(at(otherX), at(mainX));
        EXPECT_GT(at(guideX), at(mainX));
        EXPECT_GT(at(dialogX), at(mainX));
        EXPECT_GT(at(boxX), at(dialogX));
    }
}

// On a bare X server (no window manager, one mode) full screen is never granted, whatever SDL says:
// the window stays where and as large as it was, the picture and the pointer with it.
TEST_F(SdlWindowXvfbTest, AFullScreenTheXServerDoesNotGrantLeavesTheWindowThePictureAndThePointerAsTheyWere) {
    window->SetPosition(30, 20);
    loop.ProcessMessages();
    DisplayModes& modes = SystemDisplayModes();
    const DisplayMode desktop = modes.Desktop();
    for (const auto& [width, height] : {std::pair{200, 150}, std::pair{320, 240}}) {
        SCOPED_TRACE(width);
        EXPECT_FALSE(modes.EnterFullScreen(*window, width, height, 32));
        loop.ProcessMessages();
        EXPECT_EQ(window->ClientWidth(), 64);
        EXPECT_EQ(window->ClientHeight(), 48);
        int w = 0, h = 0;
        SDL_GetWindowSize(static_cast<SDL_Window*>(window->NativeWindow()), &w, &h);
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        EXPECT_EQ(modes.Desktop(), desktop);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->NativeWindow()), &info));
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XSync(display, False);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, xwindow, &attributes), 0);
    EXPECT_EQ(attributes.width, 64);
    EXPECT_EQ(attributes.height, 48);
    // The picture where the frame puts it.
    std::vector<uint32_t> frame(64 * 48, 0x000000);
    for (int y = 40; y < 48; ++y)
        for (int x = 0; x < 64; ++x) frame[static_cast<size_t>(y) * 64 + x] = 0x3366CC;
    window->Present(frame.data(), 64, 48, 64, {TRect{0, 0, 64, 48}});
    XSync(display, False);
    // As the display shows it, at the window's place.
    XImage* image = XGetImage(display, attributes.root, 30, 20, 64, 48, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 10, 44) & 0xFFFFFF, 0x3366CCu);
    EXPECT_EQ(XGetPixel(image, 10, 30) & 0xFFFFFF, 0u);
    XDestroyImage(image);
    // The pointer the X server puts over that place reaches the client there.
    std::vector<intptr_t> moves;
    window->SetClient([&](Message& m) {
        if (m.Msg == WM_MOUSEMOVE) moves.push_back(m.LParam);
    });
    XWarpPointer(display, 0, attributes.root, 0, 0, 0, 0, 30 + 10, 20 + 44);
    XFlush(display);
    for (int i = 0; i < 200 && moves.empty(); ++i) {
        SDL_Delay(5);
        loop.ProcessMessages();
    }
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back() & 0xFFFF, 10);
    EXPECT_EQ((moves.back() >> 16) & 0xFFFF, 44);
}

// A page owned by the main window and the page's pop-up owned by the page: the page goes first.
// Raising the main window afterwards walks the owner chains of the windows still shown, which must
// not lead through the page any more.
TEST_F(SdlWindowXvfbTest, AWindowThatGoesLeavesNoOwnedWindowPointingAtIt) {
    auto page = CreateFormWindow(loop);
    auto popup = CreateFormWindow(loop);
    page->SetOwner(window.get());
    popup->SetOwner(page.get());
    for (Window* w : {page.get(), popup.get()}) {
        w->SetClientSize(32, 24);
        w->Show();
    }
    loop.ProcessMessages();
    page.reset();
    EXPECT_EQ(popup->Owner(), window.get());
    window->SetFocus();
    window->Restore();
    popup->SetFocus();
    loop.ProcessMessages();
    EXPECT_EQ(popup->Owner(), window.get());
}

// With no window manager to hand the focus on, a window that had it and goes (hidden or freed)
// gives it to the window that owns it, not to nothing; the owner's other windows (a guide) stay
// above it.
TEST_F(SdlWindowXvfbTest, AnOwnedWindowThatClosesGivesTheKeyboardFocusBackToItsOwnerOnABareXServer) {
    const struct {
        const char* name;
        bool free;
    } closes[] = {{"hidden", false}, {"freed", true}};
    const auto xWindowOf = [](Window& w, Display*& display) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        EXPECT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(w.NativeWindow()), &info));
        display = info.info.x11.display;
        return info.info.x11.window;
    };
    Display* display = nullptr;
    const ::Window mainX = xWindowOf(*window, display);
    FormWindowStyle guideStyle;
    guideStyle.Shaped = true;
    guideStyle.AlwaysOnTop = true;
    auto guide = CreateFormWindow(loop, guideStyle);
    guide->SetOwner(window.get());
    guide->SetClientSize(16, 16);
    guide->Show();
    const ::Window guideX = xWindowOf(*guide, display);
    const auto above = [&](::Window upper, ::Window lower) {
        XSync(display, False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        EXPECT_NE(XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count), 0);
        const std::vector<::Window> stack(children, children + count);  // bottom to top
        XFree(children);
        const auto at = [&](::Window w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
        return at(upper) > at(lower);
    };
    for (const auto& close : closes) {
        SCOPED_TRACE(close.name);
        window->SetFocus();
        auto dialog = CreateFormWindow(loop);
        dialog->SetOwner(window.get());
        dialog->SetClientSize(32, 24);
        dialog->Show();
        dialog->SetFocus();
        loop.ProcessMessages();
        ::Window focus = 0;
        int revert = 0;
        XSync(display, False);
        XGetInputFocus(display, &focus, &revert);
        EXPECT_EQ(focus, xWindowOf(*dialog, display));
        if (close.free)
            dialog.reset();
        else
            dialog->Hide();
        XSync(display, False);
        XGetInputFocus(display, &focus, &revert);
        EXPECT_EQ(focus, mainX);
        EXPECT_TRUE(above(guideX, mainX));
        loop.ProcessMessages();
        EXPECT_TRUE(above(guideX, mainX));
    }
}

// A window manager gives a window the focus on the press that clicks it: X delivers the focus and
// then the press. That press is the player's click and reaches the window (SDL would drop a press
// that comes within moments of the focus).
TEST_F(SdlWindowXvfbTest, APressThatComesWithTheFocusReachesTheWindow) {
    auto other = CreateFormWindow(loop);
    other->SetClientSize(32, 24);
    other->SetPosition(200, 150);
    other->Show();
    window->SetPosition(10, 10);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->NativeWindow()), &info));
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    std::vector<uint32_t> buttons;
    window->SetClient([&](Message& m) {
        if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP) buttons.push_back(m.Msg);
    });
    const auto pump = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            SDL_Delay(5);
            loop.ProcessMessages();
        }
    };
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, 10 + 20, 10 + 20);
    other->SetFocus();
    XSync(display, False);
    pump([&] { return other->Focused(); });
    ASSERT_TRUE(other->Focused());
    // The focus, then at once the press and the release the window manager lets through.
    XSetInputFocus(display, xwindow, RevertToParent, CurrentTime);
    for (const int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = xwindow;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = 20;
        event.xbutton.y = 20;
        event.xbutton.x_root = 30;
        event.xbutton.y_root = 30;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(display, xwindow, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync(display, False);
    pump([&] { return buttons.size() >= 2 && window->Focused(); });
    EXPECT_TRUE(window->Focused());
    EXPECT_EQ(buttons, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

}  // namespace
}  // namespace morvek::platform
