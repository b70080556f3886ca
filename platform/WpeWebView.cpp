/*
 * Renders web pages off-screen for the client through the WPE engine and passes input and page
 * events between the client's loop thread and one long-lived browser thread. WpeRuntime starts
 * that thread once, opens a web context on it and reports ready only after a warm-up view has
 * loaded a blank page. Each WpeView shares a ViewState with the browser thread. Client calls
 * become requests run in order on that thread, while engine callbacks copy frames into the state
 * and queue events that a WM_USER message makes the view's hidden window drain. Without the
 * engine, the runtime is never available and makes no views.
 */
#include "platform/WpeWebView.h"

#ifdef MORVEK_HAVE_WPE

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/DebugOutput.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/ShellOpener.h"
#include "platform/WindowMessages.h"

namespace morvek::platform {
namespace {

// How long the first page may wait for the engine to come up.
std::atomic<int> startSeconds{20};

// Only ASCII letters are folded, so bytes of multi-byte UTF-8 pass through unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(start, end - start);
}

// The engine gets no security updates: only the operator's kinds of page render.
bool AllowedAddress(const std::string& address) {
    const std::string lower = Lower(Trimmed(address));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower == "about:blank") return true;
    if (lower.rfind("file://", 0) != 0) return false;
    gchar* path = g_filename_from_uri(address.c_str(), nullptr, nullptr);
    if (path == nullptr) return false;
    // Resolving links and ".." keeps a file address from reaching outside the program folder by
    // its spelling.
    char* real = realpath(path, nullptr);
    std::string resolved = real != nullptr ? real : path;
    free(real);
    g_free(path);
    // A file that does not exist yet still lies where its name says; it fails to load as it should.
    const std::string& folder = Paths::ProgramFolder();
    char* folderReal = realpath(folder.c_str(), nullptr);
    // The trailing "/" keeps a sibling folder whose name merely starts with the program folder's
    // name from matching.
    std::string root = folderReal != nullptr ? std::string(folderReal) + "/" : folder;
    free(folderReal);
    return resolved.rfind(root, 0) == 0;
}

// One code point of UTF-8 at text[at] (0xFFFD for a bad sequence); at moves past it.
uint32_t NextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // The lead byte gives the count of continuation bytes: 0 below 0x80, 1 for 110xxxxx, 2 for
    // 1110xxxx, 3 for 11110xxx; anything else is bad.
    const unsigned char lead = byte(at);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    // For a lead with extra > 0 this refuses a sequence cut off by the end of the text; for plain
    // ASCII the sum is never reached.
    if (extra < 0 || at + extra >= text.size() + (extra == 0 ? 1 : 0)) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits: with 2 extra, 0x3F >> 2 = 0x0F, so lead 0xE4 gives
    // 4.
    uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        // A bad continuation byte skips only the lead, so the next call resynchronises at the
        // following byte.
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        // Example, "中" = E4 B8 AD: 4 << 6 | 0x38 = 0x138, then 0x138 << 6 | 0x2D = 0x4E2D.
        cp = cp << 6 | (byte(at + i) & 0x3F);
    }
    at += size_t(extra) + 1;
    return cp;
}

// The engine's key symbols of the client's virtual keys (letters and digits map to themselves).
uint32_t KeySym(int vk) {
    // 'A' (0x41) becomes 'a' (0x61); digits stay as they are.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return uint32_t(vk >= 'A' ? vk - 'A' + 'a' : vk);
    switch (vk) {
        case VK_BACK: return 0xFF08;
        case VK_TAB: return 0xFF09;
        case VK_RETURN: return 0xFF0D;
        case VK_ESCAPE: return 0xFF1B;
        case VK_SPACE: return 0x20;
        case VK_PRIOR: return 0xFF55;
        case VK_NEXT: return 0xFF56;
        case VK_END: return 0xFF57;
        case VK_HOME: return 0xFF50;
        case VK_LEFT: return 0xFF51;
        case VK_UP: return 0xFF52;
        case VK_RIGHT: return 0xFF53;
        case VK_DOWN: return 0xFF54;
        case VK_DELETE: return 0xFFFF;
        case VK_SHIFT: return 0xFFE1;
        case VK_CONTROL: return 0xFFE3;
        // Keys without a symbol here give 0, which Key drops.
        default: return 0;
    }
}

