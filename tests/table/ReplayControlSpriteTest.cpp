/*
 * Tests for the replay control bar, the replay list, the continue button and the delay animation,
 * each built over a picture resource that the fixture fills in memory. LoadedReplay writes a
 * one-entry replay file into a program folder and starts the global replay server over it, so the
 * bar can be run both with and without a loaded replay. ReplayCopyTest adds a message-box harness
 * whose queued steps run inside the box's nested loop. The copy button's timed box is read from
 * there, and the bar is removed from there while the box is open. Time passes only through engine
 * ticks or fake clocks.
 */
#include "table/ReplayControlSprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "graphics/q_Impl.h"
#include "net/InHallType.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "replay/ReplayServer.h"
#include "sprites/GameBase.h"
#include "sprites/MemoSprite.h"
#include "sprites/StrListSprite.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/sprites/MessageBoxTestSupport.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// A timer the test ticks by hand.
class ManualTimer final : public TAbstractTimer {
public:
    // Runs the timer's handler only when the test calls Tick.
    void Tick() { DoTimer(); }
};

// What the sprites' handlers were called with.
struct HandlerLog {
    std::vector<bool> Changes;
    std::vector<std::string> Chosen;
    int Clicks = 0;
    AbstractSprite* Sender = nullptr;
    AbstractSprite* List = nullptr;
    // Set by Choose to the list's visibility at the moment the handler runs, so a test can check
    // that the list was hidden before the choice was reported.
    bool ListVisibleAtChoice = true;
    void Paused(bool Value) { Changes.push_back(Value); }
    void Choose(const std::string& Name) {
        if (List != nullptr) ListVisibleAtChoice = List->GetVisible();
        Chosen.push_back(Name);
    }
    void Click(AbstractSprite* From) {
        Sender = From;
        ++Clicks;
    }
};

// The bar's, the list's and the continue button's pictures and clips made in memory.
class ReplaySpritesTest : public ::testing::Test {
protected:
    // Each bar button is a clip of one column and four rows.
    ReplaySpritesTest() {
        Picture("ReplayDt_MB", 120, 30);
        Picture("ReplayControlBG", 800, 40);
        Picture("ReplaySign", 170, 16);
        Picture("ReplayListBG", 165, 160);
        Picture("ReplaySpace", 100, 20);
        Picture("Continue", 100, 40);
        for (const char* name : {"BtnReplayPause", "BtnReplayPlay", "BtnReplaySave", "BtnReplayExit", "BtnReplayClose"})
            Clip(name, 1, 4, 40, 24);
    }
    void Picture(const std::string& name, int32_t width, int32_t height) {
        auto* surface = dynamic_cast<VQSurface*>(res.GetSurfaces().AddSurface(name, "", true, false));
        ASSERT_NE(surface, nullptr);
        surface->Pixels->SetSize(width, height);
        surface->GetCanvas().FillRect({0, 0, width, height}, 0xFF102030, false);
    }
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        res.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    void Tick(int32_t ms) { res.GetEngine()->Tick(ms); }
    // The offset defaults to 2 pixels inside the top-left corner. The list test uses 4 so its
    // clicks land clear of the edges.
    void ClickAt(AbstractSprite* sprite, int32_t dx = 2, int32_t dy = 2) {
        const TRect r = sprite->CalcAbsoluteRect();
        res.GetEngine()->MouseMove({}, r.Left + dx, r.Top + dy);
        res.GetEngine()->MouseDown(mbLeft, {}, r.Left + dx, r.Top + dy);
        res.GetEngine()->MouseUp(mbLeft, {}, r.Left + dx, r.Top + dy);
    }
    VReplayControlSprite* MakeBar() { return res.GetEngine()->AddSprite(std::make_unique<VReplayControlSprite>(res)); }

