#pragma once

#include <cstdint>
#include <string>

#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"

namespace morvek::test {

// An opaque RGBA PNG of one colour, each pixel's red byte its column (mod 256), so that a test can
// tell which frame was drawn.
inline std::string PngBytes(int width, int height, uint8_t green = 0x40) {
    PngSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.ColorType = 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) spec.Rows.insert(spec.Rows.end(), {uint8_t(x), green, uint8_t(y), 0xFF});
    return EncodePng(spec);
}

inline std::string WritePng(const test::TempFolder& folder, const std::string& name, int width, int height) {
    return folder.Write(name, PngBytes(width, height));
}

}  // namespace morvek::test