// Monotonic milliseconds cut to 32 bits; the value wraps about every 49.7 days.
uint32_t Now() { return static_cast<uint32_t>(g_get_monotonic_time() / 1000); }

// Runs fn on the browser thread.
void Invoke(GMainContext* context, std::function<void()> fn) {
    // The callable goes to the heap because GLib carries only a pointer; the destroy callback
    // frees it once it has run or the source is dropped.
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // One run per request: the source is removed after it.
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// What one view shares between the loop thread and the browser thread.
struct ViewState {
    // Loop thread's side: where events go (under the mutex; null once the view is gone).
    MessageLoop* loop = nullptr;
    // Both loop and handle are set by the view's constructor before any browser request exists, so
    // Post always has a target until the destructor clears loop.
    WindowHandle handle = 0;
    std::mutex mutex;
    // Filled by Post on the browser thread and swapped out whole by Drain on the loop thread.
    std::deque<std::function<void(WebViewEvents&)>> events;
    // The latest frame as straight-alpha ARGB, frameWidth * frameHeight pixels with no row
    // padding.
    std::vector<uint32_t> pixels;
    int frameWidth = 0;
    int frameHeight = 0;
    // Stays false until the first buffer arrives, so CopyFrame reports nothing before that.
    bool hasFrame = false;
    // Set when a frame is copied; CopyFrame clears it and only then tells the engine the frame is
    // done.
    bool completePending = false;
    // Browser thread only.
    bool destroyed = false;
    WebKitWebView* view = nullptr;
    wpe_view_backend_exportable_fdo* exportable = nullptr;
    wpe_view_backend* backend = nullptr;

    // The view's destructor clears loop under the mutex: the browser thread may still report for
    // a view whose window, and whose loop, are already gone.
    void Post(std::function<void(WebViewEvents&)> event) {
        // One WM_USER per event; Drain takes every queued event at once, so a later message may
        // find the queue empty.
        std::lock_guard<std::mutex> lock(mutex);
        if (loop == nullptr) return;
        events.push_back(std::move(event));
        loop->PostMessage(handle, WM_USER, 0, 0);
    }
};

void CopyShmBuffer(ViewState& s, wl_shm_buffer* shm) {
    wl_shm_buffer_begin_access(shm);
    const int width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
    const int stride = wl_shm_buffer_get_stride(shm);
    const auto* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
    // Any other format is treated as opaque.
    const bool alpha = wl_shm_buffer_get_format(shm) == WL_SHM_FORMAT_ARGB8888;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Negative sizes become 0, so the loops below copy nothing.
        s.pixels.resize(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
        for (int y = 0; y < height; ++y) {
            // The source stride is in bytes, the output row exactly width pixels.
            const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            uint32_t* out = s.pixels.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                uint32_t p = row[x];
                const uint32_t a = alpha ? p >> 24 : 0xFF;
                // Premultiplied rows; ours are straight.
                if (a == 0) {
                    p = 0;
                } else if (a < 255) {
                    const auto channel = [&](int shift) {
                        // Rounds to nearest when undoing premultiplication: a = 128, channel 64
                        // gives (64 * 255 + 64) / 128 = 128; the clamp caps a channel larger than
                        // its alpha.
                        return std::min(255u, ((p >> shift & 0xFF) * 255 + a / 2) / a);
                    };
                    p = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
                } else {
                    // Opaque pixels keep their channels; for a format without alpha this also sets
                    // the top byte.
                    p |= 0xFF000000u;
                }
                out[x] = p;
            }
        }
        s.frameWidth = width;
        s.frameHeight = height;
        s.hasFrame = true;
        s.completePending = true;
    }
    wl_shm_buffer_end_access(shm);
}

void OnShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
    auto* s = static_cast<ViewState*>(data);
    if (wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer)) CopyShmBuffer(*s, shm);
    // The buffer goes back to the engine right after the copy; frame-complete waits for CopyFrame.
    wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(s->exportable, buffer);
    s->Post([](WebViewEvents& e) {
        if (e.frameReady) e.frameReady();
    });
}

