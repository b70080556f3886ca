#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "net/InHallType.h"
#include "platform/FakeProcess.h"
#include "platform/Input.h"
#include "platform/Paths.h"
#include "table/ChatInformation.h"
#include "table/PaiRoomForm.h"
#include "table/SoundManager.h"
#include "table/WorkBox.h"
#include "tests/sprites/ControlTestSupport.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/StandInSet.h"
#include "tools/StandInAssets/Catalogue.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

using test::RecordingBrinkel;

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

// A main form that records what the tool buttons ask of it.
class RecordingMainForm final : public IMainForm {
public:
    bool IsFullScreen() const override { return fullScreen; }
    void SetFullScreen(bool value) override {
        if (!value || !refusesFullScreen) fullScreen = value;
        calls.push_back(value ? "full" : "window");
    }
    void MinimizeApp() override { calls.push_back("minimise"); }
    bool fullScreen = false;
    // A display without the game's mode: full screen is asked for and does not take effect.
    bool refusesFullScreen = false;
    std::vector<std::string> calls;
};

// The stand-in set as the program folder: a box finds every picture and clip of its screen's
// descriptions, and the screen tunes by their keys.
class WorkBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitLocalCfg();
        LoadSoundConfig();
    }
    void TearDown() override {
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        FreeLocalCfg();
        GamePublic().MainForm = nullptr;
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const auto& call : brinkel.Calls) {
            if (call.Export == "stop_all") events.push_back("stop");
            if (call.Export == "loop_play_by_name" || call.Export == "loop_play") {
                std::string path = call.Path;
                std::replace(path.begin(), path.end(), '\\', '/');
                events.push_back(std::filesystem::path(path).stem().string());
            }
        }
        return events;
    }
    // A screen's pictures: "server list", "hall" or "table".
    std::unique_ptr<VGamePicRes> Screen(const std::string& name) {
        auto res = std::make_unique<VGamePicRes>(GetGraphicFactory(), 0);
        for (const auto& screen : standin::StandInCatalogue().Screens)
            if (screen.Screen == name)
                for (const std::string& file : screen.Descriptions) res->LoadXml(kStandIn + file);
        return res;
    }
    // A press and release at a screen point.
    static void ClickAt(VSpriteEngine& engine, int32_t x, int32_t y) {
        engine.MouseMove({}, x, y);
        engine.MouseDown(mbLeft, {}, x, y);
        engine.MouseUp(mbLeft, {}, x, y);
    }
    static void Click(VSpriteEngine& engine, AbstractSprite* sprite) {
        const TRect r = sprite->CalcAbsoluteRect();
        ClickAt(engine, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    }
    // The sprites below that draw from no picture.
    static void Missing(AbstractSprite& sprite, std::vector<std::string>& out) {
        for (int32_t i = 0; i < sprite.GetChildren().Count(); ++i) {
            AbstractSprite* child = sprite.GetChildren()[i];
            bool empty = false;
            if (auto* bitmap = dynamic_cast<VBitmapSprite*>(child)) empty = bitmap->GetSurface() == nullptr;
            if (auto* clipped = dynamic_cast<VBaseSpriteWithBitmapClip*>(child))
                empty = clipped->GetClip() == nullptr || clipped->GetClip()->GetSurface() == nullptr ||
                        clipped->GetClip()->GetSurface()->GetWidth() == 0;
            if (empty) out.push_back(child->ClassName());
            Missing(*child, out);
        }
    }

    const std::string kStandIn = test::MountedStandInSet::Folder();
    test::MountedStandInSet standIn;
    RecordingBrinkel brinkel;
};

