/*
 * Shows modal notices, questions and input prompts, each in a borderless window of its own. A Show
 * function builds a TfrmMessageBox on the stack through RunBox: the form copies and resolves the
 * process-wide host, creates its window, then a VMessageBox that owns a private screen and game
 * base, loads or draws its look, and sizes and shapes the window to the "MessageBG" surface. A
 * Setup method adds the sprites and wires OK and Cancel to OnOk and OnCancel, which are bound to
 * the form's Ok and Cancel. ShowModal then pushes the form onto the stack of open boxes and runs a
 * nested loop until SetModalResult has taken a first answer from a button, Enter, a close request
 * or the timer.
 */
#include "sprites/MessageBox.h"

#include <algorithm>

#include "foundation/GamePublic.h"
#include "foundation/Q_Types.h"
#include "graphics/graphicFactoryInter.h"
#include "platform/Clock.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/ControlSprites.h"
#include "sprites/EditSprite.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/MemoSprite.h"
#include "sprites/SurfaceList.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

// The id of the form's single answer timer: TimerProcedure ignores any WM_TIMER that carries
// another id, and the destructor kills the timer by this id.
constexpr uintptr_t kAnswerTimer = 1;

// Created on first use. ShowModal appends a form and its guard removes it, so back() is always the
// newest modal loop still running.
std::vector<TfrmMessageBox*>& OpenBoxes() {
    static std::vector<TfrmMessageBox*> boxes;
    return boxes;
}

// The host that every later RunBox copies into its form; SetMessageBoxHost swaps it.
TMessageBoxHost& Host() {
    static TMessageBoxHost host;
    return host;
}

// The host with its blanks filled in.
TMessageBoxHost Resolved(TMessageBoxHost host) {
    // This works on a copy, so the stored host keeps its nulls. Loop can still stay null when the
    // thread has no current loop, and the form's constructor throws in that case. Owner and
    // OwnLook pass through unchanged.
    if (host.Loop == nullptr) host.Loop = platform::MessageLoop::Current();
    if (host.Clock == nullptr) host.Clock = &platform::SystemClock();
    if (host.Timer == nullptr) host.Timer = &platform::SystemMultimediaTimer();
    return host;
}

}  // namespace

// Already open forms keep their own resolved copy, so swapping the host affects only the boxes
// opened afterwards.
TMessageBoxHost SetMessageBoxHost(const TMessageBoxHost& host) { return std::exchange(Host(), host); }

const TMessageBoxHost& MessageBoxHost() { return Host(); }

platform::Window* DialogOwner(const TMessageBoxHost& host) {
    // The modal window is tried first, so a box opened from inside another box or dialog is kept
    // above that one rather than above the main form.
    if (platform::Window* modal = platform::Window::ModalWindow()) return modal;
    return host.Owner;
}

TfrmMessageBox* ActiveMessageBox() { return OpenBoxes().empty() ? nullptr : OpenBoxes().back(); }

// Alpha is the top byte of each ARGB pixel. For a row whose alphas at x 0..4 are 0, 200, 255, 10
// and 130, the scan gives {1,y,3,y+1} and {4,y,5,y+1}. A fully transparent row gives nothing.
std::vector<TRect> RegionFromAlpha(AbstractSurface& Surface) {
    std::vector<TRect> rects;
    const int32_t width = Surface.GetWidth(), height = Surface.GetHeight();
    TARGBColor32BufRef view;
    Surface.GetCanvas().GetBufRef(view);
    for (int32_t y = 0; y < height; ++y) {
        int32_t x = 0;
        while (x < width) {
            while (x < width && (GetPixel32(view, x, y) >> 24) < 128) ++x;
            if (x >= width) break;
            // a marks where the opaque run starts; the inner loop leaves x on the first pixel past
            // the run, so Right is exclusive.
            const int32_t a = x;
            while (x < width && (GetPixel32(view, x, y) >> 24) >= 128) ++x;
            rects.push_back(TRect{a, y, x, y + 1});
        }
    }
    return rects;
}

// ---- the box ----