// Only the shared-memory export callback is filled; the other export kinds are not handled.
const wpe_view_backend_exportable_fdo_client kClient{nullptr, nullptr, OnShmBuffer, nullptr, nullptr};

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    // Other decisions, such as responses, get the engine's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* s = static_cast<ViewState*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A null URI becomes "", which AllowedAddress refuses.
    const std::string address = uri != nullptr ? uri : "";
    // Never waits for the loop thread: the decision is made here and the address goes over.
    if (Lower(Trimmed(address)).rfind("command:", 0) == 0) {
        // Ignoring cancels the navigation; OnLoadFailed then sees a policy error that it does not
        // report.
        webkit_policy_decision_ignore(decision);
        s->Post([address](WebViewEvents& e) {
            if (e.commandAddress) e.commandAddress(Trimmed(address));
        });
        // TRUE tells the engine the decision has been made here.
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        s->Post([address](WebViewEvents& e) {
            // Zero width and height leave the size to the client.
            if (e.popupWanted) e.popupWanted(address, 0, 0);
        });
        return TRUE;
    }
    if (!AllowedAddress(address)) {
        // Only the logged form of the address is written out.
        DebugOutput("WpeWebView: address of a kind that is not shown: " + ShellOpener::LoggedAddress(address));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // FALSE lets the engine go on with its default, which loads the address.
    return FALSE;
}

// A script's window.open: the client opens the address in a window of its own.
WebKitWebView* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri != nullptr ? uri : "";
    static_cast<ViewState*>(data)->Post([address](WebViewEvents& e) {
        if (e.popupWanted) e.popupWanted(address, 0, 0);
    });
    // Returning no view means the engine opens no window of its own.
    return nullptr;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Only the finished stage is reported; starts, redirects and commits are dropped.
    if (event != WEBKIT_LOAD_FINISHED) return;
    static_cast<ViewState*>(data)->Post([](WebViewEvents& e) {
        if (e.loadFinished) e.loadFinished();
    });
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    // Its own cancel of a command or refused address is no page error.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return FALSE;
    // Copied by value: the error does not outlive this call, the queued event does.
    const int code = error->code;
    const std::string text = error->message != nullptr ? error->message : "";
    static_cast<ViewState*>(data)->Post([code, text](WebViewEvents& e) {
        if (e.loadFailed) e.loadFailed(code, text);
    });
    // FALSE leaves the engine's own handling of the failure in place.
    return FALSE;
}

void OnClose(WebKitWebView*, gpointer data) {
    static_cast<ViewState*>(data)->Post([](WebViewEvents& e) {
        if (e.closeWanted) e.closeWanted();
    });
}

void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    // The next load starts a new page process.
    static_cast<ViewState*>(data)->Post([](WebViewEvents& e) {
        // -1 stands apart from the engine's error codes passed by OnLoadFailed.
        if (e.loadFailed) e.loadFailed(-1, "The page's process ended");
    });
}

class WpeRuntime;

// The client-side face of one page: every call is forwarded to the browser thread through
// OnBrowser, and events reach events_ through Drain on the loop thread.
class WpeView final : public IWebView {
public:
    WpeView(WpeRuntime& runtime, int width, int height);
    ~WpeView() override;

    // Must be set on the loop thread, the one that runs Drain and reads events_.
    void SetEvents(WebViewEvents events) override { events_ = std::move(events); }
    void Load(const std::string& address) override;
    void RunScript(const std::string& script) override;
    void Resize(int width, int height) override;
    void Show() override;
    void Hide() override;
    void PointerMove(int x, int y) override;
    void PointerButton(int x, int y, int button, bool pressed) override;
    void Wheel(int x, int y, int delta) override;
    void Key(int virtualKey, bool pressed) override;
    void Text(const std::string& utf8) override;
    bool CopyFrame(uint32_t* rows, int stride, int width, int height) override;

private:
    void OnBrowser(std::function<void(ViewState&)> fn);
    void Drain(Message& message);

    // Holds the context that every request is sent to.
    WpeRuntime& runtime_;
    // Shared with each queued request, so the state outlives the view until the browser thread has
    // run them.
    std::shared_ptr<ViewState> state_ = std::make_shared<ViewState>();
    WebViewEvents events_;
    // Its loop and handle receive the WM_USER wake-ups; its callback is Drain.
    HiddenWindow hidden_;
};

