#include "platform/NativeGeometry.h"

#include <algorithm>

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

// The first COUNT 32-bit values of a window's property of the given type; false where it is not set.
bool ReadProperty(Display* display, ::Window window, const char* name, Atom type, unsigned long count, long* values) {
    const Atom property = XInternAtom(display, name, True);
    if (property == 0) return false;
    Atom actualType = 0;
    int format = 0;
    unsigned long found = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, 0, static_cast<long>(count), False, type,
                                         &actualType, &format, &found, &after, &data) == Success;
    const bool whole = read && data != nullptr && actualType == type && format == 32 && found == count;
    if (whole) std::copy_n(reinterpret_cast<const long*>(data), count, values);
    if (data != nullptr) XFree(data);
    return whole;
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

bool QueryFrameExtents(void* sdlWindow, int& left, int& top, int& right, int& bottom) {
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11WindowOf(sdlWindow, display, window)) return false;
    long values[4] = {};
    if (!ReadProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, values)) return false;
    left = static_cast<int>(values[0]);
    right = static_cast<int>(values[1]);
    top = static_cast<int>(values[2]);
    bottom = static_cast<int>(values[3]);
    return true;
}

bool WindowManagerRuns(void* sdlWindow) {
    Display* display = nullptr;
    ::Window window = 0;
    if (!X11WindowOf(sdlWindow, display, window)) return true;
    long checkWindow = 0;
    return ReadProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1, &checkWindow);
}

}  // namespace morvek::platform
