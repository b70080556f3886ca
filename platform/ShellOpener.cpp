/*
 * Guards and logs the opening of web addresses. OpenHttpAddress checks the scheme and looks for
 * control bytes, then starts the opener through Process with the address as its only argument.
 * LoggedAddress cuts any address down to scheme and host for debug lines.
 */
#include "platform/ShellOpener.h"

#include <algorithm>

#include "platform/DebugOutput.h"
#include "platform/TextCase.h"

namespace morvek::platform::ShellOpener {

namespace {

bool IsHttpAddress(const std::string& address) {
    const std::string lower = LowerAsciiGbk(address.substr(0, 8));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) return false;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

}  // namespace

std::string LoggedAddress(const std::string& address) {
    const size_t scheme = address.find(':');
    if (scheme == std::string::npos) return "(no scheme)";
    size_t end = scheme + 1;
    std::string host;
    if (address.compare(end, 2, "//") == 0) {
        const size_t start = end + 2;
        end = address.find_first_of("/?#", start);
        if (end == std::string::npos) end = address.size();
        host = address.substr(start, end - start);
        // A user and password before the host stay out as well.
        if (const size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
        host = "//" + host;
    }
    std::string logged = address.substr(0, std::min<size_t>(scheme + 1, 40)) + host.substr(0, 200);
    for (char& c : logged)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return end < address.size() ? logged + "..." : logged;
}

bool OpenHttpAddress(const std::string& gbk, Process& process) {
    if (!IsHttpAddress(gbk)) {
        DebugOutput("ShellOpener: not an http(s) address, not opened: " + LoggedAddress(gbk));
        return false;
    }
    if (process.Spawn(kOpenerPath, {gbk}, "") < 0) {
        DebugOutput("ShellOpener: could not start the desktop opener");
        return false;
    }
    return true;
}

}  // namespace morvek::platform::ShellOpener
