/*
 * Tests drive TLoginProcess end to end over loopback. Each test picks a start path through the
 * program arguments: a dialog start, a launcher start with credentials, a launcher hand-off block,
 * or a replay launch. It then starts a process from MakeProcess and pumps the loop until the
 * finish callback has counted one. The checks cover the process's results, the user name
 * remembered in LocalCfg, the recorded boxes and dialog presets, the update sign file, and that no
 * secret reached the logs. The fixture saves and restores LocalCfg, the working folder and the
 * login dialog, so no test leaks state into the next.
 */
#include "lobby/LoginProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/LocalCfg.h"
#include "foundation/UnitPassword.h"
#include "platform/FakeClock.h"
#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/ReplaceAll.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"

namespace morvek {
namespace {

// The whole login over loopback: scripted servers, a fake machine and clock, the program folder in a
// temporary folder, the dialog answered from a list, the boxes and callbacks recorded.
class LoginProcessTest : public test::CommTest {
protected:
    // The old config and folder are captured before anything changes them. The working folder
    // moves into the temporary folder, so LoaderCfg.vol and cError.log are written there. HostPort
    // defaults to a closed port, so a test that starts no server gets a refused connect.
    LoginProcessTest() : oldCfg_(LocalCfg()), oldFolder_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder.Path());
        info.SetMachineId("0123456789abcdef0123456789abcdef");
        LocalCfg().UserName = "preset";
        LocalCfg().HostAddress = "127.0.0.1";
        LocalCfg().HostPort = test::ClosedPort();
        // The dialog records each preset it is shown and takes answers from the front of the list.
        // An empty list returns false, which acts as Cancel. So with one answer, the dialog's
        // second opening cancels the login.
        oldDialog_ = SetLoginDialog([this](const std::string& preset, std::string& user, std::string& password) {
            presets.push_back(preset);
            if (answers.empty()) return false;
            user = answers.front().first;
            password = answers.front().second;
            answers.erase(answers.begin());
            return true;
        });
    }
    // The dialog, config and folder are put back, undoing every change the constructor made.
    ~LoginProcessTest() override {
        SetLoginDialog(oldDialog_);
        LocalCfg() = oldCfg_;
        std::filesystem::current_path(oldFolder_);
    }

    // "{serial}" is replaced with the serial of the fake machine, so scripts expect what this
    // client sends. A missing script reads as an empty string.
    std::string Script(const std::string& name) const {
        std::ifstream in(std::string(MORVEK_LOBBY_SCRIPTS) + "/" + name, std::ios::binary);
        return test::ReplaceAll(std::string(std::istreambuf_iterator<char>(in), {}), "{serial}", LogonSerialText(info));
    }

    // The hooks carry the fake clock and machine. The finish and credentials events are bound to
    // fixture members, so tests can count and inspect them.
    std::unique_ptr<TLoginProcess> MakeProcess() {
        auto process = std::make_unique<TLoginProcess>(nullptr, TLoginProcessHooks{&clock, {&clock, &info}});
        process->SetOnFinish(TProcessFinishEvent::Of<&LoginProcessTest::Finished>(this));
        process->SetOnCredentials(TCredentialsEvent::Of<&LoginProcessTest::Credentials>(this));
        return process;
    }

    void Finished(TProcessCtrl*) { ++finishes; }
    void Credentials(const std::string& user, const std::string& password) {
        credentials.push_back(user + "/" + password);
    }

    // This is true only when LoaderCfg.vol exists and contains ProgramUpdateSign=1.
    bool UpdateSignWritten() const {
        return folder.Exists("LoaderCfg.vol") &&
               folder.Read("LoaderCfg.vol").find("ProgramUpdateSign=1") != std::string::npos;
    }

    // The tapped log lines and the whole error log are searched for the password and two other
    // marker texts. Any hit gives false.
    bool LoggedNothingSecret() const {
        std::vector<std::string> lines = taps.Lines;
        if (folder.Exists("cError.log")) lines.push_back(folder.Read("cError.log"));
        for (const std::string& line : lines)
            for (const char* secret : {"Secret", "5EBE2294", "17,34,51"})
                if (line.find(secret) != std::string::npos) return false;
        return true;
    }

    test::TempFolder folder;
    // This is declared after folder, so folder's path already exists when the scoped program
    // folder is built from it.
    platform::Paths::ScopedProgramFolder program{folder.Path()};
    platform::FakeSystemInfo info;
    platform::FakeClock clock;
    test::RecordingMessageDisplay boxes;
    // Pairs of user and password, consumed front first, one per dialog opening.
    std::vector<std::pair<std::string, std::string>> answers;
    std::vector<std::string> presets;
    std::vector<std::string> credentials;
    // This is incremented by Finished; the tests wait for it to reach one.
    int finishes = 0;

private:
    TLocalCfg oldCfg_;
    std::filesystem::path oldFolder_;
    TLoginDialogFunction oldDialog_;
};

