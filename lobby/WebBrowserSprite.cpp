/*
 * Hosts one web runtime view inside a sprite panel and feeds its pages' requests back to the
 * client. VWebBrowserSprite owns the view and keeps a per-runtime count of live views, so the
 * runtime is stopped when the last one goes. SetParent creates a VWebFrameSprite child that copies
 * the view's rendered frames to the screen and forwards the pointer and keys. Each side holds a
 * weak token of the other's life, so neither follows a dangling pointer. After every load the page
 * receives a script whose navigations to "command:" addresses come back through the view's events.
 * HandleCommandAddress decodes and splits these, handling "ActivitiesPage" itself and passing
 * other commands to OnCommand.
 */
#include "lobby/WebBrowserSprite.h"

#include <algorithm>
#include <map>

#include "graphics/graphicFactoryInter.h"
#include "lobby/WebPages.h"
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/TextCase.h"

namespace morvek {

const char kSendClientCommandScript[] =
    "function SendClientCommand(command, params){\r\nwindow.location.href='command:' + command + ',' + "
    "params;\r\n}\r\n";

namespace {

// Returns -1 for any non-hex character, which the decoder uses to leave a malformed escape as it
// stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every byte at or below 0x20 counts as blank, control bytes as well as spaces.
std::string Trim(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= 0x20) ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(start, end - start);
}

// Views alive per runtime (loop thread): the engine runs while any page is open anywhere.
std::map<platform::IWebRuntime*, size_t>& LiveViews() {
    // A function-local static, so the map is built on first use.
    static std::map<platform::IWebRuntime*, size_t> live;
    return live;
}

constexpr char kCommandScheme[] = "command:";
constexpr char kKindSeparator[] = "{/#13/}";

}  // namespace

std::string DecodeWebAddress(const std::string& address) {
    const std::string trimmed = Trim(address);
    std::string bytes;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        // Two hex digits must follow the "%". For example, "Go%2C1" becomes "Go,1", while a
        // trailing "%4" is copied unchanged.
        if (trimmed[i] == '%' && i + 2 < trimmed.size() && HexValue(trimmed[i + 1]) >= 0 &&
            HexValue(trimmed[i + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(trimmed[i + 1]) * 16 + HexValue(trimmed[i + 2]));
            i += 2;
        } else {
            bytes += trimmed[i];
        }
    }
    // The bytes after percent-decoding are taken as UTF-8 and only then converted to GBK.
    return platform::Utf8ToGbk(bytes);
}

VWebBrowserSprite::VWebBrowserSprite(int width, int height) : width_(width), height_(height) {
    platform::IWebRuntime& runtime = platform::WebRuntime();
    if (!runtime.Available()) return;
    // The view is never created smaller than 1x1, even though the sprite keeps the width and
    // height it was given.
    view_ = runtime.CreateView(std::max(width, 1), std::max(height, 1));
    if (!view_) return;
    // runtime_ is set only when a view exists, which is how the destructor knows whether this
    // sprite holds a share of the live count.
    runtime_ = &runtime;
    ++LiveViews()[runtime_];
    platform::WebViewEvents events;
    events.commandAddress = [this](const std::string& address) { HandleCommandAddress(address); };
    events.loadFinished = [this] {
        // The script is re-run on every load, so each new page gets SendClientCommand. That
        // function navigates to "command:" addresses, which come back through commandAddress.
        if (view_) view_->RunScript(kSendClientCommandScript);
        if (OnLoadFinished) OnLoadFinished();
    };
    events.loadFailed = [this](int code, const std::string& text) {
        // A modal box shown while a command is handled runs a loop that may deliver the error of
        // the cancelled navigation: it is not the page's error.
        if (handlingCommand_) return;
        if (OnLoadError) OnLoadError(code, platform::Utf8ToGbk(text));
    };
    events.closeWanted = [this] {
        if (OnCloseWanted) OnCloseWanted();
    };
    events.frameReady = [this] {
        if (VWebFrameSprite* frame = Frame()) frame->FrameReady();
    };
    events.popupWanted = [this](const std::string& address, int w, int h) {
        LeaveFullScreenNow();
        int width = 0;
        int height = 0;
        // For example, a request of 1024x0 in a 640x480 sprite is capped to 800 then 640 wide. A
        // height of 0 means none was requested, so it becomes 600 then 480.
        PopupSize(w, h, width_, height_, width, height);
        if (OnPopup) OnPopup(address, width, height);
    };
    view_->SetEvents(std::move(events));
}

