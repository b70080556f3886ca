#include "platform/ShellOpener.h"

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

bool OpenHttpAddress(const std::string& gbk, Process& process) {
    if (!IsHttpAddress(gbk)) {
        DebugOutput("ShellOpener: not an http(s) address, not opened: " + gbk.substr(0, 200));
        return false;
    }
    if (process.Spawn(kOpenerPath, {gbk}, "") < 0) {
        DebugOutput("ShellOpener: could not start the desktop opener");
        return false;
    }
    return true;
}

}  // namespace morvek::platform::ShellOpener
