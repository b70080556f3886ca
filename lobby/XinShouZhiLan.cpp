/*
 * Builds and runs the new-player guide window. TfrmXinShouZhiLan owns a shaped, borderless,
 * topmost window and a hidden timer window whose tick moves the guide to an anchor point taken
 * from the owner window; it also moves the window while the left button drags it. VXinShouZhiLan
 * fills that window with sprites on its own screen and game base: the background picture, which
 * also sets the window's size and shape, a memo with the caller's text and a button that calls the
 * form's close callback. OpenGuide joins them in order: form, placement, view, show, then focus
 * back to the owner.
 */
#include "lobby/XinShouZhiLan.h"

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
#include "sprites/GameBase.h"
#include "sprites/MemoSprite.h"
#include "sprites/SurfaceList.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

constexpr uintptr_t kFollowTimer = 1;
constexpr int32_t kFormWidth = 363;
constexpr int32_t kFormHeight = 273;
constexpr int32_t kScreenWidth = 200;
constexpr int32_t kScreenHeight = 300;

// Fills each service the host left null with the system one; Loop stays null when no loop is
// current, and the form's constructor rejects that.
TMessageBoxHost Resolved(TMessageBoxHost host) {
    if (host.Loop == nullptr) host.Loop = platform::MessageLoop::Current();
    if (host.Clock == nullptr) host.Clock = &platform::SystemClock();
    if (host.Timer == nullptr) host.Timer = &platform::SystemMultimediaTimer();
    return host;
}

}  // namespace

// Example: a 10-wide, 4-high picture whose rows are all opaque gives four rects from 0 to 10, so
// the list is cleared and the window stays rectangular. A fully transparent row gives no rect, so
// the count drops to 3 and the shape is kept.
std::vector<TRect> GuideShape(AbstractSurface& background) {
    if (!background.IsTransparent()) return {};
    std::vector<TRect> shape = RegionFromAlpha(background);
    const int32_t width = background.GetWidth(), height = background.GetHeight();
    // Every row whole: the rectangle the window has anyway.
    const bool whole = int32_t(shape.size()) == height && std::all_of(shape.begin(), shape.end(), [&](const TRect& r) {
                           return r.Left == 0 && r.Right == width;
                       });
    if (whole) shape.clear();
    return shape;
}

// ---- the view ----

VXinShouZhiLan::VXinShouZhiLan(TfrmXinShouZhiLan& form, const std::string& text) : Form(form) {
    const TMessageBoxHost& host = Form.GetHost();
    platform::Window& window = Form.GetWindow();
    // The screen runs on the host's clock and timer, so a host that supplies its own drives the
    // guide's frames as well.
    Screen = std::make_unique<VQScreen>(window, *host.Clock, *host.Timer);
    Screen->SetForceFullRepaint(false);
    Screen->SetWidth(kScreenWidth);
    Screen->SetHeight(kScreenHeight);
    Screen->SetAlign(alClient);
    Screen->SetFps(GamePublic().FrameRate);
    Game = std::make_unique<VGameBase>(GetGraphicFactory(), Screen.get(), 0);
    // The background, "TextIKnow" and "BtnIKnow" are looked up in what this XML loads, so it must
    // load before any of them is fetched.
    Game->LoadXml(platform::Paths::ProgramFolder() + kMessageBoxXml);

    AbstractSurface* surface = Game->GetSurfaces().GetSurface(kGuideBackground);
    Background = Game->GetEngine()->AddSprite(std::make_unique<VBitmapSprite>(surface));
    // The background's size replaces the 363 by 273 client size the form set, and its alpha
    // becomes the window's shape.
    const int32_t width = surface->GetWidth(), height = surface->GetHeight();
    Background->SetWidth(width);
    Background->SetHeight(height);
    window.SetClientSize(width, height);
    window.SetShape(GuideShape(*surface));
    window.Invalidate();

    Memo = Background->AddChild(std::make_unique<VMemoSprite>());
    Memo->SetPosition(20, 22);
    // A 20-pixel margin on each side: a 363-wide background would give a 323-wide memo starting at
    // x 20.
    Memo->SetWidth(width - 40);
    Memo->SetHeight(height - 22);
    Memo->MeasureLines(Screen->GetPaintControl()->GetSurface());
    Memo->AddLine(kGuideTextStyle + text);

    TextImage = Background->AddChild(std::make_unique<VBitmapSprite>(Game->GetSurfaces().GetSurface("TextIKnow")));
    TextImage->SetPosition(30, 7);

    Button = Background->AddChild(std::make_unique<VButtonSprite>(Game->GetClips().GetClip("BtnIKnow"), 0, 1));
    Button->AutoSize();
    Button->SetPosition(35, 48);
    // A click goes straight to the form's close callback with key 0, so the guide must still be
    // alive when that call returns.
    Button->OnClick = TSpriteNotifyEvent::Of<&VXinShouZhiLan::ButtonClick>(this);
}