// The browser thread lives from the first start to the process's end: the engine binds itself to
// the thread it was first used on. What a Stop ends is the web context with its warm-up view, and
// with them the engine's page and network processes; the next start makes a new context there.
class WpeRuntime final : public IWebRuntime {
public:
    ~WpeRuntime() override {
        // A thread that never started has nothing to stop.
        if (!thread_.joinable()) return;
        // The process ends: the engine's processes see their connection close and end with it.
        Invoke(context_, [this] { g_main_loop_quit(mainLoop_); });
        thread_.join();
    }

    bool Available() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Once failed, the runtime stays unavailable for the rest of the process.
        return !failed_;
    }

    void Prepare(const std::string& cacheFolder) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Used by a later Start whose own folder is empty.
        prepared_ = cacheFolder;
    }

    bool Start(const std::string& cacheFolder) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failed start is never retried.
        if (failed_) return false;
        if (running_) return true;
        std::string cache = cacheFolder.empty() ? prepared_ : cacheFolder;
        // With no folder given or prepared, the cache goes to "Cache" under the program folder.
        if (cache.empty()) cache = Paths::ProgramFolder() + "Cache";
        // The engine joins its folder names to the root with a separator of its own.
        if (cache.back() != '/') cache += '/';
        // Cleared before the request so the wait below sees only this start's Finish.
        done_ = false;
        ok_ = false;
        // The first start creates the thread; later ones open a new context on the same thread
        // after a Stop.
        if (!thread_.joinable())
            thread_ = std::thread([this, cache] { Run(cache); });
        else
            Invoke(context_, [this, cache] { OpenContext(cache); });
        // wait_for releases mutex_ while waiting, so Finish on the browser thread can take it; a
        // timeout marks the engine failed for good.
        if (!ready_.wait_for(lock, std::chrono::seconds(startSeconds.load()), [this] { return done_; })) {
            DebugOutput("WpeWebView: the engine did not come up in time");
            failed_ = true;
            return false;
        }
        if (!ok_) failed_ = true;
        // A failed start leaves running_ false, so a later Start returns false through failed_.
        running_ = ok_;
        return ok_;
    }

    std::unique_ptr<IWebView> CreateView(int width, int height) override {
        // Starts the engine on demand; null means it is not available.
        if (!Start("")) return nullptr;
        return std::make_unique<WpeView>(*this, width, height);
    }

    void Stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stopping twice, or before a start, does nothing.
        if (!running_) return;
        running_ = false;
        // After every request of the views already gone: the browser thread runs them in order.
        Invoke(context_, [this] { CloseContext(); });
    }

    GMainContext* Context() const { return context_; }
    WebKitWebContext* WebContext() const { return webContext_; }

