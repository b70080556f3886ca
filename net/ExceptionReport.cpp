/*
 * Keeps one process-wide set of crash details (user, message name, game key, caption, dialogs,
 * upload password and endpoint) and turns an exception reaching the application handler into a
 * single report line. InstallExceptionReport resets the counter, reads the password and host from
 * the local config file when there is one, and hooks ReportException as the handler;
 * RemoveExceptionReport unhooks it. For each exception, ReportException builds the "|A=…|U=…|D=…"
 * line, writes it to the error log and posts it, then either quits the current message loop or
 * shows the message, depending on the user's answer. When the count reaches kFatalExceptionCount,
 * the process exits instead.
 */
#include "net/ExceptionReport.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeinfo>

#include "foundation/CommonTool.h"
#include "foundation/Exception.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/UnitSendReport.h"
#include "platform/CodePage.h"
#include "platform/MessageLoop.h"

namespace morvek {
namespace {

// Console fallback for both dialogs: each writes caption and text to stderr after converting them
// from GBK to UTF-8. Ask always answers false, so without installed dialogs a report never quits
// the loop and ShowError follows.
CrashDialogs DefaultDialogs() {
    auto write = [](const std::string& caption, const std::string& text) {
        std::cerr << platform::GbkToUtf8(caption) << ": " << platform::GbkToUtf8(text) << std::endl;
    };
    return {[write](const std::string& caption, const std::string& text) {
                write(caption, text);
                return false;
            },
            write};
}

struct State {
    std::string userName;
    std::string messageName;
    std::string gameKey;
    std::function<std::string()> captionSource;
    std::string applicationTitle = "Morvek";
    CrashDialogs dialogs = DefaultDialogs();
    std::string password = kDefaultClientLogPassword;
    std::string endpoint = std::string("http://") + kDefaultClientLogHost + kClientLogPath;
    int count = 0;
};

// A function-local static is built on first use, so the setters work even when they are called
// before InstallExceptionReport.
State& TheState() {
    static State state;
    return state;
}

// The callback is read at report time and wins over the fixed title; the title is used only when
// no source is set.
std::string Caption() {
    const State& state = TheState();
    return state.captionSource ? state.captionSource() : state.applicationTitle;
}

std::string Endpoint(const std::string& host) {
    return (host.find("://") == std::string::npos ? "http://" + host : host) + kClientLogPath;
}

// The dynamic type's name without its namespaces.
std::string ClassName(const std::type_info& type) {
    int status = 0;
    // The demangled buffer comes from malloc and is freed with std::free. When demangling fails
    // (status not 0), the raw mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const size_t scope = name.rfind("::");
    // Keeps only the text after the last "::", so "a::b::EFoo" becomes "EFoo".
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

struct Described {
    std::string className;
    std::string message;
    const void* address = nullptr;
};

// Rethrows to learn the dynamic type. The project's Exception also supplies a code address,
// std::exception supplies what(), and anything else yields only its type name, or "Exception" when
// the runtime reports no type.
Described Describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return {ClassName(typeid(e)), e.Message(), e.Address()};
    } catch (const std::exception& e) {
        return {ClassName(typeid(e)), e.what(), nullptr};
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return {type ? ClassName(*type) : "Exception", "", nullptr};
    }
}

std::string ProgramName() {
    char path[4096];
    // readlink writes no terminator, so the name is built from the returned length. rfind('/') + 1
    // gives 0 when there is no slash, which keeps the whole path.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "morvek";
    const std::string exe(path, static_cast<size_t>(length));
    return exe.substr(exe.rfind('/') + 1);
}

}  // namespace

void SetCrashUserName(const std::string& name) { TheState().userName = name; }
void SetCrashMessageName(const std::string& name) { TheState().messageName = name; }
void SetCrashGameKey(const std::string& key) { TheState().gameKey = key; }
void SetCrashCaptionSource(std::function<std::string()> source) { TheState().captionSource = std::move(source); }
void SetApplicationTitle(const std::string& title) { TheState().applicationTitle = title; }

