/*
 * Runs the login dialog as a modal window of its own, drawn by sprites. The constructor resolves
 * the host and creates the window, screen and game base; CreateSprites then lays out labels,
 * framed edits and three buttons and wires their events. ShowModal centres and shows the window,
 * records itself as the active dialog and runs a nested loop until Close has set the Closed flag.
 * OK, Cancel, Escape, Enter and the window's close button all end there. ShowLoginDialog builds a
 * dialog on the stack, presets the name and, on a true result, copies both edits' texts out.
 */
#include "lobby/frmLogin.h"

#include <algorithm>

#include "foundation/GamePublic.h"
#include "foundation/LocalCfg.h"
#include "graphics/graphicFactoryInter.h"
#include "lobby/LoginProcess.h"
#include "lobby/WebPages.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/EditSprite.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

constexpr char kEscape = 0x1B;

// The slot for the dialog whose nested loop is running. ShowModal swaps itself in and restores the
// previous value when it ends, so nested dialogs unwind in order.
TfrmLogin*& OpenDialog() {
    static TfrmLogin* dialog = nullptr;
    return dialog;
}

// Fills each service the host left null with the system one; Loop stays null when no loop is
// current, and the constructor refuses that.
TMessageBoxHost Resolved(TMessageBoxHost host) {
    if (host.Loop == nullptr) host.Loop = platform::MessageLoop::Current();
    if (host.Clock == nullptr) host.Clock = &platform::SystemClock();
    if (host.Timer == nullptr) host.Timer = &platform::SystemMultimediaTimer();
    return host;
}

}  // namespace

TfrmLogin* ActiveLoginDialog() { return OpenDialog(); }

// ---- the form ----

TfrmLogin::TfrmLogin(const TMessageBoxHost& host) : Host(Resolved(host)) {
    if (Host.Loop == nullptr) throw Exception("The login dialog needs a message loop");
    Window = platform::CreateFormWindow(*Host.Loop);
    Window->SetCaption(kLoginCaption);
    Window->SetClientSize(kLoginClientWidth, kLoginClientHeight);
    // With no owner to be found, the dialog is left unowned.
    if (platform::Window* owner = DialogOwner(Host)) Window->SetOwner(owner);
    Window->SetFormProcedure([this](platform::Message& message) { FormProcedure(message); });
    Screen = std::make_unique<VQScreen>(*Window, *Host.Clock, *Host.Timer);
    Screen->SetForceFullRepaint(false);
    Screen->SetFps(GamePublic().FrameRate);
    Screen->SetAlign(alClient);
    // The game base draws on the screen, and CreateSprites needs its engine, so this order is
    // required.
    Game = std::make_unique<VGameBase>(GetGraphicFactory(), Screen.get(), 0);
    CreateSprites();
}

TfrmLogin::~TfrmLogin() {
    // The form procedure is cleared first, so a close arriving during teardown never reaches
    // Close. The sprites go before the screen they draw on, and the window leaves modal state
    // last.
    Window->SetFormProcedure({});
    Game.reset();
    Screen.reset();
    Window->EndModal();
}

