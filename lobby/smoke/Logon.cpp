/*
 * Builds the second logon step for a fixed user against a fake system info. It reports whether
 * MakeSecondLogon succeeded, the cipher text length and key byte 0.
 */
#include <string>

#include "lobby/MainServerDoc.h"
#include "lobby/SmokeLine.h"
#include "platform/SystemInfo.h"

namespace morvek {
namespace {

std::string LogonLine() {
    const platform::FakeSystemInfo machine;
    TSecondLogon logon;
    const bool built = MakeSecondLogon("bob", "Secret", true, "1.12", "MORVEK", "0A1B2C3D",
                                       "17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1", logon, machine);
    // logon is read whether or not the build succeeded, so a refused build reports whatever state
    // MakeSecondLogon left in it.
    return std::string("logon: the second step for bob is ") + (built ? "built" : "refused") + ", " +
           std::to_string(logon.CipherText.size()) + " enciphered bytes, key byte 0 = " + std::to_string(logon.Key[0]);
}

}  // namespace

MORVEK_SMOKE_LINE(201, LogonLine);

}  // namespace morvek
