/*
 * Reads package files and serves their entries as read-only streams. LoadPackage reads a 17-byte
 * header, zero-terminated names, and 4-byte-aligned offset and size tables. Each is checked
 * against the file's real size before the entries are appended and the hash index is rebuilt.
 * Every lookup first passes the name through NormalizePackageFileName. TDynamicPkgReader asks its
 * readers in the order they were added. TPkgFile copies the found entry's info and reads through
 * the shared file handle; TStringListPkg loads its lines through a temporary TPkgFile.
 */
#include "foundation/ReaderPackage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/Exception.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

// Raised by TPkgFile::Write and TPkgFile::SetSize.
constexpr char kCannotCall[] = "you can't call this function!";
// The leading block that is read before the directory size is known.
constexpr int64_t kHeadBytes = 100;
// 5 bytes not interpreted, then total size, entry count and directory size.
constexpr int64_t kHeaderBytes = 17;

// Byte-wise, ASCII letters only: stored names were folded the same way, trail bytes included.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAsciiBytes(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), FoldAscii);
    return lower;
}

// One left-to-right pass; replaced text is not searched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern would match at the same place forever, because start would never advance.
    if (from.empty()) return;
    std::string out;
    size_t start = 0;
    // Example: "a/b/c" with "/" to "\\" finds hits at 1 and 3, builds "a\\b\\", leaves start at 4,
    // and the tail "c" is appended after the loop.
    for (size_t hit; (hit = text.find(from, start)) != std::string::npos; start = hit + from.size()) {
        out.append(text, start, hit - start);
        out.append(to);
    }
    // No hit: the text stays as it is, without a copy.
    if (start == 0) return;
    out.append(text, start);
    text = std::move(out);
}

// Separators and case, the first two steps of the normalisation.
std::string FoldSeparatorsAndCase(std::string_view name) {
    std::string text(name);
    ReplaceAll(text, "\\\\", "\\");
    ReplaceAll(text, "/", "\\");
    return LowerAsciiBytes(text);
}

// FNV-1a over the bytes folded to lower case.
uint32_t FoldedHash(std::string_view text) {
    // These are the FNV-1a offset basis and prime. The folding must match SameFolded, so that
    // names equal under folding land on the same hash.
    uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<uint8_t>(FoldAscii(c))) * 16777619u;
    return hash;
}

