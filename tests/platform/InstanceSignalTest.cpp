#include "platform/InstanceSignal.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "tests/support/OtherUserListener.h"

namespace morvek::platform {
namespace {

// A per-test class name: parallel test runs of this binary must not meet.
std::string ClassName(const std::string& test) { return "Morvek Test " + test + " " + std::to_string(getpid()); }

// A listener answers at once; on a loaded machine "at once" can pass a player's two seconds, so the
// tests that expect an answer wait this long at most.
constexpr int kAnswerBoundMs = 60000;

// Connects to the channel as Signal does and sends these bytes; true when the listener answered.
bool SendRaw(const std::string& className, const std::string& bytes) {
    const std::string name = InstanceChannelName(className);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    bool answered = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);  // a short frame ends here instead of waiting for the rest
        char answer = 0;
        answered = recv(fd, &answer, 1, 0) == 1;
    }
    close(fd);
    return answered;
}

struct Received {
    std::mutex mutex;
    std::vector<uint32_t> messages;
    void Add(uint32_t message) {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    }
    std::vector<uint32_t> Get() {
        std::lock_guard lock(mutex);
        return messages;
    }
};

TEST(InstanceSignalTest, ASignalReachesTheListenerOfItsClassNameOnlyWhileItListens) {
    const std::string name = ClassName("reach");
    EXPECT_FALSE(Signal(name, 0xA005));  // nobody listens yet
    Received received;
    {
        auto listener = Listen(name, [&](uint32_t message) { received.Add(message); });
        EXPECT_FALSE(Signal(name + " other", 0xA005));
        EXPECT_TRUE(Signal(name, 0xA005, kAnswerBoundMs));
        EXPECT_TRUE(Signal(name, 0x12345678, kAnswerBoundMs));
        // The answer comes after the callback, so both are in by now.
        EXPECT_EQ(received.Get(), (std::vector<uint32_t>{0xA005, 0x12345678}));
        EXPECT_THROW(Listen(name, {}), std::runtime_error);  // one running client per name
    }
    EXPECT_FALSE(Signal(name, 0xA005));
    auto again = Listen(name, {});  // the name is free once the listener has gone
    EXPECT_TRUE(Signal(name, 0xA005, kAnswerBoundMs));
}

// A socket that holds the name but never answers (a client hung before it serves): the start gives
// up after its wait instead of waiting for ever.
TEST(InstanceSignalTest, AListenerThatNeverAnswersIsGivenUpAfterTheWait) {
    const std::string name = ClassName("silent");
    const std::string channel = InstanceChannelName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, channel.data(), channel.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + channel.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(fd, 4), 0);  // connections wait in the backlog, never accepted
    EXPECT_FALSE(Signal(name, 0xA005, 100));
    close(fd);
}

TEST(InstanceSignalTest, BytesThatAreNotOneWellFormedSignalAreDroppedUnanswered) {
    const std::string name = ClassName("bytes");
    Received received;
    auto listener = Listen(name, [&](uint32_t message) { received.Add(message); });
    const std::string frame("MVKS\x05\xA0\x00\x00", 8);
    for (const std::string& bytes : {std::string(), std::string("MVKS\x05", 5), std::string("XVKS\x05\xA0\x00\x00", 8),
                                     std::string("hello, world")}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(SendRaw(name, bytes));
    }
    EXPECT_TRUE(received.Get().empty());
    EXPECT_TRUE(SendRaw(name, frame));  // and the listener still serves a good one
    EXPECT_EQ(received.Get(), (std::vector<uint32_t>{0xA005}));
}

TEST(InstanceSignalTest, AnotherUsersProgramIsNotHeardEvenWhenItFindsTheName) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string name = ClassName("user");
    Received received;
    auto listener = Listen(name, [&](uint32_t message) { received.Add(message); });
    const std::string frame("MVKS\x05\xA0\x00\x00", 8);
    const std::string channel = InstanceChannelName(name);
    const pid_t child = fork();
    if (child == 0) {
        // The same address as the listener's, reached from uid 65534.
        if (setuid(65534) != 0) _exit(3);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, channel.data(), channel.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + channel.size());
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(4);
        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char answer = 0;
        _exit(recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // connected, no answer
    EXPECT_TRUE(received.Get().empty());
}

// Any user can bind the name this user's client would listen under. Whatever that program does,
// a start of this user takes it for no running client: it sends it nothing, does not wait for it
// (more than a full backlog takes to refuse) and says in the debug log that the name is taken.
TEST(InstanceSignalTest, ANameHeldByAnotherUsersProgramIsNoRunningClient) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    using Kind = test::OtherUserListener::Kind;
    const struct {
        Kind kind;
        const char* name;
        bool named;  // the debug line names the holder's user
    } cases[] = {
        {Kind::Answers, "answers", true},
        {Kind::Silent, "silent", true},
        {Kind::FullBacklog, "full backlog", false},
    };
    // Long enough that a start still waiting for the squatter's answer is told apart.
    constexpr int kPeerWaitMs = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = ClassName(std::string("taken ") + c.name);
        test::OtherUserListener squatter(InstanceChannelName(name), c.kind);
        ASSERT_TRUE(squatter.Listening());
        ScopedDebugOutputCapture log;
        auto signal = std::async(std::launch::async, [&] { return Signal(name, 0xA005, kPeerWaitMs); });
        // A connect that never ends is ended with the squatter, so the test cannot hang on it.
        const bool ended = signal.wait_for(std::chrono::milliseconds(kAnswerBoundMs)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the start still waits for the other user's listener";
        const uint64_t received = squatter.Finish();
        EXPECT_FALSE(signal.get());
        EXPECT_EQ(received, 0u);
        if (c.named) {
            EXPECT_EQ(log.Lines(), (std::vector<std::string>{"The instance name " + InstanceChannelName(name) +
                                                             " is taken by a program of user 65534: no client "
                                                             "of this user listens there"}));
        }
    }
}

TEST(InstanceSignalTest, AClassNameTooLongForTheChannelIsAClearError) {
    EXPECT_THROW(Listen(std::string(kMaxInstanceClassName + 1, 'x'), {}), std::invalid_argument);
    EXPECT_THROW(Signal("", 0xA005), std::invalid_argument);
}

}  // namespace
}  // namespace morvek::platform
