#include "platform/InstanceSignal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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
sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

bool SendRaw(const std::string& className, const std::string& bytes) {
    const sockaddr_un address = AddressOf(InstanceChannelPath(className));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    bool answered = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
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
    const sockaddr_un address = AddressOf(InstanceChannelPath(name));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(fd, 4), 0);  // connections wait in the backlog, never accepted
    EXPECT_FALSE(Signal(name, 0xA005, 100));
    close(fd);
    unlink(address.sun_path);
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

// The channel lives in a folder only this user can enter: another user's program can neither reach
// the running client's socket nor make one there, and holding the name an abstract socket would
// have had changes nothing. The client still listens, and a later start still wakes it.
TEST(InstanceSignalTest, AnotherUsersProgramCanNeitherTakeNorReachTheChannel) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    using Kind = test::OtherUserListener::Kind;
    const std::string name = ClassName("user");
    const std::string path = InstanceChannelPath(name);
    // The name any user could bind when the channel was an abstract socket.
    test::OtherUserListener abstract("morvek-instance/" + std::to_string(getuid()) + "/" + name, Kind::Answers);
    ASSERT_TRUE(abstract.Listening());
    for (const Kind kind : {Kind::Answers, Kind::Silent, Kind::FullBacklog}) {
        test::OtherUserListener squatter(path, kind);
        EXPECT_FALSE(squatter.Listening());
    }
    Received received;
    auto listener = Listen(name, [&](uint32_t message) { received.Add(message); });
    EXPECT_TRUE(Signal(name, 0xA005, kAnswerBoundMs));
    EXPECT_EQ(received.Get(), (std::vector<uint32_t>{0xA005}));

    const pid_t child = fork();
    if (child == 0) {
        // The listener's own address, tried from uid 65534.
        if (setgid(test::kOtherUser) != 0 || setuid(test::kOtherUser) != 0) _exit(3);
        const sockaddr_un address = AddressOf(path);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        _exit(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // not even connected
    EXPECT_EQ(received.Get().size(), 1u);
    EXPECT_EQ(abstract.Finish(), 0u);
}

// What lies at the channel's path decides: a socket file another user owns (only root could put one
// there) is sent nothing and never taken over, nor is a plain file; the file a client left when it
// ended without removing it is taken over by the next one.
TEST(InstanceSignalTest, OnlyAnOwnSocketFileIsSignalledOrTakenOver) {
    const std::string name = ClassName("file");
    const std::string path = InstanceChannelPath(name);
    {
        const sockaddr_un address = AddressOf(path);
        const int left = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(left);  // the file stays, no one listens
        Received received;
        auto listener = Listen(name, [&](uint32_t message) { received.Add(message); });
        EXPECT_TRUE(Signal(name, 0xA005, kAnswerBoundMs));
        EXPECT_EQ(received.Get(), (std::vector<uint32_t>{0xA005}));
    }
    struct stat info {};
    EXPECT_NE(lstat(path.c_str(), &info), 0);  // removed with its listener

    const int plain = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(plain, 0);
    close(plain);
    {
        ScopedDebugOutputCapture log;
        EXPECT_FALSE(Signal(name, 0xA005));
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::string>{"The instance channel " + path + " is not a socket of this user"}));
    }
    EXPECT_THROW(Listen(name, {}), std::runtime_error);
    unlink(path.c_str());

    if (getuid() != 0) return;
    Received received;
    auto listener = Listen(name, [&](uint32_t message) { received.Add(message); });
    ASSERT_EQ(chown(path.c_str(), test::kOtherUser, test::kOtherUser), 0);
    EXPECT_FALSE(Signal(name, 0xA005));
    EXPECT_TRUE(received.Get().empty());
    EXPECT_THROW(Listen(name, {}), std::runtime_error);
    listener.reset();
    EXPECT_EQ(lstat(path.c_str(), &info), 0);  // not its own any more: left where it is
    unlink(path.c_str());
}

TEST(InstanceSignalTest, AClassNameTooLongForTheChannelIsAClearError) {
    EXPECT_THROW(Listen(std::string(kMaxInstanceClassName + 1, 'x'), {}), std::invalid_argument);
    EXPECT_THROW(Signal("", 0xA005), std::invalid_argument);
    EXPECT_THROW(Signal("a/b", 0xA005), std::invalid_argument);
}

}  // namespace
}  // namespace morvek::platform