    std::vector<std::unique_ptr<VQSurface>> strips_;
    // Declared after strips_, so the resource and its clips are destroyed before the strips they
    // use.
    VGamePicRes res{GetGraphicFactory(), 0};
};

TEST_F(ReplaySpritesTest, TheBarIsLaidOutWithPlayDisabled) {
    VReplayControlSprite* bar = MakeBar();
    EXPECT_EQ(bar->GetWidth(), 800);
    // The bar covers the whole 800 by 600 screen. Its control strip is the bottom 40 pixels, from
    // 560 to 600, drawn at half alpha.
    EXPECT_EQ(bar->GetHeight(), 600);
    EXPECT_EQ(bar->GetMark()->GetBoundsRect(), (TRect{0, 0, 120, 30}));
    EXPECT_EQ(bar->GetControlBar()->GetBoundsRect(), (TRect{0, 560, 800, 600}));
    EXPECT_EQ(bar->GetControlBar()->GetByteAlpha(), 127);
    const struct {
        VButtonSprite* Button;
        TPoint At;
        bool Enabled;
    } buttons[] = {{bar->GetPauseButton(), {10, 6}, true},
                   {bar->GetPlayButton(), {70, 6}, false},
                   {bar->GetCopyButton(), {145, 6}, true},
                   {bar->GetExitButton(), {270, 6}, true}};
    for (const auto& b : buttons) {
        EXPECT_EQ(b.Button->GetParent(), bar->GetControlBar());
        EXPECT_EQ(b.Button->GetLeft(), b.At.X);
        EXPECT_EQ(b.Button->GetTop(), b.At.Y);
        EXPECT_EQ(b.Button->GetEnabled(), b.Enabled);
        // Each button steps one frame per state in its four-row clip.
        EXPECT_EQ(b.Button->GetStateStride(), 1);
    }
    EXPECT_EQ(bar->GetCaptionBar()->GetParent(), bar->GetControlBar());
    EXPECT_EQ(bar->GetCaptionBar()->GetTop(), 0);
    EXPECT_EQ(bar->GetCaptionBar()->GetMax(), 170);
    // Starts a full picture width (170) off to the left, so nothing of the caption shows before
    // the first roll step.
    EXPECT_EQ(bar->GetCaptionBar()->GetLeft(), -170);  // nothing shown before the first step
    EXPECT_EQ(bar->GetCaptionBar()->GetPosition(), 0);
}

TEST_F(ReplaySpritesTest, TheCaptionRollsInEmergesWholeAndVanishes) {
    VReplayControlSprite* bar = MakeBar();
    VProgressBarSprite* caption = bar->GetCaptionBar();
    struct Case {
        int32_t Steps;  // 100 ms steps in all so far
        // P is the roll position and X the caption's left edge. Shown is the number of pixels
        // visible, and Direction says which side they are taken from.
        int32_t P, X, Direction, Shown;
    };
    const Case cases[] = {
        {50, 100, 540, 1, 100},  // the right 100 pixels, emerging at 610
        {85, 170, 610, 1, 170}, {92, 184, 624, 1, 170}, {93, 186, 626, 0, 169},  // the left 169 pixels
        {177, 354, 794, 0, 1},  {178, -2, 440, 0, 0},                            // at 356 the cycle starts again
        {179, 0, 440, 1, 0},    {180, 2, 442, 1, 2},
    };
    // Steps already ticked, so each Tick covers only the new steps. For example, going from 85 to
    // 92 steps is one 700 ms frame.
    int32_t done = 0;
    for (const Case& c : cases) {
        // One long frame gives all its steps.
        Tick((c.Steps - done) * 100);
        done = c.Steps;
        // The roll moves 2 per 100 ms step, and while shown X is 440 plus P. So 50 steps give P =
        // 100 and X = 540.
        EXPECT_EQ(bar->GetCaptionRoll()->GetPosition(), c.P) << c.Steps;
        EXPECT_EQ(caption->GetLeft(), c.X) << c.Steps;
        EXPECT_EQ(caption->GetPosition(), c.Shown) << c.Steps;
        if (c.Shown > 0) {
            EXPECT_EQ(caption->GetDirection(), c.Direction) << c.Steps;
        }
    }
    // Part steps gather: 99 ms move nothing, one more makes a step.
    Tick(99);
    // 99 ms is short of a step, so the roll stays at 2. The next 1 ms completes it and the roll
    // moves to 4.
    EXPECT_EQ(bar->GetCaptionRoll()->GetPosition(), 2);
    Tick(1);
    EXPECT_EQ(bar->GetCaptionRoll()->GetPosition(), 4);
}

