/*
 * Types "ab" into an edit sprite one key at a time, sends Ctrl+Z through KeyDown and reports the
 * text left.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "platform/Input.h"
#include "sprites/EditSprite.h"

namespace morvek {
namespace {

std::string EditLine() {
    VEditSprite edit;
    for (char key : std::string("ab")) edit.KeyPress(key);
    uint16_t z = 'Z';
    edit.KeyDown(z, {ssCtrl});
    return "edit box: typing \"ab\", Ctrl+Z leaves \"" + edit.Text + "\"";
}

}  // namespace

MORVEK_SMOKE_LINE(47, EditLine);

}  // namespace morvek
