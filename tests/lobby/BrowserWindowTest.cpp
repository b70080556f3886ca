#include "lobby/FrmWebBrowser.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lobby/WebBrowserSprite.h"
#include "lobby/WebPages.h"
#include "platform/CodePage.h"
#include "platform/FakeClock.h"
#include "platform/FakeWebView.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/GameBase.h"
#include "tests/support/RecordingMessageDisplay.h"

namespace morvek {
namespace {

using platform::FakeClock;
using platform::FakeWebRuntime;
using platform::FakeWebView;
using platform::GbkToUtf8;
using platform::HiddenWindow;
using platform::ManualMultimediaTimer;
using platform::Message;
using platform::MessageLoop;
using platform::MouseButtonKind;
using platform::NullWindow;
using platform::ScopedWebRuntime;
using platform::SetNullDisplaySize;
using platform::Window;
using platform::WM_USER;

// A fake clock, manual frame timers, a null display of 1024 x 768 and the recording web runtime.
// Steps are posted to a hidden window and run one after the other inside the modal loops.
class BrowserWindowTest : public ::testing::Test {
public:
    BrowserWindowTest() {
        SetNullDisplaySize(1024, 768);
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timer, &main});
        previousLeave_ = LeaveFullScreen().Set([this] { ++leftFullScreen; });
        InstallBrowserWindow();
    }
    ~BrowserWindowTest() override {
        for (TfrmWebBrowser* open : OpenBrowserWindows()) open->Close();
        loop.ProcessMessages();
        BrowserWindowOpener().Set({});
        LeaveFullScreen().Set(previousLeave_);
        SetMessageBoxHost(previousHost_);
    }

    void Then(std::function<void()> step) {
        steps_.push_back(std::move(step));
        if (steps_.size() == 1) stepper_.Post(WM_USER, 0, 0);
    }
    TfrmWebBrowser& Only() {
        const auto open = OpenBrowserWindows();
        EXPECT_EQ(open.size(), 1u);
        return *open.front();
    }
    FakeWebView& View() { return *runtime.views.back(); }
    void Frame() {
        clock.Advance(40);
        timer.FireAll();
        loop.ProcessMessages();
    }

