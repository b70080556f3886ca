#pragma once

// The program's modal questions and notices: each is a borderless window of its own whose whole
// client area is a screen with its own game base, showing the sprites of "MessageBox.xml" (a
// background that also shapes the window, a rich-text message, one or two buttons and, for the
// input box, a prompt and an edit). The Show functions open one, run a nested loop until it is
// answered and free it again.
//
// The texts are markup: callers escape what they did not write themselves (EscapeMarkup). Boxes
// stack: a message handled while one is open may open another, and the newest takes the input. A
// caller re-checks its own state after a Show function returns (anything may have happened inside).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "platform/HiddenWindow.h"
#include "platform/Rect.h"

namespace morvek {

namespace platform {
class Clock;
class MultimediaTimer;
class MessageLoop;
class Window;
struct Message;
}  // namespace platform

class AbstractScreen;
class AbstractSprite;
class AbstractSurface;
class VBitmapSprite;
class VButtonSprite;
class VEditSprite;
class VGameBase;
class VLabelSprite;
class VMemoSprite;
class TfrmMessageBox;

enum TModalResult : int32_t { mrNone = 0, mrOk = 1, mrCancel = 2 };

// What the boxes run on. Null members: the loop of the thread, the system clock and timer service,
// no owner window.
struct TMessageBoxHost {
    platform::MessageLoop* Loop = nullptr;
    platform::Clock* Clock = nullptr;
    platform::MultimediaTimer* Timer = nullptr;
    platform::Window* Owner = nullptr;  // the main form, kept below the boxes
    // Drawn from what the program carries itself, not from "MessageBox.xml" and the picture
    // package: the boxes that tell of a damaged install or a start that failed.
    bool OwnLook = false;
};
// Returns the previous host.
TMessageBoxHost SetMessageBoxHost(const TMessageBoxHost& Host);
const TMessageBoxHost& MessageBoxHost();
// The window a new dialog, box or child window is kept above: the newest modal window (the box or
// dialog it is opened from), else the host's owner (the main form); null when neither exists.
platform::Window* DialogOwner(const TMessageBoxHost& Host);
// Where a window of this size is centred on the game: on the host's owner (the main form) while it
// is shown, else on the display; never above or left of the display's corner.
TPoint CentredOnGame(const TMessageBoxHost& Host, int32_t Width, int32_t Height);
// The game's picture as the main form shows it now, in display coordinates (scaled, without the
// bars); empty while the form is not shown.
TRect GamePictureOnDisplay(const TMessageBoxHost& Host);

// The rows' runs of pixels whose alpha has its top bit set, one rectangle (a, y, b, y + 1) each.
std::vector<TRect> RegionFromAlpha(AbstractSurface& Surface);

// The prompt of an input box whose caller gives none.
constexpr char kDefaultInputPrompt[] = "请输入值：";
constexpr char kMessageBoxCaption[] = "Morvek";
constexpr char kMessageBoxXml[] = "MessageBox.xml";
// The size of the program's own look, and the captions of its buttons.
constexpr int32_t kOwnLookWidth = 313;
constexpr int32_t kOwnLookHeight = 144;
constexpr char kOwnLookOkCaption[] = "确定";
constexpr char kOwnLookCancelCaption[] = "取消";
constexpr char kOwnLookInviteCaption[] = "邀请";
// The memo's text starts white; the caller's markup follows.
constexpr char kMessageBoxTextStyle[] = "{\\\\style=\\c$FFFFFF}";

// The sprites of one box on their own screen and game base.
class VMessageBox {
public:
    explicit VMessageBox(TfrmMessageBox& Form);
    // The game base (and with it every sprite) first, then the screen.
    ~VMessageBox();
    VMessageBox(const VMessageBox&) = delete;
    VMessageBox& operator=(const VMessageBox&) = delete;

    void SetupInfo(const std::string& Text);
    void SetupTimedInfo(const std::string& Text);
    void SetupConfirm(const std::string& Text);
    void SetupInvite(const std::string& Text, bool Invite);
    // Value must outlive the box: OK copies the edit's text into it.
    void SetupInput(const std::string& Prompt, std::string& Value);

