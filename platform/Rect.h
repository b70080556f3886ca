#pragma once

#include <cstdint>

// The one rectangle and point of the program. They sit in the platform layer because the window
// service needs them too; like the class library's vocabulary they live in morvek itself.
namespace morvek {

// A rectangle of the drawing code: Right and Bottom are exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

}  // namespace morvek
