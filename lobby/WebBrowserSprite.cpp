#include "lobby/WebBrowserSprite.h"

#include <algorithm>

#include "lobby/WebPages.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/TextCase.h"

namespace morvek {

const char kSendClientCommandScript[] =
    "function SendClientCommand(command, params){\r\nwindow.location.href='command:' + command + ',' + "
    "params;\r\n}\r\n";

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Trim(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(start, end - start);
}

constexpr char kCommandScheme[] = "command:";
constexpr char kKindSeparator[] = "{/#13/}";

}  // namespace

std::string DecodeWebAddress(const std::string& address) {
    const std::string trimmed = Trim(address);
    std::string bytes;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '%' && i + 2 < trimmed.size() && HexValue(trimmed[i + 1]) >= 0 &&
            HexValue(trimmed[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(trimmed[i + 1]) * 16 + HexValue(trimmed[i + 2]));
            i += 2;
        } else {
            bytes += trimmed[i];
        }
    }
    return platform::Utf8ToGbk(bytes);
}

VWebBrowserSprite::VWebBrowserSprite(int width, int height) : width_(width), height_(height) {
    platform::IWebRuntime& runtime = platform::WebRuntime();
    if (!runtime.Available()) return;
    view_ = runtime.CreateView(std::max(width, 1), std::max(height, 1));
    if (!view_) return;
    platform::WebViewEvents events;
    events.commandAddress = [this](const std::string& address) { HandleCommandAddress(address); };
    events.loadFinished = [this] {
        if (view_) view_->RunScript(kSendClientCommandScript);
    };
    events.loadFailed = [this](int code, const std::string& text) {
        // A modal box shown while a command is handled runs a loop that may deliver the error of
        // the cancelled navigation: it is not the page's error.
        if (handlingCommand_) return;
        if (OnLoadError) OnLoadError(code, platform::Utf8ToGbk(text));
    };
    events.popupWanted = [this](const std::string& address, int w, int h) {
        LeaveFullScreenNow();
        int width = 0;
        int height = 0;
        PopupSize(w, h, width_, height_, width, height);
        if (OnPopup) OnPopup(address, width, height);
    };
    view_->SetEvents(std::move(events));
}

VWebBrowserSprite::~VWebBrowserSprite() = default;

void VWebBrowserSprite::PopupSize(int requestedWidth, int requestedHeight, int spriteWidth, int spriteHeight,
                                  int& width, int& height) {
    width = requestedWidth > 0 ? std::min(requestedWidth, kPopupMaxWidth) : kPopupMaxWidth;
    height = requestedHeight > 0 ? std::min(requestedHeight, kPopupMaxHeight) : kPopupMaxHeight;
    if (spriteWidth > 0) width = std::min(width, spriteWidth);
    if (spriteHeight > 0) height = std::min(height, spriteHeight);
}

void VWebBrowserSprite::SetWidth(int width) {
    width_ = width;
    if (view_) view_->Resize(std::max(width_, 1), std::max(height_, 1));
}

void VWebBrowserSprite::SetHeight(int height) {
    height_ = height;
    if (view_) view_->Resize(std::max(width_, 1), std::max(height_, 1));
}

void VWebBrowserSprite::Show() {
    if (view_) view_->Show();
}

void VWebBrowserSprite::Load(const std::string& address) {
    if (view_) view_->Load(platform::GbkToUtf8(address));
}

void VWebBrowserSprite::SetCredentials(const std::string& userName, const std::string& digest) {
    userName_ = userName;
    digest_ = digest;
}

void VWebBrowserSprite::HandleCommandAddress(const std::string& address) {
    const std::string decoded = DecodeWebAddress(address);
    if (platform::LowerAsciiGbk(decoded.substr(0, 8)) != kCommandScheme) return;
    const std::string rest = decoded.substr(8);
    const size_t comma = rest.find(',');
    const std::string command = rest.substr(0, comma);
    const std::string params = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    handlingCommand_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{handlingCommand_};
    if (platform::SameTextGbk(command, "ActivitiesPage")) {
        HandleActivitiesPage(params);
    } else if (OnCommand) {
        OnCommand(*this, command, params);
    }
}

void VWebBrowserSprite::HandleActivitiesPage(const std::string& params) {
    const size_t cut = params.find(kKindSeparator);
    const std::string kind = params.substr(0, cut);
    const std::string address = cut == std::string::npos ? std::string() : params.substr(cut + 7);
    const std::string lower = platform::LowerAsciiGbk(address.substr(0, 8));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) {
        platform::DebugOutput("WebBrowserSprite: activities page is not an http(s) address: " + address.substr(0, 200));
        return;
    }
    // A page names the address; the player's key goes only to the operator's own hosts.
    const std::string target = IsConfiguredHost(address) ? BuildSsoUrl(0, address, userName_, digest_) : address;
    if (kind == "Embed") {
        Load(target);
    } else {
        OpenUrlOutside(kind == "IE" ? 1 : 2, target);
    }
}

}  // namespace morvek
