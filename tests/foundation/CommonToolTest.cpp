/*
 * Exercises the general helpers: date-time parsing and Unix seconds, bounded random numbers,
 * password digests tied to a machine key, Windows version naming, launcher command-line parsing,
 * token and GBK-safe cutting, and quoted parameter splitting. Machine-dependent parts go through
 * platform::FakeSystemInfo, so each test can set the machine id. ShellOpenTest copies a recording
 * loader into a per-process temporary folder and starts it through ShellOpen wrapped in
 * platform::FakeProcess. It then waits for the loader and reads back the working folder and
 * arguments the loader wrote.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "foundation/MyCrypt.h"
#include "foundation/UnitPassword.h"
#include "platform/DebugOutput.h"
#include "platform/FakeProcess.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Fields are fixed width, with one separator of any kind between them, and surrounding white space
// is trimmed. Text of another shape yields an empty TDateTime, while well-shaped text naming an
// impossible date or time, or year zero, throws EConvertError.
TEST(CommonTool, ParseDateTimeText) {
    const TDateTime may{2013, 5, 7, 8, 9, 10, 0};
    EXPECT_EQ(ParseDateTimeText("2013-05-07 08:09:10"), may);
    EXPECT_EQ(ParseDateTimeText("2013/05/07T08-09-10"), may);
    EXPECT_EQ(ParseDateTimeText(" \t2013-05-07 08:09:10\r\n"), may);
    EXPECT_EQ(ParseDateTimeText("2012-02-29 23:59:59"), (TDateTime{2012, 2, 29, 23, 59, 59, 0}));
    for (const char* other :
         {"2013-5-7 8:09:10", "", "2013-05-07 08:09:1x", "2013-05-07 08:09:100", "+013-05-07 08:09:10"}) {
        EXPECT_EQ(ParseDateTimeText(other), TDateTime{}) << other;
    }
    for (const char* invalid :
         {"2013-02-29 00:00:00", "2013-13-01 00:00:00", "2013-04-31 00:00:00", "2013-01-00 00:00:00",
          "2013-01-01 25:00:00", "2013-01-01 00:60:00", "2013-01-01 00:00:60", "0000-01-01 00:00:00"}) {
        EXPECT_THROW(ParseDateTimeText(invalid), EConvertError) << invalid;
    }
    // UnixSeconds applies no time-zone offset: one second before 1970-01-01 00:00:00 gives -1.
    EXPECT_EQ(may.UnixSeconds(), 1367914150);
    EXPECT_EQ((TDateTime{1969, 12, 31, 23, 59, 59, 0}).UnixSeconds(), -1);
    EXPECT_EQ((TDateTime{2000, 3, 1, 0, 0, 0, 0}).UnixSeconds(), 951868800);
}

TEST(CommonTool, RandomInt) {
    // Any bound of one or less gives 0; otherwise values fall in [0, n), and 6000 draws are
    // expected to reach all 60 of them.
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(-5), 0);
    EXPECT_EQ(RandomInt(1), 0);
    std::set<int> seen;
    for (int i = 0; i < 6000; ++i) {
        const int value = RandomInt(60);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 60);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 60u);
}

TEST(CommonTool, MakePasswordDigest) {
    // With the plain flag the text is lowercased before hashing, so "Abc" gives the Md5Test vector
    // for "abc".
    EXPECT_EQ(MakePasswordDigest(true, "Abc"), "90DAD17FCFF9DC007EECF3757E79146E");
    EXPECT_EQ(MakePasswordDigest(true,
                                 "\xC1\x41"
                                 "B"),
              "33E09F2A8BC2A07A226F7A0CB7050B9C");  // trail 'A' kept
    // Without the flag the argument is hex cipher text, decrypted with the machine key of the
    // given system info before hashing, so both keys lead to the same digest.
    const std::string machineKey = TPasswordServer::GetMachineKey();
    EXPECT_EQ(MakePasswordDigest(false, StrToHex(EncryptString("PassWord", machineKey))),
              "5F9706BFAF87B74CDA08AE7B830DC6D0");
    platform::FakeSystemInfo other;
    other.SetMachineId("abc");
    const std::string cipher = StrToHex(EncryptString("PassWord", TPasswordServer::GetMachineKey(other)));
    EXPECT_EQ(MakePasswordDigest(false, cipher, other), "5F9706BFAF87B74CDA08AE7B830DC6D0");
    // Empty cipher text gives the same digest as the empty-string vector in Md5Test.
    EXPECT_EQ(MakePasswordDigest(false, ""), "D495655882F9D46F63A4F23FEACB0C09");
}

TEST(CommonTool, GetOSVersionName) {
    struct Case {
        int32_t platform, major, minor, arch;
        const char* name;
    };
    // Platform 1 is named by minor version, and other minors fall back to
    // windows(platform:major.minor). Platform 2 is named by major and minor. Architecture 9
    // appends x64 while 12 does not.
    for (const auto& c : {Case{1, 4, 0, 0, "win95"}, Case{1, 4, 10, 0, "win98"}, Case{1, 4, 90, 0, "winME"},
                          Case{1, 4, 5, 0, "windows(1:4.5)"}, Case{3, 2, 1, 0, "winCE"}, Case{2, 3, 51, 0, "winNT3"},
                          Case{2, 4, 0, 0, "winNT4"}, Case{2, 5, 0, 0, "win2K"}, Case{2, 5, 1, 0, "winXP"},
                          Case{2, 5, 2, 9, "win2003x64"}, Case{2, 6, 0, 0, "vista"}, Case{2, 6, 1, 9, "win7x64"},
                          Case{2, 6, 2, 0, "win8"}, Case{2, 6, 3, 9, "windows(2:6.3)x64"},
                          Case{2, 10, 0, 12, "windows(2:10.0)"}, Case{0, 0, 0, 0, "windows(0:0.0)"}}) {
        EXPECT_EQ(GetOSVersionName({c.platform, c.major, c.minor, c.arch, "x"}), c.name);
    }
    // Linux names carry the release text and add x64 only for the amd64 architecture.
    EXPECT_EQ(GetOSVersionName({platform::kPlatformLinux, 6, 1, platform::kArchitectureAmd64, "6.1.0-18-amd64"}),
              "linux(6.1.0-18-amd64)x64");
    EXPECT_EQ(GetOSVersionName({platform::kPlatformLinux, 6, 1, platform::kArchitectureArm64, "6.1"}), "linux(6.1)");
}

TEST(CommonTool, ParseLauncherCommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        TLauncherLogin login;
    };
    // The user name keeps 19 bytes because adding the double-byte character would pass 20, and the
    // password is cut to 20 bytes.
    const std::string longUser = "username=" + std::string(19, 'u') + "名&password=" + std::string(25, 'p');
    // Argument 1 is the launcher path and must be non-empty. Later arguments are searched for one
    // holding username=...&password=... in a single argument, or a RondomID= value. A login with
    // an empty user name or an empty id fails.
    for (const auto& c : std::vector<Case>{
             {{"morvek"}, false, {}},
             {{"morvek", "L"}, false, {}},
             {{"morvek", "L", "username=bob&password=secret"}, true, {"L", "bob", "secret", "", true}},
             {{"morvek", "L", "other", "username=bob&password=secret", "RondomID=ABCDEFGHIJ"},
              true,
              {"L", "bob", "secret", "", true}},
             {{"morvek", "L", longUser}, true, {"L", std::string(19, 'u'), std::string(20, 'p'), "", true}},
             {{"morvek", "L", "username=&password=x", "RondomID=ABCDEFGHIJ"}, false, {}},
             {{"morvek", "L", "username=bob", "password=x"}, false, {}},
             {{"morvek", "L", "username=bob password=x"}, false, {}},
             {{"morvek", "L", "RondomID=ABCDEFGHIJKL&x=1"}, true, {"L", "", "", "ABCDEFGHIJ", false}},
             {{"morvek", "L", "xRondomID=ABCDEFGHIJ"}, true, {"L", "", "", "=ABCDEFGHI", false}},
             {{"morvek", "L", "RondomID=&x"}, false, {}},
             {{"morvek", "", "RondomID=ABCDEFGHIJ"}, false, {}},
             {{"morvek", "L", "plain", "other"}, false, {}},
         }) {
        // Every field starts stale, so the checks show that each one is overwritten, and cleared
        // even when parsing fails.
        TLauncherLogin login{"stale", "stale", "stale", "stale", false};
        EXPECT_EQ(ParseLauncherCommandLine(c.args, login), c.ok) << c.args.back();
        EXPECT_EQ(login.LauncherPath, c.login.LauncherPath);
        EXPECT_EQ(login.UserName, c.login.UserName) << c.args.back();
        EXPECT_EQ(login.Password, c.login.Password) << c.args.back();
        EXPECT_EQ(login.RandomID, c.login.RandomID);
        EXPECT_EQ(login.PasswordIsPlain, c.login.PasswordIsPlain);
    }
}

TEST(CommonTool, FetchTokenAndCutGbk) {
    std::string text = "a;b;c";
    // FetchToken returns the text before the first delimiter and removes it together with the
    // delimiter; with no delimiter it returns everything and empties the text.
    EXPECT_EQ(FetchToken(text, ";"), "a");
    EXPECT_EQ(text, "b;c");
    text = "abc";
    EXPECT_EQ(FetchToken(text, ";"), "abc");
    EXPECT_EQ(text, "");
    text = "key=&&rest";
    EXPECT_EQ(FetchToken(text, "&&"), "key=");
    EXPECT_EQ(text, "rest");

    // CutGbk keeps at most the given number of bytes but never splits a double-byte character, so
    // a limit of 3 drops the whole character.
    EXPECT_EQ(CutGbk("ab名", 3), "ab");
    EXPECT_EQ(CutGbk("ab名", 4), "ab名");
    EXPECT_EQ(CutGbk("ab名c", 4), "ab名");
    EXPECT_EQ(CutGbk("abcdef", 4), "abcd");
}

TEST(CommonTool, VolumeSerialHidesTheMachineId) {
    platform::FakeSystemInfo info;
    info.SetMachineId("abc");
    // The machine key is this serial written as eight uppercase hex digits.
    EXPECT_EQ(GetSystemVolumeSerial(info), 0x05FEBC73u);
    EXPECT_EQ(TPasswordServer::GetMachineKey(info), "05FEBC73");
    // An empty machine id gives serial 0, and each of the two calls below writes one debug line.
    info.SetMachineId("");
    platform::ScopedDebugOutputCapture capture;
    EXPECT_EQ(GetSystemVolumeSerial(info), 0u);
    EXPECT_EQ(TPasswordServer::GetMachineKey(info), "00000000");
    EXPECT_EQ(capture.Lines().size(), 2u);
}

TEST(CommonTool, SplitParameters) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
    };
    // Backslashes are literal unless they precede a quote. 2n backslashes before a quote give n
    // and toggle quoting, while 2n+1 give n and a literal quote. An unclosed quote runs to the end
    // of the text, and "" alone is one empty argument.
    for (const auto& c : std::vector<Case>{
             {R"(Sound "MORVEK" "MORVEK\SoundLoaderCfg.vol" "1.6")",
              {"Sound", "MORVEK", R"(MORVEK\SoundLoaderCfg.vol)", "1.6"}},
             {"  a \t b  ", {"a", "b"}},
             {"", {}},
             {R"("")", {""}},
             {R"(a\\b)", {R"(a\\b)"}},
             {R"("a\"b")", {R"(a"b)"}},
             {R"(a\\\\"b c")", {R"(a\\b c)"}},
             {R"(a\\\"b c)", {R"(a\"b)", "c"}},
             {R"(x"y z"w)", {"xy zw"}},
             {R"(";rm -rf x")", {";rm -rf x"}},
             {R"("open)", {"open"}},
         }) {
        EXPECT_EQ(SplitParameters(c.text), c.args) << c.text;
    }
}

class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test runs in separate folders.
        folder_ = fs::temp_directory_path() / ("morvek-shell-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        // The copy is named Q_Loader while the tests open q_loader, so they rely on ShellOpen
        // matching the name without regard to case.
        fs::copy_file(MORVEK_FAKE_LOADER, folder_ / "Q_Loader");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Starts the loader as ShellOpen does and returns what it recorded (working folder first).
    std::vector<std::string> OpenLoader(const std::string& file, std::string_view parameters) {
        platform::FakeProcess process(&platform::HostProcesses());
        ShellOpen(file, parameters, process);
        EXPECT_EQ(process.Calls().size(), 1u);
        // A negative pid means no process was started, so there is nothing to wait for or read.
        if (process.Calls().empty() || process.Calls()[0].pid < 0) return {};
        // Waiting first makes sure the loader has finished writing its record.
        platform::HostProcesses().Wait(process.Calls()[0].pid);
        std::ifstream record(folder_ / "fake_loader.record");
        std::vector<std::string> lines;
        for (std::string line; std::getline(record, line);) lines.push_back(line);
        return lines;
    }

    fs::path folder_;
};

TEST_F(ShellOpenTest, StartsTheFileInItsFolderWithTheParameters) {
    std::ofstream(folder_ / "x") << "kept";
    const std::vector<std::string> lines =
        OpenLoader((folder_ / "q_loader").string(), R"(Sound "MORVEK" "MORVEK\SoundLoaderCfg.vol" "1.6" ";rm -rf x")");
    EXPECT_EQ(lines, (std::vector<std::string>{folder_.string(), "Sound", "MORVEK", R"(MORVEK\SoundLoaderCfg.vol)",
                                               "1.6", ";rm -rf x"}));
    EXPECT_TRUE(fs::exists(folder_ / "x"));
}

TEST_F(ShellOpenTest, AMissingFileReturnsQuietly) {
    platform::ScopedDebugOutputCapture capture;
    // The debug line must name the missing file but must not contain the parameters.
    EXPECT_EQ(OpenLoader((folder_ / "missing.exe").string(), "password=secret"), std::vector<std::string>{});
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("missing.exe"), std::string::npos);
    EXPECT_EQ(capture.Lines()[0].find("secret"), std::string::npos);
}

}  // namespace
}  // namespace morvek