    FakeClock clock;
    ManualMultimediaTimer timer;
    MessageLoop loop{clock};
    NullWindow main{loop, 800, 600};
    FakeWebRuntime runtime;
    ScopedWebRuntime scopedRuntime{runtime};
    test::RecordingMessageDisplay boxes;
    int leftFullScreen = 0;

private:
    void Step(Message& message) {
        if (message.Msg != WM_USER || steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        step();
        if (!steps_.empty()) stepper_.Post(WM_USER, 0, 0);
    }

    std::deque<std::function<void()>> steps_;
    HiddenWindow stepper_{[this](Message& m) { Step(m); }, &loop};
    TMessageBoxHost previousHost_;
    LeaveFullScreenHook previousLeave_;
};

TEST_F(BrowserWindowTest, APageOpensInAMaximisedResizableWindowWhoseNormalSizeIsTheGivenOne) {
    OpenPlainPage("http://h/页");
    EXPECT_EQ(leftFullScreen, 1);
    TfrmWebBrowser& form = Only();
    EXPECT_FALSE(form.IsShown());  // shown by the message it posted to itself
    EXPECT_TRUE(runtime.views.empty());

    Then([&] {
        Window& window = form.GetWindow();
        EXPECT_EQ(loop.ModalDepth(), 1);
        EXPECT_TRUE(window.Modal());
        EXPECT_TRUE(window.Visible());
        EXPECT_TRUE(window.Resizable());
        EXPECT_TRUE(window.Maximized());
        EXPECT_EQ(window.Caption(), "");
        EXPECT_EQ(window.ClientWidth(), 1024);
        EXPECT_EQ(window.ClientHeight(), 768);
        // The page loads the address as UTF-8 and shows.
        EXPECT_EQ(View().loads, std::vector<std::string>{GbkToUtf8("http://h/页")});
        EXPECT_TRUE(View().shown);
    });
    Then([&] {
        // Once the new size has arrived the page fills the client.
        EXPECT_EQ(View().width, 1024);
        EXPECT_EQ(View().height, 768);
        VWebFrameSprite* frame = form.GetBrowser()->Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetBoundsRect(), (TRect{0, 0, 1024, 768}));
        Window& window = form.GetWindow();
        // Normal again: the size the page asked for, and the page follows.
        window.ShowNormal();
    });
    Then([&] {
        EXPECT_EQ(form.GetWindow().ClientWidth(), 800);
        EXPECT_EQ(form.GetWindow().ClientHeight(), 600);
        EXPECT_EQ(View().width, 800);
        EXPECT_EQ(View().height, 600);
        EXPECT_EQ(form.GetBrowser()->Frame()->GetBoundsRect(), (TRect{0, 0, 800, 600}));
        form.GetWindow().RequestClose();  // the close box
    });
    loop.ProcessMessages();
    // The modal loop has ended and the window is freed after its handler returned.
    EXPECT_EQ(loop.ModalDepth(), 0);
    EXPECT_TRUE(OpenBrowserWindows().empty());
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(BrowserWindowTest, ALoadErrorShowsItsTextOrTheNoticeThenTheWindowCloses) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"", "加载网页失败，请稍后重试！"},
        {"x", "加载网页失败，请稍后重试！"},
        {"Could not connect", "Could not connect"},
    };
    for (const Case& c : cases) {
        boxes.Boxes.clear();
        ShowBrowserWindow("http://h/", "bob", "D", 800, 600, true);
        Then([&] { View().FireLoadFailed(39, c.text); });
        loop.ProcessMessages();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.shown}) << c.text;
        EXPECT_EQ(loop.ModalDepth(), 0);
        EXPECT_TRUE(OpenBrowserWindows().empty());
    }
}

// A page that never loads (its server accepts and stays silent, or there is no web runtime) is a
// load error once the bound has passed: the notice, then the window closes. A loaded page stays.
TEST_F(BrowserWindowTest, APageThatHasNotLoadedWithinTheBoundShowsTheNoticeAndCloses) {
    struct Case {
        const char* name;
        bool runtime;
        bool loads;
    };
    for (const Case c :
         {Case{"silent server", true, false}, Case{"no runtime", false, false}, Case{"loaded page", true, true}}) {
        SCOPED_TRACE(c.name);
        boxes.Boxes.clear();
        runtime.available = c.runtime;
        ShowBrowserWindow("http://127.0.0.1:1/silent", "bob", "D", 800, 600, false);
        loop.ProcessMessages();
        ASSERT_EQ(OpenBrowserWindows().size(), 1u);
        ASSERT_TRUE(Only().IsShown());
        if (c.loads) View().FireLoadFinished();
        clock.Advance(kPageLoadBoundMs - 1);
        loop.ProcessMessages();
        EXPECT_TRUE(boxes.Boxes.empty());
        EXPECT_EQ(OpenBrowserWindows().size(), 1u);
        clock.Advance(1);
        loop.ProcessMessages();
        if (c.loads) {
            EXPECT_TRUE(boxes.Boxes.empty());
            ASSERT_EQ(OpenBrowserWindows().size(), 1u);
            EXPECT_FALSE(Only().IsClosed());
            Only().Close();
            loop.ProcessMessages();
        } else {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"加载网页失败，请稍后重试！"});
        }
        EXPECT_TRUE(OpenBrowserWindows().empty());
    }
    runtime.available = true;
}

