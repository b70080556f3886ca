/*
 * Covers settings loading and saving: LocalCfg user settings, GamePublic frame rate and screen
 * size, LoaderCfg, and the ini helpers. Each test runs in a fresh TempFolder set as the program
 * folder, with the local time fixed through ScopedLocalNow. Init loads LocalCfg before GamePublic
 * and TearDown frees them in reverse; tests that loop over cases call TearDown themselves, so each
 * Init reads the files just written. LocalCfg files use the "[general]" section and LoaderCfg
 * files "[General]", and a Q_-prefixed file is read instead of the plain one when present.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Convert.h"
#include "foundation/GamePublic.h"
#include "foundation/LoaderCfg.h"
#include "foundation/LocalCfg.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::TempFolder;

// Members initialize in order: the folder first, then the program-folder scope that uses its path,
// then the fixed clock.
class SettingsTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreeGamePublic();
        FreeLocalCfg();
    }
    void Init() {
        InitLocalCfg();
        InitGamePublic();
    }
    // Prepends the section header with a CRLF line ending.
    void WriteLocal(const std::string& body) { folder.Write("LocalCfg.vol", "[general]\r\n" + body); }

    TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder{folder.Path()};
    // The time every defaulted or saved LastLeaveServerDateTime takes.
    ScopedLocalNow now{MakeLocalTime(2013, 5, 7, 8, 9, 10)};
};

TEST_F(SettingsTest, WithoutFilesEveryKeyTakesItsDefault) {
    Init();
    const TLocalCfg& v = LocalCfg();
    EXPECT_EQ(GamePublic().FrameRate, 60);
    EXPECT_EQ(GamePublic().ScreenWidth, 0);
    EXPECT_EQ(GamePublic().ScreenHeight, 0);
    EXPECT_EQ(v.HostPort, 3000);
    // BindEmialHint is checked under its name as spelled.
    EXPECT_TRUE(v.IsFirstRun && v.IsOnlyOne && v.PropCityHint && v.BindEmialHint);
    EXPECT_FALSE(v.IsFullScreen || v.IsWriteDebugLog || v.IsWriteReplayFile);
    EXPECT_EQ(v.LastLoginServerDelayTime, 300);
    EXPECT_EQ(v.RNHostPort, 3000);
    // A missing leave time defaults to the fixed clock, formatted as year-month-day then
    // hours:minutes:seconds.
    EXPECT_EQ(v.LastLeaveServerDateTime, "2013-05-07 08:09:10");
    EXPECT_EQ(v.RefreshServerInterval, "0");
    EXPECT_FALSE(IsVoiceClosed());
    // Reading defaults does not create LocalCfg.vol, but Init does write LoaderCfg.vol with the
    // program version.
    EXPECT_FALSE(folder.Exists("LocalCfg.vol"));
    EXPECT_EQ(folder.Read("LoaderCfg.vol"), "[General]\r\nProgramVersion=1.12\r\n");
}

TEST_F(SettingsTest, FrameRateLimits) {
    // fps above 1000 becomes 1000, zero or negative becomes 35, anything else is kept; a missing
    // key gives 60 instead.
    const std::pair<const char*, int> cases[] = {{"5000", 1000}, {"1000", 1000}, {"0", 35}, {"-3", 35}, {"75", 75}};
    for (const auto& [fps, rate] : cases) {
        WriteLocal(std::string("fps=") + fps + "\r\nScreenWidth=1024\r\nScreenHeight=768\r\n");
        Init();
        EXPECT_EQ(GamePublic().FrameRate, rate) << fps;
        EXPECT_EQ(GamePublic().ScreenWidth, 1024);
        EXPECT_EQ(GamePublic().ScreenHeight, 768);
        // Frees the settings so the next Init reads the newly written file.
        TearDown();
    }
}

// A value that is not an integer costs only its own key: it takes that key's default, with one
// debug line, and every later key is read as written.
TEST_F(SettingsTest, ANonIntegerValueTakesItsKeysDefaultAndTheReadingGoesOn) {
    const struct {
        const char* Body;
        const char* Line;
    } cases[] = {
        {"IsWriteDebugLog=yes\r\nIsWriteReplayFile=1\r\nfps=50\r\nLoginWebURL=w\r\n"
         "LastLoginServerDelayTime=9\r\nRNHostPort=4000\r\nBet1=5\r\nBet8=7\r\n",
         "LocalCfg: \"IsWriteDebugLog\" takes its default 0: 'yes' is not a valid integer value"},
        {"IsWriteDebugLog=0\r\nIsWriteReplayFile=1\r\nfps=\r\nLoginWebURL=w\r\nLastLoginServerDelayTime=9\r\n"
         "RNHostPort=4000\r\nBet1=5\r\nBet8=7\r\n",
         "LocalCfg: \"fps\" takes its default 60: '' is not a valid integer value"},
        {"IsWriteDebugLog=0\r\nIsWriteReplayFile=1\r\nfps=50\r\nLoginWebURL=w\r\nLastLoginServerDelayTime=9\r\n"
         "RNHostPort=4000\r\nBet1=x5\r\nBet8=7\r\n",
         "LocalCfg: \"Bet1\" takes its default 0: 'x5' is not a valid integer value"},
    };
    // Each case spoils one key; the others, before and after it, must still read as written, and
    // the one debug line is the only output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        platform::ScopedDebugOutputCapture capture;
        WriteLocal(c.Body);
        Init();
        const TLocalCfg& v = LocalCfg();
        EXPECT_FALSE(v.IsWriteDebugLog);
        EXPECT_TRUE(v.IsWriteReplayFile);
        EXPECT_EQ(v.LoginWebURL, "w");
        EXPECT_EQ(v.LastLoginServerDelayTime, 9);
        EXPECT_EQ(v.RNHostPort, 4000);
        // Bet8 lands in Bet[7]: the keys count from 1 and the array from 0.
        EXPECT_EQ(v.Bet[7], 7);
        EXPECT_EQ(v.LastLeaveServerDateTime, "2013-05-07 08:09:10");
        EXPECT_EQ(capture.Lines(), std::vector<std::string>{c.Line});
        TearDown();
    }
    WriteLocal(
        "UserName=u\r\nHostPort=abc\r\nBankURL=b\r\nScreenWidth=1024\r\nIsFullScreen=on\r\nIsCNCServer=yes\r\n"
        "IsFirstRun=1\r\nfps=-\r\n");
    Init();
    const TLocalCfg& v = LocalCfg();
    EXPECT_EQ(v.UserName, "u");
    // "abc" gives HostPort its default 3000.
    EXPECT_EQ(v.HostPort, 3000);
    EXPECT_EQ(v.BankURL, "b");
    // "on" and "yes" are not integers, so both flags take their default false.
    EXPECT_FALSE(v.IsFullScreen || v.IsCNCServer);
    EXPECT_TRUE(v.IsFirstRun);
    // "-" fails to parse and takes the default 60, not the 35 a parsed non-positive value would
    // get.
    EXPECT_EQ(GamePublic().FrameRate, 60);
    EXPECT_EQ(GamePublic().ScreenWidth, 1024);
}

TEST_F(SettingsTest, DefaultsFromOtherKeysAndLenientKeys) {
    WriteLocal(
        "HomePageURL=http://h/\r\nForumURL=f\r\nRNHostPort=x\r\nLastLoginServerDelayTime=y\r\n"
        "LastLeaveServerDateTime=  \r\nPropCityHint=01\r\nBet8=-2\r\n");
    folder.Write("Q_PropaqatorCfg.vol", "[general]\r\nPropaqator_Id=P7\r\n");
    Init();
    const TLocalCfg& v = LocalCfg();
    // With no CACURL key, CACURL takes the HomePageURL value.
    EXPECT_EQ(v.CACURL, "http://h/");
    EXPECT_EQ(v.ForumURL, "f");
    EXPECT_EQ(v.RNHostPort, 3000);
    EXPECT_EQ(v.LastLoginServerDelayTime, 300);
    // A blank value also takes the fixed-clock default.
    EXPECT_EQ(v.LastLeaveServerDateTime, "2013-05-07 08:09:10");
    // "01" reads as false, though PropCityHint defaults to true.
    EXPECT_FALSE(v.PropCityHint);
    // A negative bet is kept.
    EXPECT_EQ(v.Bet[7], -2);
    // Propaqator_Id comes from its own Q_PropaqatorCfg.vol file.
    EXPECT_EQ(v.Propaqator_Id, "P7");
    // The repair is in memory only.
    EXPECT_EQ(folder.Read("LocalCfg.vol").find("2013"), std::string::npos);
}

// A mistyped size or update switch is no start-up error: that key's default, as for a missing key,
// with one debug line; the values read after it keep theirs.
TEST_F(SettingsTest, MistypedSizeAndAutoUpdateTextsTakeTheirDefaults) {
    WriteLocal("ScreenWidth=1024px\r\nScreenHeight=768p\r\nfps=30\r\n");
    folder.Write("LoaderCfg.vol", "[General]\r\nIsAutoUpdate=on\r\nProgramLogo=logo\r\n");
    platform::ScopedDebugOutputCapture log;
    InitLocalCfg();
    InitGamePublic();
    // "1024px" is refused whole, so the width stays at its default 0 instead of taking the leading
    // digits.
    EXPECT_EQ(GamePublic().ScreenWidth, 0);
    EXPECT_EQ(GamePublic().ScreenHeight, 0);
    EXPECT_EQ(GamePublic().FrameRate, 30);
    EXPECT_FALSE(LoaderCfg().IsAutoUpdate);
    EXPECT_EQ(LoaderCfg().ProgramLogo, "logo");
    // The loader-file line is logged before the two screen-size lines, though InitLocalCfg runs
    // first.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "LoaderCfg: \"IsAutoUpdate\" takes its default 0: 'on' is not a valid integer value",
                               "LocalCfg: \"ScreenWidth\" takes its default 0: '1024px' is not a valid integer value",
                               "LocalCfg: \"ScreenHeight\" takes its default 0: '768p' is not a valid integer value"}));
}

TEST_F(SettingsTest, QFilesArePreferred) {
    WriteLocal("UserName=plain\r\n");
    folder.Write("Q_LocalCfg.vol", "[general]\r\nUserName=q\r\n");
    // LF line endings and a leading comment line; Init must keep both when it rewrites the
    // version.
    const std::string loader = "; keep\n[General]\nProgramName=\xC3\xFB\nProgramVersion=1.00\nIsAutoUpdate=1\n";
    folder.Write("LoaderCfg.vol", "[General]\r\nProgramName=plain\r\n");
    folder.Write("Q_LoaderCfg.vol", loader);
    Init();
    // The Q_ file is read and the plain one ignored.
    EXPECT_EQ(LocalCfg().UserName, "q");
    EXPECT_EQ(LoaderCfg().ProgramName, "\xC3\xFB");
    EXPECT_EQ(LoaderCfg().ProgramVersion, "1.00");
    EXPECT_TRUE(LoaderCfg().IsAutoUpdate);
    SaveUserName("new");
    // Saving goes only to the Q_ file; the plain LocalCfg.vol is untouched.
    EXPECT_EQ(folder.Read("LocalCfg.vol"), "[general]\r\nUserName=plain\r\n");
    EXPECT_EQ(folder.Read("Q_LocalCfg.vol"), "[general]\r\nUserName=new\r\n");
    // Init changed only the version line, keeping the comment, the LF endings and the other keys.
    EXPECT_EQ(folder.Read("Q_LoaderCfg.vol"),
              "; keep\n[General]\nProgramName=\xC3\xFB\nProgramVersion=1.12\nIsAutoUpdate=1\n");
    EXPECT_EQ(folder.Read("LoaderCfg.vol"), "[General]\r\nProgramName=plain\r\n");
}

TEST_F(SettingsTest, WritersWriteOnlyChanges) {
    const std::string original =
        "[general]\nUserName=alice\nLastLoginServerName=S1\nLastLoginServerUserName=alice\n"
        "LastLeaveServerDateTime=2013-05-07 08:09:10\n";
    folder.Write("LocalCfg.vol", original);
    Init();
    const std::string before = folder.Read("LocalCfg.vol");
    SaveUserName("alice");
    SaveLastLoginServer("S1");
    SaveLastLeaveServerTime();
    SaveIsFullScreen(false);
    // Saves that match what is stored leave the file byte for byte the same.
    EXPECT_EQ(folder.Read("LocalCfg.vol"), before);

    LocalCfg().UserName = "bob";
    // The stored server user name comes from the in-memory UserName "bob", while the file's
    // UserName line stays "alice".
    SaveLastLoginServer("S1");
    EXPECT_EQ(folder.Read("LocalCfg.vol"),
              "[general]\nUserName=alice\nLastLoginServerName=S1\nLastLoginServerUserName=bob\n"
              "LastLeaveServerDateTime=2013-05-07 08:09:10\n");
    SaveIsFullScreen(true);
    EXPECT_NE(folder.Read("LocalCfg.vol").find("IsFullScreen=1\r\n"), std::string::npos);
    {
        ScopedLocalNow later(MakeLocalTime(2013, 5, 7, 9, 0, 0));
        SaveLastLeaveServerTime();
    }
    // New keys are appended with CRLF after the existing LF lines, and the later clock replaces
    // only the leave time.
    EXPECT_TRUE(
        folder.Read("LocalCfg.vol")
            .ends_with(
                "LastLeaveServerDateTime=2013-05-07 09:00:00\nIsFullScreen=1\r\nLastLoginServerDelayTime=300\r\n"));

    SetVoiceClosed(true);
    EXPECT_TRUE(IsVoiceClosed());
    std::string text = folder.Read("LocalCfg.vol");
    // 14 is the length of "VoiceIsClose=1".
    text.replace(text.find("VoiceIsClose=1"), 14, "VoiceIsClose=0");
    folder.Write("LocalCfg.vol", text);
    // IsVoiceClosed reads the file on each call, so editing the file changes the answer without a
    // reload.
    EXPECT_FALSE(IsVoiceClosed());
}

TEST_F(SettingsTest, AnUnwritableFileLeavesTheValuesInMemory) {
    // A folder in place of LocalCfg.vol makes every write fail.
    std::filesystem::create_directory(folder.Path() + "LocalCfg.vol");
    Init();
    SaveUserName("carol");
    SaveIsFullScreen(true);
    SetVoiceClosed(true);
    EXPECT_EQ(LocalCfg().UserName, "carol");
    EXPECT_TRUE(LocalCfg().IsFullScreen);
    // The values saved stay in memory, but IsVoiceClosed reads the file, so it reports false.
    EXPECT_FALSE(IsVoiceClosed());
}

// As root a read-only folder does not stop a write: the settings file here is a link to a file
// whose name leaves no room for the temporary file that a write makes beside it. Every failed write
// is told to the handler, the values stay in memory and the file as it was.
TEST_F(SettingsTest, EveryFailedWriteIsToldAndTheStoredFileStaysAsItWas) {
    const std::string stored = "[general]\r\nUserName=alice\r\nIsFullScreen=0\r\n";
    // 250 letters plus ".vol" makes a 254-byte file name.
    const std::string target = std::string(250, 's') + ".vol";
    folder.Write(target, stored);
    std::filesystem::create_symlink(folder.Path() + target, folder.Path() + "LocalCfg.vol");
    std::vector<std::string> told;
    const TLocalCfgWriteFailed previous =
        SetLocalCfgWriteFailed([&told](const std::string& error) { told.push_back(error); });
    platform::ScopedDebugOutputCapture capture;
    Init();
    EXPECT_EQ(LocalCfg().UserName, "alice");
    SaveUserName("carol");
    SaveIsFullScreen(true);
    SetVoiceClosed(true);
    SaveLastLoginServer("S1");
    // The previous handler is restored before the checks, so a failing check cannot leave this one
    // installed.
    SetLocalCfgWriteFailed(previous);
    const std::string error = "Unable to write to " + folder.Path() + "LocalCfg.vol";
    EXPECT_EQ(told, std::vector<std::string>(5, error));  // the server's name and its user's
    // Each failure is also written once to the debug output.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>(5, error));
    EXPECT_EQ(LocalCfg().UserName, "carol");
    EXPECT_TRUE(LocalCfg().IsFullScreen);
    EXPECT_EQ(LocalCfg().LastLoginServerName, "S1");
    EXPECT_EQ(folder.Read(target), stored);
    // Read through the link, the stored text is unchanged as well.
    EXPECT_EQ(folder.Read("LocalCfg.vol"), stored);
}

TEST_F(SettingsTest, LoaderHelpers) {
    const std::string file = folder.Path() + "Sound.vol";
    // With no file, the given default is returned.
    EXPECT_EQ(ReadIniValue(file, "General", "IsDownLoading", "d"), "d");
    EXPECT_FALSE(IsDownLoading(file));
    // Only "1" turns the flag on; "01", "true" and "0" all leave it off.
    for (const char* text : {"01", "true", "0"}) {
        SetDownLoading(file, text);
        EXPECT_FALSE(IsDownLoading(file)) << text;
    }
    SetDownLoading(file, "1");
    EXPECT_TRUE(IsDownLoading(file));
    SetProgramUpdateSign(file, "1");
    // Read back with the section and key in lowercase.
    EXPECT_EQ(ReadIniValue(file, "general", "programupdatesign", ""), "1");
    // A path in a folder that does not exist makes the write throw.
    EXPECT_THROW(WriteIniValue(folder.Path() + "no/a.vol", "s", "k", "v"), EIniFileException);
}

TEST_F(SettingsTest, AFailedVersionWriteIsNoStartUpError) {
    // The program folder does not exist, so the version write in Init fails.
    platform::Paths::ScopedProgramFolder gone(folder.Path() + "gone/");
    platform::ScopedDebugOutputCapture capture;
    Init();
    // The failure is logged once and Init goes on with its defaults.
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"Unable to write to " + folder.Path() + "gone/LoaderCfg.vol"});
    EXPECT_EQ(GamePublic().FrameRate, 60);
}

TEST_F(SettingsTest, AnUnreadableLoaderFileIsAStartUpError) {
    // A folder in place of LoaderCfg.vol cannot be read, and unlike a failed write that stops
    // InitGamePublic.
    std::filesystem::create_directory(folder.Path() + "LoaderCfg.vol");
    InitLocalCfg();
    EXPECT_THROW(InitGamePublic(), EIniFileException);
}

}  // namespace
}  // namespace morvek