VMessageBox::VMessageBox(TfrmMessageBox& form) : Form(form) {
    // The form resolved its host before building the box, so Clock and Timer are non-null here.
    const TMessageBoxHost& host = Form.GetHost();
    Screen = std::make_unique<VQScreen>(Form.GetWindow(), *host.Clock, *host.Timer);
    Screen->SetForceFullRepaint(false);
    Screen->SetFps(GamePublic().FrameRate);
    Screen->SetAlign(alClient);
    // The game base draws on Screen, which is why the destructor frees it first.
    Game = std::make_unique<VGameBase>(GetGraphicFactory(), Screen.get(), 0);
    // Both paths must provide the "MessageBG" surface for SetBackground, and the "EditBG" surface
    // and button clips that the Setup methods look up by name.
    if (host.OwnLook)
        MakeOwnLook();
    else
        Game->LoadXml(platform::Paths::ProgramFolder() + kMessageBoxXml);
    // This replaces the form's initial 313x144 client size with the background's size.
    SetBackground();
}

void VMessageBox::MakeOwnLook() {
    const auto add = [this](const char* name, int32_t width, int32_t height) {
        return Game->GetSurfaces().AddDrawnSurface(name, width, height);
    };
    // The panel the window takes its size from, as the package's background does.
    AbstractSurface& back = *add("MessageBG", kOwnLookWidth, kOwnLookHeight);
    AbstractCanvas& panel = back.GetCanvas();
    panel.Clear(ColorToColor32(0x4A2E1C), false);
    panel.Bevel(TRect{0, 0, kOwnLookWidth, kOwnLookHeight}, 2);
    // SetupInput insets the edit by one pixel inside this field, so with this look the edit is
    // 231x22 at 41,49.
    AbstractSurface& edit = *add("EditBG", 233, 24);
    edit.GetCanvas().Clear(ColorToColor32(0x2A1A10), false);
    edit.GetCanvas().Bevel(TRect{0, 0, 233, 24}, -1);
    // Four states side by side, each with the caption: normal, hovered, pressed, disabled.
    const struct {
        const char* Clip;
        const char* Caption;
    } buttons[] = {
        {"BtnOk", kOwnLookOkCaption}, {"BtnCancel", kOwnLookCancelCaption}, {"BtnInvite", kOwnLookInviteCaption}};
    // Each strip is 360x28. Face n spans x from n*90 to (n+1)*90; for example, the pressed face
    // (state 2) spans 180..270 and gets the sunken bevel.
    constexpr int32_t kWidth = 90, kHeight = 28;
    const uint32_t faces[] = {0x7A5A3C, 0x9C7A54, 0x5A3E26, 0x606060};
    for (const auto& button : buttons) {
        AbstractSurface& strip = *add(button.Clip, kWidth * 4, kHeight);
        AbstractCanvas& canvas = strip.GetCanvas();
        canvas.GetFont().SetSize(10);
        for (int32_t state = 0; state < 4; ++state) {
            const TRect face{state * kWidth, 0, (state + 1) * kWidth, kHeight};
            canvas.FillRect(face, ColorToColor32(faces[state]), false);
            canvas.Bevel(face, state == 2 ? -1 : 1);
            canvas.DrawText(face, 1, button.Caption, state == 3 ? 0xFFB0B0B0 : 0xFFFFFFFF);
        }
        Game->GetClips().AddClip(button.Clip, 1, 4, &strip);
    }
}

VMessageBox::~VMessageBox() {
    Game.reset();
    Screen.reset();
}

void VMessageBox::SetBackground() {
    // On the first call the sprite is created. Later calls from SetupTimedInfo and SetupInvite
    // only swap its surface, then resize the window and cut its shape again.
    AbstractSurface* surface = Game->GetSurfaces().GetSurface("MessageBG");
    if (Background == nullptr)
        Background = Game->GetEngine()->AddSprite(std::make_unique<VBitmapSprite>(surface));
    else
        Background->SetSurface(surface);
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    Background->SetWidth(width);
    Background->SetHeight(height);
    platform::Window& window = Form.GetWindow();
    window.SetClientSize(width, height);
    std::vector<TRect> shape;
    // An opaque surface leaves shape empty, which keeps the plain rectangular window.
    if (surface->IsTransparent()) {
        shape = RegionFromAlpha(*surface);
        // Every row whole: the rectangle the window has anyway.
        const bool whole =
            int32_t(shape.size()) == height &&
            std::all_of(shape.begin(), shape.end(), [&](const TRect& r) { return r.Left == 0 && r.Right == width; });
        if (whole) shape.clear();
    }
    window.SetShape(shape);
}

