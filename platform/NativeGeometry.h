#pragma once

// What the window system itself says of an SDL window's place and of the display. SDL keeps its own
// idea of both, which a full-screen request the window system did not grant leaves wrong.
namespace morvek::platform {

struct NativeGeometry {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int DisplayWidth = 0;
    int DisplayHeight = 0;
};

// The window's real rectangle on the display and the display's size; false where the window system
// cannot be asked (not X11).
bool QueryNativeGeometry(void* sdlWindow, NativeGeometry& geometry);
// The window manager's frame around the window (_NET_FRAME_EXTENTS: left, right, top, bottom), as
// the window manager set it when it framed the window; false without one or where it cannot be asked.
bool QueryFrameExtents(void* sdlWindow, int& left, int& top, int& right, int& bottom);
// Whether a window manager runs on the window's display (_NET_SUPPORTING_WM_CHECK); true where it
// cannot be asked (not X11), where the window system has its own.
bool WindowManagerRuns(void* sdlWindow);

}  // namespace morvek::platform
