/*
 * Keeps a file of replay entries and turns entries into share text and back. Each entry is a
 * 152-byte record, written and read at fixed offsets by ToBytes and FromBytes, followed by the
 * game log enciphered with the recorder's name. TReplayFile keeps an index of records and data
 * offsets in memory. Every public operation opens the file through File, works against that index,
 * and closes the file again, so offsets are only valid as of the last index load. AddEntry and
 * ImportShareText both end by appending through the same path, and that path drops the oldest
 * entry of the same kind when its limit is reached.
 */
#include "replay/ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "foundation/CommonTool.h"
#include "foundation/Exception.h"
#include "foundation/MyCrypt.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"
#include "replay/Base64.h"
#include "replay/MyZip.h"

namespace morvek {

namespace {

// MakeHeader writes this into the header's first 11-byte field. HeaderValid checks it only through
// the header digest.
constexpr std::string_view kMagic = "QMRReplay";
constexpr std::string_view kVersion = "1.03";
// HeaderValid compares the parsed version text with this value exactly. "1.03" and "1.030" both
// parse to the same double, so both pass.
constexpr double kVersionNumber = 1.03;
// Only the first 400 characters of the compacted share text are split into record fields, so
// shorter texts are refused outright.
constexpr size_t kShareRecordWindow = 400;
constexpr size_t kShareFieldCount = 22;  // 20 record fields and the two digests
// AddEntry and ReadEntryData both use this count. The pause comes between attempts, never before
// the first.
constexpr int kAddAttempts = 5;
constexpr uint32_t kAttemptPauseMs = 10;
// DeleteEntriesFrom moves the tail of the file in chunks of this size, so a deletion buffers at
// most 1 MiB.
constexpr size_t kMoveBlock = 1 << 20;

// Record fields: offset and size (a string[n] field is n + 1 bytes).
enum : size_t {
    kGameCode = 0,
    kFormatVersion = 11,
    kIdPart1 = 22,
    kIdPart2 = 33,
    kIdPart3 = 42,
    kRecorderName = 59,
    kIdPart5 = 80,
    kTableValue = 88,
    kIdPart6 = 96,
    kResult = 100,
    kWord104 = 104,
    kSeat = 106,
    kFlag107 = 107,
    kMarked = 108,
    kBytes109 = 109,
    kWord112 = 112,
    kSeatCount = 114,
    kDataLength = 116,
    // The fields run back to back up to byte 151. Identity bytes 0..135 include DataLength and
    // DataDigest, so a change to the data also changes the record digest.
    kDataDigest = 120,
    // The record digest itself sits after the range it covers, so its own value never affects the
    // digest.
    kRecordDigest = 136,
};

// Raised only by File. Each public operation catches it and returns false instead.
class ReplayIoError : public Exception {
public:
    using Exception::Exception;
};

// A length byte, the GBK characters cut to the field, zeros after.
void PutShortString(uint8_t* field, size_t fieldSize, std::string_view text) {
    // Keeps at most fieldSize - 1 bytes for the text, because byte 0 holds the length. For
    // example, an 11-byte field holds up to 10 bytes of text.
    const std::string_view cut = CutGbk(text, fieldSize - 1);
    std::memset(field, 0, fieldSize);
    field[0] = static_cast<uint8_t>(cut.size());
    std::memcpy(field + 1, cut.data(), cut.size());
}

std::string GetShortString(const uint8_t* field, size_t fieldSize) {
    // The min guards against a length byte larger than the field. A length of 200 in an 11-byte
    // field reads just 10 bytes.
    return std::string(reinterpret_cast<const char*>(field + 1), std::min<size_t>(field[0], fieldSize - 1));
}

template <typename T>
void PutInteger(uint8_t* at, T value) {
    // Writes little-endian through the unsigned type, so negative values shift with defined
    // results. For example, int32 -1 becomes FF FF FF FF.
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

template <typename T>
T GetInteger(const uint8_t* at) {
    std::make_unsigned_t<T> bits = 0;
    // Reassembles the bytes little-endian. The final cast wraps back to the signed value, so FF FF
    // FF FF reads as -1 for int32_t.
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::make_unsigned_t<T>>(at[i]) << (8 * i);
    return static_cast<T>(bits);
}

Md5Digest RecordDigestOf(const TReplayRecord& record) {
    // Hashes the first 136 bytes of the serialised record, which is everything before the
    // RecordDigest field.
    return Md5::Digest(record.ToBytes().data(), kReplayIdentitySize);
}

std::string DigestHex(const Md5Digest& digest) { return BufToHex(digest.data(), digest.size()); }

// The layout is magic at 0..10, version at 11..21, and the MD5 of bytes 0..21 at 22..37.
std::array<uint8_t, kReplayHeaderSize> MakeHeader() {
    std::array<uint8_t, kReplayHeaderSize> header{};
    PutShortString(header.data(), 11, kMagic);
    PutShortString(header.data() + 11, 11, kVersion);
    const Md5Digest digest = Md5::Digest(header.data(), 22);
    std::copy(digest.begin(), digest.end(), header.begin() + 22);
    return header;
}

bool HeaderValid(const uint8_t* header) {
    // The digest is checked first. After that, the version text must parse completely as a number
    // equal to kVersionNumber.
    if (!std::equal(header + 22, header + 38, Md5::Digest(header, 22).begin())) return false;
    const std::string version = GetShortString(header + 11, 11);
    double number = 0;
    const auto [end, error] = std::from_chars(version.data(), version.data() + version.size(), number);
    return error == std::errc() && end == version.data() + version.size() && number == kVersionNumber;
}

// ---- The share text's record line ----------------------------------------------------------

// Shortest fixed decimal that reads back as the value; "0" for a value that is not finite.
std::string TableValueText(double value) {
    // With the fixed format and no precision given, to_chars yields the shortest round-trip form.
    // For example, 0.5 gives "0.5". The 400-byte buffer holds even the largest double written out
    // in full.
    if (!std::isfinite(value)) return "0";
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

// Digits with an optional leading "-", within the range of T.
template <typename T>
bool ParseInteger(std::string_view text, T& value) {
    int64_t number = 0;
    // Parses into int64 first and then range-checks for T. Out-of-range text such as "300" for
    // uint8_t fails, and so does a leading "+", which from_chars does not accept.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(number);
    return true;
}

// At least one digit, an optional leading "-" and at most one ".".
bool ParseTableValue(std::string_view text, double& value) {
    // This pre-check accepts only digits, one dot and an optional sign. It keeps out exponents,
    // "inf", "nan" and spaces before from_chars sees the text. For example, "-12.5" passes and
    // "1e5" fails.
    const std::string_view body = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
    const auto digits = std::count_if(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto dots = std::count(body.begin(), body.end(), '.');
    if (digits == 0 || dots > 1 || static_cast<size_t>(digits + dots) != body.size()) return false;
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = number;
    return true;
}

bool ParseDigest(std::string_view text, Md5Digest& digest) {
    // Needs exactly 32 hex digits in either case before HexToBuf fills the digest.
    if (text.size() != 32 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return false;
    }
    HexToBuf(text, digest.data());
    return true;
}

// Fills what parses; false when any field fails or is missing.
bool ParseRecordLine(std::vector<std::string> fields, TReplayRecord& record) {
    // Missing fields are padded with empty strings, so indexing is in bounds. The empty fields
    // then fail their parses, and `ok` is already false anyway.
    bool ok = fields.size() >= kShareFieldCount;
    fields.resize(std::max(fields.size(), kShareFieldCount));  // missing fields fail and stay zero
    TReplayRecord parsed;
    parsed.GameCode = fields[0];
    parsed.FormatVersion = fields[1];
    parsed.IdPart1 = fields[2];
    parsed.IdPart2 = fields[3];
    parsed.IdPart3 = fields[4];
    // The string fields are taken as they are, unchecked. The fields go by share-text position
    // (IdPart5 is field 6, RecorderName is field 8), not by record layout order.
    parsed.IdPart5 = fields[6];
    parsed.RecorderName = fields[8];
    ok &= ParseTableValue(fields[5], parsed.TableValue);
    ok &= ParseInteger(fields[7], parsed.IdPart6);
    ok &= ParseInteger(fields[9], parsed.Seat);
    ok &= ParseInteger(fields[10], parsed.DataLength);
    ok &= ParseInteger(fields[11], parsed.Result);
    // Only "1" means true. Any other text is false and does not fail the parse.
    parsed.Marked = fields[12] == "1";
    parsed.Flag107 = fields[13] == "1";
    ok &= ParseInteger(fields[14], parsed.Word104);
    for (size_t i = 0; i < 3; ++i) ok &= ParseInteger(fields[15 + i], parsed.Bytes109[i]);
    ok &= ParseInteger(fields[18], parsed.Word112);
    ok &= ParseInteger(fields[19], parsed.SeatCount);
    ok &= ParseDigest(fields[20], parsed.DataDigest);
    ok &= ParseDigest(fields[21], parsed.RecordDigest);
    // Stored cuts the strings to their field sizes and passes the numbers through their byte form.
    // This makes RecordDigestOf of the result comparable with the carried RecordDigest.
    record = parsed.Stored();
    return ok;
}

std::vector<std::string> SplitFields(std::string_view text) {
    std::vector<std::string> fields;
    std::string rest(text);
    while (!rest.empty()) fields.push_back(FetchToken(rest, "|"));
    return fields;
}

}  // namespace

// ---- Record --------------------------------------------------------------------------------

std::array<uint8_t, kReplayRecordSize> TReplayRecord::ToBytes() const {
    // The array is zero-initialised, so the bytes past each string's length stay zero.
    std::array<uint8_t, kReplayRecordSize> b{};
    PutShortString(&b[kGameCode], 11, GameCode);
    PutShortString(&b[kFormatVersion], 11, FormatVersion);
    PutShortString(&b[kIdPart1], 11, IdPart1);
    PutShortString(&b[kIdPart2], 9, IdPart2);
    PutShortString(&b[kIdPart3], 17, IdPart3);
    PutShortString(&b[kRecorderName], 21, RecorderName);
    PutShortString(&b[kIdPart5], 8, IdPart5);
    // The double is stored as its IEEE bit pattern, little-endian.
    PutInteger(&b[kTableValue], std::bit_cast<uint64_t>(TableValue));
    PutInteger(&b[kIdPart6], IdPart6);
    PutInteger(&b[kResult], Result);
    PutInteger(&b[kWord104], Word104);
    b[kSeat] = Seat;
    b[kFlag107] = Flag107 ? 1 : 0;
    b[kMarked] = Marked ? 1 : 0;
    std::copy(Bytes109.begin(), Bytes109.end(), &b[kBytes109]);
    PutInteger(&b[kWord112], Word112);
    PutInteger(&b[kSeatCount], SeatCount);
    PutInteger(&b[kDataLength], DataLength);
    std::copy(DataDigest.begin(), DataDigest.end(), &b[kDataDigest]);
    std::copy(RecordDigest.begin(), RecordDigest.end(), &b[kRecordDigest]);
    return b;
}

// Reads kReplayRecordSize bytes from b, so the caller must supply at least that many.
TReplayRecord TReplayRecord::FromBytes(const uint8_t* b) {
    TReplayRecord r;
    r.GameCode = GetShortString(b + kGameCode, 11);
    r.FormatVersion = GetShortString(b + kFormatVersion, 11);
    r.IdPart1 = GetShortString(b + kIdPart1, 11);
    r.IdPart2 = GetShortString(b + kIdPart2, 9);
    r.IdPart3 = GetShortString(b + kIdPart3, 17);
    r.RecorderName = GetShortString(b + kRecorderName, 21);
    r.IdPart5 = GetShortString(b + kIdPart5, 8);
    r.TableValue = std::bit_cast<double>(GetInteger<uint64_t>(b + kTableValue));
    r.IdPart6 = GetInteger<int32_t>(b + kIdPart6);
    r.Result = GetInteger<int32_t>(b + kResult);
    r.Word104 = GetInteger<uint16_t>(b + kWord104);
    r.Seat = b[kSeat];
    r.Flag107 = b[kFlag107] != 0;
    r.Marked = b[kMarked] != 0;
    std::copy(b + kBytes109, b + kBytes109 + 3, r.Bytes109.begin());
    r.Word112 = GetInteger<uint16_t>(b + kWord112);
    r.SeatCount = GetInteger<uint16_t>(b + kSeatCount);
    r.DataLength = GetInteger<int32_t>(b + kDataLength);
    std::copy(b + kDataDigest, b + kDataDigest + 16, r.DataDigest.begin());
    std::copy(b + kRecordDigest, b + kRecordDigest + 16, r.RecordDigest.begin());
    return r;
}

bool TReplayRecord::SameIdentity(const TReplayRecord& other) const {
    // FormatVersion, RecorderName, the result, the flags and the data fields take no part.
    // TableValue is compared with ==, so NaN never matches and 0.0 equals -0.0.
    return GameCode == other.GameCode && IdPart1 == other.IdPart1 && IdPart2 == other.IdPart2 &&
           IdPart3 == other.IdPart3 && TableValue == other.TableValue && IdPart5 == other.IdPart5 &&
           IdPart6 == other.IdPart6;
}

std::string MakeShareText(const TReplayRecord& record, std::string_view log) {
    // The record is cut first so that the text shows the stored strings, and a digest recomputed
    // on import from the parsed fields can match.
    TReplayRecord r = record.Stored();
    const std::string encoded = Base64Encode(ZipString(log), false);
    // DataLength describes the unbroken Base64 text, not the log.
    r.DataLength = static_cast<int32_t>(encoded.size());
    r.DataDigest = Md5::Digest(encoded);
    // This is set after DataLength and DataDigest, because the identity bytes it covers include
    // both.
    r.RecordDigest = RecordDigestOf(r);
    const auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    // Twenty fields, in the positions ParseRecordLine reads them.
    const std::vector<std::string> fields = {r.GameCode,
                                             r.FormatVersion,
                                             r.IdPart1,
                                             r.IdPart2,
                                             r.IdPart3,
                                             TableValueText(r.TableValue),
                                             r.IdPart5,
                                             std::to_string(r.IdPart6),
                                             r.RecorderName,
                                             std::to_string(r.Seat),
                                             std::to_string(r.DataLength),
                                             std::to_string(r.Result),
                                             flag(r.Marked),
                                             flag(r.Flag107),
                                             std::to_string(r.Word104),
                                             std::to_string(r.Bytes109[0]),
                                             std::to_string(r.Bytes109[1]),
                                             std::to_string(r.Bytes109[2]),
                                             std::to_string(r.Word112),
                                             std::to_string(r.SeatCount)};
    std::string text;
    // Each field is followed by a bar, so the record line ends in "|".
    for (const std::string& field : fields) text += field + "|";
    // The digest line ends in "||". ImportShareText takes the Base64 after the last "||" as the
    // data.
    text += "\r\n" + DigestHex(r.DataDigest) + "|" + DigestHex(r.RecordDigest) + "||\r\n";
    return text + Base64BreakLines(encoded);
}

// Public entry point to ParseRecordLine.
bool ParseShareRecordLine(const std::vector<std::string>& fields, TReplayRecord& record) {
    return ParseRecordLine(fields, record);
}

// Public entry point to RecordDigestOf.
Md5Digest ShareRecordDigest(const TReplayRecord& record) { return RecordDigestOf(record); }

// ---- File ----------------------------------------------------------------------------------

// The open replay file; every failure raises ReplayIoError.
class TReplayFile::File {
public:
    // Read/write (created when `create`), else read-only.
    explicit File(const std::string& fileName, bool create) {
        const std::string path = platform::Paths::Resolve(fileName);
        // First tries read-write, creating the file when asked, and records whether that worked.
        // Read-only is tried only when not creating, so a failed create throws.
        fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
        writable_ = fd_ >= 0;
        if (fd_ < 0 && !create) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // Directories and other non-regular files are refused. The descriptor is closed here
        // because the destructor does not run for a constructor that throws.
        if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            if (fd_ >= 0) close(fd_);
            throw ReplayIoError("cannot open the replay file");
        }
    }
    ~File() { close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Writable() const { return writable_; }

    int64_t Size() const {
        struct stat info {};
        if (fstat(fd_, &info) != 0) throw ReplayIoError("cannot read the replay file's size");
        return info.st_size;
    }

    void ReadAt(int64_t offset, void* buffer, size_t count) const {
        // pread leaves the file position alone. Any short count, for example from a file that
        // shrank, raises.
        if (pread(fd_, buffer, count, offset) != static_cast<ssize_t>(count)) throw ReplayIoError("short replay read");
    }

    void WriteAt(int64_t offset, const void* buffer, size_t count) const {
        if (pwrite(fd_, buffer, count, offset) != static_cast<ssize_t>(count))
            throw ReplayIoError("short replay write");
    }

    void Truncate(int64_t size) const {
        // Also used in AddEntry to fix the size just after a freshly written header.
        if (ftruncate(fd_, size) != 0) throw ReplayIoError("cannot cut the replay file");
    }

private:
    int fd_ = -1;
    bool writable_ = false;
};

TReplayFile::TReplayFile(std::string gameCode, std::string fileName, int maxUnmarked, int maxMarked,
                         SleepFunction sleep)
    : maxUnmarked_(maxUnmarked), maxMarked_(maxMarked), fileName_(std::move(fileName)), gameCode_(std::move(gameCode)),
      sleep_(sleep ? std::move(sleep) : SleepFunction([](uint32_t ms) { usleep(ms * 1000); })) {}

TReplayFile::~TReplayFile() = default;

void TReplayFile::CloseFile() { file_.reset(); }

// Closing first means at most one File is open at a time.
void TReplayFile::OpenFile(bool create) {
    CloseFile();
    file_ = std::make_unique<File>(fileName_, create);
}

void TReplayFile::LoadIndexFrom(File& file) {
    // The index is cleared up front. If a read throws later, LoadIndex clears the partial index.
    index_.clear();
    const int64_t size = file.Size();
    // A file shorter than the header gives an empty index and is left unchanged.
    if (size < static_cast<int64_t>(kReplayHeaderSize)) return;
    uint8_t header[kReplayHeaderSize];
    file.ReadAt(0, header, sizeof header);
    // The header is checked only with checking on. A bad header empties a writable file.
    if (checking_ && !HeaderValid(header)) {
        if (file.Writable()) file.Truncate(0);
        return;
    }
    int64_t offset = kReplayHeaderSize;
    while (offset < size) {
        std::array<uint8_t, kReplayRecordSize> raw;
        // A remainder shorter than a record is damage.
        bool damaged = size - offset < static_cast<int64_t>(kReplayRecordSize);
        TReplayRecord record;
        if (!damaged) {
            file.ReadAt(offset, raw.data(), raw.size());
            record = TReplayRecord::FromBytes(raw.data());
            const int64_t end = offset + static_cast<int64_t>(kReplayRecordSize) + record.DataLength;
            // An entry is damaged by a digest mismatch, a negative length, data past the file end,
            // or an end beyond int32 range. For example, with size 1000, offset 38 and DataLength
            // 900, the end is 1090, so the file is cut back to 38. The data digest is not checked
            // here.
            damaged = !std::equal(raw.begin() + kRecordDigest, raw.end(),
                                  Md5::Digest(raw.data(), kReplayIdentitySize).begin()) ||
                      record.DataLength < 0 || end > size || end > std::numeric_limits<int32_t>::max();
        }
        if (damaged) {  // cut here, keeping the entries before
            if (file.Writable()) file.Truncate(offset);
            return;
        }
        // The data starts right after the record, and the next record right after the data.
        index_.push_back({record, offset + static_cast<int64_t>(kReplayRecordSize)});
        offset = index_.back().DataOffset + record.DataLength;
    }
}

bool TReplayFile::LoadIndex() {
    try {
        // Opens without creating, so a missing file returns false with an empty index.
        OpenFile(false);
        LoadIndexFrom(*file_);
        CloseFile();
        return true;
    } catch (const std::exception&) {
        index_.clear();
        CloseFile();
        return false;
    }
}

int TReplayFile::MarkedCount() const {
    return static_cast<int>(std::count_if(index_.begin(), index_.end(), [](const auto& e) { return e.Record.Marked; }));
}

// Every entry is either marked or unmarked.
int TReplayFile::UnmarkedCount() const { return EntryCount() - MarkedCount(); }

int TReplayFile::FirstMarkedIndex() const {
    const auto found = std::find_if(index_.begin(), index_.end(), [](const auto& e) { return e.Record.Marked; });
    return found == index_.end() ? -1 : static_cast<int>(found - index_.begin());
}

int TReplayFile::FirstUnmarkedIndex() const {
    const auto found = std::find_if(index_.begin(), index_.end(), [](const auto& e) { return !e.Record.Marked; });
    return found == index_.end() ? -1 : static_cast<int>(found - index_.begin());
}

int TReplayFile::IndexOfRecord(const TReplayRecord& record) const {
    // The query is cut like a stored record first. A 12-byte IdPart1, for example, is compared as
    // its first 10 bytes.
    const TReplayRecord stored = record.Stored();
    const auto found =
        std::find_if(index_.begin(), index_.end(), [&](const auto& e) { return e.Record.SameIdentity(stored); });
    return found == index_.end() ? -1 : static_cast<int>(found - index_.begin());
}

// Expects a valid range over an index that matches the file.
void TReplayFile::DeleteEntriesFrom(File& file, int first, int count) {
    const auto begin = index_.begin() + first, end = begin + count;
    // The first deleted entry's record starts here.
    const int64_t start = begin->DataOffset - static_cast<int64_t>(kReplayRecordSize);
    if (end == index_.end()) {
        file.Truncate(start);
    } else {
        const int64_t tail = end->DataOffset - static_cast<int64_t>(kReplayRecordSize);
        const int64_t size = file.Size();
        // Copies forward, reading each block ahead of where it is written, since the destination
        // lies before the source. For example, deleting a first entry whose record is at 38 and
        // whose next record is at 290 shifts every later offset down by 252.
        const int64_t moved = std::max<int64_t>(size - tail, 0);
        // When nothing follows, the block is empty and the loop does not run.
        std::vector<uint8_t> block(static_cast<size_t>(std::min<int64_t>(moved, kMoveBlock)));
        for (int64_t done = 0; done < moved;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(moved - done, static_cast<int64_t>(block.size())));
            file.ReadAt(tail + done, block.data(), n);
            file.WriteAt(start + done, block.data(), n);
            done += static_cast<int64_t>(n);
        }
        file.Truncate(start + moved);
        for (auto it = end; it != index_.end(); ++it) it->DataOffset -= tail - start;
    }
    index_.erase(begin, end);
}

bool TReplayFile::DeleteEntries(int first, int count) {
    if (first < 0 || count < 0) return false;
    if (count == 0) return true;
    // Written as a subtraction so that first + count cannot overflow. With 5 entries, first 3 and
    // count 3 is refused, since 3 > 2.
    if (first > EntryCount() - count) return false;
    try {
        OpenFile(false);
        // A file that opened read-only counts as a failure.
        if (!file_->Writable()) throw ReplayIoError("the replay file is read-only");
        DeleteEntriesFrom(*file_, first, count);
        CloseFile();
        return true;
    } catch (const std::exception&) {
        CloseFile();
        return false;
    }
}

void TReplayFile::AppendEntry(File& file, const TReplayRecord& record, const std::string& data) {
    // The entry goes at the current end, record first and then data.
    const int64_t offset = file.Size();
    file.WriteAt(offset, record.ToBytes().data(), kReplayRecordSize);
    file.WriteAt(offset + static_cast<int64_t>(kReplayRecordSize), data.data(), data.size());
    index_.push_back({record, offset + static_cast<int64_t>(kReplayRecordSize)});
}

bool TReplayFile::AddEntry(std::string_view log, const TReplayRecord& record) {
    // DataLength is an int32, so longer logs cannot be described.
    if (log.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    // A table value that is not a number never equals itself: such an entry could never be found
    // again, and every call would store the same game once more.
    if (!std::isfinite(record.TableValue)) {
        platform::DebugOutput("replay entry refused: its table value is not a finite number");
        return false;
    }
    TReplayRecord entry;
    std::string data;
    try {
        // The cipher key is the stored, cut RecorderName. ReadEntryData deciphers with that same
        // value from the indexed record.
        entry = record.Stored();
        data.resize(log.size());
        EncryptBuffer(reinterpret_cast<const uint8_t*>(log.data()), log.size(), entry.RecorderName,
                      reinterpret_cast<uint8_t*>(data.data()));
    } catch (...) {  // no memory for the entry: nothing raises to the recorder
        return false;
    }
    // The data length and digest cover the enciphered bytes and are set before the record digest,
    // which covers them.
    entry.DataLength = static_cast<int32_t>(data.size());
    entry.DataDigest = Md5::Digest(data);
    entry.RecordDigest = RecordDigestOf(entry);

    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        if (attempt > 0) sleep_(kAttemptPauseMs);
        try {
            OpenFile(true);
            // Each attempt reloads the index from the file as it now is, creating the file if
            // needed, so entries written elsewhere between attempts count.
            LoadIndexFrom(*file_);
            // An identity already stored returns true without writing.
            if (!HasRecord(entry)) {
                // With no valid entries, the header is rewritten and the file is cut to 38 bytes,
                // dropping any unreadable remainder.
                if (index_.empty()) {
                    const auto header = MakeHeader();
                    file_->WriteAt(0, header.data(), header.size());
                    file_->Truncate(kReplayHeaderSize);
                } else {
                    const int limit = entry.Marked ? maxMarked_ : maxUnmarked_;
                    const int stored = entry.Marked ? MarkedCount() : UnmarkedCount();
                    const int oldest = entry.Marked ? FirstMarkedIndex() : FirstUnmarkedIndex();
                    // At most one entry, the oldest of the same kind, is dropped per add. When no
                    // entry of that kind exists, nothing is dropped, whatever the limit.
                    if (stored >= limit && oldest >= 0) DeleteEntriesFrom(*file_, oldest, 1);
                }
                AppendEntry(*file_, entry, data);
            }
            CloseFile();
            return true;
        } catch (...) {  // every error; a partly written entry is cut by the next LoadIndex
            CloseFile();
        }
    }
    return false;
}

bool TReplayFile::ImportShareText(std::string_view text, bool strict) {
    std::string compact;
    for (char c : text) {
        // Spaces and line breaks are removed everywhere, inside fields too. This joins the record
        // line and the digest line into one run of fields.
        if (c != ' ' && c != '\r' && c != '\n') compact.push_back(c);
    }
    compact = std::string(platform::TrimBlanks(compact));
    const size_t firstBars = compact.find("||");
    if (firstBars == std::string::npos || compact.size() < kShareRecordWindow) return false;

    TReplayRecord record;
    // Fields past the 22nd, taken from the start of the Base64 text inside the window, are
    // ignored.
    const bool parsed = ParseRecordLine(SplitFields(std::string_view(compact).substr(0, kShareRecordWindow)), record);
    // In non-strict mode, a failed parse or a digest mismatch still goes on, with whatever fields
    // parsed.
    if (strict && (!parsed || RecordDigestOf(record) != record.RecordDigest)) return false;
    // The game code is checked only when this file's own code is not blank.
    if (!platform::TrimBlanks(gameCode_).empty() && !platform::SameTextGbk(record.GameCode, gameCode_)) {
        return false;
    }

    // The data begins after the last "||".
    const size_t lastBars = compact.rfind("||");
    const std::string encoded = compact.substr(lastBars + 2);
    const auto describes = [&](std::string_view form) {
        // Both the length and the MD5 of the given form must match the record.
        return record.DataLength >= 0 && form.size() == static_cast<size_t>(record.DataLength) &&
               Md5::Digest(form) == record.DataDigest;
    };
    // With more than one "||" the digest may have been taken over the text broken into lines.
    if (!describes(encoded) && !(firstBars != lastBars && describes(Base64BreakLines(encoded)))) return false;

    std::string zipped, log;
    // After decoding and unzipping, AddEntry recomputes the length and digests over the enciphered
    // log. The file entry therefore does not carry the share text's digests.
    if (!Base64Decode(encoded, zipped) || !UnzipString(zipped, log)) return false;
    return AddEntry(log, record);
}

bool TReplayFile::ReadEntryData(int i, std::string& log) {
    log.clear();
    // Uses the index from the last load. The file is not re-read here.
    if (i < 0 || i >= EntryCount()) return false;
    const TReplayIndexEntry entry = GetEntry(i);
    if (entry.Record.DataLength < 0) return false;
    std::string data;
    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        if (attempt > 0) sleep_(kAttemptPauseMs);
        try {
            OpenFile(false);
            break;
        } catch (...) {  // busy or missing: tried again
            CloseFile();
        }
    }
    if (!file_) return false;
    try {
        const int64_t size = file_->Size();
        const int64_t length = entry.Record.DataLength;
        // Written as a subtraction so the bounds check cannot overflow. The data must lie wholly
        // inside the current file.
        if (entry.DataOffset < 0 || entry.DataOffset > size || length > size - entry.DataOffset) {
            CloseFile();
            return false;
        }
        data.resize(static_cast<size_t>(length));
        file_->ReadAt(entry.DataOffset, data.data(), data.size());
    } catch (...) {
        CloseFile();
        return false;
    }
    CloseFile();
    // The digest covers the enciphered bytes, so it is checked before deciphering.
    if (Md5::Digest(data) != entry.Record.DataDigest) return false;
    log.resize(data.size());
    DecryptBuffer(reinterpret_cast<const uint8_t*>(data.data()), data.size(), entry.Record.RecorderName,
                  reinterpret_cast<uint8_t*>(log.data()));
    return true;
}

}  // namespace morvek
