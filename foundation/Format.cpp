/*
 * A small printf-like formatter makes one pass over the pattern, copying plain bytes. Each
 * specifier takes the next argument, checks its kind, appends its text and pads it to the width.
 * Every rejection goes through Invalid, so each error quotes the whole pattern.
 */
#include "foundation/Format.h"

#include <cstdio>

#include "foundation/Convert.h"

namespace morvek {
namespace {

[[noreturn]] void Invalid(std::string_view pattern) {
    throw EConvertError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
}

// The integer as the unsigned value %u and %x show.
uint64_t AsUnsigned(const TFormatArg& arg) {
    // A negative signed value is cut to its 32-bit pattern, so -1 shows as 4294967295 under %u and
    // FFFFFFFF under %x. Unsigned values pass through whole.
    if (const auto* value = std::get_if<int64_t>(&arg.Value()))
        return *value < 0 ? static_cast<uint32_t>(*value) : static_cast<uint64_t>(*value);
    return std::get<uint64_t>(arg.Value());
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args) {
    std::string result;
    const TFormatArg* next = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            result.push_back(pattern[i]);
            continue;
        }
        // A lone '%' at the end of the pattern has no specifier and is rejected.
        if (++i == pattern.size()) Invalid(pattern);
        if (pattern[i] == '%') {
            result.push_back('%');
            continue;
        }
        size_t width = 0;
        int precision = -1;
        // Reading stops once the width reaches 1000, so a longer digit run leaves a digit as the
        // specifier, and the default case rejects it.
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && width < 1000)
            width = width * 10 + static_cast<size_t>(pattern[i++] - '0');
        if (i < pattern.size() && pattern[i] == '.') {
            precision = 0;
            // A '.' with no digits gives precision 0. The limit of 100 stops the reading in the
            // same way as the width limit.
            while (++i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && precision < 100)
                precision = precision * 10 + (pattern[i] - '0');
        }
        if (i == pattern.size()) Invalid(pattern);
        const char specifier = pattern[i];
        if (next == args.end()) Invalid(pattern);
        const TFormatArg& arg = *next++;
        const bool isText = std::holds_alternative<std::string>(arg.Value());
        const bool isFloat = std::holds_alternative<double>(arg.Value());
        // A double fits only %f; integers and text are checked case by case below.
        if (isFloat && specifier != 'f') Invalid(pattern);
        const size_t start = result.size();
        switch (specifier) {
            case 'f': {
                if (!isFloat) Invalid(pattern);
                char buffer[400];
                std::snprintf(buffer, sizeof buffer, "%.*f", precision < 0 ? 2 : precision,
                              std::get<double>(arg.Value()));
                result += buffer;
                break;
            }
            case 's':
                if (!isText) Invalid(pattern);
                result += std::get<std::string>(arg.Value());
                break;
            case 'd':
                if (isText) Invalid(pattern);
                // Signed values keep their sign here, unlike under %u.
                if (const auto* value = std::get_if<int64_t>(&arg.Value()))
                    result += std::to_string(*value);
                else
                    result += std::to_string(std::get<uint64_t>(arg.Value()));
                break;
            case 'u':
                if (isText) Invalid(pattern);
                result += std::to_string(AsUnsigned(arg));
                break;
            case 'x': {
                if (isText) Invalid(pattern);
                char buffer[24];
                std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(AsUnsigned(arg)));
                result += buffer;
                break;
            }
            default: Invalid(pattern);
        }
        // Spaces go in front of what this specifier wrote, so "%5d" with 42 gives three spaces
        // then "42". Output wider than the width is never cut.
        if (const size_t written = result.size() - start; written < width) result.insert(start, width - written, ' ');
    }
    return result;
}

}  // namespace morvek