VWebBrowserSprite::~VWebBrowserSprite() {
    // The frame lives in the screen's tree; it goes with the page.
    if (VWebFrameSprite* frame = Frame()) frame->RemoveFromParent();
    view_.reset();
    if (runtime_ == nullptr) return;
    // The last page gone: the engine's processes and their memory go too, until the next page.
    const auto found = LiveViews().find(runtime_);
    // Only the count reaching zero stops the runtime. A second view on the same runtime returns
    // here.
    if (found == LiveViews().end() || --found->second > 0) return;
    LiveViews().erase(found);
    // A runtime that is no longer the process's (a test's, replaced meanwhile) is not touched.
    if (&platform::WebRuntime() != runtime_) return;
    // A failed stop is logged and swallowed, so the destructor never throws.
    try {
        runtime_->Stop();
    } catch (const std::exception& e) {
        platform::DebugOutput(std::string("Web pages: the engine did not stop: ") + e.what());
    }
}

void VWebBrowserSprite::SetParent(AbstractSprite* parent) {
    // Any earlier frame is detached first, so a sprite never has two frames on screen.
    if (VWebFrameSprite* frame = Frame()) frame->RemoveFromParent();
    frame_ = nullptr;
    frameAlive_.reset();
    if (parent == nullptr || !view_) return;
    // The parent owns the new frame. Only a raw pointer and a weak life token are kept here, and
    // Frame() returns null once that token expires.
    frame_ = parent->AddChild(std::make_unique<VWebFrameSprite>(*this));
    frameAlive_ = frame_->Alive();
    PlaceFrame();
}

void VWebBrowserSprite::SetAlignClient(bool value) {
    alignClient_ = value;
    ParentResized();
}

void VWebBrowserSprite::ParentResized() {
    VWebFrameSprite* frame = Frame();
    // The sprite takes the parent's full size at (0, 0) only when aligned and attached. Otherwise
    // its own geometry is left unchanged.
    if (!alignClient_ || frame == nullptr || frame->GetParent() == nullptr) return;
    left_ = 0;
    top_ = 0;
    width_ = frame->GetParent()->GetWidth();
    height_ = frame->GetParent()->GetHeight();
    if (view_) view_->Resize(std::max(width_, 1), std::max(height_, 1));
    PlaceFrame();
}

void VWebBrowserSprite::PlaceFrame() {
    VWebFrameSprite* frame = Frame();
    if (frame == nullptr) return;
    frame->SetPosition(left_, top_);
    frame->SetWidth(width_);
    frame->SetHeight(height_);
    // Visibility follows shown_, so a frame attached before Show stays hidden.
    frame->SetVisible(shown_);
}

void VWebBrowserSprite::SetLeft(int left) {
    left_ = left;
    PlaceFrame();
}

void VWebBrowserSprite::SetTop(int top) {
    top_ = top;
    PlaceFrame();
}

void VWebBrowserSprite::PopupSize(int requestedWidth, int requestedHeight, int spriteWidth, int spriteHeight,
                                  int& width, int& height) {
    // A non-positive request means none was given, so the pop-up maximum is used.
    width = requestedWidth > 0 ? std::min(requestedWidth, kPopupMaxWidth) : kPopupMaxWidth;
    height = requestedHeight > 0 ? std::min(requestedHeight, kPopupMaxHeight) : kPopupMaxHeight;
    // The sprite's own size caps the pop-up only when it is positive.
    if (spriteWidth > 0) width = std::min(width, spriteWidth);
    if (spriteHeight > 0) height = std::min(height, spriteHeight);
}

void VWebBrowserSprite::SetWidth(int width) {
    width_ = width;
    // The view's size is clamped to at least 1, while width_ keeps the raw value the frame is
    // sized by.
    if (view_) view_->Resize(std::max(width_, 1), std::max(height_, 1));
    PlaceFrame();
}

void VWebBrowserSprite::SetHeight(int height) {
    height_ = height;
    if (view_) view_->Resize(std::max(width_, 1), std::max(height_, 1));
    PlaceFrame();
}

void VWebBrowserSprite::Show() {
    // Without a view, shown_ stays false, so a later parent keeps the frame hidden.
    if (!view_) return;
    shown_ = true;
    view_->Show();
    if (VWebFrameSprite* frame = Frame()) {
        frame->SetVisible(true);
        frame->BringToFront();
    }
}

void VWebBrowserSprite::Load(const std::string& address) {
    // Addresses arrive in GBK, and the view takes UTF-8.
    if (view_) view_->Load(platform::GbkToUtf8(address));
}

void VWebBrowserSprite::SetCredentials(const std::string& userName, const std::string& digest) {
    userName_ = userName;
    digest_ = digest;
}

void VWebBrowserSprite::HandleCommandAddress(const std::string& address) {
    const std::string decoded = DecodeWebAddress(address);
    // The scheme is compared on the first 8 bytes after lower-casing, so "COMMAND:" is accepted.
    if (platform::LowerAsciiGbk(decoded.substr(0, 8)) != kCommandScheme) return;
    const std::string rest = decoded.substr(8);
    // Only the first comma splits the text. For example, "command:Buy,12,3" gives command "Buy"
    // and params "12,3". Without a comma, params is empty.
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
        // "IE" maps to 1 and any other kind maps to 2. Both open outside through the same opener.
        OpenUrlOutside(kind == "IE" ? 1 : 2, target);
    }
}

