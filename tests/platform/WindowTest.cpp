/*
 * Tests NullWindow, a window with no display, through a MessageLoop driven by a FakeClock. Input
 * fed to a window's InputTranslator turns into key, character and mouse messages on the loop.
 * Invalidate adds to a region that a single WM_PAINT later reports. Present copies pixel
 * rectangles into a front buffer and logs them. ProcessMessages hands messages to each window's
 * client in this order: posts and input first, then one paint, then timers. Further tests cover
 * owned windows, modal windows and focus handling, form styles, and choosing a window backend.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

class WindowTest : public ::testing::Test {
protected:
    // The client records paints with the window's update rectangle and every other message through
    // Describe.
    WindowTest() {
        window.SetClient([this](Message& m) {
            if (m.Msg == WM_PAINT) {
                const TRect r = window.UpdateRect();
                log.push_back("paint " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                              std::to_string(r.Right) + "," + std::to_string(r.Bottom));
            } else {
                log.push_back(Describe(m));
            }
        });
        // Messages queued while the window was being made are drained and the logs cleared, so
        // each test starts with nothing recorded.
        loop.ProcessMessages();
        log.clear();
        window.ClearLogs();
    }

    // Mouse messages print as "name x,y sN", with N from MouseShiftBits. Key and character
    // messages print as "name code sN", with N from KeyShiftBits. Enter, leave, size, focus, timer
    // and unknown messages return their own text straight away.
    static std::string Describe(const Message& m) {
        std::string text;
        switch (m.Msg) {
            case WM_KEYDOWN: text = "down"; break;
            case WM_KEYUP: text = "up"; break;
            case WM_CHAR: text = "char"; break;
            case WM_IME_CHAR: text = "ime"; break;
            case WM_MOUSEMOVE: text = "move"; break;
            case WM_LBUTTONDOWN: text = "ldown"; break;
            case WM_LBUTTONDBLCLK: text = "ldbl"; break;
            case WM_LBUTTONUP: text = "lup"; break;
            case WM_RBUTTONDOWN: text = "rdown"; break;
            case CM_MOUSEENTER: return "enter";
            case CM_MOUSELEAVE: return "leave";
            // The size message holds the width in the low 16 bits of LParam and the height above
            // them.
            case WM_SIZE: return "size " + std::to_string(m.LParam & 0xFFFF) + "x" + std::to_string(m.LParam >> 16);
            case WM_SETFOCUS: return "focus";
            case WM_TIMER: return "timer";
            default: return "msg " + std::to_string(m.Msg);
        }
        // Every message numbered from WM_MOUSEMOVE to WM_MBUTTONDBLCLK is printed as a mouse
        // message.
        if (m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK)
            return text + " " + std::to_string(MouseX(m.LParam)) + "," + std::to_string(MouseY(m.LParam)) + " s" +
                   std::to_string(MouseShiftBits(m.Msg, m.WParam));
        return text + " " + std::to_string(m.WParam) + " s" + std::to_string(KeyShiftBits(m.LParam));
    }

    std::vector<std::string> Run() {
        loop.ProcessMessages();
        // std::exchange hands back what was logged and leaves the log empty for the next step.
        return std::exchange(log, {});
    }

    // The loop keeps a reference to the clock and the window a reference to the loop. Members are
    // built in the order declared and destroyed in reverse, so this order matters.
    FakeClock clock;
    MessageLoop loop{clock};
    NullWindow window{loop, 100, 80};
    std::vector<std::string> log;
};

TEST_F(WindowTest, TheNullWindowsLogsKeepTheirNewestEntriesInALongSession) {
    const std::vector<uint32_t> pixels(100 * 80, 0x123456u);
    // Twice the log limit plus one frame makes both logs drop their oldest entries more than once.
    constexpr int32_t kFrames = 2 * static_cast<int32_t>(NullWindow::kMaxLogEntries) + 1;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        const TRect rect{frame % 90, 0, frame % 90 + 1, 1};
        window.Invalidate(rect);
        window.Present(pixels.data(), 100, 80, 100, {rect});
    }
    ASSERT_EQ(window.Presents().size(), NullWindow::kMaxLogEntries);
    ASSERT_EQ(window.Invalidations().size(), NullWindow::kMaxLogEntries);
    // The last frame draws at x = (kFrames - 1) % 90.
    const int32_t last = (kFrames - 1) % 90;
    EXPECT_EQ(window.Presents().back(), (std::vector<TRect>{{last, 0, last + 1, 1}}));
    EXPECT_EQ(window.Invalidations().back(), (TRect{last, 0, last + 1, 1}));
    // Each frame shows one pixel, so the count reaches kFrames.
    EXPECT_EQ(window.PresentedPixels(), static_cast<uint64_t>(kFrames));  // the count is not a log
    // Present sets the alpha byte, so 0x123456 shows as 0xFF123456.
    EXPECT_EQ(window.FrontPixel(last, 0), 0xFF123456u);
}

TEST_F(WindowTest, KeysAndTextBecomeTheSystemsKeyAndCharacterMessages) {
    const struct {
        const char* name;
        void (*type)(InputTranslator&);
        std::vector<std::string> expected;
    } cases[] = {
        {"a",
         [](InputTranslator& in) { in.KeyDown(0x41, 0), in.Text("a", 0), in.KeyUp(0x41, 0); },
         {"down 65 s0", "char 97 s0", "up 65 s0"}},
        {"GBK double byte", [](InputTranslator& in) { in.Text("\xE5\x95\x8A", 0); }, {"ime 45217 s0"}},
        {"Tab and Shift+Tab",
         [](InputTranslator& in) { in.KeyDown(9, 0), in.KeyDown(9, kShiftBitShift); },
         {"down 9 s0", "char 9 s0", "down 9 s1", "char 9 s1"}},
        {"Backspace, Enter, Esc",
         [](InputTranslator& in) { in.KeyDown(8, 0), in.KeyDown(13, 0), in.KeyDown(27, 0); },
         {"down 8 s0", "char 8 s0", "down 13 s0", "char 13 s0", "down 27 s0", "char 27 s0"}},
        {"Ctrl+A and Ctrl+Z",
         [](InputTranslator& in) { in.KeyDown('A', kShiftBitCtrl), in.KeyDown('Z', kShiftBitCtrl); },
         {"down 65 s4", "char 1 s4", "down 90 s4", "char 26 s4"}},
        {"Alt: no characters",
         [](InputTranslator& in) { in.KeyDown('A', kShiftBitAlt), in.Text("a", kShiftBitAlt); },
         {"down 65 s2"}},
        {"dropped text",
         [](InputTranslator& in) { in.Text("\x01\x7F", 0), in.Text("\xF0\x9F\x98\x80", 0), in.Text("\xC3(", 0); },
         {}},
        {"mixed text", [](InputTranslator& in) { in.Text("x\xE4\xB8\xAD", 0); }, {"char 120 s0", "ime 54992 s0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.type(window.Input());
        EXPECT_EQ(Run(), c.expected);
    }
}

TEST_F(WindowTest, TheApplicationSeesEveryKeyDownFirstAndKeepsTheShortcutsItTakes) {
    struct Seen {
        std::vector<std::string> keys;
        // Returning handled for Ctrl+Q takes that key away from the window; every other key goes
        // on.
        static void Handle(void* data, uint16_t key, TShiftState shift, bool& handled) {
            static_cast<Seen*>(data)->keys.push_back(std::to_string(key) + (shift.Contains(ssCtrl) ? "+ctrl" : ""));
            handled = key == 'Q' && shift.Contains(ssCtrl);
        }
    } seen;
    const TApplicationShortCutHandler previous = SetApplicationShortCutHandler({&Seen::Handle, &seen});
    window.Input().KeyDown('Q', kShiftBitCtrl);
    window.Input().KeyDown('W', kShiftBitCtrl);
    // The handler is process-wide, so the previous one goes back before the results are checked.
    SetApplicationShortCutHandler(previous);
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"81+ctrl", "87+ctrl"}));
    // Ctrl+Q left no messages behind, and Ctrl+W gives 87 - 64 = 23 as its character.
    EXPECT_EQ(Run(), (std::vector<std::string>{"down 87 s4", "char 23 s4"}));
}

TEST_F(WindowTest, AHeldButtonCapturesThePointerUntilItIsReleased) {
    InputTranslator& in = window.Input();
    in.MouseMove(10, 10, 0);
    in.MouseButton(MouseButtonKind::Left, true, 10, 10, 0);
    in.MouseMove(-5, 200, 0);
    in.MouseButton(MouseButtonKind::Left, false, -5, 200, kShiftBitShift);
    in.MouseMove(-6, 200, 0);
    // The first move brings "enter". While the left button is down, the window still gets the move
    // and the release outside it. The move after the release reports "leave".
    EXPECT_EQ(Run(), (std::vector<std::string>{"enter", "move 10,10 s0", "ldown 10,10 s8", "move -5,200 s8",
                                               "lup -5,200 s1", "leave"}));
    // A press outside belongs to another window; a second press of a double click is flagged.
    in.MouseButton(MouseButtonKind::Right, true, 500, 5, 0);
    in.MouseButton(MouseButtonKind::Left, true, 3, 4, 0, 2);
    in.MouseButton(MouseButtonKind::Left, false, 3, 4, 0);
    // The right press at x = 500 is outside the 100-wide client, so nothing is sent. The press
    // counted as the second one re-enters the window and becomes ldbl.
    EXPECT_EQ(Run(), (std::vector<std::string>{"enter", "ldbl 3,4 s72", "lup 3,4 s0"}));
    // The third press of three is a plain one, as is a first press here that the window system
    // counts as the second of a double click begun on another window.
    in.MouseButton(MouseButtonKind::Left, true, 3, 4, 0, 3);
    in.MouseButton(MouseButtonKind::Left, false, 3, 4, 0);
    EXPECT_EQ(Run(), (std::vector<std::string>{"ldown 3,4 s8", "lup 3,4 s0"}));
    // For this window the press counted as the second has no earlier press here, so it is a plain
    // press. The later press counted as the third follows its own press and becomes the double
    // click.
    NullWindow other{loop, 50, 50};
    std::vector<uint32_t> got;
    other.SetClient([&](Message& m) {
        if (m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_LBUTTONDBLCLK) got.push_back(m.Msg);
    });
    other.Input().MouseButton(MouseButtonKind::Left, true, 3, 4, 0, 2);
    other.Input().MouseButton(MouseButtonKind::Left, false, 3, 4, 0);
    other.Input().MouseButton(MouseButtonKind::Left, true, 3, 4, 0, 3);
    loop.ProcessMessages();
    EXPECT_EQ(got, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}));
}

TEST_F(WindowTest, AMoveReplacesTheQueuedMoveOnlyWhenNothingFollowedIt) {
    InputTranslator& in = window.Input();
    in.MouseMove(1, 1, 0);
    in.MouseMove(2, 2, 0);
    in.MouseMove(3, 3, 0);
    in.KeyDown(0x41, 0);
    in.MouseMove(4, 4, 0);
    // Moves 1,1 and 2,2 are replaced by 3,3. The key press queued after 3,3 keeps 4,4 as a
    // separate message.
    EXPECT_EQ(Run(), (std::vector<std::string>{"enter", "move 3,3 s0", "down 65 s0", "move 4,4 s0"}));
}

TEST_F(WindowTest, PostsAndInputComeFirstThenOnePaintThenTimers) {
    HiddenWindow other([this](Message& m) { log.push_back("post " + std::to_string(m.Msg)); });
    window.Invalidate(TRect{10, 10, 20, 20});
    window.Invalidate(TRect{50, 50, 500, 500});  // clipped to the client
    loop.SetTimer(window.Handle(), 1, 10);
    clock.Advance(10);
    other.Post(WM_USER, 0, 0);
    window.Input().KeyDown(0x41, 0);
    EXPECT_TRUE(loop.AnyMessageWaiting());
    // WM_USER is 1024. The single paint covers the bounds of both invalid rectangles, {10,10} to
    // {100,80}. The timer was due because the clock moved the full 10 units.
    EXPECT_EQ(Run(), (std::vector<std::string>{"post 1024", "down 65 s0", "paint 10,10,100,80", "timer"}));
    EXPECT_TRUE(window.InvalidRegion().IsEmpty());
    // The invalidation log keeps each rectangle as it was after clipping to the client.
    EXPECT_EQ(window.Invalidations(), (std::vector<TRect>{{10, 10, 20, 20}, {50, 50, 100, 80}}));
    EXPECT_FALSE(loop.AnyMessageWaiting());
    // Outside the client nothing is invalid and no paint comes.
    window.Invalidate(TRect{200, 0, 300, 10});
    EXPECT_FALSE(loop.AnyMessageWaiting());
}

TEST_F(WindowTest, InvalidatingWhilePaintingAsksForAnotherPaint) {
    int paints = 0;
    window.SetClient([&](Message& m) {
        if (m.Msg != WM_PAINT) return;
        // Invalidating during the first paint queues a second paint within the same
        // ProcessMessages. The second paint invalidates nothing, so the loop stops after it.
        if (++paints == 1) window.Invalidate(TRect{0, 0, 1, 1});
    });
    window.Invalidate();
    loop.ProcessMessages();
    EXPECT_EQ(paints, 2);
}

TEST_F(WindowTest, ResizingPostsTheSizeAndInvalidatesAll) {
    window.SetClientSize(40, 30);
    // The size message comes first, then a paint of the whole new client.
    EXPECT_EQ(Run(), (std::vector<std::string>{"size 40x30", "paint 0,0,40,30"}));
    EXPECT_EQ(window.FrontBuffer().size(), 40u * 30u);
    // A negative width is clamped to 0, and a client with no area gets no paint.
    window.SetClientSize(-3, 10);
    EXPECT_EQ(window.ClientWidth(), 0);
    EXPECT_EQ(Run(), (std::vector<std::string>{"size 0x10"}));
}

TEST_F(WindowTest, PresentCopiesOnlyItsRectanglesInsideTheClientIgnoringAlpha) {
    std::vector<uint32_t> picture(120 * 90, 0x00123456);
    // The picture is 120 by 90 and a row holds 120 pixels. The first rectangle is clipped to
    // {90,70,100,80}, which is 100 pixels. The second adds 2 pixels, making 102, and the empty
    // third is dropped.
    window.Present(picture.data(), 120, 90, 120, {TRect{90, 70, 130, 95}, TRect{0, 0, 2, 1}, TRect{5, 5, 5, 9}});
    ASSERT_EQ(window.Presents().size(), 1u);
    EXPECT_EQ(window.Presents()[0], (std::vector<TRect>{{90, 70, 100, 80}, {0, 0, 2, 1}}));
    EXPECT_EQ(window.PresentedPixels(), 102u);
    EXPECT_EQ(window.FrontPixel(99, 79), 0xFF123456u);
    // Pixels outside the presented rectangles stay 0.
    EXPECT_EQ(window.FrontPixel(2, 0), 0u);
    window.Present(picture.data(), 120, 90, 120, {TRect{200, 200, 300, 300}});
    EXPECT_EQ(window.Presents().size(), 1u);  // nothing shown, nothing logged
}

TEST_F(WindowTest, AMinimisedOrHiddenFormComesBackRaisedWithTheFocus) {
    window.SetBorderless(true);
    // Choosing a single border turns borderless off again.
    window.SetSingleBorder();
    EXPECT_FALSE(window.Borderless());
    window.Show();
    window.Minimize();
    EXPECT_TRUE(window.Minimized());
    EXPECT_TRUE(window.Visible());  // still on the task bar
    window.Restore();
    EXPECT_FALSE(window.Minimized());
    EXPECT_TRUE(window.Focused());
    // Restoring gives the window the focus, which arrives as one focus message.
    EXPECT_EQ(Run(), (std::vector<std::string>{"focus"}));
    window.Hide();
    EXPECT_FALSE(window.Visible());
    window.Show();
    EXPECT_TRUE(window.Visible());
}

TEST_F(WindowTest, AResizableFormFillsTheDisplayWhenMaximisedAndGetsItsSizeBackWhenNormal) {
    window.SetBorderless(true);
    // Making the form resizable turns borderless off as well.
    window.SetResizable(true);
    EXPECT_TRUE(window.Resizable());
    EXPECT_FALSE(window.Borderless());
    // The display size is process-wide, and the end of the test sets it to 1024x768 again.
    SetNullDisplaySize(640, 480);
    window.Maximize();
    window.Maximize();  // already: nothing
    EXPECT_TRUE(window.Maximized());
    EXPECT_EQ(window.ClientWidth(), 640);
    EXPECT_EQ(window.ClientHeight(), 480);
    window.ShowNormal();
    EXPECT_FALSE(window.Maximized());
    EXPECT_EQ(window.ClientWidth(), 100);
    EXPECT_EQ(window.ClientHeight(), 80);
    // Both size changes are posted, and the invalidations they cause are painted only once, at the
    // final size.
    EXPECT_EQ(Run(), (std::vector<std::string>{"size 640x480", "size 100x80", "paint 0,0,100,80"}));
    window.SetSingleBorder();
    EXPECT_FALSE(window.Resizable());
    // This puts the display size at 1024x768 for the tests after this one.
    SetNullDisplaySize(1024, 768);
}

TEST_F(WindowTest, FocusAndMouseModifiersArriveAsMessages) {
    window.SetFocus();
    window.SetFocus();
    window.Input().MouseButton(MouseButtonKind::Right, true, 1, 2, kShiftBitCtrl | kShiftBitAlt);
    // Only the first SetFocus posts a message, because the window already had the focus for the
    // second. The press also counts as entering the window first.
    EXPECT_EQ(Run(), (std::vector<std::string>{"focus", "enter", "rdown 1,2 s22"}));
    EXPECT_TRUE(window.Focused());
}

// The main window, a page it owns and the page's pop-up: a window that goes leaves none of its
// windows pointing at it; they stay above the window it was kept above.
TEST(OwnedWindowTest, AWindowThatGoesHandsTheWindowsItOwnsToItsOwnOwner) {
    FakeClock clock;
    MessageLoop loop{clock};
    NullWindow main{loop, 80, 60};
    auto page = std::make_unique<NullWindow>(loop, 40, 30);
    NullWindow popup{loop, 20, 10};
    page->SetOwner(&main);
    popup.SetOwner(page.get());
    page.reset();
    // Freeing the page hands the popup it owned to the page's own owner.
    EXPECT_EQ(popup.Owner(), &main);
    NullWindow box{loop, 10, 10};
    box.SetOwner(&popup);
    {
        // "gone" has no owner, so freeing it leaves the popup with none. The box the popup owns
        // keeps its owner.
        NullWindow gone{loop};
        popup.SetOwner(&gone);
    }
    EXPECT_EQ(popup.Owner(), nullptr);
    EXPECT_EQ(box.Owner(), &popup);
}

// Input reaches the newest modal window and every window it owns, directly or through its owned
// windows; the windows under it (its own owner too) stay disabled until it ends.
TEST(OwnedWindowTest, InputReachesTheNewestModalWindowAndTheWindowsItOwns) {
    FakeClock clock;
    MessageLoop loop{clock};
    NullWindow main{loop, 80, 60}, page{loop, 40, 30}, popup{loop, 20, 10}, box{loop, 10, 10}, other{loop, 10, 10};
    page.SetOwner(&main);
    popup.SetOwner(&page);
    box.SetOwner(&popup);
    const std::pair<const char*, NullWindow*> windows[] = {
        {"main", &main}, {"page", &page}, {"popup", &popup}, {"box", &box}, {"other", &other}};
    std::vector<std::string> got;
    for (const auto& [name, window] : windows)
        window->SetClient([&got, name = std::string(name)](Message& m) {
            if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_KEYDOWN) got.push_back(name);
        });
    // The loop is drained and the record cleared first. Then each window gets a left press and
    // release and an Escape key down, in the order listed, and the names of the windows that
    // received the press or the key are returned.
    const auto clickAndKeyEach = [&] {
        loop.ProcessMessages();
        got.clear();
        for (const auto& [name, window] : windows) {
            window->Input().MouseButton(MouseButtonKind::Left, true, 5, 5, 0);
            window->Input().MouseButton(MouseButtonKind::Left, false, 5, 5, 0);
            window->Input().KeyDown(VK_ESCAPE, 0);
        }
        loop.ProcessMessages();
        return std::exchange(got, {});
    };
    page.BeginModal();
    // The page, the popup it owns and the box the popup owns each get both the press and the key.
    // Main and other get nothing.
    EXPECT_EQ(clickAndKeyEach(), (std::vector<std::string>{"page", "page", "popup", "popup", "box", "box"}));
    popup.BeginModal();  // the newest: its owner is under it now
    EXPECT_EQ(clickAndKeyEach(), (std::vector<std::string>{"popup", "popup", "box", "box"}));
    popup.EndModal();
    page.EndModal();
    // With both modal windows ended, all five windows get both events again: 5 × 2 = 10.
    EXPECT_EQ(clickAndKeyEach().size(), 10u);
}

// A window that goes or hides while it holds the keyboard focus (it has it, or was the last one
// asked for it) gives it to its owner; without a window manager the focus would go to no window.
TEST(OwnedWindowTest, AClosingWindowThatHeldTheFocusGivesItBackToItsOwner) {
    struct Case {
        const char* name;
        bool free;            // freed rather than hidden
        bool otherAskedLast;  // another window asked for the focus after it
        bool ownerShown;
        bool ownerFocused;  // after the close
    };
    const Case cases[] = {
        {"hidden", false, false, true, true},
        {"freed", true, false, true, true},
        {"another window has the focus", false, true, true, false},
        {"owner not shown", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        MessageLoop loop{clock};
        NullWindow main{loop, 80, 60};
        NullWindow other{loop, 10, 10};
        if (c.ownerShown) main.Show();
        auto dialog = std::make_unique<NullWindow>(loop, 40, 30);
        dialog->SetOwner(&main);
        dialog->Show();
        dialog->SetFocus();
        // Main is made not to hold the focus, so only the close can give it back.
        main.LoseFocus();
        // Another window asking for the focus after the dialog means the dialog no longer holds it
        // to give.
        if (c.otherAskedLast) other.SetFocus();
        if (c.free)
            dialog.reset();
        else
            dialog->Hide();
        // An owner that was never shown cannot take the focus.
        EXPECT_EQ(main.Focused(), c.ownerFocused);
        // Hidden again: it holds nothing to give.
        if (dialog) {
            // The dialog was already hidden and gave up the focus, so hiding it again must not
            // hand the focus back.
            main.LoseFocus();
            dialog->Hide();
            EXPECT_FALSE(main.Focused());
        }
    }
}

TEST(NullWindowStyleTest, AFormWindowKeepsTheStyleItWasMadeWith) {
    FakeClock clock;
    MessageLoop loop{clock};
    FormWindowStyle style;
    style.AlwaysOnTop = true;
    style.SkipTaskbar = true;
    // The window keeps the style it was made with: it stays on top and keeps out of the taskbar.
    // The default style gives the opposite.
    const auto guide = CreateFormWindow(loop, style);
    EXPECT_TRUE(guide->AlwaysOnTop());
    EXPECT_FALSE(guide->InTaskbar());
    const auto form = CreateFormWindow(loop);
    EXPECT_FALSE(form->AlwaysOnTop());
    EXPECT_TRUE(form->InTaskbar());
}

TEST(SdlBackendTest, WithoutADisplayMakingAWindowIsAClearError) {
    FakeClock clock;
    MessageLoop loop(clock);
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    // The value is copied, because setenv can change what the pointer from getenv points to.
    const std::string saved = previous ? previous : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    SetWindowBackend(WindowBackend::Sdl);
    try {
        // With a video driver name that does not exist, making a window with SDL throws a
        // runtime_error whose text contains "No display".
        CreateFormWindow(loop);
        ADD_FAILURE() << "a window was made";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("No display"), std::string::npos) << error.what();
    }
    // The backend and the variable go back to how they were found, and the variable is removed if
    // it was not set before.
    SetWindowBackend(WindowBackend::Null);
    if (previous)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    // With the Null backend chosen again, CreateFormWindow makes a NullWindow.
    EXPECT_NE(dynamic_cast<NullWindow*>(CreateFormWindow(loop).get()), nullptr);
}

}  // namespace
}  // namespace morvek::platform