TEST_F(ReplaySpritesTest, TheCaptionShowsTheRightPartFirstAndTheLeftPartLast) {
    VReplayControlSprite* bar = MakeBar();
    TRect source, dest;
    Tick(50 * 100);
    // After 50 steps the right 100 pixels of the 170-wide picture (70 to 170) are drawn at 610.
    // After 93 steps the left 169 pixels are drawn at 626.
    ASSERT_TRUE(bar->GetCaptionBar()->BarRects(source, dest));
    EXPECT_EQ(source, (TRect{70, 0, 170, 16}));
    EXPECT_EQ(dest.Left, 610);
    Tick(43 * 100);
    ASSERT_TRUE(bar->GetCaptionBar()->BarRects(source, dest));
    EXPECT_EQ(source, (TRect{0, 0, 169, 16}));
    EXPECT_EQ(dest.Left, 626);
}

TEST_F(ReplaySpritesTest, WithoutAReplayTheButtonsChangeOnlyTheirOwnStates) {
    // No replay server is running, so the buttons only swap their own enabled states and the pause
    // handler is never called.
    ASSERT_EQ(GetReplayServer(), nullptr);
    VReplayControlSprite* bar = MakeBar();
    HandlerLog log;
    std::vector<bool>& changes = log.Changes;
    bar->SetOnPauseChanged(TPauseChangedEvent::Of<&HandlerLog::Paused>(&log));
    ClickAt(bar->GetPauseButton());
    EXPECT_TRUE(bar->GetPlayButton()->GetEnabled());
    EXPECT_FALSE(bar->GetPauseButton()->GetEnabled());
    ClickAt(bar->GetPlayButton());
    EXPECT_FALSE(bar->GetPlayButton()->GetEnabled());
    EXPECT_TRUE(bar->GetPauseButton()->GetEnabled());
    ClickAt(bar->GetExitButton());
    EXPECT_FALSE(bar->GetExitButton()->GetEnabled());
    EXPECT_TRUE(changes.empty());

    // Once finished, Play loses its click handler, and both Play and Pause stay disabled.
    bar->SetFinished();
    EXPECT_FALSE(bar->GetPlayButton()->OnClick);
    EXPECT_FALSE(bar->GetPlayButton()->GetEnabled());
    EXPECT_FALSE(bar->GetPauseButton()->GetEnabled());
}

