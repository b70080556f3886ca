/*
 * Runs small developer-only tool forms, each in its own window, drawn by a sprite engine over a
 * button-face panel. The gate is decided first by a scoped override, then by a build flag, then by
 * an environment variable read once. AddControl turns each Control record into a sprite, registers
 * it for tab focus and focuses the first tab stop. Clicks and edits are routed back to their
 * record by sprite pointer, which updates Checked or Caption before calling the record's handler.
 * ShowModal centres the window and runs the loop until WM_CLOSE sets closed_.
 */
#include "lobby/DeveloperForm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/GamePublic.h"
#include "graphics/graphicFactoryInter.h"
#include "lobby/PlainControls.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/WindowMessages.h"
#include "sprites/EditSprite.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/UndoRedo.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

// -1: no override.
int& GateOverride() {
    // 0 and 1 force the gate off or on; ScopedDeveloperFormsGate sets them.
    static int value = -1;
    return value;
}

std::function<void(TDeveloperForm&)>& ShownHook() {
    // One process-wide hook, called by every ShowModal after the window turns modal, so code can
    // act on the shown form before the loop runs.
    static std::function<void(TDeveloperForm&)> hook;
    return hook;
}

TMessageBoxHost ResolvedHost() {
    TMessageBoxHost host = MessageBoxHost();
    // Each missing part of the host is filled in: the current message loop, else a process-wide
    // fallback loop, then the system clock and timer.
    if (host.Loop == nullptr) host.Loop = platform::MessageLoop::Current();
    if (host.Loop == nullptr) {
        static platform::MessageLoop fallback;
        host.Loop = &fallback;
    }
    if (host.Clock == nullptr) host.Clock = &platform::SystemClock();
    if (host.Timer == nullptr) host.Timer = &platform::SystemMultimediaTimer();
    return host;
}

// Snapshots of a memo's whole text are costly: a memo keeps few of them.
constexpr int32_t kMemoUndoDepth = 4;

}  // namespace

bool DeveloperFormsEnabled() {
    // An override wins over both the build flag and the environment.
    if (GateOverride() >= 0) return GateOverride() == 1;
#ifdef MORVEK_DEVELOPER_FORMS
    return true;
#else
    // Read on the first call only, so later changes to the variable go unseen; only the exact
    // value "1" enables the forms.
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
    : caption_(std::move(caption)), host_(ResolvedHost()), window_(platform::CreateFormWindow(*host_.Loop)) {
    window_->SetCaption(caption_);
    window_->SetClientSize(width, height);
    if (platform::Window* owner = DialogOwner(host_)) window_->SetOwner(owner);
    // The procedure only notes WM_CLOSE; ShowModal's loop polls closed_ to finish.
    window_->SetFormProcedure([this](platform::Message& message) {
        if (message.Msg == platform::WM_CLOSE) closed_ = true;
    });
    // The screen needs the window, clock and timer, and the game needs the screen, so they are
    // built in this order; the destructor frees them in reverse.
    screen_ = std::make_unique<VQScreen>(*window_, *host_.Clock, *host_.Timer);
    screen_->SetForceFullRepaint(false);
    screen_->SetFps(GamePublic().FrameRate);
    screen_->SetAlign(alClient);
    game_ = std::make_unique<VGameBase>(GetGraphicFactory(), screen_.get(), 0);
    face_ = game_->GetEngine()->AddSprite(std::make_unique<VPanelSprite>(SystemColor32(kColorBtnFace)));
    face_->SetWidth(width);
    face_->SetHeight(height);
}

TDeveloperForm::~TDeveloperForm() {
    // The procedure captures this, so it is cleared before teardown. The game goes before the
    // screen it draws on.
    window_->SetFormProcedure({});
    game_.reset();
    screen_.reset();
    window_->EndModal();
}

void TDeveloperForm::AddControl(Control control) {
    const TRect& b = control.Bounds;
    auto place = [&](AbstractSprite* sprite, const TRect& r) {
        sprite->SetPosition(r.Left, r.Top);
        sprite->SetWidth(r.Width());
        sprite->SetHeight(r.Height());
        return sprite;
    };
    AbstractSprite* sprite = nullptr;
    switch (control.Type) {
        case Kind::Button: {
            sprite = place(face_->AddChild(std::make_unique<VPlainButtonSprite>(control.Caption)), b);
            sprite->OnClick = TSpriteNotifyEvent::Of<&TDeveloperForm::SpriteClick>(this);
            break;
        }
        case Kind::CheckBox: {
            auto* check = face_->AddChild(std::make_unique<VPlainCheckSprite>(control.Caption));
            check->Checked = control.Checked;
            sprite = place(check, b);
            sprite->OnClick = TSpriteNotifyEvent::Of<&TDeveloperForm::SpriteClick>(this);
            break;
        }
        case Kind::Label: {
            auto* label = face_->AddChild(std::make_unique<VLabelSprite>());
            SetPlainFont(label->GetFont(), kColorWindowText);
            label->SetCaption(control.Caption);
            // Labels sit 4 pixels below their bounds: a top of 10 puts the caption at 14.
            sprite = place(label, TRect{b.Left, b.Top + 4, b.Right, b.Bottom});
            break;
        }
        case Kind::Edit:
        case Kind::Memo: {
            // A sunken frame and the window colour behind the text.
            place(face_->AddChild(std::make_unique<VPanelSprite>(SystemColor32(kColorBtnShadow))), b);
            // One pixel in on every side, so the shadow panel shows as a 1-pixel frame around the
            // window-coloured panel and the edit.
            const TRect inner{b.Left + 1, b.Top + 1, b.Right - 1, b.Bottom - 1};
            place(face_->AddChild(std::make_unique<VPanelSprite>(SystemColor32(kColorWindow))), inner);
            auto* edit = face_->AddChild(std::make_unique<VEditSprite>());
            SetPlainFont(edit->GetFont(), kColorWindowText);
            edit->SelectionColor = SystemColor32(kColorHighlight);
            edit->CaretColor = SystemColor32(kColorWindowText);
            edit->ClipboardWindow = window_.get();
            if (control.Type == Kind::Memo) {
                edit->MultiLine = 1;
                edit->BufferChars = kDeveloperMemoChars;
                edit->MaxLength = kDeveloperMemoChars;
                // Example: inner height 100, MarginY 2 and CellHeight 16 give (100 - 4) / 16 = 6
                // lines; never fewer than 1.
                edit->VisibleLines = std::max(1, (inner.Height() - 2 * edit->MarginY) / edit->CellHeight);
                edit->History = std::make_shared<TUndoRedo>(kMemoUndoDepth);
            }
            sprite = place(edit, inner);
            edit->SetText(control.Caption);
            // The start text is set and then the history is cleared, so the start text is not an
            // undo step.
            edit->GetHistory().Clear();
            // Connected only after SetText, so the start text never reaches OnEdit.
            edit->OnChange = TEditNotifyEvent::Of<&TDeveloperForm::EditChange>(this);
            break;
        }
    }
    control.Sprite = sprite;
    if (sprite->TabStop) game_->GetEngine()->GetTabFocusEngine()->AddSprite(sprite, 0);
    // Checked before the new record is pushed, so first is true only when no earlier control takes
    // tab focus.
    const bool first = std::none_of(controls_.begin(), controls_.end(),
                                    [](const Control& c) { return c.Sprite != nullptr && c.Sprite->TabStop; });
    controls_.push_back(std::move(control));
    if (first && sprite->TabStop) sprite->SetFocus();
}

const TDeveloperForm::Control* TDeveloperForm::Find(const std::string& name) const {
    const auto it = std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) { return c.Name == name; });
    return it == controls_.end() ? nullptr : &*it;
}

