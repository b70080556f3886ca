#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/IniFiles.h"

namespace morvek {

// The local settings, section "general" of Q_LocalCfg.vol or LocalCfg.vol in the program folder,
// read once at start. Fields are named as the keys.
struct TLocalCfg {
    std::string UserName;
    std::string HostAddress;
    std::string CNHostAddress;
    std::string CNCHostAddress;
    int32_t HostPort = 0;
    std::string BankURL;
    std::string ShopURL;
    std::string RegularURL;
    std::string GuideURL;
    std::string HostSeverURL;
    std::string ScreenWidth;
    std::string ScreenHeight;
    std::string RefreshServerInterval;
    bool IsFullScreen = false;
    bool IsCNCServer = false;
    bool IsFirstRun = false;
    std::string ModelsURL;
    bool PropCityHint = false;
    bool BindEmialHint = false;
    bool IsWriteDebugLog = false;
    bool IsWriteReplayFile = false;
    std::string HomePageURL;
    std::string CACURL;
    std::string ForumURL;
    std::string MatchURL;
    std::string ForgetPassword;
    std::string BindEmailURL;
    std::string VisualizePath;
    int32_t fps = 0;
    std::string ConsortiaURL;
    std::string AreaMatchURL;
    std::string AmbrelLeagueURL;
    std::string LastLoginServerName;
    std::string LastLoginServerUserName;
    int32_t LastLoginServerDelayTime = 0;
    std::string LastLeaveServerDateTime;
    std::string LoginWebURL;
    std::string AutoLoginWebURL;
    std::string TouSuZiXunWebURL;
    std::string VoxlinWebURL;
    std::string VoxlinPlayURL;
    std::string VoxlinGameDataURL;
    std::string VoxlinShortcutShareURL;
    std::string VoxlinGetShareIDURL;
    std::string CertificateKeyURL;
    std::string CertificateURL;
    std::string CheckCertificateURL;
    std::string MatchApiUrl;
    std::string AreaMatchApiUrl;
    std::string Propaqator_Id;
    bool IsOnlyOne = false;
    std::string ScreenType;
    std::string RNHostAddress;
    int32_t RNHostPort = 0;
    std::array<int32_t, 8> Bet{};  // Bet1 to Bet8
    // The main window as the player left it, windowed: its client size (0: never changed, the
    // picture's own size) and whether it was maximised.
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    bool IsMaximized = false;
};

constexpr char kLocalCfgSection[] = "general";

// The process-wide values; empty, zero and false until InitLocalCfg.
TLocalCfg& LocalCfg();
// The open settings file; null outside InitLocalCfg ... FreeLocalCfg.
TCustomIniFile* LocalCfgFile();

// Once until FreeLocalCfg: LoadLocalCfg, then LoadBetValues. An integer key whose value is not an
// integer takes its default (one debug-output line) and the reading goes on.
void InitLocalCfg();
void LoadLocalCfg();
void LoadBetValues();
void FreeLocalCfg();

// Told of every settings write that fails, with the error's text, on the writer's thread (the
// main thread); what it raises is dropped. Empty: nobody is told. Returns the previous handler.
using TLocalCfgWriteFailed = std::function<void(const std::string& error)>;
TLocalCfgWriteFailed SetLocalCfgWriteFailed(TLocalCfgWriteFailed handler);

// Each writes only on a change; a write error leaves the new value in memory and the file as it
// was, and is not raised: it goes to the debug output and to the write-failure handler.
void SaveUserName(const std::string& name);
void SaveLastLoginServer(const std::string& serverName);
void SaveLastLeaveServerTime();
void SaveIsFullScreen(bool fullScreen);
// The windowed main window's client size and maximised state ("WindowWidth", "WindowHeight",
// "IsMaximized"), each key written only when it changed.
void SaveWindowPlacement(int32_t width, int32_t height, bool maximized);
// The sound switch is never cached: read from the file at every query, written at every change.
bool IsVoiceClosed();
void SetVoiceClosed(bool closed);

}  // namespace morvek
