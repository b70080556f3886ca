#include "platform/GtkWebView.h"

#include <atomic>
#include <mutex>

namespace morvek::platform {
namespace {

std::atomic<int> startSeconds{20};
std::atomic<int> lingerSeconds{30};
std::mutex sandboxMutex;
std::string sandboxProgram = "/usr/bin/bwrap";

[[maybe_unused]] std::string SandboxProgram() {
    std::lock_guard<std::mutex> lock(sandboxMutex);
    return sandboxProgram;
}

}  // namespace
}  // namespace morvek::platform

#ifdef MORVEK_HAVE_WEBKITGTK

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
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
#include "platform/SdlX11.h"
#include "platform/ShellOpener.h"
#include "platform/WindowMessages.h"

// The toolkit's X headers bring Xlib's macros (None, Bool, Status): no header of ours after these.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace morvek::platform {
namespace {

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

// Only the operator's kinds of page render: a link may lead anywhere, the engine goes nowhere else.
bool AllowedAddress(const std::string& address) {
    const std::string lower = Lower(Trimmed(address));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower == "about:blank") return true;
    if (lower.rfind("file://", 0) != 0) return false;
    gchar* path = g_filename_from_uri(address.c_str(), nullptr, nullptr);
    if (path == nullptr) return false;
    char* real = realpath(path, nullptr);
    std::string resolved = real != nullptr ? real : path;
    free(real);
    g_free(path);
    // A file that does not exist yet still lies where its name says; it fails to load as it should.
    const std::string& folder = Paths::ProgramFolder();
    char* folderReal = realpath(folder.c_str(), nullptr);
    std::string root = folderReal != nullptr ? std::string(folderReal) + "/" : folder;
    free(folderReal);
    return resolved.rfind(root, 0) == 0;
}

// One code point of UTF-8 at text[at] (0xFFFD for a bad sequence); at moves past it.
uint32_t NextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
        ++at;
        return 0xFFFD;
    }
    uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        cp = cp << 6 | (byte(at + i) & 0x3F);
    }
    at += size_t(extra) + 1;
    return cp;
}

// The toolkit's key values of the client's virtual keys that are no text: a key that types a
// character reaches the page as that character (Text), once.
guint KeyValue(int vk) {
    switch (vk) {
        case VK_BACK: return GDK_KEY_BackSpace;
        case VK_TAB: return GDK_KEY_Tab;
        case VK_RETURN: return GDK_KEY_Return;
        case VK_ESCAPE: return GDK_KEY_Escape;
        case VK_PRIOR: return GDK_KEY_Page_Up;
        case VK_NEXT: return GDK_KEY_Page_Down;
        case VK_END: return GDK_KEY_End;
        case VK_HOME: return GDK_KEY_Home;
        case VK_LEFT: return GDK_KEY_Left;
        case VK_UP: return GDK_KEY_Up;
        case VK_RIGHT: return GDK_KEY_Right;
        case VK_DOWN: return GDK_KEY_Down;
        case VK_DELETE: return GDK_KEY_Delete;
        case VK_SHIFT: return GDK_KEY_Shift_L;
        case VK_CONTROL: return GDK_KEY_Control_L;
        default: return 0;
    }
}

// Runs fn on the browser thread (the owner of the default main context), always later and in the
// order asked: never on the caller's thread, even while the browser thread is not in its loop.
void Invoke(std::function<void()> fn) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

// What one view shares between the loop thread and the browser thread.
struct ViewState {
    // Loop thread's side: where events go (under the mutex; null once the view is gone).
    MessageLoop* loop = nullptr;
    WindowHandle handle = 0;
    std::mutex mutex;
    std::deque<std::function<void(WebViewEvents&)>> events;
    std::vector<uint32_t> pixels;
    int frameWidth = 0;
    int frameHeight = 0;
    bool hasFrame = false;
    // The last frame has not been copied yet: the next waits for the host's paint.
    bool uncopied = false;
    // Browser thread only.
    bool destroyed = false;
    // The page drew since the last snapshot was asked for.
    bool damaged = false;
    bool snapshotPending = false;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GCancellable* cancel = nullptr;

