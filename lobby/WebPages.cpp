/*
 * Opens web pages for the client, with or without single sign-on, in the client's own browser
 * window or through the desktop's browser. OpenWebPage picks a path by mode: modes 0 and 1 build a
 * signed address at once with BuildSsoUrl, modes 2 to 4 hand off to LoginWeb and open its result
 * later, and mode 5 opens the address as given. OpenBy then routes by openWith. The window and
 * full-screen steps go through replaceable hooks that screens install, and the process that starts
 * outside browsers can be swapped by SetWebPagesProcess. IsConfiguredHost decides whether an
 * address belongs to a configured host.
 */
#include "lobby/WebPages.h"

#include <algorithm>
#include <atomic>

#include "foundation/Convert.h"
#include "foundation/Format.h"
#include "foundation/LocalCfg.h"
#include "lobby/LoginWeb.h"
#include "lobby/SsoCertificate.h"
#include "platform/DebugOutput.h"
#include "platform/ShellOpener.h"
#include "platform/TextCase.h"
#include "platform/Window.h"
#include "sprites/MessageBox.h"

namespace morvek {

namespace {

constexpr int kBrowserMaxWidth = 800;
constexpr int kBrowserMaxHeight = 600;

// Atomic, so swapping the starter and reading it need no lock. Null selects the host's real
// process starter.
std::atomic<platform::Process*> pagesProcess{nullptr};

platform::Process& PagesProcess() {
    if (platform::Process* process = pagesProcess.load()) return *process;
    return platform::HostProcesses();
}

void OpenBy(uint8_t openWith, const std::string& address, const std::string& userName, const std::string& digest) {
    if (openWith == 0) {
        // Over the game's picture at its size as shown; without the game at most the display's size.
        const TRect game = GamePictureOnDisplay(MessageBoxHost());
        const platform::DisplayExtent display = platform::DisplaySize();
        // An empty or inverted game rectangle falls back to the display size, capped at 800x600.
        // The window is always modal on this path.
        if (game.Right > game.Left && game.Bottom > game.Top)
            OpenInBrowserWindow(address, userName, digest, game.Right - game.Left, game.Bottom - game.Top, true);
        else
            OpenInBrowserWindow(address, userName, digest, std::min(display.Width, kBrowserMaxWidth),
                                std::min(display.Height, kBrowserMaxHeight), true);
    } else if (openWith == 1 || openWith == 2) {
        // openWith values other than 0, 1 and 2 do nothing.
        OpenUrlOutside(openWith, address);
    }
}

// The lower-cased host of an http(s) address; empty for anything else.
std::string HostOf(const std::string& address) {
    // The whole address is lower-cased before slicing, so the scheme test and the host ignore
    // case.
    const std::string lower = platform::LowerAsciiGbk(address);
    size_t start;
    if (lower.rfind("http://", 0) == 0) {
        start = 7;
    } else if (lower.rfind("https://", 0) == 0) {
        start = 8;
    } else {
        return {};
    }
    size_t end = lower.find_first_of("/?#", start);
    std::string authority = lower.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    return authority;
}

}  // namespace

platform::Replaceable<LeaveFullScreenHook>& LeaveFullScreen() {
    static platform::Replaceable<LeaveFullScreenHook> hook;
    return hook;
}

platform::Replaceable<BrowserWindowHook>& BrowserWindowOpener() {
    static platform::Replaceable<BrowserWindowHook> hook;
    return hook;
}

void LeaveFullScreenNow() {
    if (auto hook = LeaveFullScreen().Get()) (*hook)();
}

platform::Process* SetWebPagesProcess(platform::Process* process) { return pagesProcess.exchange(process); }

bool IsConfiguredHost(const std::string& address) {
    const std::string host = HostOf(address);
    // A non-http(s) address never matches, and neither does a configured entry whose host is
    // empty.
    if (host.empty()) return false;
    const TLocalCfg& c = LocalCfg();
    for (const std::string* configured : {&c.BankURL,
                                          &c.ShopURL,
                                          &c.RegularURL,
                                          &c.GuideURL,
                                          &c.HostSeverURL,
                                          &c.ModelsURL,
                                          &c.HomePageURL,
                                          &c.CACURL,
                                          &c.ForumURL,
                                          &c.MatchURL,
                                          &c.BindEmailURL,
                                          &c.ConsortiaURL,
                                          &c.AreaMatchURL,
                                          &c.AmbrelLeagueURL,
                                          &c.LoginWebURL,
                                          &c.AutoLoginWebURL,
                                          &c.TouSuZiXunWebURL,
                                          &c.VoxlinWebURL,
                                          &c.VoxlinPlayURL,
                                          &c.VoxlinGameDataURL,
                                          &c.VoxlinShortcutShareURL,
                                          &c.VoxlinGetShareIDURL,
                                          &c.CertificateKeyURL,
                                          &c.CertificateURL,
                                          &c.CheckCertificateURL,
                                          &c.MatchApiUrl,
                                          &c.AreaMatchApiUrl}) {
        // Ports are part of the comparison, so "a.example" and "a.example:8080" do not match.
        if (HostOf(*configured) == host) return true;
    }
    return false;
}

std::string BrowserLoadErrorText(const std::string& text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < 2; ++i, ++characters)
        if (platform::IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
    // For example, empty text or a single double-byte character gives count 0 or 1 and the fixed
    // notice, while "ab" gives 2 and the engine's own text.
    return characters < 2 ? "加载网页失败，请稍后重试！" : text;
}

void OpenUrlOutside(uint8_t, const std::string& address) {
    // openWith is not used: both outside choices go to the same opener.
    platform::ShellOpener::OpenHttpAddress(address, PagesProcess());
}

void OpenInBrowserWindow(const std::string& address, const std::string& userName, const std::string& digest, int width,
                         int height, bool modal) {
    LeaveFullScreenNow();
    // With no window hook installed, the page is only logged, through the opener's logging form of
    // the address.
    if (auto hook = BrowserWindowOpener().Get()) {
        (*hook)(address, userName, digest, width, height, modal);
    } else {
        platform::DebugOutput("WebPages: no browser window, page not shown: " +
                              platform::ShellOpener::LoggedAddress(address));
    }
}

std::string BuildSsoUrl(uint8_t mode, const std::string& address, const std::string& userName,
                        const std::string& digest, const std::string& extraQuery) {
    if (digest.empty()) return address;
    TSsoCertificate& sso = SsoCertificate();
    // The shared instance is updated with this user before any call, so its calls sign with these
    // credentials.
    sso.SetUser(userName, digest);
    if (!sso.EnsureToken()) return address;
    const std::string key = sso.GenerateKey();
    if (key.empty()) return address;
    try {
        // Mode 0 fills the pattern with the random id first and the key second.
        if (mode == 0) return Format(address, {WebRandom(10000), key});
        std::string url = address + "?";
        if (extraQuery.size() >= 2) url += extraQuery + "&";
        return url + Format("randomId=%d&from=qmr#token/%s", {WebRandom(10000), key});
    } catch (const EConvertError&) {
        // A page address that is not a fitting pattern opens as it stands.
        return address;
    }
}

void OpenWebPage(uint8_t mode, uint8_t openWith, const std::string& address, const std::string& userName,
                 const std::string& digest, const std::string& extraQuery) {
    switch (mode) {
        case 0:
        case 1: OpenBy(openWith, BuildSsoUrl(mode, address, userName, digest, extraQuery), userName, digest); break;
        case 2:
        case 3:
        case 4: {
            TBrowserParams params{mode, userName, digest, address, LocalCfg().LoginWebURL, openWith};
            // The page opens only when LoginWeb invokes this callback. The parameters carry
            // openWith and the credentials to it.
            LoginWeb().Start(params, [](const TBrowserParams& p, const std::string& target) {
                OpenBy(p.OpenWith, target, p.UserName, p.Digest);
            });
            break;
        }
        case 5: OpenBy(openWith, address, userName, digest); break;
        // Unknown modes open nothing.
        default: break;
    }
}

// Each shortcut opens in the client's own window, since openWith is 0.
void OpenPlainPage(const std::string& address) { OpenWebPage(5, 0, address, "", ""); }
void OpenWebLoginPage2(const std::string& address, const std::string& userName, const std::string& digest) {
    OpenWebPage(2, 0, address, userName, digest);
}
void OpenWebLoginPage4(const std::string& address, const std::string& userName, const std::string& digest) {
    OpenWebPage(4, 0, address, userName, digest);
}
void OpenSsoPage(const std::string& address, const std::string& userName, const std::string& digest) {
    OpenWebPage(0, 0, address, userName, digest);
}

}  // namespace morvek
