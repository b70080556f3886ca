#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ReadOnlyFile.h"
#include "platform/Stream.h"
#include "platform/StringList.h"

namespace morvek {

// The name under which a package stores a file: backslashes, lower case, relative to the program
// folder, pictures as ".kqe". Every lookup goes through it once, so callers may pass absolute or
// relative names with either separator.
std::string NormalizePackageFileName(std::string_view fileName);

using TArrayBytesData = std::vector<uint8_t>;

// A cursor over a byte array. Reads past the end raise; callers check sizes first.
class TBinaryDataReader {
public:
    explicit TBinaryDataReader(TArrayBytesData data) : data_(std::move(data)) {}

    int64_t Position() const { return position_; }
    int64_t Size() const { return static_cast<int64_t>(data_.size()); }
    int32_t ReadInt32();
    // Up to the next zero, which is passed; stops at the end when there is none.
    std::string ReadString();
    // Passes the next zero-terminated string; false when the array ended before its zero.
    bool SkipString();
    // Returns the old position.
    int64_t SetPosition(int64_t position);
    void Skip(int64_t count);

private:
    TArrayBytesData data_;
    int64_t position_ = 0;
};

// Where one entry lies. The handle is the package file, shared by the reader and every stream
// opened on it, so a stream keeps reading its own entry whatever becomes of the reader.
struct TObjPkgFileInfo {
    int32_t Size = -1;
    int32_t Offset = -1;
    std::shared_ptr<const platform::ReadOnlyFile> Handle;

    bool Valid() const { return Size >= 0 && Offset >= 0 && Handle != nullptr; }
};

class ITPkgReader {
public:
    using TForEachProc = void (*)(const std::string& name, uintptr_t user1, uintptr_t user2);

    virtual ~ITPkgReader() = default;
    virtual bool Exists(std::string_view name) const = 0;
    // The entry's size, or -1.
    virtual int32_t GetSize(std::string_view name) const = 0;
    // False, with -1, -1 and no handle, when no package holds the name.
    virtual bool GetInfo(std::string_view name, TObjPkgFileInfo& info) const = 0;
    // Every directory entry in order, duplicates included.
    virtual void ForEach(TForEachProc proc, uintptr_t user1, uintptr_t user2) const = 0;
};

// The entries of one or more package files.
class TPkgReader : public ITPkgReader {
public:
    TPkgReader() = default;
    explicit TPkgReader(const std::vector<std::string>& fileNames);

    // 0 on success, -1 when the file cannot be opened, -2 when its directory is invalid: then the
    // file is closed and the entry list is dropped (EntryCount gives -1).
    int LoadPackage(const std::string& fileName);
    int32_t EntryCount() const;

    bool Exists(std::string_view name) const override;
    int32_t GetSize(std::string_view name) const override;
    bool GetInfo(std::string_view name, TObjPkgFileInfo& info) const override;
    void ForEach(TForEachProc proc, uintptr_t user1, uintptr_t user2) const override;

    // The entry of a name that has already been through NormalizePackageFileName, or nullptr.
    const TObjPkgFileInfo* FindNormalized(const std::string& normalizedName) const;

private:
    struct Entry {
        std::string Name;
        TObjPkgFileInfo Info;
    };

    struct Slot {
        uint32_t Hash = 0;
        uint32_t EntryPlusOne = 0;  // 0: free
    };

    // Open addressing over the stored names folded to lower case; a name held twice keeps the
    // slot of its first entry.
    void RebuildIndex();

    std::vector<Entry> entries_;
    std::vector<Slot> index_;
    bool listed_ = true;
};

// Package files in the order they were added; the first that holds a name answers for it.
class TDynamicPkgReader : public ITPkgReader {
public:
    // False when the file name is listed already (ASCII case-insensitive) or the package gives no
    // entry (it cannot be opened, is invalid or is empty).
    bool AddPackage(const std::string& fileName);
    int32_t PackageCount() const { return static_cast<int32_t>(packages_.size()); }

    bool Exists(std::string_view name) const override;
    int32_t GetSize(std::string_view name) const override;
    bool GetInfo(std::string_view name, TObjPkgFileInfo& info) const override;
    void ForEach(TForEachProc proc, uintptr_t user1, uintptr_t user2) const override;

private:
    const TObjPkgFileInfo* Find(std::string_view name) const;

    std::vector<std::pair<std::string, std::unique_ptr<TPkgReader>>> packages_;
};

// A read-only stream over one package entry. Reads are positional on the shared package file and
// each stream serialises its own reads, so streams may be used from several threads.
class TPkgFile : public platform::Stream {
public:
    // Without a reader: Open raises.
    TPkgFile() = default;
    explicit TPkgFile(std::weak_ptr<const ITPkgReader> reader) : reader_(std::move(reader)), attached_(true) {}

    // False when no package holds the name or the reader is gone.
    bool Open(std::string_view name);

    // The bytes read; -1 at or past the end and at a negative position.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // No bounds check: a later Read answers for the position.
    int64_t Seek(int64_t offset, platform::SeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

private:
    std::weak_ptr<const ITPkgReader> reader_;
    bool attached_ = false;
    std::mutex mutex_;
    TObjPkgFileInfo info_;
    int64_t position_ = 0;
};

// A string list that loads from a package entry.
class TStringListPkg : public platform::StringList {
public:
    TStringListPkg() = default;
    explicit TStringListPkg(std::weak_ptr<const ITPkgReader> reader) : reader_(std::move(reader)), attached_(true) {}

    void LoadFromFile(std::string_view name);

private:
    std::weak_ptr<const ITPkgReader> reader_;
    bool attached_ = false;
};

}  // namespace morvek