    // The view's destructor clears loop under the mutex: the browser thread may still report for
    // a view whose window, and whose loop, are already gone.
    void Post(std::function<void(WebViewEvents&)> event) {
        std::lock_guard<std::mutex> lock(mutex);
        if (loop == nullptr) return;
        events.push_back(std::move(event));
        loop->PostMessage(handle, WM_USER, 0, 0);
    }
};

void RequestSnapshot(const std::shared_ptr<ViewState>& state);

// Cairo's rows are premultiplied; ours are straight.
void CopySurface(ViewState& s, cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr || width <= 0 || height <= 0) return;
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        uint32_t* out = s.pixels.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            const uint32_t a = alpha ? p >> 24 : 0xFF;
            if (a == 0) {
                p = 0;
            } else if (a < 255) {
                const auto channel = [&](int shift) { return std::min(255u, ((p >> shift & 0xFF) * 255 + a / 2) / a); };
                p = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
            } else {
                p |= 0xFF000000u;
            }
            out[x] = p;
        }
    }
    s.frameWidth = width;
    s.frameHeight = height;
    s.hasFrame = true;
    s.uncopied = true;
}

void SnapshotDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<ViewState>> held(static_cast<std::shared_ptr<ViewState>*>(data));
    const std::shared_ptr<ViewState>& state = *held;
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    state->snapshotPending = false;
    if (error != nullptr) g_error_free(error);
    if (state->destroyed) {
        if (surface != nullptr) cairo_surface_destroy(surface);
        return;
    }
    if (surface != nullptr) {
        CopySurface(*state, surface);
        cairo_surface_destroy(surface);
        state->Post([](WebViewEvents& e) {
            if (e.frameReady) e.frameReady();
        });
    }
    // Drawn again meanwhile: the next snapshot once this one is copied.
    RequestSnapshot(state);
}

// A snapshot when the page drew and the host has copied the last one: at the host's paint pace at
// most, and nothing for a page that does not change.
void RequestSnapshot(const std::shared_ptr<ViewState>& state) {
    ViewState& s = *state;
    if (s.destroyed || !s.damaged || s.snapshotPending) return;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.uncopied) return;
    }
    s.damaged = false;
    s.snapshotPending = true;
    webkit_web_view_get_snapshot(s.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, s.cancel,
                                 SnapshotDone, new std::shared_ptr<ViewState>(state));
}

// The page's process handed over a new picture (the widget draws only then).
gboolean OnDraw(GtkWidget*, cairo_t*, gpointer data) {
    const auto& state = *static_cast<std::shared_ptr<ViewState>*>(data);
    state->damaged = true;
    RequestSnapshot(state);
    return FALSE;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto& s = **static_cast<std::shared_ptr<ViewState>*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri != nullptr ? uri : "";
    // Never waits for the loop thread: the decision is made here and the address goes over.
    if (Lower(Trimmed(address)).rfind("command:", 0) == 0) {
        webkit_policy_decision_ignore(decision);
        s.Post([address](WebViewEvents& e) {
            if (e.commandAddress) e.commandAddress(Trimmed(address));
        });
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        s.Post([address](WebViewEvents& e) {
            if (e.popupWanted) e.popupWanted(address, 0, 0);
        });
        return TRUE;
    }
    if (!AllowedAddress(address)) {
        DebugOutput("Web view: address of a kind that is not shown: " + ShellOpener::LoggedAddress(address));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// A script's window.open: the client opens the address in a view of its own.
GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string address = uri != nullptr ? uri : "";
    (*static_cast<std::shared_ptr<ViewState>*>(data))->Post([address](WebViewEvents& e) {
        if (e.popupWanted) e.popupWanted(address, 0, 0);
    });
    return nullptr;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    const auto& state = *static_cast<std::shared_ptr<ViewState>*>(data);
    // A page that is shown is drawn: its first picture does not wait for a draw that may not come.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        state->damaged = true;
        RequestSnapshot(state);
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    state->Post([](WebViewEvents& e) {
        if (e.loadFinished) e.loadFinished();
    });
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    // Its own cancel of a command or refused address is no page error.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return FALSE;
    const int code = error->code;
    const std::string text = error->message != nullptr ? error->message : "";
    (*static_cast<std::shared_ptr<ViewState>*>(data))->Post([code, text](WebViewEvents& e) {
        if (e.loadFailed) e.loadFailed(code, text);
    });
    return FALSE;
}

void OnClose(WebKitWebView*, gpointer data) {
    (*static_cast<std::shared_ptr<ViewState>*>(data))->Post([](WebViewEvents& e) {
        if (e.closeWanted) e.closeWanted();
    });
}

void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    DebugOutput(std::string("Web view: the page's process ended (") +
                (reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                 : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                      : "ended") +
                ")");
    // The next load starts a new page process; a snapshot asked of the old one never comes.
    const auto& state = *static_cast<std::shared_ptr<ViewState>*>(data);
    state->snapshotPending = false;
    state->damaged = true;
    state->Post([](WebViewEvents& e) {
        if (e.loadFailed) e.loadFailed(-1, "The page's process ended");
    });
}

