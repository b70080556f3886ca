/*
 * Runs the offered mission panel and the running mission marker on a real screen over a null
 * window. It drives them by window input and checks both the listener's calls and the painted
 * pixels. A frame advances the fake clock 16 ms, runs the screen and processes messages. A press
 * moves, presses and releases the left button at one point. The listener records each answer and
 * cursor change as one line, so the tests compare whole call orders, including that disabled
 * buttons send nothing more.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "sprites/GameBase.h"
#include "sprites/q_Impl.h"
#include "table/ClientCommand_NewPlayerMission.h"
#include "table/Dispose_NewPlayerMission.h"
#include "table/LeadTask.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/sprites/MemoTestSupport.h"

namespace morvek {
namespace {

// What the hall document is asked for, one line each.
class RecordingMissionListener final : public INewPlayerMissionListener {
public:
    // One line per call, in call order.
    std::vector<std::string> Calls;
    void SendMissionAccept(const std::string& key, bool accept) override {
        Calls.push_back("accept " + key + (accept ? " 1" : " 0"));
    }
    void SendPrizeReply(const std::string& key) override { Calls.push_back("prize " + key); }
    void SetHandCursor(bool on) override { Calls.push_back(on ? "hand on" : "hand off"); }
};

// One mission panel at (370, 412) on a screen over the null window, wired to the listener as the
// hall screen wires it: the answers go to the listener with the mission's key, the buttons switch
// the hand cursor. The window's input reaches it as the user's mouse would.
class MissionScreenTest : public ::testing::Test {
protected:
    MissionScreenTest() {
        Picture("LTBackground", 460, 420);
        // The button strip has 4 columns and 4 rows of 60 x 20 frames. AddClip takes rows before
        // columns, so the reply clip is one row of four 30 x 30 frames.
        strip_ = test::MakeStrip(4, 4, 60, 20);
        res_.GetClips().AddClip("LTBtns", 4, 4, strip_.get());
        replyStrip_ = test::MakeStrip(4, 1, 30, 30);
        res_.GetClips().AddClip("LTBtnReply", 1, 4, replyStrip_.get());
        // The screen paints over what was there: a screen's own backdrop covers it first.
        auto backdrop = std::make_unique<VBitmapSprite>();
        // Opaque black, added before any panel, so it lies underneath and is what the screen shows
        // outside the panel.
        backdrop->SetFillColor(0xFF000000);
        backdrop->SetWidth(800);
        backdrop->SetHeight(600);
        res_.GetEngine()->AddSprite(std::move(backdrop));
        screen_.SetSpriteEngine(res_.GetEngine());
    }
    // The screen is declared before res_, so it outlives the engine; detaching first keeps it from
    // reaching a destroyed engine.
    ~MissionScreenTest() override { screen_.SetSpriteEngine(nullptr); }

    void Picture(const std::string& name, int32_t width, int32_t height) {
        auto* surface = dynamic_cast<VQSurface*>(res_.GetSurfaces().AddSurface(name, "", true, false));
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        // Every picture is the same solid colour, which the reply test looks for at the
        // background's corner.
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }

    void Open() {
        auto panel = std::make_unique<VLeadTask_UnStart>(res_);
        panel->SetPosition(370, 412);
        panel->SetDescription("desc");
        panel->SetConditionText("cond");
        panel->SetTimeLimit(60000);
        panel->SetOnAccept(TSpriteNotifyEvent::Of<&MissionScreenTest::Accept>(this));
        panel->SetOnRefuse(TSpriteNotifyEvent::Of<&MissionScreenTest::Refuse>(this));
        // Both buttons switch the hand cursor on when the mouse enters and off when it leaves, the
        // way the hall screen wires them.
        for (VButtonSprite* button : {panel->GetAcceptButton(), panel->GetRefuseButton()}) {
            button->OnMouseEnter = TSpriteNotifyEvent::Of<&MissionScreenTest::Enter>(this);
            button->OnMouseLeave = TSpriteNotifyEvent::Of<&MissionScreenTest::Leave>(this);
        }
        panel_ = res_.GetEngine()->AddSprite(std::move(panel));
        // One frame, so the panel is painted before the first check.
        Frame();
    }
    void Frame() {
        clock_.Advance(16);
        screen_.RunFrame();
        loop_.ProcessMessages();
    }
    void Press(int32_t x, int32_t y) {
        platform::InputTranslator& in = window_.Input();
        // The move comes first, so the button sees the mouse enter before the press.
        in.MouseMove(x, y, 0);
        in.MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        in.MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
        // Input goes through the loop, so the handlers have run by the time Press returns.
        loop_.ProcessMessages();
    }
    void MoveTo(int32_t x, int32_t y) {
        window_.Input().MouseMove(x, y, 0);
        loop_.ProcessMessages();
    }

    // The handlers pass the fixed key k1, which the expected calls contain.
    void Accept(AbstractSprite*) { listener_.SendMissionAccept("k1", true); }
    void Refuse(AbstractSprite*) { listener_.SendMissionAccept("k1", false); }

public:
    void Hover(bool over) { listener_.SetHandCursor(over); }
    void Reply(AbstractSprite*) { listener_.Calls.push_back("reply"); }
    void Enter(AbstractSprite*) { listener_.SetHandCursor(true); }
    void Leave(AbstractSprite*) { listener_.SetHandCursor(false); }

protected:
    test::MemoGlyphs glyphs_;
    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_{clock_};
    platform::NullWindow window_{loop_, 800, 600};
    VQScreen screen_{window_, clock_, timer_};
    std::unique_ptr<VQSurface> strip_;
    std::unique_ptr<VQSurface> replyStrip_;
    VGamePicRes res_{GetGraphicFactory(), 0};
    RecordingMissionListener listener_;
    VLeadTask* panel_ = nullptr;
};

// The accept button's middle: the panel (370, 412), its background (-78, -331), the button
// (74, 342), 60 x 20.
constexpr int32_t kAcceptX = 370 - 78 + 74 + 30, kAcceptY = 412 - 331 + 342 + 10;
// This is 562, the middle of the refuse button. The refuse button sits on the accept button's row,
// so it shares kAcceptY (433); kAcceptX works out to 396.
constexpr int32_t kRefuseX = 370 - 78 + 240 + 30;

// Hovering gives hand on and the first press gives accept k1 1. The second press gives nothing
// because the button is disabled by then, and leaving gives hand off.
TEST_F(MissionScreenTest, AcceptGoesOutOnceWithTheHandCursorOnAndOff) {
    Open();
    MoveTo(kAcceptX, kAcceptY);
    Press(kAcceptX, kAcceptY);
    Frame();
    Press(kAcceptX, kAcceptY);
    MoveTo(10, 10);
    EXPECT_EQ(listener_.Calls, (std::vector<std::string>{"hand on", "accept k1 1", "hand off"}));
    // The pressed button shows disabled: frame 3 x 4 + 0 of the strip.
    Frame();
    EXPECT_EQ(test::FrameOf(window_.FrontPixel(kAcceptX, kAcceptY)), 12);
}

// Before any press, accept and refuse show frames 0 and 1 of the strip's first row. After
// refusing, both show the disabled row, frames 12 and 13. Here Press's own move turns the hand on.
TEST_F(MissionScreenTest, RefuseGoesOutAndDisablesBothButtons) {
    Open();
    EXPECT_EQ(test::FrameOf(window_.FrontPixel(kAcceptX, kAcceptY)), 0);
    EXPECT_EQ(test::FrameOf(window_.FrontPixel(kRefuseX, kAcceptY)), 1);
    Press(kRefuseX, kAcceptY);
    Press(kAcceptX, kAcceptY);
    MoveTo(10, 10);
    EXPECT_EQ(listener_.Calls, (std::vector<std::string>{"hand on", "accept k1 0", "hand off"}));
    Frame();
    EXPECT_EQ(test::FrameOf(window_.FrontPixel(kAcceptX, kAcceptY)), 12);
    EXPECT_EQ(test::FrameOf(window_.FrontPixel(kRefuseX, kAcceptY)), 13);
}

TEST_F(MissionScreenTest, TheReplyButtonOpensAndClosesTheRunningMission) {
    auto marker = std::make_unique<VLeadTask_Start>(res_);
    marker->SetPosition(370, 412);
    marker->SetOnReplyHover(TReplyHoverEvent::Of<&MissionScreenTest::Hover>(this));
    marker->SetOnReplyClick(TSpriteNotifyEvent::Of<&MissionScreenTest::Reply>(this));
    VLeadTask_Start* running = res_.GetEngine()->AddSprite(std::move(marker));
    Frame();
    // The reply button: the marker (370, 412), the animation (118, 92), the button (-4, 14).
    const int32_t x = 370 + 118 - 4 + 15, y = 412 + 92 + 14 + 15;
    // Five pixels inside the background's corner, at 297, 86, where the picture colour shows only
    // while the background is visible.
    const int32_t backgroundX = 370 - 78 + 5, backgroundY = 412 - 331 + 5;
    EXPECT_NE(window_.FrontPixel(backgroundX, backgroundY), 0xFF102030u);
    MoveTo(x, y);
    Press(x, y);
    Frame();
    EXPECT_EQ(window_.FrontPixel(backgroundX, backgroundY), 0xFF102030u);
    // The second press closes the background again, so the picture colour is gone after the next
    // frame.
    Press(x, y);
    MoveTo(10, 10);
    Frame();
    EXPECT_FALSE(running->GetBackground()->GetVisible());
    EXPECT_NE(window_.FrontPixel(backgroundX, backgroundY), 0xFF102030u);
    EXPECT_EQ(listener_.Calls, (std::vector<std::string>{"hand on", "reply", "reply", "hand off"}));

    // Closing the marker under the mouse puts the normal cursor back.
    MoveTo(x, y);
    listener_.Calls.clear();
    // Removing the marker while the mouse is over the reply button still sends hand off.
    res_.GetEngine()->GetSprites().Remove(running);
    EXPECT_EQ(listener_.Calls, std::vector<std::string>{"hand off"});
}

}  // namespace
}  // namespace morvek
