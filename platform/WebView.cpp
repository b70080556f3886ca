#include "platform/WebView.h"

#include <atomic>

#include "platform/Window.h"
#include "platform/WpeWebView.h"

namespace morvek::platform {

namespace {

class NoWebRuntime final : public IWebRuntime {
public:
    bool Available() override { return false; }
    void Prepare(const std::string&) override {}
    bool Start(const std::string&) override { return false; }
    std::unique_ptr<IWebView> CreateView(int, int) override { return nullptr; }
};

std::atomic<IWebRuntime*> overrideRuntime{nullptr};

}  // namespace

IWebRuntime& WebRuntime() {
    if (IWebRuntime* runtime = overrideRuntime.load()) return *runtime;
    // The engine serves real windows; headless runs and tests on the null backend show no pages.
    if (WpeBuiltIn() && CurrentWindowBackend() == WindowBackend::Sdl) return WpeWebRuntime();
    static NoWebRuntime none;
    return none;
}

IWebRuntime* SetWebRuntime(IWebRuntime* runtime) { return overrideRuntime.exchange(runtime); }

}  // namespace morvek::platform