TEST_F(WorkBoxTest, ScreenMusicFollowsTheSoundSwitch) {
    SetVoiceClosed(false);
    struct Case {
        const char* screen;
        std::function<VWorkBox*(VGamePicRes&)> make;
        std::vector<std::string> atCreation;
    };
    const Case cases[] = {
        {"table",
         [](VGamePicRes& g) { return VWorkBox::Create<VprWorkBox>(g, "WaitRoom"); },
         {"stop", "stop", "Waitting"}},
        {"table", [](VGamePicRes& g) { return VWorkBox::Create<VprWorkBox>(g, "Game"); }, {"stop", "stop"}},
        {"hall", [](VGamePicRes& g) { return VWorkBox::Create<VhWorkBox>(g, "Hall"); }, {"stop", "stop", "DaTing2"}},
        {"server list",
         [](VGamePicRes& g) { return VWorkBox::Create<VsWorkBox>(g, "Server"); },
         {"stop", "stop", "DaTing1"}},
    };
    for (const Case& c : cases) {
        brinkel.Calls.clear();
        auto game = Screen(c.screen);
        VWorkBox* box = c.make(*game);
        EXPECT_EQ(Events(), c.atCreation) << box->ScreenName();
        EXPECT_TRUE(box->Tool->SoundOffButtonShown());
        EXPECT_FALSE(box->Tool->SoundOnButtonShown());
        game.reset();
        FreeMusicManager();
        FreeSoundManager();
    }

    // The buttons themselves, clicked on the screen.
    auto game = Screen("hall");
    VhWorkBox& hall = *VWorkBox::Create<VhWorkBox>(*game, "Hall");
    VSpriteEngine& engine = *game->GetEngine();
    brinkel.Calls.clear();
    Click(engine, hall.Tool->SoundOffButton);  // off: the music stops at once, nothing restarts
    EXPECT_EQ(Events(), (std::vector<std::string>{"stop", "stop"}));
    EXPECT_TRUE(hall.IsSoundOff());
    EXPECT_TRUE(hall.Tool->SoundOnButtonShown());
    EXPECT_FALSE(hall.Tool->SoundOffButtonShown());
    brinkel.Calls.clear();
    Click(engine, hall.Tool->SoundOnButton);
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
    auto game = Screen("table");
    VSpriteEngine& engine = *game->GetEngine();
    VprWorkBox& box = *VWorkBox::Create<VprWorkBox>(*game, "WaitRoom");
    box.SetPosition(0, 497);
    VChatInformation& chat = *box.ChatView;
    std::vector<std::string> sent;
    auto record = [&](const char* channel) {
        return [&sent, channel](const std::string& screen, const std::optional<std::string>& target,
                                const std::string& text) {
            sent.push_back(std::string(channel) + " " + screen + " " + (target ? *target : "-") + " " + text);
        };
    };

    chat.Input->SetText("kept");
    Click(engine, chat.SendButton);  // no handler: the input stays
    EXPECT_EQ(chat.Input->GetText(), "kept");

    box.SetOnChatSend(record("1"));
    box.SetOnSecondChannelSend(record("2"));
    uint16_t enter = VK_RETURN;
    chat.Input->KeyDown(enter, {});  // Enter sends; the target box shows everyone: no target
    chat.Target->SetText("Bob");
    chat.Input->SetText("");
    Click(engine, chat.SendButton);  // empty input: nothing, the target stays
    EXPECT_EQ(chat.Target->GetText(), "Bob");
    chat.Input->SetText("yo");
    Click(engine, chat.SendButton);
    Click(engine, chat.ChannelSwitch->GetButton(0));  // not allowed yet: still the first channel
    EXPECT_EQ(chat.Channel(), 0);
    chat.Input->SetText("a");
    chat.Send();
    box.SetSecondChannelEnabled(true);
    Click(engine, chat.ChannelSwitch->GetButton(0));
    EXPECT_EQ(chat.Channel(), 1);
    EXPECT_TRUE(chat.ChannelSwitch->GetButton(1)->GetVisible());
    chat.Target->SetText(kEveryoneTarget);
    chat.Input->SetText("b");
    chat.Send();
    EXPECT_EQ(sent, (std::vector<std::string>{"1 WaitRoom - kept", "1 WaitRoom Bob yo", "1 WaitRoom Bob a",
                                              "2 WaitRoom - b"}));
    EXPECT_EQ(chat.Input->GetText(), "");
    Click(engine, chat.ChannelSwitch->GetButton(1));  // back to the first for the next switch made
    EXPECT_EQ(chat.Channel(), 0);

    // Tab goes from the input line to the target box and round again.
    VTabFocusEngine& tabs = engine.TabFocusEngine();
    EXPECT_EQ(tabs.NextSprite(nullptr), chat.Input);
    EXPECT_EQ(tabs.NextSprite(chat.Input), chat.Target);
    EXPECT_EQ(tabs.NextSprite(chat.Target), chat.Input);

    // The table's friend and blacklist buttons pass the target box's text.
    std::vector<std::string> asked;
    box.OnAddFriend = [&](const std::string& name) { asked.push_back("friend " + name); };
    box.OnAddBlacklist = [&](const std::string& name) { asked.push_back("black " + name); };
    chat.Target->SetText("Eve");
    Click(engine, chat.AddFriendButton);
    Click(engine, chat.AddBlacklistButton);
    EXPECT_EQ(asked, (std::vector<std::string>{"friend Eve", "black Eve"}));
}

