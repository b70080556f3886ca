/*
 * Tests LoadProxyCfg, which reads a Q_Proxy.vol settings file into a TSocksInfo record. The
 * fixture places the program folder at bin/ inside a temporary folder and makes that temporary
 * folder the working folder, so a file in bin/ and one in its parent can be written separately and
 * the logs can be read back. The cases show four rules. Proxy keys are read only when IsUseProxy
 * is on. The program folder's file wins over the parent's, and with no file the proxy is off. A
 * bad or missing number throws EConvertError, clears the record, and names the setting in both
 * cError.log and the debug log.
 */
#include "lobby/ProxyCfg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

// The program sits in bin/ of a temporary folder, so the parent's file can be told apart.
class ProxyCfgTest : public ::testing::Test {
protected:
    // The logs go to the working folder: the temporary one while the test runs.
    ProxyCfgTest() : old_(std::filesystem::current_path()) {
        // The program folder was already set to bin/ by the program member's initialiser; the
        // folder itself is created here.
        std::filesystem::create_directories(folder.Path() + "bin");
        // Logs are written to the working folder, so pointing it at the temporary folder lets the
        // tests read cError.log and the debug log.
        std::filesystem::current_path(folder.Path());
    }
    ~ProxyCfgTest() override {
        // Runs before the members are destroyed, so the working folder leaves the temporary folder
        // before TempFolder removes it.
        std::filesystem::current_path(old_);
        // Releases the settings that InitLocalCfg creates in ABadNumberClearsTheRecordAndRaises.
        FreeLocalCfg();
    }

    // Each body gets the [general] section header, and every line ends in CRLF.
    void WriteProgramFile(const std::string& body) { folder.Write("bin/Q_Proxy.vol", "[general]\r\n" + body); }
    void WriteParentFile(const std::string& body) { folder.Write("Q_Proxy.vol", "[general]\r\n" + body); }

    std::filesystem::path old_;
    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder program{folder.Path() + "bin/"};
};

// All five proxy keys, including both the user name and the password.
constexpr char kAllKeys[] =
    "ProxyAddress=10.0.0.1\r\nProxyPort=1080\r\nProxyLevel=4\r\nProxyUserName=u\r\nProxyPassword=p\r\n";

// Off, nothing is taken from the file and Host goes from "stale" to "". On, Port and Version come
// from ProxyPort and ProxyLevel, and Authentication is true when either ProxyUserName or
// ProxyPassword is present (rows four and five) and false with neither (row three).
TEST_F(ProxyCfgTest, ReadsTheKeysOnlyWithTheProxyOn) {
    const struct {
        std::string body;
        bool enabled;
        int32_t port, version;
        bool authentication;
    } cases[] = {
        {std::string("IsUseProxy=0\r\n") + kAllKeys, false, 0, 0, false},
        {std::string("IsUseProxy=1\r\n") + kAllKeys, true, 1080, 4, true},
        {"IsUseProxy=1\r\nProxyAddress=h\r\nProxyPort=1080\r\nProxyLevel=5\r\n", true, 1080, 5, false},
        {"IsUseProxy=1\r\nProxyAddress=h\r\nProxyPort=1080\r\nProxyLevel=7\r\nProxyPassword=p\r\n", true, 1080, 7,
         true},
        {"IsUseProxy=1\r\nProxyAddress=h\r\nProxyPort=1080\r\nProxyLevel=5\r\nProxyUserName=u\r\n", true, 1080, 5,
         true},
    };
    for (const auto& c : cases) {
        WriteProgramFile(c.body);
        TSocksInfo info;
        // A value left over from earlier, to show the load overwrites the record rather than
        // merging into it.
        info.Host = "stale";
        LoadProxyCfg(info);
        EXPECT_EQ(info.Enabled, c.enabled) << c.body;
        EXPECT_EQ(info.Port, c.port) << c.body;
        EXPECT_EQ(info.Version, c.version) << c.body;
        EXPECT_EQ(info.Authentication, c.authentication) << c.body;
        if (!c.enabled) {
            EXPECT_EQ(info.Host, "") << c.body;
        }
    }
}

