#pragma once

#include <cstdint>

// Message numbers keep the values the game's code was written against; the program's own events
// start at WM_APP_FIRST.
namespace morvek::platform {

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP_FIRST = 0xA001;

}  // namespace morvek::platform
