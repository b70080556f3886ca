#include "graphics/HashFunctions.h"

#include "platform/TextCase.h"

namespace morvek {

namespace {

uint32_t Step(uint32_t v, unsigned char c) { return (v ^ (v << 5)) + c; }

}  // namespace

uint32_t HashString(std::string_view s) {
    auto v = static_cast<uint32_t>(s.size());
    for (const char c : s) v = Step(v, static_cast<unsigned char>(c));
    return v;
}

// HashString of UpperAsciiGbk(s), folded on the fly: every text measured or drawn hashes its font
// name once per character, so this stays free of allocations.
uint32_t HashStringCI(std::string_view s) {
    auto v = static_cast<uint32_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (platform::IsGbkLeadByte(c) && i + 1 < s.size()) {
            v = Step(v, c);
            c = static_cast<unsigned char>(s[++i]);  // the trail byte, never folded
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<unsigned char>(c - 'a' + 'A');
        }
        v = Step(v, c);
    }
    return v;
}

// Most look-ups compare a name with itself: that needs no folding.
bool SameTextCI(std::string_view a, std::string_view b) { return a == b || platform::SameTextGbk(a, b); }

}  // namespace morvek