// Whether the page process's sandbox can start here: the sandbox program run with the kinds of
// isolation the engine asks of it. Empty when it can, else why not.
std::string SandboxRefusal() {
    const std::string program = SandboxProgram();
    if (program.empty() || !g_file_test(program.c_str(), G_FILE_TEST_IS_EXECUTABLE))
        return "no sandbox program at \"" + program + "\"";
    const gchar* argv[] = {program.c_str(),
                           "--die-with-parent",
                           "--unshare-pid",
                           "--unshare-ipc",
                           "--unshare-uts",
                           "--unshare-net",
                           "--ro-bind",
                           "/",
                           "/",
                           "--proc",
                           "/proc",
                           "--dev",
                           "/dev",
                           "true",
                           nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr,
                      nullptr, &errors, &status, &error)) {
        std::string why = error != nullptr ? error->message : "it did not run";
        if (error != nullptr) g_error_free(error);
        return why;
    }
    std::string why = errors != nullptr ? Trimmed(errors) : "";
    g_free(errors);
    if (g_spawn_check_wait_status(status, nullptr)) return "";
    return why.empty() ? "it failed" : why;
}

// As root the sandbox program hands the root's capabilities on to the page process. The browser
// thread, which starts the engine's processes, gives up all but those the sandbox itself needs to
// set up its namespaces: the page process keeps those three, never the others (files, devices,
// processes, modules). Capabilities are a thread's own: the rest of the client keeps its.
void NarrowRootCapabilities() {
    if (geteuid() != 0) return;
    constexpr int kKept[] = {CAP_SETPCAP, CAP_NET_ADMIN, CAP_SYS_ADMIN};
    for (int cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
        if (std::find(std::begin(kKept), std::end(kKept), cap) == std::end(kKept)) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    DebugOutput("Web view: run as root: the engine's processes keep only the capabilities the sandbox needs");
}

class GtkRuntime;

class GtkView final : public IWebView {
public:
    GtkView(GtkRuntime& runtime, int width, int height);
    ~GtkView() override;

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
    // The engine's side of the view comes with its first page: a panel that shows none keeps no
    // engine running.
    bool EnsureEngine();
    void OnBrowser(std::function<void(ViewState&)> fn);
    void Drain(Message& message);

    GtkRuntime& runtime_;
    int width_;
    int height_;
    bool shown_ = false;
    bool engine_ = false;
    std::shared_ptr<ViewState> state_ = std::make_shared<ViewState>();
    // The signal handlers' data: lives on the browser thread until the view is gone there.
    std::shared_ptr<ViewState>* signalState_ = new std::shared_ptr<ViewState>(state_);
    WebViewEvents events_;
    HiddenWindow hidden_;
};

// The browser thread lives from the first start to the process's end: the toolkit and the engine
// bind themselves to the thread they were first used on. What a stop ends is the web context, and
// with it the engine's page and network processes; the next start makes a new context there.
class GtkRuntime final : public IWebRuntime {
public:
    ~GtkRuntime() override {
        if (!thread_.joinable()) return;
        // The process ends: the engine's processes see their connection close and end with it.
        // The thread only stops its loop and stays: the engine's teardown at a thread's end can
        // wait for its own work queues for ever, and the process's end takes the thread anyway.
        std::unique_lock<std::mutex> lock(mutex_);
        if (!loopOver_) {
            Invoke([this] { g_main_loop_quit(mainLoop_); });
            ready_.wait_for(lock, std::chrono::seconds(5), [this] { return loopOver_; });
        }
        thread_.detach();
    }

    bool Available() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return !failed_;
    }

    void Prepare(const std::string& cacheFolder) override {
        std::lock_guard<std::mutex> lock(mutex_);
        prepared_ = cacheFolder;
    }

    bool Start(const std::string& cacheFolder) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (failed_) return false;
        // A stop still waiting for its time is called off.
        ++stopTicket_;
        if (running_) return true;
        std::string cache = cacheFolder.empty() ? prepared_ : cacheFolder;
        if (cache.empty()) cache = Paths::ProgramFolder() + "Cache";
        // The engine joins its folder names to the root with a separator of its own.
        if (cache.back() != '/') cache += '/';
        done_ = false;
        ok_ = false;
        if (!thread_.joinable())
            thread_ = std::thread([this, cache] { Run(cache); });
        else
            Invoke([this, cache] { OpenContext(cache); });
        if (!ready_.wait_for(lock, std::chrono::seconds(startSeconds.load()), [this] { return done_; })) {
            DebugOutput("Web view: the engine did not come up in time");
            failed_ = true;
            return false;
        }
        if (!ok_) failed_ = true;
        running_ = ok_;
        return ok_;
    }

    // The engine starts with the first page a view loads.
    std::unique_ptr<IWebView> CreateView(int width, int height) override {
        if (!Available()) return nullptr;
        return std::make_unique<GtkView>(*this, width, height);
    }

    void Stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        StopLater();
    }

    // A view's page holds the engine; the last one to go lets it stop after the linger time.
    bool Acquire() {
        if (!Start("")) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        ++pageViews_;
        ++stopTicket_;
        return true;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pageViews_ == 0) StopLater();
    }

    WebKitWebContext* WebContext() const { return webContext_; }

