/*
 * Gives each SharedMemory object one mapped region. Create makes a named block exclusively, sizes
 * it and maps it, or opens the existing block when the name is taken. OpenExisting maps a whole
 * block only when it belongs to this effective user and has no group or other bits. MapFile maps a
 * caller's descriptor with no name. The destructor unmaps the region, and a creator also removes
 * the name.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morvek::platform {

namespace {

constexpr size_t kMaxNameLength = 200;

// Closes a descriptor when it goes out of scope; the map outlives it.
struct FdCloser {
    // -1 marks no descriptor, so a failed open needs no check before the close.
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

// 077 covers every group and other permission bit.
bool IsOwnerOnly(const struct stat& info) { return info.st_uid == geteuid() && (info.st_mode & 077) == 0; }

void* Map(int fd, size_t size, bool writable) {
    void* data = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    return data == MAP_FAILED ? nullptr : data;
}

}  // namespace

SharedMemory::SharedMemory(void* data, size_t size, std::string name, bool creator)
    : data_(data), size_(size), name_(std::move(name)), creator_(creator) {}

SharedMemory::~SharedMemory() {
    munmap(data_, size_);
    // Only the creator removes the name; blocks opened by other processes leave it in place.
    if (creator_) Unlink();
}

void SharedMemory::Unlink() {
    if (!name_.empty()) shm_unlink(("/" + name_).c_str());
}

bool SharedMemory::IsValidName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameLength && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name, size_t size, bool writable) {
    if (!IsValidName(name) || size == 0) return nullptr;
    const std::string path = "/" + name;
    FdCloser file{shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        // Another process made the name first, so that block is opened with this size as its
        // minimum.
        return errno == EEXIST ? OpenExisting(name, size, writable) : nullptr;
    }
    void* data = ftruncate(file.fd, static_cast<off_t>(size)) == 0 ? Map(file.fd, size, writable) : nullptr;
    if (data == nullptr) {
        // The name came from this call, so it is removed rather than left behind as a block of no
        // use.
        shm_unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, name, true));
}

std::unique_ptr<SharedMemory> SharedMemory::OpenExisting(const std::string& name, size_t minSize, bool writable) {
    if (!IsValidName(name)) return nullptr;
    FdCloser file{shm_open(("/" + name).c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0)};
    struct stat info {};
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !IsOwnerOnly(info)) return nullptr;
    const auto size = static_cast<size_t>(info.st_size);
    if (size == 0 || size < minSize) return nullptr;
    void* data = Map(file.fd, size, writable);
    if (data == nullptr) return nullptr;
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, name, false));
}

std::unique_ptr<SharedMemory> SharedMemory::MapFile(int fd, size_t size, bool writable) {
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return nullptr;
    const auto fileSize = static_cast<size_t>(info.st_size);
    // With size 0, an empty file stays at 0 and is refused on the next line.
    if (size == 0) size = fileSize;
    if (size == 0 || size > fileSize) return nullptr;
    void* data = Map(fd, size, writable);
    if (data == nullptr) return nullptr;
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size, {}, false));
}

}  // namespace morvek::platform
