#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace morvek::platform {

// The SDL backend's direct use of X, where SDL's own does not serve.

// The descriptor of the X connection an SDL window belongs to; -1 for a window of another video
// driver. The window is an SDL_Window.
int XConnectionOf(void* sdlWindow);

// The X display (a Display*) an SDL window belongs to; null for a window of another video driver.
void* XDisplayOf(void* sdlWindow);
// Events Xlib has read already and not handed out (no request, no read); the display is a Display*.
int XEventsAlreadyQueued(void* display);
// Sends what Xlib has buffered (nothing when the buffer is empty).
void XFlushRequests(void* display);

// Puts the window (an SDL_Window) above its siblings without giving it the focus; nothing for a
// window of another video driver.
void RaiseWithoutFocus(void* sdlWindow);

// Makes the window (an SDL_Window, not yet shown) one a window manager never gives the keyboard
// focus, neither when it appears nor when it is clicked: an input hint of false, no offer to take
// the focus itself, a user time of 0 for its first showing. Nothing for another video driver.
void RefuseFocus(void* sdlWindow);

// The program's handling of X protocol errors. Xlib's own handler ends the process from whichever
// thread made the failing request; this one never ends it. An error about a window that is gone
// (BadWindow, BadDrawable) is expected while windows are destroyed: the first about each window
// is one debug-output line, the rest are only counted. Every other error is one error-log line.

// Installs the handler once X is in use (idempotent; the SDL backend does it when its video starts
// on X). Later handlers that SDL installs for a moment put it back when they are done.
void InstallXErrorHandler();
bool XErrorHandlerInstalled();

// Where the other errors go, one line each; an empty one restores the default (debug output).
// Returns the previous one. Called from the thread that made the request.
using XErrorLog = std::function<void(const std::string&)>;
XErrorLog SetXErrorLog(XErrorLog log);

struct XErrorCounts {
    uint64_t GoneWindow = 0;
    uint64_t Other = 0;
};
// Every error the handler took since the process started.
XErrorCounts XErrorsSeen();

}  // namespace morvek::platform
