/*
 * Runs other programs with posix_spawn and tracks each child until its status is fetched. Spawn
 * starts the child, enters its id in children_ as running (-1) and hands it to a detached thread
 * running Reap. Reap blocks in waitpid, stores the status under the mutex and wakes Wait through
 * ended_. Wait blocks until that status is stored, then removes the entry.
 */
#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/CodePage.h"

extern char** environ;

namespace morvek::platform {

namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

pid_t HostProcess::Spawn(const std::string& file, const std::vector<std::string>& args, const std::string& cwd) {
    // The child changes folder before it runs the file, so a relative file is made absolute first.
    std::error_code error;
    const std::string path = std::filesystem::absolute(file, error).string();
    if (error || file.empty()) return -1;
    // argv[0] is the absolute path, not the caller's string; only the arguments are converted from
    // GBK.
    std::vector<std::string> argv{path};
    for (const std::string& arg : args) argv.push_back(GbkToUtf8(arg));
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    SpawnSetup setup;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Every signal is reset to its default action and the mask is emptied in the child, so the
    // SIGINT and SIGTERM blocking this process may have set is not inherited.
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (!cwd.empty() && posix_spawn_file_actions_addchdir_np(&setup.actions, cwd.c_str()) != 0) return -1;

    // The lock is held across posix_spawn and the insert, so Reap, which also locks, cannot store
    // a status before the -1 entry is written and then have it overwritten.
    std::lock_guard lock(mutex_);
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, pointers.data(), environ) != 0) return -1;
    children_[pid] = -1;
    // One waiter per child: waitpid(-1) or ignoring SIGCHLD would take the children of others.
    std::thread([this, pid] { Reap(pid); }).detach();
    return pid;
}

void HostProcess::Reap(pid_t pid) {
    int status = 0;
    // Retries only on EINTR; any other failure leaves the status at 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(mutex_);
        children_[pid] = status;
    }
    ended_.notify_all();
}

int HostProcess::Wait(pid_t pid) {
    std::unique_lock lock(mutex_);
    auto found = children_.find(pid);
    if (found == children_.end()) return -1;
    ended_.wait(lock, [&] { return children_.at(pid) != -1; });
    const int status = children_.at(pid);
    children_.erase(pid);
    return status;
}

HostProcess& HostProcesses() {
    static HostProcess* processes = new HostProcess;  // never destroyed: reaper threads outlive main
    return *processes;
}

}  // namespace morvek::platform
