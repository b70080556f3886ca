/*
 * Checks that a named mutex shared between processes is held only by its first opener, frees when
 * that opener's object is destroyed, and is not inherited by a program the holder spawns. Invalid
 * names get no mutex at all. A forked child stands in for a second process, so each check runs a
 * real open from another process id.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/NamedMutex.h"
#include "platform/Process.h"

namespace morvek::platform {
namespace {

// Taking the process id into the name keeps two runs of this binary at once from sharing a mutex.
std::string UniqueMutexName() { return "MORVEK-TEST-" + std::to_string(getpid()); }

// Runs `body` in a forked child and returns its exit code.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    // `_exit` ends the child with the body's result without running exit handlers or the test
    // framework's teardown in the copy.
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1, which no expected code matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NamedMutex, OnlyTheFirstOpenHoldsIt) {
    const std::string name = UniqueMutexName();
    auto holder = NamedMutex::OpenOrCreate(name);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->IsFirstInstance());
    EXPECT_EQ(InChild([&] {
                  auto second = NamedMutex::OpenOrCreate(name);
                  // Exit codes: 0 is opened but not first, as wanted; 1 is wrongly first; 2 is a
                  // failed open.
                  return second == nullptr ? 2 : second->IsFirstInstance() ? 1 : 0;
              }),
              0);
    holder.reset();
    auto next = NamedMutex::OpenOrCreate(name);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsFirstInstance());
}

TEST(NamedMutex, AChildOfTheHolderDoesNotKeepIt) {
    const std::string name = UniqueMutexName();
    int input[2], report[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    // The holder starts a cat that waits on our pipe, reports its id and ends.
    const int code = InChild([&] {
        // `dup2` clears close-on-exec on the copy, so the cat keeps the pipe's read end as its
        // stdin while every other pipe end closes when it execs; the cat then blocks until all
        // write ends are closed.
        dup2(input[0], 0);
        auto holder = NamedMutex::OpenOrCreate(name);
        if (holder == nullptr || !holder->IsFirstInstance()) return 1;
        const pid_t cat = HostProcesses().Spawn("/bin/cat", {}, "");
        if (cat <= 0 || write(report[1], &cat, sizeof cat) != sizeof cat) return 2;
        return 0;
    });
    ASSERT_EQ(code, 0);
    pid_t cat = 0;
    ASSERT_EQ(read(report[0], &cat, sizeof cat), static_cast<ssize_t>(sizeof cat));
    // Signal 0 only tests that the process still exists.
    EXPECT_EQ(kill(cat, 0), 0);  // still running
    // The holder has exited, but its cat still runs, so this open being first shows the cat kept
    // no hold.
    auto next = NamedMutex::OpenOrCreate(name);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->IsFirstInstance());
    for (int fd : {input[0], input[1], report[0], report[1]}) close(fd);  // the cat sees its end of input
}

TEST(NamedMutex, BadNamesFail) {
    EXPECT_EQ(NamedMutex::OpenOrCreate(""), nullptr);
    EXPECT_EQ(NamedMutex::OpenOrCreate("a/b"), nullptr);
    EXPECT_EQ(NamedMutex::OpenOrCreate(".."), nullptr);
}

}  // namespace
}  // namespace morvek::platform
