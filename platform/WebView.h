#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The embedded browser: a runtime that makes views, each an off-screen page whose frames the client
// copies into its own surfaces and whose input the client forwards. Addresses, scripts and texts
// are UTF-8. Every call and every event happens on the loop thread.
namespace morvek::platform {

struct WebViewEvents {
    // A navigation to a "command:" address, already cancelled; the address as the engine gives it
    // (scheme lower-cased, percent-escapes kept).
    std::function<void(const std::string& address)> commandAddress;
    // The main frame finished loading.
    std::function<void()> loadFinished;
    // A load failed (never for a cancelled command navigation); the engine's code and text.
    std::function<void(int code, const std::string& text)> loadFailed;
    // A new frame can be copied.
    std::function<void()> frameReady;
    // The page wants a pop-up window of that size (0: unspecified).
    std::function<void(const std::string& address, int width, int height)> popupWanted;
    // The page asked to close its window.
    std::function<void()> closeWanted;
};

class IWebView {
public:
    virtual ~IWebView() = default;
    virtual void SetEvents(WebViewEvents events) = 0;
    virtual void Load(const std::string& address) = 0;
    virtual void RunScript(const std::string& script) = 0;
    virtual void Resize(int width, int height) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Input in view coordinates. button: 1 left, 2 middle, 3 right.
    virtual void PointerMove(int x, int y) = 0;
    virtual void PointerButton(int x, int y, int button, bool pressed) = 0;
    virtual void Wheel(int x, int y, int delta) = 0;
    virtual void Key(int virtualKey, bool pressed) = 0;
    virtual void Text(const std::string& utf8) = 0;
    // Copies the last frame into 32-bit ARGB rows (straight alpha), clipped to width x height.
    // False when no frame has arrived yet.
    virtual bool CopyFrame(uint32_t* rows, int stride, int width, int height) = 0;
};

class IWebRuntime {
public:
    virtual ~IWebRuntime() = default;
    // False when no engine was built in or it could not start; views are null then.
    virtual bool Available() = 0;
    // Where the engine's cache goes when it starts (empty: the program folder's "Cache"); starts nothing.
    virtual void Prepare(const std::string& cacheFolder) = 0;
    // Starts the engine with its cache under `cacheFolder` (empty: the prepared one).
    // Later calls return the first outcome until a Stop.
    virtual bool Start(const std::string& cacheFolder) = 0;
    // Null when unavailable. The engine starts when a view loads its first page: its processes
    // and memory come with the first page, and a view that never shows one costs nothing.
    virtual std::unique_ptr<IWebView> CreateView(int width, int height) = 0;
    // Ends the engine's processes and gives back its memory once no view is left (the caller's
    // promise), or, for an engine that counts its pages, a while after the last page has gone;
    // the next page or Start starts it again. Nothing while it is not running.
    virtual void Stop() {}
};

// The process-wide runtime: the built-in engine while windows are real (the SDL backend) or, without
// one or on the null backend, a runtime that is never available.
IWebRuntime& WebRuntime();
// Tests and later layers install another runtime (null: back to the built-in one); returns the
// previous override.
IWebRuntime* SetWebRuntime(IWebRuntime* runtime);

}  // namespace morvek::platform
