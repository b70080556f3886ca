/*
 * Tests packing a key code and modifier flags into a 16-bit shortcut, converting shortcuts to and
 * from text, and the single application shortcut handler. The codes used here keep the key in the
 * low byte, with 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. The text form puts
 * modifiers first, joined by '+', ahead of the key's name. The round-trip test ties ShortCutToText
 * and TextToShortCut together over sampled codes, and the handler test checks that setting a
 * handler returns the one it replaces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"

namespace morvek {
namespace {

TEST(ShortCut, KeyWithModifierFlags) {
    // 0x52 with Ctrl: 0x4000 | 0x52 = 0x4052.
    EXPECT_EQ(ShortCut(0x52, {ssCtrl}), 0x4052);
    // Shift 0x2000 + Ctrl 0x4000 + Alt 0x8000 = 0xE000, ORed with the key 0x44.
    EXPECT_EQ(ShortCut(0x44, {ssShift, ssCtrl, ssAlt}), 0xE044);
    EXPECT_EQ(ShortCut(VK_F5, {}), 0x0074);
    // Mouse and double-click flags are no modifiers.
    EXPECT_EQ(ShortCut(0x41, {ssLeft, ssDouble, ssMiddle, ssRight}), 0x0041);
    // A key that does not fit the low byte yields 0, with or without modifiers.
    EXPECT_EQ(ShortCut(0x152, {}), 0);
    EXPECT_EQ(ShortCut(0x152, {ssCtrl}), 0);
}

// Text always lists the modifiers in the order Shift, Ctrl, Alt, whatever order they were given
// in, and unnamed keys such as lowercase letter codes or 0xFF give an empty string.
TEST(ShortCut, TextOfShortCuts) {
    const struct {
        TShortCut shortCut;
        const char* text;
    } cases[] = {
        {0xE044, "Shift+Ctrl+Alt+D"},
        {0x4052, "Ctrl+R"},
        {0x0030, "0"},
        {0x0039, "9"},
        {0x0041, "A"},
        {0x005A, "Z"},
        {0x0070, "F1"},
        {0x2087, "Shift+F24"},
        {0x0008, "BkSp"},
        {0x0009, "Tab"},
        {0x000D, "Enter"},
        {0x001B, "Esc"},
        {0x0020, "Space"},
        {0x0021, "PgUp"},
        {0x0022, "PgDn"},
        {0x0023, "End"},
        {0x0024, "Home"},
        {0x0025, "Left"},
        {0x0026, "Up"},
        {0x0027, "Right"},
        {0x0028, "Down"},
        {0x002D, "Ins"},
        {0x802E, "Alt+Del"},
        // Keys without a name, with or without modifiers.
        {0x0000, ""},
        {0x4000, ""},
        {0x0061, ""},
        {0x00BA, ""},
        {0x0060, ""},
        {0x00FF, ""},
    };
    // A failing case prints its code in hex.
    for (const auto& c : cases) EXPECT_EQ(ShortCutToText(c.shortCut), c.text) << std::hex << c.shortCut;
}

// Parsing ignores case and modifier order and takes ^ as Ctrl, but rejects surrounding or inner
// spaces, a missing or unknown key, extra characters after the key, and function keys past F24.
TEST(ShortCut, TextToShortCutStripsModifiersInAnyOrderAndCase) {
    const struct {
        const char* text;
        TShortCut shortCut;
    } cases[] = {
        {"Ctrl+R", 0x4052},
        {"ctrl+r", 0x4052},
        {"CTRL+r", 0x4052},
        {"^R", 0x4052},
        {"Ctrl+Shift+Alt+D", 0xE044},
        {"alt+shift+ctrl+d", 0xE044},
        {"Shift+Ctrl+Alt+D", 0xE044},
        {"F12", 0x007B},
        {"shift+f24", 0x2087},
        {"pgdn", 0x0022},
        {"Space", 0x0020},
        {"Tab", 0x0009},
        {"Alt+BkSp", 0x8008},
        {"7", 0x0037},
        // No key named: no shortcut.
        {"", 0},
        {"Ctrl+", 0},
        {"Ctrl+Shift", 0},
        {"Foo", 0},
        {"Ctrl+RR", 0},
        {"Ctrl R", 0},
        {" Ctrl+R", 0},
        {"F25", 0},
        {"\xB0\xA1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
}

TEST(ShortCut, EveryNamedShortCutReadsBack) {
    // Stepping by 0x13 samples codes across the whole 16-bit range; the 0xE0FF mask clears bits 8
    // to 12, which carry no modifier, e.g. 0x1F4D becomes 0x004D.
    for (uint32_t code = 0; code <= 0xFFFF; code += 0x13) {
        const TShortCut shortCut = TShortCut(code & 0xE0FF);
        const std::string text = ShortCutToText(shortCut);
        // Unnamed codes are skipped, since empty text parses to 0 rather than to the code.
        if (!text.empty()) {
            EXPECT_EQ(TextToShortCut(text), shortCut) << text;
        }
    }
}

// Records each call as the decimal key plus "+ctrl" when Ctrl is held, and marks the shortcut
// handled only when handle is set.
struct HookLog {
    std::vector<std::string> calls;
    bool handle = false;
    // data is the HookLog registered next to this function in the handler pair.
    static void Hook(void* data, uint16_t key, TShiftState shift, bool& handled) {
        auto* self = static_cast<HookLog*>(data);
        self->calls.push_back(std::to_string(key) + (shift.Contains(ssCtrl) ? "+ctrl" : ""));
        if (self->handle) handled = true;
    }
};

// ApplicationShortCut reports whether the installed handler marked the key handled, and reports
// false when no handler is installed.
TEST(ApplicationShortCut, OneHandlerThatCanBeReplacedAndRestored) {
    EXPECT_FALSE(platform::ApplicationShortCut(0x41, {}));
    HookLog first, second;
    second.handle = true;
    const auto none = platform::SetApplicationShortCutHandler({&HookLog::Hook, &first});
    EXPECT_FALSE(none);
    // first is called here (logging 82 = 0x52) but declines the key, so the result is still false.
    EXPECT_FALSE(platform::ApplicationShortCut(0x52, {ssCtrl}));
    const auto previous = platform::SetApplicationShortCutHandler({&HookLog::Hook, &second});
    // The returned previous handler is the function and data pair of first, compared by value.
    EXPECT_TRUE((previous == platform::TApplicationShortCutHandler{&HookLog::Hook, &first}));
    EXPECT_TRUE(platform::ApplicationShortCut(0x41, {}));
    // An empty pair removes the handler, so the call that follows reaches no one and second logs
    // nothing more.
    platform::SetApplicationShortCutHandler({});
    EXPECT_FALSE(platform::ApplicationShortCut(0x41, {}));
    EXPECT_EQ(first.calls, (std::vector<std::string>{"82+ctrl"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"65"}));
}

}  // namespace
}  // namespace morvek