TEST_F(WorkBoxTest, ThePopUpListRefillsOpensAndHandsBackAName) {
    auto game = Screen("hall");
    VSpriteEngine& engine = *game->GetEngine();
    VhWorkBox& box = *VWorkBox::Create<VhWorkBox>(*game, "Hall");
    VChatInformation& chat = *box.ChatView;
    box.AddTargetName("a");
    box.AddTableTargetName("b");
    box.AddFriendTargetName("c");
    box.AddRoomTargetName("d");
    box.AddTargetName("a");  // names are unique
    EXPECT_EQ(chat.TargetNames(), (std::vector<std::pair<std::string, uint32_t>>{
                                      {"a", 0x1DECFF}, {"b", 0x82E895}, {"c", 0x0000FF}, {"d", 0xFFCE0E}}));
    EXPECT_EQ(chat.UserList->ItemColor(2), 0xFFFF0000u);  // friends show red
    box.ClearTargetNames();
    EXPECT_TRUE(chat.TargetNames().empty());

    // Opening asks the screen to refill the list first, then comes above everything.
    int refills = 0;
    box.SetOnUserListPopup([&] {
        ++refills;
        box.ClearTargetNames();
        box.AddTargetName(kEveryoneTarget);
        box.AddFriendTargetName("Ann");
    });
    engine.AddSprite(std::make_unique<AbstractSprite>());  // a later sprite of the screen
    Click(engine, chat.PopupToggle);
    EXPECT_EQ(refills, 1);
    ASSERT_TRUE(chat.PopupShown());
    EXPECT_EQ(engine.GetSprites().IndexOf(chat.Popup), engine.GetSprites().Count() - 1);
    EXPECT_EQ(chat.PopupBackground->CalcAbsoluteRect().Left, 175);
    EXPECT_EQ(chat.PopupBackground->CalcAbsoluteRect().Top, 498 - 19);

    // Choosing a name fills the target box and closes the list.
    chat.UserList->Refresh();
    Click(engine, chat.UserList->GetRow(1));
    EXPECT_EQ(chat.Target->GetText(), "Ann");
    EXPECT_FALSE(chat.PopupShown());

    // A click anywhere else on the pop-up closes it; opening again refills again.
    Click(engine, chat.PopupToggle);
    EXPECT_EQ(refills, 2);
    ClickAt(engine, 700, 100);
    EXPECT_FALSE(chat.PopupShown());
    EXPECT_EQ(chat.Target->GetText(), "Ann");
    chat.ChooseTarget("");  // none chosen: everyone (and the list toggles open)
    EXPECT_EQ(chat.Target->GetText(), kEveryoneTarget);
    EXPECT_TRUE(chat.PopupShown());

    // Freeing the box takes its parts off the screen.
    const int32_t before = engine.GetSprites().Count();
    engine.GetSprites().Remove(&box);
    EXPECT_EQ(engine.GetSprites().Count(), before - 3);
}

// The arrow clip holds, per state, one frame of each part: the up arrow, the down arrow and the
// thumb. Every part of both chat bars shows its own, whatever the bar's position.
TEST_F(WorkBoxTest, EachPartOfTheChatScrollBarsShowsItsOwnPicture) {
    const standin::Picture* arrows = nullptr;
    for (const auto& description : standin::StandInCatalogue().Descriptions)
        for (const auto& picture : description.Pictures)
            if (picture.Name == "workboxbtnscroll") arrows = &picture;
    ASSERT_NE(arrows, nullptr);
    ASSERT_EQ(arrows->Captions, (std::vector<std::string>{"▲", "▼", ""}));
    const auto shown = [&](VButtonSprite& part) {
        const int32_t frame = part.GetFrameIndex();
        return frame < 0 ? std::string("none") : arrows->Captions[size_t(frame % arrows->Cols)];
    };
    for (const char* name : {"table", "hall"}) {
        auto game = Screen(name);
        VWorkBox* box = std::string(name) == "table"
                            ? static_cast<VWorkBox*>(VWorkBox::Create<VprWorkBox>(*game, "WaitRoom"))
                            : VWorkBox::Create<VhWorkBox>(*game, "Hall");
        for (VScrollBarSprite* bar : {box->ChatView->ChatScrollBar, box->ChatView->UserListScrollBar}) {
            for (int32_t position : {0, 5, 10}) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(position));
                bar->SetRange(position, 0, 10);
                EXPECT_EQ(shown(bar->GetDecButton()), "▲");
                EXPECT_EQ(shown(bar->GetIncButton()), "▼");
                EXPECT_EQ(shown(bar->GetThumb()), "");
            }
        }
    }
}

// The own seat's panel lies over the middle of the table's box: nothing of the box's picture may
// show in the strip left of it, where the panel's edge is.
TEST_F(WorkBoxTest, TheTableBoxPictureDrawsNothingBesideTheOwnSeatPanel) {
    auto game = Screen("table");
    AbstractSurface* back = game->GetSurfaces().GetSurface("WorkBoxBackGround");
    ASSERT_NE(back, nullptr);
    TARGBColor32BufRef view;
    back->GetCanvas().GetBufRef(view);
    const TPoint panel = VPaiRoomForm::kPanelPlaces[0];
    const auto channel = [](TARGBColor32 c, int shift) { return int((c >> shift) & 0xFF); };
    // The picture's shading runs from top to bottom: each row of the strip is of one colour.
    for (int32_t y = 4; y < 40; ++y) {
        const TARGBColor32 ground = *PixelAddr32(view, panel.X - 20, y);
        for (int32_t x = panel.X - 20; x < panel.X + 2; ++x) {
            const TARGBColor32 pixel = *PixelAddr32(view, x, y);
            for (int shift : {0, 8, 16})
                ASSERT_LE(std::abs(channel(pixel, shift) - channel(ground, shift)), 8) << x << "," << y;
        }
    }
}

