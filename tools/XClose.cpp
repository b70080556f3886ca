// morvek_xclose <window id>
//
// Asks a top-level window of the X display in DISPLAY to close, as a window manager's close box
// does: a WM_DELETE_WINDOW message of the WM_PROTOCOLS it named. scripts/desktop-runs closes the
// client's windows with it on a display without a window manager. Status 0 when the message was
// sent, 1 when the window does not take it, 2 for a bad call or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

bool TakesDeleteWindow(Display* display, ::Window window, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
    bool takes = false;
    for (int i = 0; i < count; ++i) takes = takes || protocols[i] == deleteWindow;
    XFree(protocols);
    return takes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvek_xclose <window id>\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0) {
        std::fprintf(stderr, "morvek_xclose: not a window id: %s\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "morvek_xclose: cannot open the display\n");
        return 2;
    }
    // A window gone meanwhile is one that does not take the message.
    XSetErrorHandler(&IgnoreErrors);
    const ::Window window = static_cast<::Window>(id);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    int status = 1;
    if (TakesDeleteWindow(display, window, deleteWindow)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        if (XSendEvent(display, window, False, NoEventMask, &event) != 0) status = 0;
        XSync(display, False);
    }
    if (status != 0) std::fprintf(stderr, "morvek_xclose: window %s takes no close request\n", argv[1]);
    XCloseDisplay(display);
    return status;
}
