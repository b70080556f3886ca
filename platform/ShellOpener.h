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

}  // namespace morvek::platform::ShellOpener
