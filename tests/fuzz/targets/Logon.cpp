// The logon's outside inputs: the bytes as the proxy file the document reads at every connect, and
// as the challenge of the server's logon validation.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Convert.h"
#include "lobby/MainServerDoc.h"
#include "lobby/ProxyCfg.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

// A proxy file the logon refuses is reported in the error log of the working folder: here, not
// wherever the run was started.
const bool inScratchFolder = test::EnterScratchFolder();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!inScratchFolder) std::abort();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = test::WriteScratchFile("Q_Proxy.vol", bytes);
    {
        const platform::Paths::ScopedProgramFolder program(file.substr(0, file.rfind('/') + 1));
        TSocksInfo info;
        try {
            LoadProxyCfg(info);
        } catch (const EConvertError&) {
            // A bad number leaves the record cleared.
            if (info.Enabled || !info.Host.empty() || !info.Password.empty()) std::abort();
        }
    }
    platform::FakeSystemInfo machine;
    TSecondLogon logon;
    if (!MakeSecondLogon("bob", "Secret", true, "1.12", "MORVEK", "0A1B2C3D", bytes, logon, machine)) {
        // A challenge that does not parse fills nothing.
        if (!logon.CipherText.empty() || logon.Key != std::array<uint8_t, 16>{}) std::abort();
    }
    return 0;
}
