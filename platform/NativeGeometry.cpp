#include "platform/NativeGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>

// Last: Xlib's macros (None, Bool, Status) would break other headers.
#include <X11/Xlib.h>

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

}  // namespace morvek::platform
