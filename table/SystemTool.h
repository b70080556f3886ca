#pragma once

#include <string>

#include "sprites/Sprites.h"

namespace morvek {

// The tool box's sound switch and the screen music. Which button was clicked: none (at creation:
// keep the stored switch), the sound-off button (shown while sound is on) or the sound-on button.
enum class TSoundButton { None, SoundOff, SoundOn };

class VSystemTool : public AbstractSprite {
public:
    explicit VSystemTool(std::string screenName) : screenName_(std::move(screenName)) {}

    // Stores the switch, shows the matching button and, unless music is suppressed, restarts it.
    void SoundClick(TSoundButton button);
    // Stops every sound of both managers; with sound on, starts the screen's music.
    void RestartSound();
    virtual void StartScreenMusic() {}

    void SetMusicSuppressed(bool suppressed) { musicSuppressed_ = suppressed; }
    bool SoundOffButtonShown() const { return soundOffShown_; }
    bool SoundOnButtonShown() const { return soundOnShown_; }
    const std::string& ScreenName() const { return screenName_; }

    void SetLeftLabel(const std::string& text) { leftLabel_ = text; }
    void SetRightLabel(const std::string& text) { rightLabel_ = text; }
    void SetBetNumber(int64_t value) { betNumber_ = value; }
    const std::string& LeftLabel() const { return leftLabel_; }
    const std::string& RightLabel() const { return rightLabel_; }
    int64_t BetNumber() const { return betNumber_; }

private:
    std::string screenName_;
    bool musicSuppressed_ = false;
    bool soundOffShown_ = false;
    bool soundOnShown_ = false;
    std::string leftLabel_;
    std::string rightLabel_;
    int64_t betNumber_ = 0;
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