void TfrmLogin::CreateSprites() {
    VSpriteEngine& engine = *Game->GetEngine();
    auto* face = engine.AddSprite(std::make_unique<VPanelSprite>(SystemColor32(kColorBtnFace)));
    face->SetWidth(kLoginClientWidth);
    face->SetHeight(kLoginClientHeight);

    // Each label sits 4 pixels below its row's top, beside the 19-pixel edit that starts 1 pixel
    // down.
    auto addLabel = [&](const char* caption, int32_t top) {
        auto* label = face->AddChild(std::make_unique<VLabelSprite>());
        label->SetPosition(16, top + 4);
        label->SetWidth(72);
        label->SetHeight(14);
        SetPlainFont(label->GetFont(), kColorWindowText);
        label->SetCaption(caption);
        return label;
    };
    // The frame is 152 by 21 at x 88, and the back and edit are 150 by 19 at (89, top + 1),
    // leaving a 1-pixel border on each side. For top 16 the edit spans x 89 to 239 and y 17 to 36.
    auto addEdit = [&](int32_t top) {
        // A sunken frame and the window colour behind the edit.
        auto* frame = face->AddChild(std::make_unique<VPanelSprite>(SystemColor32(kColorBtnShadow)));
        frame->SetPosition(88, top);
        frame->SetWidth(152);
        frame->SetHeight(21);
        auto* back = face->AddChild(std::make_unique<VPanelSprite>(SystemColor32(kColorWindow)));
        back->SetPosition(89, top + 1);
        back->SetWidth(150);
        back->SetHeight(19);
        auto* edit = face->AddChild(std::make_unique<VEditSprite>());
        edit->SetPosition(89, top + 1);
        edit->SetWidth(150);
        edit->SetHeight(19);
        SetPlainFont(edit->GetFont(), kColorWindowText);
        edit->SelectionColor = SystemColor32(kColorHighlight);
        edit->HideSelection = true;
        edit->CaretColor = SystemColor32(kColorWindowText);
        edit->TabStop = true;
        edit->ClipboardWindow = Window.get();
        // Enter inside an edit tries to log in. Only edits are wired to EditFocused, which is why
        // that method casts its sender to an edit.
        edit->SetOnEnter(TEditNotifyEvent::Of<&TfrmLogin::OkClick>(this));
        edit->OnEnter = TSpriteNotifyEvent::Of<&TfrmLogin::EditFocused>(this);
        return edit;
    };
    // All three buttons sit on one row at y 88. Lefts 16, 88 and 160 with widths 64, 64 and 80
    // leave 8-pixel gaps and end at 240, the frames' right edge.
    auto addButton = [&](const char* caption, int32_t left, int32_t width) {
        auto* button = face->AddChild(std::make_unique<VPlainButtonSprite>(caption));
        button->SetPosition(left, 88);
        button->SetWidth(width);
        button->SetHeight(23);
        return button;
    };

    lblName = addLabel("用户名称：", 16);
    edtName = addEdit(16);
    lblPassword = addLabel("密    码：", 48);
    edtPassword = addEdit(48);
    // Shown as stars, and never handed to the clipboard (the edit refuses copy and cut for it).
    edtPassword->PasswordChar = '*';
    btnOK = addButton("确定", 16, 64);
    btnCancel = addButton("取消", 88, 64);
    btnRegist = addButton("注册新用户", 160, 80);
    btnOK->OnClick = TSpriteNotifyEvent::Of<&TfrmLogin::OkClick>(this);
    btnCancel->OnClick = TSpriteNotifyEvent::Of<&TfrmLogin::CancelClick>(this);
    btnRegist->OnClick = TSpriteNotifyEvent::Of<&TfrmLogin::RegistClick>(this);
    btnRegist->OnEnter = TSpriteNotifyEvent::Of<&TfrmLogin::RegistEntered>(this);

    // The tab order is the order of insertion: name, password, OK, Cancel, register.
    ITabFocusEngine& tabs = *engine.GetTabFocusEngine();
    for (AbstractSprite* sprite : {static_cast<AbstractSprite*>(edtName), static_cast<AbstractSprite*>(edtPassword),
                                   static_cast<AbstractSprite*>(btnOK), static_cast<AbstractSprite*>(btnCancel),
                                   static_cast<AbstractSprite*>(btnRegist)})
        tabs.AddSprite(sprite, 0);
    engine.OnKeyPress = TEngineKeyPressEvent::Of<&TfrmLogin::EngineKeyPress>(this);
    edtName->SetFocus();
}

void TfrmLogin::EditFocused(AbstractSprite* Sender) { static_cast<VEditSprite*>(Sender)->SelectAll(); }

// The first call decides the result, and later calls are ignored, so a close message after OK
// cannot turn the result false. Closed is also what stops the nested loop.
void TfrmLogin::Close(bool Value) {
    if (Closed) return;
    Closed = true;
    Result = Value;
}