VXinShouZhiLan::~VXinShouZhiLan() {
    Game.reset();
    Screen.reset();
}

void VXinShouZhiLan::ButtonClick(AbstractSprite*) { Form.DoClose(0); }

// ---- the form ----

TfrmXinShouZhiLan::TfrmXinShouZhiLan(const TMessageBoxHost& host) : Host(Resolved(host)) {
    // No loop was given and none is current: both the window and the follow timer need one.
    if (Host.Loop == nullptr) throw Exception("The guide needs a message loop");
    platform::FormWindowStyle style;
    style.Shaped = true;
    style.AlwaysOnTop = true;
    style.SkipTaskbar = true;
    // The player goes on typing in the main window, whatever the window manager would do.
    style.TakesNoFocus = true;
    Window = platform::CreateFormWindow(*Host.Loop, style);
    Window->SetBorderless(true);
    Window->SetClientSize(kFormWidth, kFormHeight);
    if (Host.Owner != nullptr) Window->SetOwner(Host.Owner);
    Window->SetFormProcedure([this](platform::Message& message) { FormProcedure(message); });
    // Centred on the main window until it is first placed.
    if (Host.Owner != nullptr) {
        const TPoint centred = CentredOnGame(Host, kFormWidth, kFormHeight);
        Window->SetPosition(centred.X, centred.Y);
    }
    // A hidden window owns the follow timer; its WM_TIMER, every kGuideFollowMs, moves the guide
    // back to the anchor.
    Timer = std::make_unique<platform::HiddenWindow>(
        [this](platform::Message& message) { TimerDoOwnerOnMove(message); }, Host.Loop);
    Timer->SetTimer(kFollowTimer, kGuideFollowMs);
}

TfrmXinShouZhiLan::~TfrmXinShouZhiLan() {
    // The timer stops first, so no tick calls PlaceAtAnchor during teardown. The form procedure is
    // cleared before the view goes, so no message calls back into a form being torn down.
    Timer->KillTimer(kFollowTimer);
    Timer.reset();
    Window->SetFormProcedure({});
    View.reset();
}

void TfrmXinShouZhiLan::PlaceAtAnchor() {
    if (Host.Owner == nullptr) return;
    // Where the main window is now: a window manager moves it (a drag of its frame, a frame that
    // comes or goes) without telling the place it was asked for.
    // The anchor is a place of the game's picture, wherever the window shows it and how large.
    const TPoint anchor = Host.Owner->PictureToDisplay(TPoint{kGuideOffsetX, kGuideOffsetY});
    const int32_t left = anchor.X, top = anchor.Y;
    // The window is moved only when its place differs, so a tick with the owner at rest changes
    // nothing.
    if (left != Window->Left() || top != Window->Top()) Window->SetPosition(left, top);
}

void TfrmXinShouZhiLan::DoClose(char Key) {
    if (OnClose) OnClose(this, Key);
}

void TfrmXinShouZhiLan::TimerDoOwnerOnMove(platform::Message& Message) {
    // Any other message, or another timer id, on the hidden window is ignored.
    if (Message.Msg != platform::WM_TIMER || Message.WParam != kFollowTimer) return;
    PlaceAtAnchor();
}

void TfrmXinShouZhiLan::FormProcedure(platform::Message& Message) {
    using namespace platform;
    switch (Message.Msg) {
        case WM_CHAR:
            // Only the low byte of the character is compared, and only Enter closes, passing '\r'
            // as the key.
            if (static_cast<char>(Message.WParam & 0xFF) == '\r') DoClose('\r');
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A drag starts on a press or a double click and records the global cursor and the
            // window's origin.
            Dragging = true;
            DragCursor = Window->GlobalCursorPos();
            DragOrigin = TPoint{Window->Left(), Window->Top()};
            break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        // Any other button cancels a drag in progress.
        case WM_MBUTTONDBLCLK: Dragging = false; break;
        case WM_MOUSEMOVE:
            if (Dragging) {
                const TPoint cursor = Window->GlobalCursorPos();
                // The window keeps its offset from the cursor. Starting at cursor (500, 400) with
                // the window at (336, 494), a move to (510, 395) puts the window at (346, 489).
                Window->SetPosition(cursor.X + DragOrigin.X - DragCursor.X, cursor.Y + DragOrigin.Y - DragCursor.Y);
            }
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: Dragging = false; break;
        default: break;
    }
}

std::unique_ptr<TfrmXinShouZhiLan> OpenGuide(const std::string& Text) {
    auto form = std::make_unique<TfrmXinShouZhiLan>(MessageBoxHost());
    // The guide is placed before the view is made, so it sits at the anchor before the background
    // sizes it, and both happen before Show.
    form->PlaceAtAnchor();
    form->View = std::make_unique<VXinShouZhiLan>(*form, Text);
    form->Window->Show();
    // The guide only shows: typing stays with the main window.
    if (form->Host.Owner != nullptr) form->Host.Owner->SetFocus();
    return form;
}

}  // namespace morvek