TEST_F(BrowserWindowTest, AWindowClosedWhileItsErrorBoxShowsIsFreedOnlyAfterTheBox) {
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "modal" : "not modal");
        boxes.Boxes.clear();
        ShowBrowserWindow("http://h/", "bob", "D", 800, 600, modal);
        // The player closes the window behind the box, and the box's own loop runs on.
        boxes.During = [&] {
            Only().GetWindow().RequestClose();
            loop.ProcessMessages();
        };
        Then([&] { View().FireLoadFailed(39, "Could not connect"); });
        loop.ProcessMessages();
        boxes.During = {};
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Could not connect"});
        EXPECT_EQ(loop.ModalDepth(), 0);
        EXPECT_TRUE(OpenBrowserWindows().empty());
    }
}

TEST_F(BrowserWindowTest, TheFrameIsDrawnAndPointerKeysAndTextReachThePage) {
    ShowBrowserWindow("http://h/", "bob", "D", 400, 300, false);
    loop.ProcessMessages();  // not modal: shown, and the loop goes on
    TfrmWebBrowser& form = Only();
    ASSERT_TRUE(form.IsShown());
    EXPECT_EQ(loop.ModalDepth(), 0);
    NullWindow& window = dynamic_cast<NullWindow&>(form.GetWindow());
    FakeWebView& view = View();

    // Before the first frame the panel stays empty; then the page's pixels show.
    Frame();
    EXPECT_FALSE(form.GetBrowser()->Frame()->HasFrame());
    view.frameColour = 0xFF336699;
    view.FireFrame();
    Frame();
    EXPECT_TRUE(form.GetBrowser()->Frame()->HasFrame());
    EXPECT_EQ(window.FrontPixel(10, 10) & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(window.FrontPixel(1023, 767) & 0xFFFFFF, 0x336699u);

    view.input.clear();
    window.Input().MouseMove(30, 40, 0);
    window.Input().MouseButton(MouseButtonKind::Left, true, 30, 40, 0);
    window.Input().MouseButton(MouseButtonKind::Left, false, 30, 40, 0);
    window.Input().MouseMove(31, 41, 0);
    window.Input().MouseButton(MouseButtonKind::Right, true, 31, 41, 0);
    window.Input().MouseButton(MouseButtonKind::Right, false, 31, 41, 0);
    loop.ProcessMessages();
    window.Input().KeyDown(VK_RETURN, 0);
    window.Input().KeyUp(VK_RETURN, 0);
    window.Input().Text(GbkToUtf8("a中"), 0);
    loop.ProcessMessages();
    EXPECT_EQ(view.input, (std::vector<std::string>{"move 30 40", "button 30 40 1 1", "button 30 40 1 0", "move 31 41",
                                                    "button 31 41 3 1", "button 31 41 3 0", "key 13 1", "key 13 0",
                                                    "text a", "text " + GbkToUtf8("中")}));

    // The page asks to close its window.
    view.FireClose();
    loop.ProcessMessages();
    EXPECT_TRUE(OpenBrowserWindows().empty());
}

TEST_F(BrowserWindowTest, APopUpOpensAsAChildWindowOfItsRequestedSizeWithinTheCap) {
    ShowBrowserWindow("http://h/", "bob", "D", 800, 600, false);
    loop.ProcessMessages();
    TfrmWebBrowser& form = Only();
    leftFullScreen = 0;
    View().FirePopup(GbkToUtf8("http://h/弹"), 1024, 700);
    EXPECT_EQ(leftFullScreen, 1);
    loop.ProcessMessages();
    const auto open = OpenBrowserWindows();
    ASSERT_EQ(open.size(), 2u);
    TfrmWebBrowser& popup = *open[1];
    EXPECT_EQ(popup.GetAddress(), "http://h/弹");
    EXPECT_EQ(popup.GetWindow().Owner(), &form.GetWindow());
    EXPECT_FALSE(popup.GetWindow().Maximized());
    EXPECT_EQ(popup.GetWindow().ClientWidth(), 800);
    EXPECT_EQ(popup.GetWindow().ClientHeight(), 600);
    EXPECT_EQ(View().loads, std::vector<std::string>{GbkToUtf8("http://h/弹")});
}

// On a display without a window manager a page window has no close box: Escape closes it as the
// close box would, and the keyboard focus goes back to the window it was opened from.
TEST_F(BrowserWindowTest, EscapeClosesAPageWindowAndTheFocusGoesBackToTheWindowThatOpenedIt) {
    main.Show();
    OpenPlainPage("http://h/");
    Then([&] {
        Window& window = Only().GetWindow();
        EXPECT_TRUE(window.Focused());
        EXPECT_EQ(window.Owner(), &main);
        main.LoseFocus();
        window.Input().KeyDown(VK_ESCAPE, 0);
        window.Input().KeyUp(VK_ESCAPE, 0);
    });
    Then([] {});
    Then([&] {
        // Not closed by now: the test closes it, so that the modal loop ends.
        if (OpenBrowserWindows().empty() || Only().IsClosed()) return;
        ADD_FAILURE() << "Escape left the page window open";
        Only().Close();
    });
    loop.ProcessMessages();
    EXPECT_EQ(loop.ModalDepth(), 0);
    EXPECT_TRUE(OpenBrowserWindows().empty());
    EXPECT_TRUE(main.Focused());
}

// A modal page whose script opens a window: the pop-up takes clicks and keys, and Escape closes it
// alone; the page under it stays modal, and the main window under both takes nothing.
TEST_F(BrowserWindowTest, AModalPagesPopUpTakesClicksAndKeysAndEscapeClosesIt) {
    main.Show();
    int mainInput = 0;
    main.SetClient([&](Message& m) {
        if (m.Msg == platform::WM_LBUTTONDOWN || m.Msg == platform::WM_KEYDOWN) ++mainInput;
    });
    OpenPlainPage("http://h/");
    Then([&] { View().FirePopup("http://h/pop", 400, 300); });
    Then([&] {
        const auto open = OpenBrowserWindows();
        ASSERT_EQ(open.size(), 2u);
        TfrmWebBrowser& popup = *open[1];
        ASSERT_TRUE(popup.IsShown());
        EXPECT_TRUE(open[0]->GetWindow().Modal());
        FakeWebView& view = View();
        view.input.clear();
        Window& window = popup.GetWindow();
        window.Input().MouseButton(MouseButtonKind::Left, true, 30, 40, 0);
        window.Input().MouseButton(MouseButtonKind::Left, false, 30, 40, 0);
        window.Input().KeyDown(VK_RETURN, 0);
        window.Input().KeyUp(VK_RETURN, 0);
        main.Input().MouseButton(MouseButtonKind::Left, true, 5, 5, 0);
        main.Input().KeyDown(VK_RETURN, 0);
    });
    Then([&] {
        EXPECT_EQ(View().input,
                  (std::vector<std::string>{"button 30 40 1 1", "button 30 40 1 0", "key 13 1", "key 13 0"}));
        OpenBrowserWindows().back()->GetWindow().Input().KeyDown(VK_ESCAPE, 0);
    });
    Then([] {});
    Then([&] {
        const auto open = OpenBrowserWindows();
        ASSERT_FALSE(open.empty());
        EXPECT_TRUE(open.size() == 1 || open[1]->IsClosed()) << "Escape left the pop-up open";
        EXPECT_FALSE(open[0]->IsClosed());
        EXPECT_TRUE(open[0]->GetWindow().Modal());
        open[0]->Close();
    });
    loop.ProcessMessages();
    EXPECT_EQ(loop.ModalDepth(), 0);
    EXPECT_TRUE(OpenBrowserWindows().empty());
    EXPECT_EQ(mainInput, 0);
}

// A page's pop-up goes with its page, whether the page is closed or freed without a close.
TEST_F(BrowserWindowTest, APopUpClosesWithItsPage) {
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "page freed" : "page closed");
        std::unique_ptr<TfrmWebBrowser> kept;
        TfrmWebBrowser* page = nullptr;
        if (freed) {
            kept = std::make_unique<TfrmWebBrowser>(MessageBoxHost(), "http://h/", "bob", "D", 800, 600, false);
            kept->PostShow(false);
            page = kept.get();
        } else {
            ShowBrowserWindow("http://h/", "bob", "D", 800, 600, false);
            page = &Only();
        }
        loop.ProcessMessages();
        ASSERT_TRUE(page->IsShown());
        View().FirePopup("http://h/pop", 400, 300);
        loop.ProcessMessages();
        const auto open = OpenBrowserWindows();
        ASSERT_FALSE(open.empty());
        TfrmWebBrowser* popup = open.back();
        ASSERT_NE(popup, page);
        EXPECT_EQ(popup->GetWindow().Owner(), &page->GetWindow());
        if (freed)
            kept.reset();
        else
            page->Close();
        loop.ProcessMessages();
        EXPECT_TRUE(OpenBrowserWindows().empty());
    }
}

