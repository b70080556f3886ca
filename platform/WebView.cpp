#include "platform/WebView.h"

#include <atomic>

namespace morvek::platform {

namespace {

class NoWebRuntime final : public IWebRuntime {
public:
    bool Available() override { return false; }
    bool Start(const std::string&) override { return false; }
    std::unique_ptr<IWebView> CreateView(int, int) override { return nullptr; }
};

std::atomic<IWebRuntime*> overrideRuntime{nullptr};

}  // namespace

IWebRuntime& WebRuntime() {
    if (IWebRuntime* runtime = overrideRuntime.load()) return *runtime;
    static NoWebRuntime none;
    return none;
}

IWebRuntime* SetWebRuntime(IWebRuntime* runtime) { return overrideRuntime.exchange(runtime); }

}  // namespace morvek::platform
