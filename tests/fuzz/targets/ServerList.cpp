// The server list's outside values: the servers' fields as the hall messages bring them (names of
// any bytes, 64-bit counts) and the stored last-login settings, ordered and turned into bars as the
// server screen does.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "lobby/ServerList.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

int64_t Int64(test::FuzzInput& input) {
    const uint64_t low = input.U32();
    const uint64_t high = input.U32();
    return static_cast<int64_t>(high << 32 | low);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScopedLocalNow now(MakeLocalTime(2026, 12, 16, 3, 0, 0));
    test::FuzzInput input(data, size);
    TLocalCfg& cfg = LocalCfg();
    cfg = TLocalCfg{};
    cfg.LastLeaveServerDateTime = std::string(input.Take(input.Byte() % 32));
    cfg.LastLoginServerDelayTime = static_cast<int32_t>(input.U32());
    cfg.LastLoginServerUserName = "u";
    std::vector<TServerInfo> servers(input.Byte() % 24);
    for (TServerInfo& s : servers) {
        s.Name = std::string(input.Take(input.Byte() % 8));
        s.Multiple = Int64(input);
        s.OnlineCount = Int64(input);
        s.Capacity = Int64(input);
    }
    if (!servers.empty()) cfg.LastLoginServerName = servers[input.Byte() % servers.size()].Name;

    const TLastLoginState state = ReadLastLoginState("u");
    const std::vector<TServerInfo> arranged = ArrangeServers(servers, state.ServerName);
    if (arranged.size() != servers.size()) __builtin_trap();
    for (const TServerInfo& s : arranged) {
        const TLoadBar bar = ServerLoadBar(s.Capacity, s.OnlineCount);
        if (bar.Max < 0 || bar.Position < 0 || bar.Position > bar.Max) __builtin_trap();
    }
    cfg = TLocalCfg{};
    return 0;
}
