#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace morvek::platform {
namespace {

// What a window manager does with a window it was just given comes within these rounds of 5 ms.
constexpr int kSettleRounds = 30;

::Window XWindowOf(Window& window, Display*& display) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    EXPECT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window.NativeWindow()), &info));
    display = info.info.x11.display;
    return info.info.x11.window;
}

class WindowManagerXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWindowBackend(WindowBackend::Sdl);
        main = CreateFormWindow(loop);
        main->SetCaption("main");
        main->SetClientSize(320, 240);
        main->SetPosition(40, 40);
        main->Show();
        mainX = XWindowOf(*main, display);
    }
    void TearDown() override {
        main.reset();
        SetWindowBackend(WindowBackend::Null);
    }

    // Serves the window system's events until done, a bounded while (a window manager answers in
    // its own time).
    bool Pump(const std::function<bool()>& done, int rounds = 400) {
        for (int i = 0; i < rounds; ++i) {
            XSync(display, False);
            loop.ProcessMessages();
            if (done()) return true;
            SDL_Delay(5);
        }
        return false;
    }
    ::Window Focus() {
        ::Window focus = 0;
        int revert = 0;
        XSync(display, False);
        XGetInputFocus(display, &focus, &revert);
        return focus;
    }
    // The manager has taken the window in: it set the window's state (ICCCM) once it mapped it.
    bool Managed(::Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom state = XInternAtom(display, "WM_STATE", False);
        const bool set = XGetWindowProperty(display, window, state, 0, 2, False, AnyPropertyType, &type, &format,
                                            &count, &after, &data) == Success &&
                         count > 0;
        if (data != nullptr) XFree(data);
        return set;
    }

    FakeClock clock;
    MessageLoop loop{clock};
    std::unique_ptr<Window> main;
    Display* display = nullptr;
    ::Window mainX = 0;
};

// A notice beside the window the player types in, shown and clicked again and again: the window
// manager never gives it the keyboard focus, and each click (a press and a release) reaches it.
TEST_F(WindowManagerXvfbTest, AWindowThatTakesNoFocusLeavesItWithTheMainWindowShownAndClicked) {
    main->SetFocus();
    ASSERT_TRUE(Pump([&] { return main->Focused() && Focus() == mainX; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FormWindowStyle style;
        style.Shaped = true;
        style.AlwaysOnTop = true;
        style.SkipTaskbar = true;
        style.TakesNoFocus = true;
        auto notice = CreateFormWindow(loop, style);
        notice->SetBorderless(true);
        notice->SetOwner(main.get());
        notice->SetClientSize(120, 40);
        notice->SetPosition(100, 200);
        notice->SetShape({TRect{0, 0, 120, 40}});
        std::vector<uint32_t> buttons;
        notice->SetClient([&](Message& m) {
            if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONUP) buttons.push_back(m.Msg);
        });
        Display* own = nullptr;
        const ::Window noticeX = XWindowOf(*notice, own);
        notice->Show();
        notice->SetFocus();  // asks nothing of a window that takes no focus
        ASSERT_TRUE(Pump([&] { return Managed(noticeX); }));
        // What the manager does once it has the window: a few rounds of its events.
        Pump([] { return false; }, kSettleRounds);
        EXPECT_EQ(Focus(), mainX);
        EXPECT_TRUE(main->Focused());
        EXPECT_FALSE(notice->Focused());

        int left = 0, top = 0;
        ::Window child = 0;
        XTranslateCoordinates(display, noticeX, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        XTestFakeMotionEvent(display, -1, left + 60 + round, top + 20, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        ASSERT_TRUE(Pump([&] { return buttons.size() >= 2; }));
        EXPECT_EQ(buttons, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
        Pump([] { return false; }, kSettleRounds);
        EXPECT_EQ(Focus(), mainX);
        EXPECT_FALSE(notice->Focused());
    }
}

// The place a window manager gives a window comes from its configure events: a framed window's
// client area lies inside the frame, and a move by the manager is seen without asking.
TEST_F(WindowManagerXvfbTest, TheClientOriginFollowsTheWindowManagersMoves) {
    ASSERT_TRUE(Pump([&] { return Managed(mainX); }));
    int left = 0, top = 0;
    ::Window child = 0;
    const auto real = [&] {
        XTranslateCoordinates(display, mainX, DefaultRootWindow(display), 0, 0, &left, &top, &child);
        return TPoint{left, top};
    };
    ASSERT_TRUE(Pump([&] { return main->ClientOrigin() == real(); }));
    // The manager moves it (as a drag of its frame does), asked through the window system.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = mainX;
    event.xclient.message_type = XInternAtom(display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12);  // x and y, from a pager
    event.xclient.data.l[1] = 150;
    event.xclient.data.l[2] = 120;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    const TPoint before = main->ClientOrigin();
    ASSERT_TRUE(Pump([&] { return real() != before; }));
    EXPECT_TRUE(Pump([&] { return main->ClientOrigin() == real(); }));
    EXPECT_EQ(main->Left(), 40);  // what was asked, not where it is
}

}  // namespace
}  // namespace morvek::platform