// The server's spelling "Bob" comes back in LogonData, while LocalCfg keeps the typed "bob". The
// dialog path fires no credentials event and leaves no Document behind.
TEST_F(LoginProcessTest, ADialogLogonHandsOverTheDataAndRemembersTheName) {
    platform::ScopedProgramArguments args({"morvek"});
    tools::GameServer server(Script("logon.script"));
    LocalCfg().HostPort = server.Port();
    answers = {{"bob", "Secret"}};
    auto process = MakeProcess();
    EXPECT_FALSE(IsLaunchedByLauncher());
    process->Start();
    ASSERT_TRUE(PumpUntil([&] { return finishes == 1; }));
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_TRUE(process->LoginOK());
    EXPECT_EQ(process->Document(), nullptr);
    EXPECT_EQ(process->LogonData().UserName, "Bob");
    EXPECT_EQ(process->LogonData().Server.Port, server.Port());
    EXPECT_TRUE(process->PasswordIsPlain());
    EXPECT_EQ(presets, std::vector<std::string>{"preset"});
    EXPECT_EQ(LocalCfg().UserName, "bob");
    EXPECT_TRUE(credentials.empty());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(UpdateSignWritten());
    EXPECT_TRUE(LoggedNothingSecret());
}

// Each failure shows its one text, writes the update sign and opens the dialog again; Cancel there
// ends the login.
TEST_F(LoginProcessTest, ADialogStartRetriesThroughTheDialogUntilCancel) {
    platform::ScopedProgramArguments args({"morvek"});
    const struct {
        const char* name;
        const char* script;     // empty: nothing listens
        const char* proxyFile;  // empty: none
        std::string text;       // the start of the one box
    } cases[] = {
        {"refused", "", "", "不能与服务器建立连接或连接发生错误!      "},
        // Two server errors: only the first is shown.
        {"server errors", "errors.script", "", "未知的错误！"},
        {"a challenge that does not parse", "bad-challenge.script", "", kLogonValidateFailedText},
        {"bad proxy file", "", "[general]\nIsUseProxy=1\nProxyPort=x\n", kCannotConnectText},
    };
    // Boxes, presets, the finish count and both files are reset per case, so each check reflects
    // this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Boxes.clear();
        presets.clear();
        finishes = 0;
        std::filesystem::remove(folder.Path() + "LoaderCfg.vol");
        std::filesystem::remove(folder.Path() + "Q_Proxy.vol");
        // The first character tests for a non-empty text. Only then is a proxy file written.
        if (*c.proxyFile) std::ofstream(folder.Path() + "Q_Proxy.vol") << c.proxyFile;
        // Left empty for the cases where nothing listens; the port then points at a closed one.
        std::optional<tools::GameServer> server;
        if (*c.script) {
            server.emplace(Script(c.script));
            LocalCfg().HostPort = server->Port();
        } else {
            LocalCfg().HostPort = test::ClosedPort();
        }
        answers = {{"bob", "Secret"}};
        auto process = MakeProcess();
        process->Start();
        ASSERT_TRUE(PumpUntil([&] { return finishes == 1; }));
        EXPECT_FALSE(process->LoginOK());
        EXPECT_EQ(process->FailedAttempts(), 1);
        // The dialog opens twice: once for the attempt, and once after the failure, where the
        // empty answer list cancels.
        EXPECT_EQ(presets.size(), 2u);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        // rfind at position zero works as a prefix check on the one box text.
        EXPECT_EQ(boxes.Texts()[0].rfind(c.text, 0), 0u) << boxes.Texts()[0];
        EXPECT_TRUE(UpdateSignWritten());
        EXPECT_TRUE(LoggedNothingSecret());
        process.reset();
    }
    // The last case leaves its proxy file behind, so it is removed here.
    std::filesystem::remove(folder.Path() + "Q_Proxy.vol");
}

// No server listens, so both attempts fail. The launcher path reuses its credentials without the
// dialog, shows one box per failure, and stops after two.
TEST_F(LoginProcessTest, ALauncherStartRetriesOnceWithTheSameCredentialsThenGivesUp) {
    platform::ScopedProgramArguments args({"morvek", "L", "username=bob&password=Secret"});
    ASSERT_TRUE(IsLaunchedByLauncher());
    auto process = MakeProcess();
    process->Start();
    ASSERT_TRUE(PumpUntil([&] { return finishes == 1; }));
    EXPECT_FALSE(process->LoginOK());
    EXPECT_EQ(process->FailedAttempts(), 2);
    EXPECT_EQ(process->UserName(), "bob");
    EXPECT_EQ(process->LauncherPath(), "L");
    EXPECT_TRUE(presets.empty());
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_TRUE(UpdateSignWritten());
    EXPECT_TRUE(LoggedNothingSecret());
}