// The memo is a child of the background at fixed coordinates inside the 313x144 layout. It is
// measured against the paint control's surface before its one line is added.
void VMessageBox::AddMemo(const std::string& Text) {
    Memo = Background->AddChild(std::make_unique<VMemoSprite>());
    Memo->SetPosition(31, 22);
    Memo->SetWidth(221);
    Memo->SetHeight(58);
    Memo->MeasureLines(Screen->GetPaintControl()->GetSurface());
    Memo->AddLine(kMessageBoxTextStyle + Text);
}

VButtonSprite* VMessageBox::AddButton(const char* Clip, int32_t Left, int32_t Top) {
    // The clip is looked up by name. AutoSize runs before SetPosition, so the button takes the
    // clip's frame size.
    auto* button = Background->AddChild(std::make_unique<VButtonSprite>(Game->GetClips().GetClip(Clip), 0, 1));
    button->AutoSize();
    button->SetPosition(Left, Top);
    return button;
}

// The single OK button sits at 166, where the Cancel button goes in the two-button layouts.
void VMessageBox::SetupInfo(const std::string& Text) {
    AddMemo(Text);
    OkButton = AddButton("BtnOk", 166, 87);
    OkButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::OkClick>(this);
}

void VMessageBox::SetupTimedInfo(const std::string& Text) {
    // This applies the background again before the info layout is built; the Background sprite
    // already exists, so only its surface, the window size and the window shape are reset.
    SetBackground();
    SetupInfo(Text);
}

// OK goes on the left and Cancel on the right. Cancel answers only when ConnectCancel has set
// OnCancel.
void VMessageBox::SetupConfirm(const std::string& Text) {
    AddMemo(Text);
    OkButton = AddButton("BtnOk", 52, 87);
    OkButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::OkClick>(this);
    CancelButton = AddButton("BtnCancel", 166, 87);
    CancelButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::CancelClick>(this);
}

void VMessageBox::SetupInvite(const std::string& Text, bool Invite) {
    SetBackground();
    AddMemo(Text);
    // The flag only picks which clip the left button shows; both clips lead to OkClick.
    OkButton = AddButton(Invite ? "BtnInvite" : "BtnOk", 53, 87);
    OkButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::OkClick>(this);
    CancelButton = AddButton("BtnCancel", 166, 87);
    CancelButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::CancelClick>(this);
}

void VMessageBox::SetupInput(const std::string& PromptText, std::string& Value) {
    Prompt = Background->AddChild(std::make_unique<VLabelSprite>());
    Prompt->SetPosition(35, 18);
    Prompt->SetWidth(225);
    Prompt->SetHeight(20);
    Prompt->SetFontSize(10);
    Prompt->SetFontColor(ColorToColor32(0x9CF5FF));
    // An empty prompt falls back to kDefaultInputPrompt.
    Prompt->SetCaption(PromptText.empty() ? kDefaultInputPrompt : PromptText);

    EditBack = Background->AddChild(std::make_unique<VBitmapSprite>(Game->GetSurfaces().GetSurface("EditBG")));
    EditBack->SetPosition(40, 48);
    Edit = Background->AddChild(std::make_unique<VEditSprite>());
    // The edit sits one pixel inside EditBack on every side, whatever size the loaded "EditBG"
    // has.
    Edit->SetPosition(EditBack->GetLeft() + 1, EditBack->GetTop() + 1);
    Edit->SetWidth(EditBack->GetWidth() - 2);
    Edit->SetHeight(EditBack->GetHeight() - 2);
    Edit->GetFont().SetColor(0xFFFFFFFF);
    Edit->ClipboardWindow = &Form.GetWindow();
    Edit->SetOnEnter(TEditNotifyEvent::Of<&VMessageBox::EditEnter>(this));
    // The edit is registered with the tab focus engine before SetFocus is called.
    Game->GetEngine()->GetTabFocusEngine()->AddSprite(Edit, 0);
    // Focused first, so the caret stands at the end of the value and typing needs no click.
    Edit->SetFocus();
    Edit->SetText(Value);
    // This runs after SetText, so the starting value is not an entry in the edit's history.
    Edit->GetHistory().Clear();
    // OkClick is the only place that writes through this pointer, which is why Cancel, close and
    // timeout leave the caller's value unchanged.
    ValueRef = &Value;

    OkButton = AddButton("BtnOk", 53, 87);
    OkButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::OkClick>(this);
    CancelButton = AddButton("BtnCancel", 166, 87);
    CancelButton->OnClick = TSpriteNotifyEvent::Of<&VMessageBox::CancelClick>(this);
}

