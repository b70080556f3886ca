#include "lobby/FrmWebBrowser.h"

#include <algorithm>

#include "foundation/GamePublic.h"
#include "graphics/graphicFactoryInter.h"
#include "lobby/WebPages.h"
#include "net/ProcessCtrl.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Input.h"
#include "platform/MessageLoop.h"
#include "platform/MultimediaTimer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/GameBase.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

// Posted by a closed window that frees itself.
constexpr uint32_t kBrowserFree = platform::WM_USER + 1;
// The window's timer of the load bound.
constexpr uintptr_t kLoadBoundTimer = 1;

std::vector<std::unique_ptr<TfrmWebBrowser>>& OwnWindows() {
    static std::vector<std::unique_ptr<TfrmWebBrowser>> windows;
    return windows;
}

TMessageBoxHost Resolved(TMessageBoxHost host) {
    if (host.Loop == nullptr) host.Loop = platform::MessageLoop::Current();
    if (host.Clock == nullptr) host.Clock = &platform::SystemClock();
    if (host.Timer == nullptr) host.Timer = &platform::SystemMultimediaTimer();
    return host;
}

// Takes a window that frees itself into the list that owns it.
TfrmWebBrowser* Keep(std::unique_ptr<TfrmWebBrowser> form) {
    OwnWindows().push_back(std::move(form));
    return OwnWindows().back().get();
}

}  // namespace

// Marks a handler of the window as running; the last one to return posts a free that came meanwhile.
struct TBrowserBusy {
    explicit TBrowserBusy(TfrmWebBrowser& form) : Form(form) { ++Form.Busy; }
    ~TBrowserBusy() {
        if (--Form.Busy == 0 && Form.FreePending) {
            Form.FreePending = false;
            Form.Host.Loop->PostMessage(Form.Window->Handle(), kBrowserFree, 0, 0);
        }
    }
    TfrmWebBrowser& Form;
};

TfrmWebBrowser::TfrmWebBrowser(const TMessageBoxHost& host, std::string address, std::string userName,
                               std::string digest, int32_t width, int32_t height, bool freeOnClose)
    : Host(Resolved(host)), Address(std::move(address)), UserName(std::move(userName)), Digest(std::move(digest)),
      FreeOnClose(freeOnClose) {
    if (Host.Loop == nullptr) throw Exception("A browser window needs a message loop");
    Window = platform::CreateFormWindow(*Host.Loop);
    Window->SetCaption("");
    Window->SetResizable(true);
    Window->SetClientSize(std::max(width, 1), std::max(height, 1));
    Window->SetFormProcedure([this](platform::Message& message) { FormProcedure(message); });
    Screen = std::make_unique<VQScreen>(*Window, *Host.Clock, *Host.Timer);
    Screen->SetForceFullRepaint(false);
    Screen->SetFps(GamePublic().FrameRate);
    Screen->SetAlign(alClient);
    Game = std::make_unique<VGameBase>(GetGraphicFactory(), Screen.get(), 0);
    Page = Game->GetEngine()->AddSprite(std::make_unique<AbstractSprite>());
    Page->IgnoreMouse = true;
    Page->SetWidth(Window->ClientWidth());
    Page->SetHeight(Window->ClientHeight());
}

TfrmWebBrowser::~TfrmWebBrowser() {
    ClosePopups();
    Window->SetFormProcedure({});
    Browser.reset();
    Game.reset();
    Screen.reset();
    Window->EndModal();
}

void TfrmWebBrowser::PostShow(bool modal) {
    Host.Loop->PostMessage(Window->Handle(), WM_BROWSER_SHOW, modal ? 1 : 0, 0);
}

void TfrmWebBrowser::FormProcedure(platform::Message& message) {
    switch (message.Msg) {
        case WM_BROWSER_SHOW: BrowserShow(message.WParam != 0); break;
        case platform::WM_CLOSE: Close(); break;
        case platform::WM_KEYDOWN:
            // A window without a window manager has no close box: Escape is the way back.
            if (message.WParam == VK_ESCAPE) Window->RequestClose();
            break;
        case platform::WM_TIMER:
            if (message.WParam != kLoadBoundTimer) break;
            Host.Loop->KillTimer(Window->Handle(), kLoadBoundTimer);
            if (!Loaded && !Closed) LoadError(0, "");
            break;
        case platform::WM_SIZE:
            Page->SetWidth(Window->ClientWidth());
            Page->SetHeight(Window->ClientHeight());
            if (Browser) Browser->ParentResized();
            break;
        case kBrowserFree: {
            // A nested loop of this window's own (its error box) may deliver the free: not yet.
            if (Busy > 0) {
                FreePending = true;
                break;
            }
            // The last thing this window does: nothing of it is touched after the erase.
            auto& windows = OwnWindows();
            const auto found =
                std::find_if(windows.begin(), windows.end(),
                             [this](const std::unique_ptr<TfrmWebBrowser>& w) { return w.get() == this; });
            if (found != windows.end()) {
                std::unique_ptr<TfrmWebBrowser> self = std::move(*found);
                windows.erase(found);
            }
            break;
        }
        default: break;
    }
}

