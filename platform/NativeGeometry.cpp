#include "platform/NativeGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>

// Last: Xlib's macros (None, Bool, Status) would break other headers.
#include <X11/Xlib.h>
// After Xlib: its atoms are of Xlib's Atom type.
#include <X11/Xatom.h>

namespace morvek::platform {

namespace {

// The X display and window behind an SDL window, or false where it is not an X11 window.
bool X11WindowOf(void* sdlWindow, Display*& display, ::Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return true;
}

}  // namespace

bool QueryNativeGeometry(void* sdlWindow, NativeGeometry& geometry) {
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11WindowOf(sdlWindow, display, window)) return false;
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
    XWindowAttributes root{};
    if (XGetWindowAttributes(display, attributes.root, &root) == 0) return false;
    int left = 0, top = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &left, &top, &child)) return false;
    geometry = NativeGeometry{left, top, attributes.width, attributes.height, root.width, root.height};
    return true;
}

bool QueryClientOrigin(void* sdlWindow, int& left, int& top) {
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11WindowOf(sdlWindow, display, window)) return false;
    ::Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child) != 0;
}

bool QueryFrameExtents(void* sdlWindow, int& left, int& top, int& right, int& bottom) {
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11WindowOf(sdlWindow, display, window)) return false;
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", True);
    if (extents == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
        Success)
        return false;
    const bool found = data != nullptr && type == XA_CARDINAL && format == 32 && count == 4;
    if (found) {
        const auto* values = reinterpret_cast<const long*>(data);
        left = static_cast<int>(values[0]);
        right = static_cast<int>(values[1]);
        top = static_cast<int>(values[2]);
        bottom = static_cast<int>(values[3]);
    }
    if (data != nullptr) XFree(data);
    return found;
}

bool WindowManagerRuns(void* sdlWindow) {
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11WindowOf(sdlWindow, display, window)) return true;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &count, &after, &data) == Success;
    const bool found = read && data != nullptr && type == XA_WINDOW && format == 32 && count == 1;
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace morvek::platform
