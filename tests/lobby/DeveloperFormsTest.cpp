#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "lobby/AddReplayData.h"
#include "lobby/MsgTestServer.h"
#include "net/Dispatcher.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

class ManualTimer final : public TAbstractTimer {
public:
    void Tick() { DoTimer(); }
};

class DeveloperFormsTest : public ::testing::Test {
protected:
    DeveloperFormsTest() : program_(folder_.Path()) {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
    }
    ~DeveloperFormsTest() override {
        TDeveloperForm::SetShownHook({});
        std::filesystem::current_path(old_);
    }

    std::unique_ptr<TfrmMsgTestServer> MessageForm() {
        auto timer = std::make_unique<ManualTimer>();
        timer_ = timer.get();
        return std::make_unique<TfrmMsgTestServer>([this](const std::string& text) { sent_.push_back(text); },
                                                   std::move(timer));
    }

    test::TempFolder folder_;
    platform::Paths::ScopedProgramFolder program_;
    platform::FakeClock clock_;
    platform::MessageLoop loop_{clock_};
    test::RecordingMessageDisplay display_;
    ManualTimer* timer_ = nullptr;
    std::vector<std::string> sent_;
    std::filesystem::path old_;
};

TEST_F(DeveloperFormsTest, LoadKeepsTheReceivedPartsAndStepsJoinTheirContinuations) {
    auto form = MessageForm();
    EXPECT_EQ(form->Caption(), "消息调试服务器");
    folder_.Write("m.Log",
                  "header line\r\n"
                  "2013-05-07 08:09:10 Received: [sg_A]1{/#13/}2\r\n"
                  "2013-05-07 08:09:11 Send    : [cg_X]\r\n"
                  "2013-05-07 08:09:12 Received: [sg_B]3\r\n");
    ASSERT_TRUE(form->LoadFile("m.Log"));
    EXPECT_EQ(form->MemoMsg, (std::vector<std::string>{"Received: [sg_A]1{/#13/}2", "Received: [sg_B]3"}));
    EXPECT_FALSE(form->LoadFile("missing.Log"));
    EXPECT_EQ(form->MemoMsg.size(), 2u);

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
    for (const Case& c : {Case{1, "x", "x.Log"}, Case{1, "y.LOG", "y.LOG"}, Case{2, "x", "x.txt"}}) {
        form->SaveFilter = c.filter;
        ASSERT_TRUE(form->SaveAs(folder_.Path() + c.name)) << c.name;
        EXPECT_EQ(folder_.Read(c.file), "Received: [a]\r\nReceived: [b]\r\n");
    }
    EXPECT_TRUE(display_.Boxes.empty());

    form->SaveFilter = 1;
    form->MemoMsg = {"new"};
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
    std::string log;
    unsigned state = 7;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        log.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
    const std::string share = MakeShareText(record, "2013-05-07 08:09:10 Received: [sg_A]" + log);

    TfrmAddReplayData form;
    EXPECT_EQ(form.Caption(), "添加玩家录像数据");
    EXPECT_EQ(form.Window().ClientWidth(), 650);
    form.MemoReplayData = "  \r\n ";
    form.Click("btnAdd");
    EXPECT_TRUE(display_.Boxes.empty());

    form.MemoReplayData = "garbage";
    form.Click("btnAdd");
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
    dispatcher.RegisterHandler("[sg_A]", TDisposeProc::Of<&Handler::Handle>(&handler));
    folder_.Write("m.Log", "2013-05-07 08:09:10 Received: 003D[sg_A]1{/#13/}2\r\n");
    TDeveloperForm::SetShownHook([&](TDeveloperForm& form) {
        auto& test = static_cast<TfrmMsgTestServer&>(form);
        ASSERT_TRUE(test.LoadFile("m.Log"));
        test.CheckBoxIsRunAll = false;
        EXPECT_TRUE(test.Click("btnRun"));
        EXPECT_EQ(test.Find("btnRun")->Caption, "执行(&R)");
        form.Close();
    });
    EXPECT_TRUE(OpenMsgTestForm([&](const std::string& text) { dispatcher.PushMessage(text); }));
    loop_.ProcessMessages();
    EXPECT_EQ(handled, (std::vector<std::string>{"sg_A|1|2"}));
}

}  // namespace
}  // namespace morvek
