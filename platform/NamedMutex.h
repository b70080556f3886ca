#pragma once

#include <memory>
#include <string>

// A mutex named across the processes of one user: the first process to open a name holds it until
// it ends. Backed by flock on a file in $XDG_RUNTIME_DIR, else in /tmp/morvek-<uid> (0700, ours).
namespace morvek::platform {

class NamedMutex {
public:
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Opens the mutex `name` (the rules of SharedMemory::IsValidName); null when that fails.
    static std::unique_ptr<NamedMutex> OpenOrCreate(const std::string& name);

    // True for the process that holds it: no other living process opened the name first.
    bool IsFirstInstance() const { return first_; }

private:
    NamedMutex(int fd, bool first) : fd_(fd), first_(first) {}

    int fd_;  // close-on-exec: a child started later must not keep the lock
    bool first_;
};

}  // namespace morvek::platform
