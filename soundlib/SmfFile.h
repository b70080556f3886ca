#pragma once
// Our reader of Standard MIDI Files: checks the structure and measures the length, so that a file
// the synthesiser would choke on is refused before it is handed over.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace brinkel {

class SmfFile {
public:
    // Null when the file is not a well-formed SMF.
    static std::optional<SmfFile> Parse(const uint8_t* data, size_t size);

    int32_t Format() const { return format_; }
    int32_t Tracks() const { return tracks_; }
    // The end of the longest track, through one tempo map over all tracks; at most INT32_MAX.
    int64_t LengthMs() const { return lengthMs_; }

private:
    int32_t format_ = 0;
    int32_t tracks_ = 0;
    int64_t lengthMs_ = 0;
};

}  // namespace brinkel
