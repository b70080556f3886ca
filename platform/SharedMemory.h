#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Named shared memory between the processes of one user (POSIX shm, owner-only), and maps of open
// files. A block that another user made, or that others may read, is never opened.
namespace morvek::platform {

class SharedMemory {
public:
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates the block `name` of `size` bytes, mode 0600; the creator removes the name when it
    // closes. When the name exists, opens that block instead, but only when it is this user's, has no
    // group or other bits and holds at least `size` bytes; the map then covers the creator's size.
    // Null on any failure.
    static std::unique_ptr<SharedMemory> Create(const std::string& name, size_t size, bool writable);
    // Opens an existing block of this user of at least `minSize` bytes; never creates one.
    static std::unique_ptr<SharedMemory> OpenExisting(const std::string& name, size_t minSize, bool writable);
    // Maps `size` bytes of an open file (0 = the whole file); the file is never grown. The caller
    // keeps its descriptor.
    static std::unique_ptr<SharedMemory> MapFile(int fd, size_t size, bool writable);

    // 1-200 bytes, no "/" and no zero byte, not "." or "..".
    static bool IsValidName(std::string_view name);

    void* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool IsCreator() const { return creator_; }
    // Removes the block's name now (the memory lives on while it is mapped).
    void Unlink();

private:
    SharedMemory(void* data, size_t size, std::string name, bool creator);

    void* data_;
    size_t size_;
    std::string name_;  // empty for a file map
    bool creator_;
};

}  // namespace morvek::platform
