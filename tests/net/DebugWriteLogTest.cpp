#include "net/DebugWriteLog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "platform/DebugOutput.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::TempFolder;

class Recorder final : public IMessageRecorder {
public:
    explicit Recorder(std::vector<std::string>& events) : events_(events) {}
    void RecordMessage(const std::string& text, bool received) override {
        events_.push_back((received ? "recv " : "send ") + text);
    }

private:
    std::vector<std::string>& events_;
};

class DebugWriteLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        old = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
    }
    void TearDown() override {
        std::filesystem::current_path(old);
        FreeLocalCfg();
        SetMessageRecorder(nullptr);
    }
    std::string DatedLog() const { return folder.Read(GetDebugLogPrefix() + "c2013_05_07.log"); }

    ScopedDebugLogPrefix prefix;
    TempFolder folder;
    std::filesystem::path old;
    ScopedLocalNow now{MakeLocalTime(2013, 5, 7, 8, 9, 10)};
};

TEST_F(DebugWriteLogTest, TheErrorLogStartsOverAtItsLimit) {
    WriteErrorLog("first");
    EXPECT_EQ(folder.Read("cError.log"), "first\r\n");
    folder.Write("cError.log", std::string(1048576, 'x'));
    WriteErrorLog("a");
    EXPECT_EQ(folder.Read("cError.log").size(), 1048576u + 3);
    folder.Write("cError.log", std::string(1048577, 'x'));
    WriteErrorLog("b");
    EXPECT_EQ(folder.Read("cError.log"), "b\r\n");
    // Debug logging off: no dated file, but the error log is written.
    LogSend("0000[c_Delay]");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(DebugWriteLogTest, DatedLogNamesAndLines) {
    LocalCfg().IsWriteDebugLog = true;
    LogSend("0000[ch_X]a\rb");
    EXPECT_TRUE(folder.Exists(GetDebugLogPrefix() + "c2013_05_07.log"));
    LogReceived("000D0000[sg_X]a\rb");
    EXPECT_EQ(DatedLog(),
              "2013-05-07 08:09:10 Send    : 0000[ch_X]a\rb\r\n"
              "2013-05-07 08:09:10 Received:000D0000[sg_X]a{/#13/}b\r\n");
    SetDebugLogPrefix("a:b*c");
    EXPECT_EQ(GetDebugLogPrefix(), "a_b_c__");
    WriteDebugLog("line");
    EXPECT_EQ(folder.Read("a_b_c__c2013_05_07.log"), "line\r\n");
    // A trail byte equal to "|" or "\" stays; the name is UTF-8 on disk.
    SetDebugLogPrefix("\xB0\x7C/\x81\x5C");
    EXPECT_EQ(GetDebugLogPrefix(), "\xB0\x7C_\x81\x5C__");
    // A lead byte followed by no trail byte shields nothing: the separator after it is replaced.
    SetDebugLogPrefix("\x81/..\xFE/x");
    EXPECT_EQ(GetDebugLogPrefix(), "\x81_..\xFE_x__");
    SetDebugLogPrefix("\xB0\xB0\x81");
    EXPECT_EQ(GetDebugLogPrefix(), "\xB0\xB0\x81__");
    SetDebugLogPrefix("\xB0\x7C/\x81\x5C");
    WriteDatedLog("x", "k");
    EXPECT_TRUE(
        folder.Exists("\xE7\x9A\x98"
                      "_"
                      "\xE4\xB9\x97"
                      "__k2013_05_07.log"));
}

// A server's control bytes would run as terminal sequences when the log is printed, or forge lines
// of their own: every byte below 0x20 and 0x7F is written as "{/#<code>/}". A sent text keeps the
// CRs the client put between its fields; GBK text is left as it is.
TEST_F(DebugWriteLogTest, ControlBytesAreWrittenEscaped) {
    LocalCfg().IsWriteDebugLog = true;
    LogReceived(std::string("[sg_Chat]\x1B[2J\a\b\n2013-05-07 08:09:10 Send    : x\x7F\r\xB0\xA1\x01\x1F"));
    LogSend("0000[ch_X]\x1B]0;t\x07\rb");
    WriteDebugLog("toDisposeMsg:[sg_\x1B]");
    EXPECT_EQ(DatedLog(),
              "2013-05-07 08:09:10 Received:[sg_Chat]{/#27/}[2J{/#7/}{/#8/}{/#10/}2013-05-07 08:09:10 Send    : "
              "x{/#127/}{/#13/}\xB0\xA1{/#1/}{/#31/}\r\n"
              "2013-05-07 08:09:10 Send    : 0000[ch_X]{/#27/}]0;t{/#7/}\rb\r\n"
              "toDisposeMsg:[sg_{/#27/}]\r\n");
}

// 100,000 stray table messages write one error line each: a line that repeats is counted, so the
// lines before them stay in the log, and the count shows how often it came.
TEST_F(DebugWriteLogTest, TheErrorLogCountsALineThatRepeats) {
    WriteErrorLog("crash report");
    for (int i = 0; i < 100000; ++i)
        WriteErrorLog(NowText() + " DisposeMessage Error no DisposeProc:[sg_" + (i % 2 == 0 ? "A]" : "B]"));
    WriteErrorLog("crash report");  // counted too: the date-time in front is no part of a line
    std::string expected =
        "crash report\r\n"
        "2013-05-07 08:09:10 DisposeMessage Error no DisposeProc:[sg_A]\r\n"
        "2013-05-07 08:09:10 DisposeMessage Error no DisposeProc:[sg_B]\r\n";
    for (const char* times : {"10", "100", "1000", "10000"})
        for (const char* name : {"A", "B"})
            expected += std::string("2013-05-07 08:09:10 (") + times +
                        " times) DisposeMessage Error no DisposeProc:[sg_" + name + "]\r\n";
    EXPECT_EQ(folder.Read("cError.log"), expected);

    // A file that went, or that someone else changed, knows none of the lines.
    std::filesystem::remove(folder.Path() + "cError.log");
    WriteErrorLog("crash report");
    EXPECT_EQ(folder.Read("cError.log"), "crash report\r\n");
    folder.Write("cError.log", "edited\r\n");
    WriteErrorLog("crash report");
    EXPECT_EQ(folder.Read("cError.log"), "edited\r\ncrash report\r\n");
}

TEST_F(DebugWriteLogTest, SecretsNeverReachTheLog) {
    LocalCfg().IsWriteDebugLog = true;
    LocalCfg().IsWriteReplayFile = true;
    std::vector<std::string> recorded;
    Recorder recorder(recorded);
    SetMessageRecorder(&recorder);
    const std::string challenge = "00300000[sh_Logon_Validate]alice\r1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
    LogReceived(challenge);
    const std::string ciphered = std::string("1111[ch_Logon]") + "\x01\x02\r\x03";
    LogSend(ciphered);
    EXPECT_EQ(DatedLog(),
              "2013-05-07 08:09:10 Received:00300000[sh_Logon_Validate]*{/#13/}*\r\n"
              "2013-05-07 08:09:10 Send    : 1111<14 enciphered bytes>\r\n");
    EXPECT_EQ(recorded, (std::vector<std::string>{"recv " + challenge, "send " + ciphered}));
}

TEST_F(DebugWriteLogTest, TheRecorderSeesTextsOnlyWithTheFlagAndAHook) {
    std::vector<std::string> events;
    Recorder recorder(events);
    LocalCfg().IsWriteReplayFile = true;
    LogSend("0000[c_A]");  // no hook
    SetMessageRecorder(&recorder);
    LocalCfg().IsWriteReplayFile = false;
    LogSend("0000[c_B]");  // flag off
    LocalCfg().IsWriteReplayFile = true;
    LogSend("0000[c_C]");
    LogReceived("[s_D]");
    EXPECT_EQ(events, (std::vector<std::string>{"send 0000[c_C]", "recv [s_D]"}));
}

TEST_F(DebugWriteLogTest, AnUnwritableFolderMakesNoTapThrow) {
    LocalCfg().IsWriteDebugLog = true;
    std::filesystem::create_directory(folder.Path() + GetDebugLogPrefix() + "c2013_05_07.log");
    std::filesystem::create_directory(folder.Path() + "cError.log");
    platform::ScopedDebugOutputCapture capture;
    EXPECT_NO_THROW(LogSend("0000[c_A]"));
    EXPECT_NO_THROW(LogReceived("[s_A]"));
    EXPECT_EQ(capture.Lines().size(), 2u);
    EXPECT_THROW(WriteErrorLog("x"), EInOutError);
    InstallDebugWriteLog();
    EXPECT_NO_THROW(CommLogTaps().LogSend("0000[c_A]"));
    EXPECT_NO_THROW(WriteCommErrorLog(" x"));
    RemoveDebugWriteLog();
}

TEST(DebugWriteLogPrefix, BeforeTheFirstLogonItIsAnUnderscore) {
    // Every test that sets the prefix puts it back.
    EXPECT_EQ(GetDebugLogPrefix(), "_");
}

TEST_F(DebugWriteLogTest, TheErrorTapPutsTheTimeInFront) {
    InstallDebugWriteLog();
    CommLogTaps().WriteErrorLog(" HandleFrame Error no cipher:4");
    RemoveDebugWriteLog();
    EXPECT_EQ(folder.Read("cError.log"), "2013-05-07 08:09:10 HandleFrame Error no cipher:4\r\n");
}

}  // namespace
}  // namespace morvek
