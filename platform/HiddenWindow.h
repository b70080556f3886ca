#pragma once

#include <cstdint>

#include "platform/MessageLoop.h"

namespace morvek::platform {

// A window that receives only what is posted or sent to it, bound to the current loop. Made and
// destroyed on the loop thread; its end drops its queued messages and timers at once.
class HiddenWindow {
public:
    explicit HiddenWindow(WindowProcedure procedure, MessageLoop* loop = MessageLoop::Current());
    ~HiddenWindow();
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    WindowHandle Handle() const { return handle_; }
    MessageLoop& Loop() const { return *loop_; }

    bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
        return loop_->PostMessage(handle_, msg, wParam, lParam);
    }
    intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
        return loop_->SendMessage(handle_, msg, wParam, lParam);
    }
    bool SetTimer(uintptr_t id, uint32_t intervalMs) const { return loop_->SetTimer(handle_, id, intervalMs); }
    bool KillTimer(uintptr_t id) const { return loop_->KillTimer(handle_, id); }

private:
    MessageLoop* loop_;
    WindowHandle handle_;
};

}  // namespace morvek::platform
