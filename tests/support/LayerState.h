#pragma once

// The process-wide state of the client's layers above the platform, for the checks of
// tests/support/ProcessState.h. Each binary registers the lists of the layers it links (a list of a
// layer the binary does not link is never called, so it needs none of that layer's code).
#include <string>
#include <utility>
#include <vector>

#include "tests/support/PlatformState.h"

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "net/DebugWriteLog.h"
#include "net/UnitCommInter.h"
#include "replay/ReplayServer.h"
#include "sprites/MessageBox.h"

namespace morvek::test {

inline std::string SetOrNot(bool set) { return set ? "set" : "none"; }

inline std::vector<StateCheck> FoundationStateChecks() {
    return {
        {"the local settings (InitLocalCfg without FreeLocalCfg)", [] { return SetOrNot(LocalCfgFile() != nullptr); }},
        {"the local time source",
         [] {
             LocalNowSource source = SetLocalNowSource({});
             const bool set = static_cast<bool>(source);
             SetLocalNowSource(std::move(source));
             return SetOrNot(set);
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
             ICommLogTaps& taps = CommLogTaps();
             SetCommLogTaps(nullptr);
             ICommLogTaps& none = CommLogTaps();
             SetCommLogTaps(&taps == &none ? nullptr : &taps);
             return SetOrNot(&taps != &none);
         }},
    };
}

inline std::vector<StateCheck> ReplayStateChecks() {
    return {{"the replay server (InitReplayServer without FreeReplayServer)",
             [] { return SetOrNot(GetReplayServer() != nullptr); }}};
}

}  // namespace morvek::test
