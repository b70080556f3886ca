#pragma once

#include <cstdint>

#include "platform/HiddenWindow.h"
#include "platform/Message.h"

namespace morvek {

// Base of the objects that hand out interfaces but are owned and freed explicitly. Interfaces are
// abstract classes reached with dynamic_cast; nothing is counted.
class VObject {
public:
    virtual ~VObject() = default;
};

// An object with a hidden window: it posts messages to itself from any thread and handles them on
// the loop thread in WndProc.
class VMsgObject : public VObject {
public:
    VMsgObject();
    ~VMsgObject() override;

    // True when the message was queued.
    bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) const;
    // A window timer of this object's window (WM_TIMER, wParam = id); false when none was set.
    bool SetTimer(uintptr_t id, uint32_t intervalMs) const;
    bool KillTimer(uintptr_t id) const;
    platform::WindowHandle Handle() const { return window_.Handle(); }

protected:
    // Subclasses switch on the number and fall back to this, which answers 0.
    virtual void WndProc(platform::Message& message);

private:
    void Dispatch(platform::Message& message);

    platform::HiddenWindow window_;
};

}  // namespace morvek
