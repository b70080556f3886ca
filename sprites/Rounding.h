#pragma once

#include <cmath>
#include <cstdint>

namespace morvek {

// The one rounding of the widgets and the table: a half goes to the even neighbour (2.5 -> 2,
// 7.5 -> 8), as the default floating-point rounding mode does. Callers pass values inside int32.
inline int32_t RoundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace morvek
