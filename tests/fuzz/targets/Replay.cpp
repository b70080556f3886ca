// A replay file as the recorder and the replay list use it: the index loaded (with or without the
// header checks), an entry added, the oldest deleted, the index loaded again. The input is a flag
// byte, the 152-byte record to add, then the file; the file's header and record digests are
// repaired first, so that mutations reach what lies behind them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Md5.h"
#include "replay/ReplayFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

constexpr size_t kDataLengthAt = 116;
constexpr size_t kRecordDigestAt = 136;

void Repair(std::string& file) {
    if (file.size() < kReplayHeaderSize) return;
    const Md5Digest header = Md5::Digest(file.data(), 22);
    std::copy(header.begin(), header.end(), file.begin() + 22);
    for (size_t at = kReplayHeaderSize; file.size() - at >= kReplayRecordSize;) {
        const Md5Digest digest = Md5::Digest(file.data() + at, kReplayIdentitySize);
        std::copy(digest.begin(), digest.end(), file.begin() + long(at + kRecordDigestAt));
        int32_t length = 0;
        std::memcpy(&length, file.data() + at + kDataLengthAt, 4);
        if (length < 0 || uint64_t(length) > file.size() - at - kReplayRecordSize) return;
        at += kReplayRecordSize + size_t(length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    std::array<uint8_t, kReplayRecordSize> raw{};
    const std::string_view recordBytes = input.Take(raw.size());
    std::copy(recordBytes.begin(), recordBytes.end(), raw.begin());
    std::string file(input.Rest());
    Repair(file);
    const std::string path = test::WriteScratchFile("fuzz.rpy", file);

    TReplayFile replay("", path, 5, 0, [](uint32_t) {});
    replay.SetChecking((flags & 1) != 0);
    if (!replay.LoadIndex()) std::abort();  // the scratch file is always readable
    const TReplayRecord record = TReplayRecord::FromBytes(raw.data());
    const std::string log = "log of the game " + std::to_string(flags);
    if (replay.AddEntry(log, record)) {
        // Stored means found again, in the index and in the file, and stored once.
        if (!replay.HasRecord(record)) std::abort();
        const int count = replay.EntryCount();
        if (!replay.AddEntry(log, record) || replay.EntryCount() != count) std::abort();
        if (!replay.LoadIndex() || !replay.HasRecord(record) || replay.EntryCount() != count) std::abort();
    }
    if ((flags & 2) != 0 && replay.EntryCount() > 0) {
        const int count = replay.EntryCount();
        if (replay.DeleteEntries(0, 1) && (!replay.LoadIndex() || replay.EntryCount() != count - 1)) std::abort();
    }
    replay.LoadIndex();
    return 0;
}