void VMessageBox::OkClick(AbstractSprite*) {
    // The text is copied before OnOk sets the modal result, so the value is in place when the
    // nested loop sees the answer. In boxes without an edit, ValueRef stays null and the copy is
    // skipped.
    if (ValueRef != nullptr && Edit != nullptr) *ValueRef = Edit->Text;
    if (OnOk) OnOk();
}

void VMessageBox::CancelClick(AbstractSprite* Sender) {
    // Without ConnectCancel this does nothing, so the Cancel button alone cannot answer the box.
    if (OnCancel) OnCancel(Sender);
}

// Pressing Enter in the edit answers exactly as the OK button does.
void VMessageBox::EditEnter(AbstractSprite* Sender) { OkClick(Sender); }

// ---- the form ----

TfrmMessageBox::TfrmMessageBox(const TMessageBoxHost& host) : Host(Resolved(host)) {
    // Resolved could not find a loop when none was given and the thread has none current.
    if (Host.Loop == nullptr) throw Exception("A message box needs a message loop");
    Window = platform::CreateFormWindow(*Host.Loop, true);
    Window->SetBorderless(true);
    // This placeholder size is replaced by SetBackground once the box exists.
    Window->SetClientSize(313, 144);
    if (platform::Window* owner = DialogOwner(Host)) Window->SetOwner(owner);
    // Messages are routed to FormProcedure through a lambda that holds this form.
    Window->SetFormProcedure([this](platform::Message& message) { FormProcedure(message); });
    FormCreate();
    // The box is built last because its constructor reads GetWindow and GetHost, and it resizes
    // the window.
    Box = std::make_unique<VMessageBox>(*this);
}

TfrmMessageBox::~TfrmMessageBox() {
    // The timer is killed first, so no late tick reaches TimerProcedure while the form is being
    // dismantled.
    if (Timer) Timer->KillTimer(kAnswerTimer);
    Timer.reset();
    // The form procedure is cleared before Box is freed, so no message reaches FormProcedure while
    // the box is being destroyed.
    Window->SetFormProcedure({});
    Box.reset();
    Window->EndModal();
}

void TfrmMessageBox::FormCreate() { Window->SetCaption(kMessageBoxCaption); }

void TfrmMessageBox::SetModalResult(int32_t Value) {
    // The first answer wins. For example, if the timer answers mrOk, a Cancel click afterwards
    // changes nothing.
    if (ModalResult == mrNone) ModalResult = Value;
}

void TfrmMessageBox::StartTimer(int32_t IntervalMs, int32_t Result) {
    // The class library's timer never runs at 0.
    if (IntervalMs <= 0) return;
    // The result is stored before the timer starts, so the first tick already finds it.
    TimerResult = Result;
    Timer = std::make_unique<platform::HiddenWindow>([this](platform::Message& message) { TimerProcedure(message); },
                                                     Host.Loop);
    Timer->SetTimer(kAnswerTimer, static_cast<uint32_t>(IntervalMs));
}

