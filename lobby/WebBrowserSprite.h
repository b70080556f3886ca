#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/WebView.h"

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

// A web page inside a panel: one view of the web runtime (none when the runtime is unavailable:
// every operation then does nothing).
class VWebBrowserSprite {
public:
    using CommandCallback =
        std::function<void(VWebBrowserSprite& sprite, const std::string& command, const std::string& params)>;
    using LoadErrorCallback = std::function<void(int code, const std::string& text)>;
    using PopupCallback = std::function<void(const std::string& address, int width, int height)>;

    VWebBrowserSprite(int width = 0, int height = 0);
    ~VWebBrowserSprite();

    void SetLeft(int left) { left_ = left; }
    void SetTop(int top) { top_ = top; }
    void SetWidth(int width);
    void SetHeight(int height);
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void Show();
    void Load(const std::string& address);
    void SetCredentials(const std::string& userName, const std::string& digest);

    CommandCallback OnCommand;
    LoadErrorCallback OnLoadError;
    // The pop-up to create (size already capped); without it pop-ups are refused.
    PopupCallback OnPopup;

    bool HasView() const { return view_ != nullptr; }
    platform::IWebView* View() { return view_.get(); }

    // The pop-up size for a requested size (0: none requested).
    static void PopupSize(int requestedWidth, int requestedHeight, int spriteWidth, int spriteHeight, int& width,
                          int& height);

private:
    void HandleCommandAddress(const std::string& address);
    void HandleActivitiesPage(const std::string& params);

    std::unique_ptr<platform::IWebView> view_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::string userName_;
    std::string digest_;
    bool handlingCommand_ = false;
};

}  // namespace morvek
