/*
 * Drives the hall screen, THallProcess, with no server or document behind it. Each test fills a
 * THallData model, starts the process on a null 800x600 window with a fake clock and manual
 * timers, then checks sprite positions, captions and colours, and the commands the screen gives
 * back. RecordingHallListener takes the document's place: it turns every command into one line,
 * and Take hands the lines over. Boxes run nested loops, so their answers are queued with Then
 * before the call that opens them. Frames moves the clock, draws a frame and drains the loop.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "lobby/HallData.h"
#include "lobby/HallProcess.h"
#include "platform/Cursors.h"
#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayServer.h"
#include "sprites/MemoSprite.h"
#include "sprites/MessageBox.h"
#include "sprites/q_Impl.h"
#include "table/SoundManager.h"
#include "tests/sprites/MemoTestSupport.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// The document's side: every command the screen gives, as one line.
class RecordingHallListener final : public IHallListener, public INewPlayerMissionListener {
public:
    // The recorded commands in order. Each is the method name with its arguments joined by "|",
    // e.g. QijuJoin(006|me|) for a join on room "006" by "me" with an empty third field.
    std::vector<std::string> Calls;

    void QijuJoin(const std::string& a, const std::string& b, const std::string& c) override {
        Calls.push_back("QijuJoin(" + a + "|" + b + "|" + c + ")");
    }
    void LeaveGame() override { Calls.push_back("LeaveGame"); }
    void BackToMainServer() override { Calls.push_back("BackToMainServer"); }
    void Chat(const std::string& t, const std::string& x) override { Calls.push_back("Chat(" + t + "|" + x + ")"); }
    void ChannelChat(const std::string&, const std::string&, uint8_t) override { Calls.push_back("ChannelChat"); }
    // All four name commands go through Record, so each one answers true, as if the document had
    // taken the name.
    bool AddFriend(const std::string& n) override { return Record("AddFriend", n); }
    bool DeleteFriend(const std::string& n) override { return Record("DeleteFriend", n); }
    bool AddBadMan(const std::string& n) override { return Record("AddBadMan", n); }
    bool DeleteBadMan(const std::string& n) override { return Record("DeleteBadMan", n); }
    void AutoJoin() override { Calls.push_back("AutoJoin"); }
    void QijuCreate(const std::string& a, const std::string& b, const std::string& c) override {
        Calls.push_back("QijuCreate(" + a + "|" + b + "|" + c + ")");
    }
    void Queue(int32_t v) override { Calls.push_back("Queue(" + std::to_string(v) + ")"); }
    // The group commands record nothing, so they never show up in Calls.
    void GroupUserList() override {}
    void GroupQueue(uint8_t) override {}
    void GroupInvite(const std::string&) override {}
    void GroupInviteResult(const std::string&, uint8_t) override {}
    void GroupBreak() override {}
    void RequestRoomPage(int32_t page) override { Calls.push_back("RequestRoomPage(" + std::to_string(page) + ")"); }
    void ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c) override {
        Calls.push_back("ConsortiaInvite(" + a + "|" + b + "|" + c + ")");
    }
    void ConsortiaLeaguer(const std::string& a, const std::string& b) override {
        Calls.push_back("ConsortiaLeaguer(" + a + "|" + b + ")");
    }
    void ConsortiaReplyInvite(const std::string& a, const std::string& b, const std::string& c, bool ok) override {
        Calls.push_back("ConsortiaReplyInvite(" + a + "|" + b + "|" + c + "|" + (ok ? "1" : "0") + ")");
    }
    // Fixed answers: a reserved query of 0, initialisation already finished, and server number 0.
    int32_t ReservedQuery() override { return 0; }
    bool IsInitFinished() override { return true; }
    int64_t ServerNumber() override { return 0; }

    void SendMissionAccept(const std::string& key, bool accept) override {
        Calls.push_back("SendMissionAccept(" + key + "|" + (accept ? "1" : "0") + ")");
    }
    void SendPrizeReply(const std::string& key) override { Calls.push_back("SendPrizeReply(" + key + ")"); }
    void SetHandCursor(bool on) override { Calls.push_back(std::string("SetHandCursor(") + (on ? "1" : "0") + ")"); }

    // Hands over the calls so far and leaves the list empty, so each check sees only the commands
    // given since the previous Take.
    std::vector<std::string> Take() { return std::exchange(Calls, {}); }

private:
    bool Record(const char* op, const std::string& name) {
        Calls.push_back(std::string(op) + "(" + name + ")");
        return true;
    }
};

TRect Absolute(const AbstractSprite& sprite) { return sprite.CalcAbsoluteRect(); }

// The text of a box's memo, its sections joined.
std::string BoxText() {
    // Needs an open box, so it is called only from a step. It walks paragraph, line and section of
    // the box's memo and joins the section texts with no separator. Style markup does not appear,
    // and a question reads back as plain words.
    std::string text;
    VDocument& document = ActiveMessageBox()->GetBox().Memo->Document;
    for (int32_t p = 0; p < document.GetParagraphCount(); ++p)
        for (const auto& line : document.GetParagraph(p)->Lines)
            for (const auto& section : line->Sections) text += section->Text;
    return text;
}

// The hall screen on the null window over the stand-in set, with a fake clock, manual timers and
// the recording sound player. Steps posted before a box opens run inside its nested loop.
class HallScreenTest : public ::testing::Test {
protected:
    // Saves the local settings and the box host before changing them; the destructor puts both
    // back. The model always holds "me" as an online user, so the rules about the player's own
    // name have a user to find.
    HallScreenTest() : previousCfg_(LocalCfg()) {
        previousHost_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timers, &window});
        hall.UserName = "me";
        hall.Server.Name = "Server A";
        hall.Server.Multiple = 50;
        User("me");
        LoadSoundConfig();
    }
    // The hall plays its music through the global managers and remembers its server as the last one.
    ~HallScreenTest() override {
        // The process goes first, while the sound managers it played through still exist and
        // before the settings are restored. Its end writes the leave time into LocalCfg, and
        // restoring afterwards keeps that write out of the next test.
        process.reset();
        FreeMusicManager();
        FreeSoundManager();
        FreeSoundConfig();
        SetMessageBoxHost(previousHost_);
        LocalCfg() = previousCfg_;
    }

    // Adds or replaces the user in the model and returns the stored record, not the local copy. A
    // caller can change that record in place, and the screen reads the change at its next refresh.
    TtagUser& User(const std::string& name, int64_t money = 0) {
        TtagUser user;
        user.Name = name;
        user.Money = money;
        hall.Users.AddOrUpdate(user, false);
        return hall.Users.Find(name)->User;
    }
    void Rooms(int32_t count) {
        for (int32_t i = 1; i <= count; ++i) {
            TtagRoom room;
            // Pads names to three digits: 6 gives "006", 43 gives "043", and 100 and up stay as
            // they are. These are the names the cells show.
            room.Name = (i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i);
            hall.Rooms.AddOrUpdate(room);
        }
    }
    // A reference into the model. Set fields before Start, or before a Refresh, for the screen to
    // show them.
    TtagRoom& Room(int32_t index) { return hall.Rooms.Items(index).Room; }

    void Start() {
        // The model, both listener roles and every command callback are set before Start, so the
        // first layout already reads rooms, users and friends. All callbacks point at the one
        // listener, so commands land in a single Calls list in the order they were given.
        process = std::make_unique<THallProcess>(nullptr, &screen, clock);
        process->SetHallData(&hall);
        process->SetListener(&listener);
        process->SetMissionListener(&listener);
        process->SetQijuJoin(THallJoinCallback::Of<&RecordingHallListener::QijuJoin>(&listener));
        process->SetQijuCreate(THallJoinCallback::Of<&RecordingHallListener::QijuCreate>(&listener));
        process->SetAddFriend(THallNameCallback::Of<&RecordingHallListener::AddFriend>(&listener));
        process->SetDeleteFriend(THallNameCallback::Of<&RecordingHallListener::DeleteFriend>(&listener));
        process->SetAddBadMan(THallNameCallback::Of<&RecordingHallListener::AddBadMan>(&listener));
        process->SetDeleteBadMan(THallNameCallback::Of<&RecordingHallListener::DeleteBadMan>(&listener));
        process->SetQueue(THallQueueCallback::Of<&RecordingHallListener::Queue>(&listener));
        process->SetChat(THallChatCallback::Of<&RecordingHallListener::Chat>(&listener));
        process->Start();
    }
    VHallForm& Form() { return *process->GetForm(); }

    // A step runs inside the next box's nested loop.
    void Then(std::function<void()> step) {
        // Only the first queued step posts WM_USER to the hidden window; Step posts the next one
        // as it takes the current. Steps therefore run one per message, in queue order. When the
        // call that follows opens a box, they run inside that box's nested loop.
        steps_.push_back(std::move(step));
        if (steps_.size() == 1) stepper_.Post(platform::WM_USER, 0, 0);
    }
    // Frames of the hall screen: each one moves the clock.
    void Frames(int count, uint64_t ms = 40) {
        // Each frame moves the fake clock first, so timers and animations see the time pass. It
        // then draws and drains the loop, so posted messages run before the next check. The notice
        // strip test passes 200 ms frames and the portrait test 20 ms frames.
        for (int i = 0; i < count; ++i) {
            clock.Advance(ms);
            screen.RunFrame();
            loop.ProcessMessages();
        }
    }
    // The document's refresh, as the next frame shows it.
    void Refresh() {
        // The process takes the model's change up when the next frame is drawn, so checks made
        // right after need that frame.
        process->Refresh();
        Frames(1);
    }
    // A click of the null window's mouse at the sprite's centre.
    void Press(const AbstractSprite& sprite) {
        // Goes through the window's input rather than the sprite's handlers, so hit testing runs
        // as for a real click: a move to the centre, then a left press and release at the same
        // point. A 130x110 cell at 243,60 is pressed at 308,115.
        const TRect r = sprite.CalcAbsoluteRect();
        const int32_t x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
        platform::InputTranslator& in = window.Input();
        in.MouseMove(x, y, 0);
        in.MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        in.MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
        loop.ProcessMessages();
    }
    // The names of the sounds played, without folder and extension.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (std::string path : brinkel.Played()) {
            // Cuts everything up to the last slash or backslash and everything from the first dot,
            // so "snd/goal.wav" gives "goal". A name with no dot is kept whole.
            path = path.substr(path.find_last_of("/\\") + 1);
            names.push_back(path.substr(0, path.find('.')));
        }
        return names;
    }

    // Members are built in declaration order: the loop needs the clock, the window needs the loop,
    // and the screen needs the window, clock and timers. They are destroyed in reverse order,
    // after the destructor body has already dropped the process.
    test::MountedStandInSet set;
    test::MemoGlyphs glyphs;
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    platform::ManualMultimediaTimer timers;
    platform::NullWindow window{loop, 800, 600};
    VQScreen screen{window, clock, timers};
    test::RecordingBrinkel brinkel;
    THallData hall;
    RecordingHallListener listener;
    std::unique_ptr<THallProcess> process;

private:
    // Ignores other messages and an empty queue. The step leaves the queue, and the next message
    // is posted, before the step runs. A step that opens a box therefore still gets the remaining
    // steps inside that box's loop, and a step that queues more with Then starts the chain again.
    void Step(platform::Message& message) {
        if (message.Msg != platform::WM_USER || steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        if (!steps_.empty()) stepper_.Post(platform::WM_USER, 0, 0);
        step();
    }

    std::deque<std::function<void()>> steps_;
    // Lives on the same loop as the boxes, so its messages also arrive while a nested box loop is
    // pumping.
    platform::HiddenWindow stepper_{[this](platform::Message& m) { Step(m); }, &loop};
    TMessageBoxHost previousHost_;
    TLocalCfg previousCfg_;
};

// Room 0 has three players, and room 1 is full and flagged. With ann online, one chat line and two
// friends, the side panels have content before Start.
TEST_F(HallScreenTest, TheLayoutPlacesListButtonsPanelsAndTheFourteenCells) {
    Rooms(14);
    hall.Rooms.Items(0).Room.Value1 = 3;
    hall.Rooms.Items(1).Room.Value1 = 4;
    hall.Rooms.Items(1).Room.Flag2 = true;
    hall.Chat.Add("ann", "", "hello", 0, false);
    User("ann");
    hall.Friends.AddFriendsAndManagers({"ann", "eve"}, {});
    Start();
    VHallForm& f = Form();
    struct Case {
        const char* name;
        const AbstractSprite* sprite;
        int32_t x, y;
    };
    // Expected absolute top-left corners. Inner sprites are written as panel origin plus offset,
    // e.g. the queue button at 378+77, 168+70 inside the queue panel at 378,168.
    const Case cases[] = {
        {"room list", f.RoomList, 243, 60},
        {"previous page", f.PrevPageButton, 531, 510},
        {"next page", f.NextPageButton, 661, 510},
        {"queue panel", f.QueuePanel, 378, 168},
        {"player panel", f.PlayerPanel, 48, 68},
        {"friend box", f.FriendContainer, 48 + 23, 68 + 278},
        {"friend list", f.FriendList, 72, 347},
        {"add friend", f.FriendAddButton, 58, 465},
        {"delete friend", f.FriendDeleteButton, 126, 465},
        {"replay", f.ReplayButton, 400, 572},
        {"chat background", f.ChatBackground, 10, 505},
        {"queue label", f.QueueLabel, 378 + 37, 168 + 45},
        {"queue button", f.QueueButton, 378 + 77, 168 + 70},
        {"leaguer button", process->GetLeaguerButton(), 197, 350},
        {"invite button", process->GetInviteButton(), 337, 572},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_EQ(Absolute(*c.sprite).Left, c.x);
        EXPECT_EQ(Absolute(*c.sprite).Top, c.y);
    }
    EXPECT_EQ(f.RoomList->GetWidth(), 520);
    EXPECT_EQ(f.RoomList->GetHeight(), 440);
    // The tool strip ends exactly at the window's bottom edge, 600.
    EXPECT_EQ(f.ToolBackground->GetTop() + f.ToolBackground->GetHeight(), 600);
    EXPECT_EQ(f.PlayerPanel->GetWidth(), 153);
    EXPECT_EQ(f.PlayerPanel->GetHeight(), 427);
    const std::vector<TPoint> grid = RoomCellPositions();
    // Each cell sits at the room list origin 243,60 plus its grid slot and shows the room with the
    // same index on page 0. Cell 5 is at 243+390, 60+110 = 633,170.
    for (int32_t i = 0; i < kRoomCellsPerPage; ++i) {
        VRoomListCellSprite* cell = f.RoomList->GetCell(i);
        EXPECT_EQ(Absolute(*cell).Left, 243 + grid[size_t(i)].X) << i;
        EXPECT_EQ(Absolute(*cell).Top, 60 + grid[size_t(i)].Y) << i;
        EXPECT_EQ(cell->GetWidth(), 130);
        EXPECT_EQ(cell->GetHeight(), 110);
        ASSERT_NE(cell->GetRoom(), nullptr);
        EXPECT_EQ(cell->GetRoom()->RoomName, Room(i).Name);
    }
    // Queue buttons are one at a time; the replay button only while replays are recorded.
    EXPECT_TRUE(f.QueueButton->GetVisible());
    EXPECT_FALSE(f.CancelQueueButton->GetVisible());
    EXPECT_FALSE(f.ReplayButton->GetVisible());

    // The whole hall paints on the null window, and a press on a table reaches its cell.
    Frames(3);
    // A non-zero pixel at 5,5 after three frames shows the background reached the window's front
    // buffer.
    EXPECT_NE(window.FrontPixel(5, 5), 0u);
    // Cell 5 holds room "006", so the press yields a join with the player's name and an empty
    // third field.
    Press(*f.RoomList->GetCell(5)->GetButton());
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"QijuJoin(006|me|)"}));
}

TEST_F(HallScreenTest, TheHallLoadsItsScreenAndItsGuildPropAndAssociatorPictures) {
    Start();
    VGamePicRes& res = process->GetGameBase();
    for (const char* picture : {"HallBG", "HallConsortiaBackground", "Prop_1"})
        EXPECT_TRUE(res.GetSurfaces().Exists(picture)) << picture;
    EXPECT_NE(res.GetClips().Find("Associator"), nullptr);
}

TEST_F(HallScreenTest, CellsShowNameStateAndFiguresAndMoveThemWhilePressed) {
    // Room 2 is empty and room 3 has seven players, more than the four seats, so neither shows
    // figures. Room 1 is flagged, so its cell shows as playing.
    Rooms(14);
    Room(0).Value1 = 3;
    Room(1).Value1 = 2;
    Room(1).Flag2 = true;
    Room(2).Value1 = 0;
    Room(2).Value2 = 0;
    Room(3).Value1 = 7;
    Start();
    VRoomListCellSprite& three = *Form().RoomList->GetCell(0);
    EXPECT_EQ(three.GetLabel()->GetCaption(), "001");
    // The name label sits 39 pixels into its cell, and the table button is offset 9,-3. With three
    // players the second figure stands at 58,64, as RoomFigurePositions gives for three.
    EXPECT_EQ(Absolute(*three.GetLabel()).Left - Absolute(three).Left, 39);
    EXPECT_EQ(three.GetButton()->GetLeft(), 9);
    EXPECT_EQ(three.GetButton()->GetTop(), -3);
    ASSERT_EQ(three.ShownFigures(), 3);
    EXPECT_EQ(three.GetFigures()[1]->GetLeft(), 58);
    EXPECT_EQ(three.GetFigures()[1]->GetTop(), 64);
    EXPECT_EQ(three.GetFigures()[0]->GetSurface(), process->GetGameBase().GetSurfaces().GetSurface("PeopleFree"));
    VRoomListCellSprite& playing = *Form().RoomList->GetCell(1);
    EXPECT_EQ(playing.GetRoom()->State, VRoomListCellValue::StatePlaying);
    EXPECT_EQ(playing.GetFigures()[0]->GetSurface(), process->GetGameBase().GetSurfaces().GetSurface("PeopleBattle"));
    EXPECT_EQ(Form().RoomList->GetCell(2)->ShownFigures(), 0);
    EXPECT_EQ(Form().RoomList->GetCell(3)->ShownFigures(), 0);

    // A press on the table button moves name and figures one pixel; the release puts them back.
    three.GetButton()->OnMouseDown(three.GetButton(), mbLeft, {}, 1, 1);
    EXPECT_EQ(three.GetLabel()->GetLeft(), 40);
    EXPECT_EQ(three.GetLabel()->GetTop(), 16);
    EXPECT_EQ(three.GetFigures()[0]->GetLeft(), 69);
    EXPECT_EQ(three.GetFigures()[0]->GetTop(), 43);
    three.GetButton()->OnMouseUp(three.GetButton(), mbLeft, {}, 1, 1);
    EXPECT_EQ(three.GetLabel()->GetLeft(), 39);
    EXPECT_EQ(three.GetFigures()[0]->GetTop(), 42);
}

TEST_F(HallScreenTest, ViewStateFilterAndPagesAndTheRoomCommands) {
    // Room index 42 ("043") is full and index 43 ("044") is flagged, so the filter drops both and
    // keeps 54 of the 56 rooms.
    Rooms(56);
    Room(14 * 3).Value1 = 4;  // first room of page 3: full
    Room(14 * 3 + 1).Flag2 = true;
    Start();
    // Here the view state is the filter flag followed by the page: "00" is unfiltered page 0, and
    // "13" is filtered page 3.
    EXPECT_EQ(process->GetViewState(), "00");
    process->SetRoomPage(3);
    EXPECT_EQ(process->GetViewState(), "03");
    EXPECT_EQ(Form().RoomList->GetCell(0)->GetRoom()->RoomName, "043");

    process->SetViewState("13");
    EXPECT_TRUE(process->GetRoomFilter());
    EXPECT_EQ(process->GetViewState(), "13");
    // 54 joinable rooms: page 3 shows the last 12 of them, from "045" on, then two empty cells.
    EXPECT_EQ(Form().RoomList->GetCell(0)->GetRoom()->RoomName, "045");
    EXPECT_EQ(Form().RoomList->GetCell(12)->GetRoom(), nullptr);
    // A one-character state gives "00" here: the filter goes off and the page goes back to 0.
    process->SetViewState("0");
    EXPECT_EQ(process->GetViewState(), "00");
    process->SetViewState("");  // nothing to restore: unchanged
    EXPECT_EQ(process->GetViewState(), "00");

    // A model change keeps the page.
    process->SetViewState("02");
    // The first room gains a player and the rooms are re-read, and page 2 stays shown.
    TtagRoom changed = Room(0);
    changed.Value1 = 1;
    hall.Rooms.AddOrUpdate(changed);
    process->RefreshRooms();
    EXPECT_EQ(process->GetViewState(), "02");

    listener.Take();
    // On unfiltered page 2, cell 0 is index 28, "029". On filtered page 3, cell 13 is empty (42+13
    // is past the 54 rooms), so its button creates a table with an empty room field. The
    // previous-page button on page 3 asks for page 2.
    Form().RoomList->GetCell(0)->GetButton()->Click();
    process->SetViewState("13");
    Form().RoomList->GetCell(13)->GetButton()->Click();
    Form().PrevPageButton->Click();
    EXPECT_EQ(listener.Take(),
              (std::vector<std::string>{"QijuJoin(029|me|)", "QijuCreate(|me|)", "RequestRoomPage(2)"}));
}

TEST_F(HallScreenTest, FriendPagesInTheirColoursAndTheChatTargets) {
    // The players fill each group. "me" is both the player and a friend. "cat" is an online
    // manager and "boss" an offline one. "eve" is an offline friend. "bad2" is the online entry
    // among the bad men.
    User("ann");
    User("cat");
    hall.Friends.AddFriendsAndManagers({"ann", "eve", "me"}, {"cat", "boss"});
    hall.Friends.AddBadMen({"bad1", "bad2"});
    User("bad2");
    hall.ChatNames.Add("pal");
    Start();
    VFriendListSprite& list = *Form().FriendList;
    const std::vector<std::pair<std::string, TColor>> friends = {
        {"me", 15394934}, {"cat", 255}, {"ann", 15394934}, {"boss", 10186689}, {"eve", 10186609}};
    ASSERT_EQ(list.GetCount(), int32_t(friends.size()));
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        std::string name;
        list.GetItem(i, name);
        EXPECT_EQ(name, friends[size_t(i)].first);
        EXPECT_EQ(list.ItemColor(i), ColorToColor32(friends[size_t(i)].second)) << name;
    }
    EXPECT_EQ(list.GetHoverColor(), ColorToColor32(4279189));
    EXPECT_EQ(list.GetSelectedColor(), ColorToColor32(791392));
    EXPECT_EQ(Form().WorkBox->ChatView->TargetNames(),
              (std::vector<std::pair<std::string, uint32_t>>{{"me", kTargetNameColor},
                                                             {"cat", kFriendTargetNameColor},
                                                             {"ann", kTargetNameColor},
                                                             {"pal", kRoomTargetNameColor},
                                                             {"<所有人>", kTableTargetNameColor}}));

    // Delete takes the selection (empty when none), on either page; a refill keeps it.
    list.SetItemIndex(2);
    Refresh();
    // Item 2 is ann. The refresh kept the selection, so Delete names her.
    Form().FriendDeleteButton->Click();
    Form().BadManPageButton->Click();
    ASSERT_EQ(list.GetCount(), 2);
    std::string first;
    list.GetItem(0, first);
    EXPECT_EQ(first, "bad2");
    EXPECT_EQ(list.ItemColor(0), ColorToColor32(16719176));
    EXPECT_EQ(list.ItemColor(1), ColorToColor32(10186609));
    // The bad-man page is shown with nothing selected, so this Delete sends an empty name. Index 1
    // then is the offline bad1.
    Form().FriendDeleteButton->Click();
    list.SetItemIndex(1);
    Form().FriendDeleteButton->Click();
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"DeleteFriend(ann)", "DeleteBadMan()", "DeleteBadMan(bad1)"}));
}

TEST_F(HallScreenTest, AddAsksWithThePagesPromptAndPassesTheAnswer) {
    Start();
    std::vector<std::string> prompts;
    const auto answer = [&](const char* name, bool ok) {
        // Name and flag are captured by value because the step runs later, inside the box's loop.
        // prompts is captured by reference so each box's prompt is collected.
        Then([&prompts, name, ok] {
            ASSERT_NE(ActiveMessageBox(), nullptr);
            VMessageBox& box = ActiveMessageBox()->GetBox();
            prompts.push_back(box.Prompt->GetCaption());
            box.Edit->Text = name;
            if (ok)
                box.OkClick(nullptr);
            else
                box.CancelClick(nullptr);
        });
    };
    answer("newpal", true);
    process->FriendAddClick(nullptr);
    Form().BadManPageButton->Click();
    answer("pest", true);
    process->FriendAddClick(nullptr);
    // A cancelled box still shows its prompt but sends nothing, and the bad-man page stays chosen
    // for its prompt.
    answer("ignored", false);
    process->FriendAddClick(nullptr);
    EXPECT_EQ(prompts, (std::vector<std::string>{"请输入您要加为好友的玩家名字：", "请输入您要拉入黑名单的玩家名字：",
                                                 "请输入您要拉入黑名单的玩家名字："}));
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"AddFriend(newpal)", "AddBadMan(pest)"}));
    // Every box has closed by the time the clicks return.
    EXPECT_EQ(ActiveMessageBox(), nullptr);
}

TEST_F(HallScreenTest, OwnQueueFlagSwapsTheQueueButtonsAndDisablesReplays) {
    // The label counts the queue. QueueSelf swaps which queue button shows and disables the replay
    // button.
    hall.QueueCount = 7;
    Start();
    EXPECT_EQ(Form().QueueLabel->GetCaption(), "已有7人排队 ");
    EXPECT_TRUE(Form().ReplayButton->GetEnabled());
    hall.QueueSelf = true;
    hall.QueueCount = 12;
    Refresh();
    EXPECT_FALSE(Form().QueueButton->GetVisible());
    EXPECT_TRUE(Form().CancelQueueButton->GetVisible());
    EXPECT_FALSE(Form().ReplayButton->GetEnabled());
    EXPECT_EQ(Form().QueueLabel->GetCaption(), "已有12人排队 ");
    // Cancelling sends Queue(0), and queueing sends Queue(1).
    Form().CancelQueueButton->Click();
    hall.QueueSelf = false;
    Refresh();
    EXPECT_TRUE(Form().QueueButton->GetVisible());
    EXPECT_FALSE(Form().CancelQueueButton->GetVisible());
    Form().QueueButton->Click();
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"Queue(0)", "Queue(1)"}));
}

TEST_F(HallScreenTest, ChatHistoryThenTheSeparatorOnceSendsByTargetAndTheToolButtons) {
    hall.Chat.Add("ann", "", "hello", 0, false);
    hall.Chat.Add("bob", "me", "psst", 0, true);
    Start();
    VChatInformation& chat = *Form().WorkBox->ChatView;
    // The two stored lines plus one separator make three paragraphs. The later line is added after
    // the separator, which appears once.
    ASSERT_EQ(chat.Memo->Document.GetParagraphCount(), 3);
    process->AddChat("cat", "", "later", 0, false);
    Frames(1);
    EXPECT_EQ(chat.Memo->Document.GetParagraphCount(), 4);
    EXPECT_EQ(chat.Memo->Document.GetParagraph(2)->Text, kHallChatSeparator);
    chat.Input->Text = "hi all";
    // The "<所有人>" target sends with an empty target name, and a named target is passed through as
    // it is.
    chat.Target->Text = "<所有人>";
    chat.Send();
    chat.Input->Text = "hi ann";
    chat.Target->Text = "ann";
    chat.Send();
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"Chat(|hi all)", "Chat(ann|hi ann)"}));

    // The tool box's exit leaves the game, its back button returns to the server list.
    process->SetLeaveGame(THallActionCallback::Of<&RecordingHallListener::LeaveGame>(&listener));
    process->SetBackToMainServer(THallActionCallback::Of<&RecordingHallListener::BackToMainServer>(&listener));
    Form().WorkBox->Tool->ExitButton->Click();
    Form().WorkBox->Tool->BackButton->Click();
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"LeaveGame", "BackToMainServer"}));
}

TEST_F(HallScreenTest, GuildButtonsFollowMembershipAndTheLeaguePanelToggles) {
    Start();
    // The leaguer button needs a guild name on the player. The invite button also needs the invite
    // slot of the guild's values to be set.
    EXPECT_FALSE(process->GetLeaguerButton()->GetVisible());
    EXPECT_FALSE(process->GetInviteButton()->GetVisible());
    TtagUser& me = hall.Users.Find("me")->User;
    me.Consortia.Name = "Guild";
    Refresh();
    EXPECT_TRUE(process->GetLeaguerButton()->GetVisible());
    EXPECT_FALSE(process->GetInviteButton()->GetVisible());
    me.Consortia.Values[kConsortiaInviteSlot] = 1;
    Refresh();
    EXPECT_TRUE(process->GetInviteButton()->GetVisible());

    process->GetLeaguerButton()->Click();
    // The list is loaded, then ConsortiaLeaguer shows the panel. Its first row is ann's, though
    // bob came first in the text.
    LoadConsortiaLeaguers(hall.TaskProps->ConsortianLeagueCase(), "bob,Morvek,S2;ann,Cards,S1;");
    process->ConsortiaLeaguer();
    TConsortiaLeaguer* panel = process->GetLeaguerPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Absolute(*panel).Left, 225);
    EXPECT_EQ(Absolute(*panel).Top, 270);
    EXPECT_TRUE(panel->GetVisible());
    ASSERT_EQ(panel->GetList()->GetCount(), 2);
    std::string row;
    panel->GetList()->GetItem(0, row);
    EXPECT_EQ(row, LeagueRow("ann", "Cards", "S1"));
    EXPECT_EQ(Absolute(*panel->GetSearchButton()).Left, 225 + 234);
    EXPECT_EQ(Absolute(*panel->GetList()).Left, 225 + 18);
    EXPECT_EQ(Absolute(*panel->GetList()).Top, 270 + 38);
    EXPECT_EQ(Absolute(*panel->GetScrollBar()).Left, 225 + 295);
    EXPECT_EQ(panel->GetList()->GetFontColor(), 0xFFFFFFFFu);
    EXPECT_EQ(Absolute(*panel->GetCloseButton()).Top, 270 + 11);
    // Shown: the button hides it; hidden: it asks again.
    process->GetLeaguerButton()->Click();
    EXPECT_FALSE(panel->GetVisible());
    process->GetLeaguerButton()->Click();
    process->ConsortiaLeaguer();
    panel->GetCloseButton()->Click();
    EXPECT_FALSE(panel->GetVisible());
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"ConsortiaLeaguer(me|Guild)", "ConsortiaLeaguer(me|Guild)"}));
    // The invite number is recorded; the guild's invite slot stays unchanged.
    process->SucceedSendInvite(9);
    EXPECT_EQ(process->GetInviteNumber(), 9);
    EXPECT_EQ(me.Consortia.Values[kConsortiaInviteSlot], 1);
}

TEST_F(HallScreenTest, InvitingAsksForANameRefusesABlankOneAndConfirmsFirst) {
    hall.Users.Find("me")->User.Consortia.Name = "Guild";
    Start();
    // The display records the refusal message the blank name raises.
    test::RecordingMessageDisplay display;
    std::string question;
    Then([] {
        // A name of spaces only is refused. " pal " is later trimmed to "pal" for both the
        // question and the command.
        ActiveMessageBox()->GetBox().Edit->Text = "   ";
        ActiveMessageBox()->GetBox().OkClick(nullptr);
    });
    process->InviteClick(nullptr);
    EXPECT_EQ(display.Texts(), (std::vector<std::string>{"被邀请的玩家用户名不能为空。"}));

    Then([] {
        EXPECT_EQ(ActiveMessageBox()->GetBox().Prompt->GetCaption(), "请输入你要邀请的用户名：");
        ActiveMessageBox()->GetBox().Edit->Text = " pal ";
        ActiveMessageBox()->GetBox().OkClick(nullptr);
    });
    Then([&] {
        question = BoxText();
        ActiveMessageBox()->GetBox().OkClick(nullptr);
    });
    process->InviteClick(nullptr);
    EXPECT_EQ(question, "决定邀请pal加入公会？");
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"ConsortiaInvite(me|Guild|pal)"}));
    // The name is escaped, so braces in it are shown rather than read as style markup.
    EXPECT_EQ(InviteQuestion("p{a}l"), "{\\\\style=\\c$D3D5E1}决定邀请{\\\\style=\\c$7C89ED}" + EscapeMarkup("p{a}l") +
                                           "{\\\\style=\\c$D3D5E1}加入公会？");
}

TEST_F(HallScreenTest, AnInvitationToThePlayerIsAskedAndAnsweredOthersShowNothing) {
    Start();
    // An invitation for someone else opens no box and sends no answer.
    process->ConsortiaInvite("boss", "Guild", "someone", "join us");
    EXPECT_EQ(listener.Take(), std::vector<std::string>{});
    std::string question;
    Then([&] {
        question = BoxText();
        ActiveMessageBox()->GetBox().OkClick(nullptr);
    });
    // " me " matches the player after trimming, but the answer repeats the name as it came in.
    process->ConsortiaInvite("boss", "Guild", " me ", "join us");
    Then([] { ActiveMessageBox()->GetBox().CancelClick(nullptr); });
    process->ConsortiaInvite("boss", "Guild", "me", "join us");
    EXPECT_EQ(question, "join us  boss邀请您加入Guild公会，同意吗？");
    EXPECT_EQ(listener.Take(), (std::vector<std::string>{"ConsortiaReplyInvite(boss|Guild| me |1)",
                                                         "ConsortiaReplyInvite(boss|Guild|me|0)"}));
    // Foreign text is shown, never taken as markup.
    EXPECT_EQ(ConsortiaInviteQuestion("{b}", "g", "t"),
              "{\\\\style=\\c$98E1FF}t  {\\\\style=\\c$7C89ED}" + EscapeMarkup("{b}") +
                  "{\\\\style=\\c$D3D5E1}邀请您加入{\\\\style=\\c$FB85FD}g{\\\\style=\\c$D3D5E1}公会，同意吗？");
}

TEST_F(HallScreenTest, AutoReplyTextsCloseThemselvesAfterTwentySeconds) {
    // Codes 0 to 2 have texts. Codes 3 and 7 have none, so no box opens for them.
    EXPECT_EQ(AutoReplyInviteText(0), "{\\\\style=\\c$D3D5E1}对方等级不够，暂不能加入公会。");
    EXPECT_EQ(AutoReplyInviteText(1), "{\\\\style=\\c$D3D5E1}您输入的邀请人的用户名不存在！");
    EXPECT_EQ(AutoReplyInviteText(2), "{\\\\style=\\c$D3D5E1}公会的邀请函没有了，须重新购买！");
    EXPECT_EQ(AutoReplyInviteText(3), "");
    Start();
    std::string text;
    bool openAt19999 = false;
    Then([&] {
        text = BoxText();
        // The box closes itself at 20000 ms: it is still open after 19999 and gone after one more
        // millisecond.
        clock.Advance(19999);
    });
    Then([&] {
        openAt19999 = ActiveMessageBox() != nullptr;
        clock.Advance(1);
    });
    process->AutoReplyInvite(1);
    EXPECT_TRUE(openAt19999);
    EXPECT_EQ(text, "您输入的邀请人的用户名不存在！");
    EXPECT_EQ(ActiveMessageBox(), nullptr);
    process->AutoReplyInvite(7);  // no box
    EXPECT_EQ(ActiveMessageBox(), nullptr);
}

TEST_F(HallScreenTest, TheNoticeStripRollsANewTextAndKeepsAnEqualOne) {
    Start();
    const std::string notice = "abcdefghijklmnopqrstuvwxyz0123";
    process->ConsortiaAffiche(notice);
    TConsortiaAffiche* strip = process->GetAffiche();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Absolute(*strip).Left, 260);
    EXPECT_EQ(Absolute(*strip).Top, 22);
    EXPECT_EQ(strip->GetLabel()->GetLeft(), strip->GetBackground()->GetWidth() + 5);
    // The roll moves one step per 200 ms frame. After five frames the first five bytes show,
    // right-aligned.
    Frames(5, 200);
    EXPECT_EQ(strip->GetLabel()->GetCaption(), "abcde");
    EXPECT_EQ(strip->GetLabel()->GetAlignment(), kRollRight);
    process->ConsortiaAffiche(notice);  // the same: rolls on
    Frames(1, 200);
    EXPECT_EQ(strip->GetLabel()->GetCaption(), "abcdef");
    // A text shorter than the 25-byte window shows whole, left-aligned, and does not move in later
    // frames. The same strip sprite is reused throughout.
    process->ConsortiaAffiche("short");
    EXPECT_EQ(strip->GetLabel()->GetCaption(), "short");
    EXPECT_EQ(strip->GetLabel()->GetAlignment(), kRollLeft);
    Frames(3, 200);
    EXPECT_EQ(strip->GetLabel()->GetCaption(), "short");
    EXPECT_EQ(strip, process->GetAffiche());
}

TEST_F(HallScreenTest, MissionPanelsBannerAndTheirSounds) {
    Start();
    // A time left of 62 minutes and 5 seconds prints as "62:05".
    process->MissionData("k1", "first mission", "win one", "100 coins", 62 * 60000 + 5000, false);
    VLeadTask* panel = process->GetMissionPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->GetAccepted());
    EXPECT_EQ(Absolute(*panel).Left, 370);
    EXPECT_EQ(Absolute(*panel).Top, 412);
    EXPECT_EQ(panel->GetTimeRow().Value->GetCaption(), "62:05");
    panel->GetAcceptButton()->Click();

    hall.Mission->CurrentTask.Key = "k1";
    hall.Mission->CurrentTask.Description = "first mission";
    process->MissionAccepted("k1", true);
    ASSERT_NE(process->GetMissionPanel(), nullptr);
    EXPECT_TRUE(process->GetMissionPanel()->GetAccepted());
    auto* start = dynamic_cast<VLeadTask_Start*>(process->GetMissionPanel());
    ASSERT_NE(start, nullptr);
    // The time left is measured from the message's stamp.
    process->MissionEvolved("k1", "1/3", true, 90000, clock.TickCount() - 500);
    EXPECT_EQ(start->GetProgressRow().Value->GetCaption(), "1/3");
    EXPECT_TRUE(start->GetCountDownBox()->GetVisible());
    process->MissionEvolved("k1", "2/3", false, 90000, clock.TickCount());
    // Entering the reply button asks for the hand cursor. SetHandCursor(0) follows in the calls
    // before the prize reply.
    start->GetReplyButton()->OnMouseEnter(start->GetReplyButton());
    process->MissionCompleted("k1", true);
    EXPECT_EQ(process->GetMissionPanel(), nullptr);
    ASSERT_NE(process->GetBanner(), nullptr);
    Frames(5, 40);
    EXPECT_EQ(Absolute(*process->GetBanner()).Left, 457);
    EXPECT_EQ(Absolute(*process->GetBanner()).Top, 443);

    // The number shown comes from the prize code "01_500", 500 here.
    process->MissionPrize("k1", "your prize", "01_500", 0, clock.TickCount());
    VLeadTask_Prize* prize = process->GetPrizePanel();
    ASSERT_NE(prize, nullptr);
    EXPECT_EQ(Absolute(*prize).Left, 286);
    EXPECT_EQ(Absolute(*prize).Top, 82);
    EXPECT_EQ(prize->GetNumber()->GetValue(), 500);
    prize->GetPrizeButton()->Click();
    process->MissionGetPrize("k1");
    EXPECT_EQ(process->GetPrizePanel(), nullptr);
    // A time left of -1 still builds a panel, and its refuse button sends a refusal for "k2".
    process->MissionData("k2", "second", "c", "p", -1, false);
    process->GetMissionPanel()->GetRefuseButton()->Click();
    EXPECT_EQ(process->GetMissionPanel(), nullptr);
    EXPECT_EQ(listener.Take(),
              (std::vector<std::string>{"SendMissionAccept(k1|1)", "SetHandCursor(1)", "SetHandCursor(0)",
                                        "SendPrizeReply(k1)", "SendMissionAccept(k2|0)"}));
    // The hall's music first, from the work box.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"DaTing2", "juanzhou", "getpoint", "complete", "goal", "juanzhou"}));
}

TEST_F(HallScreenTest, NoMissionSoundWhileTheSoundIsOffAndTheServerAndLeaveTimeAreSaved) {
    test::TempFolder settings;
    // VoiceIsClose=1 silences every sound: no mission sound and none of the hall's music, so the
    // list stays empty.
    settings.Write("LocalCfg.vol", "[general]\r\nVoiceIsClose=1\r\nLastLeaveServerDateTime=2001-02-03 04:05:06\r\n");
    {
        // InitLocalCfg reads from the scoped program folder, and the scope ends before the hall
        // starts.
        platform::Paths::ScopedProgramFolder in(settings.Path());
        InitLocalCfg();
    }
    Start();
    // The hall's start keeps the server as the last one logged on to, its end the time it was left.
    EXPECT_EQ(LocalCfg().LastLoginServerName, "Server A");
    EXPECT_EQ(LocalCfg().LastLeaveServerDateTime, "2001-02-03 04:05:06");
    process->MissionData("k1", "first mission", "win one", "100 coins", 60000, true);
    process->MissionEvolved("k1", "1/3", true, 90000, clock.TickCount());
    process->MissionCompleted("k1", false);
    process->MissionPrize("k1", "your prize", "01_500", 0, clock.TickCount());
    process.reset();
    // Destroying the process writes a new leave time over the stored one.
    EXPECT_NE(LocalCfg().LastLeaveServerDateTime, "2001-02-03 04:05:06");
    FreeLocalCfg();
    EXPECT_EQ(Sounds(), std::vector<std::string>{});
}

TEST_F(HallScreenTest, AStartWithAnAcceptedMissionOrAPrizeShowsItsPanel) {
    // An accepted mission at start brings up the accepted panel with its progress.
    hall.Mission->State = TNewPlayerMissionData::StateAccepted;
    hall.Mission->CurrentTask.Key = "k";
    hall.Mission->CurrentTask.Progress = "2/5";
    hall.Mission->CurrentTask.Remaining = 60000;
    hall.Mission->CurrentTask.Stamp = clock.TickCount();
    Start();
    ASSERT_NE(process->GetMissionPanel(), nullptr);
    EXPECT_TRUE(process->GetMissionPanel()->GetAccepted());
    EXPECT_EQ(process->GetMissionPanel()->GetProgressRow().Value->GetCaption(), "2/5");
    process.reset();
    // Prize-waiting brings up only the prize panel, with its number hidden for this code.
    hall.Mission->State = TNewPlayerMissionData::StatePrizeWaiting;
    hall.Mission->Prize.Key = "p";
    hall.Mission->Prize.PrizeCode = "03_12";
    Start();
    EXPECT_EQ(process->GetMissionPanel(), nullptr);
    ASSERT_NE(process->GetPrizePanel(), nullptr);
    EXPECT_FALSE(process->GetPrizePanel()->GetNumber()->GetVisible());
}

TEST_F(HallScreenTest, APortraitEffectPlaysTheChangeThenShowsThePictureWhileItLasts) {
    Start();
    VHallPlayerInfoSprite& panel = *Form().PlayerPanel;
    hall.Mission->OwnEffect.EffectCode = "12_glow";
    hall.Mission->OwnEffect.Duration = 5000;
    hall.Mission->OwnEffect.StartTick = clock.TickCount();
    // The model's own effect and the call agree: code "12_glow" for 5000 ms from now.
    process->VisualizeEffect("me", "12_glow", 5000, clock.TickCount());
    ASSERT_NE(panel.GetTransferEffect(), nullptr);
    Frames(1, 20);
    EXPECT_TRUE(panel.GetTransferEffect()->GetVisible());
    EXPECT_NE(panel.GetPropPicture(), "Prop_12");
    Frames(24, 20);  // 500 ms: the change has played its 480 ms
    EXPECT_FALSE(panel.GetTransferEffect()->GetVisible());
    EXPECT_NE(panel.GetPropPicture(), "Prop_12");
    Frames(23, 20);  // 960 ms: drawn anew
    EXPECT_EQ(panel.GetPropPicture(), "Prop_12");
    const int32_t renders = panel.GetPortraitRenders();
    // Once the effect is over the avatar comes back with the next refresh.
    Frames(1, 5000);
    Refresh();
    EXPECT_GT(panel.GetPortraitRenders(), renders);
    // The panel's record is the model's avatar again once the effect is over.
    EXPECT_EQ(hall.Users.Find("me")->User.Avatar, panel.GetRecord());
}

TEST_F(HallScreenTest, TheReplayListShowsTheRecordedGamesAndAChosenOneTakesTheHall) {
    test::TempFolder replays;
    {
        platform::Paths::ScopedProgramFolder in(replays.Path());
        // The replay server is set up with writing on, inside a scoped program folder, and writing
        // is turned off again afterwards. The two entries G1 and G2 are then added to its player.
        LocalCfg().IsWriteReplayFile = true;
        InitReplayServer(nullptr, [](uint32_t) {});
        LocalCfg().IsWriteReplayFile = false;
    }
    ASSERT_NE(GetReplayServer(), nullptr);
    for (const char* id : {"G1", "G2"}) {
        TReplayRecord record;
        record.GameCode = "MORVEK";
        record.FormatVersion = "1.12";
        record.IdPart1 = "20130507";
        record.IdPart2 = id;
        record.RecorderName = "me";
        record.SeatCount = 4;
        ASSERT_TRUE(GetReplayServer()->Player().AddEntry("2013-05-07 08:09:10 Received: [sh_Chat]a,b,c\r\n", record));
    }
    // The document hands the player its dispatcher once the hall is logged on.
    std::vector<std::string> played;
    // Collects the messages a replay would play, in place of the dispatcher.
    GetReplayServer()->Player().SetMessageSink([&](const std::string& text) { played.push_back(text); });
    Start();
    VReplayListSprite& list = *Form().ReplayList;
    EXPECT_FALSE(list.GetVisible());
    Form().ReplayButton->Click();
    EXPECT_TRUE(list.GetVisible());
    VwbUserListSprite& names = *list.GetNameList();
    ASSERT_EQ(names.GetCount(), 2);
    std::string second;
    names.GetItem(1, second);
    EXPECT_EQ(second, "G2");
    EXPECT_EQ(names.ItemColor(1), ColorToColor32(1961215));
    // The replay button toggles the list.
    Form().ReplayButton->Click();
    EXPECT_FALSE(list.GetVisible());

    // A blank choice plays nothing; a stored one plays under a sprite that takes every press.
    names.OnUserSelect("  ");
    EXPECT_EQ(process->GetReplayShield(), nullptr);
    Form().ReplayButton->Click();
    names.OnUserSelect("G2");
    EXPECT_FALSE(list.GetVisible());
    EXPECT_EQ(GetReplayServer()->Player().CurrentRecord().IdPart2, "G2");
    AbstractSprite* shield = process->GetReplayShield();
    ASSERT_NE(shield, nullptr);
    EXPECT_EQ(Absolute(*shield), (TRect{0, 0, 800, 600}));
    // The shield is the last sprite of its owner's list.
    EXPECT_EQ(shield->GetOwnerList()->IndexOf(shield), shield->GetOwnerList()->Count() - 1);
    // Stopping the player removes the shield within two frames.
    GetReplayServer()->Player().Stop(true);
    Frames(2);
    EXPECT_EQ(process->GetReplayShield(), nullptr);
    // The process goes before the replay server it uses.
    process.reset();
    FreeReplayServer();
}

// The main form installs its cursor file under its cursor id; over the hall the pointer shows it
// wherever no sprite asks for a cursor of its own (the chat input's I-beam), as the window records it.
TEST_F(HallScreenTest, ThePointerShowsTheFormsCursorOverTheHallAndTheIBeamOverTheChatInput) {
    platform::CursorImage picture;
    // A 2x2 opaque image becomes the form's cursor. The Uninstall guard sets the slot back to 0
    // however the test ends.
    picture.Width = picture.Height = 2;
    picture.Pixels.assign(4, 0xFF102030);
    const platform::CursorHandle hand = platform::CreateCursorFromImage(picture);
    platform::InstallCursor(kFormCursor, hand);
    struct Uninstall {
        ~Uninstall() { platform::InstallCursor(kFormCursor, 0); }
    } uninstall;
    Rooms(3);
    Start();
    Frames(1);
    const TRect input = Absolute(*Form().WorkBox->ChatView->Input);
    const TRect cell = Absolute(*Form().RoomList->GetCell(0));
    struct Case {
        const char* where;
        int32_t x, y;
        int32_t cursor;
    };
    const Case cases[] = {
        {"the background", 790, 5, kFormCursor},
        {"a room cell", cell.Left + cell.Width() / 2, cell.Top + cell.Height() / 2, kFormCursor},
        {"the chat input", input.Left + 4, input.Top + input.Height() / 2, platform::kCursorIBeam},
        {"the background again", 790, 5, kFormCursor},
    };
    // Each case moves the pointer and drains the loop before reading the cursor the window
    // records. The return to the background shows the I-beam does not stay after leaving the
    // input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        window.Input().MouseMove(c.x, c.y, 0);
        loop.ProcessMessages();
        EXPECT_EQ(window.Cursor(), c.cursor);
    }
    // The form's cursor id resolves to the installed handle.
    EXPECT_EQ(platform::ResolveCursor(kFormCursor).Custom, hand);
}
}  // namespace
}  // namespace morvek
