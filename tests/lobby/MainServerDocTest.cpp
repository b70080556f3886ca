#include "lobby/MainServerDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "net/MyDes.h"
#include "platform/FakeClock.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "tests/net/CommTestSupport.h"
#include "tests/support/RecordingMessageDisplay.h"
#include "tests/support/ReplaceAll.h"
#include "tests/support/RunLoopUntil.h"
#include "tests/support/SettleNetwork.h"
#include "tests/support/TempFolder.h"
#include "tools/GameServer.h"
#include "tools/SocksPeer.h"

namespace morvek {
namespace {

// The logon against scripted servers on loopback, with a fake machine, the program and working
// folders in a temporary folder, and the callbacks recorded.
class MainServerDocTest : public test::CommTest {
protected:
    MainServerDocTest() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder.Path());
        info.SetMachineId("0123456789abcdef0123456789abcdef");
    }
    ~MainServerDocTest() override { std::filesystem::current_path(old_); }

    std::string Script(const std::string& name) const {
        std::ifstream in(std::string(MORVEK_LOBBY_SCRIPTS) + "/" + name, std::ios::binary);
        return test::ReplaceAll(std::string(std::istreambuf_iterator<char>(in), {}), "{serial}", LogonSerialText(info));
    }

    std::unique_ptr<TMainServerDoc> MakeDoc(int port, bool withOnError = true, const std::string& password = "Secret",
                                            bool plain = true, const std::string& user = "bob") {
        TServerInfo server;
        server.Host = "127.0.0.1";
        server.Port = port;
        auto doc = std::make_unique<TMainServerDoc>(user, password, "1.12", "MORVEK", server, TAutoTransferServerInfo{},
                                                    plain, Hooks());
        doc->SetOnServerFinish(TServerFinishEvent::Of<&MainServerDocTest::Finished>(this));
        if (withOnError) doc->SetOnError(TMainServerErrorEvent::Of<&MainServerDocTest::Failed>(this));
        return doc;
    }

    TMainServerDocHooks Hooks() { return {&clock, &info}; }

    void Finished(TMainServerDoc*, const TtagMainServerData& data) { finished.emplace(data); }
    void Failed(TMainServerDoc*, const std::string& text) { errors.push_back(text); }

    bool LoggedNothingSecret() const {
        // The error-log lines; the debug log masks the logon frames itself.
        std::vector<std::string> lines;
        for (const std::string& line : taps.Lines)
            if (line.rfind("Error:", 0) == 0) lines.push_back(line);
        if (folder.Exists("cError.log")) lines.push_back(folder.Read("cError.log"));
        for (const std::string& line : lines)
            for (const char* secret : {"Secret", "5EBE2294", "1,2,3"})
                if (line.find(secret) != std::string::npos) return false;
        return true;
    }

    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder program{folder.Path()};
    platform::FakeSystemInfo info;
    platform::FakeClock clock;
    std::optional<TtagMainServerData> finished;
    std::vector<std::string> errors;

private:
    std::filesystem::path old_;
};

constexpr char kServerKeyList[] = "17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1";

