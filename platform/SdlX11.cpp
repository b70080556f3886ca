#include "platform/SdlX11.h"

#include "platform/DebugOutput.h"
#include "platform/Replaceable.h"

// Xlib's macros (None, Bool, Status) would break the headers of the program: no header of ours
// after these.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace morvek::platform {
namespace {

// Bounds the memory of windows already reported; beyond it gone windows are only counted.
constexpr size_t kMaxReportedWindows = 4096;

Replaceable<XErrorLog> errorLog;
std::atomic<uint64_t> goneWindowErrors{0};
std::atomic<uint64_t> otherErrors{0};
std::mutex reportedMutex;
std::set<unsigned long> reportedWindows;

std::string Hex(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// The error's and the request's names, from Xlib's own tables (no request goes to the server).
std::string Describe(Display* display, const XErrorEvent& error) {
    char name[128] = "";
    XGetErrorText(display, error.error_code, name, sizeof name);
    std::string text = std::string("X error ") + name + " (code " + std::to_string(error.error_code) + ") in request ";
    char request[128] = "";
    if (error.request_code < 128) {
        const std::string number = std::to_string(error.request_code);
        XGetErrorDatabaseText(display, "XRequest", number.c_str(), "", request, sizeof request);
    }
    text += request[0] != '\0' ? std::string(request)
                               : std::to_string(error.request_code) + "." + std::to_string(error.minor_code);
    return text + ", resource " + Hex(error.resourceid) + ", serial " + std::to_string(error.serial);
}

// Xlib calls it on the thread whose request failed, with the display unlocked; it must not make
// requests itself, and it returns so that the thread goes on.
int HandleXError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        ++goneWindowErrors;
        bool first = false;
        {
            std::lock_guard lock(reportedMutex);
            if (reportedWindows.size() < kMaxReportedWindows) first = reportedWindows.insert(error->resourceid).second;
        }
        if (first) DebugOutput(Describe(display, *error) + ": the window is gone, ignored");
        return 0;
    }
    ++otherErrors;
    const std::string line = Describe(display, *error);
    if (const auto log = errorLog.Get()) {
        try {
            (*log)(line);
            return 0;
        } catch (...) {
            // An error log that cannot be written leaves the debug output.
        }
    }
    DebugOutput(line);
    return 0;
}

}  // namespace

int XConnectionOf(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

void* XDisplayOf(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return info.info.x11.display;
}

int XEventsAlreadyQueued(void* display) {
    return display ? XEventsQueued(static_cast<Display*>(display), QueuedAlready) : 0;
}

void XFlushRequests(void* display) {
    if (display) XFlush(static_cast<Display*>(display));
}

void RaiseWithoutFocus(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

void RefuseFocus(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
    XWMHints none{};
    XWMHints* held = XGetWMHints(display, window);
    XWMHints* hints = held != nullptr ? held : &none;
    hints->flags |= InputHint;
    hints->input = False;
    XSetWMHints(display, window, hints);
    if (held != nullptr) XFree(held);
    // Without WM_TAKE_FOCUS a window manager does not ask the window to take the focus itself
    // (SDL would, as it answers that request by taking it).
    const Atom takeFocus = XInternAtom(display, "WM_TAKE_FOCUS", False);
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        std::vector<Atom> kept;
        for (int i = 0; i < count; ++i)
            if (protocols[i] != takeFocus) kept.push_back(protocols[i]);
        XSetWMProtocols(display, window, kept.data(), static_cast<int>(kept.size()));
        XFree(protocols);
    }
    const long zero = 0;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&zero), 1);
    XFlush(display);
}

void InstallXErrorHandler() { XSetErrorHandler(&HandleXError); }

bool XErrorHandlerInstalled() {
    const auto current = XSetErrorHandler(&HandleXError);
    if (current != &HandleXError) XSetErrorHandler(current);
    return current == &HandleXError;
}

XErrorLog SetXErrorLog(XErrorLog log) { return errorLog.Set(std::move(log)); }

XErrorCounts XErrorsSeen() { return XErrorCounts{goneWindowErrors.load(), otherErrors.load()}; }

}  // namespace morvek::platform
