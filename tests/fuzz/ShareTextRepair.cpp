/*
 * Rewrites a share text so that its record line matches the body it carries. Blanks and line
 * breaks are stripped first, then the text is cut into bar-separated head fields and a body. The
 * data length, the data digest and, when the fields parse, the record digest are recomputed. A
 * text of the wrong shape is returned unchanged.
 */
#include "tests/fuzz/ShareTextRepair.h"

#include <cstdint>
#include <vector>

#include "foundation/Md5.h"
#include "foundation/MyCrypt.h"
#include "platform/TextLines.h"
#include "replay/ReplayFile.h"

namespace morvek::test {
namespace {

// The record fields come first, and the data digest and the record digest follow at indexes 20 and
// 21.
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

}  // namespace

std::string RepairShareText(std::string_view text) {
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\r' && c != '\n') compact.push_back(c);
    compact = std::string(platform::TrimBlanks(compact));
    // The last "||" is the cut, so a body that holds "||" is cut at its own pair instead.
    const size_t bars = compact.rfind("||");
    if (bars == std::string::npos) return std::string(text);
    const std::string body = compact.substr(bars + 2);
    std::vector<std::string> fields = SplitAtBars(std::string_view(compact).substr(0, bars));
    // For example, "f0|...|f19|d|r||body" gives 22 fields and is repaired, while one field too
    // many or too few returns the input.
    if (fields.size() != kRecordFields + 2) return std::string(text);

    const Md5Digest dataDigest = Md5::Digest(body);
    fields[10] = std::to_string(body.size());
    fields[kRecordFields] = BufToHex(dataDigest.data(), dataDigest.size());
    // The record digest need not parse: it is the field rewritten here.
    TReplayRecord record;
    std::vector<std::string> withoutRecordDigest = fields;
    withoutRecordDigest[kRecordFields + 1] = std::string(32, '0');
    // If the parse fails, the length and data digest are still rewritten but the old record digest
    // is kept.
    if (ParseShareRecordLine(withoutRecordDigest, record)) {
        const Md5Digest recordDigest = ShareRecordDigest(record);
        fields[kRecordFields + 1] = BufToHex(recordDigest.data(), recordDigest.size());
    }
    std::string repaired;
    // Each field gets a trailing bar, and the extra "|" restores the "||" before the body.
    for (const std::string& field : fields) repaired += field + "|";
    return repaired + "|" + body;
}

}  // namespace morvek::test