private:
    // Under the mutex. The processes end once no page has come for the linger time; a page before
    // then keeps them.
    void StopLater() {
        if (!running_ || pageViews_ > 0) return;
        const uint64_t ticket = ++stopTicket_;
        const int seconds = lingerSeconds.load();
        // After every request of the views already gone: the browser thread runs them in order.
        Invoke([this, ticket, seconds] {
            if (seconds <= 0) {
                StopIfStill(ticket);
                return;
            }
            struct Pending {
                GtkRuntime* self;
                uint64_t ticket;
            };
            g_timeout_add_seconds_full(
                G_PRIORITY_DEFAULT, guint(seconds),
                [](gpointer data) -> gboolean {
                    const auto* pending = static_cast<Pending*>(data);
                    pending->self->StopIfStill(pending->ticket);
                    return G_SOURCE_REMOVE;
                },
                new Pending{this, ticket}, [](gpointer data) { delete static_cast<Pending*>(data); });
        });
    }

    // Browser thread: the stop goes ahead unless a start came after it.
    void StopIfStill(uint64_t ticket) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (ticket != stopTicket_ || !running_ || pageViews_ > 0) return;
            running_ = false;
        }
        CloseContext();
    }

    void Finish(bool ok) {
        std::lock_guard<std::mutex> lock(mutex_);
        ok_ = ok;
        done_ = true;
        ready_.notify_all();
    }

    void Run(const std::string& cache) {
        // The thread owns the default context for its whole life.
        g_main_context_acquire(nullptr);
        // The toolkit keeps the process's locale and speaks X only: the client's windows are X
        // windows and its text is not the toolkit's.
        gtk_disable_setlocale();
        gdk_set_allowed_backends("x11");
        const bool display = gtk_init_check(nullptr, nullptr);
        // The toolkit's X error handler ends the process on an error of its display; the
        // program's reports it and goes on (the toolkit's error traps still put theirs in while
        // they last).
        InstallXErrorHandler();
        if (!display) {
            DebugOutput("Web view: no X display for the engine's pages");
            {
                std::lock_guard<std::mutex> lock(mutex_);
                loopOver_ = true;
            }
            Finish(false);
            return;
        }
        NarrowRootCapabilities();
        const std::string refusal = SandboxRefusal();
        sandboxed_ = refusal.empty();
        if (!sandboxed_)
            DebugOutput("Web view: the page process runs without its sandbox, which cannot start here: " + refusal);
        DebugOutput("Web view: engine " + std::to_string(webkit_get_major_version()) + "." +
                    std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version()) +
                    (sandboxed_ ? ", page process sandboxed" : ""));
        mainLoop_ = g_main_loop_new(nullptr, FALSE);
        OpenContext(cache);
        g_main_loop_run(mainLoop_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loopOver_ = true;
            ready_.notify_all();
        }
        for (;;) pause();
    }

    // Browser thread.
    void OpenContext(const std::string& cache) {
        const std::string data = cache + "data";
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        webContext_ = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        if (sandboxed_) {
            webkit_web_context_set_sandbox_enabled(webContext_, TRUE);
            // The program folder's own pages, read only.
            std::string folder = Paths::ProgramFolder();
            if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            webkit_web_context_add_path_to_sandbox(webContext_, folder.c_str(), TRUE);
        }
        const gchar* languages[] = {"zh-CN", nullptr};
        webkit_web_context_set_preferred_languages(webContext_, languages);
        Finish(true);
    }

    // Browser thread: the last references of the context go, and its processes with them.
    void CloseContext() {
        if (webContext_ != nullptr) {
            g_object_unref(webContext_);
            webContext_ = nullptr;
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    // A context is up (or coming up) for views.
    bool running_ = false;
    // The engine could not start: it stays unavailable.
    bool failed_ = false;
    bool done_ = false;
    bool ok_ = false;
    // The browser thread's loop has ended (the process is ending, or the toolkit never started).
    bool loopOver_ = false;
    // Each start and stop takes the next: a pending stop goes ahead only while it holds the last.
    uint64_t stopTicket_ = 0;
    // Views with a page (loop thread's count).
    int pageViews_ = 0;
    std::string prepared_;
    std::thread thread_;
    // Browser thread only.
    bool sandboxed_ = false;
    GMainLoop* mainLoop_ = nullptr;
    WebKitWebContext* webContext_ = nullptr;
};

GtkView::GtkView(GtkRuntime& runtime, int width, int height)
    : runtime_(runtime), width_(std::max(width, 1)), height_(std::max(height, 1)),
      hidden_([this](Message& message) { Drain(message); }) {
    state_->loop = &hidden_.Loop();
    state_->handle = hidden_.Handle();
}

bool GtkView::EnsureEngine() {
    if (engine_) return true;
    if (!runtime_.Acquire()) return false;
    engine_ = true;
    GtkRuntime& runtime = runtime_;
    const int w = width_, h = height_;
    const bool shown = shown_;
    // The context is read where it lives: on the browser thread.
    OnBrowser([&runtime, w, h, shown, data = signalState_](ViewState& s) {
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
        // Pictures come as snapshots of the page process's own drawing: the off-screen window
        // needs no GL of its own.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        s.view = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", runtime.WebContext(), "settings", settings, nullptr));
        g_object_unref(settings);
        s.cancel = g_cancellable_new();
        s.window = gtk_offscreen_window_new();
        gtk_widget_set_size_request(GTK_WIDGET(s.view), w, h);
        gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
        gtk_widget_show(GTK_WIDGET(s.view));
        g_signal_connect_after(s.view, "draw", G_CALLBACK(OnDraw), data);
        g_signal_connect(s.view, "decide-policy", G_CALLBACK(OnDecidePolicy), data);
        g_signal_connect(s.view, "create", G_CALLBACK(OnCreate), data);
        g_signal_connect(s.view, "load-changed", G_CALLBACK(OnLoadChanged), data);
        g_signal_connect(s.view, "load-failed", G_CALLBACK(OnLoadFailed), data);
        g_signal_connect(s.view, "close", G_CALLBACK(OnClose), data);
        g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(OnTerminated), data);
        if (shown) gtk_widget_show(s.window);
    });
    return true;
}

