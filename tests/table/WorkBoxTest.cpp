#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "platform/FakeProcess.h"
#include "platform/Paths.h"
#include "table/ChatInformation.h"
#include "table/SoundManager.h"
#include "table/WorkBox.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using test::RecordingBrinkel;
using test::TempFolder;

TEST(FormatChatLine, ShapesByReceiverAndKind) {
    const std::string p = "{\\\\playername=A}A{//}";
    struct Case {
        const char* sender;
        const char* receiver;
        const char* text;
        int kind;
        std::string line;
    };
    const Case cases[] = {
        {"A", "A", "hi", 0, "{\\\\style=\\c$FE8FD6}" + p + "{\\\\style=\\c$eaff00}自言自语：{\\\\style=\\c$8CFFAC}hi"},
        {"A", "", "hi", 1, "{\\\\style=\\c$FE8FD6}" + p + "{\\\\style=\\c$eaff00}说：{\\\\style=\\c$0000ff}hi"},
        {"A", "B", "hi", 0,
         "{\\\\style=\\c$FE8FD6}" + p +
             "{\\\\style=\\c$eaff00}对{\\\\style=\\c$A591FC}{\\\\playername=B}B{//}"
             "{\\\\style=\\c$eaff00}说：{\\\\style=\\c$8CFFAC}hi"},
        {"A", "", "hi", 2,
         "{\\\\style=\\c$FFFF00}【公会】 {//}{\\\\style=\\c$FE8FD6}" + p +
             "{\\\\style=\\c$eaff00}说：{\\\\style=\\c$FFFF00}hi"},
        {"A", "", "hi", 3,
         "{\\\\style=\\c$FF00FF}【队伍】 {//}{\\\\style=\\c$FE8FD6}" + p +
             "{\\\\style=\\c$eaff00}说：{\\\\style=\\c$FFFF00}hi"},
        // no sender and no receiver: no line part, the text still comes with its style
        {"", "", "sys", 0, "{\\\\style=\\c$8CFFAC}sys"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatChatLine(c.sender, c.receiver, c.text, c.kind), c.line) << c.kind;

    // Other players' text and names open no tags: no anchor, no forged name.
    VParseText parser;
    parser.Parse(FormatChatLine("x}{\\\\anchor=http://y", "", "{\\\\anchor=http://x}go{//}", 0), VTextAttribute());
    ASSERT_FALSE(parser.Sections.empty());
    for (const auto& section : parser.Sections) EXPECT_EQ(section->Attribute.Anchor(), "") << section->Text;
    EXPECT_EQ(parser.Sections[0]->Attribute.PlayerName(), EscapeMarkup("x}{\\\\anchor=http://y"));
}

// A program folder with the settings and the three screen tunes.
class WorkBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("SoundCfg.vol",
                     "[general]\r\nSound=Sound\\\r\nWaitting=Waitting\r\nDaTing1=DaTing1\r\nDaTing2=DaTing2\r\n");
        std::filesystem::create_directories(folder.Path() + "Sound");
        for (const char* tune : {"Waitting", "DaTing1", "DaTing2"})
            folder.Write(std::string("Sound/") + tune + ".ogg", "");
        InitLocalCfg();
        LoadSoundConfig();
    }
    void TearDown() override {
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        FreeLocalCfg();
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const auto& call : brinkel.Calls) {
            if (call.Export == "stop_all") events.push_back("stop");
            if (call.Export == "loop_play_by_name") events.push_back(std::filesystem::path(call.Path).stem().string());
        }
        return events;
    }

    TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder{folder.Path()};
    RecordingBrinkel brinkel;
};

TEST_F(WorkBoxTest, ScreenMusicFollowsTheSoundSwitch) {
    SetVoiceClosed(false);
    struct Case {
        std::function<std::unique_ptr<VWorkBox>()> make;
        std::vector<std::string> atCreation;
    };
    const Case cases[] = {
        {[] { return std::make_unique<VprWorkBox>("WaitRoom"); }, {"stop", "stop", "Waitting"}},
        {[] { return std::make_unique<VprWorkBox>("Game"); }, {"stop", "stop"}},
        {[] { return std::make_unique<VhWorkBox>("Hall"); }, {"stop", "stop", "DaTing2"}},
        {[] { return std::make_unique<VsWorkBox>("Server"); }, {"stop", "stop", "DaTing1"}},
    };
    for (const Case& c : cases) {
        brinkel.Calls.clear();
        auto box = c.make();
        EXPECT_EQ(Events(), c.atCreation) << box->ScreenName();
        EXPECT_TRUE(box->Tool->SoundOffButtonShown());
        EXPECT_FALSE(box->Tool->SoundOnButtonShown());
        FreeMusicManager();
        FreeSoundManager();
    }

    VhWorkBox hall("Hall");
    brinkel.Calls.clear();
    hall.Tool->SoundClick(TSoundButton::SoundOff);  // off: the music stops at once, nothing restarts
    EXPECT_EQ(Events(), (std::vector<std::string>{"stop", "stop"}));
    EXPECT_TRUE(hall.IsSoundOff());
    EXPECT_TRUE(hall.Tool->SoundOnButtonShown());
    brinkel.Calls.clear();
    hall.Tool->SoundClick(TSoundButton::SoundOn);
    EXPECT_EQ(Events(), (std::vector<std::string>{"stop", "stop", "DaTing2"}));
    EXPECT_FALSE(hall.IsSoundOff());

    hall.SetMusicSuppressed(true);
    brinkel.Calls.clear();
    hall.Tool->SoundClick(TSoundButton::SoundOff);
    hall.Tool->SoundClick(TSoundButton::SoundOn);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(hall.IsSoundOff());
}

