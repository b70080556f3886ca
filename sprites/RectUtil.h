#pragma once

#include "platform/Rect.h"

namespace morvek {

class VRectUtil {
public:
    // Left <= X < Right and Top <= Y < Bottom.
    static bool PtInRect(const TRect& Rect, const TPoint& Point) {
        return Point.X >= Rect.Left && Point.X < Rect.Right && Point.Y >= Rect.Top && Point.Y < Rect.Bottom;
    }
};

}  // namespace morvek
