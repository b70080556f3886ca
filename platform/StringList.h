#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Stream.h"

namespace morvek::platform {

// Lines of 8-bit text, kept as bytes: no code-page conversion happens here.
class StringList {
public:
    size_t Count() const { return lines_.size(); }
    const std::string& operator[](size_t index) const { return lines_[index]; }
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    void Clear() { lines_.clear(); }

    // Every line followed by CR LF.
    std::string Text() const;
    // Splits at CR, LF or CR LF; a last line without a break still counts.
    void SetText(std::string_view text);
    // Reads until the stream gives 0 or -1, then splits what arrived.
    void LoadFromStream(Stream& stream);

private:
    std::vector<std::string> lines_;
};

}  // namespace morvek::platform
