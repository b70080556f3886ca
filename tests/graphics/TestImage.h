#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Q_Types.h"

namespace morvek::test {

// A width x height ARGB picture inside a one-pixel border of sentinels, so that a test sees any
// write outside the view.
class TestImage {
public:
    static constexpr uint32_t kSentinel = 0x5EB71E15;

    TestImage(int32_t width, int32_t height, uint32_t fill = 0)
        : width_(width), height_(height), pixels_(size_t(width + 2) * size_t(height + 2), kSentinel) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) At(x, y) = fill;
    }

    TARGBColor32BufRef View() { return {reinterpret_cast<uint8_t*>(&At(0, 0)), (width_ + 2) * 4, width_, height_}; }
    uint32_t& At(int32_t x, int32_t y) { return pixels_[size_t(y + 1) * size_t(width_ + 2) + size_t(x + 1)]; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    bool BorderIntact() const {
        for (int32_t y = 0; y < height_ + 2; ++y)
            for (int32_t x = 0; x < width_ + 2; ++x) {
                const bool border = x == 0 || y == 0 || x == width_ + 1 || y == height_ + 1;
                if (border && pixels_[size_t(y) * size_t(width_ + 2) + size_t(x)] != kSentinel) return false;
            }
        return true;
    }

    // Counts the pixels that differ from value.
    int32_t CountNot(uint32_t value) {
        int32_t count = 0;
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) count += At(x, y) != value;
        return count;
    }

private:
    int32_t width_, height_;
    std::vector<uint32_t> pixels_;
};

}  // namespace morvek::test
