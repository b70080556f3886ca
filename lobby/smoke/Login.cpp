/*
 * Reports which credential source is in use, depending on whether IsLaunchedByLauncher returns
 * true.
 */
#include <string>

#include "lobby/LoginProcess.h"
#include "lobby/SmokeLine.h"

namespace morvek {
namespace {

std::string LoginLine() {
    return std::string("login: ") +
           (IsLaunchedByLauncher() ? "credentials from the launcher" : "credentials from the dialog");
}

}  // namespace

MORVEK_SMOKE_LINE(202, LoginLine);

}  // namespace morvek