GtkView::~GtkView() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->loop = nullptr;
        state_->events.clear();
    }
    if (!engine_) {
        delete signalState_;
        return;
    }
    OnBrowser([data = signalState_](ViewState& s) {
        g_signal_handlers_disconnect_by_data(s.view, data);
        g_cancellable_cancel(s.cancel);
        g_object_unref(s.cancel);
        s.cancel = nullptr;
        // The window frees the view with it.
        gtk_widget_destroy(s.window);
        s.window = nullptr;
        s.view = nullptr;
        s.destroyed = true;
        delete data;
    });
    // After the view's end on the browser thread: a stop runs after it there.
    runtime_.Release();
}

void GtkView::OnBrowser(std::function<void(ViewState&)> fn) {
    if (!engine_) return;
    // The state lives until the browser thread has run every request made for it.
    Invoke([state = state_, fn = std::move(fn)] {
        if (!state->destroyed) fn(*state);
    });
}

void GtkView::Drain(Message& message) {
    if (message.Msg != WM_USER) return;
    std::deque<std::function<void(WebViewEvents&)>> events;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        events.swap(state_->events);
    }
    // A handler may free the view: what is left then is dropped with it.
    const std::weak_ptr<ViewState> alive = state_;
    for (auto& event : events) {
        if (alive.expired()) return;
        event(events_);
    }
}

