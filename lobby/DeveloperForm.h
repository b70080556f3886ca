#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/Window.h"
#include "sprites/MessageBox.h"

// The developer forms: small windows of their own drawn in the desktop's colours, holding push
// buttons, labels, edits, check boxes and a memo. The mouse and the keyboard reach them through a
// sprite screen like the login dialog's.
namespace morvek {

class AbstractScreen;
class AbstractSprite;
class VGameBase;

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

// A memo holds a whole message log: it is given the room of the largest log the form loads.
constexpr int32_t kDeveloperMemoChars = int32_t{1} << 28;

class TDeveloperForm {
public:
    enum class Kind { Button, Label, Edit, CheckBox, Memo };
    struct Control {
        std::string Name;
        Kind Type = Kind::Button;
        // A button's, label's or check box's caption; the first text of an edit or memo.
        std::string Caption;
        TRect Bounds;
        // A button's click; a check box's toggle (with its new state in Checked).
        std::function<void()> OnClick{};
        // An edit's or memo's text after the user changed it.
        std::function<void(const std::string& text)> OnEdit{};
        bool Checked = false;
        AbstractSprite* Sprite = nullptr;
    };

    // Runs on the message boxes' host (its loop, clock and frame timer).
    TDeveloperForm(std::string caption, int32_t width, int32_t height);
    virtual ~TDeveloperForm();
    TDeveloperForm(const TDeveloperForm&) = delete;
    TDeveloperForm& operator=(const TDeveloperForm&) = delete;

    const std::string& Caption() const { return caption_; }
    const std::vector<Control>& Controls() const { return controls_; }
    const Control* Find(const std::string& name) const;
    // Clicks the named button or check box as the mouse would; false when there is none.
    bool Click(const std::string& name);
    // What an edit or memo shows; setting it from code does not run its OnEdit.
    std::string ControlText(const std::string& name) const;
    void SetControlText(const std::string& name, const std::string& text);
    bool ControlChecked(const std::string& name) const;

    platform::Window& Window() { return *window_; }
    VGameBase& Game() { return *game_; }

    // Shows the form centred and runs a nested loop until Close.
    void ShowModal();
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // Called once the form is shown, before its loop runs (tests drive and close forms here).
    static void SetShownHook(std::function<void(TDeveloperForm&)> hook);

protected:
    // Creates the control's sprite; controls join the Tab order in the order they are added.
    void AddControl(Control control);

private:
    Control* ControlOf(const AbstractSprite* sprite);
    void SpriteClick(AbstractSprite* sender);
    void EditChange(AbstractSprite* sender);

    std::string caption_;
    TMessageBoxHost host_;
    std::vector<Control> controls_;
    std::unique_ptr<platform::Window> window_;
    std::unique_ptr<AbstractScreen> screen_;
    std::unique_ptr<VGameBase> game_;
    AbstractSprite* face_ = nullptr;
    bool settingText_ = false;
    bool closed_ = false;
};

}  // namespace morvek
