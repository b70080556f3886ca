#include "platform/NativeGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>

// Last: Xlib's macros (None, Bool, Status) would break other headers.
#include <X11/Xlib.h>

namespace morvek::platform {

bool QueryNativeGeometry(void* sdlWindow, NativeGeometry& geometry) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    const ::Window window = info.info.x11.window;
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
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow == nullptr || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* display = info.info.x11.display;
    ::Window child = 0;
    return XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &left, &top,
                                 &child) != 0;
}

}  // namespace morvek::platform
