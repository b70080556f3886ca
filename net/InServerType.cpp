#include "net/InServerType.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Paths.h"
#include "platform/StringList.h"
#include "platform/Window.h"

namespace morvek {
namespace {

// An optional "-" and decimal digits that fit, the whole text.
template <typename T>
std::optional<T> ParseDecimal(std::string_view text) {
    T value{};
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) return std::nullopt;
    return value;
}

struct TCountLine {
    std::string Name;
    std::string Value;
};

TCountLine SplitCountLine(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {line, ""};
    return {line.substr(0, equals), line.substr(equals + 1)};
}

// The header's tick: written unsigned, read back by older clients as signed 32-bit, so both
// spellings are taken and reduced to 32 bits.
std::optional<uint32_t> HeaderTick(const std::string& value) {
    const std::optional<int64_t> number = ParseDecimal<int64_t>(value);
    if (!number || *number < std::numeric_limits<int32_t>::min() || *number > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<uint32_t>(*number);
}

std::vector<TCountLine> TakeFreshBlock(platform::Window& clipboard, uint32_t now) {
    std::vector<TCountLine> lines;
    platform::StringList list;
    list.SetText(clipboard.ClipboardText());
    for (size_t i = 0; i < list.Count(); ++i) lines.push_back(SplitCountLine(list[i]));
    if (lines.empty() || lines[0].Name != kOnlineBlockHeader) return {};
    const std::optional<uint32_t> started = HeaderTick(lines[0].Value);
    // The tick count wraps after 49.7 days, so the age is taken in 32 bits.
    if (!started || static_cast<uint32_t>(now - *started) > kOnlineBlockMaxAge) return {};
    return lines;
}

// Round to nearest, ties to even, kept inside int64 (NaN counts 0).
int64_t RoundToInt64(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (rounded <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

bool IsPlainCode(std::string_view code) {
    for (const char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

}  // namespace

std::string BuildOnlineCaption(int64_t onlineCount, platform::Window& clipboard, const platform::Clock& clock) {
    const uint32_t now = clock.TickCount();
    std::vector<TCountLine> lines = TakeFreshBlock(clipboard, now);
    if (lines.empty()) lines.push_back({kOnlineBlockHeader, std::to_string(now)});
    std::erase_if(lines, [](const TCountLine& line) { return line.Name == kOnlineGameName; });
    lines.push_back({kOnlineGameName, std::to_string(onlineCount)});
    std::swap(lines[1], lines.back());

    platform::StringList block;
    for (const TCountLine& line : lines) block.Add(line.Name + "=" + line.Value);
    clipboard.SetClipboardText(block.Text());

    int64_t sum = 0;
    std::string games;
    for (size_t i = 1; i < lines.size(); ++i) {
        // Another game's count that is not a number, or would overflow the sum, adds nothing but
        // still shows as that game wrote it.
        const std::optional<int64_t> value = ParseDecimal<int64_t>(lines[i].Value);
        int64_t next = 0;
        if (value && !__builtin_add_overflow(sum, *value, &next)) sum = next;
        games += lines[i].Name + "(" + lines[i].Value + ")";
    }
    return std::string(kOnlineGameName) + " <Qelmar(" + std::to_string(sum) + ")--" + games + ">";
}

std::string RegionSoundFolder(std::string_view code) {
    // Only letters and digits: the code comes from the server and becomes part of a path.
    std::string folder = "00\\";
    if (!code.empty() && code.size() % 2 == 0 && IsPlainCode(code)) folder = std::string(code) + "\\";
    if (!platform::Paths::DirectoryExists("Sound\\" + folder) && !platform::Paths::FileExists("RegionCfg.vol"))
        folder = platform::Paths::DirectoryExists("Sound\\00\\") ? "00\\" : "";
    return folder;
}

int64_t ScaleServerLoad(int64_t capacity, int64_t online, int32_t knee, double kneeFraction) {
    const double cap = static_cast<double>(capacity);
    if (online > RoundToInt64(cap * 0.99)) return capacity;
    if (online <= knee) {
        if (knee == 0) return 0;
        return RoundToInt64(cap * kneeFraction * static_cast<double>(online) / knee);
    }
    // The squares need more than 32 bits past a radius of 46,340, and more than 64 for the largest
    // counts a server can send.
    const int64_t t = RoundToInt64((1 - kneeFraction) * cap);
    const __int128 u = static_cast<__int128>(t) - (static_cast<__int128>(online) - knee);
    const __int128 square = static_cast<__int128>(t) * t - u * u;
    const int64_t s = square <= 0 ? 0 : RoundToInt64(std::sqrt(static_cast<long double>(square)));
    int64_t w = 0;
    if (__builtin_add_overflow(RoundToInt64(cap * kneeFraction), s, &w)) w = std::numeric_limits<int64_t>::max();
    return std::min(w, capacity);
}

void ClearAvatar(TAvatar& avatar) { avatar.Layers.fill(0); }

bool SameAvatar(const TAvatar& a, const TAvatar& b) { return a.Layers == b.Layers; }

}  // namespace morvek
