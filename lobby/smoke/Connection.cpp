/*
 * Reports the bytes that a new TDataPackCheck produces when packing one delay message, as
 * two-digit lowercase hex separated by spaces.
 */
#include <cstdio>
#include <string>

#include "lobby/SmokeLine.h"
#include "net/DataPackage.h"

namespace morvek {
namespace {

std::string DelayFrameLine() {
    TDataPackCheck packer;
    std::string hex;
    for (unsigned char c : packer.Pack("0000[c_Delay]")) {
        char digits[4];
        // The buffer holds a leading space, two digits and the terminator, so 4 bytes suffice.
        // Unsigned char keeps each value within 00 to ff.
        std::snprintf(digits, sizeof digits, hex.empty() ? "%02x" : " %02x", c);
        hex += digits;
    }
    return "game connection: the first [c_Delay] frame of a connection is " + hex;
}

}  // namespace

MORVEK_SMOKE_LINE(70, DelayFrameLine);

}  // namespace morvek