// A replay file with one stored game, the replay server over it with the game loaded; the file
// lies in the given program folder (a temporary one of its own by default).
class LoadedReplay {
public:
    // The initializer list replaces program's default, but folder is declared first and so exists
    // before its path is used either way.
    explicit LoadedReplay(const std::string& programFolder = {})
        : program{programFolder.empty() ? folder.Path() : programFolder} {
        TReplayRecord r;
        r.GameCode = kReplayGameCode;
        r.FormatVersion = kReplayFormatVersion;
        r.IdPart1 = "A";
        r.IdPart2 = "B";
        r.IdPart3 = "C";
        r.IdPart5 = "E";
        r.IdPart6 = 6;
        r.TableValue = 100;
        r.RecorderName = "alice";
        r.Seat = 1;
        r.SeatCount = 4;
        // ProgramFolder() already returns the scoped folder, since program is set up before the
        // constructor body runs.
        TReplayWriteFile file(kReplayGameCode, platform::Paths::ProgramFolder() + kReplayFileName, 5, 0,
                              [](uint32_t) {});
        EXPECT_TRUE(file.AddEntry("2013-05-07 08:09:00 Received: [sg_A]1\r\n2013-05-07 08:09:05 Received: [sg_B]2", r));
        // InitReplayServer runs with replay writing on. The flag is off again for everything after
        // it.
        LocalCfg().IsWriteReplayFile = true;
        InitReplayServer(std::make_unique<ManualTimer>(), [](uint32_t) {});
        LocalCfg().IsWriteReplayFile = false;
        // Keeps every message the player sends and counts its stop calls.
        Player().SetMessageSink([this](const std::string& text) { Sent.push_back(text); });
        Player().SetOnStopped([this] { ++Stopped; });
        EXPECT_TRUE(Player().LoadById("B"));
        EXPECT_TRUE(Player().HasMessages());
    }
    // Runs before the members are destroyed, so the server is freed while the scoped program
    // folder is still in place.
    ~LoadedReplay() { FreeReplayServer(); }
    TReplayReadFileEx& Player() { return GetReplayServer()->Player(); }

    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder program{folder.Path()};
    std::vector<std::string> Sent;
    int Stopped = 0;
};

TEST_F(ReplaySpritesTest, PauseAndPlayDriveTheLoadedReplayAndTellTheHandler) {
    LoadedReplay replay;
    replay.Player().Play();
    VReplayControlSprite* bar = MakeBar();
    HandlerLog log;
    std::vector<bool>& changes = log.Changes;
    bar->SetOnPauseChanged(TPauseChangedEvent::Of<&HandlerLog::Paused>(&log));

    // Pause reaches the loaded player and reports true. Play then reports false, so the log holds
    // true, false.
    ClickAt(bar->GetPauseButton());
    EXPECT_TRUE(bar->GetPlayButton()->GetEnabled());
    EXPECT_FALSE(bar->GetPauseButton()->GetEnabled());
    EXPECT_EQ(replay.Player().GetState(), TReplayReadFile::kPaused);
    EXPECT_EQ(changes, std::vector<bool>{true});

    ClickAt(bar->GetPlayButton());
    EXPECT_TRUE(bar->GetPauseButton()->GetEnabled());
    EXPECT_FALSE(bar->GetPlayButton()->GetEnabled());
    EXPECT_EQ(replay.Player().GetState(), TReplayReadFile::kPlaying);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // Exit stops with force once, then the button takes no more clicks.
    ClickAt(bar->GetExitButton());
    // Exit disables itself after stopping, so the second click reaches nothing and Stopped stays
    // at 1.
    EXPECT_EQ(replay.Player().GetState(), TReplayReadFile::kStopped);
    EXPECT_FALSE(bar->GetExitButton()->GetEnabled());
    ClickAt(bar->GetExitButton());
    EXPECT_EQ(replay.Stopped, 1);

    // Finished: play has no handler left.
    bar->SetFinished();
    EXPECT_FALSE(bar->GetPlayButton()->OnClick);
    // Calling Click directly on the finished Play button adds no change, because its handler is
    // gone.
    bar->GetPlayButton()->Click();
    EXPECT_EQ(changes.size(), 2u);
}

// The copy button inside the boxes' world: the box's nested loop runs the steps posted before.
class ReplayCopyTest : public ReplaySpritesTest {
protected:
    // The text of the open box, then its time passes in two steps.
    void ExpectTimedBox() {
        // Runs inside the box's loop. It reads the first paragraph, then moves the clock 2999 ms,
        // just short of 3000.
        h.Then([this] {
            ASSERT_NE(ActiveMessageBox(), nullptr);
            VMemoSprite* memo = h.Box().Memo;
            ASSERT_NE(memo, nullptr);
            ASSERT_GT(memo->Document.GetParagraphCount(), 0);
            boxText = memo->Document.GetParagraph(0)->Text;
            h.clock.Advance(2999);
        });
        // Records whether the box survived 2999 ms, then adds the last 1 ms that closes it.
        h.Then([this] {
            stillOpen = ActiveMessageBox() != nullptr;
            h.clock.Advance(1);
        });
        h.Start();
    }