TDeveloperForm::Control* TDeveloperForm::ControlOf(const AbstractSprite* sprite) {
    const auto it =
        std::find_if(controls_.begin(), controls_.end(), [&](const Control& c) { return c.Sprite == sprite; });
    return it == controls_.end() ? nullptr : &*it;
}

bool TDeveloperForm::Click(const std::string& name) {
    const Control* control = Find(name);
    if (control == nullptr || (control->Type != Kind::Button && control->Type != Kind::CheckBox)) return false;
    control->Sprite->DoClick();
    return true;
}

void TDeveloperForm::SpriteClick(AbstractSprite* sender) {
    Control* control = ControlOf(sender);
    if (control == nullptr) return;
    // Checked is copied from the sprite before the handler runs, so ControlChecked inside the
    // handler sees the new state.
    if (control->Type == Kind::CheckBox) control->Checked = static_cast<VPlainCheckSprite*>(sender)->Checked;
    if (!control->OnClick) return;
    const auto onClick = control->OnClick;  // the handler may change the controls
    onClick();
}

void TDeveloperForm::EditChange(AbstractSprite* sender) {
    Control* control = ControlOf(sender);
    // settingText_ drops the change reported during SetControlText, which sets Caption itself.
    if (settingText_ || control == nullptr) return;
    // The edit reports every change of its looks; only a new text is an edit.
    const std::string& text = static_cast<VEditSprite*>(sender)->GetText();
    if (text == control->Caption) return;
    control->Caption = text;
    if (control->OnEdit) {
        // Copied for the same reason as onClick: the handler may change the controls and move this
        // record.
        const auto onEdit = control->OnEdit;
        onEdit(text);
    }
}

std::string TDeveloperForm::ControlText(const std::string& name) const {
    const Control* control = Find(name);
    if (control == nullptr || (control->Type != Kind::Edit && control->Type != Kind::Memo)) return {};
    return static_cast<const VEditSprite*>(control->Sprite)->GetText();
}

void TDeveloperForm::SetControlText(const std::string& name, const std::string& text) {
    Control* control = const_cast<Control*>(Find(name));
    if (control == nullptr || (control->Type != Kind::Edit && control->Type != Kind::Memo)) return;
    auto* edit = static_cast<VEditSprite*>(control->Sprite);
    settingText_ = true;
    edit->SetText(text);
    settingText_ = false;
    // Caption takes the edit's text after SetText, not the argument, so it matches what the edit
    // kept.
    control->Caption = edit->GetText();
}

bool TDeveloperForm::ControlChecked(const std::string& name) const {
    const Control* control = Find(name);
    return control != nullptr && control->Checked;
}

void TDeveloperForm::ShowModal() {
    const platform::DisplayExtent display = platform::DisplaySize();
    // Centred on the display, but never left or above 0: a display 1920 wide and a client 650 wide
    // give x 635.
    window_->SetPosition(std::max(0, (display.Width - window_->ClientWidth()) / 2),
                         std::max(0, (display.Height - window_->ClientHeight()) / 2));
    window_->Show();
    window_->SetFocus();
    window_->BeginModal();
    if (ShownHook()) ShownHook()(*this);
    // The hook may already have closed the form; then the loop is skipped.
    if (!closed_) host_.Loop->RunModal([this] { return closed_; });
    window_->EndModal();
}

void TDeveloperForm::SetShownHook(std::function<void(TDeveloperForm&)> hook) { ShownHook() = std::move(hook); }

}  // namespace morvek
