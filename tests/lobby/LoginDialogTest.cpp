/*
 * Drives the modal login dialog from inside its own message loop and checks what it shows, how
 * focus and keys move through it, and what it hands back. Steps queued with Then run one per
 * WM_USER message on a hidden window: Run posts the first message, then ShowLoginDialog blocks,
 * and the dialog's modal loop dispatches it, so each step sees the dialog open. Key, Type and
 * Click feed input through the dialog window's translator and pump the loop; Frame advances the
 * clock and fires timers so painting happens. Every test's last step answers the dialog so the
 * blocking call returns. A derived fixture swaps in a real glyph rasterizer to judge the rendered
 * look.
 */
#include "lobby/frmLogin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/LocalCfg.h"
#include "graphics/Q_DrawTextCache.h"
#include "lobby/LoginProcess.h"
#include "lobby/WebPages.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/EditSprite.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "tests/support/ScreenLook.h"

namespace morvek {
namespace {

using platform::FakeClock;
using platform::FakeGlyphRasterizer;
using platform::FreeTypeGlyphRasterizer;
using platform::HiddenWindow;
using platform::InputTranslator;
using platform::kShiftBitCtrl;
using platform::kShiftBitShift;
using platform::ManualMultimediaTimer;
using platform::Message;
using platform::MessageLoop;
using platform::MouseButtonKind;
using platform::NullWindow;
using platform::ScopedDebugOutputCapture;
using platform::SetNullDisplaySize;
using platform::WM_USER;

// A fake clock, manual frame timers, a null display and glyphs of fixed widths. The steps are
// posted to a hidden window before the dialog opens and run one after the other inside its loop.
class LoginDialogTest : public ::testing::Test {
public:
    // Only 'A' gets a width (6) along with a common height of 12. Message boxes and the browser
    // opener are pointed at this fixture, and their previous values are kept so the destructor can
    // put them back.
    LoginDialogTest() {
        rasterizer.SetWidth(u'A', 6);
        rasterizer.SetHeight(12);
        SetNullDisplaySize(1024, 768);
        // Message boxes get this fixture's loop, clock, timer and main window, so any box the
        // dialog opens runs on the same manual loop as the steps.
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timer, &main});
        // Only the address is kept: pages lets a test count and compare what the register button
        // opened.
        previousWindow_ =
            BrowserWindowOpener().Set([this](const std::string& address, const std::string&, const std::string&, int,
                                             int, bool) { pages.push_back(address); });
        // Starts from an empty config so a UserName or RegularURL set by another test does not
        // reach this one.
        LocalCfg() = TLocalCfg{};
    }
    ~LoginDialogTest() override {
        SetMessageBoxHost(previousHost_);
        BrowserWindowOpener().Set(previousWindow_);
        LocalCfg() = TLocalCfg{};
    }

    // Steps run in the order they are added, one per posted message.
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    // Opens the dialog through the login's hook and runs the queued steps inside it.
    void Start() { stepper_.Post(WM_USER, 0, 0); }
    // Start must come first: ShowLoginDialog blocks in its modal loop, and the message already in
    // the queue is what lets the first step run inside it.
    bool Run(const std::string& preset = "") {
        Start();
        return ShowLoginDialog(preset, user, password);
    }

    // Valid only inside a step; outside, ActiveLoginDialog is null, as the tests check after Run.
    TfrmLogin& Dialog() { return *ActiveLoginDialog(); }
    InputTranslator& Input() { return Dialog().GetWindow().Input(); }
    // Each frame moves the clock 40 units before firing the timers, then handles what they posted.
    void Frame() {
        clock.Advance(40);
        timer.FireAll();
        loop.ProcessMessages();
    }
    // The loop is pumped after the key-up so the key's effects, such as focus moves or closing,
    // have happened before the step goes on.
    void Key(uint16_t key, uint8_t modifiers = 0) {
        Input().KeyDown(key, modifiers);
        Input().KeyUp(key, modifiers);
        loop.ProcessMessages();
    }
    void Type(const std::string& text) {
        Input().Text(text, 0);
        loop.ProcessMessages();
    }
    // Aims at the centre of the sprite's absolute rectangle: with Left 10 and Width 80, x is 10 +
    // 40 = 50. The move comes first so the press lands where the pointer already is.
    void Click(AbstractSprite& sprite) {
        const TRect r = sprite.CalcAbsoluteRect();
        const int32_t x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
        Input().MouseMove(x, y, 0);
        Input().MouseButton(MouseButtonKind::Left, true, x, y, 0);
        Input().MouseButton(MouseButtonKind::Left, false, x, y, 0);
        loop.ProcessMessages();
    }
    AbstractSprite* Focused() { return Dialog().GetGame().GetEngine()->GetFocusedSprite(); }

