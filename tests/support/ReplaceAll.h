#pragma once

#include <string>

namespace morvek::test {

// The text with every occurrence of `from` replaced by `to`, left to right.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace morvek::test