TEST_F(BrowserWindowTest, APanelShowsOnItsParentAndGoesWithIt) {
    VGamePicRes game{GetGraphicFactory(), 0};
    AbstractSprite* parent = game.GetEngine()->AddSprite(std::make_unique<AbstractSprite>());
    {
        VWebBrowserSprite panel(527, 121);
        panel.SetLeft(10);
        panel.SetTop(20);
        panel.SetParent(parent);
        VWebFrameSprite* frame = panel.Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetBoundsRect(), (TRect{10, 20, 537, 141}));
        EXPECT_FALSE(frame->GetVisible());  // until Show
        panel.Show();
        EXPECT_TRUE(frame->GetVisible());
        panel.SetWidth(300);
        EXPECT_EQ(frame->GetWidth(), 300);
        EXPECT_EQ(View().width, 300);
    }
    EXPECT_EQ(parent->GetChildren().Count(), 0);  // the frame went with the panel

    // The tree freed first: the panel lives on without its frame.
    auto other = std::make_unique<AbstractSprite>();
    VWebBrowserSprite panel(100, 100);
    panel.SetParent(other.get());
    other.reset();
    EXPECT_EQ(panel.Frame(), nullptr);
    panel.SetLeft(5);
    View().FireFrame();

    // Without the runtime there is no frame.
    runtime.available = false;
    VWebBrowserSprite none(100, 100);
    none.SetParent(parent);
    EXPECT_EQ(none.Frame(), nullptr);
    EXPECT_EQ(parent->GetChildren().Count(), 0);
}

