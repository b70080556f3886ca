/*
 * Checks the crash reporter: the one-line report built from an exception, the "module$offset" form
 * of code addresses, the upload endpoint taken from LocalCfg.vol, and platform::HandleException.
 * HandleException logs each exception to cError.log, posts the report over HTTP and asks the user
 * through replaceable dialogs. The fixture makes a temporary folder both the working folder and
 * the program folder. It swaps the crash dialogs for lambdas that record what they are given, and
 * TearDown resets every crash setting and the local config so no state carries into the next test.
 */
#include "net/ExceptionReport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"
#include "tools/HttpPeer.h"
#include "tools/LoopbackListener.h"

namespace morvek {
namespace {

using tools::HttpPeer;
using Reply = HttpPeer::Reply;

class ExceptionReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        old = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        // The first dialog is the question: it records "caption|text" and returns answer. The
        // second only shows a message and records its text.
        SetCrashDialogs({[this](const std::string& caption, const std::string& text) {
                             asked.push_back(caption + "|" + text);
                             return answer;
                         },
                         [this](const std::string&, const std::string& text) { shown.push_back(text); }});
    }
    void TearDown() override {
        RemoveExceptionReport();
        SetCrashDialogs({});
        SetCrashUserName("");
        SetCrashMessageName("");
        SetCrashGameKey("");
        SetCrashCaptionSource(nullptr);
        FreeLocalCfg();
        std::filesystem::current_path(old);
    }
    // Points the reporter at the given host through the local settings file.
    void InstallWithHost(const std::string& host) {
        // The settings file must be written and read by InitLocalCfg before
        // InstallExceptionReport, which takes the host from it.
        folder.Write("LocalCfg.vol", "[general]\r\nClientLogHost=" + host + "\r\n");
        InitLocalCfg();
        InstallExceptionReport();
    }
    size_t ErrorLogLines() const {
        const std::string log = folder.Read("cError.log");
        // One log entry per line, counted by '\n'.
        return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
    }

    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder{folder.Path()};
    std::filesystem::path old;
    std::vector<std::string> asked;
    std::vector<std::string> shown;
    bool answer = false;
};

TEST_F(ExceptionReportTest, TheReportLine) {
    SetCrashUserName("alice");
    SetCrashMessageName("[sg_Da_Pai]");
    SetCrashGameKey("K1");
    std::exception_ptr error;
    const void* address = nullptr;
    try {
        // The 12-byte message holds CR, LF and an embedded NUL. In the report each of them becomes
        // '_', giving "bad__value_x".
        throw EConvertError(std::string("bad\r\nvalue\0x", 12));
    } catch (const EConvertError& e) {
        address = e.Address();
        error = std::current_exception();
    }
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(BuildExceptionReport(error), "|A=Morvek|U=alice|D=" + FormatCodeAddress(address) + "|S=" +
                                               GetOSVersionName() + "|I=[sg_Da_Pai]|K=K1|E=EConvertError:bad__value_x");
    SetCrashCaptionSource([] { return std::string("Morvek1.12"); });
    // With a caption source, A takes its result. A thrown value that is not a std::exception, such
    // as an int, gives its type name and an empty message.
    EXPECT_TRUE(BuildExceptionReport(std::make_exception_ptr(std::runtime_error("r"))).starts_with("|A=Morvek1.12|"));
    EXPECT_TRUE(BuildExceptionReport(std::make_exception_ptr(42)).ends_with("|E=int:"));
}

TEST_F(ExceptionReportTest, CodeAddresses) {
    Dl_info info{};
    const void* here = reinterpret_cast<const void*>(&FormatCodeAddress);
    ASSERT_NE(dladdr(here, &info), 0);
    std::string module = info.dli_fname;
    // rfind gives npos for a path with no '/', and npos + 1 wraps to 0, so the whole name is kept.
    module = module.substr(module.rfind('/') + 1);
    char offset[9];
    // The offset from the module base is printed as eight uppercase hex digits after cutting it to
    // 32 bits.
    std::snprintf(
        offset, sizeof offset, "%08X",
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(here) - reinterpret_cast<uintptr_t>(info.dli_fbase)));
    EXPECT_EQ(FormatCodeAddress(here), module + "$" + offset);
    EXPECT_TRUE(FormatCodeAddress(reinterpret_cast<const void*>(0x10)).ends_with("$FFFFF010"));
    // An address that is not in the module still carries the same module name before the '$'.
    EXPECT_EQ(FormatCodeAddress(reinterpret_cast<const void*>(0x10)), module + "$FFFFF010");
}

TEST_F(ExceptionReportTest, SettingsGiveTheEndpoint) {
    InstallExceptionReport();
    EXPECT_EQ(ExceptionReportEndpoint(), "http://127.0.0.1/clientLog/clientLog.php");
    FreeLocalCfg();
    // A host given with a scheme and a port is used as it stands in front of the fixed path.
    InstallWithHost("https://logs.example:8443");
    EXPECT_EQ(ExceptionReportEndpoint(), "https://logs.example:8443/clientLog/clientLog.php");
}

TEST_F(ExceptionReportTest, EachExceptionIsLoggedUploadedAndAskedTheEighthEndsTheProgram) {
    ScopedLocalNow now(MakeLocalTime(2013, 5, 7, 8, 9, 10));
    // The peer answers exactly seven requests, one for each exception before the eighth.
    std::vector<Reply> replies(7, Reply::Respond(200, ""));
    HttpPeer peer(replies);
    InstallWithHost("127.0.0.1:" + std::to_string(peer.Port()));
    for (int i = 1; i <= 7; ++i)
        platform::HandleException(std::make_exception_ptr(std::runtime_error("e" + std::to_string(i))));
    EXPECT_EQ(ErrorLogLines(), 7u);
    EXPECT_EQ(asked.size(), 7u);
    EXPECT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown.back(), "e7");
    // The caption and the description "type:message" surround a fixed prompt.
    EXPECT_EQ(asked.back(), "Morvek|程序检测到一个运行时错误！要终止该程序的运行吗? \r\n\r\n错误描述:runtime_error:e7");
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[0].target, "/clientLog/clientLog.php");
    // The body is form-encoded, so '|' becomes %7C and '=' becomes %3D.
    EXPECT_TRUE(requests[0].body.starts_with("password=6259372650&msg=%7CA%3DMorvek%7CU%3D"));

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The eighth exception ends the process with code 1 before it writes a log line, so the parent
    // still counts seven lines.
    EXPECT_EXIT(platform::HandleException(std::make_exception_ptr(std::runtime_error("e8"))),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(ErrorLogLines(), 7u);
}

TEST_F(ExceptionReportTest, AFailedUploadStillLogsAndAsksAndOkQuits) {
    int closedPort = 0;
    {
        tools::LoopbackListener listener;
        // The listener is closed when the block ends, leaving a port that refuses connections.
        closedPort = listener.Port();
    }
    InstallWithHost("127.0.0.1:" + std::to_string(closedPort));
    platform::MessageLoop loop;
    answer = true;
    // With answer true the upload fails, yet the log line and the question still happen, and
    // nothing is shown.
    platform::HandleException(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(ErrorLogLines(), 1u);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(shown.empty());
    loop.Run();  // returns: OK asked the loop to quit
}

}  // namespace
}  // namespace morvek