void TfrmWebBrowser::FormShow() {
    Browser = std::make_unique<VWebBrowserSprite>(Page->GetWidth(), Page->GetHeight());
    Browser->SetParent(Page);
    Browser->SetAlignClient(true);
    Browser->SetCredentials(UserName, Digest);
    Browser->OnLoadError = [this](int code, const std::string& text) { LoadError(code, text); };
    Browser->OnPopup = [this](const std::string& address, int width, int height) { Popup(address, width, height); };
    Browser->OnCloseWanted = [this] { Close(); };
    Browser->OnLoadFinished = [this] {
        Loaded = true;
        Host.Loop->KillTimer(Window->Handle(), kLoadBoundTimer);
    };
    Host.Loop->SetTimer(Window->Handle(), kLoadBoundTimer, kPageLoadBoundMs);
    Browser->Load(Address);
    Browser->Show();
    if (VWebFrameSprite* frame = Browser->Frame()) frame->SetFocus();
}

void TfrmWebBrowser::BrowserShow(bool modal) {
    if (Shown || Closed) return;
    Shown = true;
    const TBrowserBusy busy(*this);
    FormShow();
    if (Closed) return;  // the page failed at once
    // Over the game's picture when it is as large (a page opened from the game), else centred on it.
    const TRect game = GamePictureOnDisplay(Host);
    if (game.Right - game.Left == Window->ClientWidth() && game.Bottom - game.Top == Window->ClientHeight()) {
        Window->SetPosition(game.Left, game.Top);
    } else {
        const TPoint centred = CentredOnGame(Host, Window->ClientWidth(), Window->ClientHeight());
        Window->SetPosition(centred.X, centred.Y);
    }
    // A pop-up stays above the page that opened it, every other page above the box or form it came from.
    if (platform::Window* owner = PopupParent != nullptr ? PopupParent : DialogOwner(Host)) Window->SetOwner(owner);
    Window->Show();
    if (PopupParent == nullptr) Window->Maximize();
    Window->SetFocus();
    if (!modal) return;
    Window->BeginModal();
    struct EndModal {
        platform::Window& window;
        ~EndModal() { window.EndModal(); }
    } endModal{*Window};
    Host.Loop->RunModal([this] { return Closed; });
}

void TfrmWebBrowser::Close() {
    if (Closed) return;
    Closed = true;
    Host.Loop->KillTimer(Window->Handle(), kLoadBoundTimer);
    // First, so that the focus a pop-up had comes back through this window to the one that opened it.
    ClosePopups();
    Window->Hide();
    Window->EndModal();
    if (FreeOnClose) Host.Loop->PostMessage(Window->Handle(), kBrowserFree, 0, 0);
}

void TfrmWebBrowser::ClosePopups() {
    for (TfrmWebBrowser* popup : OpenBrowserWindows()) {
        if (popup == this || popup->PopupParent != Window.get()) continue;
        popup->Close();
        popup->PopupParent = nullptr;
    }
}

void TfrmWebBrowser::LoadError(int, const std::string& text) {
    const TBrowserBusy busy(*this);
    MessageDisplay().ShowMessage(BrowserLoadErrorText(text), kMessageBoxCaption);
    Close();
}

void TfrmWebBrowser::Popup(const std::string& address, int width, int height) {
    auto popup =
        std::make_unique<TfrmWebBrowser>(Host, platform::Utf8ToGbk(address), UserName, Digest, width, height, true);
    popup->SetPopupOf(Window.get());
    Keep(std::move(popup))->PostShow(false);
}

std::vector<TfrmWebBrowser*> OpenBrowserWindows() {
    std::vector<TfrmWebBrowser*> open;
    for (const auto& window : OwnWindows()) open.push_back(window.get());
    return open;
}

void ShowBrowserWindow(const std::string& address, const std::string& userName, const std::string& digest,
                       int32_t width, int32_t height, bool modal) {
    Keep(std::make_unique<TfrmWebBrowser>(MessageBoxHost(), address, userName, digest, width, height, true))
        ->PostShow(modal);
}

void InstallBrowserWindow() { BrowserWindowOpener().Set(ShowBrowserWindow); }

void FreeBrowserWindows() {
    // Taken out first: a window's end may not find itself in the list.
    std::vector<std::unique_ptr<TfrmWebBrowser>> windows = std::move(OwnWindows());
    OwnWindows().clear();
    // A pop-up before the page that opened it.
    while (!windows.empty()) windows.pop_back();
}

}  // namespace morvek
