#pragma once

#include <string>
#include <vector>

#include "platform/WebView.h"

namespace morvek::platform {

// A view that records what the client asks of it and fires the events a test chooses.
class FakeWebView final : public IWebView {
public:
    std::vector<std::string> loads;
    std::vector<std::string> scripts;
    std::vector<std::string> input;  // "move x y", "button x y b 1|0", "wheel x y d", "key vk 1|0", "text t"
    int width = 0;
    int height = 0;
    bool shown = false;
    WebViewEvents events;

    FakeWebView(int w, int h, size_t* live = nullptr) : width(w), height(h), live_(live) {
        if (live_) ++*live_;
    }
    ~FakeWebView() override {
        if (live_) --*live_;
    }
    FakeWebView(const FakeWebView&) = delete;
    FakeWebView& operator=(const FakeWebView&) = delete;

    void SetEvents(WebViewEvents e) override { events = std::move(e); }
    void Load(const std::string& address) override { loads.push_back(address); }
    void RunScript(const std::string& script) override { scripts.push_back(script); }
    void Resize(int w, int h) override {
        width = w;
        height = h;
    }
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    void PointerMove(int x, int y) override { Record("move", x, y); }
    void PointerButton(int x, int y, int button, bool pressed) override {
        input.push_back("button " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button) +
                        (pressed ? " 1" : " 0"));
    }
    void Wheel(int x, int y, int delta) override {
        input.push_back("wheel " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(delta));
    }
    void Key(int virtualKey, bool pressed) override {
        input.push_back("key " + std::to_string(virtualKey) + (pressed ? " 1" : " 0"));
    }
    void Text(const std::string& utf8) override { input.push_back("text " + utf8); }
    bool CopyFrame(uint32_t* rows, int stride, int w, int h) override {
        if (!hasFrame) return false;
        for (int y = 0; y < h && y < height; ++y)
            for (int x = 0; x < w && x < width; ++x) rows[y * stride + x] = frameColour;
        return true;
    }

    // Events as the engine would fire them.
    void FireCommand(const std::string& address) {
        if (events.commandAddress) events.commandAddress(address);
    }
    void FireLoadFinished() {
        if (events.loadFinished) events.loadFinished();
    }
    void FireLoadFailed(int code, const std::string& text) {
        if (events.loadFailed) events.loadFailed(code, text);
    }
    void FirePopup(const std::string& address, int w, int h) {
        if (events.popupWanted) events.popupWanted(address, w, h);
    }
    void FireFrame() {
        hasFrame = true;
        if (events.frameReady) events.frameReady();
    }
    void FireClose() {
        if (events.closeWanted) events.closeWanted();
    }

    bool hasFrame = false;
    uint32_t frameColour = 0xFFFFFFFF;

private:
    size_t* live_;
    void Record(const char* what, int x, int y) {
        input.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
    }
};

// A runtime that hands out FakeWebViews and keeps a pointer to each (the caller owns them).
class FakeWebRuntime final : public IWebRuntime {
public:
    bool available = true;
    std::vector<FakeWebView*> views;
    std::vector<std::string> starts;
    std::vector<std::string> prepares;
    // Each Stop, as the number of views still alive when it came.
    std::vector<size_t> stops;
    // Views handed out and not yet destroyed (each destroyed one counts itself off).
    size_t liveViews = 0;

    bool Available() override { return available; }
    void Prepare(const std::string& cacheFolder) override { prepares.push_back(cacheFolder); }
    bool Start(const std::string& cacheFolder) override {
        starts.push_back(cacheFolder);
        return available;
    }
    std::unique_ptr<IWebView> CreateView(int width, int height) override {
        if (!available) return nullptr;
        auto view = std::make_unique<FakeWebView>(width, height, &liveViews);
        views.push_back(view.get());
        return view;
    }
    void Stop() override { stops.push_back(liveViews); }
};

// Installs a runtime for one scope.
class ScopedWebRuntime {
public:
    explicit ScopedWebRuntime(IWebRuntime& runtime) : previous_(SetWebRuntime(&runtime)) {}
    ~ScopedWebRuntime() { SetWebRuntime(previous_); }
    ScopedWebRuntime(const ScopedWebRuntime&) = delete;
    ScopedWebRuntime& operator=(const ScopedWebRuntime&) = delete;

private:
    IWebRuntime* previous_;
};

}  // namespace morvek::platform
