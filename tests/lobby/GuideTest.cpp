/*
 * Tests the new-player guide window that opens over the lobby's main window, using a server-screen
 * harness with a fake clock and message loop. The fixture's Open builds the guide and routes its
 * close callback into a list of (sender, key) records, so a test can check how and how often the
 * guide closes. The first two tests cover placement: the guide keeps a fixed offset from the main
 * window's client area and catches up on a 10 ms follow timer, and a drag moves it only until the
 * next tick. The last two cover the layout of its parts, closing by Enter or by the button, and
 * how GuideShape turns a picture's alpha into the window's cut-out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "lobby/XinShouZhiLan.h"
#include "platform/WindowMessages.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/MemoSprite.h"
#include "sprites/SurfaceList.h"
#include "tests/lobby/ServerScreenHarness.h"

namespace morvek {
namespace {

using platform::NullWindow;

class GuideTest : public ::testing::Test {
protected:
    // The callback only records, so the guide stays open, and a second close appends again; the
    // layout test relies on this when it closes by Enter and then by the button.
    std::unique_ptr<TfrmXinShouZhiLan> Open(const std::string& text = "") {
        auto guide = OpenGuide(text);
        guide->OnClose = TGuideCloseEvent::Of<&GuideTest::Closed>(this);
        return guide;
    }
    void Closed(TfrmXinShouZhiLan* sender, char key) { closes.push_back({sender, key}); }
    // The harness's platform layer gives each window as a NullWindow, and the cast depends on
    // that.
    static NullWindow& WindowOf(TfrmXinShouZhiLan& guide) { return static_cast<NullWindow&>(guide.GetWindow()); }

    // Defaulted equality lets a whole sequence of closes be compared in one EXPECT_EQ.
    struct Close {
        TfrmXinShouZhiLan* Sender;
        char Key;
        bool operator==(const Close&) const = default;
    };
    test::ServerScreenHarness h;
    std::vector<Close> closes;
};

TEST_F(GuideTest, OpensAboveTheMainWindowAtItsOffsetFollowsItAndGivesTheFocusBack) {
    // The main window starts without the focus, so having it afterwards shows that the guide
    // handed the focus back, not merely that the focus never moved.
    h.main.LoseFocus();
    auto guide = Open();
    NullWindow& window = WindowOf(*guide);
    EXPECT_EQ(window.Left(), 436);
    EXPECT_EQ(window.Top(), 544);
    EXPECT_TRUE(window.Visible());
    EXPECT_TRUE(window.Borderless());
    EXPECT_TRUE(window.AlwaysOnTop());
    EXPECT_FALSE(window.InTaskbar());
    EXPECT_EQ(window.Owner(), &h.main);
    EXPECT_TRUE(h.main.Focused());
    EXPECT_FALSE(window.Focused());
    // The window takes the background's size (the stand-in set's picture).
    EXPECT_EQ(window.ClientWidth(), 200);
    EXPECT_EQ(window.ClientHeight(), 78);

    // The move takes effect only when the follow timer fires, not when the main window moves.
    h.main.SetPosition(300, 80);
    h.clock.Advance(9);
    h.loop.ProcessMessages();
    EXPECT_EQ(window.Left(), 436);  // not yet: the timer's 10 ms have not passed
    h.clock.Advance(1);
    h.loop.ProcessMessages();
    // The offset is (336, 494): 300 + 336 = 636 and 80 + 494 = 574, the same offset the next test
    // gets with the client area at (100, 50).
    EXPECT_EQ(window.Left(), 636);
    EXPECT_EQ(window.Top(), 574);

    // A drag moves it by the pointer's displacement until the next tick puts it back.
    platform::SetNullGlobalCursor({700, 600});
    // Pressed with the cursor at (700, 600) and moved to (720, 590), a displacement of (+20, -10),
    // which takes the guide from (636, 574) to (656, 564).
    window.Input().MouseButton(platform::MouseButtonKind::Left, true, 5, 5, 0);
    h.loop.ProcessMessages();
    platform::SetNullGlobalCursor({720, 590});
    window.Input().MouseMove(25, -5, 0);
    h.loop.ProcessMessages();
    EXPECT_EQ(window.Left(), 656);
    EXPECT_EQ(window.Top(), 564);
    window.Input().MouseButton(platform::MouseButtonKind::Left, false, 25, -5, 0);
    h.loop.ProcessMessages();
    EXPECT_FALSE(guide->Dragging);
    // Ten ms later the follow timer puts the guide back at the main window's offset, and the
    // drag's displacement is lost.
    h.clock.Advance(10);
    h.loop.ProcessMessages();
    EXPECT_EQ(window.Left(), 636);
    EXPECT_TRUE(closes.empty());
}

// Under a window manager the main window moves without being asked to: its frame goes (the
// manager keeps the frame's corner, so the client area moves up and left) or the player drags it.
// The guide follows where the window is on the display, not where it was last placed.
TEST_F(GuideTest, FollowsTheMainWindowWhereTheWindowManagerHasMovedIt) {
    struct Case {
        const char* name;
        void (*move)(test::ManagedNullWindow& main);
        TPoint client;  // the main window's client area afterwards
    };
    const Case cases[] = {
        {"the frame goes", [](test::ManagedNullWindow& main) { main.SetBorderless(true); }, {99, 30}},
        {"the frame is dragged", [](test::ManagedNullWindow& main) { main.MoveByWindowManager(240, 108); }, {240, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same frame: a single border, a window-manager frame of {1, 20,
        // 1, 4}, and the window placed at (100, 50).
        h.main.SetSingleBorder();
        h.main.SetWindowManagerFrame(TRect{1, 20, 1, 4});
        h.main.SetPosition(100, 50);
        auto guide = Open();
        NullWindow& window = WindowOf(*guide);
        EXPECT_EQ(window.Left(), 436);
        EXPECT_EQ(window.Top(), 544);
        // When the frame goes, the manager keeps the frame's corner, so the client area moves by
        // the left and top frame sizes: (100 - 1, 50 - 20) is (99, 30).
        c.move(h.main);
        EXPECT_EQ(h.main.ClientOrigin(), c.client);
        EXPECT_EQ(h.main.Left(), 100);  // what was asked, not where it is
        // One follow period later the guide sits at the client area's real origin plus the
        // offsets, not at the requested position.
        h.clock.Advance(kGuideFollowMs);
        h.loop.ProcessMessages();
        EXPECT_EQ(window.Left(), c.client.X + kGuideOffsetX);
        EXPECT_EQ(window.Top(), c.client.Y + kGuideOffsetY);
    }
}

TEST_F(GuideTest, LaysOutItsPartsAndClosesThroughItsCallbackOnEnterAndTheButton) {
    auto guide = Open("AA");
    VXinShouZhiLan& view = *guide->GetView();
    // w and h2 are the background's size, 200 by 78 here; h2 avoids hiding the fixture's harness
    // h.
    const int32_t w = view.Background->GetWidth(), h2 = view.Background->GetHeight();
    EXPECT_EQ(view.Background->GetSurface(), view.Game->GetSurfaces().GetSurface(kGuideBackground));
    // The memo is inset 20 pixels left and right and starts 22 down, reaching the bottom: with 200
    // by 78 that is {20, 22, 180, 78}.
    EXPECT_EQ(view.Memo->GetBoundsRect(), (TRect{20, 22, 20 + w - 40, 22 + h2 - 22}));
    const auto& sections = view.Memo->Document.GetParagraph(0)->Lines.at(0)->Sections;
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0]->Text, "AA");
    EXPECT_EQ(sections[0]->Attribute.Font().Color(), 0xFF000000u);  // the text starts black
    EXPECT_EQ(view.TextImage->GetLeft(), 30);
    EXPECT_EQ(view.TextImage->GetTop(), 7);
    EXPECT_EQ(view.TextImage->GetSurface(), view.Game->GetSurfaces().GetSurface("TextIKnow"));
    EXPECT_EQ(view.Button->GetBoundsRect().Left, 35);
    EXPECT_EQ(view.Button->GetBoundsRect().Top, 48);
    EXPECT_EQ(view.Button->GetClip(), view.Game->GetClips().GetClip("BtnIKnow"));
    // The stand-in background has clear corners: the window is cut to it.
    EXPECT_FALSE(WindowOf(*guide).Shape().empty());

    NullWindow& window = WindowOf(*guide);
    // Enter, pressed and released, closes with '\r' as the key.
    window.Input().KeyDown(0x0D, 0);
    window.Input().KeyUp(0x0D, 0);
    h.loop.ProcessMessages();
    EXPECT_EQ(closes, (std::vector<Close>{{guide.get(), '\r'}}));

    // A frame runs before the button's absolute rectangle is read and its centre is clicked.
    h.Frame();
    const TRect r = view.Button->CalcAbsoluteRect();
    const int32_t x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
    window.Input().MouseMove(x, y, 0);
    window.Input().MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
    // A click on the button reports key 0 and is appended after the Enter close.
    window.Input().MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
    h.loop.ProcessMessages();
    EXPECT_EQ(closes, (std::vector<Close>{{guide.get(), '\r'}, {guide.get(), 0}}));
}

// Each case is a picture one pixel high, which keeps every run on a single row.
TEST(GuideShapeTest, RunsOfHalfAlphaCutTheWindowAndAPictureWithoutAlphaLeavesItRectangular) {
    struct Case {
        const char* what;
        std::vector<uint8_t> alphas;  // one row
        bool transparent;
        std::vector<TRect> shape;
    };
    const Case cases[] = {
        {"runs", {200, 200, 127, 128}, true, {{0, 0, 2, 1}, {3, 0, 4, 1}}},
        {"opaque picture", {200, 200, 127, 128}, false, {}},
        {"every row whole", {255, 128, 255, 200}, true, {}},
        {"nothing shown", {0, 127, 0, 10}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VQSurface surface;
        surface.Pixels->SetSize(int32_t(c.alphas.size()), 1);
        for (size_t x = 0; x < c.alphas.size(); ++x)
            surface.Pixels->SetPixel(int32_t(x), 0, TARGBColor32(c.alphas[x]) << 24 | 0x336699);
        surface.SetTransparent(c.transparent);
        // A pixel counts as shown when its alpha is at least 128, as 127 and 128 in the first row
        // decide, and each run of shown pixels becomes one rectangle, here [0, 2) and [3, 4). An
        // empty list means the window is not cut: an opaque picture, a row with every pixel shown,
        // or a row with none shown.
        EXPECT_EQ(GuideShape(surface), c.shape);
    }
}

}  // namespace
}  // namespace morvek