    // Declaration order is initialisation order: the cache needs the rasterizer and clock above
    // it, the loop needs the clock, and main needs the loop.
    FakeGlyphRasterizer rasterizer;
    FakeClock clock;
    TDrawTextCache cache{rasterizer, clock};
    ScopedDrawTextCache scoped{cache};
    ManualMultimediaTimer timer;
    MessageLoop loop{clock};
    NullWindow main{loop, 800, 600};
    std::vector<std::string> pages;
    // Both start as "untouched" so a test can tell whether the dialog wrote the credentials.
    std::string user = "untouched";
    std::string password = "untouched";

private:
    // The step is taken off the queue before it runs, and the next message is posted only after it
    // returns. A step that pumps the loop therefore never starts the next step early.
    void Step(Message& message) {
        if (message.Msg != WM_USER || steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
        if (!steps_.empty()) stepper_.Post(WM_USER, 0, 0);
    }

    std::deque<std::function<void()>> steps_;
    // Declared after loop, so the loop exists when this window registers with it.
    HiddenWindow stepper_{[this](Message& m) { Step(m); }, &loop};
    TMessageBoxHost previousHost_;
    BrowserWindowHook previousWindow_;
};

TEST_F(LoginDialogTest, ShowsTheFormsTextsAndPresetNameAndStarsThePassword) {
    Then([&] {
        TfrmLogin& d = Dialog();
        EXPECT_EQ(d.GetWindow().Caption(), "Morvek -- 登陆");
        EXPECT_EQ(d.GetWindow().ClientWidth(), 256);
        EXPECT_EQ(d.GetWindow().ClientHeight(), 125);
        EXPECT_TRUE(d.GetWindow().Visible());
        EXPECT_EQ(d.lblName->GetCaption(), "用户名称：");
        EXPECT_EQ(d.lblPassword->GetCaption(), "密    码：");
        EXPECT_EQ(d.btnOK->Caption, "确定");
        EXPECT_EQ(d.btnCancel->Caption, "取消");
        EXPECT_EQ(d.btnRegist->Caption, "注册新用户");
        EXPECT_EQ(d.lblName->GetFont().Name(), "宋体");
        EXPECT_EQ(d.lblName->GetFont().Size(), 9);
        EXPECT_EQ(d.edtName->Text, "bob");
        EXPECT_EQ(d.edtPassword->PasswordChar, '*');
        EXPECT_EQ(Focused(), d.edtName);
        // One frame is drawn before answering, so painting runs at least once with the dialog
        // open.
        Frame();
        Click(*d.btnCancel);
    });
    // A false result leaves user unchanged, closes the dialog, and brings the modal depth back to
    // zero.
    EXPECT_FALSE(Run("bob"));
    EXPECT_EQ(user, "untouched");
    EXPECT_EQ(ActiveLoginDialog(), nullptr);
    EXPECT_EQ(loop.ModalDepth(), 0);
}

// Every way of answering, and what the login receives.
TEST_F(LoginDialogTest, AnswersByButtonsKeysAndClose) {
    // name labels the trace, answer closes the dialog after typing, and result is what Run must
    // return.
    struct Case {
        const char* name;
        std::function<void(LoginDialogTest&)> answer;
        bool result;
    };
    const std::vector<Case> cases = {
        {"OK button", [](LoginDialogTest& t) { t.Click(*t.Dialog().btnOK); }, true},
        {"Enter in the password", [](LoginDialogTest& t) { t.Key(VK_RETURN); }, true},
        {"Enter in the name",
         [](LoginDialogTest& t) {
             t.Dialog().edtName->SetFocus();
             t.Key(VK_RETURN);
         },
         true},
        {"Cancel button", [](LoginDialogTest& t) { t.Click(*t.Dialog().btnCancel); }, false},
        {"Escape", [](LoginDialogTest& t) { t.Key(VK_ESCAPE); }, false},
        {"close button",
         [](LoginDialogTest& t) {
             t.Dialog().GetWindow().RequestClose();
             t.loop.ProcessMessages();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since an earlier accepting case wrote "al" and "Secret".
        user = password = "untouched";
        // Capturing c by reference is sound because Run executes this step before the loop moves
        // to the next case.
        Then([&] {
            Type("al");
            Key(VK_TAB);
            EXPECT_EQ(Focused(), Dialog().edtPassword);
            Type("Secret");
            c.answer(*this);
        });
        EXPECT_EQ(Run(), c.result);
        // The credentials are written only when the dialog returns true.
        EXPECT_EQ(user, c.result ? "al" : "untouched");
        EXPECT_EQ(password, c.result ? "Secret" : "untouched");
        EXPECT_EQ(ActiveLoginDialog(), nullptr);
    }
}

// OK with both fields empty, Enter with no password and OK with no name all leave the dialog open
// with a false result. Only the last click, with both filled, accepts.
TEST_F(LoginDialogTest, OkWithAnEmptyFieldDoesNothing) {
    Then([&] {
        Click(*Dialog().btnOK);  // both empty
        EXPECT_NE(ActiveLoginDialog(), nullptr);
        Type("al");
        Key(VK_RETURN);  // no password
        Dialog().edtPassword->SetText("pw");
        Dialog().edtName->SetText("");
        Click(*Dialog().btnOK);  // no name
        EXPECT_FALSE(Dialog().GetResult());
        Dialog().edtName->SetText("al");
        Click(*Dialog().btnOK);
    });
    EXPECT_TRUE(Run());
    EXPECT_EQ(user, "al");
    EXPECT_EQ(password, "pw");
}

// Starting on the name, Tab visits password, OK, Cancel, register, then wraps to the name.
TEST_F(LoginDialogTest, TabRunsNamePasswordOkCancelRegister) {
    Then([&] {
        TfrmLogin& d = Dialog();
        const std::vector<AbstractSprite*> order = {d.edtPassword, d.btnOK, d.btnCancel, d.btnRegist, d.edtName};
        for (AbstractSprite* expected : order) {
            Key(VK_TAB);
            EXPECT_EQ(Focused(), expected);
        }
        // Enter on a focused button presses that button.
        Key(VK_TAB);
        // Three Tabs from the name: password, OK, Cancel.
        Key(VK_TAB);
        Key(VK_TAB);
        ASSERT_EQ(Focused(), d.btnCancel);
        Key(VK_RETURN);
    });
    EXPECT_FALSE(Run("bob"));
}

// The saved name comes selected as the dialog opens, and an edit reached by Tab selects its text:
// what the player types replaces it. A click places the caret as usual.
TEST_F(LoginDialogTest, AnEditTakingTheFocusSelectsItsTextSoTypingReplacesIt) {
    // The preset "demo" has 4 characters, so anchor 0 and start 4 mean the whole name is selected
    // and "alice" replaces it.
    Then([&] {
        TfrmLogin& d = Dialog();
        VEditSprite& name = *d.edtName;
        ASSERT_EQ(Focused(), &name);
        EXPECT_EQ(name.SelAnchor, 0);
        EXPECT_EQ(name.SelStart, 4);
        Type("alice");
        EXPECT_EQ(name.Text, "alice");
        Key(VK_TAB);
        Type("pw");
        // From the password, four Tabs reach OK, Cancel, register, then the name.
        for (int i = 0; i < 4; ++i) Key(VK_TAB);  // OK, Cancel, register, and round to the name
        ASSERT_EQ(Focused(), &name);
        Type("bob");
        EXPECT_EQ(name.Text, "bob");
        Key(VK_TAB);
        Type("secret");
        EXPECT_EQ(d.edtPassword->Text, "secret");
        // Clicked into, the name keeps its text and takes the caret where the click was.
        Click(name);
        EXPECT_EQ(Focused(), &name);
        // Equal start and anchor mean an empty selection, only a caret.
        EXPECT_EQ(name.SelStart, name.SelAnchor);
        EXPECT_EQ(name.Text, "bob");
        Key(VK_RETURN);
    });
    EXPECT_TRUE(Run("demo"));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "secret");
}

// With an empty RegularURL a click adds nothing to pages; in both cases the dialog stays open.
TEST_F(LoginDialogTest, RegisterOpensTheConfiguredPageAndTheDialogStays) {
    LocalCfg().RegularURL = "http://example.invalid/reg";
    Then([&] {
        Click(*Dialog().btnRegist);
        EXPECT_EQ(pages, std::vector<std::string>{"http://example.invalid/reg"});
        EXPECT_NE(ActiveLoginDialog(), nullptr);
        LocalCfg().RegularURL.clear();
        Click(*Dialog().btnRegist);
        EXPECT_EQ(pages.size(), 1u);
        Click(*Dialog().btnCancel);
    });
    EXPECT_FALSE(Run());
}

// A click on the register button gives it the focus only for the press: once the page has opened,
// the focus is back in the password, so that Enter after the page logs in. A register button reached
// by Tab keeps the focus, and Enter opens the page again.
TEST_F(LoginDialogTest, AfterTheRegisterPageTheFocusIsWhereItWasBeforeThePress) {
    // Trace: Tab and "pw" put the focus in the password, a clicked register returns it there,
    // three Tabs reach register, and Enter there opens a second page. Clicking password then
    // register opens a third, and Enter logs in as the preset "bob".
    LocalCfg().RegularURL = "http://example.invalid/reg";
    Then([&] {
        TfrmLogin& d = Dialog();
        Key(VK_TAB);
        Type("pw");
        Click(*d.btnRegist);
        EXPECT_EQ(pages.size(), 1u);
        EXPECT_EQ(Focused(), d.edtPassword);
        for (int i = 0; i < 3; ++i) Key(VK_TAB);
        ASSERT_EQ(Focused(), d.btnRegist);
        Key(VK_RETURN);
        EXPECT_EQ(pages.size(), 2u);
        EXPECT_EQ(Focused(), d.btnRegist);
        Click(*d.edtPassword);
        Click(*d.btnRegist);
        EXPECT_EQ(pages.size(), 3u);
        ASSERT_EQ(Focused(), d.edtPassword);
        Key(VK_RETURN);
    });
    EXPECT_TRUE(Run("bob"));
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "pw");
}

// What the window shows as Tab moves on: the focused button wears the focus rectangle, the others
// do not, and an edit shows its selection only while it has the focus.
TEST_F(LoginDialogTest, TheFocusIsDrawnWhereTabPutsItAndOnlyTheFocusedEditShowsItsSelection) {
    // Each rectangle is read row by row from the front buffer. The name edit's selection colour
    // counts highlighted pixels in both edits.
    Then([&] {
        TfrmLogin& d = Dialog();
        auto& window = static_cast<NullWindow&>(d.GetWindow());
        const auto pixels = [&](AbstractSprite& sprite) {
            const TRect r = sprite.CalcAbsoluteRect();
            std::vector<uint32_t> out;
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                for (int32_t x = r.Left; x < r.Right; ++x) out.push_back(window.FrontPixel(x, y));
            return out;
        };
        const uint32_t highlight = d.edtName->SelectionColor;
        const auto highlighted = [&](AbstractSprite& edit) {
            const std::vector<uint32_t> shown = pixels(edit);
            return std::count(shown.begin(), shown.end(), highlight);
        };
        // Three frames run between each change and each reading of the buffer.
        const auto frames = [&] {
            for (int i = 0; i < 3; ++i) Frame();
        };
        frames();
        std::vector<std::vector<uint32_t>> plain;
        // Captured while an edit holds the focus, so these are the buttons without a focus
        // rectangle.
        for (AbstractSprite* button : {d.btnOK, d.btnCancel, d.btnRegist}) plain.push_back(pixels(*button));
        EXPECT_GT(highlighted(*d.edtName), 0);  // the preset name, selected
        Key(VK_TAB);
        Type("pw");
        // Shift+Left selects the last character of "pw", giving the password a visible selection.
        Key(VK_LEFT, kShiftBitShift);
        frames();
        EXPECT_EQ(highlighted(*d.edtName), 0);
        EXPECT_GT(highlighted(*d.edtPassword), 0);
        const std::vector<AbstractSprite*> buttons = {d.btnOK, d.btnCancel, d.btnRegist};
        for (size_t focused = 0; focused < buttons.size(); ++focused) {
            Key(VK_TAB);
            frames();
            ASSERT_EQ(Focused(), buttons[focused]);
            EXPECT_EQ(highlighted(*d.edtPassword), 0);
            for (size_t b = 0; b < buttons.size(); ++b)
                EXPECT_EQ(pixels(*buttons[b]) != plain[b], b == focused) << focused << " " << b;
        }
        Click(*d.btnCancel);
    });
    EXPECT_FALSE(Run("bob"));
}

TEST_F(LoginDialogTest, PasswordNeverReachesTheClipboard) {
    Then([&] {
        Dialog().GetWindow().SetClipboardText("before");
        Type("al");
        Key(VK_TAB);
        Type("Secret");
        VEditSprite& edit = *Dialog().edtPassword;
        // Home then Shift+End selects all of "Secret" before copy and cut are tried.
        Key(VK_HOME);
        Key(VK_END, kShiftBitShift);
        ASSERT_NE(edit.SelStart, edit.SelAnchor);
        Key('C', kShiftBitCtrl);
        Key('X', kShiftBitCtrl);
        // Neither copy nor cut changed the clipboard, and the cut removed no text.
        EXPECT_EQ(Dialog().GetWindow().ClipboardText(), "before");
        EXPECT_EQ(edit.Text, "Secret");
        // The name still copies as any edit does.
        Dialog().edtName->SetFocus();
        Key(VK_HOME);
        Key(VK_END, kShiftBitShift);
        Key('C', kShiftBitCtrl);
        EXPECT_EQ(Dialog().GetWindow().ClipboardText(), "al");
        Key(VK_ESCAPE);
    });
    EXPECT_FALSE(Run());
}

// The login function is cleared and then installed, so the dialog must come from
// InstallLoginDialog. The name is taken from LocalCfg's UserName.
TEST_F(LoginDialogTest, InstallMakesTheLoginAskThroughTheDialog) {
    LocalCfg().UserName = "bob";
    const TLoginDialogFunction old = SetLoginDialog({});
    InstallLoginDialog();
    Then([&] {
        EXPECT_EQ(Dialog().edtName->Text, "bob");
        Key(VK_TAB);
        Type("pw");
        Key(VK_RETURN);
    });
    // GetLoginCredentials is expected to ask through the dialog, so the run must not count as
    // launched by the launcher.
    ASSERT_FALSE(IsLaunchedByLauncher());
    // Posted before GetLoginCredentials blocks in the dialog.
    Start();
    // id starts as "x" so that its return as empty is visible.
    std::string u, p, id = "x";
    bool plain = false;
    EXPECT_TRUE(GetLoginCredentials(u, p, id, plain));
    EXPECT_EQ(u, "bob");
    EXPECT_EQ(p, "pw");
    EXPECT_EQ(id, "");
    EXPECT_TRUE(plain);
    SetLoginDialog(old);
}

// As the player sees it: the installed CJK font's glyphs in place of the fixed-width ones.
class LoginDialogLookTest : public LoginDialogTest {
public:
    // Built after the base fixture's members, so realScoped is the later of the two scoped caches.
    FreeTypeGlyphRasterizer glyphs;
    TDrawTextCache realCache{glyphs, clock};
    ScopedDrawTextCache realScoped{realCache};
};

TEST_F(LoginDialogLookTest, ShowsLegibleTextsInManyColoursWithNothingMissing) {
    // Debug output is captured for the whole run so missing-name lines can be counted after the
    // dialog closes.
    ScopedDebugOutputCapture capture;
    Then([&] {
        // Five frames are drawn before the front buffer is judged.
        for (int i = 0; i < 5; ++i) Frame();
        auto& window = static_cast<NullWindow&>(Dialog().GetWindow());
        const test::ScreenLook look = test::LookOf(window.FrontBuffer());
        // At least 64 distinct colours, and no single colour filling the buffer.
        EXPECT_GE(look.DistinctColours, 64);
        EXPECT_FALSE(look.FlatFill()) << look.LargestShare;
        Click(*Dialog().btnCancel);
    });
    EXPECT_FALSE(Run("bob"));
    EXPECT_EQ(test::CountMissingNameLines(capture.Lines()), 0) << test::MissingNameLines(capture.Lines());
}

}  // namespace
}  // namespace morvek