// The own seat's bubbles lie over its hand (a pass, a show-card answer): the cards show through.
TEST_F(WorkBoxTest, TheOwnSeatsBubblesLetTheHandShowThrough) {
    const auto pixels = [](AbstractSurface& surface) {
        TARGBColor32BufRef view;
        surface.GetCanvas().GetBufRef(view);
        std::vector<TARGBColor32> out;
        for (int32_t y = 0; y < surface.GetHeight(); ++y)
            for (int32_t x = 0; x < surface.GetWidth(); ++x) out.push_back(*PixelAddr32(view, x, y));
        return out;
    };
    auto table = Screen("table");
    for (const char* name : {"BottomPopBack", "smallBottomPopBack"}) {
        AbstractSurface* bubble = table->GetSurfaces().GetSurface(name);
        ASSERT_NE(bubble, nullptr) << name;
        const std::vector<TARGBColor32> shown = pixels(*bubble);
        ASSERT_FALSE(shown.empty()) << name;
        EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](TARGBColor32 c) { return (c >> 24) == 0xFF; })) << name;
    }
}

TEST_F(WorkBoxTest, ScrollFollowsTheLastLineAndClearingTells) {
    auto game = Screen("table");
    VSpriteEngine& engine = *game->GetEngine();
    VprWorkBox& box = *VWorkBox::Create<VprWorkBox>(*game, "WaitRoom");
    box.SetPosition(0, 497);
    VChatInformation& chat = *box.ChatView;
    // Cells as a measured surface would give them.
    chat.Memo->Document.SetCharWidth(6);
    chat.Memo->Document.SetLineHeight(12);
    int cleared = -1;
    box.SetOnChatCleared([&](int value) { cleared = value; });
    for (int i = 0; i < 3; ++i) box.AddChatLine("A", "", "line", 0);
    chat.ShowPendingLines();
    EXPECT_EQ(chat.ScrollRange(), 0);
    for (int i = 0; i < 5; ++i) box.AddChatLine("A", "", "line", 0);
    chat.ShowPendingLines();
    const int lines = chat.Memo->GetLineCount();
    ASSERT_GE(lines, 8);
    EXPECT_EQ(chat.ScrollRange(), lines - 4);
    EXPECT_EQ(chat.ScrollPosition(), lines - 4);
    EXPECT_EQ(chat.Memo->GetTopLine(), lines - 4);
    // The memo's first line follows the bar's up arrow.
    Click(engine, &chat.ChatScrollBar->GetDecButton());
    EXPECT_EQ(chat.ScrollPosition(), lines - 5);
    EXPECT_EQ(chat.Memo->GetTopLine(), lines - 5);
    // An unchanged range leaves the bar where the reader put it.
    box.AddChatLine("", "", "", 0);
    chat.ShowPendingLines();
    if (chat.Memo->GetLineCount() == lines) {
        EXPECT_EQ(chat.Memo->GetTopLine(), lines - 5);
    }
    Click(engine, chat.ClearButton);  // the clear button lies on the screen, above the box
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(chat.ScrollRange(), 0);
    EXPECT_EQ(chat.Memo->GetLineCount(), 0);

    // An anchor of the program's own lines opens outside through the desktop opener, http(s) only.
    platform::FakeProcess process;
    chat.AnchorProcess = &process;
    chat.Memo->OnAnchorClick(chat.Memo, "https://x/", "y");
    chat.Memo->OnAnchorClick(chat.Memo, "file:///etc", "");
    ASSERT_EQ(process.Calls().size(), 1u);
    EXPECT_EQ(process.Calls()[0].file, "/usr/bin/xdg-open");
    EXPECT_EQ(process.Calls()[0].args, std::vector<std::string>{"https://x/"});
}

