/*
 * Keeps the process-wide local settings in one lazily built state: the parsed values, the open
 * settings file and a flag that makes InitLocalCfg run once. InitLocalCfg opens Q_LocalCfg.vol, or
 * LocalCfg.vol when that is absent, reads every key through Reader and then the Bet keys.
 * FreeLocalCfg drops the file and resets the values, so a later InitLocalCfg reads again. The Save
 * functions compare with the value in memory, update it, and pass only changed keys to WriteKey.
 * WriteKey does nothing while no file is open, and turns write errors into debug output and a call
 * to the optional handler.
 */
#include "foundation/LocalCfg.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "foundation/Convert.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "platform/TextLines.h"

namespace morvek {
namespace {

// The single shared state; file stays null until LoadLocalCfg and again after FreeLocalCfg.
struct LocalCfgState {
    TLocalCfg values;
    std::unique_ptr<TCustomIniFile> file;
    bool initialised = false;
};

// A function-local static, built on the first call.
LocalCfgState& TheLocalCfgState() {
    static LocalCfgState state;
    return state;
}

// Returns the full path of the preferred name when that file exists, otherwise of the fallback,
// whether or not that one exists.
std::string ProgramFile(const std::string& preferred, const std::string& fallback) {
    const std::string folder = platform::Paths::ProgramFolder();
    return platform::Paths::FileExists(folder + preferred) ? folder + preferred : folder + fallback;
}

// Reads the keys of section "general". An integer key whose value does not convert takes its
// default, so that one mistyped value loses no other setting.
class Reader {
public:
    explicit Reader(const TCustomIniFile& file) : file_(file) {}

