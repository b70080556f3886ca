/*
 * Converts text to integers, booleans and doubles and back, and supplies the local time through a
 * replaceable source. StrToInt, StrToIntDef and StrToBool all parse through ParseInteger, so they
 * share one grammar. LocalNow asks the stored source first and falls back to the system clock;
 * ScopedLocalNow relies on this when it installs a fixed time and later puts the earlier source
 * back.
 */
#include "foundation/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/Replaceable.h"
#include "platform/TextCase.h"

namespace morvek {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Eight digits fill 32 bits exactly, and the pattern is then taken as signed, so "FFFFFFFF" gives
// -1. A sign after the prefix is not a hex digit, so "$-1" fails.
std::optional<int32_t> ParseHex(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseInteger(std::string_view text) {
    // The hex prefixes are checked before any sign, so "-$10" fails: after the sign is removed,
    // '$' reaches the decimal loop as a non-digit.
    if (!text.empty() && text.front() == '$') return ParseHex(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(text.substr(2));
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound is INT32_MAX + 1 so that "-2147483648" survives the loop. "2147483648" also
        // passes here and is turned away by the check after negation.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

platform::Replaceable<LocalNowSource> nowSource;

std::tm SystemLocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

int32_t StrToInt(std::string_view text) {
    if (const auto value = ParseInteger(text)) return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) { return ParseInteger(text).value_or(defaultValue); }

bool StrToBool(std::string_view text) {
    if (platform::SameTextGbk(text, "true")) return true;
    if (platform::SameTextGbk(text, "false")) return false;
    if (const auto value = ParseInteger(text)) return *value != 0;
    throw EConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

double StrToFloatDef(std::string_view text, double defaultValue) {
    double value = 0;
    // from_chars accepts no leading blank or '+', so " 1" and "+1" give the default. The end check
    // rejects trailing text such as "1.5x", and isfinite rejects "inf" and "nan".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return defaultValue;
    return value;
}

std::string FloatToStr(double value) {
    // std::to_chars is locale-independent; "%.15g" is the format the files hold.
    char buffer[64];
    // General format with 15 significant digits drops trailing zeros, so 1.5 gives "1.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::tm LocalNow() {
    const auto source = nowSource.Get();
    return source ? (*source)() : SystemLocalNow();
}

LocalNowSource SetLocalNowSource(LocalNowSource source) { return nowSource.Set(std::move(source)); }

std::string FormatDateTime(const std::tm& time) {
    // Written digit by digit: the message log stamps every line, and strftime costs more than the
    // rest of a line together.
    const int year = time.tm_year + 1900;
    const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
    // The fast path only needs each field to fit its digit count, not its calendar range. Anything
    // else, such as a year past 9999, goes to strftime.
    if (inRange(year, 0, 9999) && inRange(time.tm_mon, 0, 11) && inRange(time.tm_mday, 0, 99) &&
        inRange(time.tm_hour, 0, 99) && inRange(time.tm_min, 0, 99) && inRange(time.tm_sec, 0, 99)) {
        char text[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
        // Writes the value right to left into a fixed-width slot. For example, hour 7 in two
        // digits gives "07", and the separators in the template stay as they are.
        const auto put = [&](int at, int value, int digits) {
            for (int k = digits - 1; k >= 0; --k, value /= 10) text[at + k] = char('0' + value % 10);
        };
        put(0, year, 4);
        put(5, time.tm_mon + 1, 2);
        put(8, time.tm_mday, 2);
        put(11, time.tm_hour, 2);
        put(14, time.tm_min, 2);
        put(17, time.tm_sec, 2);
        return std::string(text, sizeof text);
    }
    char buffer[32];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &time);
    return std::string(buffer, length);
}

std::string NowText() { return FormatDateTime(LocalNow()); }

// The lambda holds its own copy of the fixed time, and the displaced source is kept for the
// destructor to reinstate, so nested scopes unwind in reverse order.
ScopedLocalNow::ScopedLocalNow(const std::tm& fixed) : previous_(SetLocalNowSource([fixed] { return fixed; })) {}

ScopedLocalNow::~ScopedLocalNow() { SetLocalNowSource(std::move(previous_)); }

std::tm MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // -1 leaves daylight saving undecided, so mktime determines it.
    time.tm_isdst = -1;
    return time;
}

}  // namespace morvek