void TfrmLogin::OkClick(AbstractSprite*) {
    // With either field empty, nothing happens and the dialog stays open.
    if (edtName->Text.empty() || edtPassword->Text.empty()) return;
    Close(true);
}

void TfrmLogin::CancelClick(AbstractSprite*) { Close(false); }

void TfrmLogin::RegistEntered(AbstractSprite* Sender) {
    // Called before the engine moves the focus: it still names the sprite that had it.
    PageReturnFocus = Sender->GetPressed() ? Game->GetEngine()->GetFocusedSprite() : Sender;
}

void TfrmLogin::RegistClick(AbstractSprite*) {
    const std::string address = LocalCfg().RegularURL;
    // With no registration address configured, the button does nothing.
    if (address.empty()) return;
    OpenPlainPage(address);
    // The page takes the keyboard until it closes; the dialog then has the focus where it was
    // before the button was pressed, so that Enter logs in again rather than opening the page.
    if (PageReturnFocus != nullptr) PageReturnFocus->SetFocus();
}

void TfrmLogin::EngineKeyPress(VSpriteEngine* Sender, char& Key) {
    // Setting Key to 0 consumes the key, so the engine does not act on it further.
    if (Key == kEscape) {
        Key = 0;
        CancelClick(nullptr);
    } else if (Key == '\r') {
        Key = 0;
        // Enter presses the focused button; anywhere else it is OK (an edit has answered already).
        auto* button = dynamic_cast<VPlainButtonSprite*>(Sender->GetFocusedSprite());
        // Enter on Register opens the page and Enter on Cancel cancels, just as a click on that
        // button would.
        if (button != nullptr)
            button->DoClick();
        else
            OkClick(nullptr);
    }
}

void TfrmLogin::FormProcedure(platform::Message& Message) {
    // The close button ends the dialog with the result false.
    if (Message.Msg == platform::WM_CLOSE) Close(false);
}

bool TfrmLogin::ShowModal() {
    const platform::DisplayExtent display = platform::DisplaySize();
    // The window is centred by its client size and clamped at 0 for a display smaller than the
    // dialog. On a 1920 by 1080 display, the 256 by 125 client goes to (832, 477).
    Window->SetPosition(std::max(0, (display.Width - Window->ClientWidth()) / 2),
                        std::max(0, (display.Height - Window->ClientHeight()) / 2));
    // The edit that has the focus as the dialog opens (the name, preset with the last one) shows its
    // text selected as one reached by Tab does: typing a name replaces it.
    if (auto* edit = dynamic_cast<VEditSprite*>(Game->GetEngine()->GetFocusedSprite())) edit->SelectAll();
    Window->Show();
    Window->SetFocus();
    Window->BeginModal();
    TfrmLogin* outer = std::exchange(OpenDialog(), this);
    // Its destructor leaves modal state and restores the previous active dialog on every way out,
    // including an exception from RunModal.
    struct EndModal {
        platform::Window& window;
        TfrmLogin* outer;
        ~EndModal() {
            window.EndModal();
            OpenDialog() = outer;
        }
    } endModal{*Window, outer};
    // A dialog already closed skips the loop. A loop that returns false (told to quit) gives false
    // whatever was chosen.
    if (!Closed && !Host.Loop->RunModal([this] { return Closed; })) return false;
    return Result;
}

bool ShowLoginDialog(const std::string& PresetName, std::string& User, std::string& Password) {
    // Freed on every path once its nested loop has returned.
    TfrmLogin form(MessageBoxHost());
    form.edtName->SetText(PresetName);
    form.edtName->GetHistory().Clear();
    if (!form.ShowModal()) return false;
    // The texts are read while the form is still alive, and only after a true result.
    User = form.edtName->Text;
    Password = form.edtPassword->Text;
    return true;
}

// Registers ShowLoginDialog as the login's dialog.
void InstallLoginDialog() { SetLoginDialog(ShowLoginDialog); }

}  // namespace morvek
