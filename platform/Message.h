#pragma once

#include <cstdint>

namespace morvek::platform {

// One window message as a window procedure sees it; the procedure stores its answer in Result.
struct Message {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

}  // namespace morvek::platform