private:
    // Wakes the Start waiting on ready_ with the outcome.
    void Finish(bool ok) {
        std::lock_guard<std::mutex> lock(mutex_);
        ok_ = ok;
        done_ = true;
        ready_.notify_all();
    }

    void Run(const std::string& cache) {
        context_ = g_main_context_new();
        // Making the context the thread's default binds the engine's sources to this loop.
        g_main_context_push_thread_default(context_);
        mainLoop_ = g_main_loop_new(context_, FALSE);
        // Without the loader's backend name the engine aborts the process.
        if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1") || !wpe_fdo_initialize_shm()) {
            DebugOutput("WpeWebView: the engine's display backend cannot start");
            // The thread then ends at once; Start reads ok_ false and marks the engine failed.
            Finish(false);
            return;
        }
        OpenContext(cache);
        // Runs until the runtime's destructor quits the loop.
        g_main_loop_run(mainLoop_);
    }

    // Browser thread.
    void OpenContext(const std::string& cache) {
        // Site data goes under "data" inside the cache root, which Start has ended with '/'.
        const std::string data = cache + "data";
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        webContext_ = webkit_web_context_new_with_website_data_manager(manager);
        // The context keeps its own reference to the manager.
        g_object_unref(manager);
        // The preferred language reaches requests only once the network process runs: a blank
        // page first, then the language, then the engine is ready.
        warmExportable_ = wpe_view_backend_exportable_fdo_create(&kWarmClient, this, 1, 1);
        WebKitWebViewBackend* backend = webkit_web_view_backend_new(
            wpe_view_backend_exportable_fdo_get_view_backend(warmExportable_),
            [](gpointer p) {
                wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(p));
            },
            warmExportable_);
        warmView_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", backend, "web-context", webContext_, nullptr));
        g_signal_connect(warmView_, "load-changed", G_CALLBACK(WarmLoaded), this);
        // Start returns only when WarmLoaded sees this load finish.
        webkit_web_view_load_uri(warmView_, "about:blank");
    }

    // Browser thread: the last references of the context go, and its processes with them.
    void CloseContext() {
        if (warmView_ != nullptr) {
            // Disconnecting first keeps WarmLoaded from running on a view that is going away.
            g_signal_handlers_disconnect_by_data(warmView_, this);
            g_object_unref(warmView_);
            warmView_ = nullptr;
            // Already freed through the view's backend; cleared only so it is not used again.
            warmExportable_ = nullptr;
        }
        if (webContext_ != nullptr) {
            g_object_unref(webContext_);
            webContext_ = nullptr;
        }
    }

    static void WarmLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // Readiness waits for the finished load, not an earlier stage.
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* self = static_cast<WpeRuntime*>(data);
        // The language list ends with nullptr, as the call needs.
        const gchar* languages[] = {"zh-CN", nullptr};
        webkit_web_context_set_preferred_languages(self->webContext_, languages);
        self->Finish(true);
    }
    static void WarmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
        auto* self = static_cast<WpeRuntime*>(data);
        // Releasing and completing at once lets the warm-up view keep drawing without holding
        // buffers.
        wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(self->warmExportable_, buffer);
        wpe_view_backend_exportable_fdo_dispatch_frame_complete(self->warmExportable_);
    }
    static constexpr wpe_view_backend_exportable_fdo_client kWarmClient{nullptr, nullptr, WarmBuffer, nullptr, nullptr};

    std::mutex mutex_;
    // Signalled by Finish; waited on by Start under mutex_.
    std::condition_variable ready_;
    // A context is up (or coming up) for views.
    bool running_ = false;
    // The engine could not start: it stays unavailable.
    bool failed_ = false;
    // done_ and ok_ carry one start's result from Finish to the waiting Start.
    bool done_ = false;
    bool ok_ = false;
    std::string prepared_;
    // Joinable from the first start until the destructor.
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* mainLoop_ = nullptr;
    // Null after CloseContext until the next OpenContext.
    WebKitWebContext* webContext_ = nullptr;
    WebKitWebView* warmView_ = nullptr;
    wpe_view_backend_exportable_fdo* warmExportable_ = nullptr;
};

// The hidden window's callback is Drain, so WM_USER messages posted for this view reach it.
WpeView::WpeView(WpeRuntime& runtime, int width, int height)
    : runtime_(runtime), hidden_([this](Message& message) { Drain(message); }) {
    // Set before the first browser request, so the callbacks connected below always have somewhere
    // to post.
    state_->loop = &hidden_.Loop();
    state_->handle = hidden_.Handle();
    // The engine gets at least a 1x1 view.
    const int w = std::max(width, 1), h = std::max(height, 1);
    // The context is read where it lives: on the browser thread.
    OnBrowser([&runtime, w, h](ViewState& s) {
        WebKitWebContext* webContext = runtime.WebContext();
        s.exportable = wpe_view_backend_exportable_fdo_create(&kClient, &s, uint32_t(w), uint32_t(h));
        s.backend = wpe_view_backend_exportable_fdo_get_view_backend(s.exportable);
        WebKitWebViewBackend* backend = webkit_web_view_backend_new(
            s.backend,
            [](gpointer p) {
                wpe_view_backend_exportable_fdo_destroy(static_cast<wpe_view_backend_exportable_fdo*>(p));
            },
            s.exportable);
        WebKitSettings* settings = webkit_settings_new();
        // Lets scripts call window.open unprompted; the engine's request then reaches OnCreate.
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        s.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", backend, "web-context", webContext,
                                              "settings", settings, nullptr));
        g_object_unref(settings);
        // Every handler gets the shared state as its data, never the WpeView.
        g_signal_connect(s.view, "decide-policy", G_CALLBACK(OnDecidePolicy), &s);
        g_signal_connect(s.view, "create", G_CALLBACK(OnCreate), &s);
        g_signal_connect(s.view, "load-changed", G_CALLBACK(OnLoadChanged), &s);
        g_signal_connect(s.view, "load-failed", G_CALLBACK(OnLoadFailed), &s);
        g_signal_connect(s.view, "close", G_CALLBACK(OnClose), &s);
        g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(OnTerminated), &s);
    });
}

