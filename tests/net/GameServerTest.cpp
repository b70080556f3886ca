#include "tools/GameServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/DataPackage.h"
#include "net/MyDes.h"
#include "platform/TcpClient.h"

namespace morvek::tools {
namespace {

// The flags the server raises for bytes sent on one connection to a one-line "expect" script.
std::vector<std::string> FlagsFor(const std::string& bytes) {
    GameServer server("# a hand-made frame\nexpect 0000[c_X]\n");
    platform::TcpClient client;
    client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
    client.WriteAll(bytes);
    server.Wait();
    return server.Flags();
}

std::string Frame(int sequence, const std::string& text) {
    return TDataPackCheck().Frame(static_cast<char>(sequence) + text);
}

TEST(GameServer, FlagsHandMadeBadFrames) {
    std::string badCheck = Frame(1, "0000[c_X]");
    badCheck.back() ^= 1;
    const struct {
        std::string bytes;
        const char* flag;
    } cases[] = {
        {Frame(1, "0000[c_X]"), nullptr},
        {"00G1" + Frame(1, "0000[c_X]").substr(4), "line 2: bad length prefix '00G1'"},
        {"000e" + Frame(1, "0000[c_X]").substr(4), "line 2: bad length prefix '000e'"},
        {"000C" + std::string(12, 'x'), "line 2: length 12 below 13"},
        {badCheck, "line 2: bad packet check"},
        {Frame(2, "0000[c_X]"), "line 2: sequence 2 where 1 was due"},
        {Frame(1, "2222[c_X]"), "line 2: bad flag '2222'"},
        {Frame(1, "0000[c_Y]"), "line 2: expected '0000[c_X]', got '0000[c_Y]'"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> flags = FlagsFor(c.bytes);
        if (c.flag == nullptr) {
            EXPECT_TRUE(flags.empty());
        } else {
            ASSERT_EQ(flags.size(), 1u) << c.flag;
            EXPECT_EQ(flags[0], c.flag);
        }
    }
}

TEST(GameServer, SequenceWrapsTo1AndEscapes) {
    std::string script, frames;
    for (int i = 1; i <= 256; ++i) {
        script += "expect 0000[c_X]{/#13/}{/#200/}\n";
        frames += Frame(i == 256 ? 1 : i, "0000[c_X]\r\xc8");
    }
    GameServer server(script);
    platform::TcpClient client;
    client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
    client.WriteAll(frames);
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
    EXPECT_EQ(UnescapeScriptText("a{/#13/}b{/#x/}{/#256/}"), "a\rb{/#x/}{/#256/}");
}

// The challenge is the key enciphered with the user's state; the server's "{user}" is the user of
// the last plain logon, and the key then ciphers both directions from fresh copies.
TEST(GameServer, ChallengeCarriesTheKeyForTheLastLogonUser) {
    constexpr char kKey[] = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,250";
    GameServer server(std::string("expect-prefix 0000[ch_Logon]\nchallenge ") + kKey +
                      "\nexpect 1111[c_Y]\nsend 1111[s_X]{user}\n");
    platform::TcpClient client;
    client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
    client.WriteAll(Frame(1, "0000[ch_Logon]bob\rQUILBORNTEVASKY"));

    const std::string frame = client.ReadExact(ParseFrameLength(client.ReadExact(4)));
    const std::string head = "0000[sh_Logon_Validate]0\r";
    ASSERT_EQ(frame.compare(0, head.size(), head), 0) << frame;
    TMyDesKey challenge, user, key;
    MyDesKeyFromByteList(frame.substr(head.size()), challenge);
    MyDesKeyFromString("bob", user);
    std::array<uint8_t, 16> bytes = challenge.Bytes();
    MyDesDecrypt(bytes.data(), bytes.data(), bytes.size(), user);
    MyDesKeyFromByteList(kKey, key);
    EXPECT_EQ(bytes, key.Bytes());

    TMyDesKey send = key, receive = key;
    std::string text = "1111[c_Y]";
    MyDesEncrypt(reinterpret_cast<uint8_t*>(text.data() + 4), reinterpret_cast<uint8_t*>(text.data() + 4), 5, send);
    client.WriteAll(Frame(2, text));
    std::string reply = client.ReadExact(ParseFrameLength(client.ReadExact(4)));
    MyDesDecrypt(reinterpret_cast<uint8_t*>(reply.data() + 4), reinterpret_cast<uint8_t*>(reply.data() + 4),
                 reply.size() - 4, receive);
    EXPECT_EQ(reply, "1111[s_X]bob");
    server.Wait();
    EXPECT_TRUE(server.Flags().empty()) << server.Flags()[0];
}

TEST(GameServer, AwaitDropsWhatComesBeforeItsPrefixAndFlagsAnEndBeforeIt) {
    GameServer server("await 0000[c_Go]\nexpect 0000[c_After]\n---\nawait 0000[c_Go]\n");
    {
        platform::TcpClient client;
        client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        client.WriteAll(Frame(1, "0000[c_KeepAlive]") + Frame(2, "0000[c_Chat]hi") + Frame(3, "0000[c_Go]now") +
                        Frame(4, "0000[c_After]"));
        // The second connection closes before the awaited frame came.
        platform::TcpClient second;
        second.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        second.WriteAll(Frame(1, "0000[c_KeepAlive]"));
    }
    server.Wait();
    ASSERT_EQ(server.Flags().size(), 1u);
    EXPECT_NE(server.Flags()[0].find("line 4"), std::string::npos) << server.Flags()[0];
}

// "await" passes over frames the client sends at its own times, but the frames it drops are still
// checked.
TEST(GameServer, AwaitStillChecksTheFramesItDrops) {
    const struct {
        std::vector<std::string> texts;
        int sequenceOfLast;
        const char* flag;
    } cases[] = {
        {{"0000[c_Go]now"}, 1, nullptr},
        {{"0000[ch_Living]", "0000[ch_Chat]a\rb", "0000[c_Go]now"}, 3, nullptr},
        {{"0000[ch_Living]", "0000[c_Go]now"}, 3, "line 2: sequence 3 where 2 was due"},
        {{"2222[ch_Living]", "0000[c_Go]now"}, 2, "line 2: bad flag '2222'"},
    };
    for (const auto& c : cases) {
        GameServer server("# the demo's hall\nawait 0000[c_Go]\nsend 0000[s_Ok]\n");
        platform::TcpClient client;
        client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        for (size_t i = 0; i < c.texts.size(); ++i)
            client.WriteAll(Frame(i + 1 == c.texts.size() ? c.sequenceOfLast : static_cast<int>(i) + 1, c.texts[i]));
        if (c.flag == nullptr) {
            EXPECT_EQ(client.ReadExact(ParseFrameLength(client.ReadExact(4))), "0000[s_Ok]");
        }
        server.Wait();
        const std::vector<std::string> flags = server.Flags();
        if (c.flag == nullptr) {
            EXPECT_TRUE(flags.empty()) << flags.front();
        } else {
            ASSERT_EQ(flags.size(), 1u) << c.flag;
            EXPECT_EQ(flags[0], c.flag);
        }
    }
}

// Unknown steps and pauses that are no number are refused when the script is read.
TEST(GameServer, RefusesAScriptWithAStepItCannotPlay) {
    for (const char* script :
         {"send 0000[s_A]\npaus 5\n", "pause soon\n", "split\n", "batch\nexpect x\nend\n", "pause 5 two names\n",
          "pause soon seat\n", "pause 5 \n",
          // A repeat that never reads would spin; no repeat in a repeat; every group ends.
          "repeat\nsend 0000[s_A]\nend\n", "repeat\nawait x\nrepeat\nawait y\nend\nend\n", "repeat\nawait x\n",
          "reply 0000[c_A]\n", "add money\n", "add money lots\n", "set money\n"})
        EXPECT_THROW(GameServer{script}, std::invalid_argument) << script;
    EXPECT_NO_THROW(GameServer{"# fine\npause 0\npause 10 seat\nsplit 3\nsend 0000[s_A]\nadd money -30\n"});
    EXPECT_NO_THROW(GameServer{"repeat\nbatch\nsend 0000[s_A]\nend\nawait-any 0000[c_B]|0000[c_C]\nend\n"});
}

// A server whose next block's connection has not come has not finished its script.
TEST(GameServer, TellsTheBlocksStartedAndWhetherItFinished) {
    GameServer server("send 0000[s_A]\n---\nsend 0000[s_B]\n");
    EXPECT_EQ(server.BlockCount(), 2);
    for (const char* expected : {"0000[s_A]", "0000[s_B]"}) {
        EXPECT_FALSE(server.WaitFor(std::chrono::milliseconds(0)));
        platform::TcpClient client;
        client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        EXPECT_EQ(client.ReadExact(ParseFrameLength(client.ReadExact(4))), expected);
    }
    server.Wait();
    EXPECT_TRUE(server.WaitFor(std::chrono::milliseconds(0)));
    EXPECT_EQ(server.BlocksStarted(), 2);
    EXPECT_TRUE(server.Flags().empty());
}

std::string ReadText(platform::TcpClient& client) { return client.ReadExact(ParseFrameLength(client.ReadExact(4))); }

// A server that plays like a real one: it answers a frame whenever the client sends it, with fields
// of what was sent; a round repeats until the client leaves; the money it keeps is shared with the
// other server of the story.
TEST(GameServer, RepliesWithTheClientsFieldsRepeatsUntilTheClientLeavesAndSharesItsValues) {
    auto values = std::make_shared<ScriptValues>();
    GameServer hall(
        "reply 0000[c_Say] 0000[s_Said]{user}{/#13/}{field:1}{/#13/}{field:0}{/#13/}{field:7}\n"
        "set money 100\n"
        "expect-prefix 0000[ch_Logon]\n"
        "repeat\n"
        "send 0000[s_Money]{money}\n"
        "await-any 0000[c_Sit]|0000[c_Queue]1\n"
        "add money -30\n"
        "end\n",
        std::chrono::seconds(20), values);
    {
        platform::TcpClient client;
        client.Connect("127.0.0.1", hall.Port(), {}, platform::kNoDeadline);
        client.WriteAll(Frame(1, "0000[ch_Logon]bob\rQUILBORNTEVASKY"));
        EXPECT_EQ(ReadText(client), "0000[s_Money]100");
        // Answered while the round waits; a queue cancel is not a sit-down.
        client.WriteAll(Frame(2, "0000[c_Say]a\rb c") + Frame(3, "0000[c_Queue]0"));
        EXPECT_EQ(ReadText(client), "0000[s_Said]bob\rb c\ra\r");
        client.WriteAll(Frame(4, "0000[c_Queue]1"));
        EXPECT_EQ(ReadText(client), "0000[s_Money]70");
        client.WriteAll(Frame(5, "0000[c_Sit]") + Frame(6, "0000[c_Say]x"));
        EXPECT_EQ(ReadText(client), "0000[s_Money]40");
        EXPECT_EQ(ReadText(client), "0000[s_Said]bob\r\rx\r");
    }
    // The client left inside the repeat: the end of the block, no flag.
    ASSERT_TRUE(hall.WaitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(hall.Flags().empty()) << hall.Flags().front();
    EXPECT_EQ(values->Get("money"), "40");

    // The other server reads the money as the round left it, and serves it to every connection.
    GameServer main("again\nexpect 0000[c_Hi]\nsend 0000[s_Money]{money}{/#13/}{unset}\n", std::chrono::seconds(20),
                    values);
    for (int i = 1; i <= 2; ++i) {
        platform::TcpClient client;
        client.Connect("127.0.0.1", main.Port(), {}, platform::kNoDeadline);
        client.WriteAll(Frame(1, "0000[c_Hi]"));
        EXPECT_EQ(ReadText(client), "0000[s_Money]40\r{unset}");
        EXPECT_TRUE(main.WaitIdle(std::chrono::seconds(10)));
        EXPECT_EQ(main.BlocksStarted(), i);
    }
    EXPECT_EQ(main.BlockCount(), 1);
    EXPECT_FALSE(main.WaitFor(std::chrono::milliseconds(0)));
    EXPECT_TRUE(main.Flags().empty()) << main.Flags().front();
}

// A player who leaves a table mid-round: the jump's frame, answered by its reply first, ends the
// step that reads it and the rest of the round is skipped; from the label on the frame is read as
// any other, and the next pass of the round jumps again.
TEST(GameServer, AJumpsFrameGoesOnAfterItsLabelFromTheStepsBetweenThem) {
    GameServer server(
        "reply 0000[c_Out] 0000[s_Gone]\n"
        "expect-prefix 0000[ch_Logon]\n"
        "repeat\n"
        "send 0000[s_Deal]\n"
        "jump 0000[c_Out] hall\n"
        "await 0000[c_Play]\n"
        "send 0000[s_Result]\n"
        "label hall\n"
        "await-any 0000[c_Sit]|0000[c_Out]\n"
        "send 0000[s_Seated]\n"
        "end\n");
    {
        platform::TcpClient client;
        client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        client.WriteAll(Frame(1, "0000[ch_Logon]bob\rQUILBORNTEVASKY"));
        int sequence = 2;
        const struct {
            const char* Sent;
            std::vector<std::string> Answers;
        } kSteps[] = {
            // Left at the play: no result, the hall waits for a seat.
            {"0000[c_Out]", {"0000[s_Gone]"}},
            {"0000[c_Sit]", {"0000[s_Seated]", "0000[s_Deal]"}},
            // Played, then out in the hall: the await there takes it.
            {"0000[c_Play]", {"0000[s_Result]"}},
            {"0000[c_Out]", {"0000[s_Gone]", "0000[s_Seated]", "0000[s_Deal]"}},
            // The next round's play is left again.
            {"0000[c_Out]", {"0000[s_Gone]"}},
            {"0000[c_Sit]", {"0000[s_Seated]", "0000[s_Deal]"}},
        };
        EXPECT_EQ(ReadText(client), "0000[s_Deal]");
        for (const auto& step : kSteps) {
            SCOPED_TRACE(step.Sent);
            client.WriteAll(Frame(sequence++, step.Sent));
            for (const std::string& answer : step.Answers) EXPECT_EQ(ReadText(client), answer);
        }
    }
    ASSERT_TRUE(server.WaitFor(std::chrono::seconds(10)));
    EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();

    // A jump goes forward to a label of its own block or repeat, and a label stands once there.
    for (const char* script : {"jump 0000[c_Out] hall\nawait x\n", "label hall\njump 0000[c_Out] hall\nawait x\n",
                               "jump 0000[c_Out] hall\nrepeat\nawait x\nlabel hall\nend\n", "jump hall\nlabel hall\n",
                               "jump 0000[c_Out] two words\nlabel two words\n", "label\n",
                               "jump 0000[c_Out] a\nlabel a\nlabel a\n", "jump-nocase 0000[c_Out] hall\nawait x\n"})
        EXPECT_THROW(GameServer{script}, std::invalid_argument) << script;
    EXPECT_NO_THROW(
        GameServer{"jump 0000[c_Out] a\nawait x\nlabel a\n---\nlabel a\nrepeat\njump 0000[c_A] a\n"
                   "await y\nlabel a\nend\n"});
}

// Polls a state of the server's own thread, bounded in real time.
bool Eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform::WaitForTcpActivity(platform::TcpActivity(), std::chrono::milliseconds(1));
    }
    return true;
}

// With released pauses a named pause waits for its test, however long its time, and the client's
// frames wait unread meanwhile; a server nobody drives plays it as its time.
TEST(GameServer, ANamedPauseWaitsForItsReleaseAndIsQuietMeanwhile) {
    const std::string script = "send 0000[s_A]\npause 0 go\nsend 0000[s_B]\nexpect 0000[c_X]\n";
    {
        GameServer server(script, std::chrono::seconds(20), nullptr, GameServer::Pauses::Released);
        EXPECT_TRUE(Eventually([&] { return server.Quiet(); }));  // no connection yet
        EXPECT_EQ(server.WaitingAt(), "");
        platform::TcpClient client;
        client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        EXPECT_EQ(client.ReadExact(ParseFrameLength(client.ReadExact(4))), "0000[s_A]");
        ASSERT_TRUE(Eventually([&] { return server.WaitingAt() == "go"; }));
        EXPECT_TRUE(server.Quiet());
        client.WriteAll(Frame(1, "0000[c_X]"));
        EXPECT_FALSE(server.WaitForFrame("0000[c_X]", std::chrono::milliseconds(0)));
        EXPECT_TRUE(server.Quiet());
        server.Release("go");
        EXPECT_EQ(client.ReadExact(ParseFrameLength(client.ReadExact(4))), "0000[s_B]");
        server.Wait();
        EXPECT_TRUE(server.Quiet());
        EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    }
    {
        GameServer server(script);
        platform::TcpClient client;
        client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
        EXPECT_EQ(client.ReadExact(ParseFrameLength(client.ReadExact(4))), "0000[s_A]");
        EXPECT_EQ(client.ReadExact(ParseFrameLength(client.ReadExact(4))), "0000[s_B]");
        client.WriteAll(Frame(1, "0000[c_X]"));
        server.Wait();
        EXPECT_EQ(server.WaitingAt(), "");
        EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    }
}

// The server is quiet while a step waits for the client (whichever verb reads, inside a repeat
// too), and again once a reply it owed has gone out; a timed pause is work, however long.
TEST(GameServer, IsQuietWhileItWaitsForTheClientAndAtWorkInATimedPause) {
    const struct {
        const char* name;
        std::string script;
        bool reply;
    } cases[] = {
        {"expect", "send 0000[s_A]\nexpect 0000[c_X]\n", false},
        {"await-any", "send 0000[s_A]\nawait-any 0000[c_Y]|0000[c_X]\n", false},
        {"repeat with a reply",
         "reply 0000[c_Say] 0000[s_Said]{field:0}\nsend 0000[s_A]\nrepeat\nawait 0000[c_X]\nend\n", true},
        {"again", "again\nsend 0000[s_A]\nawait 0000[c_X]\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameServer server(c.script, std::chrono::seconds(20), nullptr, GameServer::Pauses::Released);
        {
            platform::TcpClient client;
            client.Connect("127.0.0.1", server.Port(), {}, platform::kNoDeadline);
            EXPECT_EQ(ReadText(client), "0000[s_A]");
            EXPECT_TRUE(Eventually([&] { return server.Quiet(); }));
            int sequence = 1;
            if (c.reply) {
                client.WriteAll(Frame(sequence++, "0000[c_Say]hi"));
                EXPECT_EQ(ReadText(client), "0000[s_Said]hi");
                EXPECT_TRUE(Eventually([&] { return server.Quiet(); }));
            }
            client.WriteAll(Frame(sequence, "0000[c_X]"));
            // Over, back in the repeat's await, or waiting for the next connection.
            EXPECT_TRUE(server.WaitForFrame("0000[c_X]", std::chrono::seconds(20)));
            EXPECT_TRUE(Eventually([&] { return server.Quiet(); }));
        }
        EXPECT_TRUE(server.WaitIdle(std::chrono::seconds(20)));
        EXPECT_TRUE(server.Flags().empty()) << server.Flags().front();
    }
    // A named pause of a server nobody releases waits its time, and is work meanwhile.
    GameServer timed("send 0000[s_A]\npause 60000 go\nsend 0000[s_B]\n");
    platform::TcpClient client;
    client.Connect("127.0.0.1", timed.Port(), {}, platform::kNoDeadline);
    EXPECT_EQ(ReadText(client), "0000[s_A]");
    EXPECT_FALSE(timed.Quiet());
    EXPECT_EQ(timed.WaitingAt(), "");
}

// A connection is settled only when a read waits on it with nothing arrived, or its owner parked
// it, or it was stopped; a frame it has not read unsettles it.
TEST(TcpSettling, AReadWaitingOnNothingAParkOrAStopSettles) {
    LoopbackListener listener;
    platform::TcpClient client;
    client.Connect("127.0.0.1", listener.Port(), {}, platform::kNoDeadline);
    platform::TcpClient accepted(listener.Accept(platform::kNoDeadline));
    // Connected, nobody reading: the owners are at work.
    EXPECT_FALSE(platform::AllTcpClientsSettled());
    client.SetParked(true);
    accepted.SetParked(true);
    EXPECT_TRUE(platform::AllTcpClientsSettled());
    // A read waiting on the accepted side, nothing sent yet.
    accepted.SetParked(false);
    std::string got;
    std::thread reader([&] { got = accepted.ReadSome(16); });
    EXPECT_TRUE(Eventually([] { return platform::AllTcpClientsSettled(); }));
    client.WriteAll("x");
    reader.join();
    EXPECT_EQ(got, "x");
    // Read and not waiting again: at work.
    EXPECT_FALSE(platform::AllTcpClientsSettled());
    accepted.Stop();
    EXPECT_TRUE(platform::AllTcpClientsSettled());
}

}  // namespace
}  // namespace morvek::tools
