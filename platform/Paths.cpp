#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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
    // A path that is there as written needs no component matched: each of its prefixes is there too.
    if (!written.empty() && Exists(written)) return written;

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

namespace {

// A folder's entries by their UTF-8 names: filled once by the listing, then only looked up, by
// open addressing over a power-of-two table at most half full.
class EntryTable {
public:
    // The first entry of a name stays.
    void Add(std::string name, unsigned char type) {
        if (Find(name)) return;
        if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
        const size_t hash = std::hash<std::string_view>()(name);
        slots_[FreeSlot(hash)] = static_cast<int32_t>(entries_.size());
        entries_.push_back({std::move(name), hash, type});
    }
    // The entry's d_type; null when there is none of that name.
    const unsigned char* Find(std::string_view name) const {
        if (slots_.empty()) return nullptr;
        const size_t hash = std::hash<std::string_view>()(name);
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask; slots_[i] >= 0; i = (i + 1) & mask) {
            const Entry& entry = entries_[static_cast<size_t>(slots_[i])];
            if (entry.hash == hash && entry.name == name) return &entry.type;
        }
        return nullptr;
    }
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const Entry& entry : entries_) visit(entry.name);
    }

private:
    struct Entry {
        std::string name;
        size_t hash;
        unsigned char type;
    };
    size_t FreeSlot(size_t hash) const {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i] >= 0) i = (i + 1) & mask;
        return i;
    }
    void Rehash(size_t size) {
        slots_.assign(size, -1);
        for (size_t k = 0; k < entries_.size(); ++k) slots_[FreeSlot(entries_[k].hash)] = static_cast<int32_t>(k);
    }

    std::vector<Entry> entries_;
    std::vector<int32_t> slots_;
};

// Where the folder part of a path ends: after its last separator, where a GBK trail byte 0x5C is
// no separator. An ASCII path (the rule) has no trail bytes to step over.
struct Split {
    size_t folderEnd;
    bool ascii;
};
Split SplitPath(std::string_view path) {
    uint64_t high = 0;  // the bytes' top bits, eight at a time
    size_t i = 0;
    for (uint64_t word; i + 8 <= path.size(); i += 8) {
        std::memcpy(&word, path.data() + i, 8);
        high |= word;
    }
    for (; i < path.size(); ++i) high |= static_cast<unsigned char>(path[i]);
    if ((high & 0x8080808080808080u) == 0) {
        size_t end = path.size();
        while (end > 0 && path[end - 1] != '/' && path[end - 1] != '\\') --end;
        return {end, true};
    }
    size_t split = 0;
    for (size_t k = 0; k < path.size(); ++k) {
        const auto c = static_cast<unsigned char>(path[k]);
        if (IsGbkLeadByte(c))
            ++k;
        else if (c == '\\' || c == '/')
            split = k + 1;
    }
    return {split, false};
}

}  // namespace

// One folder as Resolve finds it: the entries by name, and by their folded GBK name the first in
// byte order, as FindFolded picks it. Shared between batches and threads once made: only the folded
// index is filled in later, once.
struct FileExistsCache::Listing {
    bool isFolder = false;
    bool trusted = false;  // see Listed
    timespec modified{};
    std::string resolved;  // with a trailing "/" unless empty
    EntryTable types;      // UTF-8 name -> d_type
    mutable std::once_flag foldedOnce;
    mutable std::unordered_map<std::string, std::string> folded;  // folded GBK name -> UTF-8 name

    const std::unordered_map<std::string, std::string>& Folded() const {
        std::call_once(foldedOnce, [this] {
            types.ForEach([this](const std::string& entry) {
                const auto [slot, added] = folded.emplace(UpperAsciiGbk(Utf8ToGbk(entry)), entry);
                if (!added && entry < slot->second) slot->second = entry;
            });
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
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr) listing->types.Add(entry->d_name, entry->d_type);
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
    const auto [split, ascii] = SplitPath(path);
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

    // An ASCII name is its own UTF-8.
    std::string converted = ascii ? std::string() : GbkToUtf8(leaf);
    std::string_view name = ascii ? leaf : std::string_view(converted);
    const unsigned char* type = listing->types.Find(name);
    if (!type) {
        // Most names are spelled as on disk: the folded index is made at the first that is not.
        const auto& index = listing->Folded();
        const auto folded = index.find(UpperAsciiGbk(leaf));
        if (folded == index.end()) return false;
        name = folded->second;
        type = listing->types.Find(name);
    }
    // The folder as Resolve gives it and the entry Resolve would pick: its answer for the whole path.
    if (*type != DT_REG) {
        if (*type != DT_LNK && *type != DT_UNKNOWN) return false;
        struct stat info {};
        if (::stat((listing->resolved + std::string(name)).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    }
    if (resolved) *resolved = listing->resolved + std::string(name);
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
