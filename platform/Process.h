#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Starting other programs. The file and the folder are paths as on disk (UTF-8, as Paths::Resolve
// gives them); the arguments are GBK text, converted to UTF-8 for the child. There is no shell and no
// PATH search, so an argument is never taken as a command.
namespace morvek::platform {

class Process {
public:
    virtual ~Process() = default;
    // Starts `file` (argv[0]) with `args` in the folder `cwd` (empty: this process's folder), in a
    // session of its own with default signal handling. The child is reaped when it ends. Returns
    // its process id, or -1 when it could not be started.
    virtual pid_t Spawn(const std::string& file, const std::vector<std::string>& args, const std::string& cwd) = 0;
};

class HostProcess final : public Process {
public:
    pid_t Spawn(const std::string& file, const std::vector<std::string>& args, const std::string& cwd) override;
    // Waits until a child started here ends and returns its waitpid status; -1 for any other id.
    int Wait(pid_t pid);

private:
    void Reap(pid_t pid);

    std::mutex mutex_;
    std::condition_variable ended_;
    std::map<pid_t, int> children_;  // running (-1) or ended with a status not yet fetched by Wait
};

// The real process starter; it lives until the program ends.
HostProcess& HostProcesses();

}  // namespace morvek::platform
