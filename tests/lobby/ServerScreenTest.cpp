/*
 * Drives the server-selection screen (TServerProcess) from opening to exit. Each fixture test
 * opens a screen with a list of server records and a user, then checks its layout, cell contents,
 * the ordering and marking of the last-login server, paging, the clicks that end the process with
 * an exit code, the web pages the tool buttons open, and the web panel and new-player guide that
 * appear after a short pause. Open fills the data, registers Finished so that finishes counts each
 * reported end, and calls SetData before Start. ServerLoadBar and ArrangeServers are also tested
 * on their own, without a screen. Tests that open a second screen first call process.reset(), and
 * the fixture clears the once-per-run guide flag on entry and on exit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/CommonTool.h"
#include "foundation/GamePublic.h"
#include "lobby/ServerList.h"
#include "lobby/ServerProcess.h"
#include "lobby/WebBrowserSprite.h"
#include "lobby/XinShouZhiLan.h"
#include "net/InServerType.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "replay/ReplayServer.h"
#include "sprites/ChatChannelChange.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/SurfaceList.h"
#include "table/PlayerInfoSprite.h"
#include "table/WorkBox.h"
#include "tests/lobby/ServerScreenHarness.h"
#include "tests/support/TempFolder.h"
#include "tools/HttpPeer.h"

namespace morvek {
namespace {

using tools::HttpPeer;
using Reply = HttpPeer::Reply;

constexpr char kUser[] = "Bob";
constexpr char kPassword[] = "secret";

// Online and capacity default to an empty server of capacity 1000, the capacity that the load-bar
// cases scale against.
TServerInfo Server(const std::string& name, int64_t multiple, int64_t online = 0, int64_t capacity = 1000) {
    TServerInfo s;
    s.Name = name;
    s.Multiple = multiple;
    s.OnlineCount = online;
    s.Capacity = capacity;
    return s;
}

// Servers "S0".."S<n-1>" with falling multiples: the last has the lowest.
std::vector<TServerInfo> Servers(int count) {
    std::vector<TServerInfo> servers;
    // Multiple is 100 - i, so with 13 servers S12 has 88, the lowest, which the last-login cases
    // rely on.
    for (int i = 0; i < count; ++i) servers.push_back(Server("S" + std::to_string(i), 100 - i));
    return servers;
}

class ServerScreenTest : public ::testing::Test {
protected:
    // The guide opens at most once per run through a shared flag, so it is cleared on both sides
    // of each test to keep one test's guide from suppressing the next one's.
    ServerScreenTest() { SetGuideShownThisRun(false); }
    ~ServerScreenTest() override { SetGuideShownThisRun(false); }

    // Grade and experience default to 1, so no guide appears unless a test passes 0 and 0. SetData
    // precedes Start, so the screen starts with these servers and this user, and assigning process
    // destroys any screen still held.
    TServerProcess& Open(const std::vector<TServerInfo>& servers, int32_t grade = 1, int32_t experience = 1) {
        TtagMainServerData data;
        data.UserName = kUser;
        data.Password = kPassword;
        data.PasswordIsPlain = 1;
        data.Servers = servers;
        data.User.Money = 1234;
        data.User.Grade.Grade = grade;
        data.User.Grade.Experience = experience;
        process = std::make_unique<TServerProcess>(nullptr, &h.screen, &h.main);
        // finishes lets tests prove that a click ends the process exactly once and that later
        // clicks add nothing.
        process->SetOnFinish(TProcessFinishEvent::Of<&ServerScreenTest::Finished>(this));
        process->SetData(data);
        process->Start();
        return *process;
    }
    void Finished(TProcessCtrl*) { ++finishes; }
    // Time past the last leave and the user and name stored as the last login.
    void LastLogin(const std::string& user, const std::string& name, int secondsAgo, int delay = 300) {
        LocalCfg().LastLoginServerUserName = user;
        LocalCfg().LastLoginServerName = name;
        LocalCfg().LastLoginServerDelayTime = delay;
        // With now at 03:00:00, secondsAgo 60 gives 10800 - 60 = 10740 seconds, stored as
        // 02:59:00. secondsAgo must stay between 0 and 10800 to remain on the same day.
        const int left = 3 * 3600 - secondsAgo;  // now is 03:00:00
        LocalCfg().LastLeaveServerDateTime =
            FormatDateTime(MakeLocalTime(2026, 12, 16, left / 3600, left / 60 % 60, left % 60));
    }
    VServerListCellSprite& Cell(int32_t index) {
        VGridPageSprite& grid = process->GetServerList()->GetGrid();
        // The grid has four columns, so index 5 is row 1, column 1. Only the current page's eight
        // cells, in two rows, are reachable this way.
        return *static_cast<VServerListCellSprite*>(grid.GetRow(index / 4)->GetCell(index % 4));
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // Reads the list in its stored order, which is the order after any last-login move.
        for (int32_t i = 0; i < process->GetServerList()->GetServerCount(); ++i)
            names.push_back(process->GetServerList()->GetValue(i)->Name);
        return names;
    }
    // The engine's first frame starts its clock; the 1 ms pause ends in the next.
    void PauseEnds() {
        h.Frame();
        h.Frame();
    }
    // Presses and releases C with Ctrl held, then processes the pending messages so the key
    // handler has run before the caption is checked.
    void CtrlC() {
        h.main.Input().KeyDown('C', platform::kShiftBitCtrl);
        h.main.Input().KeyUp('C', platform::kShiftBitCtrl);
        h.loop.ProcessMessages();
    }

    test::ServerScreenHarness h;
    std::unique_ptr<TServerProcess> process;
    int finishes = 0;
};

TEST_F(ServerScreenTest, BuildsTheScreenFromItsDescription) {
    TServerProcess& p = Open(Servers(3));
    VGameBase& game = p.GetGameBase();
    EXPECT_EQ(p.GetExitCode(), kServerExitNone);
    EXPECT_EQ(p.GetBackground()->GetSurface(), game.GetSurfaces().GetSurface("ServerBackGround"));
    EXPECT_EQ(p.GetBackground()->GetBoundsRect(), (TRect{0, 0, 800, 600}));
    EXPECT_EQ(p.GetGameSign()->GetSurface(), game.GetSurfaces().GetSurface("GameSign"));
    EXPECT_EQ(p.GetGameSign()->GetLeft(), 74);
    EXPECT_EQ(p.GetGameSign()->GetTop(), 34);
    EXPECT_EQ(p.GetServerList()->GetBoundsRect(), (TRect{72, 158, 872, 418}));
    VGridPageSprite& grid = p.GetServerList()->GetGrid();
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetColumnCount(), 4);
    // Cells are 178 wide and 122 high from the list's top-left corner, so cell 5 spans x 250 to
    // 428 and y 280 to 402.
    EXPECT_EQ(Cell(5).CalcAbsoluteRect(), (TRect{72 + 178, 158 + 122, 72 + 2 * 178, 158 + 2 * 122}));
    EXPECT_EQ(p.GetWorkTool()->GetSurface(), game.GetSurfaces().GetSurface("WorkTool"));
    EXPECT_EQ(p.GetWorkTool()->GetLeft(), 0);
    EXPECT_EQ(p.GetWorkTool()->GetTop(), 436);
    struct Tool {
        VButtonSprite* button;
        int32_t frame, x;
    };
    // Bank, shop and guild share the BtnTools clip at frames 0, 2 and 1, placed 155 pixels apart
    // on the work tool.
    for (const Tool& t :
         {Tool{p.GetBankButton(), 0, 310}, Tool{p.GetShopButton(), 2, 465}, Tool{p.GetGuildButton(), 1, 620}}) {
        EXPECT_EQ(t.button->GetClip(), game.GetClips().GetClip("BtnTools"));
        EXPECT_EQ(t.button->GetFirstFrame(), t.frame);
        EXPECT_EQ(t.button->GetParent(), p.GetWorkTool());
        EXPECT_EQ(t.button->GetLeft(), t.x);
        EXPECT_EQ(t.button->GetTop(), 25);
    }
    VWorkBox* box = p.GetWorkBox();
    ASSERT_NE(dynamic_cast<VsWorkBox*>(box), nullptr);
    EXPECT_EQ(box->ScreenName(), "Server");
    EXPECT_EQ(box->GetBoundsRect(), (TRect{0, 436, 800, 600}));
    EXPECT_EQ(p.GetPlayerPanel()->GetLeft(), 6);
    EXPECT_EQ(p.GetPlayerPanel()->GetTop(), 441);
    EXPECT_EQ(p.GetPlayerPanel()->GetMoneyNumber()->GetValue(), 1234);
    EXPECT_EQ(p.GetPlayerPanel()->GetNameLabel()->GetCaption(), kUser);
    EXPECT_EQ(p.GetGuideButton()->GetParent(), box);
    EXPECT_EQ(p.GetGuideButton()->GetClip(), game.GetClips().GetClip("btnXinSouZiNan"));
    EXPECT_EQ(p.GetGuideButton()->GetLeft(), 329);
    EXPECT_EQ(p.GetGuideButton()->GetTop(), 140);
    // The server screen's tune plays.
    bool tune = false;
    // Any played path containing DaTing1 counts; the order of the sounds is not checked.
    for (const std::string& path : h.brinkel.Played()) tune = tune || path.find("DaTing1") != std::string::npos;
    EXPECT_TRUE(tune);
    // Start registers the process as the current one, and the destroy test checks that this is
    // cleared again.
    EXPECT_EQ(ServerProcess(), &p);
}

TEST_F(ServerScreenTest, ACellShowsItsServerAndItsPartsSinkWhileThePressLasts) {
    Open({Server("Qel\\{x}", 12, 150), Server("Two", 30, 300)});
    VServerListCellSprite& cell = Cell(0);
    EXPECT_TRUE(cell.GetVisible());
    EXPECT_FALSE(Cell(2).GetVisible());                   // an empty cell shows nothing
    EXPECT_EQ(cell.NameLabel->GetCaption(), "Qel\\{x}");  // plain text, whatever the bytes
    EXPECT_EQ(cell.NameLabel->GetWidth(), 95);
    EXPECT_EQ(cell.NameLabel->GetHeight(), 20);
    EXPECT_EQ(cell.MultipleNumber->GetValue(), 12);
    EXPECT_EQ(cell.MultipleNumber->GetDigitAdvance(), 12);
    EXPECT_EQ(cell.MultipleNumber->GetWidth(), 100);
    EXPECT_EQ(cell.MultipleNumber->GetHeight(), 19);
    // Online 150 of 1000 shows 200, and 300 shows 400, the same values the ServerLoadBar cases
    // list.
    EXPECT_EQ(cell.LoadBar->GetMax(), 1000);
    EXPECT_EQ(cell.LoadBar->GetPosition(), 200);
    EXPECT_EQ(Cell(1).LoadBar->GetPosition(), 400);
    // Only the server with the lower multiple, 12 against 30, shows the new-player sign.
    EXPECT_TRUE(cell.NewPlayerSign->GetVisible());
    EXPECT_FALSE(Cell(1).NewPlayerSign->GetVisible());
    EXPECT_FALSE(cell.Mark->GetVisible());

    auto places = [&] {
        std::vector<TPoint> at;
        for (AbstractSprite* part : std::initializer_list<AbstractSprite*>{
                 cell.Mark, cell.Button, cell.NameLabel, cell.MultipleNumber, cell.LoadBar, cell.NewPlayerSign})
            at.push_back({part->GetLeft(), part->GetTop()});
        return at;
    };
    // Pressing moves every part except Button down by 3 pixels; Button keeps its place, and
    // release restores them all.
    const std::vector<TPoint> resting{{-13, -17}, {5, 0}, {24, 56}, {28, 9}, {15, 36}, {-33, 0}};
    const std::vector<TPoint> pressed{{-13, -14}, {5, 0}, {24, 59}, {28, 12}, {15, 39}, {-33, 3}};
    EXPECT_EQ(places(), resting);
    const TRect r = cell.Button->CalcAbsoluteRect();
    // The point is 20 pixels inside the button's absolute rectangle, so the press falls on the
    // button.
    h.Press(r.Left + 20, r.Top + 20);
    EXPECT_EQ(places(), pressed);
    h.Release(r.Left + 20, r.Top + 20);
    EXPECT_EQ(places(), resting);
}

TEST(ServerLoadBarTest, ScalesTheLoadAndShowsBadCountsAsAnEmptyBar) {
    struct Case {
        int64_t capacity, online;
        int32_t max, position;
    };
    // Each row reads capacity, online, then the expected max and position. 995 of 1000 already
    // shows full, and an online count past 32 bits is capped at the capacity. A zero or negative
    // count gives 0 of 0.
    const Case cases[] = {
        {1000, 150, 1000, 200},
        {1000, 300, 1000, 400},
        {1000, 995, 1000, 1000},
        {1000, -5, 0, 0},
        {0, 10, 0, 0},
        {-100, 10, 0, 0},
        {1000, 5000000000LL, 1000, 1000},
        // A capacity past 32 bits is shown at the same share.
        {8589934592LL, 8589934592LL, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        // The capture is made per case, so each row's debug lines are counted on their own.
        platform::ScopedDebugOutputCapture capture;
        const TLoadBar bar = ServerLoadBar(c.capacity, c.online);
        EXPECT_EQ(bar.Max, c.max) << c.capacity << "/" << c.online;
        EXPECT_EQ(bar.Position, c.position) << c.capacity << "/" << c.online;
        // An empty bar for bad counts says so once.
        EXPECT_EQ(capture.Lines().size(), c.capacity <= 0 || c.online < 0 ? 1u : 0u);
    }
}

TEST_F(ServerScreenTest, TheLastLoginServerMovesForwardAndIsMarkedOnlyWithinItsDelay) {
    struct Case {
        const char* what;
        std::string user, name;
        int secondsAgo;
        int32_t at;  // where the named server is listed
        bool marked;
    };
    // With 13 servers, S12 has the lowest multiple and, within the delay, moves to position 0 and
    // is marked. S5 is already on the first page, so it stays at 5 but is still marked. 0 seconds
    // counts as just left and 301 as too late, while exactly 300 still qualifies, so the window is
    // above 0 and up to the 300-second delay.
    const Case cases[] = {
        {"lowest multiple at 12", kUser, "S12", 60, 0, true},
        {"at 5 it stays", kUser, "S5", 60, 5, true},
        {"just left", kUser, "S12", 0, 12, false},
        {"past the delay", kUser, "S12", 301, 12, false},
        {"at the delay", kUser, "S12", 300, 0, true},
        {"another user", "Ann", "S12", 60, 12, false},
        {"a name no server has", kUser, "S99", 60, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LastLogin(c.user, c.name, c.secondsAgo);
        TServerProcess& p = Open(Servers(13));
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), 13u);
        const auto found = std::find(names.begin(), names.end(), c.name);
        EXPECT_EQ(found == names.end() ? -1 : int32_t(found - names.begin()), c.at);
        // Only the first page's eight cells can be checked, so a server left at 12 has no cell to
        // inspect.
        if (c.at >= 0 && c.at < 8) {
            EXPECT_EQ(Cell(c.at).Mark->GetVisible(), c.marked);
            EXPECT_EQ(Cell(c.at).Mark->GetClip(), p.GetGameBase().GetClips().GetClip("LastLoginMotive"));
        }
        int32_t marks = 0;
        for (int32_t i = 0; i < 8; ++i) marks += Cell(i).Mark->GetVisible() ? 1 : 0;
        // At most one mark shows on the first page, and none when the named server stays on page
        // two.
        EXPECT_EQ(marks, c.marked && c.at < 8 ? 1 : 0);
        // Destroys this screen before LastLogin rewrites the settings for the next case.
        process.reset();
    }
}

TEST(ArrangeServersTest, OnlyAServerPastTheNinthPositionMovesAndNeverBeyondIt) {
    auto names = [](const std::vector<TServerInfo>& servers) {
        std::string text;
        for (const TServerInfo& s : servers) text += s.Name + " ";
        return text;
    };
    std::vector<TServerInfo> servers;
    for (int i = 0; i < 11; ++i) servers.push_back(Server("S" + std::to_string(i), 10));
    servers[10].Multiple = 99;  // higher than every other: no position qualifies
    servers[9].Multiple = 5;
    // S10, at index 10 with a multiple that no other server exceeds, only comes forward to index
    // 8. S9, which has the lowest multiple, goes to the front.
    EXPECT_EQ(names(ArrangeServers(servers, "S10")), "S0 S1 S2 S3 S4 S5 S6 S7 S10 S8 S9 ");
    EXPECT_EQ(names(ArrangeServers(servers, "S9")), "S9 S0 S1 S2 S3 S4 S5 S6 S7 S8 S10 ");
    EXPECT_EQ(names(ArrangeServers(servers, "S8")), names(servers));  // the first cell of page 2 stays
    // An empty name moves nothing.
    EXPECT_EQ(names(ArrangeServers(servers, "")), names(servers));
    servers[3].Name = "S9";  // the first of the same name decides: it is on the first page
    EXPECT_EQ(names(ArrangeServers(servers, "S9")), names(servers));
}

TEST_F(ServerScreenTest, UnreadableLeaveTimesMeanNoLastLoginServer) {
    // None of these texts parses as a date and time, so the list keeps its order and records no
    // last-login name.
    for (const char* stored : {"yesterday", "2026-13-45 99:99:99", ""}) {
        SCOPED_TRACE(stored);
        LastLogin(kUser, "S12", 60);
        // Overwrites only the time that LastLogin just wrote, so the user and name are valid and
        // the time alone decides.
        LocalCfg().LastLeaveServerDateTime = stored;
        Open(Servers(13));
        EXPECT_EQ(Names()[0], "S0");
        EXPECT_EQ(process->GetServerList()->GetLastLoginName(), "");
        process.reset();
    }
}

TEST_F(ServerScreenTest, EveryServerSharingTheLowestMultipleShowsTheNewPlayerSign) {
    // B and D tie at 5, the lowest, so both get the sign. The flag is set on the stored record as
    // well as shown by the cell.
    Open({Server("A", 20), Server("B", 5), Server("C", 7), Server("D", 5)});
    const std::vector<bool> signs{false, true, false, true};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Cell(i).NewPlayerSign->GetVisible(), signs[size_t(i)]) << i;
        EXPECT_EQ(process->GetServerList()->GetValue(i)->NewPlayer, signs[size_t(i)]) << i;
    }
}

TEST_F(ServerScreenTest, PageButtonsComeOnlyWithMoreServersThanOnePage) {
    // Eight servers fill exactly one page of two rows of four, so no page buttons are made; a
    // ninth server adds them.
    Open(Servers(8));
    EXPECT_EQ(process->GetPrevPageButton(), nullptr);
    EXPECT_EQ(process->GetNextPageButton(), nullptr);
    process.reset();

    TServerProcess& p = Open(Servers(9));
    VButtonSprite* prev = p.GetPrevPageButton();
    VButtonSprite* next = p.GetNextPageButton();
    ASSERT_NE(prev, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(prev->GetClip(), p.GetGameBase().GetClips().GetClip("BtnPages"));
    EXPECT_EQ(prev->GetFirstFrame(), 0);
    EXPECT_EQ(next->GetFirstFrame(), 1);
    EXPECT_EQ(prev->GetLeft(), 298);
    EXPECT_EQ(prev->GetTop(), 385);
    EXPECT_EQ(next->GetLeft(), 428);
    EXPECT_EQ(next->GetTop(), 385);
    // The next button moves to page 1, where S8 fills cell 0 and the remaining cells hide.
    h.Click(*next);
    EXPECT_EQ(p.GetServerList()->GetPageIndex(), 1);
    EXPECT_EQ(Cell(0).NameLabel->GetCaption(), "S8");
    EXPECT_FALSE(Cell(1).GetVisible());
}

TEST_F(ServerScreenTest, AnEmptyListShowsNoCellsAndNoPageButtons) {
    TServerProcess& p = Open({});
    EXPECT_EQ(p.GetServerList()->GetServerCount(), 0);
    // The empty page still has its eight cells, so Cell stays usable and each one is hidden.
    for (int32_t i = 0; i < 8; ++i) EXPECT_FALSE(Cell(i).GetVisible());
    EXPECT_EQ(p.GetPrevPageButton(), nullptr);
}

TEST_F(ServerScreenTest, ClickingACellChoosesTheFirstServerOfItsNameOnce) {
    TServerProcess& p = Open({Server("A", 3), Server("B", 2), Server("A", 1)});
    // The first and third records share the name A, so clicking the third, at index 2, chooses
    // index 0, the first record of that name.
    h.Click(*Cell(2).Button);
    EXPECT_EQ(p.GetData().ChosenServer, 0);
    EXPECT_EQ(p.GetExitCode(), kServerExitServerChosen);
    EXPECT_EQ(finishes, 1);
    // Once a server is chosen, further clicks leave both the choice and the finish count
    // unchanged.
    h.Click(*Cell(1).Button);
    EXPECT_EQ(p.GetData().ChosenServer, 0);
    EXPECT_EQ(finishes, 1);
}

TEST_F(ServerScreenTest, CtrlCSetsTheCaptionFromTheSummedOnlineCounts) {
    Open({Server("A", 3, 10), Server("B", 2, 20)});
    h.Frame();
    EXPECT_EQ(h.main.Caption(), "");  // nothing else sets it
    CtrlC();
    // Ctrl+C sums the online counts, 10 + 20 = 30, into both totals of the caption.
    EXPECT_EQ(h.main.Caption(), "Morvek <Qelmar(30)--Morvek(30)>");
    // A clipboard block headed QMR_Clipbrd with the current tick count adds its entries: X=5
    // raises the first total to 35 and is listed as X(5) after the second.
    h.main.SetSystemClipboard("QMR_Clipbrd=" + std::to_string(h.clock.TickCount()) + "\r\nX=5\r\n");
    CtrlC();
    EXPECT_EQ(h.main.Caption(), "Morvek <Qelmar(35)--Morvek(30)X(5)>");
    // A block of another format starts anew.
    h.main.SetSystemClipboard("something else");
    CtrlC();
    EXPECT_EQ(h.main.Caption(), "Morvek <Qelmar(30)--Morvek(30)>");
}

TEST_F(ServerScreenTest, TheBankAndShopPagesSignOnThenRefreshAndTheGuildPageKeepsTheScreen) {
    const std::string digest = MakePasswordDigest(true, kPassword);
    // The five scripted replies are the sign-on start with its token cookie, the login, the key K9
    // for the bank page, then the random values 123 for the shop and 456 for the guild.
    HttpPeer peer({Reply::Respond(200, R"({"result":"ch1"})", "Set-Cookie: qmr-token=T1; path=/\r\n"),
                   Reply::Respond(200, R"({"result":true})"), Reply::Respond(200, R"({"result":{"code":"K9"}})"),
                   Reply::Respond(200, "123"), Reply::Respond(200, "456")});
    LocalCfg().AutoLoginWebURL = peer.Url("/sso");
    LocalCfg().LoginWebURL = peer.Url("/rand?u=%s&r=%d");
    // The bank pattern takes the random id 77 for %d and the sign-on key K9 for %s.
    LocalCfg().BankURL = "http://bank/?r=%d&k=%s";
    LocalCfg().ShopURL = "http://shop/?a=1";
    LocalCfg().ConsortiaURL = "http://guild/";

    TServerProcess& bank = Open(Servers(2));
    h.Click(*bank.GetBankButton());
    EXPECT_EQ(h.pages, std::vector<std::string>{"http://bank/?r=77&k=K9"});
    // Bank and shop end the screen with a request to refresh the list, while the guild leaves it
    // open and does not finish it.
    EXPECT_EQ(bank.GetExitCode(), kServerExitRefreshList);
    EXPECT_EQ(finishes, 1);
    auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The login request carries LowerMd5Hex of the user, the password digest and the challenge
    // ch1.
    EXPECT_NE(requests[1].body.find(LowerMd5Hex(std::string(kUser) + digest + "ch1", true)), std::string::npos);
    process.reset();

    TServerProcess& shop = Open(Servers(2));
    h.Click(*shop.GetShopButton());
    EXPECT_EQ(shop.GetExitCode(), kServerExitRefreshList);
    EXPECT_EQ(finishes, 2);
    // The shop page opens only after the random value comes back, so the loop runs until the
    // second page is recorded.
    ASSERT_TRUE(h.loop.RunModal([&] { return h.pages.size() == 2; }));
    EXPECT_EQ(h.pages[1],
              "http://shop/?a=1&userName=Bob&userCertificate=" + WebLoginSign(kUser, digest, "123") + "&randomId=77");
    requests = peer.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // The random request fills the login pattern with the user name and the random id 77.
    EXPECT_EQ(requests[3].target, "/rand?u=Bob&r=77");
    process.reset();

    TServerProcess& guild = Open(Servers(2));
    h.Click(*guild.GetGuildButton());
    ASSERT_TRUE(h.loop.RunModal([&] { return h.pages.size() == 3; }));
    // The guild page uses the username and signId form, signed with the next random value, 456.
    EXPECT_EQ(h.pages[2], "http://guild/?username=Bob&signId=" + WebLoginSign(kUser, digest, "456") + "&randomId=77");
    EXPECT_EQ(guild.GetExitCode(), kServerExitNone);
    EXPECT_EQ(finishes, 2);
}

TEST_F(ServerScreenTest, LeavingAsksFirstAndGoingBackReturnsToTheLogin) {
    TServerProcess& p = Open(Servers(2));
    VSystemTool& tool = *p.GetWorkBox()->Tool;
    // A declined confirmation leaves the screen open, with no exit code and no finish.
    h.display.Answer = false;
    h.Click(*tool.ExitButton);
    ASSERT_EQ(h.display.Boxes.size(), 1u);
    EXPECT_EQ(h.display.Boxes[0].Kind, "confirm");
    EXPECT_EQ(h.display.Boxes[0].Text, "   您真的想离开游戏吗？ ");
    EXPECT_EQ(p.GetExitCode(), kServerExitNone);
    EXPECT_EQ(finishes, 0);
    h.display.Answer = true;
    h.Click(*tool.ExitButton);
    EXPECT_EQ(p.GetExitCode(), kServerExitLeaveGame);
    EXPECT_EQ(finishes, 1);
    process.reset();

    TServerProcess& back = Open(Servers(2));
    // The back button ends the screen with the back-to-login code.
    h.Click(*back.GetWorkBox()->Tool->BackButton);
    EXPECT_EQ(back.GetExitCode(), kServerExitBackToLogin);
    EXPECT_EQ(finishes, 2);
}

TEST_F(ServerScreenTest, AfterThePauseTheWebPanelLoadsAndANewPlayerSeesTheGuideOncePerRun) {
    LocalCfg().HostSeverURL = "http://host/panel";
    LocalCfg().GuideURL = "http://host/guide";
    // A grade and experience of 0 mark a new player, so the guide can open.
    TServerProcess& p = Open(Servers(2), 0, 0);
    EXPECT_EQ(p.GetWebPanel(), nullptr);
    EXPECT_EQ(p.GetGuide(), nullptr);
    // The first frame only starts the clock; the second frame, past the 1 ms pause, creates both
    // the panel and the guide.
    h.Frame();
    EXPECT_EQ(p.GetWebPanel(), nullptr);
    h.Frame();
    VWebBrowserSprite* panel = p.GetWebPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetLeft(), 266);
    EXPECT_EQ(panel->GetTop(), 440);
    EXPECT_EQ(panel->GetWidth(), 527);
    EXPECT_EQ(panel->GetHeight(), 121);
    ASSERT_EQ(h.runtime.views.size(), 1u);
    EXPECT_EQ(h.runtime.views[0]->loads, std::vector<std::string>{"http://host/panel"});
    // Reloading loads into the same view, so views stays at one, holding two loads.
    p.ReloadWebPanel();
    EXPECT_EQ(h.runtime.views[0]->loads.size(), 2u);
    ASSERT_NE(p.GetGuide(), nullptr);
    EXPECT_TRUE(p.GetGuide()->GetWindow().Visible());

    // The work box's guide button closes it and opens the guide's page.
    const platform::WindowHandle guideWindow = p.GetGuide()->GetWindow().Handle();
    h.Click(*p.GetGuideButton());
    EXPECT_EQ(p.GetGuide(), nullptr);
    EXPECT_EQ(h.pages, std::vector<std::string>{"http://host/guide"});
    h.loop.ProcessMessages();
    // Posting to a destroyed window fails, which is how the test sees that the guide's window is
    // gone.
    EXPECT_FALSE(h.loop.PostMessage(guideWindow, platform::WM_USER, 0, 0));  // the window is gone
    process.reset();

    // A second screen in the same run opens none.
    TServerProcess& again = Open(Servers(2), 0, 0);
    PauseEnds();
    EXPECT_NE(again.GetWebPanel(), nullptr);
    EXPECT_EQ(again.GetGuide(), nullptr);
}

TEST_F(ServerScreenTest, OnlyAPlayerWithoutGradeAndExperienceSeesTheGuide) {
    struct Case {
        int32_t grade, experience;
        bool guide;
    };
    // A grade or an experience above 0 is enough to keep the guide away.
    for (const Case& c : {Case{1, 0, false}, Case{0, 5, false}, Case{3, 7, false}, Case{0, 0, true}}) {
        Open(Servers(1), c.grade, c.experience);
        PauseEnds();
        EXPECT_EQ(process->GetGuide() != nullptr, c.guide) << c.grade << "/" << c.experience;
        process.reset();
    }
}

TEST_F(ServerScreenTest, TheGuidesOwnCloseFreesItOnlyAfterItsHandlerReturned) {
    TServerProcess& p = Open(Servers(2), 0, 0);
    PauseEnds();
    ASSERT_NE(p.GetGuide(), nullptr);
    platform::Window& window = p.GetGuide()->GetWindow();
    const platform::WindowHandle handle = window.Handle();
    // Enter in the guide's own window closes it from inside its handler. Processing the messages
    // runs that handler, and the guide is gone once it has returned.
    window.Input().KeyDown(0x0D, 0);
    window.Input().KeyUp(0x0D, 0);
    h.loop.ProcessMessages();
    EXPECT_EQ(p.GetGuide(), nullptr);
    EXPECT_FALSE(h.loop.PostMessage(handle, platform::WM_USER, 0, 0));
    EXPECT_TRUE(h.pages.empty());  // Enter only closes
    // One more frame runs with the guide gone, showing that the screen carries on without it.
    h.Frame();
}

TEST_F(ServerScreenTest, StartResetsTheChatChannelAndTheRecordersLinesAndDestroyLeavesNothingBehind) {
    test::TempFolder replays;
    {
        // The program folder points at the temporary folder only while the replay server is made,
        // and writing is switched off again at once.
        platform::Paths::ScopedProgramFolder in(replays.Path());
        LocalCfg().IsWriteReplayFile = true;
        InitReplayServer(nullptr, [](uint32_t) {});
        LocalCfg().IsWriteReplayFile = false;
    }
    ASSERT_NE(GetReplayServer(), nullptr);
    struct FreeReplay {
        // Frees the replay server at the end of the test's scope, even when an assertion returns
        // early.
        ~FreeReplay() { FreeReplayServer(); }
    } freeReplay;
    TReceivedMsgsEx& recorder = GetReplayServer()->Recorder();
    // A recorded own-user line gives Start something to clear.
    recorder.RecordMessage("[sh_UI]Bob\r1", true);
    ASSERT_EQ(recorder.OwnUserLine(), "[sh_UI]Bob\r1");
    // Channel 1 is set so that Start's reset to 0 can be seen.
    ChatChannel = 1;
    TServerProcess& p = Open(Servers(2), 0, 0);
    EXPECT_EQ(ChatChannel, 0);
    EXPECT_EQ(recorder.OwnUserLine(), "");
    EXPECT_EQ(recorder.OwnName(), "");
    // Start installs a leave-full-screen hook, and destroying the screen removes it again.
    EXPECT_NE(LeaveFullScreen().Get(), nullptr);
    PauseEnds();
    ASSERT_NE(p.GetGuide(), nullptr);
    const platform::WindowHandle guide = p.GetGuide()->GetWindow().Handle();
    // Destroying the screen also clears the current-process pointer and destroys the guide's
    // window.
    process.reset();
    EXPECT_EQ(ServerProcess(), nullptr);
    EXPECT_EQ(LeaveFullScreen().Get(), nullptr);
    EXPECT_FALSE(h.loop.PostMessage(guide, platform::WM_USER, 0, 0));
    h.Frame();
}

// The main form's full-screen switch as the web pages' hook reaches it.
class RecordingMainForm final : public IMainForm {
public:
    bool IsFullScreen() const override { return fullScreen; }
    void SetFullScreen(bool value) override {
        fullScreen = value;
        ++switches;
    }
    void MinimizeApp() override {}
    // Starts in full screen so the first leave has something to switch.
    bool fullScreen = true;
    int switches = 0;
};

TEST_F(ServerScreenTest, APageOpeningLeavesFullScreenThroughTheScreensHook) {
    RecordingMainForm form;
    GamePublic().MainForm = &form;
    TServerProcess& p = Open(Servers(1));
    // The first call leaves full screen, and the work box swaps to the window-mode button.
    LeaveFullScreenNow();
    EXPECT_FALSE(form.fullScreen);
    // The work box shows the window-mode button that matches.
    EXPECT_TRUE(p.GetWorkBox()->Tool->WindowModeButton->GetVisible());
    EXPECT_FALSE(p.GetWorkBox()->Tool->FullScreenButton->GetVisible());
    // A second call while windowed does not switch, so switches stays at 1.
    LeaveFullScreenNow();
    EXPECT_EQ(form.switches, 1);
    // The form is a local, so the global pointer is cleared before the form goes out of scope.
    GamePublic().MainForm = nullptr;
}

}  // namespace
}  // namespace morvek
