#include "lobby/DeveloperForm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/MessageLoop.h"
#include "platform/WindowMessages.h"

namespace morvek {
namespace {

// -1: no override.
int& GateOverride() {
    static int value = -1;
    return value;
}

std::function<void(TDeveloperForm&)>& ShownHook() {
    static std::function<void(TDeveloperForm&)> hook;
    return hook;
}

platform::MessageLoop& FormLoop() {
    platform::MessageLoop* loop = platform::MessageLoop::Current();
    if (loop == nullptr) {
        static platform::MessageLoop fallback;
        loop = &fallback;
    }
    return *loop;
}

}  // namespace

bool DeveloperFormsEnabled() {
    if (GateOverride() >= 0) return GateOverride() == 1;
#ifdef MORVEK_DEVELOPER_FORMS
    return true;
#else
    static const bool fromEnvironment = [] {
        const char* value = std::getenv("MORVEK_DEVELOPER_FORMS");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return fromEnvironment;
#endif
}

ScopedDeveloperFormsGate::ScopedDeveloperFormsGate(bool enabled) : previous_(GateOverride()) {
    GateOverride() = enabled ? 1 : 0;
}

ScopedDeveloperFormsGate::~ScopedDeveloperFormsGate() { GateOverride() = previous_; }

TDeveloperForm::TDeveloperForm(std::string caption, int32_t width, int32_t height)
    : caption_(std::move(caption)), window_(platform::CreateFormWindow(FormLoop())) {
    window_->SetCaption(caption_);
    window_->SetClientSize(width, height);
    window_->SetClient([this](platform::Message& message) { Procedure(message); });
}

TDeveloperForm::~TDeveloperForm() { window_->SetClient({}); }

const TDeveloperForm::Control* TDeveloperForm::Find(const std::string& name) const {
    const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) { return c.Name == name; });
    return it == controls_.end() ? nullptr : &*it;
}

bool TDeveloperForm::Click(const std::string& name) {
    const Control* control = Find(name);
    if (control == nullptr || !control->OnClick) return false;
    const auto onClick = control->OnClick;  // the handler may change the controls
    onClick();
    return true;
}

void TDeveloperForm::Procedure(platform::Message& message) {
    if (message.Msg == platform::WM_CLOSE) {
        closed_ = true;
        return;
    }
    if (message.Msg != platform::WM_LBUTTONDOWN) return;
    const TPoint point{platform::MouseX(message.LParam), platform::MouseY(message.LParam)};
    for (const Control& control : controls_) {
        if (control.OnClick && point.X >= control.Bounds.Left && point.X < control.Bounds.Right &&
            point.Y >= control.Bounds.Top && point.Y < control.Bounds.Bottom) {
            Click(control.Name);
            return;
        }
    }
}

void TDeveloperForm::ShowModal() {
    const platform::DisplayExtent display = platform::DisplaySize();
    window_->SetPosition(std::max(0, (display.Width - window_->ClientWidth()) / 2),
                         std::max(0, (display.Height - window_->ClientHeight()) / 2));
    window_->Show();
    window_->BeginModal();
    if (ShownHook()) ShownHook()(*this);
    if (!closed_) window_->Loop().RunModal([this] { return closed_; });
    window_->EndModal();
}

void TDeveloperForm::SetShownHook(std::function<void(TDeveloperForm&)> hook) { ShownHook() = std::move(hook); }

}  // namespace morvek