// The newest line shows after every line added, in the hall and at the table, with the font the
// screens draw in: the view holds as many whole lines as the memo's height takes at that font's line
// pitch, whether the lines came before the memo first measured its cells or after.
TEST_F(WorkBoxTest, TheNewestChatLineIsAmongTheLinesDrawn) {
    struct Case {
        const char* screen;
        std::function<VWorkBox*(VGamePicRes&)> make;
        bool drawnBeforeTheLines;
    };
    const Case cases[] = {
        {"table",
         [](VGamePicRes& g) {
             auto* box = VWorkBox::Create<VprWorkBox>(g, "WaitRoom");
             box->SetPosition(0, 497);
             return box;
         },
         true},
        {"table", [](VGamePicRes& g) { return VWorkBox::Create<VprWorkBox>(g, "WaitRoom"); }, false},
        {"hall", [](VGamePicRes& g) { return VWorkBox::Create<VhWorkBox>(g, "Hall"); }, true},
        {"hall", [](VGamePicRes& g) { return VWorkBox::Create<VhWorkBox>(g, "Hall"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.drawnBeforeTheLines ? ", drawn before the lines" : ""));
        auto game = Screen(c.screen);
        VWorkBox& box = *c.make(*game);
        VChatInformation& chat = *box.ChatView;
        if (c.drawnBeforeTheLines) chat.Memo->Draw(*test::MakeSurface(800, 600));
        // Red text only on the newest line: a system line (kind 1) after four plain ones.
        for (int i = 0; i < 4; ++i) box.AddChatLine("A", "", "line " + std::to_string(i), 0);
        box.AddChatLine("A", "", "newest", 1);
        chat.ShowPendingLines();
        auto surface = test::MakeSurface(800, 600);
        chat.Memo->Draw(*surface);
        const TRect memo = chat.Memo->CalcAbsoluteRect();
        int red = 0;
        for (int32_t y = memo.Top; y < memo.Bottom; ++y)
            for (int32_t x = memo.Left; x < memo.Right; ++x) {
                const TARGBColor32 p = test::PixelAt(*surface, x, y);
                if ((p >> 16 & 0xFF) > 160 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60) ++red;
            }
        EXPECT_GT(red, 0);
        ASSERT_EQ(chat.Memo->GetLineCount(), 5);
        EXPECT_GT(box.VisibleChatLines(), 0);
        EXPECT_EQ(chat.ScrollRange(), 5 - box.VisibleChatLines());
        EXPECT_EQ(chat.ScrollPosition(), chat.ScrollRange());
        EXPECT_EQ(chat.Memo->GetTopLine(), chat.ScrollPosition());
        // Every line the view counts is drawn whole inside the memo.
        const VDocument& document = chat.Memo->Document;
        EXPECT_LE(box.VisibleChatLines() * (document.LineHeight + document.LineSpacing) - document.LineSpacing,
                  memo.Height());
    }
}

TEST_F(WorkBoxTest, ALongChatKeepsTheNewestLinesAndStillScrolls) {
    auto game = Screen("table");
    VSpriteEngine& engine = *game->GetEngine();
    VprWorkBox& box = *VWorkBox::Create<VprWorkBox>(*game, "WaitRoom");
    box.SetPosition(0, 497);
    VChatInformation& chat = *box.ChatView;
    chat.Memo->Document.SetCharWidth(6);
    chat.Memo->Document.SetLineHeight(12);
    const auto firstText = [&] { return chat.Memo->Document.GetParagraph(0)->Lines.front()->Sections.back()->Text; };
    // Each line one memo line: "A说：" and a number of four digits.
    int next = 0;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) box.AddChatLine("A", "", std::to_string(1000 + next), 0);
        chat.ShowPendingLines();
    };
    add(2 * kChatHistoryLimit);
    EXPECT_EQ(chat.Memo->Document.GetParagraphCount(), 2 * kChatHistoryLimit);
    EXPECT_EQ(firstText(), "1000");
    add(1);  // one more than the memo holds: the oldest go, the newest kChatHistoryLimit stay
    ASSERT_EQ(chat.Memo->Document.GetParagraphCount(), kChatHistoryLimit);
    EXPECT_EQ(chat.Memo->GetLineCount(), kChatHistoryLimit);
    EXPECT_EQ(firstText(), std::to_string(1000 + next - kChatHistoryLimit));
    EXPECT_EQ(chat.Memo->Document.GetParagraph(1)->Top, chat.Memo->Document.GetParagraph(0)->GetHeight());
    EXPECT_EQ(chat.ScrollRange(), kChatHistoryLimit - 4);
    EXPECT_EQ(chat.ScrollPosition(), kChatHistoryLimit - 4);
    EXPECT_EQ(chat.Memo->GetTopLine(), kChatHistoryLimit - 4);
    // The bar still moves the view, and the view shows the lines that are left.
    Click(engine, &chat.ChatScrollBar->GetDecButton());
    EXPECT_EQ(chat.Memo->GetTopLine(), kChatHistoryLimit - 5);
    chat.SetScrollPosition(0);
    EXPECT_EQ(chat.Memo->GetTopLine(), 0);
    const VSection* name = chat.Memo->Document.SectionAt(0, 0, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Attribute.PlayerName(), "A");
    // A long session stays between the bound and twice the bound.
    add(10 * kChatHistoryLimit);
    EXPECT_GE(chat.Memo->Document.GetParagraphCount(), kChatHistoryLimit);
    EXPECT_LE(chat.Memo->Document.GetParagraphCount(), 2 * kChatHistoryLimit);
    EXPECT_EQ(chat.Memo->GetLineCount(), chat.Memo->Document.GetParagraphCount());
    EXPECT_EQ(chat.Memo->GetTopLine(), chat.Memo->GetLineCount() - 4);
}

