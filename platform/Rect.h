#pragma once

#include <cstdint>

// The one rectangle and point of the program. They sit in the platform layer because the window
// service needs them too; like the class library's vocabulary they live in morvek itself.
namespace morvek {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

// A rectangle of the drawing code: Right and Bottom are exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    // Covers no pixel (also when inverted).
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // The part inside other; empty (perhaps inverted) when they do not meet.
    TRect Intersected(const TRect& other) const {
        return {Left > other.Left ? Left : other.Left, Top > other.Top ? Top : other.Top,
                Right < other.Right ? Right : other.Right, Bottom < other.Bottom ? Bottom : other.Bottom};
    }
    // The bounding box of both, empty ones counted as they stand.
    TRect United(const TRect& other) const {
        return {Left < other.Left ? Left : other.Left, Top < other.Top ? Top : other.Top,
                Right > other.Right ? Right : other.Right, Bottom > other.Bottom ? Bottom : other.Bottom};
    }
    // They share a pixel.
    bool Overlaps(const TRect& other) const { return !Intersected(other).IsEmpty(); }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool operator==(const TRect&) const = default;
};

}  // namespace morvek
