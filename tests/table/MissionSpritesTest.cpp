/*
 * Tests the mission sprites on a sprite engine alone, without a screen: the countdown clock, the
 * offered and accepted mission panels, the running marker, the prize panel, the sliding progress
 * panel and its button, a button that hits transparent pixels, and the success banner. The fixture
 * loads every picture as one solid colour and every clip as a strip whose frames each have their
 * own colour, so FrameOf can tell from a pixel which frame was drawn. Sprites are added to the
 * engine and then placed. Clicks reach the engine as a move, a left press and a release at the
 * sprite's centre, and time passes only through Tick and Update. Handlers record into EventLog, so
 * each test compares the exact order of events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "sprites/GameBase.h"
#include "sprites/Sprites.h"
#include "table/ClockCountDownSprite.h"
#include "table/LeadTask.h"
#include "table/TaskStateSprite.h"
#include "tests/sprites/ControlTestSupport.h"

namespace morvek {
namespace {

using test::FrameOf;

// Every handler a panel fires, one line each.
struct EventLog {
    // One line per handler call, in order.
    std::vector<std::string> Lines;
    void Accept(AbstractSprite*) { Lines.push_back("accept"); }
    void Refuse(AbstractSprite*) { Lines.push_back("refuse"); }
    void Reply(AbstractSprite*) { Lines.push_back("reply"); }
    void Hover(bool over) { Lines.push_back(over ? "hover 1" : "hover 0"); }
    void Prize(AbstractSprite*) { Lines.push_back("prize"); }
    void Zero(AbstractSprite*) { Lines.push_back("zero"); }
    void Alert(AbstractSprite*) { Lines.push_back("alert"); }
    void Button(AbstractSprite*) { Lines.push_back("button"); }
};

// A screen's picture and clip lists filled in memory, each frame its own colour, and its engine.
class MissionSpritesTest : public ::testing::Test {
protected:
    MissionSpritesTest() {
        // The names are those the sprites look up. The sizes set the bounds the tests expect, such
        // as the 60 x 20 LTBtns frames and the eleven 4 x 6 LTCountDown frames.
        Picture("LTBackground", 460, 420);
        Clip("LTBtns", 4, 4, 60, 20);
        Clip("LTBtnReply", 4, 1, 30, 30);
        Clip("talk", 2, 1, 50, 50);
        Clip("active", 2, 1, 50, 50);
        Picture("CountDownBC", 80, 30);
        Clip("LTCountDown", 11, 1, 4, 6);
        Picture("PrizeBc01", 100, 80);
        Picture("Gold", 20, 20);
        Picture("Prop_12", 39, 50);
        Picture("PrizeBc02", 130, 150);
        Clip("PrizeNum", 12, 1, 8, 10);
        Picture("EvolveBc", 306, 88);
        Picture("ChartBc", 306, 32);
        Picture("ChartHnt", 306, 32);
        Clip("BtnLTEvlove", 4, 1, 20, 20);
        Clip("EvolveReply", 4, 1, 40, 40);
        Clip("TaskSucc", 2, 1, 100, 50);
        Clip("TaskSuccBgLight", 3, 1, 200, 130);
    }

    void Picture(const std::string& name, int32_t width, int32_t height) {
        auto* surface = dynamic_cast<VQSurface*>(res.GetSurfaces().AddSurface(name, "", true, false));
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        // MakeStrip takes columns first and AddClip takes rows first. The strips are kept in the
        // fixture, declared before res, so they outlive the clips that use them.
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        res.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    VBitmapClip* GetClip(const std::string& name) { return res.GetClips().GetClip(name); }

    template <typename T>
    T* Add(std::unique_ptr<T> sprite, int32_t x, int32_t y) {
        // The engine owns the sprite from here on, so the position is set through the pointer it
        // hands back.
        T* raw = engine().AddSprite(std::move(sprite));
        raw->SetPosition(x, y);
        return raw;
    }
    VSpriteEngine& engine() { return *res.GetEngine(); }
    // A click at the centre of the sprite, as the screen hands the engine its mouse.
    void Click(AbstractSprite* sprite) {
        // Uses the absolute rect, so nested buttons are hit where they are drawn. The centre uses
        // integer halves: a rect from 74 to 134 is clicked at 104.
        const TRect r = sprite->CalcAbsoluteRect();
        const int32_t x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
        engine().MouseMove({}, x, y);
        engine().MouseDown(mbLeft, {}, x, y);
        engine().MouseUp(mbLeft, {}, x, y);
    }

    std::vector<std::unique_ptr<VQSurface>> strips_;
    VGamePicRes res{GetGraphicFactory(), 0};
    EventLog log;
};

// ---- the clock ----

// Which frame each slot shows on a surface the clock drew at (0, 0); -1 for an empty slot.
std::vector<int32_t> Slots(VQSurface& surface, int32_t y, int32_t count) {
    // Each slot is one 4-pixel-wide LTCountDown frame, so slot n is read at x = 4n + 1; FrameOf
    // gives -1 where nothing was drawn.
    std::vector<int32_t> frames;
    for (int32_t slot = 0; slot < count; ++slot) frames.push_back(FrameOf(test::PixelAt(surface, slot * 4 + 1, y)));
    return frames;
}

TEST_F(MissionSpritesTest, TheClockDrawsMinutesAndSecondsInItsSlots) {
    // With ShowMinutes the clock is five slots, 20 x 6: two minute digits, a separator and two
    // second digits.
    VClockCountDownSprite clock(GetClip("LTCountDown"), 3);
    clock.ShowMinutes = true;
    clock.Start(-1, 1000, 90500);
    EXPECT_EQ(clock.GetWidth(), 20);
    EXPECT_EQ(clock.GetHeight(), 6);
    EXPECT_EQ(clock.GetCurrentValue(), 90500);  // the low bits first, replaced at the first update
    clock.Update(16);
    // 90 seconds read as one minute thirty, hence the slots 0, 1, separator, 3, 0 below.
    EXPECT_EQ(clock.GetCurrentValue(), 90);
    auto surface = test::MakeSurface(40, 12);
    clock.Draw(*surface);
    // Digits on rows 0-5; the separator three rows lower, in slot 2.
    EXPECT_EQ(Slots(*surface, 1, 5), (std::vector<int32_t>{0, 1, -1, 3, 0}));
    // The separator is frame 10 of the strip.
    EXPECT_EQ(Slots(*surface, 7, 5), (std::vector<int32_t>{-1, -1, 10, -1, -1}));
    EXPECT_EQ(FrameOf(test::PixelAt(*surface, 9, 2)), -1);  // the separator's first rows stay clear

    // Seconds alone take slots 0-1; hours put a separator at 2 and 5.
    auto seconds = test::MakeSurface(40, 12);
    clock.ShowMinutes = false;
    clock.Update(1000);  // 89 left
    clock.Draw(*seconds);
    EXPECT_EQ(Slots(*seconds, 1, 3), (std::vector<int32_t>{8, 9, -1}));
    auto hours = test::MakeSurface(40, 12);
    clock.ShowHours = true;
    // 3723000 ms is 3723 s, one hour, two minutes and three seconds, so eight slots read 01, 02,
    // 03 with separators between. A 1 ms update is enough to replace the start value.
    clock.Start(-1, 1000, 3723000);
    clock.Update(1);
    clock.Draw(*hours);
    EXPECT_EQ(Slots(*hours, 1, 8), (std::vector<int32_t>{0, 1, -1, 0, 2, -1, 0, 3}));
    EXPECT_EQ(Slots(*hours, 7, 8), (std::vector<int32_t>{-1, -1, 10, -1, -1, 10, -1, -1}));
}

// OnZero fires on the update that reaches zero and never again. OnAlert fires when the value
// reaches the alert passed first to Start.
TEST_F(MissionSpritesTest, TheClockFiresZeroOnceAndAlertOnItsValue) {
    struct Case {
        int64_t startMs;
        int32_t tickMs;
        int32_t firstUpdateValue;  // after one 16 ms update
        int32_t updatesToZero;     // further 1000 ms updates until the zero
    };
    // For 90500 ms the first update leaves 90, and each further 1000 ms update takes one second
    // off, so the 90th reaches zero. 500 ms is already 0 after the first update, which fires at
    // once.
    const Case cases[] = {
        {90500, 1000, 90, 90},
        {500, 1000, 0, 0},  // zero at the first update
        {3000, 0, 3, 3},    // a tick below 1 counts seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startMs);
        VClockCountDownSprite clock(GetClip("LTCountDown"), 0);
        log.Lines.clear();
        clock.OnZero = TSpriteNotifyEvent::Of<&EventLog::Zero>(&log);
        clock.Start(-1, c.tickMs, c.startMs);
        // Every case reads back a 1000 ms tick, including the one started with 0.
        EXPECT_EQ(clock.GetTickMs(), 1000);
        clock.Update(16);
        EXPECT_EQ(clock.GetCurrentValue(), c.firstUpdateValue);
        for (int32_t i = 0; i < c.updatesToZero; ++i) {
            EXPECT_TRUE(log.Lines.empty()) << i;
            clock.Update(1000);
        }
        EXPECT_EQ(log.Lines, std::vector<std::string>{"zero"});
        // A further update past zero must not fire again.
        clock.Update(1000);
        EXPECT_EQ(log.Lines.size(), 1u);
    }

    // Started at 0: nothing drawn, nothing counted, nothing fired.
    VClockCountDownSprite idle(GetClip("LTCountDown"), 0);
    idle.OnZero = TSpriteNotifyEvent::Of<&EventLog::Zero>(&log);
    log.Lines.clear();
    idle.Start(-1, 1000, 0);
    idle.Update(5000);
    EXPECT_EQ(idle.GetCurrentValue(), 0);
    auto surface = test::MakeSurface(40, 12);
    idle.Draw(*surface);
    EXPECT_EQ(Slots(*surface, 1, 5), (std::vector<int32_t>{-1, -1, -1, -1, -1}));
    EXPECT_TRUE(log.Lines.empty());

    VClockCountDownSprite alert(GetClip("LTCountDown"), 0);
    alert.OnAlert = TSpriteNotifyEvent::Of<&EventLog::Alert>(&log);
    // 4000 ms with the alert at 2: the first second leaves 3, and the second leaves 2 and fires
    // the alert.
    alert.Start(2, 1000, 4000);
    alert.Update(1000);  // 3
    EXPECT_TRUE(log.Lines.empty());
    alert.Update(1000);
    EXPECT_EQ(log.Lines, std::vector<std::string>{"alert"});
    alert.Update(0);  // unchanged: no second alert
    EXPECT_EQ(log.Lines.size(), 1u);
}

// ---- the mission panel ----

TEST(LeadTaskTextTest, TimeLimits) {
    // -1 has its own text; other negatives and anything under a second read 00:00. Minutes are
    // whole seconds divided by 60 and never roll into hours. So 3725000 ms is 3725 s, which reads
    // 62:05, and 6000000 ms shows three minute digits.
    const std::pair<int64_t, const char*> cases[] = {
        {-1, "不限时"},     {-2, "00:00"},       {0, "00:00"},   {59999, "00:59"},
        {3725000, "62:05"}, {6000000, "100:00"}, {999, "00:00"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(VLeadTask::TimeLimitText(ms), text) << ms;
}

TEST_F(MissionSpritesTest, TheMissionPanelLaysItsRowsOutByProgressAndAcceptance) {
    // With false, the panel is built offered, with accept and refuse buttons rather than the close
    // button, as the button test shows.
    auto* panel = Add(std::make_unique<VLeadTask>(res, false), 370, 412);
    EXPECT_EQ(panel->GetWidth(), 226);
    EXPECT_EQ(panel->GetHeight(), 172);
    // The 460 x 420 background lies up and left of the panel's own 226 x 172 box. The screen test
    // adds the same -78, -331 to reach its buttons.
    EXPECT_EQ(panel->GetBackground()->GetBoundsRect(), (TRect{-78, -331, 382, 89}));
    EXPECT_EQ(panel->GetMemo()->GetBoundsRect(), (TRect{67, 108, 367, 228}));
    EXPECT_EQ(panel->GetConditionRow().Caption->GetCaption(), "任务条件：");
    EXPECT_EQ(panel->GetTimeRow().Caption->GetCaption(), "任务时间：");
    EXPECT_EQ(panel->GetConditionRow().Caption->GetBoundsRect(), (TRect{110, 232, 210, 254}));
    EXPECT_EQ(panel->GetConditionRow().Value->GetBoundsRect(), (TRect{210, 232, 540, 254}));
    EXPECT_EQ(panel->GetConditionRow().Value->GetFontSize(), 14);
    // Bit 1 of the font style is set on the condition value.
    EXPECT_EQ(panel->GetConditionRow().Value->GetFontStyle() & 1, 1);

    // The top of each row caption and of the time value, with -1 for a hidden one.
    auto tops = [&] {
        std::vector<int32_t> values;
        for (const TLeadTaskRow* row :
             {&panel->GetConditionRow(), &panel->GetProgressRow(), &panel->GetPrizeRow(), &panel->GetTimeRow()})
            values.push_back(row->Caption->GetVisible() ? row->Caption->GetTop() : -1);
        values.push_back(panel->GetTimeRow().Value->GetVisible() ? panel->GetTimeRow().Value->GetTop() : -1);
        return values;
    };
    // Without progress, the three shown rows start at 232, 25 apart, and the time value sits 3
    // below its caption. A progress text adds its row and moves the start 12 up, to 220.
    EXPECT_EQ(tops(), (std::vector<int32_t>{232, -1, 257, 282, 285}));
    panel->SetProgressText("1/3");
    EXPECT_EQ(tops(), (std::vector<int32_t>{220, 245, 270, 295, 298}));
    panel->SetAccepted(true);
    // Once accepted, the time row is hidden and the other rows keep their places.
    EXPECT_EQ(tops(), (std::vector<int32_t>{220, 245, 270, -1, -1}));
    panel->SetProgressText("");
    EXPECT_EQ(tops(), (std::vector<int32_t>{232, -1, 257, -1, -1}));
    panel->SetAccepted(false);
    panel->SetRowsHidden(true);
    // Hidden rows stay hidden, except the progress row, which a progress text shows again at its
    // usual 245.
    EXPECT_EQ(tops(), (std::vector<int32_t>{-1, -1, -1, -1, -1}));
    panel->SetProgressText("2/3");
    EXPECT_EQ(tops(), (std::vector<int32_t>{-1, 245, -1, -1, -1}));

    panel->SetTimeLimit(3725000);
    // The value goes through TimeLimitText, so 3725000 ms reads 62:05.
    EXPECT_EQ(panel->GetTimeRow().Value->GetCaption(), "62:05");
    panel->SetConditionText("c");
    panel->SetPrizeText("p");
    EXPECT_EQ(panel->GetConditionRow().Value->GetCaption(), "c");
    EXPECT_EQ(panel->GetPrizeRow().Value->GetCaption(), "p");
}

TEST_F(MissionSpritesTest, TheButtonsStandByAcceptanceWithTheirInterleavedFrames) {
    auto* offered = Add(std::make_unique<VLeadTask>(res, false), 0, 0);
    // Frames interleave on the 4-column strip. The column picks the button (accept 0, refuse 1,
    // close 2) and the row its state, so a disabled accept is row 3, frame 12.
    EXPECT_EQ(offered->GetAcceptButton()->GetBoundsRect(), (TRect{74, 342, 134, 362}));
    EXPECT_EQ(offered->GetRefuseButton()->GetBoundsRect(), (TRect{240, 342, 300, 362}));
    EXPECT_FALSE(offered->GetCloseButton()->GetVisible());
    EXPECT_EQ(offered->GetAcceptButton()->GetFrameIndex(), 0);
    EXPECT_EQ(offered->GetRefuseButton()->GetFrameIndex(), 1);
    offered->GetAcceptButton()->SetEnabled(false);
    EXPECT_EQ(offered->GetAcceptButton()->GetFrameIndex(), 3 * 4 + 0);

    auto* accepted = Add(std::make_unique<VLeadTask>(res, true), 0, 0);
    EXPECT_FALSE(accepted->GetAcceptButton()->GetVisible());
    EXPECT_FALSE(accepted->GetRefuseButton()->GetVisible());
    // With true, the panel shows only the close button, centred between the accept and refuse
    // places, and makes it the first button.
    EXPECT_EQ(accepted->GetCloseButton()->GetBoundsRect(), (TRect{156, 342, 216, 362}));
    EXPECT_EQ(accepted->GetCloseButton()->GetFrameIndex(), 2);
    EXPECT_EQ(accepted->GetFirstButton(), accepted->GetCloseButton());
}

TEST_F(MissionSpritesTest, AcceptOnceRefuseThenDisableCloseHides) {
    auto* panel = Add(std::make_unique<VLeadTask>(res, false), 370, 412);
    panel->SetOnAccept(TSpriteNotifyEvent::Of<&EventLog::Accept>(&log));
    panel->SetOnRefuse(TSpriteNotifyEvent::Of<&EventLog::Refuse>(&log));
    // The second click lands on a disabled button and does nothing.
    Click(panel->GetAcceptButton());
    Click(panel->GetAcceptButton());
    EXPECT_EQ(log.Lines, std::vector<std::string>{"accept"});
    EXPECT_FALSE(panel->GetAcceptButton()->GetEnabled());
    EXPECT_FALSE(panel->GetRefuseButton()->GetEnabled());

    log.Lines.clear();
    auto* other = Add(std::make_unique<VLeadTask>(res, false), 370, 412);
    other->SetOnRefuse(TSpriteNotifyEvent::Of<&EventLog::Refuse>(&log));
    // Refusing disables both buttons, just as accepting does.
    Click(other->GetRefuseButton());
    EXPECT_EQ(log.Lines, std::vector<std::string>{"refuse"});
    EXPECT_FALSE(other->GetAcceptButton()->GetEnabled());
    EXPECT_FALSE(other->GetRefuseButton()->GetEnabled());

    auto* accepted = Add(std::make_unique<VLeadTask>(res, true), 0, 0);
    accepted->SetOnAccept(TSpriteNotifyEvent::Of<&EventLog::Accept>(&log));
    // Close on an accepted panel hides its background; the log still holds only the earlier
    // refuse.
    Click(accepted->GetCloseButton());
    EXPECT_FALSE(accepted->GetBackground()->GetVisible());
    EXPECT_EQ(log.Lines.size(), 1u);  // closing calls no accept
}

TEST_F(MissionSpritesTest, TheOfferedPanelTalks) {
    auto* panel = Add(std::make_unique<VLeadTask_UnStart>(res), 0, 0);
    // The talk animation is a child of the background, shown at 0.6 scale and playing from the
    // start.
    VZoomBilInearMotiveFrame* talk = panel->GetTalk();
    EXPECT_EQ(talk->GetParent(), panel->GetBackground());
    EXPECT_EQ(talk->GetLeft(), 222);
    EXPECT_EQ(talk->GetTop(), 410);
    EXPECT_DOUBLE_EQ(talk->GetScaleX(), 0.6);
    EXPECT_EQ(talk->GetPlayState(), VMotiveFrame::kPlaying);
    // 300 ms advances it to frame 1.
    engine().Tick(300);
    EXPECT_EQ(talk->GetFrameIndex(), 1);
    engine().Tick(900);  // endless
    EXPECT_EQ(talk->GetPlayState(), VMotiveFrame::kPlaying);
}

TEST_F(MissionSpritesTest, TheRunningMarkerCountsAndOpensThePanel) {
    auto* marker = Add(std::make_unique<VLeadTask_Start>(res), 370, 412);
    marker->SetOnReplyHover(TReplyHoverEvent::Of<&EventLog::Hover>(&log));
    marker->SetOnReplyClick(TSpriteNotifyEvent::Of<&EventLog::Reply>(&log));
    // The background starts hidden, and the reply button toggles it.
    EXPECT_FALSE(marker->GetBackground()->GetVisible());
    EXPECT_EQ(marker->GetActive()->GetBoundsRect(), (TRect{118, 92, 218, 192}));
    EXPECT_EQ(marker->GetCountDownBox()->GetBoundsRect().Left, 42);
    EXPECT_EQ(marker->GetCountDownBox()->GetTop(), 116);
    EXPECT_EQ(marker->GetClock()->GetLeft(), 23);
    EXPECT_EQ(marker->GetClock()->GetTop(), 10);
    EXPECT_EQ(marker->GetReplyButton()->GetParent(), marker->GetActive());
    EXPECT_EQ(marker->GetReplyButton()->GetLeft(), -4);
    EXPECT_EQ(marker->GetReplyButton()->GetTop(), 14);

    // Only a positive time shows the countdown box; 0 and any negative hide it.
    for (const auto& [ms, visible] : {std::pair{int64_t{0}, false}, {-1, false}, {61000, true}, {-5, false}}) {
        marker->SetTimeLeft(ms);
        EXPECT_EQ(marker->GetCountDownBox()->GetVisible(), visible) << ms;
    }
    marker->SetTimeLeft(61000);
    engine().Tick(16);
    // After the first tick, 61000 ms shows as 61 s, and the clock shows minutes.
    EXPECT_EQ(marker->GetClock()->GetCurrentValue(), 61);
    EXPECT_TRUE(marker->GetClock()->ShowMinutes);

    Click(marker->GetReplyButton());
    EXPECT_TRUE(marker->GetBackground()->GetVisible());
    Click(marker->GetReplyButton());
    EXPECT_FALSE(marker->GetBackground()->GetVisible());
    engine().MouseMove({}, 0, 0);
    // Hover events come from the reply button: on with the first click's move, off when the mouse
    // moves to 0, 0.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"hover 1", "reply", "reply", "hover 0"}));

    log.Lines.clear();
    // Removing the marker reports hover 0 once more, even though the mouse has already left.
    engine().GetSprites().Remove(marker);
    EXPECT_EQ(log.Lines, std::vector<std::string>{"hover 0"});
}

// ---- the prize panel ----

TEST_F(MissionSpritesTest, ThePrizePanelShowsGoldOrAProp) {
    auto* panel = Add(std::make_unique<VLeadTask_Prize>(res), 286, 82);
    EXPECT_EQ(panel->GetWidth(), 460);
    EXPECT_EQ(panel->GetHeight(), 420);
    EXPECT_EQ(panel->GetHolder()->GetLeft(), 145);
    EXPECT_EQ(panel->GetHolder()->GetTop(), 229);
    EXPECT_EQ(panel->GetPrizeButton()->GetBoundsRect(), (TRect{159, 346, 219, 366}));
    // Frame 3 is the fourth column of LTBtns.
    EXPECT_EQ(panel->GetPrizeButton()->GetFrameIndex(), 3);
    EXPECT_EQ(panel->GetNumber()->GetBoundsRect(), (TRect{51, 85, 227, 120}));
    EXPECT_EQ(panel->GetActive()->GetLeft(), 242);
    EXPECT_EQ(panel->GetActive()->GetTop(), 388);
    // Before a prize the holder has no picture and draws nothing.
    auto target = test::MakeSurface(800, 600);
    engine().PaintRect(*target, {0, 0, 800, 600}, nullptr);
    // This point is 5 pixels inside the holder's corner on screen.
    EXPECT_EQ(test::PixelAt(*target, 286 + 145 + 5, 82 + 229 + 5), 0xFF102030u);

    // A code is a two-digit kind, "_" and a value. Kind 01 shows PrizeBc01 with the Gold picture
    // and the value as a number, here 500.
    panel->SetPrize("01_500");
    engine().PaintRect(*target, {0, 0, 800, 600}, nullptr);
    EXPECT_EQ(panel->GetHolder()->GetBoundsRect(), (TRect{73, 216, 173, 296}));
    EXPECT_EQ(panel->GetHolder()->GetClip()->GetSurface(), res.GetSurfaces().GetSurface("PrizeBc01"));
    EXPECT_EQ(panel->GetSecondPicture()->GetBoundsRect(), (TRect{76, 6, 96, 26}));
    EXPECT_EQ(panel->GetSecondPicture()->GetClip()->GetSurface(), res.GetSurfaces().GetSurface("Gold"));
    EXPECT_TRUE(panel->GetNumber()->GetVisible());
    EXPECT_EQ(panel->GetNumber()->GetValue(), 500);

    // Kind 03 takes the picture Prop_ followed by the value, stretched to twice its 39 x 50 size,
    // 78 x 100. PrizeBc02 becomes the second picture, and no number is shown.
    panel->SetPrize("03_12");
    EXPECT_EQ(panel->GetHolder()->GetBoundsRect(), (TRect{176, 211, 254, 311}));
    EXPECT_EQ(panel->GetHolder()->GetClip()->GetSurface(), res.GetSurfaces().GetSurface("Prop_12"));
    EXPECT_TRUE(panel->GetHolder()->GetStretch());
    EXPECT_EQ(panel->GetHolder()->GetStretchFilter(), 1);
    EXPECT_EQ(panel->GetSecondPicture()->GetBoundsRect(), (TRect{-27, -43, 103, 107}));
    EXPECT_EQ(panel->GetSecondPicture()->GetClip()->GetSurface(), res.GetSurfaces().GetSurface("PrizeBc02"));
    EXPECT_FALSE(panel->GetNumber()->GetVisible());
    engine().PaintRect(*target, {0, 0, 800, 600}, nullptr);

    // Another kind, no "_", gold that is no number: nothing changes.
    for (const char* code : {"02_5", "0312", "01_5x", ""}) {
        panel->SetPrize(code);
        EXPECT_EQ(panel->GetHolder()->GetBoundsRect(), (TRect{176, 211, 254, 311})) << code;
        EXPECT_FALSE(panel->GetNumber()->GetVisible()) << code;
    }

    panel->SetOnGetPrize(TSpriteNotifyEvent::Of<&EventLog::Prize>(&log));
    Click(panel->GetPrizeButton());
    // The button sends once and then stays disabled.
    Click(panel->GetPrizeButton());
    EXPECT_EQ(log.Lines, std::vector<std::string>{"prize"});
    EXPECT_FALSE(panel->GetPrizeButton()->GetEnabled());
}

// ---- the table's progress panel and button ----

TEST_F(MissionSpritesTest, TheProgressPanelSlidesInSteps) {
    // At -307, the 306-wide panel starts just off the left edge.
    auto* panel = Add(std::make_unique<VLeadTask_Evolve>(res, 250, 307), -307, 481);
    EXPECT_EQ(panel->GetWidth(), 306);
    EXPECT_EQ(panel->GetHeight(), 120);
    panel->Show();
    std::vector<int32_t> xs, alphas;
    // Each 50 ms step moves it 61 pixels right and adds 51 to its alpha, until it stops at 0 with
    // alpha 255. -307 + 5 x 61 is -2, so the sixth step only closes the last 2 pixels.
    for (int i = 0; i < 6; ++i) {
        engine().Tick(50);
        xs.push_back(panel->GetLeft());
        alphas.push_back(panel->GetLayerAlpha());
        if (i == 1) panel->Hide();  // ignored while sliding
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{-246, -185, -124, -63, -2, 0}));
    EXPECT_EQ(alphas, (std::vector<int32_t>{51, 102, 153, 204, 255, 255}));
    EXPECT_FALSE(panel->GetSliding());

    // Hiding runs the same steps back, from 0 to -61 and from 255 to 204, and ends exactly at -307
    // with alpha 0 after six steps; Show is ignored while it slides.
    panel->Hide();
    engine().Tick(50);
    EXPECT_EQ(panel->GetLeft(), -61);
    EXPECT_EQ(panel->GetLayerAlpha(), 204);
    panel->Show();  // ignored
    for (int i = 0; i < 5; ++i) engine().Tick(50);
    EXPECT_EQ(panel->GetLeft(), -307);
    EXPECT_EQ(panel->GetLayerAlpha(), 0);
}

TEST_F(MissionSpritesTest, TheProgressPanelRowsAndButton) {
    auto* panel = Add(std::make_unique<VLeadTask_Evolve>(res, 250, 307), 0, 481);
    EXPECT_FALSE(panel->GetProgressRow().Caption->GetVisible());
    // Without progress, the two shown rows sit 24 apart, at 28 and 52. With progress, all three
    // fit 17 apart, from 23.
    EXPECT_EQ(panel->GetConditionRow().Caption->GetTop(), 28);
    EXPECT_EQ(panel->GetPrizeRow().Caption->GetTop(), 52);
    EXPECT_EQ(panel->GetConditionRow().Caption->GetBoundsRect(), (TRect{87, 28, 187, 50}));
    // The value starts 70 pixels into the caption's box and uses font size 10, against 14 on the
    // mission panel.
    EXPECT_EQ(panel->GetConditionRow().Value->GetBoundsRect(), (TRect{157, 28, 287, 50}));
    EXPECT_EQ(panel->GetConditionRow().Value->GetFontSize(), 10);
    panel->SetProgressText("1/2");
    EXPECT_TRUE(panel->GetProgressRow().Caption->GetVisible());
    EXPECT_EQ(panel->GetConditionRow().Caption->GetTop(), 23);
    EXPECT_EQ(panel->GetProgressRow().Caption->GetTop(), 40);
    EXPECT_EQ(panel->GetPrizeRow().Caption->GetTop(), 57);
    EXPECT_EQ(panel->GetHint()->GetBoundsRect(), (TRect{33, 11, 293, 23}));
    EXPECT_EQ(panel->GetHint()->GetParent()->GetTop(), 88);
    EXPECT_EQ(panel->GetButton()->GetBoundsRect(), (TRect{274, 7, 294, 27}));

    panel->SetOnButtonClick(TSpriteNotifyEvent::Of<&EventLog::Button>(&log));
    Click(panel->GetButton());
    EXPECT_EQ(log.Lines, std::vector<std::string>{"button"});
    // The click both reports itself and starts the slide out, which ends at -307 after six ticks,
    // as with Hide.
    EXPECT_TRUE(panel->GetSliding());
    for (int i = 0; i < 6; ++i) engine().Tick(50);
    EXPECT_EQ(panel->GetLeft(), -307);
}

TEST_F(MissionSpritesTest, TheMissionButtonTakesItsButtonsSizeAndCounts) {
    auto* button = Add(std::make_unique<VLeadTask_BtnEvolve>(res), 2, 397);
    // 40 x 40, with the active animation at 0.4 scale; the countdown box sits below, at 53.
    EXPECT_EQ(button->GetWidth(), 40);
    EXPECT_EQ(button->GetHeight(), 40);
    EXPECT_DOUBLE_EQ(button->GetActive()->GetScaleX(), 0.4);
    EXPECT_EQ(button->GetCountDownBox()->GetTop(), 53);
    EXPECT_FALSE(button->GetCountDownBox()->GetVisible());
    // Unlike the marker, 0 shows the box here; -1 hides it.
    button->SetTimeLeft(0);
    EXPECT_TRUE(button->GetCountDownBox()->GetVisible());
    button->SetTimeLeft(-1);
    EXPECT_FALSE(button->GetCountDownBox()->GetVisible());
    button->SetTimeLeft(125000);
    engine().Tick(16);
    // 125000 ms counts as 125 s.
    EXPECT_EQ(button->GetClock()->GetCurrentValue(), 125);
}

TEST_F(MissionSpritesTest, TheWideButtonHitsTransparentPixels) {
    // Every pixel of this surface is 0, so fully transparent.
    auto clear = test::MakeSurface(20, 20, 0);
    VBitmapClip clip(GetGraphicFactory(), clear.get());
    VButtonSprite plain(&clip, 0, 1);
    VButtonSpriteEx wide(&clip, 0, 1);
    plain.AutoSize();
    wide.AutoSize();
    // Inside the 20 x 20 bounds, the plain button misses every transparent pixel while the Ex
    // button hits. 20 and -1 lie outside, so the right edge is exclusive.
    for (const auto& [x, y] : {std::pair{0, 0}, {10, 10}, {19, 19}}) {
        EXPECT_FALSE(plain.HitTest(x, y));
        EXPECT_TRUE(wide.HitTest(x, y));
    }
    EXPECT_FALSE(wide.HitTest(20, 5));
    EXPECT_FALSE(wide.HitTest(-1, 5));
}

// ---- the banner ----

TEST_F(MissionSpritesTest, TheBannerSlidesGlowsSlidesOutAndGoes) {
    auto* banner =
        engine().AddSprite(std::make_unique<TTaskStateSprite>(GetClip("TaskSucc"), true, GetClip("TaskSuccBgLight")));
    // Before Start the banner waits at -200 with its glow on frame 1.
    EXPECT_EQ(banner->GetLeft(), -200);
    EXPECT_EQ(banner->GetBase()->GetLeft(), 48);
    EXPECT_EQ(banner->GetBase()->GetTop(), 41);
    EXPECT_EQ(banner->GetGlow()->GetFrameIndex(), 1);
    // Start sets the top and a target x of 380, but leaves the banner at -200 with the base fully
    // transparent.
    banner->Start(380, 350);
    EXPECT_EQ(banner->GetTop(), 350);
    EXPECT_EQ(banner->GetLeft(), -200);
    EXPECT_EQ(banner->GetBase()->GetByteAlpha(), 0);
    struct Step {
        int32_t ms;  // to tick
        int32_t x;
        int32_t base;
        int32_t glow;
        bool lightPlays;
    };
    // The banner slides from -200 to 380 in 200 ms, so half way, at 100 ms, it is at 90, while the
    // base fades in to 255. The glow then rises to 255 over 200 ms and falls by 64 per 50 ms,
    // giving 191 at 450. At 2200 the light stops, and the slide out moves right by 210 in its
    // first 100 ms.
    const Step steps[] = {
        {100, 90, 128, 0, false},    // t 100: half way
        {100, 380, 255, 0, true},    // t 200
        {100, 380, 255, 128, true},  // t 300: rising
        {100, 380, 255, 255, true},  // t 400: falling from the top
        {50, 380, 255, 191, true},   // t 450
        {1750, 380, 0, 0, false},    // t 2200: slide-out begins, the banner fading in again
        {100, 590, 128, 0, false},   // t 2300
    };
    int32_t t = 0;
    for (const Step& step : steps) {
        engine().Tick(step.ms);
        t += step.ms;
        SCOPED_TRACE(t);
        EXPECT_EQ(banner->GetLeft(), step.x);
        EXPECT_EQ(banner->GetBase()->GetByteAlpha(), step.base);
        EXPECT_EQ(banner->GetGlow()->GetByteAlpha(), step.glow);
        EXPECT_EQ(banner->GetBackground()->GetPlayState() == VMotiveFrame::kPlaying, step.lightPlays);
    }
    // Alive() gives a handle that expires once the engine has dropped the banner.
    const auto alive = banner->Alive();
    engine().Tick(100);  // t 2400: released
    EXPECT_TRUE(banner->GetReleased());
    // Released at 2400, but still held until the next tick lets it go.
    engine().Tick(1);
    EXPECT_TRUE(alive.expired());
}

}  // namespace
}  // namespace morvek