bool SameFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Little-endian, assembled byte by byte, so the result does not depend on host byte order or
// alignment.
int32_t Int32At(const uint8_t* bytes) {
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

// Every occurrence of the program folder is removed, not only a leading one, and this happens
// before the extension swaps. Example: with the folder "c:\game", "C:/Game/Img/A.PNG" becomes
// "img\a.kqe".
std::string NormalizePackageFileName(std::string_view fileName) {
    std::string name = FoldSeparatorsAndCase(fileName);
    std::string folder = FoldSeparatorsAndCase(platform::Paths::ProgramFolder());
    // The trailing separator is removed with the folder, so the name left over has no leading
    // backslash.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    ReplaceAll(name, folder, "");
    ReplaceAll(name, "_png.kq", ".kqe");
    ReplaceAll(name, "_bmp.kq", ".kqe");
    ReplaceAll(name, ".png", ".kqe");
    ReplaceAll(name, ".bmp", ".kqe");
    return name;
}

int32_t TBinaryDataReader::ReadInt32() {
    // Written as a subtraction so that a position near the int64 limit cannot overflow the check.
    if (position_ < 0 || Size() - position_ < 4) throw Exception("package directory read out of range");
    const int32_t value = Int32At(data_.data() + position_);
    position_ += 4;
    return value;
}

std::string TBinaryDataReader::ReadString() {
    // The position may lie past the end after Skip or SetPosition, so it is clamped before it is
    // used as an iterator.
    const int64_t start = std::clamp<int64_t>(position_, 0, Size());
    // After a found zero the position is one past it, so the zero itself is left out of the
    // string.
    const int64_t end = SkipString() ? position_ - 1 : position_;
    return std::string(data_.begin() + start, data_.begin() + end);
}

bool TBinaryDataReader::SkipString() {
    const int64_t start = std::clamp<int64_t>(position_, 0, Size());
    const auto zero = std::find(data_.begin() + start, data_.end(), uint8_t{0});
    // Just past the zero, or at the end of the array when there is none.
    position_ = (zero - data_.begin()) + (zero != data_.end() ? 1 : 0);
    return zero != data_.end();
}

// No range check here; ReadInt32 and ReadString answer for the position.
int64_t TBinaryDataReader::SetPosition(int64_t position) { return std::exchange(position_, position); }

void TBinaryDataReader::Skip(int64_t count) { position_ += count; }

TPkgReader::TPkgReader(const std::vector<std::string>& fileNames) {
    for (const std::string& fileName : fileNames) LoadPackage(fileName);
}

int TPkgReader::LoadPackage(const std::string& fileName) {
    std::shared_ptr<const platform::ReadOnlyFile> file =
        platform::ReadOnlyFile::Open(platform::Paths::Resolve(fileName));
    // An unopenable file returns before any state changes, so the entries already loaded survive.
    if (!file) return -1;

    // Everything is parsed into locals and checked against the file's real size; the reader
    // changes only when the whole directory passed.
    auto invalid = [this] {
        entries_.clear();
        index_.clear();
        listed_ = false;
        return -2;
    };
    const int64_t fileSize = file->Size();
    TArrayBytesData head(static_cast<size_t>(std::min(kHeadBytes, fileSize)));
    const int64_t headRead = file->ReadAt(head.data(), static_cast<int64_t>(head.size()), 0);
    // A file shorter than the 17-byte header cannot hold a directory.
    if (headRead < kHeaderBytes) return invalid();
    const int32_t totalSize = Int32At(&head[5]);
    const int32_t count = Int32At(&head[9]);
    const int32_t dirSize = Int32At(&head[13]);
    if (dirSize < kHeaderBytes || totalSize < dirSize || count < 0 || dirSize > fileSize) return invalid();
    // A directory inside the first block is cut to its size. Otherwise the full 100-byte block
    // must have been read, and the rest is read from offset 100.
    if (dirSize <= headRead) {
        head.resize(static_cast<size_t>(dirSize));
    } else {
        if (headRead < kHeadBytes) return invalid();
        head.resize(static_cast<size_t>(dirSize));
        const int64_t rest = dirSize - kHeadBytes;
        if (file->ReadAt(head.data() + kHeadBytes, rest, kHeadBytes) != rest) return invalid();
    }
    // Every name takes at least its zero.
    if (count > dirSize - kHeaderBytes) return invalid();

    TBinaryDataReader dir(std::move(head));
    dir.SetPosition(kHeaderBytes);
    for (int32_t i = 0; i < count; ++i)
        if (!dir.SkipString()) return invalid();
    // Rounded up to a multiple of 4. Example: names ending at 23 put the offsets at 24 and the
    // sizes at 24 + 4 * count.
    const int64_t offsetTable = (dir.Position() + 3) / 4 * 4;
    const int64_t sizeTable = offsetTable + 4 * int64_t{count};
    if (sizeTable + 4 * int64_t{count} > dirSize) return invalid();

    std::vector<Entry> entries(static_cast<size_t>(count));
    dir.SetPosition(kHeaderBytes);
    for (Entry& entry : entries) entry.Name = dir.ReadString();
    dir.SetPosition(offsetTable);
    for (Entry& entry : entries) entry.Info.Offset = dir.ReadInt32();
    for (Entry& entry : entries) {
        entry.Info.Size = dir.ReadInt32();
        // Every entry shares this handle, which keeps the file open while any entry or stream
        // holds it.
        entry.Info.Handle = file;
        // Summed in 64 bits, so that offset plus size cannot overflow before it is compared.
        if (entry.Info.Offset < 0 || entry.Info.Size < 0 || int64_t{entry.Info.Offset} + entry.Info.Size > fileSize)
            return invalid();
    }

    // This restores listed_ after an earlier failed load, though the entries that failure cleared
    // stay gone.
    listed_ = true;
    if (entries_.empty()) {
        entries_ = std::move(entries);
    } else {
        entries_.reserve(entries_.size() + entries.size());
        std::move(entries.begin(), entries.end(), std::back_inserter(entries_));
    }
    // The index is rebuilt over all entries, earlier packages first, so a duplicate name resolves
    // to its earliest entry.
    RebuildIndex();
    return 0;
}

void TPkgReader::RebuildIndex() {
    // A power of two, at least 16 and at least twice the entry count, so the mask works and half
    // the slots stay free. Example: 20 entries give 64 slots.
    size_t slots = 16;
    while (slots < 2 * entries_.size()) slots *= 2;
    index_.assign(slots, Slot{});
    const size_t mask = slots - 1;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::string& name = entries_[i].Name;
        const uint32_t hash = FoldedHash(name);
        size_t at = hash & mask;
        // Linear probing stops at a free slot or at a slot already holding the same folded name.
        for (; index_[at].EntryPlusOne != 0; at = (at + 1) & mask)
            if (index_[at].Hash == hash && SameFolded(entries_[index_[at].EntryPlusOne - 1].Name, name)) break;
        if (index_[at].EntryPlusOne == 0) index_[at] = Slot{hash, static_cast<uint32_t>(i + 1)};
    }
}

int32_t TPkgReader::EntryCount() const { return listed_ ? static_cast<int32_t>(entries_.size()) : -1; }

const TObjPkgFileInfo* TPkgReader::FindNormalized(const std::string& normalizedName) const {
    // A reader with nothing loaded has no slots; without this return, the mask would underflow.
    if (index_.empty()) return nullptr;
    const uint32_t hash = FoldedHash(normalizedName);
    const size_t mask = index_.size() - 1;
    // The probe ends because at least half the slots are free.
    for (size_t at = hash & mask; index_[at].EntryPlusOne != 0; at = (at + 1) & mask) {
        const Entry& entry = entries_[index_[at].EntryPlusOne - 1];
        if (index_[at].Hash == hash && SameFolded(entry.Name, normalizedName)) return &entry.Info;
    }
    return nullptr;
}

