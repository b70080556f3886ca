#pragma once

#include <cstdint>

// Message numbers keep the values the game's code was written against; the program's own events
// start at WM_APP_FIRST.
namespace morvek::platform {

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_IME_CHAR = 0x0286;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP_FIRST = 0xA001;
// The class library's component messages for the pointer entering and leaving a control.
constexpr uint32_t CM_MOUSEENTER = 0xB013;
constexpr uint32_t CM_MOUSELEAVE = 0xB014;

// WM_SIZE: lParam = width | height << 16.
constexpr intptr_t MakeSizeLParam(int32_t width, int32_t height) {
    return static_cast<intptr_t>((static_cast<uint32_t>(width) & 0xFFFF) | (static_cast<uint32_t>(height) & 0xFFFF)
                                                                               << 16);
}

// Mouse messages: wParam holds the buttons and modifier keys down, lParam the client position as
// two signed 16-bit halves (a captured pointer may be left of or above the window).
constexpr uintptr_t MK_LBUTTON = 0x0001;
constexpr uintptr_t MK_RBUTTON = 0x0002;
constexpr uintptr_t MK_SHIFT = 0x0004;
constexpr uintptr_t MK_CONTROL = 0x0008;
constexpr uintptr_t MK_MBUTTON = 0x0010;
// Alt has no MK_ bit on the system, whose controls read it from the keyboard state; ours ride along.
constexpr uintptr_t kMkAlt = 0x1000;

constexpr intptr_t MakeMouseLParam(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF) << 16);
}
constexpr int32_t MouseX(intptr_t lParam) { return static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF); }
constexpr int32_t MouseY(intptr_t lParam) { return static_cast<int16_t>(static_cast<uint32_t>(lParam) >> 16 & 0xFFFF); }

// Key messages: wParam the virtual key, lParam a repeat count of 1 with the modifiers held:
// Alt in bit 29 as on the system, Shift and Ctrl (read from the keyboard state there) in 25 and 26.
constexpr intptr_t kKeyShift = intptr_t{1} << 25;
constexpr intptr_t kKeyCtrl = intptr_t{1} << 26;
constexpr intptr_t kKeyAlt = intptr_t{1} << 29;

// The modifiers of an input message as the bits of the class library's shift state, in its order.
constexpr uint8_t kShiftBitShift = 0x01;
constexpr uint8_t kShiftBitAlt = 0x02;
constexpr uint8_t kShiftBitCtrl = 0x04;
constexpr uint8_t kShiftBitLeft = 0x08;
constexpr uint8_t kShiftBitRight = 0x10;
constexpr uint8_t kShiftBitMiddle = 0x20;
constexpr uint8_t kShiftBitDouble = 0x40;

constexpr uint8_t KeyShiftBits(intptr_t lParam) {
    return static_cast<uint8_t>(((lParam & kKeyShift) ? kShiftBitShift : 0) | ((lParam & kKeyAlt) ? kShiftBitAlt : 0) |
                                ((lParam & kKeyCtrl) ? kShiftBitCtrl : 0));
}

constexpr bool IsDoubleClickMessage(uint32_t msg) {
    return msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

constexpr uint8_t MouseShiftBits(uint32_t msg, uintptr_t wParam) {
    return static_cast<uint8_t>(
        ((wParam & MK_SHIFT) ? kShiftBitShift : 0) | ((wParam & kMkAlt) ? kShiftBitAlt : 0) |
        ((wParam & MK_CONTROL) ? kShiftBitCtrl : 0) | ((wParam & MK_LBUTTON) ? kShiftBitLeft : 0) |
        ((wParam & MK_RBUTTON) ? kShiftBitRight : 0) | ((wParam & MK_MBUTTON) ? kShiftBitMiddle : 0) |
        (IsDoubleClickMessage(msg) ? kShiftBitDouble : 0));
}

}  // namespace morvek::platform
