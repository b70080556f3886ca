#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Md5.h"

// The replay file: a 38-byte header, then entries, each a 152-byte record followed by the game's
// message log enciphered with the recorder's name. It repairs itself: a damaged record cuts the file
// there, keeping the entries before it.
namespace morvek {

inline constexpr size_t kReplayHeaderSize = 38;
inline constexpr size_t kReplayRecordSize = 152;
inline constexpr size_t kReplayIdentitySize = 136;  // what the record digest covers

// One entry's record. Strings are GBK, held as stored: cut to their field sizes (between
// characters) when written, zero-padded in the file.
struct TReplayRecord {
    std::string GameCode;       // string[10]
    std::string FormatVersion;  // string[10]
    std::string IdPart1;        // string[10]
    std::string IdPart2;        // string[8], the key by which the hall opens an entry
    std::string IdPart3;        // string[16]
    std::string RecorderName;   // string[20], also the key of the data cipher
    std::string IdPart5;        // string[7]
    double TableValue = 0;
    int32_t IdPart6 = 0;
    int32_t Result = 0;  // the recorder's money change
    uint16_t Word104 = 0;
    uint8_t Seat = 0;
    bool Flag107 = false;
    bool Marked = false;  // selects which entry limit applies
    std::array<uint8_t, 3> Bytes109{};
    uint16_t Word112 = 0;
    uint16_t SeatCount = 0;
    int32_t DataLength = 0;
    Md5Digest DataDigest{};
    Md5Digest RecordDigest{};

    std::array<uint8_t, kReplayRecordSize> ToBytes() const;
    static TReplayRecord FromBytes(const uint8_t* bytes);
    // The record as the file would hold it (strings cut to their fields).
    TReplayRecord Stored() const { return FromBytes(ToBytes().data()); }
    // Equal in game code, id parts 1, 2, 3, table value, id parts 5 and 6.
    bool SameIdentity(const TReplayRecord& other) const;
};

struct TReplayIndexEntry {
    TReplayRecord Record;
    int64_t DataOffset = 0;  // where the entry's data starts; its record lies just before
};

// The text players paste to each other: the record line, the digest line and the zipped log in
// Base64 lines of 76. Its data length and digest describe the Base64 text without line breaks.
std::string MakeShareText(const TReplayRecord& record, std::string_view log);

class TReplayFile {
public:
    using SleepFunction = std::function<void(uint32_t ms)>;

    // Every caller passes 5 and 0 for the limits. `sleep` pauses between AddEntry's attempts.
    TReplayFile(std::string gameCode, std::string fileName, int maxUnmarked, int maxMarked, SleepFunction sleep = {});
    virtual ~TReplayFile();

    // Enables the header checks of LoadIndex.
    void SetChecking(bool checking) { checking_ = checking; }

    // Reads the index; a writable file with damage is cut (or emptied for a bad header with
    // checking on), a read-only one is left alone. False when the file cannot be read.
    bool LoadIndex();

    int EntryCount() const { return static_cast<int>(index_.size()); }
    const TReplayIndexEntry& GetEntry(int i) const { return index_.at(static_cast<size_t>(i)); }
    int MarkedCount() const;
    int UnmarkedCount() const;
    int FirstMarkedIndex() const;
    int FirstUnmarkedIndex() const;
    int IndexOfRecord(const TReplayRecord& record) const;
    bool HasRecord(const TReplayRecord& record) const { return IndexOfRecord(record) >= 0; }

    // Removes `count` entries from `first` on, by the index as it stands, and updates the index.
    bool DeleteEntries(int first, int count);
    // Writes the log as a new entry; true also when the identity is already stored. Never raises.
    bool AddEntry(std::string_view log, const TReplayRecord& record);
    // Adds the entry of a pasted share text; false, with the file unchanged, on any fault.
    bool ImportShareText(std::string_view text, bool strict);
    void CloseFile();

private:
    class File;

    void OpenFile(bool create);
    void LoadIndexFrom(File& file);
    void DeleteEntriesFrom(File& file, int first, int count);
    void AppendEntry(File& file, const TReplayRecord& record, const std::string& data);

    std::vector<TReplayIndexEntry> index_;
    int maxUnmarked_;
    int maxMarked_;
    std::string fileName_;
    std::unique_ptr<File> file_;  // open only during an operation
    bool checking_ = false;
    std::string gameCode_;
    SleepFunction sleep_;
};

// The recorder's file.
class TReplayWriteFile : public TReplayFile {
public:
    using TReplayFile::TReplayFile;
};

}  // namespace morvek
