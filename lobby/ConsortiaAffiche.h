#pragma once

#include <cstdint>
#include <string>

#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/Sprites.h"

// The guild notice strip with its rolling text.
namespace morvek {

constexpr int32_t kAfficheWindow = 25;
constexpr int32_t kAfficheStepMs = 200;
constexpr int32_t kAfficheLabelWidth = 400;
constexpr int32_t kAfficheLabelHeight = 18;

enum : uint8_t { kRollLeft = 0, kRollRight = 1 };

// What the label shows at one counter value.
struct TRollFrame {
    std::string Text;
    uint8_t Alignment = kRollLeft;
    bool operator==(const TRollFrame&) const = default;
};

// Lengths and positions count bytes, and a double-byte character is never cut: a window that
// starts on its second byte starts after it, and one that would end inside it ends before it.
// A text not longer than the window is shown whole, left-aligned. Otherwise, at counter c: the
// first c bytes while c is within the window; then the window ending at byte c, right-aligned
// while c is within the text and left-aligned past it, so the tail shortens.
TRollFrame RollFrame(const std::string& text, int32_t window, int32_t counter);
// The counter after one step: back to 0 once it passes length + window.
int32_t NextRollCounter(int32_t counter, int32_t length, int32_t window);

// Rolls the text through the label it runs on (a VLabelSprite), one step every StepMs; never ends.
class VRollShowSprite : public AbstractAnimation {
public:
    VRollShowSprite(std::string text, int32_t window, int32_t stepMs);

    bool Step(AbstractSprite* sprite, int32_t elapsedMs) override;
    // Shows the current frame on the label.
    void Apply(AbstractSprite* sprite) const;

    const std::string Text;
    const int32_t Window;
    const int32_t StepMs;
    int32_t Counter() const { return counter_; }

private:
    int32_t counter_ = 0;
    int32_t accumMs_ = 0;
};

// "AfficheBC" and the notice label beside it.
class TConsortiaAffiche : public AbstractSprite {
public:
    explicit TConsortiaAffiche(VGamePicRes& res);

    // A text equal to the one shown changes nothing; another starts rolling anew.
    void SetText(const std::string& text);
    const std::string& GetText() const { return shown_; }

    VBitmapSprite* GetBackground() const { return Background; }
    VLabelSprite* GetLabel() const { return Label; }
    VRollShowSprite* GetRoll() const { return Roll; }

private:
    VBitmapSprite* Background = nullptr;
    VLabelSprite* Label = nullptr;
    VRollShowSprite* Roll = nullptr;  // the label's
    std::string shown_;
};

}  // namespace morvek