void TfrmMessageBox::TimerProcedure(platform::Message& Message) {
    if (Message.Msg != platform::WM_TIMER || Message.WParam != kAnswerTimer) return;
    // Killing the timer here makes it one-shot; if the box was already answered, SetModalResult
    // leaves the answer as it is.
    Timer->KillTimer(kAnswerTimer);
    SetModalResult(TimerResult);
}

TPoint CentredOnGame(const TMessageBoxHost& Host, int32_t Width, int32_t Height) {
    platform::Window* game = Host.Owner;
    if (game != nullptr && game->Visible() && !game->Minimized()) {
        const TPoint origin = game->ClientOrigin();
        // With the owner's client origin at (100,50) and a client area of 800x600, a 313x144 box
        // goes to (100+243, 50+228) = (343,278). A negative result is raised to 0.
        return TPoint{std::max(0, origin.X + (game->ClientWidth() - Width) / 2),
                      std::max(0, origin.Y + (game->ClientHeight() - Height) / 2)};
    }
    const platform::DisplayExtent display = platform::DisplaySize();
    return TPoint{std::max(0, (display.Width - Width) / 2), std::max(0, (display.Height - Height) / 2)};
}

TRect GamePictureOnDisplay(const TMessageBoxHost& Host) {
    platform::Window* game = Host.Owner;
    if (game == nullptr || !game->Visible() || game->Minimized()) return TRect{};
    const TPoint origin = game->ClientOrigin();
    // Target() is in client coordinates and is shifted here by the client origin to give display
    // coordinates.
    const TRect target = game->Fit().Target();
    return TRect{origin.X + target.Left, origin.Y + target.Top, origin.X + target.Right, origin.Y + target.Bottom};
}

int32_t TfrmMessageBox::ShowModal() {
    // Centred on the game at the size the background gave the window.
    const TPoint place = CentredOnGame(Host, Window->ClientWidth(), Window->ClientHeight());
    Window->SetPosition(place.X, place.Y);
    Window->Show();
    Window->SetFocus();
    Window->BeginModal();
    // The form is pushed only after BeginModal, and the guard below undoes both on every exit from
    // this function, including an exception thrown from the loop.
    OpenBoxes().push_back(this);
    struct EndModal {
        TfrmMessageBox* form;
        platform::Window& window;
        ~EndModal() {
            window.EndModal();
            auto& boxes = OpenBoxes();
            // erase/remove takes this form out wherever it stands, even when boxes do not close
            // newest-first.
            boxes.erase(std::remove(boxes.begin(), boxes.end(), form), boxes.end());
        }
    } endModal{this, *Window};
    // An answer given before the loop starts returns at once without dispatching.
    if (ModalResult != mrNone) return ModalResult;
    // RunModal returns false when the loop was told to quit before the predicate became true; the
    // box then reports mrNone.
    const bool answered = Host.Loop->RunModal([this] { return ModalResult != mrNone; });
    return answered ? ModalResult : mrNone;
}

void TfrmMessageBox::FormProcedure(platform::Message& Message) {
    using namespace platform;
    switch (Message.Msg) {
        // A close request answers Cancel in every kind of box.
        case WM_CLOSE: SetModalResult(mrCancel); break;
        // Only the low byte of the character code reaches FormKeyPress.
        case WM_CHAR: FormKeyPress(static_cast<char>(Message.WParam & 0xFF)); break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: FormMouseDown(true); break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK: FormMouseDown(false); break;
        case WM_MOUSEMOVE: FormMouseMove(); break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        // Releasing any mouse button ends a drag.
        case WM_MBUTTONUP: Dragging = false; break;
        default: break;
    }
}

void TfrmMessageBox::FormKeyPress(char Key) {
    // Enter anywhere answers as the OK button does, so the input box hands its text over too.
    if (Key == '\r' && Box) Box->OkClick(nullptr);
}

