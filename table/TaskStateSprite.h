#pragma once

#include <cstdint>

#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/Sprites.h"

namespace morvek {

// The mission's success or failure banner: slides in from the left, glows for two seconds, slides
// out to the right and, with AutoFree, releases itself.
class TTaskStateSprite : public AbstractSprite {
public:
    static constexpr int32_t kEndX = 800;
    static constexpr int32_t kSlideMs = 200;
    static constexpr int32_t kShowEndMs = 2200;
    static constexpr int32_t kDoneMs = 2400;

    // Clip's frame 0 is the banner, frame 1 its glow; BackClip (may be null) the animated light
    // behind them.
    TTaskStateSprite(VBitmapClip* Clip, bool AutoFree, VBitmapClip* BackClip);

    void Start(int32_t X, int32_t Y);
    void Update(int32_t ElapsedMs) override;
    int32_t UpdateDueMs() const override { return Running ? 0 : kUpdateNeverDue; }

    VSpriteWithBitmapClip* GetBase() const { return Base; }
    VSpriteWithBitmapClip* GetGlow() const { return Glow; }
    VStrMotiveFrame* GetBackground() const { return Background; }
    int32_t GetStartX() const { return StartX; }
    bool GetRunning() const { return Running; }

private:
    VStrMotiveFrame* Background = nullptr;
    VSpriteWithBitmapClip* Base = nullptr;
    VSpriteWithBitmapClip* Glow = nullptr;
    bool AutoFree;
    bool Running = false;
    int32_t StartX;
    int32_t TargetX = 0;
    int32_t T = 0;
};

}  // namespace morvek
