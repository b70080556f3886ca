/*
 * Sorts every UTF-16 unit into kept or blank using a table built once, on first use. The table
 * round-trips each unit through GBK and then forces the listed controls and spaces to blank.
 * CollapseBlankChars uses it to turn each run of blank units into a single space.
 */
#include "net/UnitDisposeSpaceChar.h"

#include <bitset>

#include "platform/CodePage.h"

namespace morvek {
namespace {

using KeptTable = std::bitset<0x10000>;

KeptTable BuildKeptTable() {
    KeptTable kept;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Surrogates stay false, so either half of a pair counts as blank.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string unit(1, static_cast<char16_t>(c));
        kept[c] = platform::GbkToUtf16(platform::Utf16ToGbk(unit)) == unit;
    }
    for (char16_t c : {0x0000, 0x0009, 0x000A, 0x000D, 0x001C, 0x001D, 0x001E, 0x001F, 0x0020, 0x007F, 0x3000})
        kept[c] = false;
    return kept;
}

const KeptTable& Kept() {
    static const KeptTable table = BuildKeptTable();
    return table;
}

}  // namespace

bool IsBlankChar(char16_t c) { return !Kept()[c]; }

std::u16string CollapseBlankChars(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    bool lastWasBlank = false;
    for (char16_t c : text) {
        if (!IsBlankChar(c)) {
            result.push_back(c);
            lastWasBlank = false;
        } else if (!lastWasBlank) {
            // Example: a tab followed by U+3000 between two letters yields one space.
            result.push_back(u' ');
            lastWasBlank = true;
        }
    }
    return result;
}

}  // namespace morvek