    // A key that is missing yields the default, which is empty unless given.
    std::string Text(const char* key, const std::string& defaultValue = "") const {
        return file_.ReadString(kLocalCfgSection, key, defaultValue);
    }
    // The default is given as text so that a missing key goes through the same conversion. For
    // example "HostPort=30x0" logs one line and yields 3000, and a missing HostPort also yields
    // 3000.
    int32_t Integer(const char* key, const char* defaultValue) const {
        const std::string text = Text(key, defaultValue);
        try {
            return StrToInt(text);
        } catch (const EConvertError& e) {
            platform::DebugOutput(std::string("LocalCfg: \"") + key + "\" takes its default " + defaultValue + ": " +
                                  e.what());
            return StrToInt(defaultValue);
        }
    }
    // Any non-zero integer counts as true, so "2" and "-1" are true; text that is no number takes
    // the default.
    bool Flag(const char* key, const char* defaultValue) const { return Integer(key, defaultValue) != 0; }

private:
    const TCustomIniFile& file_;
};

// Starts empty, so no handler is told until SetLocalCfgWriteFailed installs one.
TLocalCfgWriteFailed& WriteFailed() {
    static TLocalCfgWriteFailed handler;
    return handler;
}

// Callers have already changed the value in memory; before InitLocalCfg or after FreeLocalCfg the
// file is null and nothing is written or reported.
void WriteKey(const char* key, const std::string& value) {
    TCustomIniFile* file = LocalCfgFile();
    if (!file) return;
    try {
        file->WriteString(kLocalCfgSection, key, value);
    } catch (const std::exception& e) {
        platform::DebugOutput(e.what());
        // The writers never raise: whoever is told of the failure cannot make them.
        try {
            if (const TLocalCfgWriteFailed& failed = WriteFailed()) failed(e.what());
        } catch (const std::exception& told) {
            platform::DebugOutput(told.what());
        }
    }
}

}  // namespace

TLocalCfg& LocalCfg() { return TheLocalCfgState().values; }

// std::exchange installs the new handler and returns the previous one; passing an empty function
// silences the reports.
TLocalCfgWriteFailed SetLocalCfgWriteFailed(TLocalCfgWriteFailed handler) {
    return std::exchange(WriteFailed(), std::move(handler));
}

TCustomIniFile* LocalCfgFile() { return TheLocalCfgState().file.get(); }

// The values are reset first so that every key not read below keeps its type's default, and the
// file object is replaced.
void LoadLocalCfg() {
    LocalCfgState& state = TheLocalCfgState();
    state.values = TLocalCfg();
    state.file = std::make_unique<TIniFile>(ProgramFile("Q_LocalCfg.vol", "LocalCfg.vol"));
    TLocalCfg& v = state.values;
    const Reader r(*state.file);
    v.UserName = r.Text("UserName");
    v.HostAddress = r.Text("HostAddress");
    v.CNHostAddress = r.Text("CNHostAddress");
    v.CNCHostAddress = r.Text("CNCHostAddress");
    v.HostPort = r.Integer("HostPort", "3000");
    v.BankURL = r.Text("BankURL");
    v.ShopURL = r.Text("ShopURL");
    v.RegularURL = r.Text("RegularURL");
    v.GuideURL = r.Text("GuideURL");
    v.HostSeverURL = r.Text("HostSeverURL");
    v.ScreenWidth = r.Text("ScreenWidth", "0");
    v.ScreenHeight = r.Text("ScreenHeight", "0");
    v.RefreshServerInterval = r.Text("RefreshServerInterval", "0");
    v.IsFullScreen = r.Flag("IsFullScreen", "0");
    v.IsCNCServer = r.Flag("IsCNCServer", "0");
    v.IsFirstRun = r.Flag("IsFirstRun", "1");
    v.ModelsURL = r.Text("ModelsURL");
    // Unlike Flag, only the exact text "1" is true here, so "2" or " 1" give false.
    v.PropCityHint = r.Text("PropCityHint", "1") == "1";
    v.BindEmialHint = r.Text("BindEmialHint", "1") == "1";
    v.IsWriteDebugLog = r.Flag("IsWriteDebugLog", "0");
    v.IsWriteReplayFile = r.Flag("IsWriteReplayFile", "0");
    v.HomePageURL = r.Text("HomePageURL");
    // These fall back to HomePageURL, so HomePageURL must be read before them.
    v.CACURL = r.Text("CACURL", v.HomePageURL);
    v.ForumURL = r.Text("ForumURL", v.HomePageURL);
    v.MatchURL = r.Text("MatchURL", v.HomePageURL);
    v.ForgetPassword = r.Text("ForgetPassword", v.HomePageURL);
    v.BindEmailURL = r.Text("BindEmailURL", v.HomePageURL);
    v.VisualizePath = r.Text("VisualizePath");
    v.fps = r.Integer("fps", "60");
    v.ConsortiaURL = r.Text("ConsortiaURL");
    v.AreaMatchURL = r.Text("AreaMatchURL");
    v.AmbrelLeagueURL = r.Text("AmbrelLeagueURL");
    v.LastLoginServerName = r.Text("LastLoginServerName");
    v.LastLoginServerUserName = r.Text("LastLoginServerUserName");
    // Read without Reader, so a value that is no integer is handled by ReadInteger itself, not
    // logged; 300 when the key is absent.
    v.LastLoginServerDelayTime = state.file->ReadInteger(kLocalCfgSection, "LastLoginServerDelayTime", 300);
    // A missing key takes the current time as text.
    v.LastLeaveServerDateTime = r.Text("LastLeaveServerDateTime", NowText());
    v.LoginWebURL = r.Text("LoginWebURL");
    v.AutoLoginWebURL = r.Text("AutoLoginWebURL");
    v.TouSuZiXunWebURL = r.Text("TouSuZiXunWebURL");
    v.VoxlinWebURL = r.Text("VoxlinWebURL");
    v.VoxlinPlayURL = r.Text("VoxlinPlayURL");
    v.VoxlinGameDataURL = r.Text("VoxlinGameDataURL");
    v.VoxlinShortcutShareURL = r.Text("VoxlinShortcutShareURL");
    v.VoxlinGetShareIDURL = r.Text("VoxlinGetShareIDURL");
    v.CertificateKeyURL = r.Text("CertificateKeyURL");
    v.CertificateURL = r.Text("CertificateURL");
    v.CheckCertificateURL = r.Text("CheckCertificateURL");
    v.MatchApiUrl = r.Text("MatchApiUrl");
    v.AreaMatchApiUrl = r.Text("AreaMatchApiUrl");
    // A blank date is replaced in memory only.
    if (platform::TrimBlanks(v.LastLeaveServerDateTime).empty()) v.LastLeaveServerDateTime = NowText();
    // A separate file, opened only when it exists; otherwise Propaqator_Id stays empty.
    const std::string propaqatorFile = platform::Paths::ProgramFolder() + "Q_PropaqatorCfg.vol";
    if (platform::Paths::FileExists(propaqatorFile))
        v.Propaqator_Id = TIniFile(propaqatorFile).ReadString(kLocalCfgSection, "Propaqator_Id", "");
    v.IsOnlyOne = r.Flag("IsOnlyOne", "1");
    v.ScreenType = r.Text("ScreenType");
    v.RNHostAddress = r.Text("RNHostAddress");
    // Like LastLoginServerDelayTime, read directly with 3000 when absent.
    v.RNHostPort = state.file->ReadInteger(kLocalCfgSection, "RNHostPort", 3000);
    // A size that is no number, or none at all, leaves the window at the picture's size.
    v.WindowWidth = std::max(r.Integer("WindowWidth", "0"), 0);
    v.WindowHeight = std::max(r.Integer("WindowHeight", "0"), 0);
    v.IsMaximized = r.Flag("IsMaximized", "0");
}

// Keys Bet1 to Bet8 fill Bet[0] to Bet[7]; one that is no integer gives 0. Without an open file
// the array is left as it is.
void LoadBetValues() {
    TCustomIniFile* file = LocalCfgFile();
    if (!file) return;
    const Reader r(*file);
    for (size_t i = 0; i < LocalCfg().Bet.size(); ++i)
        LocalCfg().Bet[i] = r.Integer(("Bet" + std::to_string(i + 1)).c_str(), "0");
}

void InitLocalCfg() {
    LocalCfgState& state = TheLocalCfgState();
    if (state.initialised) return;
    // Set before loading, so a load that raises is not retried by a later call.
    state.initialised = true;
    try {
        LoadLocalCfg();
        LoadBetValues();
    } catch (...) {
        // Nothing raised here stops the start: what was read before stays.
    }
}

void FreeLocalCfg() {
    LocalCfgState& state = TheLocalCfgState();
    // After this LocalCfgFile returns null, so the writers only change memory.
    state.file.reset();
    state.values = TLocalCfg();
    state.initialised = false;
}

void SaveUserName(const std::string& name) {
    if (name == LocalCfg().UserName) return;
    LocalCfg().UserName = name;
    WriteKey("UserName", name);
}

// LastLoginServerUserName copies the current UserName, not a parameter, so it records whatever
// name is set at the time of this call.
void SaveLastLoginServer(const std::string& serverName) {
    TLocalCfg& v = LocalCfg();
    if (serverName != v.LastLoginServerName) {
        v.LastLoginServerName = serverName;
        WriteKey("LastLoginServerName", serverName);
    }
    if (v.UserName != v.LastLoginServerUserName) {
        v.LastLoginServerUserName = v.UserName;
        WriteKey("LastLoginServerUserName", v.UserName);
    }
}

void SaveLastLeaveServerTime() {
    TLocalCfg& v = LocalCfg();
    const std::string now = NowText();
    // Nothing is written while the time text equals the stored one.
    if (now == v.LastLeaveServerDateTime) return;
    v.LastLeaveServerDateTime = now;
    WriteKey("LastLeaveServerDateTime", now);
    // The delay is never changed here, so it rewrites the value read at load (300 when the key was
    // absent).
    WriteKey("LastLoginServerDelayTime", std::to_string(v.LastLoginServerDelayTime));
}

void SaveIsFullScreen(bool fullScreen) {
    if (fullScreen == LocalCfg().IsFullScreen) return;
    LocalCfg().IsFullScreen = fullScreen;
    WriteKey("IsFullScreen", fullScreen ? "1" : "0");
}

// Each key is compared on its own: changing only the width writes only WindowWidth. Unlike
// loading, no clamping is done here.
void SaveWindowPlacement(int32_t width, int32_t height, bool maximized) {
    TLocalCfg& v = LocalCfg();
    if (width != v.WindowWidth) {
        v.WindowWidth = width;
        WriteKey("WindowWidth", std::to_string(width));
    }
    if (height != v.WindowHeight) {
        v.WindowHeight = height;
        WriteKey("WindowHeight", std::to_string(height));
    }
    if (maximized != v.IsMaximized) {
        v.IsMaximized = maximized;
        WriteKey("IsMaximized", maximized ? "1" : "0");
    }
}

// With no open file the answer is false, so the voice counts as on.
bool IsVoiceClosed() {
    const TCustomIniFile* file = LocalCfgFile();
    return file && file->ReadInteger(kLocalCfgSection, "VoiceIsClose", 0) != 0;
}

// Written on every call, without comparing with the file.
void SetVoiceClosed(bool closed) { WriteKey("VoiceIsClose", closed ? "1" : "0"); }

}  // namespace morvek
