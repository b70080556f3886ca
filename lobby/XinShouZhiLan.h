#pragma once

// The new-player guide: a small shaped window above the main window that follows it at a fixed
// offset and shows the guide picture, an optional text and a button that closes it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "platform/HiddenWindow.h"
#include "platform/Rect.h"
#include "sprites/MessageBox.h"

namespace morvek {

class AbstractScreen;
class AbstractSprite;
class AbstractSurface;
class VBitmapSprite;
class VButtonSprite;
class VGameBase;
class VMemoSprite;
class TfrmXinShouZhiLan;

// Called by the guide's button (Key 0) and by Enter (Key '\r'). The guide must not be freed inside
// it: the call comes from the guide's own handlers.
using TGuideCloseEvent = Method<void(TfrmXinShouZhiLan* Sender, char Key)>;

// Where the guide sits relative to the main window's top-left corner.
constexpr int32_t kGuideOffsetX = 336;
constexpr int32_t kGuideOffsetY = 494;
// How often the guide follows the main window.
constexpr uint32_t kGuideFollowMs = 10;
constexpr char kGuideBackground[] = "XinShouZhiLanBG";
// The memo's text starts black; the caller's text follows.
constexpr char kGuideTextStyle[] = "{\\\\style=\\c$000000}";

// The window's shape for a background: the runs of pixels with alpha of at least 128, row by
// row; none (rectangular) for a picture without alpha or one whose every row is whole.
std::vector<TRect> GuideShape(AbstractSurface& Background);

// The guide's sprites on their own screen and game base.
class VXinShouZhiLan {
public:
    VXinShouZhiLan(TfrmXinShouZhiLan& Form, const std::string& Text);
    // The game base (and with it every sprite) first, then the screen.
    ~VXinShouZhiLan();
    VXinShouZhiLan(const VXinShouZhiLan&) = delete;
    VXinShouZhiLan& operator=(const VXinShouZhiLan&) = delete;

    TfrmXinShouZhiLan& Form;
    std::unique_ptr<AbstractScreen> Screen;
    std::unique_ptr<VGameBase> Game;
    VBitmapSprite* Background = nullptr;
    VMemoSprite* Memo = nullptr;
    VBitmapSprite* TextImage = nullptr;
    VButtonSprite* Button = nullptr;

private:
    void ButtonClick(AbstractSprite* Sender);
};

// The guide's window: borderless, always on top, out of the task bar, placed by its anchor every
// kGuideFollowMs, dragged by the left button, closed through its callback.
class TfrmXinShouZhiLan {
public:
    // Host.Owner is the anchor (and the owner); it must outlive the guide.
    explicit TfrmXinShouZhiLan(const TMessageBoxHost& Host);
    // The timer killed, the view freed, then the window goes.
    ~TfrmXinShouZhiLan();
    TfrmXinShouZhiLan(const TfrmXinShouZhiLan&) = delete;
    TfrmXinShouZhiLan& operator=(const TfrmXinShouZhiLan&) = delete;

    // Puts the window at the anchor's client area, where it is on the display now, plus the offset.
    void PlaceAtAnchor();
    // The close callback with the key (0 for the button).
    void DoClose(char Key);

    platform::Window& GetWindow() { return *Window; }
    const TMessageBoxHost& GetHost() const { return Host; }
    VXinShouZhiLan* GetView() { return View.get(); }

    TGuideCloseEvent OnClose;
    bool Dragging = false;
    TPoint DragCursor;
    TPoint DragOrigin;

private:
    friend std::unique_ptr<TfrmXinShouZhiLan> OpenGuide(const std::string& Text);

    void FormProcedure(platform::Message& Message);
    void TimerDoOwnerOnMove(platform::Message& Message);

    TMessageBoxHost Host;
    std::unique_ptr<platform::Window> Window;
    std::unique_ptr<platform::HiddenWindow> Timer;
    std::unique_ptr<VXinShouZhiLan> View;
};

// Opens the guide on the boxes' host (its owner is the anchor): placed, the view made with the
// text, shown, and the focus given back to the main window.
std::unique_ptr<TfrmXinShouZhiLan> OpenGuide(const std::string& Text);

}  // namespace morvek
