/*
 * Converts between key codes with modifier state and 16-bit shortcuts, and between shortcuts and
 * their text, and keeps the one application-wide shortcut handler. ShortCut packs a key and shift
 * state into one value. ShortCutToText names the low byte through KeyName and puts the modifiers
 * in front. TextToShortCut strips modifier prefixes, then searches the key codes for the matching
 * name, so text from ShortCutToText reads back to the same key and modifiers. The handler lives in
 * one function-local static that the setter, the getter and ApplicationShortCut all reach through
 * ApplicationHandler.
 */
#include "platform/Input.h"

namespace morvek {
namespace {

// The key's own name, without modifiers; "" for a key without one.
std::string KeyName(uint8_t key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    // F keys are numbered from VK_F1: VK_F10 (0x79) gives 0x79 - 0x70 + 1 = 10, so "F10".
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
    switch (key) {
        case VK_BACK: return "BkSp";
        case VK_TAB: return "Tab";
        case VK_RETURN: return "Enter";
        case VK_ESCAPE: return "Esc";
        case VK_SPACE: return "Space";
        case VK_PRIOR: return "PgUp";
        case VK_NEXT: return "PgDn";
        case VK_END: return "End";
        case VK_HOME: return "Home";
        case VK_LEFT: return "Left";
        case VK_UP: return "Up";
        case VK_RIGHT: return "Right";
        case VK_DOWN: return "Down";
        case VK_INSERT: return "Ins";
        case VK_DELETE: return "Del";
        default: return "";
    }
}

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Lengths are compared first, then each byte with only a-z folded, so "shift+" matches "Shift+"
// but any other bytes must be equal.
bool SameAsciiText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// Strips prefix from the front of text when it is there (ASCII case ignored).
bool StripFront(std::string_view& text, std::string_view prefix) {
    if (text.size() < prefix.size() || !SameAsciiText(text.substr(0, prefix.size()), prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// A function-local static, made on the first call, holds the one handler; every function below
// reads and writes it through this reference.
platform::TApplicationShortCutHandler& ApplicationHandler() {
    static platform::TApplicationShortCutHandler handler;
    return handler;
}

}  // namespace

TShortCut ShortCut(uint16_t Key, TShiftState Shift) {
    // A key above one byte cannot fit below the modifier flags, so it gives no shortcut; 'S'
    // (0x53) with ssCtrl gives 0x4053.
    if (Key > 0xFF) return 0;
    TShortCut result = Key;
    if (Shift.Contains(ssShift)) result |= scShift;
    if (Shift.Contains(ssCtrl)) result |= scCtrl;
    if (Shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

std::string ShortCutToText(TShortCut ShortCut) {
    // Only the low byte is named: 0x4053 gives "Ctrl+S", and a code with no name gives "" even
    // when modifiers are set.
    const std::string name = KeyName(uint8_t(ShortCut & 0xFF));
    if (name.empty()) return "";
    std::string text;
    if (ShortCut & scShift) text += "Shift+";
    if (ShortCut & scCtrl) text += "Ctrl+";
    if (ShortCut & scAlt) text += "Alt+";
    return text + name;
}

TShortCut TextToShortCut(std::string_view Text) {
    TShortCut flags = 0;
    // Repeats until no prefix is left, so modifiers may come in any order and a repeated one only
    // sets its flag again: "alt+^f5" gives scAlt | scCtrl with "f5" left.
    for (bool stripped = true; stripped;) {
        stripped = true;
        if (StripFront(Text, "Shift+"))
            flags |= scShift;
        else if (StripFront(Text, "Ctrl+") || StripFront(Text, "^"))
            flags |= scCtrl;
        else if (StripFront(Text, "Alt+"))
            flags |= scAlt;
        else
            stripped = false;
    }
    // Keys without a name have the empty text as their name; an empty rest names no key.
    if (Text.empty()) return 0;
    // The 16-bit counter can pass 0xFF, which ends the loop; the first code whose name matches
    // wins, so "f5" gives 0x74 with the flags added.
    for (uint16_t key = 0x08; key <= 0xFF; ++key)
        if (SameAsciiText(Text, KeyName(uint8_t(key)))) return TShortCut(key | flags);
    return 0;
}

namespace platform {

TApplicationShortCutHandler SetApplicationShortCutHandler(TApplicationShortCutHandler handler) {
    // The old handler is copied out before the new one is stored, so the caller gets back what was
    // replaced.
    const TApplicationShortCutHandler previous = ApplicationHandler();
    ApplicationHandler() = handler;
    return previous;
}

TApplicationShortCutHandler GetApplicationShortCutHandler() { return ApplicationHandler(); }

bool ApplicationShortCut(uint16_t Key, TShiftState Shift) {
    bool handled = false;
    // A copy: the handler may replace itself.
    const TApplicationShortCutHandler handler = ApplicationHandler();
    // handled starts false, so a handler that leaves it alone lets the key through to the window.
    if (handler) handler(Key, Shift, handled);
    return handled;
}

}  // namespace platform
}  // namespace morvek
