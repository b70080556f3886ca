#include "lobby/ProxyCfg.h"

#include "foundation/Convert.h"
#include "net/DebugWriteLog.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/ProfileIni.h"

namespace morvek {
namespace {

constexpr char kProxyFile[] = "Q_Proxy.vol";
constexpr char kSection[] = "general";

std::string ProxyFile() {
    const std::string folder = platform::Paths::ProgramFolder();
    if (platform::Paths::FileExists(folder + kProxyFile)) return folder + kProxyFile;
    // The parent: the program folder without its last component.
    std::string parent = folder;
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? "../" : parent.substr(0, slash + 1);
    return parent + kProxyFile;
}

// A number setting of the file; one that is missing or no number is named in the error and debug
// logs (the player sees only that the main server cannot be reached) and raises EConvertError.
int32_t ProxyNumber(const std::string& file, const char* key, const std::string& text) {
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        const std::string what = "Proxy file " + file + ": the setting " + key +
                                 (text.empty() ? " is missing or empty" : " is not a number: \"" + text + "\"");
        try {
            WriteErrorLog(NowText() + " " + what);
        } catch (const std::exception& e) {
            platform::DebugOutput(std::string("Error log line lost: ") + e.what());
        }
        WriteDebugLog(what);
        throw EConvertError(what);
    }
}

}  // namespace

void LoadProxyCfg(TSocksInfo& info) {
    info = {};
    const std::string file = ProxyFile();
    auto read = [&](const char* key, const char* defaultValue) {
        return platform::ProfileIni::ReadString(file, kSection, key, defaultValue);
    };
    // Parsed into a local record so that a bad number leaves the caller's record cleared.
    TSocksInfo parsed;
    parsed.Enabled = ProxyNumber(file, "IsUseProxy", read("IsUseProxy", "0")) != 0;
    if (parsed.Enabled) {
        parsed.Host = read("ProxyAddress", "");
        parsed.Port = ProxyNumber(file, "ProxyPort", read("ProxyPort", ""));
        parsed.Version = ProxyNumber(file, "ProxyLevel", read("ProxyLevel", ""));
        parsed.UserName = read("ProxyUserName", "");
        parsed.Password = read("ProxyPassword", "");
        parsed.Authentication = !parsed.UserName.empty() || !parsed.Password.empty();
    }
    info = parsed;
}

}  // namespace morvek