void TfrmMessageBox::FormMouseDown(bool Left) {
    // Any press cancels a previous drag, and a press other than a left one never starts a new one.
    Dragging = false;
    if (!Left || !Box) return;
    // A button or the edit took the press (a click, a drag selection): the window stays.
    AbstractSprite* taken = Box->Game->GetEngine()->GetCapturedSprite();
    if (dynamic_cast<VButtonSprite*>(taken) != nullptr || dynamic_cast<VEditSprite*>(taken) != nullptr) return;
    Dragging = true;
    // The drag start is recorded as the cursor position and the window's position at the moment of
    // the press.
    DragCursor = Window->GlobalCursorPos();
    DragOrigin = TPoint{Window->Left(), Window->Top()};
}

void TfrmMessageBox::FormMouseMove() {
    if (!Dragging) return;
    const TPoint cursor = Window->GlobalCursorPos();
    // If the press was at cursor (500,300) with the window at (400,250), moving the cursor to
    // (520,310) puts the window at (420,260).
    Window->SetPosition(cursor.X + DragOrigin.X - DragCursor.X, cursor.Y + DragOrigin.Y - DragCursor.Y);
}

// ---- the modal functions ----

namespace {

template <typename Setup>
int32_t RunBox(Setup setup) {
    // Freed on every path, never inside one of its own handlers: the nested loop has returned.
    TfrmMessageBox form(MessageBoxHost());
    // OK is always connected to the form's Ok handler; whether Cancel is connected depends on the
    // setup.
    form.GetBox().OnOk = Method<void()>::Of<&TfrmMessageBox::Ok>(&form);
    setup(form, form.GetBox());
    return form.ShowModal();
}

// This connects the box's Cancel path to the form; it is needed before the Cancel button can
// answer mrCancel.
void ConnectCancel(TfrmMessageBox& form, VMessageBox& box) {
    box.OnCancel = Method<void(AbstractSprite*)>::Of<&TfrmMessageBox::Cancel>(&form);
}

}  // namespace

void ShowMessageBox(const std::string& Text) {
    // The result is not used: OK, a close request and a quit all just end the box.
    RunBox([&](TfrmMessageBox&, VMessageBox& box) { box.SetupInfo(Text); });
}

void ShowTimedMessageBox(const std::string& Text, int32_t IntervalMs) {
    RunBox([&](TfrmMessageBox& form, VMessageBox& box) {
        box.SetupTimedInfo(Text);
        // With IntervalMs <= 0 no timer starts, and the box waits for OK.
        form.StartTimer(IntervalMs, mrOk);
    });
}

bool ShowConfirmBox(const std::string& Text) {
    return RunBox([&](TfrmMessageBox& form, VMessageBox& box) {
               box.SetupConfirm(Text);
               ConnectCancel(form, box);
           }) == mrOk;
}

bool ShowTimedConfirmBox(const std::string& Text, int32_t IntervalMs, bool DefaultOk) {
    return RunBox([&](TfrmMessageBox& form, VMessageBox& box) {
               box.SetupConfirm(Text);
               ConnectCancel(form, box);
               // DefaultOk chooses which answer the timer gives when it fires.
               form.StartTimer(IntervalMs, DefaultOk ? mrOk : mrCancel);
           }) == mrOk;
}

bool ShowTimedAnswerBox(const std::string& Text, int32_t IntervalMs, bool DefaultOk) {
    return RunBox([&](TfrmMessageBox& form, VMessageBox& box) {
               box.SetupTimedInfo(Text);
               ConnectCancel(form, box);
               // The info layout has no Cancel button, so false comes from a close request, a
               // quit, or a timer whose DefaultOk is false.
               form.StartTimer(IntervalMs, DefaultOk ? mrOk : mrCancel);
           }) == mrOk;
}

bool ShowInviteBox(const std::string& Text, bool Invite) {
    return RunBox([&](TfrmMessageBox& form, VMessageBox& box) {
               box.SetupInvite(Text, Invite);
               ConnectCancel(form, box);
           }) == mrOk;
}

bool ShowInputBox(const std::string& Prompt, std::string& Value) {
    return RunBox([&](TfrmMessageBox& form, VMessageBox& box) {
               box.SetupInput(Prompt, Value);
               ConnectCancel(form, box);
           }) == mrOk;
}

}  // namespace morvek