WpeView::~WpeView() {
    {
        // After this, Post drops anything the browser thread still reports, and queued events are
        // thrown away.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->loop = nullptr;
        state_->events.clear();
    }
    // Runs after every request already queued for this view; requests queued later skip it through
    // destroyed.
    OnBrowser([](ViewState& s) {
        // Disconnecting keeps the engine from calling handlers with this state while the view is
        // unreferenced.
        g_signal_handlers_disconnect_by_data(s.view, &s);
        // The view frees its backend, which frees the exportable.
        g_object_unref(s.view);
        s.view = nullptr;
        s.exportable = nullptr;
        s.backend = nullptr;
        // OnBrowser checks this flag before running any later request.
        s.destroyed = true;
    });
}

// The lambda keeps its own reference to the state, so a view freed before its requests run leaves
// them a living target.
void WpeView::OnBrowser(std::function<void(ViewState&)> fn) {
    // The state lives until the browser thread has run every request made for it.
    Invoke(runtime_.Context(), [state = state_, fn = std::move(fn)] {
        if (!state->destroyed) fn(*state);
    });
}

void WpeView::Drain(Message& message) {
    // Only the wake-ups posted by ViewState::Post are handled; other messages pass unused.
    if (message.Msg != WM_USER) return;
    std::deque<std::function<void(WebViewEvents&)>> events;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // A single swap under the lock lets the browser thread keep posting while the handlers
        // run.
        events.swap(state_->events);
    }
    // A handler may free the view: what is left then is dropped with it.
    const std::weak_ptr<ViewState> alive = state_;
    for (auto& event : events) {
        if (alive.expired()) return;
        event(events_);
    }
}

void WpeView::Load(const std::string& address) {
    // The address is not checked here; OnDecidePolicy decides when the engine asks.
    OnBrowser([address](ViewState& s) { webkit_web_view_load_uri(s.view, address.c_str()); });
}

void WpeView::RunScript(const std::string& script) {
    // Fire and forget: no result or error comes back to the client.
    OnBrowser(
        [script](ViewState& s) { webkit_web_view_run_javascript(s.view, script.c_str(), nullptr, nullptr, nullptr); });
}

void WpeView::Resize(int width, int height) {
    // Sizes below 1 become 1, so a width of 0 is sent as 1.
    const uint32_t w = uint32_t(std::max(width, 1)), h = uint32_t(std::max(height, 1));
    OnBrowser([w, h](ViewState& s) { wpe_view_backend_dispatch_set_size(s.backend, w, h); });
}

void WpeView::Show() {
    OnBrowser([](ViewState& s) {
        wpe_view_backend_add_activity_state(s.backend, wpe_view_activity_state_visible |
                                                           wpe_view_activity_state_focused |
                                                           wpe_view_activity_state_in_window);
    });
}

void WpeView::Hide() {
    // in_window stays set: the page keeps its place and is only marked hidden and unfocused.
    OnBrowser([](ViewState& s) {
        wpe_view_backend_remove_activity_state(s.backend,
                                               wpe_view_activity_state_visible | wpe_view_activity_state_focused);
    });
}

void WpeView::PointerMove(int x, int y) {
    OnBrowser([x, y](ViewState& s) {
        // Motion carries no button and no modifiers.
        wpe_input_pointer_event event{wpe_input_pointer_event_type_motion, Now(), x, y, 0, 0, 0};
        wpe_view_backend_dispatch_pointer_event(s.backend, &event);
    });
}

