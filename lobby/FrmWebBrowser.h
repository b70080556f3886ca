#pragma once

// The client's own browser window: a resizable window of its own showing one page over its whole
// client area. It shows itself through a posted message, modal (the caller's loop waits) or not,
// and a window opened for a page frees itself once it is closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lobby/WebBrowserSprite.h"
#include "sprites/MessageBox.h"

namespace morvek {

class AbstractScreen;
class VGameBase;

// Posted by the window to itself; wParam 1 shows it modal.
constexpr uint32_t WM_BROWSER_SHOW = 0xA001;
// A page that has not loaded this long after the window showed it (a server that accepts and never
// answers, no web runtime at all) is a load error: the box, then the window closes.
constexpr uint32_t kPageLoadBoundMs = 20000;

class TfrmWebBrowser {
public:
    // The window at that client size (its size once it is normal again), not yet shown.
    TfrmWebBrowser(const TMessageBoxHost& Host, std::string Address, std::string UserName, std::string Digest,
                   int32_t Width, int32_t Height, bool FreeOnClose);
    // The page first (its frame with it), then the sprites, the screen and the window.
    ~TfrmWebBrowser();
    TfrmWebBrowser(const TfrmWebBrowser&) = delete;
    TfrmWebBrowser& operator=(const TfrmWebBrowser&) = delete;

    // Posts WM_BROWSER_SHOW: its handler makes the page, loads the address and shows the window,
    // maximised unless it is a pop-up; modal runs a nested loop until the window closes.
    void PostShow(bool Modal);
    // Hides the window and ends its modal loop; one that frees itself is freed from a posted
    // message, after the handler that closed it has returned. Its pop-ups close with it, and when
    // it is freed. Escape closes it as the close box does.
    void Close();
    bool IsClosed() const { return Closed; }
    bool IsShown() const { return Shown; }
    // A pop-up: a child of another browser window, shown at its own size.
    void SetPopupOf(platform::Window* Parent) { PopupParent = Parent; }

    platform::Window& GetWindow() { return *Window; }
    VWebBrowserSprite* GetBrowser() const { return Browser.get(); }
    VGameBase& GetGame() { return *Game; }
    const std::string& GetAddress() const { return Address; }

private:
    void FormProcedure(platform::Message& Message);
    void BrowserShow(bool Modal);
    void FormShow();
    void LoadError(int Code, const std::string& Text);
    void Popup(const std::string& Address, int Width, int Height);
    void ClosePopups();

    TMessageBoxHost Host;
    std::string Address;
    std::string UserName;
    std::string Digest;
    bool FreeOnClose;
    bool Loaded = false;
    bool Closed = false;
    bool Shown = false;
    // Handlers of this window still on the stack (its modal loop, its error box): a free that
    // arrives meanwhile waits until the last of them has returned.
    int Busy = 0;
    bool FreePending = false;
    friend struct TBrowserBusy;
    platform::Window* PopupParent = nullptr;
    std::unique_ptr<platform::Window> Window;
    std::unique_ptr<AbstractScreen> Screen;
    std::unique_ptr<VGameBase> Game;
    AbstractSprite* Page = nullptr;  // the client area the page fills
    std::unique_ptr<VWebBrowserSprite> Browser;
};

// The browser windows that free themselves and are not freed yet, oldest first.
std::vector<TfrmWebBrowser*> OpenBrowserWindows();
// As OpenInBrowserWindow asks: a window on the message boxes' host that frees itself when closed.
void ShowBrowserWindow(const std::string& Address, const std::string& UserName, const std::string& Digest,
                       int32_t Width, int32_t Height, bool Modal);
// Makes the web pages open in this window; the program entry calls it once at start-up.
void InstallBrowserWindow();
// Frees every browser window still open, the newest first: at the program's end, before the loop
// and the frame timers they run on go.
void FreeBrowserWindows();

}  // namespace morvek
