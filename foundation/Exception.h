#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace morvek {

// The one base of the program's errors. The message is GBK text, as everything the player sees.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    const std::string& Message() const noexcept { return message_; }
    // Where the error was raised: the code that called the constructor (the crash report shows it).
    const void* Address() const noexcept { return address_; }

private:
    std::string message_;
    const void* address_;
};

// A list asked for an index it does not hold: "List index out of bounds (<index>)".
class EListError : public Exception {
public:
    explicit EListError(int64_t index);
};

}  // namespace morvek
