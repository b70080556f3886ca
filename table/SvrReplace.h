#pragma once

// The notice shown while the server plays for the player: the screen dimmed, a blinking picture and
// a button that takes the seat back.

#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

class VGamePicRes;
class VColorAdjustSprite;

class VSvrReplace : public AbstractSprite {
public:
    static constexpr int32_t kScreenWidth = 800;
    static constexpr int32_t kScreenHeight = 600;
    static constexpr int32_t kBlinkMs = 650;

    // Adds itself to the game base's engine, in front; the engine owns it.
    static VSvrReplace* Create(VGamePicRes& GameBase);
    explicit VSvrReplace(VGamePicRes& GameBase);

    void SetOnCancel(TSpriteNotifyEvent Handler);
    // Comes to the front again each frame: sprites added later must not cover the notice.
    void Update(int32_t ElapsedMs) override;
    // What could cover it comes with new stamps: the update after them brings it to the front.
    int32_t UpdateDueMs() const override { return kUpdateNeverDue; }

    VColorAdjustSprite* GetOverlay() const { return Overlay; }
    VSpriteWithBitmapClip* GetPicture() const { return Picture; }
    VButtonSprite* GetCancelButton() const { return CancelButton; }

private:
    VColorAdjustSprite* Overlay = nullptr;
    VSpriteWithBitmapClip* Picture = nullptr;
    VButtonSprite* CancelButton = nullptr;
};

}  // namespace morvek