    test::MessageBoxHarness h;
    std::string boxText;
    bool stillOpen = false;
};

TEST_F(ReplayCopyTest, WithoutAReplayTheClipboardIsEmptiedAndTheBoxStillShows) {
    VReplayControlSprite* bar = MakeBar();
    bar->ClipboardWindow = &h.main;
    // The old text is there to show that the copy empties the clipboard, not that it leaves it
    // alone.
    h.main.SetSystemClipboard("old text");
    ExpectTimedBox();
    ClickAt(bar->GetCopyButton());
    EXPECT_EQ(ActiveMessageBox(), nullptr);
    EXPECT_NE(boxText.find("本局的数据已复制到剪切板中！"), std::string::npos);
    // The box was still open after 2999 ms and was gone when ClickAt returned, so it lasted the
    // full 3000 ms.
    EXPECT_TRUE(stillOpen);  // open for the whole 3000 ms
    EXPECT_EQ(h.main.ClipboardText(), "");
}

TEST_F(ReplayCopyTest, WithAReplayTheClipboardHoldsItsShareText) {
    LoadedReplay replay(h.folder.Path());
    const std::string share = replay.Player().ExportShareText();
    ASSERT_FALSE(share.empty());
    VReplayControlSprite* bar = MakeBar();
    bar->ClipboardWindow = &h.main;
    ExpectTimedBox();
    ClickAt(bar->GetCopyButton());
    EXPECT_EQ(h.main.ClipboardText(), share);
    EXPECT_TRUE(stillOpen);
}

TEST_F(ReplayCopyTest, TheBarMayGoWhileItsBoxShows) {
    LoadedReplay replay(h.folder.Path());
    VReplayControlSprite* bar = MakeBar();
    bar->ClipboardWindow = &h.main;
    // The weak pointer expires when the bar is destroyed, so the test can see that the bar is
    // freed inside the box's loop.
    const std::weak_ptr<void> life = bar->Alive();
    // The playback ends while the box is open: whoever owns the bar frees it inside the box's loop.
    h.Then([&] { res.GetEngine()->GetSprites().Remove(bar); });
    h.Then([&] { h.clock.Advance(3000); });
    h.Start();
    ClickAt(bar->GetCopyButton());
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(ActiveMessageBox(), nullptr);
    EXPECT_EQ(h.main.ClipboardText(), replay.Player().ExportShareText());
    // One more frame after the removal runs the engine without the bar.
    Tick(16);
}

