/*
 * Binds a window to a message loop, refusing a null loop, and destroys it through that same loop.
 */
#include "platform/HiddenWindow.h"

#include <stdexcept>

namespace morvek::platform {
namespace {

MessageLoop* RequireLoop(MessageLoop* loop) {
    if (!loop) throw std::logic_error("HiddenWindow: no message loop on this thread");
    return loop;
}

}  // namespace

// loop_ is declared before handle_, so the loop is checked before CreateWindow is called on it.
HiddenWindow::HiddenWindow(WindowProcedure procedure, MessageLoop* loop)
    : loop_(RequireLoop(loop)), handle_(loop_->CreateWindow(std::move(procedure))) {}

HiddenWindow::~HiddenWindow() { loop_->DestroyWindow(handle_); }

}  // namespace morvek::platform
