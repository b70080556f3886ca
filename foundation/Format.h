#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace morvek {

// One argument of Format: text, an integer or a floating-point number.
class TFormatArg {
public:
    TFormatArg(std::string text) : value_(std::move(text)) {}
    TFormatArg(const char* text) : value_(std::string(text)) {}
    template <std::signed_integral T>
    TFormatArg(T value) : value_(static_cast<int64_t>(value)) {}
    template <std::unsigned_integral T>
    TFormatArg(T value) : value_(static_cast<uint64_t>(value)) {}
    TFormatArg(double value) : value_(value) {}

    const std::variant<std::string, int64_t, uint64_t, double>& Value() const { return value_; }

private:
    std::variant<std::string, int64_t, uint64_t, double> value_;
};

// The class library's Format for %s (text), %d (integer), %u (unsigned: a negative integer as its
// 32-bit pattern), %x (the same in upper-case hexadecimal), %f (fixed point, 2 decimals unless a
// precision is given) and %%. A width ("%3.1f") pads with spaces on the left. A missing argument,
// one of the wrong kind or another specifier raises EConvertError; extra arguments are ignored.
std::string Format(std::string_view pattern, std::initializer_list<TFormatArg> args);

}  // namespace morvek
