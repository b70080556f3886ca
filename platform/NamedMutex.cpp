/*
 * Finds a folder that only the current user can reach and makes one non-blocking attempt at an
 * exclusive flock on a lock file there. That attempt decides whether the opener is first, and the
 * held descriptor keeps the lock until the destructor closes it.
 */
#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/SharedMemory.h"

namespace morvek::platform {

namespace {

bool IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    // lstat, not stat, so a symbolic link at the path is refused rather than followed; any group
    // or other permission bit disqualifies the folder.
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

std::string PrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime)) return runtime;
    const std::string folder = "/tmp/morvek-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateFolder(folder) ? folder : std::string();
}

NamedMutex::~NamedMutex() { close(fd_); }

std::unique_ptr<NamedMutex> NamedMutex::OpenOrCreate(const std::string& name) {
    if (!SharedMemory::IsValidName(name)) return nullptr;
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return nullptr;
    const std::string path = folder + "/morvek-" + name + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return std::unique_ptr<NamedMutex>(new NamedMutex(fd, true));
    // Another process holds the lock: the name still opens, but not as first.
    if (errno == EWOULDBLOCK) return std::unique_ptr<NamedMutex>(new NamedMutex(fd, false));
    close(fd);
    return nullptr;
}

}  // namespace morvek::platform
