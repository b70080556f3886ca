#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvek::test {

// What a shown frame says about the pictures behind it: a screen drawn from real pictures has
// many colours (gradients, soft edges, text), one that lost them is a flat fill with little on it.
struct ScreenLook {
    // A frame counts as a flat fill when one colour covers this share of it.
    static constexpr double kFlatFillShare = 0.95;

    int DistinctColours = 0;
    double LargestShare = 0;  // the share of the pixels in the most common colour
    bool FlatFill() const { return LargestShare >= kFlatFillShare; }
};

// Of opaque XRGB pixels (a null window's front buffer); the unused top byte is ignored.
inline ScreenLook LookOf(const std::vector<uint32_t>& pixels) {
    ScreenLook look;
    if (pixels.empty()) {
        look.LargestShare = 1;
        return look;
    }
    std::unordered_map<uint32_t, size_t> counts;
    for (uint32_t pixel : pixels) ++counts[pixel & 0x00FFFFFFu];
    size_t largest = 0;
    for (const auto& [colour, count] : counts) largest = std::max(largest, count);
    look.DistinctColours = static_cast<int>(counts.size());
    look.LargestShare = static_cast<double>(largest) / static_cast<double>(pixels.size());
    return look;
}

// The texts written to the debug output (or raised, which the message loop's default handler
// writes as "Unhandled exception: ...") when something a screen asks for by name is not there.
// The sound manager writes nothing for a sound it does not find: it plays nothing.
inline constexpr std::string_view kMissingNameTexts[] = {
    "List index out of bounds (-1)",  // a surface or clip name the lists do not hold
    "Cannot open file \"",            // a picture neither in a package nor on disk
    "packge open file fail!",         // a packaged picture that does not open
    "Cannot read the XML file \"",    // a description neither in a package nor on disk
    " cannot be read",                // "Cursor file <path> cannot be read"
    "Cursor file ",                   // also "Cursor file <path>: <error>"
    " , load package fail.",          // the picture package itself
    "kq picture of unknown kind",     // a picture that is not one
    " not found",                     // "Class <name> not found": a description's sprite class
    "avatar layer ",                  // "avatar layer <file> not shown..."
};

inline bool IsMissingNameLine(std::string_view line) {
    return std::any_of(std::begin(kMissingNameTexts), std::end(kMissingNameTexts),
                       [line](std::string_view text) { return line.find(text) != std::string_view::npos; });
}

// How many of the lines tell of a missing name.
inline int CountMissingNameLines(const std::vector<std::string>& lines) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return IsMissingNameLine(line); }));
}

// The lines that do, for a failure message.
inline std::string MissingNameLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        if (IsMissingNameLine(line)) text += line + "\n";
    return text;
}

}  // namespace morvek::test