    // The OK button's path: the edit's text to the caller's value, then OnOk.
    void OkClick(AbstractSprite* Sender);
    void CancelClick(AbstractSprite* Sender);

    TfrmMessageBox& Form;
    std::unique_ptr<AbstractScreen> Screen;
    std::unique_ptr<VGameBase> Game;
    VBitmapSprite* Background = nullptr;
    VMemoSprite* Memo = nullptr;
    VEditSprite* Edit = nullptr;
    VBitmapSprite* EditBack = nullptr;
    VButtonSprite* OkButton = nullptr;
    VButtonSprite* CancelButton = nullptr;
    VLabelSprite* Prompt = nullptr;
    Method<void()> OnOk;
    Method<void(AbstractSprite* Sender)> OnCancel;
    std::string* ValueRef = nullptr;

private:
    // "MessageBG" on the background, the window cut to its opaque pixels and sized to it.
    void SetBackground();
    // The surfaces and clips the description would give, drawn here: a plain panel, an edit
    // field and buttons whose captions are drawn on them.
    void MakeOwnLook();
    void AddMemo(const std::string& Text);
    VButtonSprite* AddButton(const char* Clip, int32_t Left, int32_t Top);
    void EditEnter(AbstractSprite* Sender);
};

// The box's window: borderless, above the main form, dragged by its background, answered by its
// buttons, Enter, a close request or its timer.
class TfrmMessageBox {
public:
    explicit TfrmMessageBox(const TMessageBoxHost& Host);
    // The timer killed, the box freed (its frame timer stops), then the window goes.
    ~TfrmMessageBox();
    TfrmMessageBox(const TfrmMessageBox&) = delete;
    TfrmMessageBox& operator=(const TfrmMessageBox&) = delete;

    // Centres the window on the display, shows it modal and dispatches until it is answered:
    // the answer, or mrNone when the loop was told to quit.
    int32_t ShowModal();
    // The first answer wins; later ones change nothing.
    void SetModalResult(int32_t Value);
    int32_t GetModalResult() const { return ModalResult; }
    // A one-shot window timer answering Result after IntervalMs; none for IntervalMs <= 0.
    void StartTimer(int32_t IntervalMs, int32_t Result);

    platform::Window& GetWindow() { return *Window; }
    const TMessageBoxHost& GetHost() const { return Host; }
    VMessageBox& GetBox() { return *Box; }

    // Handlers of the box's answers.
    void Ok() { SetModalResult(mrOk); }
    void Cancel(AbstractSprite*) { SetModalResult(mrCancel); }

    bool Dragging = false;
    TPoint DragCursor;
    TPoint DragOrigin;

private:
    void FormCreate();
    void FormProcedure(platform::Message& Message);
    void FormKeyPress(char Key);
    void FormMouseDown(bool Left);
    void FormMouseMove();
    void TimerProcedure(platform::Message& Message);

    TMessageBoxHost Host;
    std::unique_ptr<platform::Window> Window;
    std::unique_ptr<platform::HiddenWindow> Timer;
    int32_t TimerResult = mrNone;
    int32_t ModalResult = mrNone;

public:
    std::unique_ptr<VMessageBox> Box;
};

// The newest box open (while its nested loop runs), null when none is.
TfrmMessageBox* ActiveMessageBox();

// The modal functions; true means the box was answered OK.
void ShowMessageBox(const std::string& Text);
void ShowTimedMessageBox(const std::string& Text, int32_t IntervalMs);
bool ShowConfirmBox(const std::string& Text);
bool ShowTimedConfirmBox(const std::string& Text, int32_t IntervalMs, bool DefaultOk);
bool ShowTimedAnswerBox(const std::string& Text, int32_t IntervalMs, bool DefaultOk);
bool ShowInviteBox(const std::string& Text, bool Invite);
// On OK Value receives the edit's text; otherwise it is left as it was.
bool ShowInputBox(const std::string& Prompt, std::string& Value);

}  // namespace morvek
