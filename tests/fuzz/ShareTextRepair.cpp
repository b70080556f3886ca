#include "tests/fuzz/ShareTextRepair.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/Md5.h"
#include "foundation/MyCrypt.h"
#include "platform/TextLines.h"
#include "replay/ReplayFile.h"

namespace morvek::test {
namespace {

constexpr size_t kRecordFields = 20;

std::vector<std::string> SplitAtBars(std::string_view text) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|', from)) {
        fields.emplace_back(text.substr(from, bar - from));
        from = bar + 1;
    }
    fields.emplace_back(text.substr(from));
    return fields;
}

template <typename T>
bool ReadInteger(const std::string& text, T& value) {
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(number);
    return true;
}

// The record the importer reads from the fields, or false where it would not read one.
bool ReadRecord(const std::vector<std::string>& f, TReplayRecord& r) {
    r.GameCode = f[0];
    r.FormatVersion = f[1];
    r.IdPart1 = f[2];
    r.IdPart2 = f[3];
    r.IdPart3 = f[4];
    r.IdPart5 = f[6];
    r.RecorderName = f[8];
    const auto [end, error] =
        std::from_chars(f[5].data(), f[5].data() + f[5].size(), r.TableValue, std::chars_format::fixed);
    bool ok = error == std::errc() && end == f[5].data() + f[5].size();
    ok &= ReadInteger(f[7], r.IdPart6) && ReadInteger(f[9], r.Seat) && ReadInteger(f[11], r.Result);
    r.Marked = f[12] == "1";
    r.Flag107 = f[13] == "1";
    ok &= ReadInteger(f[14], r.Word104);
    for (size_t i = 0; i < 3; ++i) ok &= ReadInteger(f[15 + i], r.Bytes109[i]);
    return ok && ReadInteger(f[18], r.Word112) && ReadInteger(f[19], r.SeatCount);
}

}  // namespace

std::string RepairShareText(std::string_view text) {
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\r' && c != '\n') compact.push_back(c);
    compact = std::string(platform::TrimBlanks(compact));
    const size_t bars = compact.rfind("||");
    if (bars == std::string::npos) return std::string(text);
    const std::string body = compact.substr(bars + 2);
    std::vector<std::string> fields = SplitAtBars(std::string_view(compact).substr(0, bars));
    if (fields.size() != kRecordFields + 2) return std::string(text);

    const Md5Digest dataDigest = Md5::Digest(body);
    fields[10] = std::to_string(body.size());
    fields[kRecordFields] = BufToHex(dataDigest.data(), dataDigest.size());
    TReplayRecord record;
    if (ReadRecord(fields, record)) {
        record.DataLength = static_cast<int32_t>(body.size());
        record.DataDigest = dataDigest;
        const auto bytes = record.ToBytes();
        const Md5Digest recordDigest = Md5::Digest(bytes.data(), kReplayIdentitySize);
        fields[kRecordFields + 1] = BufToHex(recordDigest.data(), recordDigest.size());
    }
    std::string repaired;
    for (const std::string& field : fields) repaired += field + "|";
    return repaired + "|" + body;
}

}  // namespace morvek::test
