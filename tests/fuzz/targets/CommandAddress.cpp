// A page's navigation as the browser panel takes it: decoded, and a "command:" address cut into
// command and parameters, the activities page opened, loaded or refused; any bytes.

#include <cstdint>
#include <string>

#include "foundation/LocalCfg.h"
#include "lobby/WebBrowserSprite.h"
#include "lobby/WebPages.h"
#include "platform/FakeProcess.h"
#include "platform/FakeWebView.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::FakeWebRuntime runtime;
    static platform::ScopedWebRuntime scoped(runtime);
    test::FuzzInput input(data, size);
    const std::string address(input.Rest());

    // Decoding never grows the text: %XX takes three bytes for one, bad UTF-8 one "?" a byte.
    if (DecodeWebAddress(address).size() > address.size()) __builtin_trap();

    // One configured host, so that both the signed and the unsigned way are taken (no digest: no
    // sign-on conversation); outside pages go to a recording starter.
    LocalCfg().BankURL = "http://bank.example/";
    platform::FakeProcess process;
    platform::Process* previous = SetWebPagesProcess(&process);
    runtime.views.clear();
    {
        VWebBrowserSprite sprite(100, 100);
        size_t commands = 0;
        sprite.OnCommand = [&](VWebBrowserSprite&, const std::string&, const std::string&) { ++commands; };
        if (runtime.views.size() != 1) __builtin_trap();
        runtime.views[0]->FireCommand(address);
        // Only http(s) addresses, as one argument, ever reach the desktop opener.
        for (const auto& call : process.Calls()) {
            if (call.args.size() != 1) __builtin_trap();
            std::string scheme = call.args[0].substr(0, 8);
            for (char& c : scheme) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
            if (scheme.rfind("http://", 0) != 0 && scheme != "https://") __builtin_trap();
        }
    }
    runtime.views.clear();
    SetWebPagesProcess(previous);
    LocalCfg().BankURL.clear();
    return 0;
}
