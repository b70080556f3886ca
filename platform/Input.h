#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The input vocabulary of the class library the game's code was written against: mouse buttons,
// shift states, virtual-key codes with their Windows values and 16-bit shortcuts. Every layer speaks
// it, so, like TRect, it lives in morvek itself; the application-wide shortcut hook is a platform
// service.
namespace morvek {

// A small set of enumerators, as the class library's "set of" types.
template <typename E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E item : items) Include(item);
    }
    constexpr bool Contains(E item) const { return (bits_ & Bit(item)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TSet& Include(E item) {
        bits_ |= Bit(item);
        return *this;
    }
    constexpr TSet& Exclude(E item) {
        bits_ &= ~Bit(item);
        return *this;
    }
    constexpr uint32_t Bits() const { return bits_; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr uint32_t Bit(E item) { return uint32_t(1) << uint32_t(item); }
    uint32_t bits_ = 0;
};

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using TMouseButtons = TSet<TMouseButton>;

enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

// Virtual-key codes. Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
constexpr uint16_t VK_LBUTTON = 0x01;
constexpr uint16_t VK_RBUTTON = 0x02;
constexpr uint16_t VK_CANCEL = 0x03;
constexpr uint16_t VK_MBUTTON = 0x04;
constexpr uint16_t VK_BACK = 0x08;
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_CLEAR = 0x0C;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;
constexpr uint16_t VK_PAUSE = 0x13;
constexpr uint16_t VK_CAPITAL = 0x14;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_SELECT = 0x29;
constexpr uint16_t VK_PRINT = 0x2A;
constexpr uint16_t VK_EXECUTE = 0x2B;
constexpr uint16_t VK_SNAPSHOT = 0x2C;
constexpr uint16_t VK_INSERT = 0x2D;
constexpr uint16_t VK_DELETE = 0x2E;
constexpr uint16_t VK_HELP = 0x2F;
constexpr uint16_t VK_LWIN = 0x5B;
constexpr uint16_t VK_RWIN = 0x5C;
constexpr uint16_t VK_APPS = 0x5D;
constexpr uint16_t VK_NUMPAD0 = 0x60;
constexpr uint16_t VK_NUMPAD1 = 0x61;
constexpr uint16_t VK_NUMPAD2 = 0x62;
constexpr uint16_t VK_NUMPAD3 = 0x63;
constexpr uint16_t VK_NUMPAD4 = 0x64;
constexpr uint16_t VK_NUMPAD5 = 0x65;
constexpr uint16_t VK_NUMPAD6 = 0x66;
constexpr uint16_t VK_NUMPAD7 = 0x67;
constexpr uint16_t VK_NUMPAD8 = 0x68;
constexpr uint16_t VK_NUMPAD9 = 0x69;
constexpr uint16_t VK_MULTIPLY = 0x6A;
constexpr uint16_t VK_ADD = 0x6B;
constexpr uint16_t VK_SEPARATOR = 0x6C;
constexpr uint16_t VK_SUBTRACT = 0x6D;
constexpr uint16_t VK_DECIMAL = 0x6E;
constexpr uint16_t VK_DIVIDE = 0x6F;
constexpr uint16_t VK_F1 = 0x70;
constexpr uint16_t VK_F2 = 0x71;
constexpr uint16_t VK_F3 = 0x72;
constexpr uint16_t VK_F4 = 0x73;
constexpr uint16_t VK_F5 = 0x74;
constexpr uint16_t VK_F6 = 0x75;
constexpr uint16_t VK_F7 = 0x76;
constexpr uint16_t VK_F8 = 0x77;
constexpr uint16_t VK_F9 = 0x78;
constexpr uint16_t VK_F10 = 0x79;
constexpr uint16_t VK_F11 = 0x7A;
constexpr uint16_t VK_F12 = 0x7B;
constexpr uint16_t VK_F13 = 0x7C;
constexpr uint16_t VK_F14 = 0x7D;
constexpr uint16_t VK_F15 = 0x7E;
constexpr uint16_t VK_F16 = 0x7F;
constexpr uint16_t VK_F17 = 0x80;
constexpr uint16_t VK_F18 = 0x81;
constexpr uint16_t VK_F19 = 0x82;
constexpr uint16_t VK_F20 = 0x83;
constexpr uint16_t VK_F21 = 0x84;
constexpr uint16_t VK_F22 = 0x85;
constexpr uint16_t VK_F23 = 0x86;
constexpr uint16_t VK_F24 = 0x87;
constexpr uint16_t VK_NUMLOCK = 0x90;
constexpr uint16_t VK_SCROLL = 0x91;
constexpr uint16_t VK_LSHIFT = 0xA0;
constexpr uint16_t VK_RSHIFT = 0xA1;
constexpr uint16_t VK_LCONTROL = 0xA2;
constexpr uint16_t VK_RCONTROL = 0xA3;
constexpr uint16_t VK_LMENU = 0xA4;
constexpr uint16_t VK_RMENU = 0xA5;
constexpr uint16_t VK_OEM_1 = 0xBA;       // ;:
constexpr uint16_t VK_OEM_PLUS = 0xBB;    // =+
constexpr uint16_t VK_OEM_COMMA = 0xBC;   // ,<
constexpr uint16_t VK_OEM_MINUS = 0xBD;   // -_
constexpr uint16_t VK_OEM_PERIOD = 0xBE;  // .>
constexpr uint16_t VK_OEM_2 = 0xBF;       // /?
constexpr uint16_t VK_OEM_3 = 0xC0;       // `~
constexpr uint16_t VK_OEM_4 = 0xDB;       // [{
constexpr uint16_t VK_OEM_5 = 0xDC;       // \|
constexpr uint16_t VK_OEM_6 = 0xDD;       // ]}
constexpr uint16_t VK_OEM_7 = 0xDE;       // '"
constexpr uint16_t VK_PROCESSKEY = 0xE5;

// A key code in the low byte with modifier flags above it; 0 is no shortcut.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// 0 when Key is above 0xFF; otherwise Key with scShift, scCtrl and scAlt for ssShift, ssCtrl, ssAlt.
TShortCut ShortCut(uint16_t Key, TShiftState Shift);
// "Shift+", "Ctrl+", "Alt+" in that order, then the key's name; "" when the key has no name.
std::string ShortCutToText(TShortCut ShortCut);
// The modifiers "Shift+", "Ctrl+" (or "^") and "Alt+" in any order and ASCII case, then a key name
// of ShortCutToText in any ASCII case. Anything else, the empty text included, gives 0.
TShortCut TextToShortCut(std::string_view Text);

namespace platform {

// The application's one shortcut event: called with every key-down of any window before the window
// sees it. Set Handled to keep the key from the window.
// A plain code and object pair (the platform layer sits below foundation's Method), equal when both are.
struct TApplicationShortCutHandler {
    void (*Code)(void* Data, uint16_t Key, TShiftState Shift, bool& Handled) = nullptr;
    void* Data = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    void operator()(uint16_t Key, TShiftState Shift, bool& Handled) const { Code(Data, Key, Shift, Handled); }
    bool operator==(const TApplicationShortCutHandler&) const = default;
};

// Installs the handler (an empty one removes it) and returns the one it replaces. Main thread only.
TApplicationShortCutHandler SetApplicationShortCutHandler(TApplicationShortCutHandler handler);
TApplicationShortCutHandler GetApplicationShortCutHandler();
// What the window service calls for a key-down: false without a handler, else what it left in Handled.
bool ApplicationShortCut(uint16_t Key, TShiftState Shift);

}  // namespace platform
}  // namespace morvek
