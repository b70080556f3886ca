/*
 * Checks the sound manager against a temporary program folder holding the settings file, the
 * region table and empty sound files, with a recording player whose calls the tests read back.
 * Most tests write their files and load them with LoadSoundConfig before playing anything; the
 * settings are loaded through free functions, and TearDown frees them along with any mounted
 * packages. Voice choices go through ScriptedRandom, which answers from a queue and keeps the
 * ranges it was asked for, so each branch of a voice table can be reached on purpose. Package
 * tests serve sounds from a mounted package, and the last test drives the real player on a
 * generated wav.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "table/SoundManager.h"
#include "tests/support/RecordingBrinkel.h"
#include "tests/support/TempFolder.h"
#include "tools/PackageBuilder.h"
#include "tools/soundassets/SoundAssets.h"

namespace morvek {
namespace {

using test::RecordingBrinkel;
using test::TempFolder;

// A program folder with the settings files and empty sound files.
class SoundManagerTest : public ::testing::Test {
protected:
    // TearDown frees the sound settings, the local settings and any mounted packages, so nothing
    // carries into the next test.
    void SetUp() override { InitLocalCfg(); }
    void TearDown() override {
        FreeSoundConfig();
        FreeLocalCfg();
        UnmountPackages();
    }

    // The body goes under a [general] section; callers end their lines with CRLF.
    void Settings(const std::string& body) { folder.Write("SoundCfg.vol", "[general]\r\n" + body); }
    // Written as given, with no section, so tests can feed odd line endings.
    void Regions(const std::string& body) { folder.Write("RegionCfg.vol", body); }
    // Empty files (and their folders) below the program folder, names with "/".
    void Files(const std::vector<std::string>& names) {
        // Folders are created first, so nested names such as Sound/Man/1/1.ogg can be written
        // where no folder exists yet.
        for (const std::string& name : names) {
            std::filesystem::create_directories(std::filesystem::path(folder.Path() + name).parent_path());
            folder.Write(name, "");
        }
    }
    // The paths the player was given, below the sound folder.
    std::vector<std::string> Played() const { return brinkel.PlayedUnder(folder.Path() + "Sound/"); }

    // Declared before programFolder, whose initializer reads folder.Path(); members are built in
    // declaration order.
    TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder{folder.Path()};
    // Calls keeps each call in order, with its export name, path, type, bytes and ms.
    RecordingBrinkel brinkel;
};

// Answers the voice choices from a script and keeps the ranges it was asked for.
struct ScriptedRandom {
    // Answers are handed out front first; once the queue is empty, every draw answers 0.
    std::deque<int> Answers;
    std::vector<int> Ranges;
    // Installed for the object's life. It is declared after Answers and Ranges, so both exist
    // before the lambda can run and outlive it.
    ScopedSoundRandom scope{[this](int range) {
        Ranges.push_back(range);
        const int answer = Answers.empty() ? 0 : Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        return answer;
    }};
};

// The type comes from the extension of the last path part, in any letter case: wav 1, ogg 2, mp3
// 3, mid or midi 4, anything else 0. So dir.wav\file gives 0, because the .wav belongs to the
// folder.
TEST(SoundTypeTest, FromTheExtensionInAnyCase) {
    const std::pair<const char*, int32_t> cases[] = {
        {"a.WAV", 1},  {"a.wav", 1}, {"b\\c.OGG", 2},    {"x.Mp3", 3},         {"t.MID", 4}, {"t.midi", 4},
        {"t.MiDi", 4}, {"n.txt", 0}, {"noextension", 0}, {"dir.wav\\file", 0}, {"", 0}};
    for (const auto& [name, type] : cases) EXPECT_EQ(TBrinkel::GetSoundType(name), type) << name;
}

TEST_F(SoundManagerTest, RegionTableLinesAreTrimmedAndLinesWithoutEqualsSkipped) {
    Regions(" 44 = gd\\ \r\nno equals here\n4401=sz\\\r=empty\\\r\n*=pt\\");
    LoadSoundConfig();
    TSoundManager manager;
    const std::string sound = folder.Path() + "Sound\\";
    // Neither 4499 nor 449 is in the table, so 44 matches and gives gd.
    EXPECT_EQ(manager.ResolveRegionFolder(sound, "4499\\"), sound + "gd\\");
    // 4401 matches exactly, before any shorter key is tried.
    EXPECT_EQ(manager.ResolveRegionFolder(sound, "4401\\"), sound + "sz\\");
    // The empty key is the last one looked up before "*".
    EXPECT_EQ(manager.ResolveRegionFolder(sound, "77\\"), sound + "empty\\");
}

// For region 4403 the order is: the region folder on disk, then the table keys 4403, 440, 44, 4,
// the empty key and *. If none of them matches, the sound folder itself is returned.
TEST_F(SoundManagerTest, RegionFolderOnDiskThenEachShorterKeyThenTheFallback) {
    const std::string sound = folder.Path() + "Sound\\";
    struct Case {
        const char* regions;
        bool folderOnDisk;
        const char* expected;
    };
    const Case cases[] = {
        {"4403=a\\\r\n", true, "4403\\"},  // the folder itself beats the table
        {"4403=a\\\r\n440=b\\\r\n", false, "a\\"},
        {"440=b\\\r\n44=c\\\r\n", false, "b\\"},
        {"44=c\\\r\n4=d\\\r\n", false, "c\\"},
        {"4=d\\\r\n=e\\\r\n", false, "d\\"},
        {"=e\\\r\n*=f\\\r\n", false, "e\\"},
        {"*=f\\\r\n", false, "f\\"},
        {"9=x\\\r\n", false, ""},  // no hit and no "*": the sound folder
        {"", false, ""},
    };
    // Each case starts with no Sound folder and reloads the settings, so only its own table and
    // folder count.
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder.Path() + "Sound");
        if (c.folderOnDisk) Files({"Sound/4403/keep.ogg"});
        Regions(c.regions);
        LoadSoundConfig();
        TSoundManager manager;
        EXPECT_EQ(manager.ResolveRegionFolder(sound, "4403\\"), sound + c.expected) << c.regions;
    }
    // The table is freed and its file removed before loading again, so the next lookup sees no
    // table at all.
    FreeSoundConfig();
    std::filesystem::remove(folder.Path() + "RegionCfg.vol");
    LoadSoundConfig();  // a missing region table is an empty one
    EXPECT_EQ(TSoundManager().ResolveRegionFolder(sound, "4403\\"), sound);
}

TEST_F(SoundManagerTest, ARegionFolderThatIsNoPlainCodeIsNeverProbed) {
    Files({"Sound/a/x.ogg", "Sound/a/b/x.ogg"});
    Regions("*=pt\\\r\n");
    LoadSoundConfig();
    TSoundManager manager;
    const std::string sound = folder.Path() + "Sound\\";
    for (const char* region : {"..\\", "a\\b\\", "a", "a/", "..", "\\"}) {
        // A fresh capture for each region, so each count holds only that lookup's lines.
        platform::ScopedDebugOutputCapture capture;
        EXPECT_EQ(manager.ResolveRegionFolder(sound, region), sound + "pt\\") << region;
        EXPECT_EQ(capture.Lines().size(), 1u) << region;
    }
    platform::ScopedDebugOutputCapture capture;
    EXPECT_EQ(manager.ResolveRegionFolder(sound, "a\\"), sound + "a\\");
    EXPECT_TRUE(capture.Lines().empty());
}

// Where a sound exists in several formats, mp3 wins over wav and wav over mid. A key with no
// matching file plays nothing, and so does a missing key.
TEST_F(SoundManagerTest, NamedSoundsTryTheExtensionsInOrder) {
    Settings("Sound=Sound\\\r\nGameStart=fx\\start\r\nLose=fx\\lose\r\nVictory=fx\\none\r\n");
    Files({"Sound/fx/start.wav", "Sound/fx/start.mp3", "Sound/fx/lose.mid", "Sound/fx/lose.wav"});
    LoadSoundConfig();
    TSoundManager manager;
    manager.PlayGameStart();
    manager.PlayLose();
    manager.PlayVictory();         // no file: nothing, no error
    manager.PlayAlarmClock(3000);  // no key: the sound folder and an extension only
    EXPECT_EQ(Played(), (std::vector<std::string>{"fx/start.mp3", "fx/lose.wav"}));
    // Index 0 is the call made when the manager was built, so index 1 is fx/start.mp3, of type 3.
    ASSERT_EQ(brinkel.Calls.size(), 3u);
    EXPECT_EQ(brinkel.Calls[1].Export, "play_by_name");
    EXPECT_EQ(brinkel.Calls[1].Type, 3);
}

// Each event reads its own settings key and uses a one-shot, looping or timed looping export, and
// the timed ones pass their ms. PlayWinnerVoice picks vnan for 1 and vn for both 0 and 255.
TEST_F(SoundManagerTest, EventsUseTheirKeysAndKinds) {
    struct Case {
        std::function<void(TSoundManager&)> event;
        const char* key;
        const char* exportName;
        int32_t ms;
    };
    const Case cases[] = {
        {[](TSoundManager& m) { m.PlayHallMusic1(); }, "DaTing1", "loop_play_by_name", 0},
        {[](TSoundManager& m) { m.PlayHallMusic2(); }, "DaTing2", "loop_play_by_name", 0},
        {[](TSoundManager& m) { m.PlayWaitingMusic(); }, "Waitting", "loop_play_by_name", 0},
        {[](TSoundManager& m) { m.PlaySomeoneStart(); }, "SomeOneStart", "play_by_name", 0},
        {[](TSoundManager& m) { m.LoopSeizePai(); }, "SeizePai", "loop_play_by_name", 0},
        {[](TSoundManager& m) { m.PlayAlarmClock(4000); }, "WarmClock", "loop_play_by_name_by_time", 4000},
        {[](TSoundManager& m) { m.PlayMoney(1500); }, "Money", "loop_play_by_name_by_time", 1500},
        {[](TSoundManager& m) { m.PlayFenMove(); }, "fenmove", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayTaskFrame(); }, "tpkuang", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayTaskResult(true); }, "complete", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayTaskResult(false); }, "fall", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayScroll(); }, "juanzhou", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayWinnerVoice(1); }, "vnan", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayWinnerVoice(0); }, "vn", "play_by_name", 0},
        {[](TSoundManager& m) { m.PlayWinnerVoice(255); }, "vn", "play_by_name", 0},
    };
    // Each key maps to a .ogg file of the same name in the sound folder, so the expected path and
    // type 2 follow from the key.
    std::string settings = "Sound=Sound\\\r\n";
    for (const Case& c : cases) {
        settings += std::string(c.key) + "=" + c.key + "\r\n";
        Files({std::string("Sound/") + c.key + ".ogg"});
    }
    Settings(settings);
    LoadSoundConfig();
    TSoundManager manager;
    for (const Case& c : cases) {
        // Cleared before each event, so the construction call and earlier plays are not counted.
        brinkel.Calls.clear();
        c.event(manager);
        ASSERT_EQ(brinkel.Calls.size(), 1u) << c.key;
        EXPECT_EQ(brinkel.Calls[0].Export, c.exportName) << c.key;
        EXPECT_EQ(brinkel.Calls[0].Path, folder.Path() + "Sound/" + c.key + ".ogg");
        EXPECT_EQ(brinkel.Calls[0].Type, 2);
        EXPECT_EQ(brinkel.Calls[0].Ms, c.ms) << c.key;
    }
}

// Every voice file exists under the sound folder; sex 255 and no region table put voices directly
// into it.
class VoiceTest : public SoundManagerTest {
protected:
    void SetUp() override {
        SoundManagerTest::SetUp();
        Settings("Sound=Sound\\\r\nMan=Man\\\r\nWoman=Woman\\\r\nXianHua=xh\\\r\n");
        std::vector<std::string> names;
        // Files 0 to 25 in each voice folder and 0 to 103 in xh, so any index the tables pick
        // finds a file.
        for (const char* folderName :
             {"1", "2", "3", "4", "6", "7", "GuoPai", "LiangPai", "baopai", "qita", "wen", "xh"})
            for (int n = 0; n <= (folderName[0] == 'x' ? 103 : 25); ++n)
                names.push_back(std::string("Sound/") + folderName + "/" + std::to_string(n) + ".ogg");
        names.push_back("Sound/wen/.ogg");  // what the bare "wen\" name finds
        // Only card voice 1/1 exists under Man and Woman, which is enough for the sex checks.
        names.push_back("Sound/Man/1/1.ogg");
        names.push_back("Sound/Woman/1/1.ogg");
        Files(names);
        LoadSoundConfig();
    }

    // The voice an event plays with the random answers given, or "" when it plays none.
    std::string Voice(const std::function<void(TSoundManager&)>& event, std::deque<int> answers = {}) {
        // The random scope lasts only for this call, and any unused answers go with it.
        ScriptedRandom random;
        random.Answers = std::move(answers);
        brinkel.Calls.clear();
        event(manager);
        const std::vector<std::string> played = Played();
        EXPECT_LE(played.size(), 1u);
        // Cuts the four characters of .ogg, so 1/1.ogg comes back as 1/1.
        return played.empty() ? "" : played[0].substr(0, played[0].size() - 4);
    }

    TSoundManager manager;
};

// Zero or fewer cards play nothing. One card picks 1/1, 1/2 or 1/3 by its jokers; larger counts
// use a fixed voice when jokers are involved and otherwise draw among the folder's files. Five
// cards share folder 4, and counts above 7 stay in folder 7: 8 gives 7/3 and 9 gives 7/4.
TEST_F(VoiceTest, CardsPlayedByCountAndJokers) {
    struct Case {
        int32_t count;
        bool firstIsJoker;
        bool hasBigJoker;
        std::deque<int> answers;
        const char* voice;
    };
    const Case cases[] = {
        {0, false, false, {}, ""},     {-3, false, false, {}, ""},    {1, false, false, {}, "1/1"},
        {1, true, false, {}, "1/2"},   {1, true, true, {}, "1/3"},    {2, true, true, {}, "2/1"},
        {2, false, false, {0}, "2/2"}, {2, false, false, {1}, "2/3"}, {3, true, false, {}, "3/3"},
        {3, false, false, {0}, "3/1"}, {3, false, false, {1}, "3/2"}, {3, false, false, {2}, "3/4"},
        {4, true, false, {}, "4/1"},   {5, false, false, {1}, "4/3"}, {4, false, false, {0}, "4/2"},
        {6, true, true, {}, "6/1"},    {7, false, false, {0}, "7/1"}, {7, false, false, {1}, "7/2"},
        {8, false, false, {}, "7/3"},  {9, false, false, {}, "7/4"},  {12, true, false, {}, "7/7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Voice([&](TSoundManager& m) { m.PlayCardsVoice(255, "", c.count, c.firstIsJoker, c.hasBigJoker); },
                        c.answers),
                  c.voice)
            << c.count << " " << c.firstIsJoker << c.hasBigJoker;
}

// The cards-left voices fit 15 minus the count held between 1 and 11: 0 and 1 give 14, 5 gives 10,
// and 11 and 40 give 4. The dun voice is the count plus one, and the chat keyword voice is 21 plus
// the draw.
TEST_F(VoiceTest, FixedAndCountedVoices) {
    struct Case {
        std::function<void(TSoundManager&)> event;
        std::deque<int> answers;
        const char* voice;
    };
    const Case cases[] = {
        {[](TSoundManager& m) { m.PlayCardsLeftVoice(255, 0, ""); }, {}, "baopai/14"},
        {[](TSoundManager& m) { m.PlayCardsLeftVoice(255, 1, ""); }, {}, "baopai/14"},
        {[](TSoundManager& m) { m.PlayCardsLeftVoice(255, 5, ""); }, {}, "baopai/10"},
        {[](TSoundManager& m) { m.PlayCardsLeftVoice(255, 11, ""); }, {}, "baopai/4"},
        {[](TSoundManager& m) { m.PlayCardsLeftVoice(255, 40, ""); }, {}, "baopai/4"},
        {[](TSoundManager& m) { m.PlayCardsLeftAnyVoice(255, ""); }, {2}, "baopai/3"},
        {[](TSoundManager& m) { m.PlayDunVoice(255, "", 0); }, {}, "7/1"},
        {[](TSoundManager& m) { m.PlayDunVoice(255, "", 5); }, {}, "7/6"},
        {[](TSoundManager& m) { m.PlayLiangPaiAskVoice(255, ""); }, {}, "LiangPai/1"},
        {[](TSoundManager& m) { m.PlayLiangPaiAnswerVoice(255, true, ""); }, {}, "LiangPai/2"},
        {[](TSoundManager& m) { m.PlayLiangPaiAnswerVoice(255, false, ""); }, {}, "LiangPai/4"},
        {[](TSoundManager& m) { m.PlayLiangPaiShowVoice(255, ""); }, {}, "LiangPai/3"},
        {[](TSoundManager& m) { m.PlayOtherVoice1(255, ""); }, {}, "qita/1"},
        {[](TSoundManager& m) { m.PlayOtherVoice2(255, ""); }, {}, "qita/2"},
        {[](TSoundManager& m) { m.PlayOtherVoice3(255, ""); }, {}, "qita/3"},
        {[](TSoundManager& m) { m.PlayOtherVoice4(255, ""); }, {}, "qita/4"},
        {[](TSoundManager& m) { m.PlayPassVoice(255, ""); }, {0}, "GuoPai/1"},
        {[](TSoundManager& m) { m.PlayPassVoice(0, ""); }, {1}, "Woman/GuoPai/3"},
        {[](TSoundManager& m) { m.PlayPassVoice(1, ""); }, {1}, "Man/GuoPai/2"},
        {[](TSoundManager& m) { m.PlayChatKeywordVoice(255, ""); }, {0}, "xh/21"},
        {[](TSoundManager& m) { m.PlayChatKeywordVoice(255, ""); }, {2}, "xh/23"},
    };
    // Only Woman/GuoPai/3 and Man/GuoPai/2 exist, and those are the files the two sexed pass cases
    // expect.
    std::filesystem::create_directories(folder.Path() + "Sound/Woman/GuoPai");
    std::filesystem::create_directories(folder.Path() + "Sound/Man/GuoPai");
    Files({"Sound/Woman/GuoPai/3.ogg", "Sound/Man/GuoPai/2.ogg"});
    for (const Case& c : cases) EXPECT_EQ(Voice(c.event, c.answers), c.voice);
}

TEST_F(VoiceTest, QuickQuestionsAndAnswers) {
    const int questions[] = {10, 3, 9, 8, 7, 4, 5, 6, 25, 23};
    for (int item = 0; item < 10; ++item)
        EXPECT_EQ(Voice([&](TSoundManager& m) { m.PlayQuestionVoice(255, "", item); }, {0}),
                  "wen/" + std::to_string(questions[item]));
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayQuestionVoice(255, "", 0); }, {1}), "wen/11");
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayQuestionVoice(255, "", 9); }, {1}), "wen/24");
    const int answers[] = {22, 19, 18, 17, 16, 15, 14, 12, 13, 20, 21};
    for (int item = 0; item < 11; ++item)
        EXPECT_EQ(Voice([&](TSoundManager& m) { m.PlayAnswerVoice(255, "", item); }),
                  "wen/" + std::to_string(answers[item]));
    for (int item : {-1, 10, 12})
        EXPECT_EQ(Voice([&](TSoundManager& m) { m.PlayQuestionVoice(255, "", item); }), "wen/");
    for (int item : {-1, 11, 12}) EXPECT_EQ(Voice([&](TSoundManager& m) { m.PlayAnswerVoice(255, "", item); }), "wen/");
}

// Small talk draws a group from 10, then a voice within the group's size. The xh number is (group
// + 1) * 10 + pick + 1, so group 9 with pick 2 gives 103, and the group sizes sum to the 26 voices
// listed.
TEST_F(VoiceTest, SmallTalkReachesExactlyTheTableOfVoices) {
    const std::vector<int> expected = {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42,  43,  44,
                                       51, 52, 53, 61, 71, 72, 81, 82, 91, 92, 101, 102, 103};
    std::vector<int> reached;
    for (int group = 0; group < 10; ++group) {
        for (int pick = 0; pick < 4; ++pick) {
            ScriptedRandom random;
            random.Answers = {group, pick};
            brinkel.Calls.clear();
            manager.PlaySmallTalkVoice(255, "");
            ASSERT_EQ(random.Ranges.size(), 2u);
            EXPECT_EQ(random.Ranges[0], 10);
            if (pick >= random.Ranges[1]) continue;  // the script asked beyond the group
            const std::string voice = Played().at(0);
            // xh/101.ogg has 10 characters, so substr(3, 3) keeps 101.
            reached.push_back(std::stoi(voice.substr(3, voice.size() - 7)));
        }
    }
    EXPECT_EQ(reached, expected);
}

// Sex 1 picks Man, 0 picks Woman, and 255 or any other value, such as 7, picks the base folder.
TEST_F(VoiceTest, SexPicksTheVoiceFolder) {
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(1, "", 1, false, false); }), "Man/1/1");
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(0, "", 1, false, false); }), "Woman/1/1");
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(255, "", 1, false, false); }), "1/1");
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(7, "", 1, false, false); }), "1/1");
}

TEST_F(VoiceTest, VoicesComeFromTheRegionFolder) {
    Files({"Sound/4403/1/1.ogg", "Sound/gd/1/1.ogg"});
    // Freed and reloaded, so the new region table is read.
    FreeSoundConfig();
    Regions("44=gd\\\r\n");
    LoadSoundConfig();
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(255, "4403\\", 1, false, false); }), "4403/1/1");
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(255, "4499\\", 1, false, false); }), "gd/1/1");
    EXPECT_EQ(Voice([](TSoundManager& m) { m.PlayCardsVoice(255, "..\\", 1, false, false); }), "1/1");
}

// The off switch is shared by every manager. While it is on, no play starts, but StopAll still
// reaches the player; turning it off again lets sounds play.
TEST_F(SoundManagerTest, SwitchOffStartsNothingButLeavesARunningLoop) {
    Settings("Sound=Sound\\\r\nDaTing1=hall\r\nGameStart=start\r\nXianHua=xh\\\r\n");
    Files({"Sound/hall.ogg", "Sound/start.ogg", "Sound/1/1.ogg"});
    LoadSoundConfig();
    TSoundManager manager;
    manager.PlayHallMusic1();
    manager.SetSoundOff(true);
    EXPECT_TRUE(manager.IsSoundOff());
    EXPECT_TRUE(TSoundManager().IsSoundOff());  // one switch for every manager
    brinkel.Calls.clear();
    manager.PlayGameStart();
    manager.PlayHallMusic1();
    manager.PlayCardsVoice(255, "", 1, false, false);
    manager.PlayAlarmClock(100);
    EXPECT_TRUE(brinkel.Played().empty());
    manager.StopAll();
    ASSERT_EQ(brinkel.Calls.size(), 1u);
    EXPECT_EQ(brinkel.Calls[0].Export, "stop_all");
    manager.SetSoundOff(false);
    manager.PlayGameStart();
    EXPECT_EQ(Played(), (std::vector<std::string>{"start.ogg"}));
}

// Package entries match paths under the sound folder whatever the case of the folder name, so
// sound\start.ogg serves Sound\start.ogg. A package-only sound goes to the player as a source with
// its bytes, through play, loop_play or loop_play_by_time; a file that is also on disk goes by
// name.
TEST_F(SoundManagerTest, APackageOnlySoundGoesAsASourceAndIsClosedOnce) {
    Settings("Sound=Sound\\\r\nGameStart=start\r\nDaTing1=hall\r\nMoney=money\r\nLose=lose\r\n");
    WritePackageFile(folder.Path() + "sound.pak", {{"sound\\start.ogg", "START"},
                                                   {"sound\\hall.wav", "HALL"},
                                                   {"sound\\money.mp3", "MONEY"},
                                                   {"sound\\lose.ogg", "PACKED"}});
    MountPackage(folder.Path() + "sound.pak");
    Files({"Sound/lose.ogg"});  // on disk as well: the disk file goes by name
    LoadSoundConfig();
    {
        TSoundManager manager;
        manager.PlayGameStart();
        manager.PlayHallMusic1();
        manager.PlayMoney(700);
        manager.PlayLose();
        // Five calls: the construction call and four plays.
        ASSERT_EQ(brinkel.Calls.size(), 5u);
        EXPECT_EQ(brinkel.Calls[1].Export, "play");
        EXPECT_EQ(brinkel.Calls[1].Path, folder.Path() + "Sound\\start.ogg");
        EXPECT_EQ(brinkel.Calls[1].Bytes, "START");
        EXPECT_EQ(brinkel.Calls[1].Type, 2);
        EXPECT_EQ(brinkel.Calls[2].Export, "loop_play");
        EXPECT_EQ(brinkel.Calls[2].Path, folder.Path() + "Sound\\hall.wav");
        EXPECT_EQ(brinkel.Calls[2].Bytes, "HALL");
        EXPECT_EQ(brinkel.Calls[2].Type, 1);
        EXPECT_EQ(brinkel.Calls[3].Export, "loop_play_by_time");
        EXPECT_EQ(brinkel.Calls[3].Path, folder.Path() + "Sound\\money.mp3");
        EXPECT_EQ(brinkel.Calls[3].Bytes, "MONEY");
        EXPECT_EQ(brinkel.Calls[3].Ms, 700);
        EXPECT_EQ(brinkel.Calls[4].Export, "play_by_name");
        EXPECT_EQ(brinkel.Calls[4].Path, folder.Path() + "Sound/lose.ogg");
        // Only the one-shot source is closed while the manager lives; the two looping sources stay
        // open until the manager is gone, making three closes.
        EXPECT_EQ(brinkel.Closes, 1);  // the loops are still playing
    }
    EXPECT_EQ(brinkel.Closes, 3);  // the player's end closed them
}

// A source is made only for a mounted entry, and reads are clipped to the entry's end. From offset
// 7, asking for 4 bytes gives the 3 that remain; offsets at the end or below zero give a length of
// 0.
TEST_F(SoundManagerTest, PackageSourceReadsItsEntryAtAnyOffset) {
    WritePackageFile(folder.Path() + "p.pak", {{"sound\\a.ogg", "0123456789"}});
    MountPackage(folder.Path() + "p.pak");
    EXPECT_EQ(MakePackageSource(folder.Path() + "Sound\\missing.ogg").Context, nullptr);
    BrinkelSource source = MakePackageSource(folder.Path() + "Sound\\a.ogg");
    ASSERT_NE(source.Context, nullptr);
    EXPECT_EQ(PackageSourceEntry(source), folder.Path() + "Sound\\a.ogg");
    // An empty source has no entry name.
    EXPECT_EQ(PackageSourceEntry(BrinkelSource{}), "");
    EXPECT_EQ(source.GetSize(source.Context), 10);
    int32_t length = 4;
    const char* data = static_cast<const char*>(source.ReadPtr(source.Context, 7, &length));
    EXPECT_EQ(std::string(data, length), "789");
    char buffer[8] = {};
    length = 8;
    // From offset 2, 8 bytes reach exactly the end, so all 8 are read.
    source.ReadInto(source.Context, buffer, 2, &length);
    EXPECT_EQ(std::string(buffer, length), "23456789");
    length = 5;
    source.ReadInto(source.Context, buffer, 10, &length);
    EXPECT_EQ(length, 0);
    length = 5;
    source.ReadInto(source.Context, buffer, -1, &length);
    EXPECT_EQ(length, 0);
    // Closed here because no player ever took the source.
    source.Close(source.Context);
}

// The sound and music managers are separate globals made on first Get. Each one is deleted only
// once, so the second FreeMusicManager adds no delete.
TEST_F(SoundManagerTest, GlobalManagersAreMadeOnFirstUseAndFreed) {
    TSoundManager* sound = GetSoundManager();
    EXPECT_EQ(GetSoundManager(), sound);
    TSoundManager* music = GetMusicManager();
    EXPECT_NE(music, sound);
    FreeSoundManager();
    FreeMusicManager();
    FreeMusicManager();
    size_t deletes = 0;
    for (const auto& call : brinkel.Calls) deletes += call.Export == "delete";
    EXPECT_EQ(deletes, 2u);
    // The first recorded call is the construction from the first Get.
    EXPECT_EQ(brinkel.Calls.front().Export, "new");
}

// Uses the real player: a generated wav plays with a positive result, and a missing file returns
// 0.
TEST(RealBrinkelTest, PlaysATinyWavByName) {
    TempFolder folder;
    const std::string path = folder.Path() + "tone.wav";
    soundassets::WriteFile(path, soundassets::MakeWav(soundassets::PcmSpec(1, 8000, 16), soundassets::Pcm16(500, 80)));
    TBrinkel brinkel;
    EXPECT_GT(brinkel.Play(path), 0);
    EXPECT_EQ(brinkel.Play(folder.Path() + "missing.wav"), 0);
    brinkel.StopAll();
}

}  // namespace
}  // namespace morvek
