#include "graphics/HashFunctions.h"

#include "platform/TextCase.h"

namespace morvek {

uint32_t HashString(std::string_view s) {
    auto v = static_cast<uint32_t>(s.size());
    for (const char c : s) v = (v ^ (v << 5)) + static_cast<unsigned char>(c);
    return v;
}

// The fold keeps the length, so the hash still starts from the text's own length.
uint32_t HashStringCI(std::string_view s) { return HashString(platform::UpperAsciiGbk(s)); }

// Most look-ups compare a name with itself: that needs no folding.
bool SameTextCI(std::string_view a, std::string_view b) { return a == b || platform::SameTextGbk(a, b); }

}  // namespace morvek
