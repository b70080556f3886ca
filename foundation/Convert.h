#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/Exception.h"

namespace morvek {

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An optional sign with decimal digits in the 32-bit range, or "$", "0x" or "0X" with 1 to 8 hex
// digits taken as a 32-bit pattern. Anything else raises EConvertError
// "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);
// The same rules; the default in place of the error.
int32_t StrToIntDef(std::string_view text, int32_t defaultValue);

// "true" or "false" in any case, or an integer as StrToInt reads it (non-zero is true). Anything
// else raises EConvertError "'<text>' is not a valid boolean value".
bool StrToBool(std::string_view text);

// The whole text as a finite number in the C locale, else the default.
double StrToFloatDef(std::string_view text, double defaultValue);
// "%.15g" in the C locale.
std::string FloatToStr(double value);

// The local time. Everything that asks for "now" asks here, so tests can fix it.
std::tm LocalNow();
using LocalNowSource = std::function<std::tm()>;
// Replaces the source (an empty one restores the system's) and returns the previous one.
LocalNowSource SetLocalNowSource(LocalNowSource source);
// "yyyy-mm-dd hh:mm:ss".
std::string FormatDateTime(const std::tm& time);
std::string NowText();

// Fixes "now" while it lives.
class ScopedLocalNow {
public:
    explicit ScopedLocalNow(const std::tm& fixed);
    ~ScopedLocalNow();
    ScopedLocalNow(const ScopedLocalNow&) = delete;
    ScopedLocalNow& operator=(const ScopedLocalNow&) = delete;

private:
    LocalNowSource previous_;
};

// A calendar time for tests and fixed sources (month 1-12).
std::tm MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace morvek