// Lines that come between two frames are shown at the frame, as if each had been shown on its own:
// the same lines kept, the same bar; lines the bound pushes out again are never laid out, so a flood
// costs the memo what it keeps.
TEST_F(WorkBoxTest, LinesOfOneFrameShowTogetherAsTheyWouldOneByOne) {
    auto game = Screen("table");
    const auto makeChat = [&] {
        VprWorkBox& box = *VWorkBox::Create<VprWorkBox>(*game, "WaitRoom");
        box.ChatView->Memo->Document.SetCharWidth(6);
        box.ChatView->Memo->Document.SetLineHeight(12);
        return box.ChatView;
    };
    const auto texts = [](VChatInformation& chat) {
        std::vector<std::string> shown;
        VDocument& document = chat.Memo->Document;
        for (int32_t p = 0; p < document.GetParagraphCount(); ++p)
            shown.push_back(document.GetParagraph(p)->Lines.front()->Sections.back()->Text);
        return shown;
    };
    const int kBound = 2 * kChatHistoryLimit;
    for (const int before : {0, 7, kBound}) {
        for (const int count : {1, kBound - 7, kBound + 1, kBound + 2, 3 * kChatHistoryLimit + 1, 1000}) {
            SCOPED_TRACE(std::to_string(before) + " lines shown, then " + std::to_string(count));
            VChatInformation& apart = *makeChat();
            VChatInformation& together = *makeChat();
            int next = 0;
            for (; next < before; ++next)
                for (VChatInformation* chat : {&apart, &together}) {
                    chat->AddChatLine("A", "", std::to_string(10000 + next), 0);
                    chat->ShowPendingLines();
                }
            for (int i = 0; i < count; ++i, ++next) {
                apart.AddChatLine("A", "", std::to_string(10000 + next), 0);
                apart.ShowPendingLines();
                together.AddChatLine("A", "", std::to_string(10000 + next), 0);
            }
            // Nothing is laid out before the frame.
            EXPECT_EQ(together.Memo->Document.GetParagraphCount(), std::min(before, kBound));
            EXPECT_TRUE(together.HasPendingLines());
            EXPECT_EQ(together.UpdateDueMs(), 0);
            together.Update(40);
            EXPECT_FALSE(together.HasPendingLines());
            EXPECT_EQ(together.UpdateDueMs(), kUpdateNeverDue);
            EXPECT_EQ(texts(together), texts(apart));
            EXPECT_LE(together.Memo->Document.GetParagraphCount(), kBound);
            EXPECT_EQ(together.ScrollRange(), apart.ScrollRange());
            EXPECT_EQ(together.ScrollPosition(), apart.ScrollPosition());
            EXPECT_EQ(together.Memo->GetTopLine(), apart.Memo->GetTopLine());
        }
    }
    // Clearing also drops what the frame has not shown yet.
    VChatInformation& chat = *makeChat();
    chat.AddChatLine("A", "", "gone", 0);
    chat.ClearChat();
    chat.ShowPendingLines();
    EXPECT_EQ(chat.Memo->Document.GetParagraphCount(), 0);
}

// Where each variant puts its parts, in screen coordinates (the table box at the foot of the screen).
TEST_F(WorkBoxTest, EachVariantPlacesItsPartsAndFindsItsPictures) {
    struct Case {
        const char* name;
        const char* screen;
        std::function<VWorkBox*(VGamePicRes&)> make;
        std::vector<std::pair<std::function<AbstractSprite*(VWorkBox&)>, TRect>> parts;
    };
    const int32_t y = 497;  // where the test puts the table's box
    const Case cases[] = {
        {"table",
         "table",
         [&](VGamePicRes& g) {
             auto* box = VWorkBox::Create<VprWorkBox>(g, "WaitRoom");
             box->SetPosition(0, y);
             return box;
         },
         {{[](VWorkBox& b) { return static_cast<AbstractSprite*>(&b); }, {0, y, 800, y + 103}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->Memo; }, {17, y + 9, 262, y + 68}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->ChatScrollBar; }, {266, y + 6, 286, y + 69}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->Input; }, {6, y + 80, 114, y + 98}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->Target; }, {236, y + 80, 304, y + 98}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->ClearButton; }, {4, 476, 38, 496}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->SendButton; }, {172, y + 73, 215, y + 97}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->ChannelSwitch; }, {114, y + 73, 157, y + 97}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->PopupToggle; }, {306, y + 79, 326, y + 95}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->AddFriendButton; }, {312, y + 43, 355, y + 67}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->AddBlacklistButton; }, {329, y + 73, 372, y + 97}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->FirstLabel; }, {574, y + 80, 645, y + 100}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->SecondLabel; }, {649, y + 80, 720, y + 100}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->BetNumberSprite; }, {725, y + 84, 796, y + 94}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->SoundOffButton; }, {616, y + 51, 656, y + 75}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->MinimiseButton; }, {658, y + 51, 698, y + 75}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->WindowModeButton; }, {700, y + 51, 740, y + 75}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->ExitButton; }, {742, y + 51, 782, y + 75}}}},
        {"hall",
         "hall",
         [](VGamePicRes& g) { return VWorkBox::Create<VhWorkBox>(g, "Hall"); },
         {{[](VWorkBox& b) { return b.Holder; }, {0, 498, 800, 600}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->Memo; }, {14, 507, 270, 566}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->ChatScrollBar; }, {269, 504, 283, 567}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->Input; }, {13, 577, 113, 596}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->Target; }, {182, 577, 258, 596}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->ClearButton; }, {23, 475, 57, 495}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->SendButton; }, {278, 572, 321, 596}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->ChannelSwitch; }, {120, 572, 163, 596}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.ChatView->PopupToggle; }, {253, 577, 273, 593}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->FirstLabel; }, {43, 27, 118, 47}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->BetNumberSprite; }, {132, 27, 207, 47}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->BackButton; }, {590, 570, 630, 594}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->SoundOffButton; }, {631, 570, 671, 594}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->MinimiseButton; }, {672, 570, 712, 594}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->WindowModeButton; }, {713, 570, 753, 594}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->ExitButton; }, {754, 570, 794, 594}}}},
        {"server",
         "server list",
         [](VGamePicRes& g) { return VWorkBox::Create<VsWorkBox>(g, "Server"); },
         {{[](VWorkBox& b) { return b.Holder; }, {0, 0, 800, 164}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->BackButton; }, {567, 133, 607, 157}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->SoundOffButton; }, {612, 133, 652, 157}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->MinimiseButton; }, {657, 133, 697, 157}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->WindowModeButton; }, {702, 133, 742, 157}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->FullScreenButton; }, {702, 132, 742, 156}},
          {[](VWorkBox& b) -> AbstractSprite* { return b.Tool->ExitButton; }, {747, 133, 787, 157}}}},
    };
    for (const Case& c : cases) {
        auto game = Screen(c.screen);
        VWorkBox* box = c.make(*game);
        for (size_t i = 0; i < c.parts.size(); ++i) {
            AbstractSprite* part = c.parts[i].first(*box);
            ASSERT_NE(part, nullptr) << c.name << " part " << i;
            EXPECT_EQ(part->CalcAbsoluteRect(), c.parts[i].second) << c.name << " part " << i;
        }
        std::vector<std::string> missing;
        Missing(*box, missing);
        if (box->ChatView) Missing(*box->ChatView->Popup, missing);
        EXPECT_EQ(missing, std::vector<std::string>{}) << c.name;
    }
}