// The engine's processes and memory live only while a page is open somewhere: the runtime stops
// when the last page of the process goes (panel or window, in any order) and the next page starts
// it again.
TEST_F(BrowserWindowTest, TheEngineStopsWhenTheLastPageGoesAndTheNextPageStartsItAgain) {
    auto first = std::make_unique<VWebBrowserSprite>(100, 100);
    auto second = std::make_unique<VWebBrowserSprite>(100, 100);
    EXPECT_EQ(runtime.liveViews, 2u);
    first.reset();
    EXPECT_TRUE(runtime.stops.empty());
    second.reset();
    EXPECT_EQ(runtime.stops, std::vector<size_t>{0});

    // A window and a panel: the panel outlives the window, and the runtime runs until it goes.
    OpenPlainPage("http://h/");
    Then([&] {
        EXPECT_EQ(runtime.views.size(), 3u);  // a new view after the stop
        first = std::make_unique<VWebBrowserSprite>(100, 100);
        Only().GetWindow().RequestClose();
    });
    loop.ProcessMessages();
    EXPECT_TRUE(OpenBrowserWindows().empty());
    EXPECT_EQ(runtime.liveViews, 1u);
    EXPECT_EQ(runtime.stops.size(), 1u);
    first.reset();
    EXPECT_EQ(runtime.stops, (std::vector<size_t>{0, 0}));

    // Without the runtime no view was made, and nothing stops.
    runtime.available = false;
    { VWebBrowserSprite none(100, 100); }
    EXPECT_EQ(runtime.stops.size(), 2u);
}

}  // namespace
}  // namespace morvek
