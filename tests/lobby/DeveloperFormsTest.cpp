/*
 * Tests the two developer forms, the message test server and the replay-data import, on a fake
 * platform with a fake clock, fixed-size glyphs, a manually fired frame timer, a message loop and
 * a recording message display. The fixture makes a temporary folder the working directory and
 * installs a message box host, and its destructor restores both. Tests drive a form either through
 * its fields and `Click`, or through simulated mouse and keyboard input that the helpers pump
 * through the loop. The gate tests run their checks from a shown hook, and each hook here ends by
 * closing the form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "graphics/Q_DrawTextCache.h"
#include "lobby/AddReplayData.h"
#include "lobby/MsgTestServer.h"
#include "lobby/PlainControls.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "sprites/EditSprite.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TickTimer.h"

namespace morvek {
namespace {

// Letters that do not compress well, so that a share text is as long as its log.
std::string Letters(unsigned seed, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Each step advances the seed, and the letter comes from bits 16 and up, so the same seed
        // always gives the same text.
        seed = seed * 1103515245u + 12345u;
        text.push_back(static_cast<char>('a' + (seed >> 16) % 26));
    }
    return text;
}

class DeveloperFormsTest : public ::testing::Test {
protected:
    // `folder_` is declared before `program_`, so the temporary folder exists before the program
    // folder is pointed at it.
    DeveloperFormsTest() : program_(folder_.Path()) {
        old_ = std::filesystem::current_path();
        // Relative names such as `m.Log` now resolve inside the temporary folder, which every test
        // reads back through `folder_`.
        std::filesystem::current_path(folder_.Path());
        // Fixed glyph metrics give painted captions a known size, so the pixel checks have ink to
        // find.
        rasterizer_.SetWidth(u'A', 6);
        rasterizer_.SetHeight(12);
        // Message boxes now run on this fixture's loop, clock and frame timer; the old host is
        // kept so the destructor can put it back.
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop_, &clock_, &frames_, nullptr});
    }
    ~DeveloperFormsTest() override {
        // Hooks capture the fixture by reference, so one must not outlive it.
        TDeveloperForm::SetShownHook({});
        SetMessageBoxHost(previousHost_);
        std::filesystem::current_path(old_);
    }

    // What a user does on a shown form: frames, clicks in the middle of a control, keys, text.
    void Frame() {
        // Moves the fake clock forward, fires every due frame timer, then drains the loop so the
        // paint it causes is finished.
        clock_.Advance(40);
        frames_.FireAll();
        loop_.ProcessMessages();
    }
    static platform::NullWindow& Null(TDeveloperForm& form) {
        // Only valid when the form's window is a `NullWindow`, which gives access to its front
        // pixels and its clipboard.
        return static_cast<platform::NullWindow&>(form.Window());
    }
    void ClickOn(TDeveloperForm& form, const std::string& name) {
        const TRect r = form.Find(name)->Sprite->CalcAbsoluteRect();
        // For example, a rect with Left 10 and width 80 is clicked at x = 50.
        const int32_t x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
        auto& input = form.Window().Input();
        // Moving first and then pressing and releasing at the same point gives the control a whole
        // click; the loop is drained so its handlers have run before the helper returns.
        input.MouseMove(x, y, 0);
        input.MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        input.MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
        loop_.ProcessMessages();
    }
    void Key(TDeveloperForm& form, uint16_t key, uint8_t modifiers = 0) {
        form.Window().Input().KeyDown(key, modifiers);
        form.Window().Input().KeyUp(key, modifiers);
        loop_.ProcessMessages();
    }
    void Type(TDeveloperForm& form, const std::string& text) {
        form.Window().Input().Text(text, 0);
        loop_.ProcessMessages();
    }

    std::unique_ptr<TfrmMsgTestServer> MessageForm() {
        auto timer = std::make_unique<test::TickTimer>();
        // The form owns the timer; `timer_` only lets the test tick it and is valid while that
        // form lives.
        timer_ = timer.get();
        return std::make_unique<TfrmMsgTestServer>([this](const std::string& text) { sent_.push_back(text); },
                                                   std::move(timer));
    }

    test::TempFolder folder_;
    platform::Paths::ScopedProgramFolder program_;
    platform::FakeClock clock_;
    platform::FakeGlyphRasterizer rasterizer_;
    TDrawTextCache cache_{rasterizer_, clock_};
    ScopedDrawTextCache scopedCache_{cache_};
    platform::ManualMultimediaTimer frames_;
    platform::MessageLoop loop_{clock_};
    TMessageBoxHost previousHost_;
    test::RecordingMessageDisplay display_;
    test::TickTimer* timer_ = nullptr;
    std::vector<std::string> sent_;
    std::filesystem::path old_;
};

TEST_F(DeveloperFormsTest, LoadKeepsTheReceivedPartsAndStepsJoinTheirContinuations) {
    auto form = MessageForm();
    EXPECT_EQ(form->Caption(), "消息调试服务器");
    // Only the Received lines are kept, with the timestamp in front of them removed.
    folder_.Write("m.Log",
                  "header line\r\n"
                  "2013-05-07 08:09:10 Received: [sg_A]1{/#13/}2\r\n"
                  "2013-05-07 08:09:11 Send    : [cg_X]\r\n"
                  "2013-05-07 08:09:12 Received: [sg_B]3\r\n");
    ASSERT_TRUE(form->LoadFile("m.Log"));
    EXPECT_EQ(form->MemoMsg, (std::vector<std::string>{"Received: [sg_A]1{/#13/}2", "Received: [sg_B]3"}));
    // A failed load returns false and leaves the earlier lines in place.
    EXPECT_FALSE(form->LoadFile("missing.Log"));
    EXPECT_EQ(form->MemoMsg.size(), 2u);

    // A line starting with "Received:" begins a message, and the lines after it up to the next
    // start are joined with "\n". The outer CR and LF are trimmed, "{/#13/}" becomes "\r" and the
    // "Received:" word is dropped, leaving its space.
    form->MemoMsg = {"\rReceived: [sg_A]1{/#13/}2\n", "tail of a", "more", "Received: [sg_B]3", "stray"};
    form->CheckBoxIsRunAll = false;
    ASSERT_TRUE(form->Click("btnRun"));
    EXPECT_EQ(sent_, (std::vector<std::string>{" [sg_A]1\r2\ntail of a\nmore"}));
    EXPECT_EQ(form->Position(), 3u);
    form->Run();
    EXPECT_EQ(sent_.back(), " [sg_B]3\nstray");
    EXPECT_EQ(form->Position(), 5u);
    form->Click("BitBtnStop");
    EXPECT_EQ(form->Position(), 0u);

    form->MemoMsg = {"not a start", "Received: [sg_C]"};
    form->RunAStep();  // skipped: no message
    EXPECT_EQ(sent_.size(), 2u);
    form->RunAStep();
    EXPECT_EQ(sent_.back(), " [sg_C]");
}

TEST_F(DeveloperFormsTest, RunAllStepsOnTheTimerToTheEnd) {
    auto form = MessageForm();
    form->MemoMsg = {"Received: [a]", "Received: [b]", "Received: [c]"};
    for (const auto& [edit, interval] :
         std::vector<std::pair<std::string, uint32_t>>{{"250", 250}, {"x", 100}, {"3", 10}}) {
        form->EditSleepTime = edit;
        form->Run();
        EXPECT_EQ(timer_->GetInterval(), interval) << edit;
        EXPECT_TRUE(timer_->GetEnabled());
    }
    sent_.clear();
    form->Run();
    // In run-all mode each tick sends one message, and the timer turns itself off after the last
    // one.
    for (int i = 0; i < 3; ++i) timer_->Tick();
    EXPECT_EQ(sent_, (std::vector<std::string>{" [a]", " [b]", " [c]"}));
    EXPECT_FALSE(timer_->GetEnabled());
}

TEST_F(DeveloperFormsTest, SaveAddsTheFilterExtensionAndAsksBeforeReplacing) {
    auto form = MessageForm();
    form->MemoMsg = {"Received: [a]", "Received: [b]"};
    struct Case {
        int filter;
        std::string name;
        std::string file;
    };
    // With no extension the filter's is added (1 gives .Log, 2 gives .txt); "y.LOG" is kept as it
    // is, so the check ignores case. Each line is written with CRLF, and a new file raises no box.
    for (const Case& c : {Case{1, "x", "x.Log"}, Case{1, "y.LOG", "y.LOG"}, Case{2, "x", "x.txt"}}) {
        form->SaveFilter = c.filter;
        ASSERT_TRUE(form->SaveAs(folder_.Path() + c.name)) << c.name;
        EXPECT_EQ(folder_.Read(c.file), "Received: [a]\r\nReceived: [b]\r\n");
    }
    EXPECT_TRUE(display_.Boxes.empty());

    form->SaveFilter = 1;
    form->MemoMsg = {"new"};
    // A refused overwrite returns false and leaves the old contents.
    display_.Answer = false;
    EXPECT_FALSE(form->SaveAs(folder_.Path() + "x"));
    ASSERT_EQ(display_.Boxes.size(), 1u);
    EXPECT_EQ(display_.Boxes[0].Text, "文件\"" + folder_.Path() + "x.Log\"已经存在,要覆盖吗?");
    EXPECT_EQ(display_.Boxes[0].Caption, "文件覆盖:");
    EXPECT_EQ(folder_.Read("x.Log"), "Received: [a]\r\nReceived: [b]\r\n");
    display_.Answer = true;
    EXPECT_TRUE(form->SaveAs(folder_.Path() + "x"));
    EXPECT_EQ(folder_.Read("x.Log"), "new\r\n");
}

TEST_F(DeveloperFormsTest, AddReplayDataReportsWhetherThePasteWasStored) {
    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.FormatVersion = "1.12";
    record.IdPart2 = "G1";
    record.RecorderName = "bob";
    const std::string share = MakeShareText(record, "2013-05-07 08:09:10 Received: [sg_A]" + Letters(7, 400));

    TfrmAddReplayData form;
    EXPECT_EQ(form.Caption(), "添加玩家录像数据");
    EXPECT_EQ(form.Window().ClientWidth(), 650);
    // A memo of only blanks is ignored without a box.
    form.MemoReplayData = "  \r\n ";
    form.Click("btnAdd");
    EXPECT_TRUE(display_.Boxes.empty());

    form.MemoReplayData = "garbage";
    form.Click("btnAdd");
    // Text that is not a share text fails with a box. The real one succeeds after its leading CRLF
    // and trailing spaces are trimmed, and it is stored in the replay file in the working folder.
    form.MemoReplayData = "\r\n" + share + "  ";
    form.Click("btnAdd");
    ASSERT_EQ(display_.Boxes.size(), 2u);
    EXPECT_EQ(display_.Boxes[0].Text, "玩家录像数据加入失败！");
    EXPECT_EQ(display_.Boxes[1].Text, "玩家录像数据加入成功！你可以从录像回放中回放最后一局来重现此牌局。");
    EXPECT_EQ(display_.Boxes[1].Caption, "提示信息");
    TReplayFile file("MORVEK", folder_.Path() + "MORVEKReplay.rpy", 5, 0);
    ASSERT_TRUE(file.LoadIndex());
    EXPECT_EQ(file.EntryCount(), 1);
}

TEST_F(DeveloperFormsTest, TheGateKeepsTheFormsClosedAndOpenOnesPushIntoTheDispatcher) {
    int shown = 0;
    TDeveloperForm::SetShownHook([&](TDeveloperForm& form) {
        ++shown;
        form.Close();
    });
    {
        // With the gate closed neither opener shows its form, so the hook never runs.
        ScopedDeveloperFormsGate off(false);
        EXPECT_FALSE(OpenMsgTestForm([](const std::string&) {}));
        EXPECT_FALSE(ShowAddReplayDataForm());
        EXPECT_EQ(shown, 0);
    }
    ScopedDeveloperFormsGate on(true);
    EXPECT_TRUE(ShowAddReplayDataForm());
    EXPECT_EQ(shown, 1);

    TDispatcher dispatcher(clock_);
    std::vector<std::string> handled;
    struct Handler {
        std::vector<std::string>* log;
        void Handle(const std::vector<std::string>& fields, uint32_t) {
            std::string line = "sg_A";
            for (const auto& field : fields) line += "|" + field;
            log->push_back(line);
        }
    } handler{&handled};
    // The handler turns the fields it gets into one line, so the test can see how the message was
    // split.
    dispatcher.RegisterHandler("[sg_A]", TDisposeProc::Of<&Handler::Handle>(&handler));
    folder_.Write("m.Log", "2013-05-07 08:09:10 Received: 003D[sg_A]1{/#13/}2\r\n");
    TDeveloperForm::SetShownHook([&](TDeveloperForm& form) {
        auto& test = static_cast<TfrmMsgTestServer&>(form);
        ASSERT_TRUE(test.LoadFile("m.Log"));
        test.CheckBoxIsRunAll = false;
        EXPECT_TRUE(test.Click("btnRun"));
        // In step mode the run button keeps its caption.
        EXPECT_EQ(test.Find("btnRun")->Caption, "执行(&R)");
        form.Close();
    });
    // The form pushes what it sends into the dispatcher. Dispatch happens on the loop, where the
    // "{/#13/}" separator yields the fields "1" and "2".
    EXPECT_TRUE(OpenMsgTestForm([&](const std::string& text) { dispatcher.PushMessage(text); }));
    loop_.ProcessMessages();
    EXPECT_EQ(handled, (std::vector<std::string>{"sg_A|1|2"}));
}

TEST_F(DeveloperFormsTest, TheMessageFormIsPaintedAndTakesTheMouseAndTheKeyboard) {
    ScopedDeveloperFormsGate on(true);
    folder_.Write("m.Log", "2013-05-07 08:09:10 Received: [sg_L]\r\n");
    TDeveloperForm::SetShownHook([&](TDeveloperForm& shown) {
        auto& form = static_cast<TfrmMsgTestServer&>(shown);
        // The first frame waits behind the showing's own messages.
        Frame();
        Frame();
        // The face in the button colour, the buttons' captions in dark glyphs.
        const platform::NullWindow& window = Null(form);
        // The alpha byte is masked off, so only the colour is compared.
        EXPECT_EQ(window.FrontPixel(86, 2) & 0xFFFFFF, SystemColor32(kColorBtnFace) & 0xFFFFFF);
        const TRect run = form.Find("btnRun")->Sprite->CalcAbsoluteRect();
        int ink = 0;
        for (int32_t y = run.Top + 2; y < run.Bottom - 2; ++y)
            for (int32_t x = run.Left + 2; x < run.Right - 2; ++x) ink += (window.FrontPixel(x, y) & 0xFF) < 0x60;
        EXPECT_GT(ink, 20);

        ASSERT_TRUE(form.LoadFile("m.Log"));
        EXPECT_EQ(form.ControlText("MemoMsg"), "Received: [sg_L]");

        // The interval: replaced from the keyboard.
        ClickOn(form, "EditSleepTime");
        Key(form, VK_END);
        // End followed by three Backspaces removes the three characters before the caret, so the
        // typed text replaces them.
        for (int i = 0; i < 3; ++i) Key(form, VK_BACK);
        Type(form, "250");
        EXPECT_EQ(form.EditSleepTime, "250");

        // The check box toggles with a click and with Space once focused.
        ClickOn(form, "CheckBoxIsRunAll");
        EXPECT_FALSE(form.CheckBoxIsRunAll);
        Type(form, " ");
        EXPECT_TRUE(form.CheckBoxIsRunAll);
        // A third click leaves the box off, so each click of Run below sends a single message.
        ClickOn(form, "CheckBoxIsRunAll");

        // Lines typed into the memo are the lines a run replays.
        ClickOn(form, "MemoMsg");
        // Ctrl+End puts the caret after the loaded line before Enter starts a new one.
        Key(form, VK_END, platform::kShiftBitCtrl);
        Key(form, VK_RETURN);
        Type(form, "Received: [sg_A]1");
        Key(form, VK_RETURN);
        Type(form, "Received: [sg_B]");
        EXPECT_EQ(form.MemoMsg,
                  (std::vector<std::string>{"Received: [sg_L]", "Received: [sg_A]1", "Received: [sg_B]"}));
        ClickOn(form, "btnRun");
        ClickOn(form, "btnRun");
        EXPECT_EQ(sent_, (std::vector<std::string>{" [sg_L]", " [sg_A]1"}));
        form.Window().RequestClose();
    });
    EXPECT_TRUE(OpenMsgTestForm([&](const std::string& text) { sent_.push_back(text); }));
    // The hook's close request ended the modal loop, so the opener has returned with no modal
    // level left.
    EXPECT_EQ(loop_.ModalDepth(), 0);
}

TEST_F(DeveloperFormsTest, TheReplayMemoTakesAPastedShareTextWhole) {
    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.FormatVersion = "1.12";
    record.IdPart2 = "G2";
    record.RecorderName = "amy";
    const std::string share = MakeShareText(record, "2013-05-07 08:09:10 Received: [sg_A]" + Letters(11, 2000));
    // The paste is longer than an edit's usual limit, so the memo must accept it whole.
    ASSERT_GT(share.size(), size_t(kEditMaxChars));
    TfrmAddReplayData form;
    Null(form).SetSystemClipboard(share);
    ClickOn(form, "MemoReplayData");
    Key(form, 'V', platform::kShiftBitCtrl);
    // The memo breaks its lines at CR alone, as the import reads them.
    std::string shown = share;
    // Each LF after a CR is erased, which turns every CRLF into a lone CR.
    for (size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos;) shown.erase(at + 1, 1);
    EXPECT_EQ(form.MemoReplayData, shown);
    // The pasted text, with its CR line breaks, imports as a valid share text.
    ClickOn(form, "btnAdd");
    ASSERT_EQ(display_.Boxes.size(), 1u);
    EXPECT_EQ(display_.Boxes[0].Text, "玩家录像数据加入成功！你可以从录像回放中回放最后一局来重现此牌局。");
}

}  // namespace
}  // namespace morvek