void GtkView::Load(const std::string& address) {
    if (!engine_ && Trimmed(address).empty()) return;
    if (!EnsureEngine()) {
        state_->Post([](WebViewEvents& e) {
            if (e.loadFailed) e.loadFailed(-1, "The web engine cannot start");
        });
        return;
    }
    OnBrowser([address](ViewState& s) { webkit_web_view_load_uri(s.view, address.c_str()); });
}

void GtkView::RunScript(const std::string& script) {
    OnBrowser([script](ViewState& s) {
        webkit_web_view_evaluate_javascript(s.view, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    });
}

void GtkView::Resize(int width, int height) {
    const int w = width_ = std::max(width, 1), h = height_ = std::max(height, 1);
    OnBrowser([w, h](ViewState& s) {
        gtk_widget_set_size_request(GTK_WIDGET(s.view), w, h);
        gtk_window_resize(GTK_WINDOW(s.window), w, h);
    });
}

namespace {

// An event of the toolkit aimed at the page's own window, from the default seat's device.
GdkEvent* NewEvent(ViewState& s, GdkEventType type, bool keyboard) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(s.view));
    if (target == nullptr) return nullptr;
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(target));
    event->any.send_event = TRUE;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
    if (seat != nullptr)
        gdk_event_set_device(event, keyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
    return event;
}

guint32 Now() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

// Straight to the widget: the toolkit's own dispatch would grab the pointer on the X server for a
// press, which an off-screen window cannot take. Keys go to the window, which hands them to its
// focus widget through the input method, as a key from the X server.
void Deliver(GtkWidget* widget, GdkEvent* event) {
    if (event == nullptr) return;
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

void Pointer(ViewState& s, GdkEventType type, int x, int y, guint button) {
    GdkEvent* event = NewEvent(s, type, false);
    if (event == nullptr) return;
    if (type == GDK_MOTION_NOTIFY) {
        event->motion.time = Now();
        event->motion.x = x;
        event->motion.y = y;
        event->motion.x_root = x;
        event->motion.y_root = y;
        event->motion.state = button != 0 ? GDK_BUTTON1_MASK : 0;
    } else {
        event->button.time = Now();
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = x;
        event->button.y_root = y;
        event->button.button = button;
    }
    Deliver(GTK_WIDGET(s.view), event);
}

// The offscreen window never gets the focus from a window manager: it is handed over.
void Focus(ViewState& s) {
    if (gtk_widget_has_focus(GTK_WIDGET(s.view)) && gtk_window_is_active(GTK_WINDOW(s.window))) return;
    GdkWindow* target = gtk_widget_get_window(s.window);
    if (target == nullptr) return;
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(target));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = TRUE;
    gtk_widget_send_focus_change(s.window, event);
    gdk_event_free(event);
    gtk_widget_grab_focus(GTK_WIDGET(s.view));
}

void KeyEvent(ViewState& s, guint keyval, bool pressed) {
    Focus(s);
    GdkEvent* event = NewEvent(s, pressed ? GDK_KEY_PRESS : GDK_KEY_RELEASE, true);
    if (event == nullptr) return;
    // The key's hardware code where the keyboard has one: the engine tells keys apart by it.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(event->key.window)), keyval,
                                          &keys, &count) &&
        count > 0)
        event->key.hardware_keycode = guint16(keys[0].keycode);
    g_free(keys);
    event->key.time = Now();
    event->key.keyval = keyval;
    // The toolkit frees the event's text with it.
    const gunichar character = gdk_keyval_to_unicode(keyval);
    gchar text[8] = {};
    if (character >= 0x20) g_unichar_to_utf8(character, text);
    event->key.string = g_strdup(text);
    event->key.length = gint(std::strlen(text));
    Deliver(s.window, event);
}

}  // namespace

