#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/WebView.h"
#include "sprites/Sprites.h"

namespace morvek {

class VWebBrowserSprite;

// "command:" addresses as the client reads them: trimmed, %XX to bytes ("+" and a malformed "%"
// stay), UTF-8 to GBK (invalid sequences become "?").
std::string DecodeWebAddress(const std::string& address);

// The script every main frame gets after loading; pages call it to reach the client.
extern const char kSendClientCommandScript[];

// The largest pop-up a page may open.
constexpr int kPopupMaxWidth = 800;
constexpr int kPopupMaxHeight = 600;

// The page on the screen: the view's last frame drawn over the browser's rectangle, and the
// player's pointer and keys handed to the page. Made by VWebBrowserSprite::SetParent.
class VWebFrameSprite final : public AbstractSprite {
public:
    explicit VWebFrameSprite(VWebBrowserSprite& Browser);
    ~VWebFrameSprite() override;

    // A new frame waits in the view: it is copied at the next draw.
    void FrameReady();
    // False until the view has handed over a frame.
    bool HasFrame() const { return hasFrame_; }

    void Draw(AbstractSurface& Surface) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;

private:
    friend class VWebBrowserSprite;
    platform::IWebView* View() const;

    VWebBrowserSprite* browser_;
    std::weak_ptr<void> browserAlive_;
    std::unique_ptr<AbstractSurface> frame_;
    bool dirty_ = false;
    bool hasFrame_ = false;
    // A lead byte typed alone waits for its trail before the pair goes to the page as one character.
    std::string pendingLead_;
    // The pointer as the page last saw it: a repeated move at the same point is not sent again.
    bool moved_ = false;
    TPoint lastMove_;
};

// A web page inside a panel: one view of the web runtime (none when the runtime is unavailable:
// every operation then does nothing). The runtime stops when the last page of the process goes.
class VWebBrowserSprite {
public:
    using CommandCallback =
        std::function<void(VWebBrowserSprite& sprite, const std::string& command, const std::string& params)>;
    using LoadErrorCallback = std::function<void(int code, const std::string& text)>;
    using PopupCallback = std::function<void(const std::string& address, int width, int height)>;

    VWebBrowserSprite(int width = 0, int height = 0);
    ~VWebBrowserSprite();

    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void Show();
    // The sprite the page shows on (null: none); the frame comes to the front of its children.
    void SetParent(AbstractSprite* parent);
    // The whole client of the parent, following its size.
    void SetAlignClient(bool value);
    VWebFrameSprite* Frame() const { return frameAlive_.expired() ? nullptr : frame_; }
    void Load(const std::string& address);
    void SetCredentials(const std::string& userName, const std::string& digest);

    CommandCallback OnCommand;
    LoadErrorCallback OnLoadError;
    // The pop-up to create (size already capped); without it pop-ups are refused.
    PopupCallback OnPopup;
    // The page asked to close its window.
    std::function<void()> OnCloseWanted;
    // The page has loaded.
    std::function<void()> OnLoadFinished;

    bool HasView() const { return view_ != nullptr; }
    platform::IWebView* View() { return view_.get(); }

    // The pop-up size for a requested size (0: none requested).
    static void PopupSize(int requestedWidth, int requestedHeight, int spriteWidth, int spriteHeight, int& width,
                          int& height);

    // The parent changed size: an aligned page takes it.
    void ParentResized();

private:
    friend class VWebFrameSprite;
    void PlaceFrame();
    void HandleCommandAddress(const std::string& address);
    void HandleActivitiesPage(const std::string& params);

    std::unique_ptr<platform::IWebView> view_;
    // The runtime that made the view; it stops when its last view goes.
    platform::IWebRuntime* runtime_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string userName_;
    std::string digest_;
    bool handlingCommand_ = false;
    bool shown_ = false;
    bool alignClient_ = false;
    VWebFrameSprite* frame_ = nullptr;  // owned by its parent sprite
    std::weak_ptr<void> frameAlive_;
    std::shared_ptr<char> life_ = std::make_shared<char>();
};

}  // namespace morvek
