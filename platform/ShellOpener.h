#pragma once

#include <string>

#include "platform/Process.h"

// Opening web addresses in the desktop's own browser.
namespace morvek::platform::ShellOpener {

// The opener started for an address; absolute, because Process does no PATH search.
constexpr char kOpenerPath[] = "/usr/bin/xdg-open";

// Opens a GBK address that starts with "http://" or "https://" (any case) and holds no control
// byte, as the one argument of the desktop opener. Anything else (other schemes, local files,
// options in disguise) is refused with one debug line. False when refused or not started.
bool OpenHttpAddress(const std::string& gbk, Process& process = HostProcesses());

// What a debug line may show of an address: its scheme and host, no user part. Path, query and
// fragment are left out, because a signed page carries the player's sign-on key or signature there.
std::string LoggedAddress(const std::string& address);

}  // namespace morvek::platform::ShellOpener
