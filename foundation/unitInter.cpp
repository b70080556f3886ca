/*
 * Gives every message object a hidden window whose callback runs Dispatch on the loop thread.
 * Dispatch calls the virtual WndProc and logs any std::exception instead of letting it leave the
 * message loop.
 */
#include "foundation/unitInter.h"

#include <exception>
#include <string>

#include "platform/DebugOutput.h"

namespace morvek {

// The window's callback captures this, and the window member is destroyed together with the object
// that owns it.
VMsgObject::VMsgObject() : window_([this](platform::Message& message) { Dispatch(message); }) {}

VMsgObject::~VMsgObject() = default;

bool VMsgObject::PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
    return window_.Post(msg, wParam, lParam);
}

bool VMsgObject::SetTimer(uintptr_t id, uint32_t intervalMs) const { return window_.SetTimer(id, intervalMs); }

bool VMsgObject::KillTimer(uintptr_t id) const { return window_.KillTimer(id); }

// Subclass handlers fall back to this for numbers they do not handle. Only Result is set, to 0.
void VMsgObject::WndProc(platform::Message& message) { message.Result = 0; }

void VMsgObject::Dispatch(platform::Message& message) {
    // A handler's error ends only its own message; other exception types reach the application.
    try {
        WndProc(message);
    } catch (const std::exception& e) {
        platform::DebugOutput("MsgObject Dispatch Error(" + std::to_string(message.Msg) + "):" + e.what());
    }
}

}  // namespace morvek
