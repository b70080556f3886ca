/*
 * Tests server-side helpers: the online caption shared through the clipboard, the server load bar,
 * avatars, the choice of a region sound folder, the per-owner blacklist file and clearing
 * new-player mission data. Clipboard pairs a fake clock with a null window, so BuildOnlineCaption
 * reads and writes its text in memory. WorkingFolderTest switches into a fresh folder, so helpers
 * that use relative paths touch only that folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "net/BadManList.h"
#include "net/InServerType.h"
#include "net/NewPlayerMissionData.h"
#include "platform/DebugOutput.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Window.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// The null window keeps its clipboard text in memory.
class Clipboard {
public:
    // Declared in this order because the loop is built from the clock and the window from the
    // loop.
    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    platform::NullWindow window{loop};
    std::string Text() { return window.ClipboardText(); }
    void Set(const std::string& text) { window.SetClipboardText(text); }
    std::string Caption(int64_t online) { return BuildOnlineCaption(online, window, clock); }
};

// Runs each test in a fresh working folder "<temp>/work/", so "..\" lands in the temp folder.
class WorkingFolderTest : public ::testing::Test {
protected:
    // Saves the old working folder so TearDown can restore it.
    void SetUp() override {
        old = fs::current_path();
        fs::create_directories(folder.Path() + "work");
        fs::current_path(folder.Path() + "work");
    }
    void TearDown() override { fs::current_path(old); }
    void MakeFolder(const std::string& path) { fs::create_directories(folder.Path() + "work/" + path); }
    void Touch(const std::string& path) { folder.Write("work/" + path, ""); }

    morvek::test::TempFolder folder;
    fs::path old;
};

TEST(OnlineCaption, StartsABlockAndPutsThisGameAfterTheHeader) {
    Clipboard clipboard;
    clipboard.clock.SetTickCount(5000);
    // With no block on the clipboard, the caption counts only this game, and a new block is
    // written headed by the current tick.
    EXPECT_EQ(clipboard.Caption(120), "Morvek <Qelmar(120)--Morvek(120)>");
    EXPECT_EQ(clipboard.Text(), "QMR_Clipbrd=5000\r\nMorvek=120\r\n");

    // Another game's block: this game's old line goes, the new one changes places with line 1.
    clipboard.Set("QMR_Clipbrd=4000\r\nOther=30\r\nMorvek=7\r\nThird=x");
    // The total of 150 is this game's 120 plus Other's 30; "Third" adds nothing, as x is no
    // number, but is still shown.
    EXPECT_EQ(clipboard.Caption(120), "Morvek <Qelmar(150)--Morvek(120)Third(x)Other(30)>");
    EXPECT_EQ(clipboard.Text(), "QMR_Clipbrd=4000\r\nMorvek=120\r\nThird=x\r\nOther=30\r\n");
}

TEST(OnlineCaption, KeepsOnlyAFreshBlockWithItsHeader) {
    // A block is kept while its age is at most 600,000 ms, measured by wrapping 32-bit
    // subtraction: 4294967000 and -296 are the same tick, 796 ms old at tick 500. A header that is
    // no number, is not the first line, differs in case or is missing rejects the block, which is
    // then overwritten by a fresh one.
    struct Case {
        uint32_t now;
        const char* block;
        bool kept;
    } const cases[] = {
        {601000, "QMR_Clipbrd=1000\r\nOther=30", true},      // age 600,000
        {601001, "QMR_Clipbrd=1000\r\nOther=30", false},     // age 600,001
        {500, "QMR_Clipbrd=4294967000\r\nOther=30", true},   // written before the tick wrapped
        {500, "QMR_Clipbrd=-296\r\nOther=30", true},         // the same tick read back signed
        {500, "QMR_Clipbrd=4294967296\r\nOther=30", false},  // beyond 32 bits
        {500, "QMR_Clipbrd=abc\r\nOther=30", false},        {500, "Other=30\r\nQMR_Clipbrd=400", false},
        {500, "qmr_clipbrd=400\r\nOther=30", false},        {500, "", false},  // no text on the clipboard
    };
    for (const Case& c : cases) {
        Clipboard clipboard;
        clipboard.clock.SetTickCount(c.now);
        clipboard.Set(c.block);
        const std::string caption = clipboard.Caption(120);
        if (c.kept) {
            EXPECT_EQ(caption, "Morvek <Qelmar(150)--Morvek(120)Other(30)>") << c.now;
        } else {
            EXPECT_EQ(caption, "Morvek <Qelmar(120)--Morvek(120)>") << c.now;
            EXPECT_EQ(clipboard.Text(), "QMR_Clipbrd=" + std::to_string(c.now) + "\r\nMorvek=120\r\n");
        }
    }
}

TEST(OnlineCaption, CountsThatAreNoNumbersOrOverflowAddNothing) {
    Clipboard clipboard;
    // Only B's 5 is added to this game's -3, giving 2: a leading plus sign, a missing or extra
    // "=", and a value at INT64_MAX add nothing, yet each line still shows with its text after the
    // first "=".
    clipboard.Set("QMR_Clipbrd=1000\r\nA=9223372036854775807\r\nB=5\r\nC=+5\r\nD\r\nE=1=2");
    EXPECT_EQ(clipboard.Caption(-3), "Morvek <Qelmar(2)--Morvek(-3)B(5)C(+5)D()E(1=2)A(9223372036854775807)>");
}

TEST(ServerLoad, RisesLinearlyThenAlongAQuarterCircle) {
    // With capacity 1000, threshold 300 and 0.4, the bar rises linearly up to 300 (150 gives 200,
    // 300 gives 400), then bends along a quarter circle and is capped at the capacity from 991.
    const std::pair<int64_t, int64_t> cases[] = {{0, 0},     {150, 200}, {300, 400},  {600, 920},
                                                 {950, 998}, {990, 993}, {991, 1000}, {995, 1000}};
    for (const auto& [online, bar] : cases) EXPECT_EQ(ScaleServerLoad(1000, online, 300, 0.4), bar) << online;
    // Squares past 32 bits.
    EXPECT_EQ(ScaleServerLoad(200000, 150000, 300, 0.4), 196267);
    // Counts no real server sends still give a bar inside the capacity, never a fault.
    EXPECT_EQ(ScaleServerLoad(INT64_MAX / 2, INT64_MAX / 4, 300, 0.4) <= INT64_MAX / 2, true);
    // A zero threshold with nobody online gives 0, and a negative capacity is returned as it is.
    EXPECT_EQ(ScaleServerLoad(1000, 0, 0, 0.4), 0);
    EXPECT_EQ(ScaleServerLoad(-100, 50, 300, 0.4), -100);
}

TEST(Avatar, ClearAndCompare) {
    TAvatar a{{1, 2, 3, 4, 5}};
    TAvatar b = a;
    EXPECT_TRUE(SameAvatar(a, b));
    b.Layers[4] = 6;
    EXPECT_FALSE(SameAvatar(a, b));
    // SameAvatar compares layer by layer, the last one included, and ClearAvatar resets every
    // layer to the default.
    ClearAvatar(a);
    EXPECT_TRUE(SameAvatar(a, TAvatar{}));
}

using RegionSoundFolderTest = WorkingFolderTest;

TEST_F(RegionSoundFolderTest, TakesPlainEvenCodesAndFallsBack) {
    // Neither folder nor region file.
    EXPECT_EQ(RegionSoundFolder("12"), "");
    EXPECT_EQ(RegionSoundFolder(""), "");
    MakeFolder("Sound/00");
    // Codes that are empty, odd in length, "..", hold a slash or hold non-ASCII bytes fall back to
    // "00\" once that folder exists; a known code whose folder is missing falls back too.
    for (const char* code : {"", "123", "..", "1/", "\xB1\xB1"}) EXPECT_EQ(RegionSoundFolder(code), "00\\") << code;
    EXPECT_EQ(RegionSoundFolder("12"), "00\\");
    MakeFolder("Sound/12");
    EXPECT_EQ(RegionSoundFolder("12"), "12\\");
    fs::remove_all(folder.Path() + "work/Sound/12");
    // Once RegionCfg.vol exists, a plain two-character code is taken even without its folder,
    // letters included, while ".." still falls back.
    Touch("RegionCfg.vol");
    EXPECT_EQ(RegionSoundFolder("12"), "12\\");
    EXPECT_EQ(RegionSoundFolder("Ab"), "Ab\\");
    EXPECT_EQ(RegionSoundFolder(".."), "00\\");
}

using BadManListTest = WorkingFolderTest;

TEST_F(BadManListTest, ReadsAndClearsOneOwnerAtATime) {
    // A missing file reads as empty, and clearing it creates nothing.
    EXPECT_TRUE(TBadManListFile::ReadBadMans("me").empty());
    EXPECT_NO_THROW(TBadManListFile::ClearOwner("me"));
    EXPECT_FALSE(folder.Exists("tmpBadMan.vol"));

    folder.Write("tmpBadMan.vol", "[me]\r\nbob=\r\nann=\r\n[other]\r\nzed=\r\n");
    // Owner sections match without case, and names come back in file order.
    EXPECT_EQ(TBadManListFile::ReadBadMans("ME"), (std::vector<std::string>{"bob", "ann"}));
    EXPECT_TRUE(TBadManListFile::ReadBadMans("nobody").empty());

    // Another owner's section leaves the file exactly as it was.
    TBadManListFile::ClearOwner("nobody");
    EXPECT_EQ(folder.Read("tmpBadMan.vol"), "[me]\r\nbob=\r\nann=\r\n[other]\r\nzed=\r\n");

    // Clearing an owner rewrites the file without that section; clearing the last owner removes
    // the file.
    TBadManListFile::ClearOwner("me");
    ASSERT_TRUE(folder.Exists("tmpBadMan.vol"));
    EXPECT_TRUE(TBadManListFile::ReadBadMans("me").empty());
    EXPECT_EQ(TBadManListFile::ReadBadMans("other"), std::vector<std::string>{"zed"});

    TBadManListFile::ClearOwner("other");
    EXPECT_FALSE(folder.Exists("tmpBadMan.vol"));
}

TEST_F(BadManListTest, AnUnreadableFileIsNeverRewritten) {
    // A regular file whose first read fails, whatever rights the tests run with.
    const std::string path = folder.Path() + "tmpBadMan.vol";
    // The link makes the file look present while reading it fails; each helper logs one line, and
    // neither replaces the link.
    fs::create_symlink("/proc/self/mem", path);
    platform::ScopedDebugOutputCapture capture;
    EXPECT_TRUE(TBadManListFile::ReadBadMans("me").empty());
    TBadManListFile::ClearOwner("me");
    EXPECT_EQ(capture.Lines().size(), 2u);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "/proc/self/mem");
}

TEST(NewPlayerMission, ClearLeavesTheState) {
    TNewPlayerMissionData data;
    EXPECT_EQ(data.State, TNewPlayerMissionData::StateNone);
    data.CurrentTask = {"k", "d", "c", "p", "t", -1, 50, 7, 1};
    data.Prize = {"k", "c", "d", 5, 9};
    data.OwnEffect = {"e_x", 100, 3};
    data.State = TNewPlayerMissionData::StatePrizeWaiting;
    TNewPlayerMissionData copy = data;
    // ClearCurrentMission resets only the current task, keeping prize and state.
    copy.ClearCurrentMission();
    EXPECT_EQ(copy.CurrentTask, TNPMTaskData{});
    EXPECT_EQ(copy.Prize, data.Prize);
    EXPECT_EQ(copy.State, TNewPlayerMissionData::StatePrizeWaiting);
    // Clear resets task, prize and effect but leaves State as it was.
    data.Clear();
    EXPECT_EQ(data.CurrentTask, TNPMTaskData{});
    EXPECT_EQ(data.Prize, TPrizeData{});
    EXPECT_EQ(data.OwnEffect, TVisualizeEffectData{});
    EXPECT_EQ(data.State, TNewPlayerMissionData::StatePrizeWaiting);
}

}  // namespace
}  // namespace morvek