// The first load finds no file anywhere. The parent's file is used only until bin/ has its own.
TEST_F(ProxyCfgTest, ProgramFolderFileWinsOverTheParentsAndNoneIsOff) {
    TSocksInfo info;
    LoadProxyCfg(info);
    EXPECT_FALSE(info.Enabled);
    WriteParentFile("IsUseProxy=1\r\nProxyAddress=parent\r\nProxyPort=1\r\nProxyLevel=5\r\n");
    LoadProxyCfg(info);
    EXPECT_EQ(info.Host, "parent");
    WriteProgramFile("IsUseProxy=1\r\nProxyAddress=program\r\nProxyPort=2\r\nProxyLevel=5\r\n");
    LoadProxyCfg(info);
    EXPECT_EQ(info.Host, "program");
    EXPECT_EQ(info.Port, 2);
}

// Non-number, empty, non-numeric port, empty level and missing port each throw. Although the
// record started enabled with a stale host, it ends disabled with an empty host.
TEST_F(ProxyCfgTest, ABadNumberClearsTheRecordAndRaises) {
    for (const char* body : {"IsUseProxy=x\r\n", "IsUseProxy=\r\n", "IsUseProxy=1\r\nProxyPort=10a\r\nProxyLevel=5\r\n",
                             "IsUseProxy=1\r\nProxyPort=1080\r\nProxyLevel=\r\n", "IsUseProxy=1\r\nProxyLevel=5\r\n"}) {
        WriteProgramFile(std::string("ProxyAddress=h\r\n") + body);
        TSocksInfo info;
        info.Enabled = true;
        info.Host = "stale";
        EXPECT_THROW(LoadProxyCfg(info), EConvertError) << body;
        EXPECT_FALSE(info.Enabled) << body;
        EXPECT_EQ(info.Host, "") << body;
    }
    // The logs name the setting and what is wrong with it; the player's text stays the login's.
    InitLocalCfg();
    // With debug logging on, the message also reaches the debug log. That file's name is not
    // fixed, so the loop below scans every .log except cError.log.
    LocalCfg().IsWriteDebugLog = true;
    const struct {
        const char* body;
        const char* line;
    } named[] = {
        {"IsUseProxy=1\r\nProxyPort=1080\r\n", "the setting ProxyLevel is missing or empty"},
        {"IsUseProxy=1\r\nProxyLevel=5\r\n", "the setting ProxyPort is missing or empty"},
        {"IsUseProxy=1\r\nProxyPort=10a\r\nProxyLevel=5\r\n", "the setting ProxyPort is not a number: \"10a\""},
        {"IsUseProxy=on\r\n", "the setting IsUseProxy is not a number: \"on\""},
    };
    for (const auto& c : named) {
        // Removed before each case so the checks see only this case's output.
        std::filesystem::remove(folder.Path() + "cError.log");
        WriteProgramFile(c.body);
        TSocksInfo info;
        try {
            LoadProxyCfg(info);
            ADD_FAILURE() << c.body;
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
        const std::string errors = folder.Read("cError.log");
        EXPECT_NE(errors.find(c.line), std::string::npos) << errors;
        // The first and last positions of the prefix coincide only if it appears once, so the
        // setting is logged on a single line.
        EXPECT_EQ(errors.find("Q_Proxy.vol: "), errors.rfind("Q_Proxy.vol: ")) << "one line: " << errors;
        bool inDebugLog = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().extension() == ".log" && entry.path().filename() != "cError.log")
                inDebugLog |= folder.Read(entry.path().filename().string()).find(c.line) != std::string::npos;
        EXPECT_TRUE(inDebugLog) << c.body;
    }
    // Turned back off so that later loads write no debug log.
    LocalCfg().IsWriteDebugLog = false;

    // With the proxy off the other numbers are not read.
    WriteProgramFile("IsUseProxy=0\r\nProxyPort=bad\r\n");
    // ProxyPort=bad would throw if parsed; the empty, off-state record loads without error.
    TSocksInfo info;
    EXPECT_NO_THROW(LoadProxyCfg(info));
}

}  // namespace
}  // namespace morvek