void SetCrashDialogs(CrashDialogs dialogs) {
    const CrashDialogs defaults = DefaultDialogs();
    // An empty slot falls back to the default, so ReportException can call both callbacks without
    // checking them.
    TheState().dialogs = {dialogs.Ask ? dialogs.Ask : defaults.Ask,
                          dialogs.ShowError ? dialogs.ShowError : defaults.ShowError};
}

void InstallExceptionReport() {
    State& state = TheState();
    state.count = 0;
    // The password is reset before the config is read, so installing again without a config file
    // drops an earlier configured password.
    state.password = kDefaultClientLogPassword;
    std::string host = kDefaultClientLogHost;
    if (const TCustomIniFile* file = LocalCfgFile()) {
        state.password = file->ReadString(kLocalCfgSection, "ClientLogPassword", kDefaultClientLogPassword);
        host = file->ReadString(kLocalCfgSection, "ClientLogHost", kDefaultClientLogHost);
    }
    state.endpoint = Endpoint(host);
    platform::SetApplicationExceptionHandler(ReportException);
}

void RemoveExceptionReport() { platform::SetApplicationExceptionHandler(nullptr); }

const std::string& ExceptionReportEndpoint() { return TheState().endpoint; }

std::string FormatCodeAddress(const void* address) {
    Dl_info info{};
    std::string module;
    uintptr_t offset = 0;
    if (address && ::dladdr(address, &info) != 0 && info.dli_fname && info.dli_fbase) {
        module = info.dli_fname;
        module = module.substr(module.rfind('/') + 1);
        offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    } else {
        module = ProgramName();
        offset = reinterpret_cast<uintptr_t>(address) - 4096;
    }
    char hex[9];
    // Prints the low 32 bits of the offset as 8 uppercase hex digits. For example, a library
    // loaded at 0x7f0000000000 with an address of 0x7f0000001a2c gives "lib.so$00001A2C". hex[9]
    // holds the 8 digits plus the NUL.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<uint32_t>(offset));
    return module + "$" + hex;
}

std::string BuildExceptionReport(std::exception_ptr error) {
    const State& state = TheState();
    const Described described = Describe(error);
    std::string line = "|A=" + Caption() + "|U=" + state.userName + "|D=" + FormatCodeAddress(described.address) +
                       "|S=" + GetOSVersionName() + "|I=" + state.messageName + "|K=" + state.gameKey +
                       "|E=" + described.className + ":" + described.message;
    // Replacing NUL, CR and LF with '_' keeps the report a single line, both in the log and in the
    // post.
    for (char& c : line)
        if (c == '\0' || c == '\n' || c == '\r') c = '_';
    return line;
}

void SendExceptionReport(const std::string& line) { PostReport(TheState().endpoint, TheState().password, line); }

void ReportException(std::exception_ptr error) {
    State& state = TheState();
    // The counter rises before the test: with a limit of 3, the third exception exits with status
    // 1 and is neither logged nor asked about.
    if (++state.count >= kFatalExceptionCount) {
        // The process ends here without its destructors; the display's watcher gives its mode back.
        std::_Exit(1);
    }
    try {
        const std::string line = BuildExceptionReport(error);
        WriteErrorLog(line);
        SendExceptionReport(line);
    } catch (...) {
        // A report that cannot be written or uploaded is dropped; the question is still asked.
    }
    // The exception is described again here, outside the try, so the question still carries a
    // description when building or sending the line failed.
    const Described described = Describe(error);
    const std::string description = described.className + ":" + described.message;
    const std::string caption = Caption();
    if (state.dialogs.Ask(caption, "程序检测到一个运行时错误！要终止该程序的运行吗? \r\n\r\n错误描述:" + description)) {
        // A yes answer quits the current loop if there is one. A no answer shows only the message,
        // without the class name.
        if (platform::MessageLoop* loop = platform::MessageLoop::Current()) loop->Quit();
    } else {
        state.dialogs.ShowError(caption, described.message);
    }
}

}  // namespace morvek
