#pragma once
// The library's own data source over a file, for the by-name exports.

#include <cstdint>
#include <memory>

#include "soundlib/Brinkel.h"

namespace brinkel {

struct FileSourceContext {
    int64_t Size = 0;
    int Descriptor = -1;
    std::unique_ptr<uint8_t[]> Buffer;  // ReadPtr's; replaced by one of exactly the size needed
    int32_t Capacity = 0;
};

// Opens `path` read-only ("\" read as "/"). Anything but a readable regular file gives a source
// of size 0 whose reads deliver nothing. Close frees everything.
BrinkelSource FileSource(const char* path);

}  // namespace brinkel
