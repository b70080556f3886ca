/*
 * Tests the host process layer and its recording fake. Spawn starts an executable given by
 * absolute path, with an argument vector and a working folder, and returns a pid, or -1 on
 * failure. Wait reaps that child and returns its raw wait status. The fixture gives each test
 * binary its own temporary folder, and RunScript runs /bin/sh -c in that folder to check the
 * folder and the arguments the child really got. FakeProcess wraps another Process, records every
 * Spawn call with the pid it got back, and forwards the call.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/FakeProcess.h"
#include "platform/Process.h"

namespace morvek::platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid in the folder name keeps test binaries that run at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("morvek-process-" + std::to_string(getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string ReadFile(const std::string& name) {
        std::ifstream file(folder_ / name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Runs a shell script in the folder and returns its exit code.
    int RunScript(const std::string& script, const std::vector<std::string>& extra = {}) {
        // With sh -c, the word after the script becomes $0, so "sh" fills that slot and only the
        // extra strings reach the script as $1, $2 and so on ("$@").
        std::vector<std::string> args{"-c", script, "sh"};
        args.insert(args.end(), extra.begin(), extra.end());
        const pid_t pid = HostProcesses().Spawn("/bin/sh", args, folder_.string());
        // Any non-positive pid counts as a failed spawn and is reported as -1 without calling
        // Wait.
        if (pid <= 0) return -1;
        const int status = HostProcesses().Wait(pid);
        // A child ended by a signal also yields -1, so callers cannot tell it from a failed spawn.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path folder_;
};

TEST_F(ProcessTest, RunsInTheFolderWithTheArgumentsAsGiven) {
    EXPECT_EQ(RunScript("exit 3"), 3);
    // pwd shows the working folder the child got, and each argument is printed with a trailing
    // "|". So "a b" must stay one argument, ";rm -rf x" must arrive as plain text rather than run,
    // and the non-ASCII argument must come back byte for byte.
    EXPECT_EQ(RunScript("pwd > out; printf '%s|' \"$@\" >> out", {"a b", ";rm -rf x", "名称"}), 0);
    EXPECT_EQ(ReadFile("out"), folder_.string() + "\n" + "a b|;rm -rf x|\xE5\x90\x8D\xE7\xA7\xB0|");
}

TEST_F(ProcessTest, ChildHasItsOwnSessionAndDefaultSignals) {
    // Ignored here, the signal is back to its default in the child, which leads its own session.
    signal(SIGTERM, SIG_IGN);
    // The script reads field 6 of its own /proc stat line, the session id, and compares it with
    // its pid. Only if it leads its session does it send itself SIGTERM. That kill ends it only if
    // SIGTERM is back at its default in the child; otherwise the script exits with 9.
    const pid_t pid = HostProcesses().Spawn(
        "/bin/sh", {"-c", "set -- $(cut -d' ' -f6 /proc/$$/stat); [ \"$1\" = $$ ] && kill -TERM $$; exit 9"}, "");
    // The handler is restored straight after Spawn, before any ASSERT can return early, so the
    // test process never goes on ignoring SIGTERM.
    signal(SIGTERM, SIG_DFL);
    ASSERT_GT(pid, 0);
    const int status = HostProcesses().Wait(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST_F(ProcessTest, NoShellAndNoSearch) {
    EXPECT_EQ(HostProcesses().Spawn("sh", {"-c", "exit 0"}, ""), -1);  // not looked up in PATH
    // A path that does not exist, and a working folder that does not exist, each make Spawn fail
    // with -1 rather than start a child.
    EXPECT_EQ(HostProcesses().Spawn((folder_ / "missing").string(), {}, ""), -1);
    EXPECT_EQ(HostProcesses().Spawn("/bin/sh", {}, (folder_ / "missing").string()), -1);
    EXPECT_EQ(HostProcesses().Wait(getpid()), -1);  // not our child
}

TEST_F(ProcessTest, FakeRecordsAndForwards) {
    FakeProcess fake(&HostProcesses());
    const pid_t pid = fake.Spawn("/bin/sh", {"-c", "exit 4"}, folder_.string());
    // WaitForCalls blocks until one call is recorded or five seconds pass.
    ASSERT_TRUE(fake.WaitForCalls(1, std::chrono::seconds(5)));
    ASSERT_EQ(fake.Calls().size(), 1u);
    EXPECT_EQ(fake.Calls()[0].args[1], "exit 4");
    EXPECT_EQ(fake.Calls()[0].pid, pid);
    // The fake forwarded the call to the host layer, so a real child exists and the host Wait
    // reaps it with its exit code of 4.
    EXPECT_EQ(WEXITSTATUS(HostProcesses().Wait(pid)), 4);
}

}  // namespace
}  // namespace morvek::platform
