#pragma once

#include <cstdint>
#include <string>

#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

class VWorkBox;

// The tool box's sound switch and the screen music. Which button was clicked: none (at creation:
// keep the stored switch), the sound-off button (shown while sound is on) or the sound-on button.
enum class TSoundButton { None, SoundOff, SoundOn };

// Where one variant puts its tool parts (holder coordinates; the holder is the box's frame).
struct TToolLayout {
    bool LabelsPlaced = false;
    TRect FirstLabel;
    TRect SecondLabel;
    bool SecondLabelPlaced = false;
    TARGBColor32 LabelColor = 0xFFFFF000;
    bool LabelBold = false;
    int32_t LabelFontSize = 10;
    bool BetShown = false;
    TRect Bet;
    int32_t BetAdvance = 8;
    bool HasBack = false;
    TPoint Back;
    TPoint Sound;
    TPoint Minimise;
    TPoint WindowMode;  // the button shown in window mode
    TPoint FullScreen;  // the button shown in full screen
    TPoint Exit;
};

// Frames of the "workboxbtnsystem" clip (nine a state): the button index is its first frame.
inline constexpr int32_t kSystemButtonStride = 9;
inline constexpr int32_t kMinimiseFrame = 0;
inline constexpr int32_t kBackFrame = 1;
inline constexpr int32_t kExitFrame = 2;
inline constexpr int32_t kFullScreenFrame = 3;
inline constexpr int32_t kWindowModeFrame = 4;
inline constexpr int32_t kSoundOffFrame = 5;
inline constexpr int32_t kSoundOnFrame = 6;

class VSystemTool : public AbstractSprite {
public:
    VSystemTool(VGamePicRes& GameBase, VWorkBox* Owner, std::string ScreenName, const TToolLayout& Layout);

    // Stores the switch, shows the matching button and, unless music is suppressed, restarts it.
    void SoundClick(TSoundButton button);
    // Stops every sound of both managers; with sound on, starts the screen's music.
    void RestartSound();
    virtual void StartScreenMusic() {}
    // Makes the buttons, labels and bet number and places them by the layout.
    virtual void BuildButtons();

    void SetMusicSuppressed(bool suppressed) { musicSuppressed_ = suppressed; }
    bool SoundOffButtonShown() const { return SoundOffButton != nullptr && SoundOffButton->GetVisible(); }
    bool SoundOnButtonShown() const { return SoundOnButton != nullptr && SoundOnButton->GetVisible(); }
    // Shows the window-mode button in window mode, the full-screen one in full screen.
    void ShowWindowModeButtons(bool fullScreen);
    const std::string& ScreenName() const { return screenName_; }

    // Each only when the value differs.
    void SetLeftLabel(const std::string& text);
    void SetRightLabel(const std::string& text);
    void SetBetNumber(int64_t value);
    const std::string& LeftLabel() const { return FirstLabel->GetCaption(); }
    const std::string& RightLabel() const { return SecondLabel->GetCaption(); }
    int64_t BetNumber() const { return BetNumberSprite->GetValue(); }

    VGamePicRes& GameBase;
    VWorkBox* Owner;
    VLabelSprite* FirstLabel = nullptr;
    VLabelSprite* SecondLabel = nullptr;
    VBmpNumberSprite* BetNumberSprite = nullptr;
    VButtonSprite* ExitButton = nullptr;
    VButtonSprite* BackButton = nullptr;  // server and hall only
    VButtonSprite* MinimiseButton = nullptr;
    VButtonSprite* WindowModeButton = nullptr;
    VButtonSprite* FullScreenButton = nullptr;
    VButtonSprite* SoundOffButton = nullptr;
    VButtonSprite* SoundOnButton = nullptr;

protected:
    const TToolLayout& Layout;

private:
    VButtonSprite* AddButton(int32_t frame, TPoint at);
    void SoundButtonClick(AbstractSprite* Sender);
    void ExitClick(AbstractSprite* Sender);
    void BackClick(AbstractSprite* Sender);
    void MinimiseClick(AbstractSprite* Sender);
    void WindowModeClick(AbstractSprite* Sender);

    std::string screenName_;
    bool musicSuppressed_ = false;
};

// The table plays the waiting music only in the waiting room.
class VprSystemTool final : public VSystemTool {
public:
    using VSystemTool::VSystemTool;
    void StartScreenMusic() override;
};

class VhSystemTool final : public VSystemTool {
public:
    using VSystemTool::VSystemTool;
    void StartScreenMusic() override;
};

class VsSystemTool final : public VSystemTool {
public:
    using VSystemTool::VSystemTool;
    void StartScreenMusic() override;
};

}  // namespace morvek