TEST_F(MainServerDocTest, LogsOnCollectsTheDataAndFinishesDisconnected) {
    tools::GameServer server(Script("logon.script"));
    auto doc = MakeDoc(server.Port());
    doc->Connect();
    ASSERT_TRUE(PumpUntil([&] { return finished.has_value(); }));
    EXPECT_EQ(doc->GetState(), 0);
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_TRUE(errors.empty());

    const TtagMainServerData& data = *finished;
    TMyDesKey key;
    MyDesKeyFromByteList(kServerKeyList, key);
    EXPECT_EQ(data.Key, key.Bytes());
    EXPECT_EQ(data.UserName, "Bob");
    EXPECT_EQ(data.LogonNumber1, 5);
    EXPECT_EQ(data.LogonNumber2, -6);
    EXPECT_EQ(data.LogonText, "text");
    EXPECT_EQ(data.User.Name, "bob");
    EXPECT_EQ(data.Friends, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(data.BadMen, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(data.Managers, std::vector<std::string>{"m"});
    ASSERT_EQ(data.Servers.size(), 2u);
    EXPECT_EQ(data.Servers[0].Name, "one");
    EXPECT_EQ(data.Servers[1].Name, "three");
    EXPECT_EQ(data.Servers[1].Port, 8001);
    EXPECT_EQ(data.RegionText, "12");
    EXPECT_EQ(data.User.Text, "region text");
    EXPECT_EQ(data.Associator, 1);
    EXPECT_EQ(data.Consortia.Name, "guild");
    EXPECT_EQ(data.Consortia.Values[0], 7);
    EXPECT_EQ(data.Consortia.Values[1], 1);  // 4294967297 cut to its low 32 bits
    EXPECT_EQ(data.User.Consortia, data.Consortia);
    EXPECT_EQ(data.BankMoneyText, "100");
    EXPECT_EQ(data.User.MailText, "a@b");
    EXPECT_EQ(data.BindMailText, "bound");
    EXPECT_EQ(data.Password, "Secret");
    EXPECT_EQ(data.PasswordIsPlain, 1);
    EXPECT_EQ(data.Server.Port, server.Port());
    EXPECT_TRUE(LoggedNothingSecret());
}

TEST_F(MainServerDocTest, ServerErrorsGoToOnErrorElseABoxAndABadChallengeStopsTheLogon) {
    for (bool withOnError : {true, false}) {
        test::RecordingMessageDisplay boxes;
        errors.clear();
        taps.Lines.clear();
        std::filesystem::remove(folder.Path() + "cError.log");
        tools::GameServer server(Script("errors.script"));
        auto doc = MakeDoc(server.Port(), withOnError);
        doc->Connect();
        auto badChallenges = [&] {
            const std::string log = folder.Exists("cError.log") ? folder.Read("cError.log") : "";
            size_t n = 0;
            for (size_t at = log.find("does not parse"); at != std::string::npos;
                 at = log.find("does not parse", at + 1))
                ++n;
            return n;
        };
        // The first bad challenge ends the attempt: the second is not looked at.
        ASSERT_TRUE(PumpUntil([&] { return (withOnError ? errors : boxes.Texts()).size() == 3; }));
        const std::vector<std::string> texts{"未知的错误！", "server\r\nbusy", kLogonValidateFailedText};
        EXPECT_EQ(withOnError ? errors : boxes.Texts(), texts);
        EXPECT_EQ(badChallenges(), 1u);
        EXPECT_EQ(doc->GetState(), 0);
        EXPECT_TRUE((withOnError ? boxes.Texts() : errors).empty());
        EXPECT_EQ(doc->Data().Key, (std::array<uint8_t, 16>{}));
        EXPECT_TRUE(LoggedNothingSecret());
        doc.reset();
        server.Wait();
        EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    }
}

TEST_F(MainServerDocTest, AConnectFailureGivesTheConnectionText) {
    auto doc = MakeDoc(test::ClosedPort());
    doc->Connect();
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors[0].rfind("不能与服务器建立连接或连接发生错误!      ", 0), 0u) << errors[0];
    EXPECT_FALSE(finished.has_value());
}

// The same on a loop of the fake clock: the document's timers (the pause of a move, the logon's
// time-out) fall due only as the test moves the clock. Real time only bounds each wait.
class MainServerDocClockTest : public MainServerDocTest {
protected:
    bool Pump(const std::function<bool()>& done) { return test::RunLoopUntil(clockLoop, done); }
    // Moves the clock, once nothing is in flight between the client and `servers`, and handles
    // what fell due.
    void Pass(uint32_t ms) {
        ASSERT_TRUE(test::SettleNetwork(clockLoop, servers));
        clock.Advance(ms);
        clockLoop.ProcessMessages();
    }
    bool SentLogon() const {
        for (const std::string& line : taps.Lines)
            if (line.rfind("Send:", 0) == 0 && line.find("[ch_Logon]") != std::string::npos) return true;
        return false;
    }

    platform::MessageLoop clockLoop{clock};
    std::vector<const tools::GameServer*> servers;
};

TEST_F(MainServerDocClockTest, AMoveWithAHostReconnectsThereAfterItsPauseAndLogsOnAgain) {
    tools::GameServer moved(Script("moved.script"));
    tools::GameServer first(test::ReplaceAll(Script("transfer.script"), "{port}", std::to_string(moved.Port())));
    servers = {&first, &moved};
    auto doc = MakeDoc(first.Port());
    doc->Connect();
    ASSERT_TRUE(Pump([&] { return doc->AutoTransferServers().size() == 1; }));
    ASSERT_EQ(doc->AutoTransferServers().size(), 1u);
    EXPECT_EQ(doc->AutoTransferServers()[0], (TAutoTransferServerInfo{"next", "127.0.0.1", moved.Port(), 3, 0}));
    // The new connection waits for the pause; the loop goes on meanwhile.
    Pass(kTransferPauseMs - 1);
    EXPECT_EQ(moved.BlocksStarted(), 0);
    Pass(1);
    ASSERT_TRUE(Pump([&] { return finished.has_value(); }));
    first.Wait();
    moved.Wait();
    EXPECT_TRUE(first.Flags().empty()) << first.Flags().front();
    EXPECT_TRUE(moved.Flags().empty()) << moved.Flags().front();
    EXPECT_TRUE(errors.empty());
    // The record keeps the server first connected to.
    EXPECT_EQ(finished->Server.Port, first.Port());
}

// Two main servers that move the client to each other: the logon follows kMaxTransferHops moves and
// ends at the next through OnError, the connection closed. The second server moves the client to
// "{user}": the user name is the first server's port.
TEST_F(MainServerDocClockTest, TwoServersMovingTheClientToEachOtherEndTheLogonAfterTheLastHop) {
    const std::string block =
        "expect-prefix 0000[ch_Logon]\n"
        "send 0000[sh_ServerTransferIP]s{/#13/}127.0.0.1{/#13/}{port}{/#13/}0\n"
        "expect-eof\n";
    auto blocks = [&](int count, const std::string& port) {
        std::string script;
        for (int i = 0; i < count; ++i) script += (i == 0 ? "" : "---\n") + test::ReplaceAll(block, "{port}", port);
        return script;
    };
    // Connections: the first server's, then each hop's, alternating.
    const int toSecond = kMaxTransferHops / 2;
    tools::GameServer second(blocks(toSecond, "{user}"));
    tools::GameServer first(blocks(kMaxTransferHops + 1 - toSecond, std::to_string(second.Port())));
    servers = {&first, &second};
    auto doc = MakeDoc(first.Port(), true, "pw", true, std::to_string(first.Port()));
    doc->Connect();
    for (size_t hops = 1; hops <= static_cast<size_t>(kMaxTransferHops); ++hops) {
        ASSERT_TRUE(Pump([&] { return doc->AutoTransferServers().size() == hops; })) << hops;
        Pass(kTransferPauseMs);
    }
    ASSERT_TRUE(Pump([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{kTooManyTransfersText});
    EXPECT_FALSE(finished.has_value());
    ASSERT_EQ(doc->AutoTransferServers().size(), static_cast<size_t>(kMaxTransferHops));
    for (size_t i = 0; i < doc->AutoTransferServers().size(); ++i)
        EXPECT_EQ(doc->AutoTransferServers()[i].Port, i % 2 == 0 ? second.Port() : first.Port()) << i;
    // Every block played: the last connection was closed by the client.
    first.Wait();
    second.Wait();
    EXPECT_TRUE(first.Flags().empty()) << first.Flags().front();
    EXPECT_TRUE(second.Flags().empty()) << second.Flags().front();
    // Nothing more comes of the ended attempt.
    Pass(kLogonTimeoutMs);
    EXPECT_EQ(errors.size(), 1u);
}

// A main server that takes the logon and never finishes it: the logon's time-out ends the attempt
// through OnError, from its connect on.
TEST_F(MainServerDocClockTest, ALogonThatNeverFinishesEndsAtItsTimeOut) {
    tools::GameServer server("expect-prefix 0000[ch_Logon]\nhold\n");
    servers = {&server};
    auto doc = MakeDoc(server.Port());
    doc->Connect();
    ASSERT_TRUE(Pump([&] { return SentLogon(); }));
    Pass(kLogonTimeoutMs - 1);
    EXPECT_TRUE(errors.empty());
    Pass(1);
    EXPECT_EQ(errors, std::vector<std::string>{kLogonTimedOutText});
    EXPECT_FALSE(finished.has_value());
    // The connection is closed: the script's hold ends.
    EXPECT_TRUE(server.WaitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    EXPECT_NE(folder.Read("cError.log").find("logon ended"), std::string::npos);
}

// A challenge that does not parse leaves nothing to wait for: the attempt ends at once, before any
// time passes, through OnError with the logon's failure text, the connection closed; its time-out
// later adds nothing.
TEST_F(MainServerDocClockTest, AChallengeThatDoesNotParseEndsTheLogonAtOnce) {
    tools::GameServer server(Script("bad-challenge.script"));
    servers = {&server};
    auto doc = MakeDoc(server.Port());
    doc->Connect();
    ASSERT_TRUE(Pump([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{kLogonValidateFailedText});
    EXPECT_EQ(doc->GetState(), 0);
    EXPECT_FALSE(finished.has_value());
    EXPECT_EQ(doc->Data().Key, (std::array<uint8_t, 16>{}));
    // The script's last step: the client closed the connection.
    EXPECT_TRUE(server.WaitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    const std::string log = folder.Read("cError.log");
    EXPECT_NE(log.find("does not parse"), std::string::npos);
    EXPECT_NE(log.find("logon ended"), std::string::npos);
    EXPECT_TRUE(LoggedNothingSecret());
    Pass(kLogonTimeoutMs);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(MainServerDocTest, FindInGroupAndTheNextAutoTransfer) {
    auto doc = MakeDoc(test::ClosedPort());
    for (int32_t group : {1, 2, 1, 0, 0}) {
        auto& list = doc->AutoTransferServers();
        list.push_back({"s", "127.0.0.1", test::ClosedPort(), group, static_cast<int32_t>(list.size())});
    }
    const struct {
        int32_t from, group, found;
    } cases[] = {{0, 1, 2}, {2, 1, 3}, {3, 0, 4}, {4, 0, -1}, {-1, -1, 3}, {0, 7, 3}};
    for (const auto& c : cases) EXPECT_EQ(doc->FindInGroup(c.from, c.group), c.found) << c.from << " " << c.group;
    EXPECT_FALSE(doc->TryNextAutoTransfer(false, 4));
    EXPECT_FALSE(doc->TryNextAutoTransfer(false, 9));
    EXPECT_TRUE(doc->TryNextAutoTransfer(false, 0));
    EXPECT_EQ(TMainServerDoc::ResolveHostAddress("localhost"), "127.0.0.1");
}

TEST_F(MainServerDocTest, TheProxyFileIsReadAtCreateAndAtEveryConnect) {
    folder.Write("Q_Proxy.vol",
                 "[general]\r\nIsUseProxy=1\r\nProxyAddress=127.0.0.1\r\nProxyPort=1\r\nProxyLevel=4\r\n");
    auto doc = MakeDoc(test::ClosedPort());
    EXPECT_TRUE(doc->Target().Socks.Enabled);
    EXPECT_EQ(doc->Target().Socks.Version, 4);
    folder.Write("Q_Proxy.vol", "[general]\r\nIsUseProxy=1\r\nProxyPort=x\r\nProxyLevel=4\r\n");
    EXPECT_THROW(doc->Connect(), std::exception);
    EXPECT_FALSE(doc->Socks().Enabled);
    EXPECT_THROW(MakeDoc(test::ClosedPort()), std::exception);
}

// Through the SOCKS peer: version 5 with a user and version 4 log on; a refusing proxy gives the
// connection's failure text.
TEST_F(MainServerDocTest, LogsOnThroughTheProxy) {
    const struct {
        const char* keys;
        tools::SocksPeer::TMode mode;
    } cases[] = {
        {"ProxyLevel=5\r\nProxyUserName=u\r\nProxyPassword=p\r\n", tools::SocksPeer::TMode::Grant},
        {"ProxyLevel=4\r\n", tools::SocksPeer::TMode::Grant},
        {"ProxyLevel=5\r\n", tools::SocksPeer::TMode::Refuse},
    };
    for (const auto& c : cases) {
        finished.reset();
        errors.clear();
        tools::SocksPeer proxy(c.mode);
        tools::GameServer server(Script("logon.script"));
        folder.Write("Q_Proxy.vol", "[general]\r\nIsUseProxy=1\r\nProxyAddress=127.0.0.1\r\nProxyPort=" +
                                        std::to_string(proxy.Port()) + "\r\n" + c.keys);
        auto doc = MakeDoc(server.Port());
        doc->Connect();
        ASSERT_TRUE(PumpUntil([&] { return finished.has_value() || !errors.empty(); })) << c.keys;
        if (c.mode == tools::SocksPeer::TMode::Grant) {
            EXPECT_TRUE(errors.empty()) << c.keys << errors.front();
            ASSERT_TRUE(finished.has_value());
            EXPECT_EQ(finished->Servers.at(0).Socks.Port, proxy.Port());
            server.Wait();
            EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
        } else {
            ASSERT_FALSE(errors.empty());
            EXPECT_EQ(errors[0].rfind("不能与服务器建立连接或连接发生错误!      ", 0), 0u) << errors[0];
        }
    }
}

}  // namespace
}  // namespace morvek
