#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/Window.h"

// The developer forms: plain windows of the window service holding buttons, edits, a check box
// and a memo as rectangles with their captions. A left click on a button runs it.
namespace morvek {

// True with the build option MORVEK_DEVELOPER_FORMS or the environment variable
// MORVEK_DEVELOPER_FORMS=1 (read once).
bool DeveloperFormsEnabled();

// Forces the gate while it lives (tests).
class ScopedDeveloperFormsGate {
public:
    explicit ScopedDeveloperFormsGate(bool enabled);
    ~ScopedDeveloperFormsGate();
    ScopedDeveloperFormsGate(const ScopedDeveloperFormsGate&) = delete;
    ScopedDeveloperFormsGate& operator=(const ScopedDeveloperFormsGate&) = delete;

private:
    int previous_;
};

class TDeveloperForm {
public:
    enum class Kind { Button, Label, Edit, CheckBox, Memo };
    struct Control {
        std::string Name;
        Kind Type = Kind::Button;
        std::string Caption;
        TRect Bounds;
        std::function<void()> OnClick;
    };

    TDeveloperForm(std::string caption, int32_t width, int32_t height);
    virtual ~TDeveloperForm();
    TDeveloperForm(const TDeveloperForm&) = delete;
    TDeveloperForm& operator=(const TDeveloperForm&) = delete;

    const std::string& Caption() const { return caption_; }
    const std::vector<Control>& Controls() const { return controls_; }
    const Control* Find(const std::string& name) const;
    // Runs the named button as a click would; false when there is none.
    bool Click(const std::string& name);
    platform::Window& Window() { return *window_; }

    // Shows the form centred and runs a nested loop until Close.
    void ShowModal();
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // Called once the form is shown, before its loop runs (tests drive and close forms here).
    static void SetShownHook(std::function<void(TDeveloperForm&)> hook);

protected:
    void AddControl(Control control) { controls_.push_back(std::move(control)); }

private:
    void Procedure(platform::Message& message);

    std::string caption_;
    std::vector<Control> controls_;
    std::unique_ptr<platform::Window> window_;
    bool closed_ = false;
};

}  // namespace morvek
