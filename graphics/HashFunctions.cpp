#include "graphics/HashFunctions.h"

namespace morvek {
namespace {

bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

unsigned char FoldAscii(unsigned char b) { return b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b; }

unsigned char ByteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

uint32_t Step(uint32_t v, unsigned char b) { return (v ^ (v << 5)) + b; }

}  // namespace

uint32_t HashString(std::string_view s) {
    auto v = static_cast<uint32_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i) v = Step(v, ByteAt(s, i));
    return v;
}

uint32_t HashStringCI(std::string_view s) {
    auto v = static_cast<uint32_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char b = ByteAt(s, i);
        v = Step(v, FoldAscii(b));
        // A lead byte at the very end has no trail byte to skip.
        if (IsGbkLeadByte(b) && i + 1 < s.size()) v = Step(v, ByteAt(s, ++i));
    }
    return v;
}

bool SameTextCI(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = ByteAt(a, i);
        // Folded bytes that agree are both lead bytes or both not: a lead byte is never an ASCII letter.
        if (FoldAscii(x) != FoldAscii(ByteAt(b, i))) return false;
        if (IsGbkLeadByte(x) && i + 1 < a.size()) {
            ++i;
            if (a[i] != b[i]) return false;
        }
    }
    return true;
}

}  // namespace morvek
