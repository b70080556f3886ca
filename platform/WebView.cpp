#include "platform/WebView.h"

#include <atomic>

#include "platform/GtkWebView.h"
#include "platform/Window.h"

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
    if (GtkWebBuiltIn() && CurrentWindowBackend() == WindowBackend::Sdl) return GtkWebRuntime();
    static NoWebRuntime none;
    return none;
}

IWebRuntime* SetWebRuntime(IWebRuntime* runtime) { return overrideRuntime.exchange(runtime); }

}  // namespace morvek::platform