// ---- the frame on the screen ----

namespace {

// The page's buttons: 1 left, 2 middle, 3 right.
int PageButton(TMouseButton button) {
    switch (button) {
        case mbRight: return 3;
        case mbMiddle: return 2;
        default: return 1;
    }
}

}  // namespace

VWebFrameSprite::VWebFrameSprite(VWebBrowserSprite& Browser)
    : browser_(&Browser), browserAlive_(Browser.life_), frame_(GetGraphicFactory().CreateSurface()) {
    TabStop = true;
    frame_->SetTransparent(false);
}

VWebFrameSprite::~VWebFrameSprite() {
    // The link is cleared only when the browser still points at this frame, since a newer frame
    // may already have replaced it.
    if (!browserAlive_.expired() && browser_->frame_ == this) browser_->frame_ = nullptr;
}

platform::IWebView* VWebFrameSprite::View() const { return browserAlive_.expired() ? nullptr : browser_->View(); }

void VWebFrameSprite::FrameReady() {
    dirty_ = true;
    Changed();
}

void VWebFrameSprite::Draw(AbstractSurface& Surface) {
    platform::IWebView* view = View();
    const int32_t width = std::max(GetWidth(), 0), height = std::max(GetHeight(), 0);
    // A copy happens only when the view signalled a new frame or the sprite's size changed. In
    // either case the surface is resized first.
    if (view != nullptr && (dirty_ || frame_->GetWidth() != width || frame_->GetHeight() != height)) {
        dirty_ = false;
        frame_->SetWidth(width);
        frame_->SetHeight(height);
        TARGBColor32BufRef rows;
        frame_->GetCanvas().GetBufRef(rows);
        if (rows.Bits != nullptr && rows.Width > 0 && rows.Height > 0)
            hasFrame_ =
                view->CopyFrame(reinterpret_cast<uint32_t*>(rows.Bits), rows.Pitch / 4, rows.Width, rows.Height) ||
                hasFrame_;
    }
    // Before the first frame the panel stays empty, as a page that has not drawn yet.
    if (hasFrame_) {
        const TRect rect = GetAbsoluteRect();
        Surface.GetCanvas().Draw(*frame_, rect.Left, rect.Top, 255);
    }
    // Child sprites are drawn after the page, so they appear above it.
    AbstractSprite::Draw(Surface);
}

void VWebFrameSprite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // The base sprite handles the press first, then the page gets the button in its own numbering.
    AbstractSprite::MouseDown(Button, Shift, X, Y);
    if (platform::IWebView* view = View()) view->PointerButton(X, Y, PageButton(Button), true);
}

void VWebFrameSprite::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    AbstractSprite::MouseMove(Shift, X, Y);
    // Only the first move and moves to a new point are sent, so a repeated position costs nothing.
    if (moved_ && lastMove_.X == X && lastMove_.Y == Y) return;
    moved_ = true;
    lastMove_ = TPoint{X, Y};
    if (platform::IWebView* view = View()) view->PointerMove(X, Y);
}

void VWebFrameSprite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // On release the page is told before the base handler runs, the reverse of the order on press.
    if (platform::IWebView* view = View()) view->PointerButton(X, Y, PageButton(Button), false);
    AbstractSprite::MouseUp(Button, Shift, X, Y);
}

void VWebFrameSprite::KeyDown(uint16_t& Key, TShiftState Shift) {
    if (platform::IWebView* view = View()) view->Key(Key, true);
    AbstractSprite::KeyDown(Key, Shift);
}

void VWebFrameSprite::KeyUp(uint16_t& Key, TShiftState Shift) {
    if (platform::IWebView* view = View()) view->Key(Key, false);
    AbstractSprite::KeyUp(Key, Shift);
}

void VWebFrameSprite::KeyPress(char& Key) {
    platform::IWebView* view = View();
    if (view == nullptr) return;
    const auto byte = static_cast<unsigned char>(Key);
    // Controls (Enter, Backspace, Tab) reach the page as keys, not text.
    if (byte < 0x20 || byte == 0x7F) {
        pendingLead_.clear();
        return;
    }
    // Once a lead byte is waiting, the next byte, whatever it is, becomes its trail.
    if (pendingLead_.empty() && platform::IsGbkLeadByte(byte)) {
        pendingLead_ = std::string(1, Key);
        return;
    }
    const std::string character = pendingLead_ + std::string(1, Key);
    pendingLead_.clear();
    view->Text(platform::GbkToUtf8(character));
}

}  // namespace morvek