TEST_F(WorkBoxTest, LabelsBetNumberAndWhatEachVariantShows) {
    auto table = Screen("table");
    VprWorkBox& box = *VWorkBox::Create<VprWorkBox>(*table, "WaitRoom");
    box.SetLeftLabel("一");
    const int64_t stamp = box.Tool->FirstLabel->GetStamp();
    box.SetLeftLabel("一");  // unchanged: nothing to redraw
    EXPECT_EQ(box.Tool->FirstLabel->GetStamp(), stamp);
    box.SetRightLabel("二");
    box.SetBetNumber(5000000000);
    EXPECT_EQ(box.Tool->LeftLabel(), "一");
    EXPECT_EQ(box.Tool->RightLabel(), "二");
    EXPECT_EQ(box.Tool->BetNumber(), 5000000000);
    EXPECT_TRUE(box.Tool->BetNumberSprite->GetVisible());
    EXPECT_EQ(box.Tool->BetNumberSprite->GetDigitAdvance(), 8);
    EXPECT_EQ(box.Tool->FirstLabel->GetFont().Color(), 0xFFFFF000u);
    EXPECT_EQ(box.Tool->FirstLabel->GetFontSize(), 10);
    EXPECT_EQ(box.Tool->FirstLabel->GetAlignment(), 2);
    EXPECT_EQ(box.Tool->BackButton, nullptr);
    EXPECT_EQ(box.ChatView->Input->GetFont().Color(), 0xFFFFF000u);
    EXPECT_EQ(box.ChatView->Target->CaretColor, 0xFF00FFEEu);
    EXPECT_EQ(box.ChatView->Target->GetText(), kEveryoneTarget);

    auto hall = Screen("hall");
    VhWorkBox& hallBox = *VWorkBox::Create<VhWorkBox>(*hall, "Hall");
    EXPECT_EQ(hallBox.Tool->FirstLabel->GetFont().Color(), 0xFFFFFFFFu);
    EXPECT_EQ(hallBox.Tool->FirstLabel->GetFontSize(), 11);
    EXPECT_EQ(hallBox.Tool->FirstLabel->GetFontStyle() & 1, 1);
    EXPECT_FALSE(hallBox.Tool->SecondLabel->GetVisible());
    EXPECT_EQ(hallBox.Tool->BetNumberSprite->GetDigitAdvance(), 13);
    EXPECT_EQ(hallBox.ChatView->AddFriendButton, nullptr);

    auto server = Screen("server list");
    VsWorkBox& serverBox = *VWorkBox::Create<VsWorkBox>(*server, "Server");
    EXPECT_EQ(serverBox.ChatView, nullptr);
    EXPECT_FALSE(serverBox.Tool->FirstLabel->GetVisible());
    EXPECT_FALSE(serverBox.Tool->SecondLabel->GetVisible());
    EXPECT_FALSE(serverBox.Tool->BetNumberSprite->GetVisible());
    // The server screen's box has no chat view; chat calls do nothing.
    serverBox.AddChatLine("A", "", "x", 0);
    serverBox.AddTargetName("x");
    serverBox.SetOnChatSend({});
}

