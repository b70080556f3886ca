/*
 * Reads a whole file, telling a missing file apart from a failed read. Replaces a file by writing
 * a hidden temporary file beside it and renaming it over the target, so readers see either the old
 * contents or the new.
 */
#include "platform/FileContents.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

namespace morvek::platform {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

mode_t NewFileMode() {
    // umask can only be read by setting it, so the old mask is put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

FileRead ReadFileContents(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR, a path component that is not a folder, counts as missing just as ENOENT does.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    std::unique_ptr<int, void (*)(int*)> guard(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    struct stat info {};
    // Folders, pipes and devices are refused even though open succeeded.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return FileRead::Failed;
    // Straight into the string to the size the file has now; then on in pieces, for a file that
    // grows meanwhile or tells no size (as those of /proc).
    std::string result(info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0, '\0');
    size_t filled = 0;
    while (filled < result.size()) {
        const ssize_t got = ::read(fd, result.data() + filled, result.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileRead::Failed;
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    // A short first read means end of file came before the stat size, so the second loop is
    // skipped.
    const bool ended = filled < result.size();
    result.resize(filled);
    char buffer[65536];
    while (!ended) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return FileRead::Failed;
        if (got == 0) break;
        result.append(buffer, static_cast<size_t>(got));
    }
    bytes = std::move(result);
    return FileRead::Ok;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    // Through a link the file it names is replaced, not the link.
    std::string target = path;
    char real[PATH_MAX];
    // realpath fails for a file that does not exist yet, and then the path is used as given.
    if (::realpath(path.c_str(), real)) target = real;

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return false;
    const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file sits in the target's own folder, so the rename stays on one filesystem
    // and replaces the target in one step.
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The mode is copied from the existing file, or taken from the umask for a new one. The fsync
    // runs before the rename, so the new name never points at unwritten data.
    const bool written = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // On any failure the temporary file is removed and the target is left untouched.
    if (!written || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace morvek::platform
