#pragma once

// A null window under a window manager's double: a frame of given thicknesses lies around the
// client while the window has a border, and the manager moves the window on its own (a drag of the
// frame). As a real manager does, it keeps the frame's corner where it is when the border comes or
// goes, which moves the client area; ClientOrigin says where the client area is, Left and Top what
// was asked.
#include <memory>

#include "platform/Window.h"

namespace morvek::test {

class ManagedNullWindow : public platform::NullWindow {
public:
    using NullWindow::NullWindow;

    // From now on the frame has these thicknesses (Left, Top, Right, Bottom).
    void SetWindowManagerFrame(const TRect& extents) { frame_ = extents; }
    // The manager moved the window: the client area's new corner.
    void MoveByWindowManager(int32_t clientLeft, int32_t clientTop) { origin_ = TPoint{clientLeft, clientTop}; }

    void SetPosition(int32_t left, int32_t top) override {
        NullWindow::SetPosition(left, top);
        origin_ = TPoint{left, top};
    }
    TPoint ClientOrigin() override { return origin_; }
    TRect FrameExtents() override { return Borderless() ? TRect{} : frame_; }
    void SetBorderless(bool value) override {
        const TRect before = FrameExtents();
        NullWindow::SetBorderless(value);
        KeepFrameCorner(before);
    }
    void SetSingleBorder() override {
        const TRect before = FrameExtents();
        NullWindow::SetSingleBorder();
        KeepFrameCorner(before);
    }
    void SetResizable(bool value) override {
        const TRect before = FrameExtents();
        NullWindow::SetResizable(value);
        KeepFrameCorner(before);
    }

private:
    void KeepFrameCorner(const TRect& before) {
        const TRect after = FrameExtents();
        origin_ = TPoint{origin_.X - before.Left + after.Left, origin_.Y - before.Top + after.Top};
    }

    TRect frame_;
    TPoint origin_;
};

// While it lives, the null backend's form windows are managed ones.
class ScopedManagedNullWindows {
public:
    ScopedManagedNullWindows()
        : previous_(
              platform::SetNullWindowMaker([](platform::MessageLoop& loop, const platform::FormWindowStyle& style) {
                  return std::make_unique<ManagedNullWindow>(loop, style);
              })) {}
    ~ScopedManagedNullWindows() { platform::SetNullWindowMaker(previous_); }
    ScopedManagedNullWindows(const ScopedManagedNullWindows&) = delete;
    ScopedManagedNullWindows& operator=(const ScopedManagedNullWindows&) = delete;

private:
    platform::NullWindowMaker previous_;
};

}  // namespace morvek::test