TEST_F(WorkBoxTest, ToolButtonsReachTheMainFormAndTheScreen) {
    RecordingMainForm form;
    GamePublic().MainForm = &form;
    auto game = Screen("hall");
    VSpriteEngine& engine = *game->GetEngine();
    VhWorkBox& box = *VWorkBox::Create<VhWorkBox>(*game, "Hall");
    EXPECT_TRUE(box.Tool->WindowModeButton->GetVisible());
    EXPECT_FALSE(box.Tool->FullScreenButton->GetVisible());

    box.SetFullScreen(false);  // the state already: the form is not asked
    EXPECT_TRUE(form.calls.empty());
    Click(engine, box.Tool->WindowModeButton);
    EXPECT_EQ(form.calls, std::vector<std::string>{"full"});
    EXPECT_FALSE(box.Tool->WindowModeButton->GetVisible());
    EXPECT_TRUE(box.Tool->FullScreenButton->GetVisible());
    Click(engine, box.Tool->FullScreenButton);
    Click(engine, box.Tool->MinimiseButton);
    EXPECT_EQ(form.calls, (std::vector<std::string>{"full", "window", "minimise"}));
    EXPECT_TRUE(box.Tool->WindowModeButton->GetVisible());

    // A box made while the form is full screen shows the full-screen button.
    form.fullScreen = true;
    auto table = Screen("table");
    VprWorkBox& tableBox = *VWorkBox::Create<VprWorkBox>(*table, "WaitRoom");
    EXPECT_TRUE(tableBox.Tool->FullScreenButton->GetVisible());
    EXPECT_FALSE(tableBox.Tool->WindowModeButton->GetVisible());

    std::vector<std::string> asked;
    box.SetOnExit([&] { asked.push_back("exit"); });
    box.SetOnBack([&] { asked.push_back("back"); });
    Click(engine, box.Tool->BackButton);
    Click(engine, box.Tool->ExitButton);
    box.SetExitEnabled(false);
    Click(engine, box.Tool->ExitButton);
    EXPECT_EQ(asked, (std::vector<std::string>{"back", "exit"}));
    EXPECT_EQ(box.Tool->ExitButton->GetState(), 3);

    // The table's box takes no hits in its transparent corner above the tool buttons.
    tableBox.SetPosition(0, 497);
    VSpriteEngine& tableEngine = *table->GetEngine();
    tableEngine.MouseDown(mbLeft, {}, 341, 497 + 39);
    EXPECT_EQ(tableEngine.GetCapturedSprite(), nullptr);
    tableEngine.MouseUp(mbLeft, {}, 341, 497 + 39);
    tableEngine.MouseDown(mbLeft, {}, 340, 497 + 39);
    EXPECT_EQ(tableEngine.GetCapturedSprite(), tableBox.Holder);
    tableEngine.MouseUp(mbLeft, {}, 340, 497 + 39);
    EXPECT_FALSE(VWorkBox::TableCornerHit(341, 39));
    EXPECT_TRUE(VWorkBox::TableCornerHit(340, 39));
    EXPECT_TRUE(VWorkBox::TableCornerHit(341, 40));
}

// A display that refuses full screen: the form stays windowed, and every box's buttons show the
// window mode in effect however often the player asks.
TEST_F(WorkBoxTest, AfterARefusedSwitchTheButtonsShowTheModeInEffect) {
    RecordingMainForm form;
    form.refusesFullScreen = true;
    GamePublic().MainForm = &form;
    struct Case {
        const char* screen;
        std::function<VWorkBox*(VGamePicRes&)> make;
    };
    const Case cases[] = {
        {"table",
         [](VGamePicRes& g) {
             auto* box = VWorkBox::Create<VprWorkBox>(g, "WaitRoom");
             box->SetPosition(0, 497);
             return box;
         }},
        {"hall", [](VGamePicRes& g) { return VWorkBox::Create<VhWorkBox>(g, "Hall"); }},
        {"server list", [](VGamePicRes& g) { return VWorkBox::Create<VsWorkBox>(g, "Server"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        form.calls.clear();
        auto game = Screen(c.screen);
        VWorkBox& box = *c.make(*game);
        for (int click = 0; click < 2; ++click) {
            Click(*game->GetEngine(), box.Tool->WindowModeButton);
            EXPECT_TRUE(box.Tool->WindowModeButton->GetVisible()) << click;
            EXPECT_FALSE(box.Tool->FullScreenButton->GetVisible()) << click;
        }
        EXPECT_EQ(form.calls, (std::vector<std::string>{"full", "full"}));
        box.SetFullScreen(true);
        EXPECT_TRUE(box.Tool->WindowModeButton->GetVisible());
        EXPECT_FALSE(form.fullScreen);
    }
}

}  // namespace
}  // namespace morvek