void GtkView::Show() {
    shown_ = true;
    OnBrowser([](ViewState& s) {
        gtk_widget_show(s.window);
        s.damaged = true;
    });
}

void GtkView::Hide() {
    shown_ = false;
    OnBrowser([](ViewState& s) { gtk_widget_hide(s.window); });
}

void GtkView::PointerMove(int x, int y) {
    OnBrowser([x, y](ViewState& s) { Pointer(s, GDK_MOTION_NOTIFY, x, y, 0); });
}

void GtkView::PointerButton(int x, int y, int button, bool pressed) {
    OnBrowser([x, y, button, pressed](ViewState& s) {
        if (pressed) Focus(s);
        Pointer(s, pressed ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE, x, y, guint(button));
    });
}

void GtkView::Wheel(int x, int y, int delta) {
    if (delta == 0) return;
    OnBrowser([x, y, delta](ViewState& s) {
        GdkEvent* event = NewEvent(s, GDK_SCROLL, false);
        if (event == nullptr) return;
        event->scroll.time = Now();
        event->scroll.x = x;
        event->scroll.y = y;
        event->scroll.x_root = x;
        event->scroll.y_root = y;
        // One notch is 120 of the client's units; away from the player scrolls up.
        event->scroll.direction = GDK_SCROLL_SMOOTH;
        event->scroll.delta_y = -double(delta) / 120.0;
        Deliver(GTK_WIDGET(s.view), event);
    });
}

void GtkView::Key(int virtualKey, bool pressed) {
    const guint keyval = KeyValue(virtualKey);
    if (keyval == 0) return;
    OnBrowser([keyval, pressed](ViewState& s) { KeyEvent(s, keyval, pressed); });
}

void GtkView::Text(const std::string& utf8) {
    std::vector<guint> keyvals;
    for (size_t at = 0; at < utf8.size();) keyvals.push_back(gdk_unicode_to_keyval(NextCodePoint(utf8, at)));
    OnBrowser([keyvals](ViewState& s) {
        for (const guint keyval : keyvals)
            for (const bool pressed : {true, false}) KeyEvent(s, keyval, pressed);
    });
}

bool GtkView::CopyFrame(uint32_t* rows, int stride, int width, int height) {
    bool copied = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->hasFrame) return false;
        for (int y = 0; y < std::min(height, state_->frameHeight); ++y)
            std::memcpy(rows + size_t(y) * size_t(stride), state_->pixels.data() + size_t(y) * state_->frameWidth,
                        size_t(std::min(width, state_->frameWidth)) * 4);
        copied = std::exchange(state_->uncopied, false);
    }
    // The next frame comes at the host's paint pace, not as fast as the page can draw.
    if (copied) Invoke([state = state_] { RequestSnapshot(state); });
    return true;
}

}  // namespace

bool GtkWebBuiltIn() { return true; }

IWebRuntime& GtkWebRuntime() {
    static GtkRuntime runtime;
    return runtime;
}

}  // namespace morvek::platform

#else

namespace morvek::platform {
namespace {

class NoGtkRuntime final : public IWebRuntime {
public:
    bool Available() override { return false; }
    void Prepare(const std::string&) override {}
    bool Start(const std::string&) override { return false; }
    std::unique_ptr<IWebView> CreateView(int, int) override { return nullptr; }
};

}  // namespace

bool GtkWebBuiltIn() { return false; }

IWebRuntime& GtkWebRuntime() {
    static NoGtkRuntime none;
    return none;
}

}  // namespace morvek::platform

#endif

namespace morvek::platform {

void SetGtkWebStartSeconds(int seconds) { startSeconds.store(seconds); }

void SetGtkWebLingerSeconds(int seconds) { lingerSeconds.store(seconds); }

void SetGtkWebSandboxProgram(const std::string& path) {
    std::lock_guard<std::mutex> lock(sandboxMutex);
    sandboxProgram = path;
}

}  // namespace morvek::platform
