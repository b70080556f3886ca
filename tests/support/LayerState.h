/*
 * Each function returns the checks of one layer (foundation, sprites, net, replay), and a binary
 * registers only those of the layers it links. Each check turns one global into text, and equal
 * texts before and after a test mean it was left alone. A global with only a setter is read by
 * swapping in an empty value and putting the returned one back, so the check itself changes
 * nothing. Local settings are shown only where they differ from a freshly built TLocalCfg.
 */
#pragma once

// The process-wide state of the client's layers above the platform, for the checks of
// tests/support/ProcessState.h. Each binary registers the lists of the layers it links (a list of a
// layer the binary does not link is never called, so it needs none of that layer's code).
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/support/PlatformState.h"

#include "foundation/Convert.h"
#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/UnitCommInter.h"
#include "replay/ReplayServer.h"
#include "sprites/MessageBox.h"

namespace morvek::test {

// Only presence is compared, so a test that swaps one object for another of its kind passes.
inline std::string SetOrNot(bool set) { return set ? "set" : "none"; }

// The local settings' values that differ from a fresh TLocalCfg, as "Key=value; ...".
inline std::string DescribeLocalCfg(const TLocalCfg& cfg) {
    // A field added to TLocalCfg belongs in the list below as well (then update the size).
    static_assert(sizeof(TLocalCfg) == 1440, "a field of TLocalCfg is missing from DescribeLocalCfg");
    // A default-built config is the baseline, so an untouched config gives "the initial values"
    // whatever its defaults are.
    const TLocalCfg fresh;
    std::string text;
    // Generic over the field's type, and equal values add nothing. Strings are appended raw, bools
    // as true/false, and anything else goes through std::to_string, so a new field must be one of
    // these kinds. For example, HostPort changed to 7000 adds "HostPort=7000; ".
    const auto field = [&text](const char* name, const auto& value, const auto& initial) {
        if (value == initial) return;
        text += name;
        text += "=";
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
            text += value;
        else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
            text += value ? "true" : "false";
        else
            text += std::to_string(value);
        text += "; ";
    };
// The field's name is turned into a string, so the printed key is exactly the member's name.
#define MORVEK_LOCAL_CFG_FIELD(name) field(#name, cfg.name, fresh.name)
    MORVEK_LOCAL_CFG_FIELD(UserName);
    MORVEK_LOCAL_CFG_FIELD(HostAddress);
    MORVEK_LOCAL_CFG_FIELD(CNHostAddress);
    MORVEK_LOCAL_CFG_FIELD(CNCHostAddress);
    MORVEK_LOCAL_CFG_FIELD(HostPort);
    MORVEK_LOCAL_CFG_FIELD(BankURL);
    MORVEK_LOCAL_CFG_FIELD(ShopURL);
    MORVEK_LOCAL_CFG_FIELD(RegularURL);
    MORVEK_LOCAL_CFG_FIELD(GuideURL);
    MORVEK_LOCAL_CFG_FIELD(HostSeverURL);
    MORVEK_LOCAL_CFG_FIELD(ScreenWidth);
    MORVEK_LOCAL_CFG_FIELD(ScreenHeight);
    MORVEK_LOCAL_CFG_FIELD(RefreshServerInterval);
    MORVEK_LOCAL_CFG_FIELD(IsFullScreen);
    MORVEK_LOCAL_CFG_FIELD(IsCNCServer);
    MORVEK_LOCAL_CFG_FIELD(IsFirstRun);
    MORVEK_LOCAL_CFG_FIELD(ModelsURL);
    MORVEK_LOCAL_CFG_FIELD(PropCityHint);
    MORVEK_LOCAL_CFG_FIELD(BindEmialHint);
    MORVEK_LOCAL_CFG_FIELD(IsWriteDebugLog);
    MORVEK_LOCAL_CFG_FIELD(IsWriteReplayFile);
    MORVEK_LOCAL_CFG_FIELD(HomePageURL);
    MORVEK_LOCAL_CFG_FIELD(CACURL);
    MORVEK_LOCAL_CFG_FIELD(ForumURL);
    MORVEK_LOCAL_CFG_FIELD(MatchURL);
    MORVEK_LOCAL_CFG_FIELD(ForgetPassword);
    MORVEK_LOCAL_CFG_FIELD(BindEmailURL);
    MORVEK_LOCAL_CFG_FIELD(VisualizePath);
    MORVEK_LOCAL_CFG_FIELD(fps);
    MORVEK_LOCAL_CFG_FIELD(ConsortiaURL);
    MORVEK_LOCAL_CFG_FIELD(AreaMatchURL);
    MORVEK_LOCAL_CFG_FIELD(AmbrelLeagueURL);
    MORVEK_LOCAL_CFG_FIELD(LastLoginServerName);
    MORVEK_LOCAL_CFG_FIELD(LastLoginServerUserName);
    MORVEK_LOCAL_CFG_FIELD(LastLoginServerDelayTime);
    MORVEK_LOCAL_CFG_FIELD(LastLeaveServerDateTime);
    MORVEK_LOCAL_CFG_FIELD(LoginWebURL);
    MORVEK_LOCAL_CFG_FIELD(AutoLoginWebURL);
    MORVEK_LOCAL_CFG_FIELD(TouSuZiXunWebURL);
    MORVEK_LOCAL_CFG_FIELD(VoxlinWebURL);
    MORVEK_LOCAL_CFG_FIELD(VoxlinPlayURL);
    MORVEK_LOCAL_CFG_FIELD(VoxlinGameDataURL);
    MORVEK_LOCAL_CFG_FIELD(VoxlinShortcutShareURL);
    MORVEK_LOCAL_CFG_FIELD(VoxlinGetShareIDURL);
    MORVEK_LOCAL_CFG_FIELD(CertificateKeyURL);
    MORVEK_LOCAL_CFG_FIELD(CertificateURL);
    MORVEK_LOCAL_CFG_FIELD(CheckCertificateURL);
    MORVEK_LOCAL_CFG_FIELD(MatchApiUrl);
    MORVEK_LOCAL_CFG_FIELD(AreaMatchApiUrl);
    MORVEK_LOCAL_CFG_FIELD(Propaqator_Id);
    MORVEK_LOCAL_CFG_FIELD(IsOnlyOne);
    MORVEK_LOCAL_CFG_FIELD(ScreenType);
    MORVEK_LOCAL_CFG_FIELD(RNHostAddress);
    MORVEK_LOCAL_CFG_FIELD(RNHostPort);
    MORVEK_LOCAL_CFG_FIELD(WindowWidth);
    MORVEK_LOCAL_CFG_FIELD(WindowHeight);
    MORVEK_LOCAL_CFG_FIELD(IsMaximized);
#undef MORVEK_LOCAL_CFG_FIELD
    // Entries are numbered from one, so Bet[0] prints as "Bet1". Each entry is compared with the
    // same index of the fresh config.
    for (size_t i = 0; i < cfg.Bet.size(); ++i)
        field(("Bet" + std::to_string(i + 1)).c_str(), cfg.Bet[i], fresh.Bet[i]);
    // Empty text means no field differed.
    return text.empty() ? "the initial values" : text;
}

inline std::vector<StateCheck> FoundationStateChecks() {
    return {
        {"the local settings (InitLocalCfg without FreeLocalCfg)", [] { return SetOrNot(LocalCfgFile() != nullptr); }},
        {"the local time source",
         [] {
             // The local time source has no getter. Setting an empty source returns the old one,
             // which is put straight back so the check leaves the source in place.
             LocalNowSource source = SetLocalNowSource({});
             const bool set = static_cast<bool>(source);
             SetLocalNowSource(std::move(source));
             return SetOrNot(set);
         }},
        {"the local settings' values (LocalCfg())", [] { return DescribeLocalCfg(LocalCfg()); }},
        {"the graphics values (GamePublic())",
         [] {
             // The main form is reported only as set or not, so a different form is not seen as a
             // change.
             const TGamePublic& values = GamePublic();
             return "screen " + std::to_string(values.ScreenWidth) + " x " + std::to_string(values.ScreenHeight) +
                    ", frame rate " + std::to_string(values.FrameRate) + ", old black list file " +
                    (values.UseOldBlackListFile ? "yes" : "no") + ", main form " + SetOrNot(values.MainForm != nullptr);
         }},
    };
}

inline std::vector<StateCheck> SpritesStateChecks() {
    return {
        {"the message boxes' host",
         [] {
             const TMessageBoxHost& host = MessageBoxHost();
             return "loop " + SetOrNot(host.Loop != nullptr) + ", clock " + SetOrNot(host.Clock != nullptr) +
                    ", timer " + SetOrNot(host.Timer != nullptr) + ", owner " + SetOrNot(host.Owner != nullptr);
         }},
        {"an open message box", [] { return SetOrNot(ActiveMessageBox() != nullptr); }},
    };
}

inline std::vector<StateCheck> NetStateChecks() {
    return {
        {"the debug log's file prefix", [] { return GetDebugLogPrefix(); }},
        {"the connection's log taps",
         [] {
             // CommLogTaps hands back a reference even when nothing is set. After clearing, it
             // gives the default object, and the earlier one matching it means no taps were set.
             // The restore passes nullptr in that case, so a default is never installed as if it
             // were a tap.
             ICommLogTaps& taps = CommLogTaps();
             SetCommLogTaps(nullptr);
             ICommLogTaps& none = CommLogTaps();
             SetCommLogTaps(&taps == &none ? nullptr : &taps);
             return SetOrNot(&taps != &none);
         }},
    };
}

inline std::vector<StateCheck> ReplayStateChecks() {
    // Whether the replay server exists, not what it holds.
    return {{"the replay server (InitReplayServer without FreeReplayServer)",
             [] { return SetOrNot(GetReplayServer() != nullptr); }}};
}

}  // namespace morvek::test
