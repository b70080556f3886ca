#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace morvek {

// The one rounding of the widgets and the table: a half goes to the even neighbour (2.5 -> 2,
// 7.5 -> 8), as the default floating-point rounding mode does. Callers pass values inside int32.
inline int32_t RoundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// A 64-bit sum or product of widget sizes brought back into int32, the ends kept.
inline int32_t Clamp32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

}  // namespace morvek