TEST_F(WorkBoxTest, SendingTakesTheInputAndTheTarget) {
    VprWorkBox box("WaitRoom");
    VChatInformation& chat = *box.ChatView;
    std::vector<std::string> sent;
    auto record = [&](const char* channel) {
        return [&sent, channel](const std::string& screen, const std::optional<std::string>& target,
                                const std::string& text) {
            sent.push_back(std::string(channel) + " " + screen + " " + (target ? *target : "-") + " " + text);
        };
    };

    chat.Input->SetText("kept");
    chat.Send();  // no handler: the input stays
    EXPECT_EQ(chat.Input->GetText(), "kept");

    chat.OnFirstChannelSend = record("1");
    chat.OnSecondChannelSend = record("2");
    chat.Send();  // the target box shows everyone: no target
    chat.ChooseTarget("Bob");
    chat.Input->SetText("");
    chat.Send();  // empty input: nothing, the target stays
    EXPECT_EQ(chat.Target->GetText(), "Bob");
    chat.Input->SetText("yo");
    chat.Send();
    chat.SetChannel(1);  // not allowed yet: still the first channel
    chat.Input->SetText("a");
    chat.Send();
    box.SetSecondChannelEnabled(true);
    chat.SetChannel(1);
    chat.ChooseTarget("");
    chat.Input->SetText("b");
    chat.Send();
    EXPECT_EQ(sent, (std::vector<std::string>{"1 WaitRoom - kept", "1 WaitRoom Bob yo", "1 WaitRoom Bob a",
                                              "2 WaitRoom - b"}));
    EXPECT_EQ(chat.Target->GetText(), kEveryoneTarget);
    EXPECT_EQ(chat.Input->GetText(), "");

    box.AddTargetName("a");
    box.AddTableTargetName("b");
    box.AddFriendTargetName("c");
    box.AddRoomTargetName("d");
    EXPECT_EQ(chat.TargetNames(), (std::vector<std::pair<std::string, uint32_t>>{
                                      {"a", 0x1DECFF}, {"b", 0x82E895}, {"c", 0x0000FF}, {"d", 0xFFCE0E}}));
    box.ClearTargetNames();
    EXPECT_TRUE(chat.TargetNames().empty());
}

TEST_F(WorkBoxTest, ScrollFollowsTheLastLineAndClearingTells) {
    VprWorkBox box("WaitRoom");
    VChatInformation& chat = *box.ChatView;
    // Cells as a measured surface would give them.
    chat.Memo->Document.SetCharWidth(6);
    chat.Memo->Document.SetLineHeight(12);
    int cleared = -1;
    chat.OnChatCleared = [&](int value) { cleared = value; };
    for (int i = 0; i < 3; ++i) box.AddChatLine("A", "", "line", 0);
    EXPECT_EQ(chat.ScrollRange(), 0);
    for (int i = 0; i < 5; ++i) box.AddChatLine("A", "", "line", 0);
    const int lines = chat.Memo->GetLineCount();
    ASSERT_GE(lines, 8);
    EXPECT_EQ(chat.ScrollRange(), lines - 4);
    EXPECT_EQ(chat.ScrollPosition(), lines - 4);
    EXPECT_EQ(chat.Memo->GetTopLine(), lines - 4);
    chat.ClearChat();
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(chat.ScrollRange(), 0);

    // An anchor of the program's own lines opens outside through the desktop opener, http(s) only.
    platform::FakeProcess process;
    chat.AnchorProcess = &process;
    chat.Memo->OnAnchorClick(chat.Memo, "https://x/", "y");
    chat.Memo->OnAnchorClick(chat.Memo, "file:///etc", "");
    ASSERT_EQ(process.Calls().size(), 1u);
    EXPECT_EQ(process.Calls()[0].file, "/usr/bin/xdg-open");
    EXPECT_EQ(process.Calls()[0].args, std::vector<std::string>{"https://x/"});

    // The server screen's box has no chat view; chat calls do nothing.
    VsWorkBox server("Server");
    EXPECT_EQ(server.ChatView, nullptr);
    server.AddChatLine("A", "", "x", 0);
    server.AddTargetName("x");
    EXPECT_FALSE(VWorkBox::TableCornerHit(341, 39));
    EXPECT_TRUE(VWorkBox::TableCornerHit(340, 39));
    EXPECT_TRUE(VWorkBox::TableCornerHit(341, 40));
}

}  // namespace
}  // namespace morvek
