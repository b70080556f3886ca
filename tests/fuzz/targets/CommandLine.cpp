// The program's command line as the session hands it over: NUL-separated arguments (the first the
// program) turned into the GBK arguments, then read for the launcher's credentials as the login does.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/CommonTool.h"
#include "lobby/ProgramMain.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

constexpr size_t kMaxArguments = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            parts.back() += static_cast<char>(data[i]);
        } else if (parts.size() < kMaxArguments) {
            parts.emplace_back();
        }
    }
    std::vector<const char*> argv;
    for (const std::string& part : parts) argv.push_back(part.c_str());
    bool headless = false;
    const std::vector<std::string> args = CommandLineToArguments(static_cast<int>(argv.size()), argv.data(), headless);
    // Only "--headless" after the program is taken out; every other argument stays, in order.
    size_t taken = 0;
    for (size_t i = 1; i < parts.size(); ++i) taken += parts[i] == kHeadlessOption ? 1 : 0;
    if (args.size() + taken != parts.size() || headless != (taken > 0)) std::abort();
    TLauncherLogin login;
    ParseLauncherCommandLine(args, login);
    return 0;
}
