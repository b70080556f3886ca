/*
 * Tests TProcessCtrl, the base of process controllers: its finish callback and how its messages
 * and the leave-game question reach the message display. While a RecordingMessageDisplay lives, it
 * receives what the process shows, and ShowingProcess records calls to the virtual ShowMessage.
 * The last test shows that with no display installed the text goes to the debug output, and that a
 * default display takes over once the installed one is set to null.
 */
#include "net/ProcessCtrl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/MessageLoop.h"
#include "tests/support/RecordingMessageDisplay.h"

namespace morvek {
namespace {

using ::testing::ElementsAre;

// Gives Start an empty body so the controller can be built in the tests.
class RecordingProcessCtrl final : public TProcessCtrl {
public:
    using TProcessCtrl::TProcessCtrl;
    void Start() override {}
};

// Records what reaches the virtual ShowMessage, then shows it as the base does.
class ShowingProcess final : public TProcessCtrl {
public:
    std::vector<std::string> Calls;
    void Start() override {}
    void ShowMessage(const std::string& text, int32_t kind, int32_t param1, int32_t param2) override {
        Calls.push_back(text + "," + std::to_string(kind) + "," + std::to_string(param1) + "," +
                        std::to_string(param2));
        TProcessCtrl::ShowMessage(text, kind, param1, param2);
    }
};

struct FinishSink {
    std::vector<TProcessCtrl*> Finished;
    void OnFinish(TProcessCtrl* sender) { Finished.push_back(sender); }
};

// Each test gets a message loop that exists while its controllers are built and used.
class ProcessCtrlTest : public ::testing::Test {
protected:
    platform::MessageLoop loop;
};

TEST_F(ProcessCtrlTest, FinishCallsTheCallbackWhenOneIsSet) {
    VObject owner;
    RecordingProcessCtrl process(&owner);
    EXPECT_EQ(process.GetOwner(), &owner);
    // Finish with no callback set does nothing; after SetOnFinish, the next Finish passes the
    // process itself as sender, once.
    process.Finish();
    FinishSink sink;
    const auto event = TProcessFinishEvent::Of<&FinishSink::OnFinish>(&sink);
    process.SetOnFinish(event);
    EXPECT_EQ(process.GetOnFinish(), event);
    process.Finish();
    EXPECT_THAT(sink.Finished, ElementsAre(&process));
}

TEST_F(ProcessCtrlTest, InfoAndTheLeaveQuestionGoThroughTheDisplay) {
    test::RecordingMessageDisplay display;
    ShowingProcess process;
    // ShowInfo reaches the virtual ShowMessage with its kind and zeros for both params.
    process.ShowInfo("t", 5);
    EXPECT_THAT(process.Calls, ElementsAre("t,5,0,0"));
    display.Answer = false;
    // ConfirmLeaveGame asks through a confirm box and returns the display's answer, while the info
    // text went out as a plain message box.
    EXPECT_FALSE(process.ConfirmLeaveGame());
    display.Answer = true;
    EXPECT_TRUE(process.ConfirmLeaveGame());
    EXPECT_THAT(display.Texts(), ElementsAre("t", "   您真的想离开游戏吗？ ", "   您真的想离开游戏吗？ "));
    EXPECT_EQ(display.Boxes[0].Kind, "message");
    EXPECT_EQ(display.Boxes[1].Kind, "confirm");
}

TEST_F(ProcessCtrlTest, ABoxMayFreeItsCaller) {
    test::RecordingMessageDisplay display;
    auto process = std::make_unique<RecordingProcessCtrl>();
    // Alive hands out a weak pointer that expires when the process is destroyed, so code resuming
    // after a box can tell its caller is gone.
    const std::weak_ptr<void> alive = process->Alive();
    // A message handled inside the box frees the process.
    display.During = [&] { process.reset(); };
    MessageDisplay().ShowMessage("bye", "");
    EXPECT_TRUE(alive.expired());
}

// A display that counts plain messages and answers yes to every question.
class CountingDisplay final : public IMessageDisplay {
public:
    int Shown = 0;
    void ShowMessage(const std::string&, const std::string&) override { ++Shown; }
    bool Confirm(const std::string&, const std::string&) override { return true; }
    void ShowTimedMessage(const std::string&, uint32_t) override {}
    bool ShowTimedConfirm(const std::string&, uint32_t, bool) override { return true; }
};

TEST_F(ProcessCtrlTest, NullPutsTheDefaultDisplayBack) {
    RecordingProcessCtrl process;
    {
        // Nothing installed: the text goes to the debug output and questions answer Cancel.
        platform::ScopedDebugOutputCapture output;
        // The confirm answers false, while the timed question returns true, matching its last
        // argument.
        EXPECT_FALSE(process.ConfirmLeaveGame());
        EXPECT_TRUE(MessageDisplay().ShowTimedConfirm("q", 10, true));
        EXPECT_THAT(output.Lines(), ElementsAre("Message box:    您真的想离开游戏吗？ ", "Message box: q"));
    }
    CountingDisplay fallback;
    SetDefaultMessageDisplay(&fallback);
    {
        test::RecordingMessageDisplay display;
        process.ShowInfo("recorded", 0);
        EXPECT_EQ(display.Boxes.size(), 1u);
    }
    // SetMessageDisplay returns the previous display, none now that the recording one is gone, and
    // null puts the default back, so the fallback counts the info and answers the question.
    EXPECT_EQ(SetMessageDisplay(nullptr), nullptr);
    process.ShowInfo("default", 0);
    EXPECT_TRUE(process.ConfirmLeaveGame());
    EXPECT_EQ(fallback.Shown, 1);
    // Resets the default so later tests see no fallback.
    SetDefaultMessageDisplay(nullptr);
}

}  // namespace
}  // namespace morvek