// Builds "L" plus the pid modulo 10^9, padded to nine digits; for example, pid 4321 gives
// "L000004321". The 11 characters fit in 16. The writer and the arguments both use it, so the
// process finds the block written for this test process.
std::string LaunchId() {
    char id[16];
    std::snprintf(id, sizeof id, "L%09d", static_cast<int>(getpid() % 1000000000));
    return id;
}

// The block is written before Start. The Document exists right after Start and targets the block's
// host and port, not LocalCfg's.
TEST_F(LoginProcessTest, AHandOffBlockGivesTheCredentialsAndTheServer) {
    platform::ScopedProgramArguments args({"morvek", "L", "RondomID=" + LaunchId()});
    tools::GameServer server(Script("handoff.script"));
    TPasswordCom writer(clock, [](uint32_t) {});
    writer.SetUserName("bob");
    writer.SetPassword("0A0B");
    writer.SetServerName("S1");
    writer.SetServerHost("127.0.0.1");
    writer.SetServerPort(server.Port());
    writer.SetServerGroup(2);
    writer.SetServerIndex(7);
    ASSERT_TRUE(writer.WriteShared(writer.MakeBlockName(LaunchId())));

    auto process = MakeProcess();
    process->Start();
    ASSERT_NE(process->Document(), nullptr);
    EXPECT_EQ(process->Document()->Target().Host, "127.0.0.1");
    EXPECT_EQ(process->Document()->Target().Port, server.Port());
    ASSERT_TRUE(PumpUntil([&] { return finishes == 1; }));
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_TRUE(process->LoginOK());
    // A hand-off password is not plain. The credentials event passes on the block's user and
    // password unchanged.
    EXPECT_FALSE(process->PasswordIsPlain());
    EXPECT_EQ(credentials, std::vector<std::string>{"bob/0A0B"});
    EXPECT_EQ(process->AutoTransferServer(), (TAutoTransferServerInfo{"S1", "127.0.0.1", server.Port(), 2, 7}));
    // The name the logon used is the one remembered, not the launcher's empty one.
    EXPECT_EQ(LocalCfg().UserName, "bob");
}

// With no block written, the target falls back to LocalCfg's host and port without SOCKS. The
// credentials stay empty and LocalCfg keeps "preset".
TEST_F(LoginProcessTest, WithoutAHandOffBlockTheLogonGoesOnEmptyToTheLocalServer) {
    platform::ScopedProgramArguments args({"morvek", "L", "RondomID=" + LaunchId()});
    auto process = MakeProcess();
    process->Start();
    ASSERT_NE(process->Document(), nullptr);
    EXPECT_EQ(process->Document()->Target().Host, "127.0.0.1");
    EXPECT_EQ(process->Document()->Target().Port, LocalCfg().HostPort);
    EXPECT_FALSE(process->Document()->Target().Socks.Enabled);
    EXPECT_TRUE(process->UserName().empty());
    EXPECT_TRUE(process->PasswordText().empty());
    EXPECT_TRUE(credentials.empty());
    EXPECT_EQ(process->AutoTransferServer(), TAutoTransferServerInfo{});
    EXPECT_EQ(LocalCfg().UserName, "preset");
}

// The reply arguments mean no Document is created, yet the process still finishes with LoginOK and
// shows no box.
TEST_F(LoginProcessTest, AReplayLaunchSkipsTheLogon) {
    platform::ScopedProgramArguments args({"morvek", "L", "username=bob&password=Secret", "Qi_Ju_ID=g&Reply_ID=r"});
    auto process = MakeProcess();
    process->Start();
    EXPECT_EQ(process->Document(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return finishes == 1; }));
    EXPECT_TRUE(process->LoginOK());
    EXPECT_TRUE(boxes.Texts().empty());
}

// Without answers, the dialog cancels inside Start itself, so the finish is counted without
// pumping the loop.
TEST_F(LoginProcessTest, CancelInTheDialogFinishesAtOnce) {
    platform::ScopedProgramArguments args({"morvek"});
    auto process = MakeProcess();
    process->Start();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(process->LoginOK());
    EXPECT_EQ(LocalCfg().UserName, "preset");
}

}  // namespace
}  // namespace morvek
