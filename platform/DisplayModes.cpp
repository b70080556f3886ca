#include "platform/DisplayModes.h"

#include <stdexcept>

namespace morvek::platform {

bool RecordingDisplayModes::Mode(int32_t index, DisplayMode& mode) {
    ++EnumerationCount;
    if (index < 0 || static_cast<size_t>(index) >= Modes.size()) return false;
    mode = Modes[static_cast<size_t>(index)];
    return true;
}

DisplayMode RecordingDisplayModes::Desktop() { return DesktopMode; }

bool RecordingDisplayModes::EnterFullScreen(Window&, int32_t width, int32_t height, int32_t bitsPerPixel) {
    Calls.push_back("Enter " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                    std::to_string(bitsPerPixel));
    if (ThrowOnEnter) throw std::runtime_error("display mode switch failed");
    if (FailEnterCount != 0) {
        if (FailEnterCount > 0) --FailEnterCount;
        return false;
    }
    FullScreen = true;
    return true;
}

void RecordingDisplayModes::LeaveFullScreen(Window&) {
    Calls.push_back("Leave");
    if (ThrowOnLeave) throw std::runtime_error("display mode restore failed");
    FullScreen = false;
}

bool RecordingDisplayModes::SetMode(const DisplayMode& mode) {
    Calls.push_back("SetMode " + std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "x" +
                    std::to_string(mode.BitsPerPixel) + "@" + std::to_string(mode.Refresh));
    return !FailSetMode;
}

}  // namespace morvek::platform
