#pragma once

// The small sprites around the table and the hall: the control bar of a game played back from the
// replay file (with its rolling caption), the hall's list of stored games, the blinking continue
// button that presses itself after a time-out, and the animation that shows a sprite while the
// connection has been silent too long.

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/Method.h"
#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

namespace platform {
class Window;
}

class VGamePicRes;
class VwbUserListSprite;
class TTestDelay;
class TReplayReadFile;

// Rolls a caption bar from right to left across a window of the control bar: it emerges at the
// window's start showing its right part, crosses whole, then vanishes at the window's end showing
// its left part, and starts again. Never finishes.
class TCaptionRollAnimation : public AbstractAnimation {
public:
    static constexpr int32_t kWindowStart = 610;
    static constexpr int32_t kPictureWidth = 170;
    static constexpr int32_t kWindowEnd = 965;
    static constexpr int32_t kStepMs = 100;
    static constexpr int32_t kStep = 2;

    explicit TCaptionRollAnimation(VProgressBarSprite* Bar);

    // One 2-pixel step for every whole 100 ms gathered; a long frame makes several.
    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    int32_t GetPosition() const { return position_; }

private:
    void Advance();
    void Place();

    VProgressBarSprite* bar_;  // a child of the animated sprite's tree
    int32_t elapsed_ = 0;
    int32_t position_ = 0;
};

using TPauseChangedEvent = Method<void(bool Paused)>;

// The bar shown while a recorded game is played back: play, pause, copy the game's share text and
// exit. It acts on the replay server's player when one is loaded; without one the buttons change
// only their own states.
class VReplayControlSprite : public AbstractSprite {
public:
    static constexpr int32_t kScreenWidth = 800;
    static constexpr int32_t kScreenHeight = 600;
    static constexpr uint8_t kBarAlpha = 127;
    static constexpr int32_t kMessageMs = 3000;

    // Made with its parts; the caller places it (usually as a top-level sprite).
    explicit VReplayControlSprite(VGamePicRes& GameBase);

    // Play loses its click handler; play and pause are disabled.
    void SetFinished();
    void SetOnPauseChanged(TPauseChangedEvent Handler) { OnPauseChanged = Handler; }

    // The window whose clipboard the copy button fills (the table's form); none: nothing is copied.
    platform::Window* ClipboardWindow = nullptr;

    VBitmapSprite* GetMark() const { return Mark; }
    VBitmapSprite* GetControlBar() const { return ControlBar; }
    VButtonSprite* GetPauseButton() const { return PauseButton; }
    VButtonSprite* GetPlayButton() const { return PlayButton; }
    VButtonSprite* GetCopyButton() const { return CopyButton; }
    VButtonSprite* GetExitButton() const { return ExitButton; }
    VProgressBarSprite* GetCaptionBar() const { return CaptionBar; }
    TCaptionRollAnimation* GetCaptionRoll() const { return CaptionRoll; }

    void PauseClick(AbstractSprite* Sender);
    void PlayClick(AbstractSprite* Sender);
    void CopyClick(AbstractSprite* Sender);
    void ExitClick(AbstractSprite* Sender);

private:
    // The replay server's player while it holds a game, else null.
    static TReplayReadFile* LoadedReplay();

    VBitmapSprite* Mark = nullptr;
    VBitmapSprite* ControlBar = nullptr;
    VButtonSprite* PauseButton = nullptr;
    VButtonSprite* PlayButton = nullptr;
    VButtonSprite* CopyButton = nullptr;
    VButtonSprite* ExitButton = nullptr;
    VProgressBarSprite* CaptionBar = nullptr;
    TCaptionRollAnimation* CaptionRoll = nullptr;
    TPauseChangedEvent OnPauseChanged;
};

using TReplaySelectEvent = Method<void(const std::string& Name)>;

// The hall's list of stored games to choose from. Any click on it hides it; choosing a name hides
// it, then hands the name over.
class VReplayListSprite : public AbstractSprite {
public:
    static constexpr int32_t kWidth = 800;
    static constexpr int32_t kHeight = 620;
    static constexpr int32_t kTop = -20;
    static constexpr int32_t kRowWidth = 137;
    static constexpr int32_t kRowHeight = 20;
    static constexpr int32_t kRows = 5;
    static constexpr TPoint kSpaces[3] = {{14, 55}, {14, 95}, {14, 135}};

