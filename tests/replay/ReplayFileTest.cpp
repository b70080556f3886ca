/*
 * Tests for the replay file and for its share-text export and import. The file holds a 38-byte
 * header (22 fixed bytes plus their MD5) followed by entries, each a 152-byte record and then that
 * record's log data, encrypted. Most tests build a file through AddEntry, read it back with
 * Contents, damage or truncate it with Write, then reopen it and check where LoadIndex cut it.
 * Each test gets an empty folder. Open hands the file a pause callback that counts retries instead
 * of sleeping. The share-text tests feed MakeShareText output, unchanged, rewrapped or corrupted,
 * back through ImportShareText.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Md5.h"
#include "foundation/MyCrypt.h"
#include "replay/ReplayFile.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Returns the raw 16-byte digest as a string, so it can be compared with, or spliced into, file
// bytes directly.
std::string Md5Of(std::string_view bytes) {
    const Md5Digest digest = Md5::Digest(bytes);
    return std::string(digest.begin(), digest.end());
}

// Records made here differ only in IdPart2 ("G" plus the id) and Marked, so each id gives a
// distinct identity. RecorderName is also the key that encrypts the data.
TReplayRecord Sample(int id, bool marked = false) {
    TReplayRecord r;
    r.GameCode = "MORVEK";
    r.FormatVersion = "1.12";
    r.IdPart1 = "20130507";
    r.IdPart2 = "G" + std::to_string(id);
    r.IdPart3 = "T17";
    r.RecorderName = "bob";
    r.IdPart5 = "R9";
    r.TableValue = 100;
    r.IdPart6 = 6;
    r.Result = -50;
    r.Seat = 2;
    r.SeatCount = 4;
    r.Marked = marked;
    return r;
}

// A log long enough that its share text passes 400 characters.
std::string SampleLog(int id) {
    // Eight lines of 67 bytes each, 536 in all. The same id always gives the same log.
    std::string log;
    unsigned state = 12345u + static_cast<unsigned>(id);
    for (int line = 0; line < 8; ++line) {
        log += "2013-05-07 08:09:1" + std::to_string(line) + " Received: [sg_Da_Pai]";
        for (int i = 0; i < 24; ++i) {
            // A linear congruential step. '!' plus a value from 0 to 89 gives characters 33 to
            // 122, so the random part never holds CR, LF or '|'.
            state = state * 1103515245u + 12345u;
            log.push_back(static_cast<char>('!' + (state >> 16) % 90));
        }
        log += "\r\n";
    }
    return log;
}

class ReplayFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory-backed where there is one: the damage tests cut the file thousands of times.
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps concurrent test runs apart. The remove_all clears anything left by
        // a run that stopped before TearDown.
        folder_ = base / ("morvek-replay-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = (folder_ / "MORVEKReplay.rpy").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    TReplayFile Open(const std::string& gameCode = "MORVEK") {
        // Each retry pause must be 10 ms. It is only counted, so a failing write costs no real
        // time.
        return TReplayFile(gameCode, path_, 5, 0, [this](uint32_t ms) {
            EXPECT_EQ(ms, 10u);
            ++pauses_;
        });
    }

    std::string Contents() const {
        std::ifstream file(path_, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Replaces the whole file with exactly these bytes.
    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }

    // A file of three entries, and where each entry's record begins (and the end).
    std::string ThreeEntries(std::vector<size_t>& starts) {
        // The logs are the first 20, 30 and 40 bytes of SampleLog. The starts are then 38, 210,
        // 392, with the end at 584.
        TReplayFile file = Open();
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(file.AddEntry(SampleLog(i).substr(0, 20 + 10 * i), Sample(i)));
        }
        starts.clear();
        // The record sits directly before its data, so the record start is DataOffset minus 152.
        for (int i = 0; i < 3; ++i) starts.push_back(static_cast<size_t>(file.GetEntry(i).DataOffset) - 152);
        starts.push_back(Contents().size());
        return Contents();
    }

    // Rewrites the record digest of the record at `at` after a change.
    static void Reseal(std::string& bytes, size_t at) {
        // The record digest at offset 136 covers the record's first 136 bytes. Resealing makes
        // only the changed field itself wrong, so a test reaches the check it aims at.
        bytes.replace(at + 136, 16, Md5Of(std::string_view(bytes).substr(at, 136)));
    }

    fs::path folder_;
    std::string path_;
    int pauses_ = 0;
};

TEST_F(ReplayFileTest, FirstEntryGetsAFreshHeader) {
    const std::string log = SampleLog(0);
    TReplayFile file = Open();
    ASSERT_TRUE(file.AddEntry(log, Sample(1)));
    const std::string bytes = Contents();
    // Header 38 bytes, record 152, and the encrypted data is exactly as long as the log.
    ASSERT_EQ(bytes.size(), 38 + 152 + log.size());
    // Sixteen length-prefixed bytes padded with six zeros to 22. Bytes 22 to 37 must be their MD5.
    const std::string head = std::string(
                                 "\x09QMRReplay\x00\x04"
                                 "1.03",
                                 16) +
                             std::string(6, '\0');
    EXPECT_EQ(bytes.substr(0, 22), head);
    EXPECT_EQ(bytes.substr(22, 16), Md5Of(head));
    const std::string record = bytes.substr(38, 152);
    EXPECT_EQ(record.substr(0, 7), "\x06MORVEK");
    uint32_t length = 0;
    // The data length is a 4-byte integer at record offset 116. The data digest is at 120 and the
    // record digest at 136.
    std::memcpy(&length, &record[116], 4);
    EXPECT_EQ(length, log.size());
    const std::string data = bytes.substr(38 + 152);
    EXPECT_EQ(record.substr(120, 16), Md5Of(data));
    EXPECT_EQ(record.substr(136, 16), Md5Of(record.substr(0, 136)));
    // The data decrypts with the recorder's name, and the check below shows it is not stored as
    // plain text.
    EXPECT_EQ(DecryptString(data, "bob"), log);
    EXPECT_NE(data, log);

    // The recorder's name keys the data.
    TReplayRecord alice = Sample(2);
    alice.RecorderName = "alice";
    ASSERT_TRUE(file.AddEntry(log, alice));
    ASSERT_EQ(file.EntryCount(), 2);
    // The same log under a different name gives different stored bytes.
    EXPECT_NE(Contents().substr(static_cast<size_t>(file.GetEntry(1).DataOffset)), data);
    EXPECT_EQ(file.GetEntry(1).Record.RecorderName, "alice");
}

TEST_F(ReplayFileTest, RecordFieldsAreCutBetweenCharacters) {
    TReplayRecord r = Sample(1);
    // The name field takes 20 bytes after its length byte at 59. Byte 59+20 is 0 because only 19
    // were used.
    r.RecorderName = std::string(19, 'n') + "名";  // 21 bytes: the double-byte character goes whole
    r.GameCode = "MORVEKMORVEK";
    const auto bytes = r.ToBytes();
    EXPECT_EQ(bytes[59], 19);
    EXPECT_EQ(bytes[59 + 20], 0);
    // The game code field holds 10 bytes, so 12 ASCII characters are cut to 10.
    EXPECT_EQ(bytes[0], 10);
    TReplayRecord back = TReplayRecord::FromBytes(bytes.data());
    EXPECT_EQ(back.RecorderName, std::string(19, 'n'));
    EXPECT_EQ(back.GameCode, "MORVEKMORV");
    auto lying = bytes;
    // Byte 22 is IdPart1's length byte. Its field is 10 bytes, so reading stops there.
    lying[22] = 200;  // a length byte above the field size reads as the field size
    EXPECT_EQ(TReplayRecord::FromBytes(lying.data()).IdPart1.size(), 10u);
}

TEST_F(ReplayFileTest, LimitsAndDuplicates) {
    TReplayFile file = Open();
    // Six adds against a limit of five: G0 is dropped, and G1 to G5 remain.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(file.AddEntry(SampleLog(i), Sample(i)));
    ASSERT_TRUE(file.LoadIndex());
    ASSERT_EQ(file.EntryCount(), 5);
    EXPECT_EQ(file.GetEntry(0).Record.IdPart2, "G1");  // the oldest went
    EXPECT_EQ(file.GetEntry(4).Record.IdPart2, "G5");

    const std::string before = Contents();
    // A record whose identity is already present counts as success and leaves the file byte for
    // byte unchanged.
    EXPECT_TRUE(file.AddEntry("another log", Sample(3)));
    EXPECT_EQ(Contents(), before);
    EXPECT_TRUE(file.HasRecord(Sample(3)));
    TReplayRecord sameIdentity = Sample(3);
    sameIdentity.RecorderName = "carol";  // not part of the identity
    sameIdentity.Result = 7;
    // G3 is third among G1 to G5, hence index 2.
    EXPECT_EQ(file.IndexOfRecord(sameIdentity), 2);
    TReplayRecord other = Sample(3);
    // TableValue is part of the identity, so 100.5 does not match 100.
    other.TableValue = 100.5;
    EXPECT_EQ(file.IndexOfRecord(other), -1);

    ASSERT_TRUE(file.AddEntry(SampleLog(7), Sample(7, true)));
    ASSERT_TRUE(file.AddEntry(SampleLog(8), Sample(8, true)));
    ASSERT_TRUE(file.LoadIndex());
    // After two marked adds only the newer, G8, is marked, and the five unmarked entries stay.
    EXPECT_EQ(file.MarkedCount(), 1);
    EXPECT_EQ(file.UnmarkedCount(), 5);
    EXPECT_EQ(file.GetEntry(file.FirstMarkedIndex()).Record.IdPart2, "G8");
    EXPECT_EQ(file.FirstUnmarkedIndex(), 0);
    // No write here needed a retry.
    EXPECT_EQ(pauses_, 0);
}

TEST_F(ReplayFileTest, ANonFiniteTableValueIsRefusedAndStoresNothing) {
    TReplayFile file = Open();
    ASSERT_TRUE(file.AddEntry(SampleLog(1), Sample(1)));
    const std::string before = Contents();
    // NaN and both infinities are each tried twice, so a refusal leaves nothing behind that makes
    // a second try act differently.
    for (const double value : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(value);
        TReplayRecord record = Sample(2);
        record.TableValue = value;
        EXPECT_FALSE(file.AddEntry(SampleLog(2), record));
        EXPECT_FALSE(file.AddEntry(SampleLog(2), record));
        EXPECT_EQ(Contents(), before);
        EXPECT_EQ(file.IndexOfRecord(record), -1);
        // Its share text (which writes the value as "0") does not bring it in either.
        EXPECT_FALSE(file.ImportShareText(MakeShareText(record, SampleLog(2)), true));
        EXPECT_EQ(Contents(), before);
    }
    ASSERT_TRUE(file.LoadIndex());
    EXPECT_EQ(file.EntryCount(), 1);
}

TEST_F(ReplayFileTest, DamageCutsAtTheRecord) {
    std::vector<size_t> starts;
    const std::string good = ThreeEntries(starts);
    // Opens the damaged bytes, loads, and checks both the entry count and the length the file was
    // truncated to.
    const auto check = [&](std::string bytes, int entries, size_t cut) {
        Write(bytes);
        TReplayFile file = Open();
        EXPECT_TRUE(file.LoadIndex());
        EXPECT_EQ(file.EntryCount(), entries);
        EXPECT_EQ(Contents().size(), cut);
    };
    std::string flipped = good;
    // Byte 30 of record 1 lies inside its digested part, so the record digest fails and the file
    // is cut where that record starts.
    flipped[starts[1] + 30] ^= 0x01;
    check(flipped, 1, starts[1]);

    std::string pastEnd = good;
    const int32_t huge = 100000;
    // A length running far past the end of the file, resealed so only the bounds check can catch
    // it.
    std::memcpy(&pastEnd[starts[1] + 116], &huge, 4);
    Reseal(pastEnd, starts[1]);
    check(pastEnd, 1, starts[1]);

    std::string negative = good;
    const int32_t minus = -152;
    // A negative length, also resealed, is rejected the same way.
    std::memcpy(&negative[starts[1] + 116], &minus, 4);
    Reseal(negative, starts[1]);
    check(negative, 1, starts[1]);

    check(good.substr(0, starts[1] + 100), 1, starts[1]);  // a partial record
    // Under 38 bytes there is no header to read. LoadIndex still succeeds, finds no entries and
    // leaves the file as it is.
    check(good.substr(0, 37), 0, 37);                      // too short for a header: left alone
    check(good, 3, good.size());
}

TEST_F(ReplayFileTest, HeaderChecks) {
    std::vector<size_t> starts;
    const std::string good = ThreeEntries(starts);
    const auto entriesWithChecking = [&](const std::string& bytes) {
        Write(bytes);
        TReplayFile file = Open();
        file.SetChecking(true);
        EXPECT_TRUE(file.LoadIndex());
        return file.EntryCount();
    };
    std::string badDigest = good;
    // Byte 30 is in the header digest. With checking on, a bad header empties the file completely.
    badDigest[30] ^= 0x40;
    EXPECT_EQ(entriesWithChecking(badDigest), 0);
    EXPECT_EQ(Contents().size(), 0u);

    // Writes a version with its length byte and reseals the header digest. "1.030" overwrites the
    // first padding byte, so the header keeps its 38 bytes.
    const auto withVersion = [&](std::string_view version) {
        std::string bytes = good;
        bytes[11] = static_cast<char>(version.size());
        bytes.replace(12, version.size(), version);
        bytes.replace(22, 16, Md5Of(std::string_view(bytes).substr(0, 22)));
        return bytes;
    };
    EXPECT_EQ(entriesWithChecking(withVersion("1.04")), 0);
    EXPECT_EQ(Contents().size(), 0u);
    EXPECT_EQ(entriesWithChecking(withVersion("x.03")), 0);
    EXPECT_EQ(entriesWithChecking(withVersion("1.030")), 3);
    EXPECT_EQ(Contents().size(), good.size());

    // Without checking the header is not looked at.
    Write(badDigest);
    TReplayFile file = Open();
    EXPECT_TRUE(file.LoadIndex());
    EXPECT_EQ(file.EntryCount(), 3);
}

TEST_F(ReplayFileTest, EveryTruncationAndSingleByteChange) {
    std::vector<size_t> starts;
    const std::string good = ThreeEntries(starts);
    // Entries kept when the file ends at `size`: those whose data ends by then.
    const auto completeWithin = [&](size_t size) {
        int n = 0;
        while (n < 3 && starts[static_cast<size_t>(n) + 1] <= size) ++n;
        return n;
    };
    for (bool checking : {false, true}) {
        for (size_t size = 0; size < good.size(); ++size) {
            Write(good.substr(0, size));
            TReplayFile file = Open();
            file.SetChecking(checking);
            ASSERT_TRUE(file.LoadIndex());
            // Below the header size nothing is read or cut. Otherwise the file ends after the last
            // complete entry.
            const int kept = size < 38 ? 0 : completeWithin(size);
            ASSERT_EQ(file.EntryCount(), kept) << size;
            ASSERT_EQ(Contents().size(), size < 38 ? size : starts[static_cast<size_t>(kept)]) << size;
        }
        for (size_t at = 0; at < good.size(); ++at) {
            std::string changed = good;
            changed[at] = static_cast<char>(changed[at] ^ 0x5A);
            Write(changed);
            TReplayFile file = Open();
            file.SetChecking(checking);
            ASSERT_TRUE(file.LoadIndex());
            int kept = 3;
            // A header change matters only with checking, and then the file is emptied.
            if (at < 38) {
                kept = checking ? 0 : 3;
            } else {
                // A change inside a record drops that entry and all later ones. A change inside
                // data keeps all three, so loading does not compare data digests.
                for (int i = 0; i < 3; ++i) {
                    if (at >= starts[static_cast<size_t>(i)] && at < starts[static_cast<size_t>(i)] + 152) kept = i;
                }
            }
            ASSERT_EQ(file.EntryCount(), kept) << at;
            const size_t expectedSize = (at < 38 && checking) ? 0 : starts[static_cast<size_t>(kept)];
            ASSERT_EQ(Contents().size(), expectedSize) << at;
        }
    }
}

TEST_F(ReplayFileTest, DeleteEntries) {
    std::vector<size_t> starts;
    const std::string good = ThreeEntries(starts);
    TReplayFile file = Open();
    ASSERT_TRUE(file.LoadIndex());
    // Ranges past the end and negative start or count are refused. A zero count at the end
    // succeeds and writes nothing.
    EXPECT_FALSE(file.DeleteEntries(2, 2));
    EXPECT_FALSE(file.DeleteEntries(-1, 1));
    EXPECT_FALSE(file.DeleteEntries(0, -1));
    EXPECT_TRUE(file.DeleteEntries(3, 0));
    EXPECT_EQ(Contents(), good);

    ASSERT_TRUE(file.DeleteEntries(1, 1));
    // Deleting splices the entry's record and data out. Later entries move up and their data
    // offsets are updated to match.
    const std::string expected = good.substr(0, starts[1]) + good.substr(starts[2]);
    EXPECT_EQ(Contents(), expected);
    ASSERT_EQ(file.EntryCount(), 2);
    EXPECT_EQ(file.GetEntry(1).Record.IdPart2, "G2");
    EXPECT_EQ(file.GetEntry(1).DataOffset, static_cast<int64_t>(starts[1] + 152));
    // The index matches the file: a second delete works on the right bytes.
    ASSERT_TRUE(file.DeleteEntries(1, 1));
    EXPECT_EQ(Contents(), good.substr(0, starts[1]));
    ASSERT_TRUE(file.DeleteEntries(0, 1));
    EXPECT_EQ(Contents(), good.substr(0, 38));
    ASSERT_TRUE(file.LoadIndex());
    EXPECT_EQ(file.EntryCount(), 0);
}

TEST_F(ReplayFileTest, AddEntryToADirectoryFailsQuietly) {
    // The path is a directory, so every write attempt fails. The file gives up after its retries
    // without throwing.
    fs::create_directories(path_);
    TReplayFile file = Open();
    EXPECT_FALSE(file.AddEntry("log", Sample(1)));
    EXPECT_EQ(pauses_, 4);  // five attempts, 10 ms apart
    EXPECT_FALSE(file.LoadIndex());
    EXPECT_EQ(file.EntryCount(), 0);
}

// The first line is fields joined by '|': game code, format version, three id parts, table value,
// IdPart5, IdPart6, recorder name, seat and data length, then result, Marked, Flag107 and further
// fields ending with Bytes109's values, Word112 and seat count.
TEST(ShareText, RecordLine) {
    TReplayRecord r = Sample(1);
    r.TableValue = 0.25;
    r.Bytes109 = {1, 2, 3};
    r.Word112 = 9;
    r.Flag107 = true;
    const std::string text = MakeShareText(r, "log");
    const std::string first = text.substr(0, text.find("\r\n"));
    const std::string prefix = "MORVEK|1.12|20130507|G1|T17|0.25|R9|6|bob|2|";
    ASSERT_EQ(first.substr(0, prefix.size()), prefix);
    EXPECT_EQ(first.substr(first.find('|', prefix.size())), "|-50|0|1|0|1|2|3|9|4|");
    r.TableValue = 100;
    // The prefix up to IdPart3 is 27 characters. A whole table value is written without a
    // fraction.
    EXPECT_EQ(MakeShareText(r, "log").find("|100|"), 27u);
    r.TableValue = std::nan("");
    // A non-finite table value is written as "0".
    EXPECT_NE(MakeShareText(r, "log").find("|T17|0|R9|"), std::string::npos);
    // The second line: two upper-case digests and "||".
    const size_t second = text.find("\r\n") + 2;
    const std::string digests = text.substr(second, text.find("\r\n", second) - second);
    // The data digest and record digest, each 32 hex characters, joined by '|' and closed by "||".
    ASSERT_EQ(digests.size(), 32 + 1 + 32 + 2u);
    EXPECT_EQ(digests.substr(65), "||");
    EXPECT_EQ(digests.find_first_of("abcdef"), std::string::npos);
}

TEST_F(ReplayFileTest, ImportsItsOwnExport) {
    const std::string log = SampleLog(1);
    const std::string text = MakeShareText(Sample(1), log);
    // The import refuses text under 400 characters (see the short log below).
    ASSERT_GE(text.size(), 400u);
    TReplayFile file = Open();
    ASSERT_TRUE(file.ImportShareText(text, true));
    ASSERT_EQ(file.EntryCount(), 1);
    const std::string bytes = Contents();
    EXPECT_EQ(DecryptString(bytes.substr(static_cast<size_t>(file.GetEntry(0).DataOffset)), "bob"), log);
    EXPECT_EQ(file.GetEntry(0).Record.DataLength, static_cast<int32_t>(log.size()));

    // Already there: true, nothing written.
    EXPECT_TRUE(file.ImportShareText(text, true));
    EXPECT_EQ(Contents(), bytes);
}

TEST_F(ReplayFileTest, ImportsRewrappedText) {
    const std::string text = MakeShareText(Sample(2), SampleLog(2));
    // The Base64 data begins after the last "||" line end.
    const size_t base64At = text.rfind("||\r\n") + 4;
    std::string flat = text.substr(base64At);
    flat.erase(std::remove(flat.begin(), flat.end(), '\r'), flat.end());
    flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
    std::string wrapped;
    // Lines of 64, each indented by two spaces, plus a leading space on the whole text. The import
    // must ignore that whitespace and the different wrapping.
    for (size_t at = 0; at < flat.size(); at += 64) wrapped += "  " + flat.substr(at, 64) + "\r\n";
    std::string bareLf = text;
    bareLf.erase(std::remove(bareLf.begin(), bareLf.end(), '\r'), bareLf.end());

    TReplayFile file = Open("morvek");  // the game code matches without regard to case
    EXPECT_TRUE(file.ImportShareText(" " + text.substr(0, base64At) + wrapped, true));
    // Removing the file between imports makes each one a real write, not a duplicate answered with
    // true.
    ASSERT_TRUE(fs::remove(path_));
    EXPECT_TRUE(file.ImportShareText(bareLf + "\n", true));
    ASSERT_TRUE(fs::remove(path_));

    // An empty id part puts "||" into the record line as well.
    TReplayRecord empty = Sample(3);
    empty.IdPart3.clear();
    EXPECT_TRUE(file.ImportShareText(MakeShareText(empty, SampleLog(3)), true));
    ASSERT_TRUE(file.LoadIndex());
    ASSERT_EQ(file.EntryCount(), 1);
    EXPECT_EQ(file.GetEntry(0).Record.IdPart3, "");
}

// A share text whose length and digest describe its Base64 broken into lines of 76, as the import
// expects when the text holds more than one "||".
std::string BrokenLineShareText(const TReplayRecord& source, const std::string& log) {
    // The Base64 is kept with its CRLF line breaks, and its length and data digest are computed
    // over it in that form.
    const std::string ours = MakeShareText(source, log);
    const size_t lineEnd = ours.find("\r\n");
    const std::string broken = ours.substr(ours.find("\r\n", lineEnd + 2) + 2);
    TReplayRecord r = source;
    r.DataLength = static_cast<int32_t>(broken.size());
    r.DataDigest = Md5::Digest(broken);
    const auto bytes = r.ToBytes();
    // The record digest covers the record's first 136 bytes, as in the file.
    r.RecordDigest = Md5::Digest(std::string_view(reinterpret_cast<const char*>(bytes.data()), 136));
    std::string line = ours.substr(0, lineEnd);
    std::string unbroken = broken;
    unbroken.erase(std::remove_if(unbroken.begin(), unbroken.end(), [](char c) { return c == '\r' || c == '\n'; }),
                   unbroken.end());
    // The seat is 2, so "|2|" anchors the length field that follows it on the record line.
    const std::string oldLength = "|2|" + std::to_string(unbroken.size()) + "|";  // after the seat
    line.replace(line.find(oldLength), oldLength.size(), "|2|" + std::to_string(broken.size()) + "|");
    return line + "\r\n" + BufToHex(r.DataDigest.data(), 16) + "|" + BufToHex(r.RecordDigest.data(), 16) + "||\r\n" +
           broken;
}

TEST_F(ReplayFileTest, ShareTextHashedOverBrokenLines) {
    TReplayRecord empty = Sample(4);
    empty.IdPart3.clear();  // a second "||" in the record line
    TReplayFile file = Open();
    // With a second "||" the import hashes over the broken lines, so this text is accepted.
    EXPECT_TRUE(file.ImportShareText(BrokenLineShareText(empty, SampleLog(4)), true));
    EXPECT_EQ(file.EntryCount(), 1);
    // With a single "||" only the text as it stands is hashed.
    EXPECT_FALSE(file.ImportShareText(BrokenLineShareText(Sample(5), SampleLog(5)), true));
}

TEST_F(ReplayFileTest, RefusesBadShareText) {
    TReplayFile file = Open();
    ASSERT_TRUE(file.AddEntry(SampleLog(9), Sample(9)));
    const std::string before = Contents();

    const std::string text = MakeShareText(Sample(1), SampleLog(1));
    // Refused in turn: text too short, a different game code, and text with no "||".
    EXPECT_FALSE(file.ImportShareText(MakeShareText(Sample(1), "short log"), true));  // under 400 characters
    TReplayRecord gux = Sample(1);
    gux.GameCode = "GUX";
    EXPECT_FALSE(file.ImportShareText(MakeShareText(gux, SampleLog(1)), true));
    EXPECT_FALSE(file.ImportShareText(std::string(500, 'A'), true));  // no "||"
    // Any character but the two Boolean flags, where everything but "1" reads as false.
    const size_t flags = text.find("|-50|0|0|") + 5;
    // Replacing any other single character with '#' must make the import fail, and the file must
    // stay as it was.
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\r' || text[at] == '\n' || at == flags || at == flags + 2) continue;
        std::string changed = text;
        changed[at] = '#';
        ASSERT_FALSE(file.ImportShareText(changed, true)) << at;
    }
    EXPECT_EQ(Contents(), before);

    // Without strictness a broken record digest is not compared; the data checks still hold.
    std::string wrongDigest = text;
    // The record digest is the second 32-character value on line two, after 32 characters and a
    // '|'.
    const size_t digestAt = text.find("\r\n") + 2 + 33;
    wrongDigest[digestAt] = wrongDigest[digestAt] == '0' ? '1' : '0';
    EXPECT_FALSE(file.ImportShareText(wrongDigest, true));
    // Not strict, the text imports, giving the existing G9 entry and the new one, two in all.
    EXPECT_TRUE(file.ImportShareText(wrongDigest, false));
    ASSERT_TRUE(file.LoadIndex());
    EXPECT_EQ(file.EntryCount(), 2);
}

}  // namespace
}  // namespace morvek
