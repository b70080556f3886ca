// The local settings file as the client reads it at its start: the bytes as "LocalCfg.vol" beside
// the program, every key read through LoadLocalCfg and the bet values after it. A key that should
// be a number and is none ends the reading with a conversion error, which the start swallows;
// nothing else may fail.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "platform/Paths.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file =
        test::WriteScratchFile("LocalCfg.vol", std::string(reinterpret_cast<const char*>(data), size));
    const platform::Paths::ScopedProgramFolder program(file.substr(0, file.rfind('/') + 1));
    try {
        LoadLocalCfg();
        LoadBetValues();
    } catch (const EConvertError&) {
        // The start keeps what was read before the key.
    }
    // Every text kept comes from the file or is a default: none is longer than the file.
    const TLocalCfg& settings = LocalCfg();
    for (const std::string* text : {&settings.UserName, &settings.HostAddress, &settings.VisualizePath})
        if (text->size() > size) std::abort();
    FreeLocalCfg();
    return 0;
}
