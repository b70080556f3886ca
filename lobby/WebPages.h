#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Process.h"
#include "platform/Replaceable.h"

namespace morvek {

// The one entry for web pages. Mode: 0, 1 single sign-on; 2, 3, 4 web login; 5 the plain address.
// OpenWith: 0 the client's browser window; 1, 2 the desktop's browser; anything else nothing.
void OpenWebPage(uint8_t mode, uint8_t openWith, const std::string& address, const std::string& userName,
                 const std::string& digest, const std::string& extraQuery = "");
void OpenPlainPage(const std::string& address);
void OpenWebLoginPage2(const std::string& address, const std::string& userName, const std::string& digest);
void OpenWebLoginPage4(const std::string& address, const std::string& userName, const std::string& digest);
void OpenSsoPage(const std::string& address, const std::string& userName, const std::string& digest);

// Outside the program: only http(s) addresses reach the desktop opener; errors are ignored.
void OpenUrlOutside(uint8_t openWith, const std::string& address);

// The signed single-sign-on address (mode 0: the page address is a pattern with %d and %s; mode 1:
// the key goes after "#token/"), or the plain address when the digest is empty or sign-on fails.
std::string BuildSsoUrl(uint8_t mode, const std::string& address, const std::string& userName,
                        const std::string& digest, const std::string& extraQuery = "");

// A browser window of that client size; the server screen leaves full screen first.
void OpenInBrowserWindow(const std::string& address, const std::string& userName, const std::string& digest, int width,
                         int height, bool modal);

// What the browser window shows for a load error before it closes: the engine's text, or a fixed
// notice when the text is shorter than two characters.
std::string BrowserLoadErrorText(const std::string& text);

// Hooks the screens install: leaving full screen (before a browser window or a pop-up), and the
// window that shows a page (the browser window form).
using LeaveFullScreenHook = std::function<void()>;
using BrowserWindowHook = std::function<void(const std::string& address, const std::string& userName,
                                             const std::string& digest, int width, int height, bool modal)>;
platform::Replaceable<LeaveFullScreenHook>& LeaveFullScreen();
platform::Replaceable<BrowserWindowHook>& BrowserWindowOpener();
void LeaveFullScreenNow();

// The process starter for outside pages (tests install a recording one; null: the real one).
platform::Process* SetWebPagesProcess(platform::Process* process);

// True when `address` is http(s) and its host is the host of one of the configured addresses.
bool IsConfiguredHost(const std::string& address);

}  // namespace morvek