bool TPkgReader::Exists(std::string_view name) const { return FindNormalized(NormalizePackageFileName(name)); }

int32_t TPkgReader::GetSize(std::string_view name) const {
    const TObjPkgFileInfo* info = FindNormalized(NormalizePackageFileName(name));
    return info ? info->Size : -1;
}

bool TPkgReader::GetInfo(std::string_view name, TObjPkgFileInfo& info) const {
    const TObjPkgFileInfo* found = FindNormalized(NormalizePackageFileName(name));
    // The copy shares the file handle with the stored entry.
    info = found ? *found : TObjPkgFileInfo{};
    return found != nullptr;
}

void TPkgReader::ForEach(TForEachProc proc, uintptr_t user1, uintptr_t user2) const {
    for (const Entry& entry : entries_) proc(entry.Name, user1, user2);
}

// The duplicate test compares the file names as given, not as resolved paths.
bool TDynamicPkgReader::AddPackage(const std::string& fileName) {
    for (const auto& package : packages_)
        if (SameFolded(package.first, fileName)) return false;
    auto reader = std::make_unique<TPkgReader>(std::vector<std::string>{fileName});
    // Both -1 (unopenable or invalid) and 0 (empty) are rejected.
    if (reader->EntryCount() <= 0) return false;
    packages_.emplace_back(fileName, std::move(reader));
    return true;
}

const TObjPkgFileInfo* TDynamicPkgReader::Find(std::string_view name) const {
    const std::string normalized = NormalizePackageFileName(name);
    for (const auto& package : packages_)
        if (const TObjPkgFileInfo* info = package.second->FindNormalized(normalized)) return info;
    return nullptr;
}

bool TDynamicPkgReader::Exists(std::string_view name) const { return Find(name); }

int32_t TDynamicPkgReader::GetSize(std::string_view name) const {
    const TObjPkgFileInfo* info = Find(name);
    return info ? info->Size : -1;
}

bool TDynamicPkgReader::GetInfo(std::string_view name, TObjPkgFileInfo& info) const {
    const TObjPkgFileInfo* found = Find(name);
    info = found ? *found : TObjPkgFileInfo{};
    return found != nullptr;
}

void TDynamicPkgReader::ForEach(TForEachProc proc, uintptr_t user1, uintptr_t user2) const {
    for (const auto& package : packages_) package.second->ForEach(proc, user1, user2);
}

bool TPkgFile::Open(std::string_view name) {
    // attached_ is set only by the constructor that takes a reader.
    if (!attached_) throw Exception("should attach to some package first.?");
    const std::shared_ptr<const ITPkgReader> reader = reader_.lock();
    TObjPkgFileInfo info;
    // If the reader is gone, info stays default (-1, no handle), so later reads return -1.
    const bool found = reader && reader->GetInfo(name, info);
    // The lookup runs outside the lock; only the update of this stream's state is serialised.
    std::lock_guard lock(mutex_);
    info_ = std::move(info);
    position_ = 0;
    return found;
}

int32_t TPkgFile::Read(void* buffer, int32_t count) {
    std::lock_guard lock(mutex_);
    if (!info_.Handle || position_ < 0 || position_ >= info_.Size) return -1;
    if (count <= 0) return 0;
    // Example: Size 10, position 8 and count 5 give wanted 2.
    const int64_t wanted = std::min<int64_t>(count, info_.Size - position_);
    // The read is positional from the package start, so streams on the same file never share a
    // cursor.
    const int64_t got = info_.Handle->ReadAt(buffer, wanted, info_.Offset + position_);
    if (got < 0) return -1;
    position_ += got;
    return static_cast<int32_t>(got);
}

int32_t TPkgFile::Write(const void*, int32_t) { throw Exception(kCannotCall); }

int64_t TPkgFile::Seek(int64_t offset, platform::SeekOrigin origin) {
    std::lock_guard lock(mutex_);
    // Wrapping, not undefined, when a caller passes an absurd offset.
    const auto plus = [offset](int64_t base) {
        return static_cast<int64_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(offset));
    };
    switch (origin) {
        // Stored as given; a negative result is rejected by Read.
        case platform::SeekOrigin::Begin: position_ = offset; break;
        case platform::SeekOrigin::Current: position_ = plus(position_); break;
        case platform::SeekOrigin::End: position_ = plus(info_.Size); break;
    }
    return position_;
}

void TPkgFile::SetSize(int64_t) { throw Exception(kCannotCall); }

void TStringListPkg::LoadFromFile(std::string_view name) {
    if (!attached_) throw Exception("package not Attached!");
    // A temporary stream over the same weak reader; a name that cannot be found raises.
    TPkgFile file(reader_);
    if (!file.Open(name)) throw Exception("packge open file fail!");
    LoadFromStream(file);
}

}  // namespace morvek
