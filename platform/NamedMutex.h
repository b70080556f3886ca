#pragma once

#include <memory>
#include <string>

// A mutex named across the processes of one user: the first process to open a name holds it until
// it ends. Backed by flock on a file in the user's private runtime folder.
namespace morvek::platform {

// The folder only this user can reach: $XDG_RUNTIME_DIR when it is a folder of ours that no one
// else may enter, else /tmp/morvek-<uid> (made 0700, ours, no link); empty when neither is.
std::string PrivateRuntimeFolder();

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
