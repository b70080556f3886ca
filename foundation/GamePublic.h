#pragma once

#include <cstdint>

#include "platform/Cursors.h"

namespace morvek {

// The main form as the table's and the hall's tool buttons see it.
class IMainForm {
public:
    virtual ~IMainForm() = default;
    // The configured full-screen flag.
    virtual bool IsFullScreen() const = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual void MinimizeApp() = 0;
};

// The values the graphics subsystem uses, derived from the settings at start.
struct TGamePublic {
    int32_t ScreenWidth = 800;
    int32_t ScreenHeight = 600;
    int32_t FrameRate = 35;
    bool UseOldBlackListFile = false;  // never changed
    IMainForm* MainForm = nullptr;     // set and cleared by the main form
};

// Cursor files, relative to the program folder.
constexpr char kHandCursorFile[] = "pic\\hand.cur";
constexpr char kHuatongCursorFile[] = "pic\\Huatong.cur";
// The cursor id the main form installs its cursor file under (the hand, or the talk cursor). The
// screens' engines ask for it as their default, so the pointer over the main window is the game's.
constexpr int16_t kFormCursor = 1;
// The highest frame rate asked of the frame loop.
constexpr int32_t kMaxFrameRate = 1000;

TGamePublic& GamePublic();

// The hand cursor from the program folder's pic\hand.cur; 0 when it is missing or unreadable.
platform::CursorHandle LoadHandCursor();
// The talk cursor from pic\Huatong.cur, the hand cursor when that cannot be loaded.
platform::CursorHandle LoadHuatongCursor();

// Once until FreeGamePublic (after InitLocalCfg): InitLoaderCfg, then the screen size from the
// "ScreenWidth"/"ScreenHeight" texts (an empty text is 0; any other non-integer raises
// EConvertError, a start-up error) and the frame rate from "fps" when it is above 0.
void InitGamePublic();
void FreeGamePublic();

}  // namespace morvek
