#pragma once

#include <cstddef>
#include <cstdint>

namespace morvek {

// What the 32-byte header of a .kqe picture tells before anything is decoded.
struct TKqeInfo {
    uint32_t Tag = 0;  // the dword at offset 4, carried along but meaning nothing to the decoder
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t ScratchSize = 0;  // bytes of working memory the decoder needs
};

// The caller's pixel buffer: 32-bit ARGB, Pitch bytes from one row to the next (negative for a
// bottom-up buffer), Format 1.
struct TKqeTarget {
    uint32_t* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    ptrdiff_t Pitch = 0;
    int32_t Format = 1;
};

inline constexpr int32_t kKqeFormatArgb32 = 1;

// True when [first, last) holds at least a header and starts with the magic; nothing else is tested.
bool ReadKqeHeader(const uint8_t* first, const uint8_t* last, TKqeInfo& info) noexcept;

// True when the header's sizes lie inside the image limits, so that a caller may allocate them.
bool CheckKqeSizes(const TKqeInfo& info) noexcept;

// Decodes the whole picture into target, using [scratchFirst, scratchLast) as working memory (at
// least ScratchSize bytes). False for any malformed, truncated or oversized picture; the target may
// then be partly written. Never throws and allocates nothing.
bool DecodeKqeImage(const uint8_t* first, const uint8_t* last, const TKqeTarget& target, uint8_t* scratchFirst,
                    uint8_t* scratchLast) noexcept;

}  // namespace morvek
