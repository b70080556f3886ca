/*
 * Reports the OS version name and a round trip of a fixed plaintext through EncryptString and
 * DecryptString with one key.
 */
#include <string>

#include "foundation/CommonTool.h"
#include "foundation/MyCrypt.h"
#include "lobby/SmokeLine.h"

namespace morvek {
namespace {

std::string CommonToolsLine() {
    // The cipher is printed through StrToHex, so every byte shows as hex digits.
    const std::string cipher = EncryptString("PassWord", "1A2B3C4D");
    return "common tools: this system is " + GetOSVersionName() +
           "; \"PassWord\" enciphered with the key \"1A2B3C4D\" is " + StrToHex(cipher) + " and deciphers to \"" +
           DecryptString(cipher, "1A2B3C4D") + "\"";
}

}  // namespace

MORVEK_SMOKE_LINE(50, CommonToolsLine);

}  // namespace morvek
