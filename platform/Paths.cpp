#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/CodePage.h"
#include "platform/TextCase.h"

namespace morvek::platform::Paths {
namespace {

std::string ReadProgramFolder() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) return "./";
    std::string exe(buffer.data(), static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/') + 1);
}

std::optional<std::string>& Override() {
    static std::optional<std::string> folder;
    return folder;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The entry of the folder that matches the name without regard to case, first in byte order.
// Names on disk are UTF-8; they are folded as the GBK text they stand for.
std::optional<std::string> FindFolded(const std::string& folder, const std::string& name) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    const std::string gbkName = Utf8ToGbk(name);
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string candidate = entry->d_name;
        if (SameTextGbk(Utf8ToGbk(candidate), gbkName) && (!best || candidate < *best)) best = candidate;
    }
    return best;
}

}  // namespace

const std::string& ProgramFolder() {
    if (Override()) return *Override();
    static const std::string folder = ReadProgramFolder();
    return folder;
}

std::string Resolve(std::string_view path) {
    // Converted first: a GBK trail byte can be 0x5C, which is no separator.
    std::string written = GbkToUtf8(path);
    for (char& c : written)
        if (c == '\\') c = '/';

    std::string result;
    bool matching = true;
    size_t start = 0;
    while (start <= written.size()) {
        size_t end = written.find('/', start);
        if (end == std::string::npos) end = written.size();
        std::string component = written.substr(start, end - start);
        if (matching && !component.empty() && component != "." && component != ".." && !Exists(result + component)) {
            if (const auto found = FindFolded(result, component))
                component = *found;
            else
                matching = false;
        }
        result += component;
        if (end < written.size()) result += '/';
        start = end + 1;
    }
    return result;
}

bool FileExists(std::string_view path) {
    struct stat info {};
    return ::stat(Resolve(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat info {};
    return ::stat(Resolve(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One folder as Resolve finds it: the entries by name, and by their folded GBK name the first in
// byte order, as FindFolded picks it. Shared between batches and threads once made: only the folded
// index is filled in later, once.
struct FileExistsCache::Listing {
    bool isFolder = false;
    bool trusted = false;  // see Listed
    timespec modified{};
    std::string resolved;                                  // with a trailing "/" unless empty
    std::unordered_map<std::string, unsigned char> types;  // UTF-8 name -> d_type
    mutable std::once_flag foldedOnce;
    mutable std::unordered_map<std::string, std::string> folded;  // folded GBK name -> UTF-8 name

    const std::unordered_map<std::string, std::string>& Folded() const {
        std::call_once(foldedOnce, [this] {
            for (const auto& [entry, type] : types) {
                const auto [slot, added] = folded.emplace(UpperAsciiGbk(Utf8ToGbk(entry)), entry);
                if (!added && entry < slot->second) slot->second = entry;
            }
        });
        return folded;
    }
};

namespace {

// A folder changed in the same tick of the file system's clock as its listing was made could keep
// its modification time: only a listing made well after the folder's last change is kept.
constexpr int64_t kTrustedAfterNs = 100'000'000;
constexpr size_t kMaxSharedListings = 256;

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::shared_ptr<const FileExistsCache::Listing> FileExistsCache::Listed(std::string_view folder) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Listing>> shared;
    const std::lock_guard lock(mutex);
    auto [slot, added] = shared.try_emplace(std::string(folder));
    if (!added) {
        const Listing& kept = *slot->second;
        struct stat info {};
        if (kept.trusted && ::stat(kept.resolved.empty() ? "." : kept.resolved.c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode) && Nanoseconds(info.st_mtim) == Nanoseconds(kept.modified))
            return slot->second;
    }
    auto listing = std::make_shared<Listing>();
    listing->resolved = folder.empty() ? std::string() : Resolve(folder);
    if (!listing->resolved.empty() && listing->resolved.back() != '/') listing->resolved += '/';
    const char* path = listing->resolved.empty() ? "." : listing->resolved.c_str();
    // The time is taken before the entries are read: a change while they are read shows at the next batch.
    struct stat info {};
    const bool stated = ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path), ::closedir);
    listing->isFolder = dir != nullptr;
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr)
        listing->types.emplace(entry->d_name, entry->d_type);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    listing->modified = info.st_mtim;
    listing->trusted = stated && listing->isFolder && Nanoseconds(now) - Nanoseconds(info.st_mtim) > kTrustedAfterNs;
    if (shared.size() > kMaxSharedListings) {
        shared.clear();
        slot = shared.try_emplace(std::string(folder)).first;
    }
    slot->second = listing;
    return listing;
}

FileExistsCache::FileExistsCache() = default;
FileExistsCache::~FileExistsCache() = default;

bool FileExistsCache::FileExists(std::string_view path) { return FileExists(path, nullptr); }

bool FileExistsCache::FileExists(std::string_view path, std::string* resolved) {
    // The folder part ends at the last separator; a GBK trail byte 0x5C is no separator.
    size_t split = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (IsGbkLeadByte(c))
            ++i;
        else if (c == '\\' || c == '/')
            split = i + 1;
    }
    const std::string_view folder = path.substr(0, split);
    const std::string_view leaf = path.substr(split);
    if (leaf.empty() || leaf == "." || leaf == "..") {
        if (!Paths::FileExists(path)) return false;
        if (resolved) *resolved = Resolve(path);
        return true;
    }

    // Names of one description mostly share a folder: the last one is kept at hand.
    if (!last_ || folder != lastFolder_) {
        lastFolder_ = folder;
        last_ = &folders_[lastFolder_];
    }
    std::shared_ptr<const Listing>& listing = *last_;
    if (!listing) listing = Listed(folder);
    if (!listing->isFolder) return false;

    std::string name = GbkToUtf8(leaf);
    auto found = listing->types.find(name);
    if (found == listing->types.end()) {
        // Most names are spelled as on disk: the folded index is made at the first that is not.
        const auto& index = listing->Folded();
        const auto folded = index.find(UpperAsciiGbk(leaf));
        if (folded == index.end()) return false;
        name = folded->second;
        found = listing->types.find(name);
    }
    // The folder as Resolve gives it and the entry Resolve would pick: its answer for the whole path.
    if (found->second != DT_REG) {
        if (found->second != DT_LNK && found->second != DT_UNKNOWN) return false;
        struct stat info {};
        if (::stat((listing->resolved + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    }
    if (resolved) *resolved = listing->resolved + name;
    return true;
}

ScopedProgramFolder::ScopedProgramFolder(std::string folder)
    : previous_(Override().value_or("")), hadPrevious_(Override().has_value()) {
    Override() = std::move(folder);
}

ScopedProgramFolder::~ScopedProgramFolder() {
    if (hadPrevious_)
        Override() = previous_;
    else
        Override().reset();
}

}  // namespace morvek::platform::Paths