void WpeView::PointerButton(int x, int y, int button, bool pressed) {
    OnBrowser([x, y, button, pressed](ViewState& s) {
        wpe_input_pointer_event event{
            wpe_input_pointer_event_type_button, Now(), x, y, uint32_t(button), pressed ? 1u : 0u, 0};
        wpe_view_backend_dispatch_pointer_event(s.backend, &event);
    });
}

void WpeView::Wheel(int x, int y, int delta) {
    OnBrowser([x, y, delta](ViewState& s) {
        // The delta is passed unchanged as the value on axis 0.
        wpe_input_axis_event event{wpe_input_axis_event_type_motion, Now(), x, y, 0, delta, 0};
        wpe_view_backend_dispatch_axis_event(s.backend, &event);
    });
}

void WpeView::Key(int virtualKey, bool pressed) {
    const uint32_t sym = KeySym(virtualKey);
    // Keys without a mapping never reach the engine.
    if (sym == 0) return;
    OnBrowser([sym, pressed](ViewState& s) {
        // No modifiers and no hardware code are sent with the key.
        wpe_input_keyboard_event event{Now(), sym, 0, pressed, 0};
        wpe_view_backend_dispatch_keyboard_event(s.backend, &event);
    });
}

void WpeView::Text(const std::string& utf8) {
    // "é" (C3 A9) gives 0xE9; "中" (E4 B8 AD) gives 0x01004E2D.
    std::vector<uint32_t> syms;
    for (size_t at = 0; at < utf8.size();) {
        const uint32_t cp = NextCodePoint(utf8, at);
        // Latin-1 symbols are the code points; others the Unicode symbol range.
        syms.push_back(cp < 0x100 ? cp : 0x01000000u | cp);
    }
    // Each character is sent as a press followed by a release.
    OnBrowser([syms](ViewState& s) {
        for (uint32_t sym : syms)
            for (bool pressed : {true, false}) {
                wpe_input_keyboard_event event{Now(), sym, 0, pressed, 0};
                wpe_view_backend_dispatch_keyboard_event(s.backend, &event);
            }
    });
}

bool WpeView::CopyFrame(uint32_t* rows, int stride, int width, int height) {
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // Before the first frame the caller's rows stay as they are.
        if (!state_->hasFrame) return false;
        // Only the overlap of the two sizes is copied; rows and columns outside it keep their old
        // pixels, and stride counts pixels, not bytes.
        for (int y = 0; y < std::min(height, state_->frameHeight); ++y)
            std::memcpy(rows + size_t(y) * size_t(stride), state_->pixels.data() + size_t(y) * state_->frameWidth,
                        size_t(std::min(width, state_->frameWidth)) * 4);
        // Read and cleared together, so each copied frame is completed to the engine at most once.
        complete = std::exchange(state_->completePending, false);
    }
    // The next frame comes at the host's paint pace, not as fast as the page can draw.
    if (complete)
        OnBrowser([](ViewState& s) { wpe_view_backend_exportable_fdo_dispatch_frame_complete(s.exportable); });
    // True whenever a frame exists, even if it is the same one as last time.
    return true;
}

}  // namespace

bool WpeBuiltIn() { return true; }

// Read at each Start, so a new value applies to the next start.
void SetWpeStartSeconds(int seconds) { startSeconds.store(seconds); }

IWebRuntime& WpeWebRuntime() {
    // Built on first use and destroyed at process end, where its destructor stops and joins the
    // browser thread.
    static WpeRuntime runtime;
    return runtime;
}

}  // namespace morvek::platform

#else

namespace morvek::platform {
namespace {

// The engine is not built in: it is never available and makes no views.
class NoWpeRuntime final : public IWebRuntime {
public:
    bool Available() override { return false; }
    void Prepare(const std::string&) override {}
    bool Start(const std::string&) override { return false; }
    std::unique_ptr<IWebView> CreateView(int, int) override { return nullptr; }
};

}  // namespace

bool WpeBuiltIn() { return false; }

void SetWpeStartSeconds(int) {}

// Callers get the same interface whether or not the engine is built in.
IWebRuntime& WpeWebRuntime() {
    static NoWpeRuntime none;
    return none;
}

}  // namespace morvek::platform

#endif
