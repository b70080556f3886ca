#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace morvek::platform {

// A regular file opened for positional reads. Reads never move a shared file position, so one
// object may serve several threads at once.
class ReadOnlyFile {
public:
    // nullptr when the path cannot be opened or is not a regular file (a folder, a device).
    static std::unique_ptr<ReadOnlyFile> Open(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when the file was opened.
    int64_t Size() const { return size_; }
    // Reads up to count bytes at offset, going on after short reads and interruptions; gives the
    // bytes read (fewer at the end of the file) or -1 on an error.
    int64_t ReadAt(void* buffer, int64_t count, int64_t offset) const;

private:
    ReadOnlyFile(int fd, int64_t size) : fd_(fd), size_(size) {}
    int fd_;
    int64_t size_;
};

}  // namespace morvek::platform