TEST_F(ReplaySpritesTest, TheListHidesOnAnyClickAndHandsOverTheChosenName) {
    auto* list = res.GetEngine()->AddSprite(std::make_unique<VReplayListSprite>(res));
    // The list spans the screen from 20 pixels above it, so a click anywhere on the screen reaches
    // it.
    EXPECT_EQ(list->GetBoundsRect(), (TRect{0, -20, 800, 600}));
    EXPECT_EQ(list->GetBackground()->GetLeft(), 370);
    EXPECT_EQ(list->GetBackground()->GetTop(), 404);
    EXPECT_EQ(list->GetCaption()->GetParent(), list->GetBackground());
    EXPECT_EQ(list->GetCaption()->GetLeft(), 17);
    EXPECT_EQ(list->GetCaption()->GetTop(), 28);
    EXPECT_EQ(list->GetCloseButton()->GetLeft(), 119);
    EXPECT_EQ(list->GetCloseButton()->GetTop(), 22);
    for (int32_t i = 0; i < 3; ++i) {
        // The three name slots are 137 by 20 and sit 40 pixels apart, starting 55 pixels down the
        // background.
        EXPECT_EQ(list->GetSpace(i)->GetBoundsRect(), (TRect{14, 55 + 40 * i, 14 + 137, 55 + 40 * i + 20})) << i;
        EXPECT_TRUE(list->GetSpace(i)->GetStretch());
    }
    VwbUserListSprite* names = list->GetNameList();
    EXPECT_EQ(names->GetBoundsRect(), (TRect{14, 55, 14 + 137, 55 + 100}));
    EXPECT_EQ(names->GetRowHeight(), 20);
    EXPECT_EQ(names->GetFont().Size(), 10);
    names->AddName1("game-1", 0);
    names->AddName1("game-2", 0);
    names->AddName1("game-1", 0);
    // The second "game-1" is dropped, leaving two names.
    EXPECT_EQ(names->GetItems().size(), 2u);  // names are unique

    HandlerLog log;
    log.List = list;
    std::vector<std::string>& chosen = log.Chosen;
    list->SetOnSelect(TReplaySelectEvent::Of<&HandlerLog::Choose>(&log));
    // Row 1 is the second name added, "game-2".
    ClickAt(names->GetRow(1));
    EXPECT_EQ(chosen, std::vector<std::string>{"game-2"});
    EXPECT_FALSE(log.ListVisibleAtChoice);  // hidden first
    EXPECT_FALSE(list->GetVisible());

    // A click anywhere else, or on the close button, only hides.
    const struct { AbstractSprite* Target; } clicks[] = {{list}, {list->GetBackground()}, {list->GetCloseButton()}};
    // Each target is clicked after showing the list again. The list hides every time, and no
    // choice is reported.
    for (const auto& c : clicks) {
        list->SetVisible(true);
        ClickAt(c.Target, 4, 4);
        EXPECT_FALSE(list->GetVisible());
    }
    EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(ReplaySpritesTest, TheContinueButtonBlinksAndPressesItselfOnceAfterItsTimeOut) {
    struct Case {
        int32_t Timeout;
        bool Zm;
        TPoint At;
        // Each pair is the time to tick, in milliseconds, and the total clicks expected after it.
        std::vector<std::pair<int32_t, int32_t>> Ticks;  // ms in frames of 16 ms at most, clicks so far after it
    };
    const Case cases[] = {
        {8000, false, {762, 473}, {{7999, 0}, {1, 1}, {10000, 1}}},
        {0, false, {762, 473}, {{16, 1}, {16, 1}}},
        {-5, true, {728, 375}, {{1, 1}, {9000, 1}}},
        {8000, true, {728, 375}, {{16, 0}, {7984, 1}, {8000, 1}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VContinuePlaySprite> made =
            c.Zm ? VContinuePlaySprite::Create<VZMContinuePlaySprite>(res, c.Timeout)
                 : VContinuePlaySprite::Create(res, c.Timeout);
        auto* sprite = res.GetEngine()->AddSprite(std::move(made));
        HandlerLog log;
        const int& clicks = log.Clicks;
        sprite->OnClick = TSpriteNotifyEvent::Of<&HandlerLog::Click>(&log);
        EXPECT_EQ(sprite->GetPicture()->GetLeft(), c.At.X);
        EXPECT_EQ(sprite->GetPicture()->GetTop(), c.At.Y);
        for (const auto& [ms, expected] : c.Ticks) {
            // Its time in frames, as a screen hands it out.
            int32_t left = ms;
            // Splits the time into 16 ms frames. A longer frame would count only
            // kMaxCountedFrameMs, as the next test shows.
            for (; left > 16; left -= 16) Tick(16);
            Tick(left);
            EXPECT_EQ(clicks, expected) << c.Timeout << " " << ms;
        }
        // The sender is the sprite itself, and only when a press happened.
        EXPECT_EQ(log.Sender, clicks > 0 ? sprite : nullptr);
        res.GetEngine()->GetSprites().Remove(sprite);
    }
}

// A frame that comes seconds late (a loaded machine) counts for kMaxCountedFrameMs of the time-out
// only: the button is not pressed before the player has seen it.
TEST_F(ReplaySpritesTest, ALateFrameCountsForLittleOfTheContinueButtonsTimeOut) {
    auto* sprite = res.GetEngine()->AddSprite(VContinuePlaySprite::Create(res, 8000));
    HandlerLog log;
    sprite->OnClick = TSpriteNotifyEvent::Of<&HandlerLog::Click>(&log);
    // The 9000 ms frame counts only kMaxCountedFrameMs, so nothing is pressed yet.
    Tick(9000);
    EXPECT_EQ(log.Clicks, 0);
    // Adds 16 ms frames until the counted time is within one frame of 8000. The frame after the
    // loop reaches it.
    for (int32_t ms = kMaxCountedFrameMs; ms < 8000 - 16; ms += 16) Tick(16);
    EXPECT_EQ(log.Clicks, 0);
    Tick(16);
    EXPECT_EQ(log.Clicks, 1);
    res.GetEngine()->GetSprites().Remove(sprite);
}

TEST_F(ReplaySpritesTest, AClickOnThePictureIsTheSpritesOnlyClickAndItBlinksEvery650Ms) {
    auto* sprite = res.GetEngine()->AddSprite(VContinuePlaySprite::Create(res, 8000));
    HandlerLog log;
    const int& clicks = log.Clicks;
    sprite->OnClick = TSpriteNotifyEvent::Of<&HandlerLog::Click>(&log);
    VBitmapSprite* picture = sprite->GetPicture();
    // The picture toggles every 650 ms. It is visible at 649 ms, hidden at 650, still hidden at
    // 1299, visible at 1300, and visible again 1300 ms later.
    const std::pair<int32_t, bool> blink[] = {{649, true}, {1, false}, {649, false}, {1, true}, {1300, true}};
    for (const auto& [ms, visible] : blink) {
        Tick(ms);
        EXPECT_EQ(picture->GetVisible(), visible) << ms;
    }
    ClickAt(picture);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(sprite->GetClicked());
    // Elsewhere on the sprite nothing is taken.
    res.GetEngine()->MouseDown(mbLeft, {}, 5, 5);
    res.GetEngine()->MouseUp(mbLeft, {}, 5, 5);
    Tick(8000);
    EXPECT_EQ(clicks, 1);  // the time-out presses nothing after a click
}

// The probe and its message loop run on a fake clock. The engine's 16 ms ticks only let the
// animation check the clock.
TEST(DelaySpriteTest, ShowsTheSpriteWhileTheProbeIsSilentAndHidesItAfterARestart) {
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    TTestDelay probe(nullptr, clock, &loop);
    VSpriteEngine engine;
    auto* sprite = engine.AddSprite(std::make_unique<AbstractSprite>());
    sprite->SetVisible(false);
    // The animation uses an interval of 1000 ms on the probe and shows the sprite after 3000 ms
    // without a restart.
    sprite->AddAnimation(std::make_unique<TDelaySprite>(1000, 3000, &probe));
    EXPECT_EQ(probe.Interval(), 1000);
    const struct {
        uint64_t Advance;
        bool Restart;
        bool Visible;
    } steps[] = {{2999, false, false}, {1, false, true},     {500, false, true},
                 {0, true, false},     {2999, false, false}, {1, false, true}};
    for (const auto& s : steps) {
        clock.Advance(s.Advance);
        if (s.Restart) probe.Restart();
        engine.Tick(16);
        EXPECT_EQ(sprite->GetVisible(), s.Visible);
    }
    EXPECT_EQ(sprite->AnimationCount(), 1);  // it never finishes
}

}  // namespace
}  // namespace morvek