    explicit VReplayListSprite(VGamePicRes& GameBase);

    void SetOnSelect(TReplaySelectEvent Handler) { OnSelect = Handler; }

    VBitmapSprite* GetBackground() const { return Background; }
    VBitmapSprite* GetCaption() const { return Caption; }
    VButtonSprite* GetCloseButton() const { return CloseButton; }
    VBitmapSprite* GetSpace(int32_t Index) const { return Spaces[Index]; }
    VwbUserListSprite* GetNameList() const { return NameList; }

private:
    void HideClick(AbstractSprite* Sender);
    void NameChosen(const std::string& Name);

    VBitmapSprite* Background = nullptr;
    VBitmapSprite* Caption = nullptr;
    VButtonSprite* CloseButton = nullptr;
    VBitmapSprite* Spaces[3] = {};
    VwbUserListSprite* NameList = nullptr;
    TReplaySelectEvent OnSelect;
};

// The blinking "Continue" button. A click on the picture is a click on the whole sprite; when the
// time-out has passed unclicked, the sprite clicks itself, once. The owner sets OnClick; a handler
// may finish its screen but frees nothing.
// The most one frame counts towards a time-out or a count of the round's end. A frame that comes
// late (a loaded machine, a stall) showed nothing moving: counted whole, it would cut the count and
// press the continue button before the player saw it.
constexpr int32_t kMaxCountedFrameMs = 250;
inline int32_t CountedFrameMs(int32_t ElapsedMs) { return ElapsedMs < 0 ? 0 : std::min(ElapsedMs, kMaxCountedFrameMs); }

class VContinuePlaySprite : public AbstractSprite {
public:
    static constexpr int32_t kScreenWidth = 800;
    static constexpr int32_t kScreenHeight = 600;
    static constexpr int32_t kBlinkMs = 650;

    // Construct through Create: the picture's place is a virtual of the subclass.
    VContinuePlaySprite(VGamePicRes& GameBase, int32_t TimeoutMs);
    // Made, its picture placed and blinking.
    template <typename T = VContinuePlaySprite>
    static std::unique_ptr<T> Create(VGamePicRes& GameBase, int32_t TimeoutMs) {
        auto sprite = std::make_unique<T>(GameBase, TimeoutMs);
        static_cast<VContinuePlaySprite*>(sprite.get())->PlacePicture();
        return sprite;
    }

    void Update(int32_t ElapsedMs) override;
    // Presses itself once its time-out has gathered.
    int32_t UpdateDueMs() const override {
        return clicked_ ? kUpdateNeverDue : int32_t(std::clamp<int64_t>(timeout_ - elapsed_, 0, kUpdateNeverDue - 1));
    }
    void DoClick() override;

    VBitmapSprite* GetPicture() const { return Picture; }
    int32_t GetTimeout() const { return timeout_; }
    bool GetClicked() const { return clicked_; }

protected:
    virtual void PlacePicture();

    VBitmapSprite* Picture = nullptr;

private:
    void PictureClick(AbstractSprite* Sender);

    int32_t timeout_;
    int64_t elapsed_ = 0;
    bool clicked_ = false;
};

// The continue button of the hall's drawn-game view, placed elsewhere.
class VZMContinuePlaySprite : public VContinuePlaySprite {
public:
    using VContinuePlaySprite::VContinuePlaySprite;

protected:
    void PlacePicture() override;
};

// Shows the sprite it runs on while the connection's delay probe has seen no restart for at least
// the threshold, and hides it again below. Never finishes.
class TDelaySprite : public AbstractAnimation {
public:
    // Sets the probe's interval; the probe is borrowed and must outlive the animation.
    TDelaySprite(int32_t IntervalMs, int32_t ThresholdMs, TTestDelay* Probe);

    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

    uint32_t GetSilence() const { return silence_; }
    int32_t GetThreshold() const { return threshold_; }

private:
    TTestDelay* probe_;
    uint32_t silence_ = 0;
    int32_t threshold_;
};

}  // namespace morvek
