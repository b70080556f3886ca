/*
 * Tests the modal message boxes: their layout, window shape and centring, the answers they return
 * from buttons, keys, closing, timers and quitting, the input box's edit, dragging, the main
 * screen while a box is open, and failures when the box's description is missing or broken. Each
 * test gives the harness steps through Then and Start before calling a Show function; those steps
 * run while the box is open and answer it, let its time pass or quit, so the call returns.
 * ExpectClosed after each call checks that no modal loop, modal window or active box is left.
 */
#include "sprites/MessageBox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/DebugOutput.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/EditSprite.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/MemoSprite.h"
#include "sprites/SurfaceList.h"
#include "sprites/q_Impl.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/sprites/MessageBoxTestSupport.h"

namespace morvek {
namespace {

using platform::HiddenWindow;
using platform::kShiftBitCtrl;
using platform::Message;
using platform::MouseButtonKind;
using platform::NullWindow;
using platform::SetNullDisplaySize;
using platform::SetNullGlobalCursor;
using platform::Window;
using platform::WM_USER;

// The bounds as the sprite reports them, for comparing with TRect literals.
TRect BoundsOf(const AbstractSprite& sprite) { return sprite.GetBoundsRect(); }

class MessageBoxTest : public ::testing::Test {
protected:
    // Every box is gone once its function returns.
    void ExpectClosed() {
        // A depth of 0 means no modal loop is still running after the Show call returned.
        EXPECT_EQ(h.loop.ModalDepth(), 0);
        EXPECT_EQ(Window::ModalWindow(), nullptr);
        EXPECT_EQ(ActiveMessageBox(), nullptr);
    }
    test::MessageBoxHarness h;
};

TEST(RegionFromAlphaTest, RunsOfTopBitAlphaBecomeRowRectangles) {
    auto surface = test::MakeSurface(6, 2);
    const uint8_t alphas[] = {0, 128, 255, 127, 200, 200};
    for (int32_t x = 0; x < 6; ++x) {
        surface->Pixels->SetPixel(x, 0, TARGBColor32(alphas[x]) << 24 | 0x123456);
        surface->Pixels->SetPixel(x, 1, 0xFF000000);
    }
    // Only alphas with the top bit set count: 128 and 255 at x 1-2 give {1, 0, 3, 1}, 127 breaks
    // the run, the two 200s give {4, 0, 6, 1}, and the opaque row 1 is one rectangle; right and
    // bottom are exclusive.
    EXPECT_EQ(RegionFromAlpha(*surface), (std::vector<TRect>{{1, 0, 3, 1}, {4, 0, 6, 1}, {0, 1, 6, 2}}));
}

TEST_F(MessageBoxTest, InfoBoxLaysOutCentresShapesAndAnswersOk) {
    h.Then([&] {
        VMessageBox& box = h.Box();
        NullWindow& window = h.BoxWindow();
        EXPECT_EQ(window.Caption(), "Morvek");
        EXPECT_TRUE(window.Borderless());
        EXPECT_EQ(window.Owner(), &h.main);
        EXPECT_EQ(window.ClientWidth(), 313);
        EXPECT_EQ(window.ClientHeight(), 144);
        // The 313 x 144 box is centred on the 1024 x 768 display: (1024 - 313) / 2 = 355 and (768
        // - 144) / 2 = 312.
        EXPECT_EQ(window.Left(), 355);
        EXPECT_EQ(window.Top(), 312);
        // The clear corners are cut away; a middle row is whole.
        const auto& shape = window.Shape();
        ASSERT_FALSE(shape.empty());
        // The first rectangle of row 0 starts right of x 0, while row 72 spans the full 313
        // pixels.
        EXPECT_EQ(shape.front().Top, 0);
        EXPECT_GT(shape.front().Left, 0);
        EXPECT_NE(std::find(shape.begin(), shape.end(), TRect{0, 72, 313, 73}), shape.end());
        EXPECT_EQ(BoundsOf(*box.Memo), (TRect{31, 22, 252, 80}));
        EXPECT_EQ(box.Memo->GetParent(), box.Background);
        // White text, the caller's markup taken as markup.
        const auto& sections = box.Memo->Document.GetParagraph(0)->Lines.at(0)->Sections;
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[0]->Text, "hello ");
        EXPECT_EQ(sections[0]->Attribute.Font().Color(), 0xFFFFFFFFu);
        EXPECT_EQ(sections[1]->Text, "world");
        EXPECT_NE(sections[1]->Attribute.Font().Style(), 0);
        // A lone OK button takes the place that the cancel button has in two-button boxes, x 166.
        EXPECT_EQ(BoundsOf(*box.OkButton),
                  (TRect{166, 87, 166 + kStandInMessageButtonWidth, 87 + kStandInMessageButtonHeight}));
        EXPECT_EQ(box.OkButton->GetClip(), box.Game->GetClips().GetClip("BtnOk"));
        EXPECT_EQ(box.CancelButton, nullptr);
        // The first frames show the background.
        h.Frame();
        h.Frame();
        EXPECT_EQ(h.BoxWindow().FrontPixel(150, 10), 0xFF1C2C50u);
        h.ClickSprite(*h.Box().OkButton);
    });
    h.Start();
    ShowMessageBox("hello {\\\\style=\\b}world");
    ExpectClosed();
}

TEST_F(MessageBoxTest, ConfirmAndInviteLayoutsAndAnswers) {
    struct Case {
        const char* Name;
        std::function<bool()> Show;
        const char* OkClip;
        TPoint Ok;
        std::function<void(test::MessageBoxHarness&)> Answer;
        bool Result;
    };
    auto clickOk = [](test::MessageBoxHarness& hh) { hh.ClickSprite(*hh.Box().OkButton); };
    auto clickCancel = [](test::MessageBoxHarness& hh) { hh.ClickSprite(*hh.Box().CancelButton); };
    auto enter = [](test::MessageBoxHarness& hh) { hh.Key(VK_RETURN); };
    auto close = [](test::MessageBoxHarness& hh) { hh.BoxWindow().RequestClose(); };
    // Enter answers like OK and closing the window like Cancel; confirm puts OK at 52, the invite
    // box at 53, and ShowInviteBox takes the invite clip only when its flag is true.
    const Case cases[] = {
        {"confirm ok", [] { return ShowConfirmBox("sure?"); }, "BtnOk", {52, 87}, clickOk, true},
        {"confirm cancel", [] { return ShowConfirmBox("sure?"); }, "BtnOk", {52, 87}, clickCancel, false},
        {"confirm enter", [] { return ShowConfirmBox("sure?"); }, "BtnOk", {52, 87}, enter, true},
        {"confirm close", [] { return ShowConfirmBox("sure?"); }, "BtnOk", {52, 87}, close, false},
        {"invite", [] { return ShowInviteBox("join?", true); }, "BtnInvite", {53, 87}, clickOk, true},
        {"invite as ok", [] { return ShowInviteBox("join?", false); }, "BtnOk", {53, 87}, clickCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        h.Then([&] {
            VMessageBox& box = h.Box();
            EXPECT_EQ(box.OkButton->GetClip(), box.Game->GetClips().GetClip(c.OkClip));
            EXPECT_EQ(box.OkButton->GetLeft(), c.Ok.X);
            EXPECT_EQ(box.OkButton->GetTop(), c.Ok.Y);
            ASSERT_NE(box.CancelButton, nullptr);
            EXPECT_EQ(box.CancelButton->GetClip(), box.Game->GetClips().GetClip("BtnCancel"));
            EXPECT_EQ(box.CancelButton->GetLeft(), 166);
            EXPECT_EQ(box.CancelButton->GetTop(), 87);
            c.Answer(h);
        });
        h.Start();
        EXPECT_EQ(c.Show(), c.Result);
        ExpectClosed();
    }
}

TEST_F(MessageBoxTest, TimedBoxesAnswerWhenTheirTimeHasPassed) {
    // Nobody answers: the time passes and the box answers itself.
    auto wait = [&](uint64_t ms) {
        h.Then([&, ms] { h.clock.Advance(ms); });
        h.Start();
    };
    // 999 ms and then 1 more reach the 1000 ms interval, so the box closes on the second step.
    wait(999);
    h.Then([&] { h.clock.Advance(1); });
    ShowTimedMessageBox("bye", 1000);
    ExpectClosed();

    wait(1000);
    // Unanswered, a timed confirm returns the default it was given.
    EXPECT_FALSE(ShowTimedConfirmBox("sure?", 1000, false));
    ExpectClosed();
    wait(1000);
    EXPECT_TRUE(ShowTimedConfirmBox("sure?", 1000, true));
    wait(500);
    EXPECT_TRUE(ShowTimedAnswerBox("ok?", 500, true));
    wait(500);
    EXPECT_FALSE(ShowTimedAnswerBox("ok?", 500, false));
    // No interval, no timer: only an answer closes the box.
    h.Then([&] { h.clock.Advance(100000); });
    h.Then([&] {
        ASSERT_NE(ActiveMessageBox(), nullptr);
        h.ClickSprite(*h.Box().OkButton);
    });
    h.Start();
    EXPECT_TRUE(ShowTimedAnswerBox("ok?", 0, false));
    ExpectClosed();
    // An answer before the time wins.
    h.Then([&] { h.ClickSprite(*h.Box().OkButton); });
    h.Start();
    // The click comes first, so the default false is not what returns.
    EXPECT_TRUE(ShowTimedConfirmBox("sure?", 1000, false));
    ExpectClosed();
}

TEST_F(MessageBoxTest, InputBoxEditsTheValueOnlyOnOk) {
    std::string value = "x";
    h.Then([&] {
        VMessageBox& box = h.Box();
        // The input box shows a prompt label and an edit instead of a memo; an empty prompt gets
        // the default caption.
        EXPECT_EQ(box.Memo, nullptr);
        EXPECT_EQ(box.Prompt->GetCaption(), "请输入值：");
        EXPECT_EQ(BoundsOf(*box.Prompt), (TRect{35, 18, 260, 38}));
        EXPECT_EQ(box.Prompt->GetFontSize(), 10);
        EXPECT_EQ(box.Prompt->GetFont().Color(), 0xFFFFF59Cu);
        EXPECT_EQ(BoundsOf(*box.EditBack), (TRect{40, 48, 40 + kStandInEditBackWidth, 48 + kStandInEditBackHeight}));
        EXPECT_EQ(BoundsOf(*box.Edit),
                  (TRect{41, 49, 41 + kStandInEditBackWidth - 2, 49 + kStandInEditBackHeight - 2}));
        EXPECT_EQ(box.Edit->GetFont().Color(), 0xFFFFFFFFu);
        // The edit is registered for tab focus and focused at once, with the caret after the
        // preset value "x".
        EXPECT_TRUE(box.Game->GetEngine()->TabFocusEngine().IsRegistered(box.Edit));
        EXPECT_TRUE(box.Edit->GetFocused());
        EXPECT_EQ(box.Edit->SelStart, 1);  // the caret after the value
        EXPECT_EQ(box.OkButton->GetLeft(), 53);
        EXPECT_EQ(box.CancelButton->GetLeft(), 166);
        h.BoxWindow().Input().Text("a\xE5\x95\x8A", 0);  // "a啊"
    });
    h.Then([&] {
        // The three UTF-8 bytes of the typed character arrive in the edit as two bytes after "a";
        // value is untouched until OK.
        EXPECT_EQ(h.Box().Edit->Text, "xa\xB0\xA1");
        EXPECT_EQ(value, "x");
        h.Key(VK_RETURN);
    });
    h.Start();
    EXPECT_TRUE(ShowInputBox("", value));
    EXPECT_EQ(value, "xa\xB0\xA1");
    ExpectClosed();

    // Cancel leaves the value; OK and Enter on the background take the edit's text.
    h.Then([&] {
        EXPECT_EQ(h.Box().Prompt->GetCaption(), "name?");
        h.BoxWindow().Input().Text("zz", 0);
    });
    h.Then([&] { h.ClickSprite(*h.Box().CancelButton); });
    h.Start();
    // Cancel returns false and leaves value as it was, whatever was typed.
    EXPECT_FALSE(ShowInputBox("name?", value));
    EXPECT_EQ(value, "xa\xB0\xA1");

    value = "v";
    h.Then([&] {
        h.BoxWindow().SetSystemClipboard("\xE4\xB8\xAD");  // "中" as other programs leave it
        // Ctrl+V pastes the clipboard; the result shows its UTF-8 stored as two bytes, as typed
        // text is.
        h.Key('V', kShiftBitCtrl);
    });
    h.Then([&] { h.ClickSprite(*h.Box().OkButton); });
    h.Start();
    EXPECT_TRUE(ShowInputBox("", value));
    EXPECT_EQ(value, "v\xD6\xD0");

    value = "w";
    h.Then([&] {
        h.Box().Edit->KillFocus();
        // With the edit unfocused, Enter after a click on the background still answers OK and
        // takes the edit's unchanged "w".
        h.Click(5, 70);  // the background
        h.Key(VK_RETURN);
    });
    h.Start();
    EXPECT_TRUE(ShowInputBox("", value));
    EXPECT_EQ(value, "w");
    ExpectClosed();
}

TEST_F(MessageBoxTest, CentresOnTheDisplayAndDragsByTheBackground) {
    // A 200 x 100 display is smaller than the box, so centring gives (0, 0) rather than negative
    // places.
    SetNullDisplaySize(200, 100);
    h.Then([&] {
        EXPECT_EQ(h.BoxWindow().Left(), 0);
        EXPECT_EQ(h.BoxWindow().Top(), 0);
        h.BoxWindow().SetPosition(50, 50);
        // The drag follows the global cursor: it goes from (100, 100) to (130, 90), so the window
        // moves by 30 and -10, from (50, 50) to (80, 40).
        SetNullGlobalCursor({100, 100});
        h.BoxWindow().Input().MouseButton(MouseButtonKind::Left, true, 50, 50, 0);  // on the memo
        h.Pump();
        SetNullGlobalCursor({130, 90});
        h.BoxWindow().Input().MouseMove(80, 40, 0);
    });
    h.Then([&] {
        EXPECT_EQ(h.BoxWindow().Left(), 80);
        EXPECT_EQ(h.BoxWindow().Top(), 40);
        h.BoxWindow().Input().MouseButton(MouseButtonKind::Left, false, 50, 50, 0);
        h.Pump();
        // After the release the cursor jumps to (0, 0) and the window must stay put.
        SetNullGlobalCursor({0, 0});
        h.BoxWindow().Input().MouseMove(20, 20, 0);
    });
    h.Then([&] {
        EXPECT_EQ(h.BoxWindow().Left(), 80);  // the drag ended with the button
        // A press on the button clicks it and drags nothing.
        const TRect ok = h.Box().OkButton->CalcAbsoluteRect();
        // The global cursor moves 500 pixels while the button is held, so a drag would show in the
        // window's place; the release on the button clicks it.
        SetNullGlobalCursor({500, 500});
        h.BoxWindow().Input().MouseMove(ok.Left + 5, ok.Top + 5, 0);
        h.BoxWindow().Input().MouseButton(MouseButtonKind::Left, true, ok.Left + 5, ok.Top + 5, 0);
        h.Pump();
        SetNullGlobalCursor({0, 0});
        h.BoxWindow().Input().MouseMove(ok.Left + 6, ok.Top + 5, 0);
        h.BoxWindow().Input().MouseButton(MouseButtonKind::Left, false, ok.Left + 6, ok.Top + 5, 0);
    });
    h.Then([&] { EXPECT_EQ(h.BoxWindow().Left(), 80); });
    h.Start();
    ShowMessageBox("drag me");
    ExpectClosed();
    // The display size is shared, so it is put back for the tests that follow.
    SetNullDisplaySize(1024, 768);
}

TEST_F(MessageBoxTest, IsCentredOnTheShownGameWindowNotOnTheDisplay) {
    // A shown 400 x 300 main window at (500, 300) centres the box on itself: for the width of 313,
    // 500 + 87 / 2 = 543.
    h.main.SetClientSize(400, 300);
    h.main.SetPosition(500, 300);
    h.main.Show();
    h.Then([&] {
        const NullWindow& box = h.BoxWindow();
        EXPECT_EQ(box.Left(), 500 + (400 - box.ClientWidth()) / 2);
        EXPECT_EQ(box.Top(), 300 + (300 - box.ClientHeight()) / 2);
        h.ClickSprite(*h.Box().OkButton);
    });
    h.Start();
    ShowMessageBox("centred");
    ExpectClosed();
    // Hidden again so that later boxes centre on the display.
    h.main.Hide();
}

// The main screen under the boxes: it keeps its frames and loses its input.
class MainScreenTest : public MessageBoxTest {
protected:
    // The main window gets its own screen and engine; each mouse-down reaching that engine adds to
    // presses.
    MainScreenTest() {
        screen.SetSpriteEngine(&engine);
        engine.OnMouseDown = TEngineMouseEvent::Of<&MainScreenTest::Pressed>(this);
    }
    // Members are destroyed in reverse order, so engine goes before screen; the screen lets go of
    // it first.
    ~MainScreenTest() override { screen.SetSpriteEngine(nullptr); }
    void Pressed(VSpriteEngine*, TMouseButton, TShiftState, int32_t, int32_t) { ++presses; }

    VQScreen screen{h.main, h.clock, h.timer};
    VSpriteEngine engine;
    int presses = 0;
};

TEST_F(MainScreenTest, OtherWindowsRunFramesButGetNoInputWhileABoxIsOpen) {
    std::vector<std::string> handled;
    // The frame count before the box opens; both screens must pass it.
    const uint64_t mainFrame = screen.GetLastFrame();
    HiddenWindow other([&](Message& m) { handled.push_back("post " + std::to_string(m.Msg)); }, &h.loop);
    h.Then([&] {
        // These presses on the main window must not reach its engine while the box is modal.
        h.main.Input().MouseButton(MouseButtonKind::Left, true, 10, 10, 0);
        h.main.Input().MouseButton(MouseButtonKind::Left, false, 10, 10, 0);
        // The connections' hand-offs from their threads.
        std::thread worker([&] {
            other.Post(WM_USER + 1, 0, 0);
            h.loop.Synchronize([&] { handled.push_back("synchronized"); });
        });
        h.loop.WaitFor(worker);
        // Each screen's tick on its own: a tick that finds another message waiting skips its frame.
        for (int i = 0; i < 2; ++i) {
            h.clock.Advance(40);
            h.timer.Fire(screen.GetTimer().TimerId());
            h.Pump();
            h.timer.Fire(h.Box().Screen->GetTimer().TimerId());
            h.Pump();
        }
    });
    h.Then([&] {
        EXPECT_GT(h.Box().Screen->GetLastFrame(), mainFrame);
        EXPECT_GT(screen.GetLastFrame(), mainFrame);
        // A box opened inside this one answers on its own, and takes the input meanwhile.
        h.Then([&] {
            EXPECT_EQ(h.loop.ModalDepth(), 2);
            h.ClickSprite(*h.Box().CancelButton);
        });
        h.PostNext();
        // The inner box's loop nests inside the outer one's, giving depth 2 until its Cancel makes
        // it return false.
        EXPECT_FALSE(ShowConfirmBox("inner"));
        EXPECT_EQ(h.loop.ModalDepth(), 1);
        // The answer with a frame's WM_TIMER still queued for the box's screen.
        h.timer.FireAll();
        h.ClickSprite(*h.Box().OkButton);
    });
    h.Start();
    EXPECT_TRUE(ShowConfirmBox("outer"));
    ExpectClosed();
    // No press reached the main engine while a box was open.
    EXPECT_EQ(presses, 0);
    // The synchronized call is expected before the posted message, although the worker posted
    // first.
    EXPECT_EQ(handled, (std::vector<std::string>{"synchronized", "post " + std::to_string(WM_USER + 1)}));
    // With the box gone the main window takes input again.
    h.main.Input().MouseButton(MouseButtonKind::Left, true, 10, 10, 0);
    // Once the box is closed a press on the main window reaches the engine.
    h.loop.ProcessMessages();
    EXPECT_EQ(presses, 1);
}

TEST_F(MessageBoxTest, QuitEndsTheBoxWithoutAnAnswer) {
    std::string value = "kept";
    h.Then([&] {
        h.BoxWindow().Input().Text("typed", 0);
        // Quitting the loop after text was typed ends the box: false returns and value keeps
        // "kept".
        h.loop.Quit();
    });
    h.Start();
    EXPECT_FALSE(ShowInputBox("", value));
    EXPECT_EQ(value, "kept");
    ExpectClosed();
}

TEST_F(MessageBoxTest, BrokenDescriptionRaisesWithNothingLeftOpen) {
    const std::string good = h.folder.Read("MessageBox.xml");
    struct Case {
        const char* Name;
        std::string Xml;
    };
    std::string noCancel = good;
    // Erasing only the opening text of the cancel clip's element leaves no clip named BtnCancel.
    noCancel.erase(noCancel.find("<clip name=\"BtnCancel\""), std::string("<clip name=\"BtnCancel\"").size());
    std::string noBack = good;
    // 16 is the length of name="MessageBG", so the background clip gets another name.
    noBack.replace(noBack.find("name=\"MessageBG\""), 16, "name=\"Elsewhere\"");
    const Case cases[] = {
        {"missing", ""}, {"not xml", "<MessageBox"}, {"no cancel", noCancel}, {"no background", noBack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // An empty Xml stands for a missing file, so the file is removed instead of written.
        if (c.Xml.empty())
            std::filesystem::remove(h.folder.Path() + "MessageBox.xml");
        else
            h.folder.Write("MessageBox.xml", c.Xml);
        // Each broken description throws out of the Show call and still leaves nothing open.
        EXPECT_ANY_THROW(ShowConfirmBox("x"));
        ExpectClosed();
    }
}

// Pixels inside the frame's bevel that are not its face colour: the caption drawn on it.
int CaptionPixels(VBitmapClip& clip, int32_t frame) {
    AbstractSurface& face = *clip.GetFrame(frame);
    TARGBColor32BufRef view;
    face.GetCanvas().GetBufRef(view);
    // The pixel at (3, 3), just inside the margin, is taken as the face colour; each pixel of the
    // scanned area that differs from it counts.
    const TARGBColor32 plain = GetPixel32(view, 3, 3);
    int drawn = 0;
    // y + 3 < height keeps 3 rows off each edge: a face 20 high scans rows 3 to 16.
    for (int32_t y = 3; y + 3 < face.GetHeight(); ++y)
        for (int32_t x = 3; x + 3 < face.GetWidth(); ++x)
            if (GetPixel32(view, x, y) != plain) ++drawn;
    return drawn;
}

// The boxes that tell of a damaged install are drawn from nothing of the program folder or the
// package: every kind opens without a description, each of its buttons shows its caption in every
// state, and the box answers as the package's does.
TEST_F(MessageBoxTest, TheProgramsOwnLookNeedsNoDescriptionAndCaptionsEveryButton) {
    // With no description file, only the program's own look can open a box.
    std::filesystem::remove(h.folder.Path() + "MessageBox.xml");
    TMessageBoxHost host = MessageBoxHost();
    host.OwnLook = true;
    // SetMessageBoxHost returns the host it replaced, kept to be put back at the end.
    const TMessageBoxHost previous = SetMessageBoxHost(host);
    std::string value = "v";
    const struct {
        const char* Name;
        std::function<bool()> Show;
        bool Cancel;
    } cases[] = {
        {"message",
         [] {
             ShowMessageBox("damaged");
             return true;
         },
         false},
        {"confirm", [] { return ShowConfirmBox("sure?"); }, true},
        {"invite", [] { return ShowInviteBox("join?", true); }, true},
        {"input", [&] { return ShowInputBox("", value); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        h.Then([&] {
            VMessageBox& box = h.Box();
            // Each kind opens at the fixed own-look size.
            EXPECT_EQ(h.BoxWindow().ClientWidth(), kOwnLookWidth);
            EXPECT_EQ(h.BoxWindow().ClientHeight(), kOwnLookHeight);
            std::vector<VButtonSprite*> buttons{box.OkButton};
            if (c.Cancel) buttons.push_back(box.CancelButton);
            for (VButtonSprite* button : buttons) {
                ASSERT_NE(button, nullptr);
                // Each of the four states of each button's clip must show at least 10 caption
                // pixels.
                for (int32_t state = 0; state < 4; ++state)
                    EXPECT_GE(CaptionPixels(*button->GetClip(), state), 10) << state;
            }
            if (c.Cancel) {
                // OK and Cancel must have clips of their own, or both would show one caption.
                EXPECT_NE(box.OkButton->GetClip(), box.CancelButton->GetClip());
            }
            h.ClickSprite(*box.OkButton);
        });
        h.Start();
        EXPECT_TRUE(c.Show());
        ExpectClosed();
    }
    // The previous host is restored for later tests.
    SetMessageBoxHost(previous);
}

TEST_F(MessageBoxTest, AnOpaqueBackgroundKeepsTheWindowRectangular) {
    std::string xml = h.folder.Read("MessageBox.xml");
    const std::string transparent = "MessageBG.png\" transparent=\"1\"";
    // Setting the background's transparent flag to 0 leaves the shape empty, so the window keeps
    // its whole rectangle.
    xml.replace(xml.find(transparent), transparent.size(), "MessageBG.png\" transparent=\"0\"");
    h.folder.Write("MessageBox.xml", xml);
    h.Then([&] {
        EXPECT_TRUE(h.BoxWindow().Shape().empty());
        h.Key(VK_RETURN);
    });
    h.Start();
    ShowMessageBox("square");
    ExpectClosed();
}

}  // namespace
}  // namespace morvek
