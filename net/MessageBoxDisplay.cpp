/*
 * Passes the process controllers' messages and questions to the sprite message boxes, escaping
 * each text into markup first; the caption arguments are ignored. InstallMessageBoxDisplay
 * registers one function-local instance as the default display.
 */
#include "net/MessageBoxDisplay.h"

#include <algorithm>
#include <limits>

#include "sprites/MemoSprite.h"
#include "sprites/MessageBox.h"

namespace morvek {
namespace {

int32_t Interval(uint32_t ms) {
    // The boxes take a signed interval, so larger values are capped rather than turned negative:
    // 3,000,000,000 ms becomes 2,147,483,647.
    return static_cast<int32_t>(std::min<uint32_t>(ms, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TMessageBoxDisplay::ShowMessage(const std::string& text, const std::string&) {
    ShowMessageBox(EscapeMarkup(text));
}

bool TMessageBoxDisplay::Confirm(const std::string& text, const std::string&) {
    return ShowConfirmBox(EscapeMarkup(text));
}

void TMessageBoxDisplay::ShowTimedMessage(const std::string& text, uint32_t ms) {
    ShowTimedMessageBox(EscapeMarkup(text), Interval(ms));
}

bool TMessageBoxDisplay::ShowTimedConfirm(const std::string& text, uint32_t ms, bool defaultOk) {
    return ShowTimedConfirmBox(EscapeMarkup(text), Interval(ms), defaultOk);
}

IMessageDisplay& InstallMessageBoxDisplay() {
    static TMessageBoxDisplay display;
    SetDefaultMessageDisplay(&display);
    return display;
}

}  // namespace morvek
