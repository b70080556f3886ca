/*
 * Opens a regular file once, taking its size by fstat at that moment, and reads with pread at
 * given offsets, looping until the count is met, the file ends or an error comes.
 */
#include "platform/ReadOnlyFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morvek::platform {

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // A path that opens but names a folder or device is refused, and its descriptor closed so it
    // does not leak.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, info.st_size));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

int64_t ReadOnlyFile::ReadAt(void* buffer, int64_t count, int64_t offset) const {
    if (count < 0 || offset < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // pread gives zero at the end of the file: the shorter count read so far is returned, not
        // -1.
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace morvek::platform
