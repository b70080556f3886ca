#pragma once

// Pop-up pictures whose items fly out of one point to their places, stay and fly back, and a
// fading wrapper that shows a content sprite, holds it and fades it away. Neither draws by itself:
// their children do.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/GraphicInter.h"
#include "platform/Rect.h"
#include "sprites/Actions.h"
#include "sprites/Sprites.h"

namespace morvek {

class VPopupSprite : public AbstractSprite {
public:
    // The background (not owned) becomes item 0; the pop-up takes its size and starts hidden.
    VPopupSprite(AbstractSurface* Background, int32_t OriginX, int32_t OriginY, int32_t ShowMs, int32_t HoldMs,
                 int32_t HideMs, bool AutoFree);
    ~VPopupSprite() override;

    // A stretched bitmap sprite of the surface (not owned), sized to it, added at (X, Y).
    AbstractSprite* AddSurfaceItem(AbstractSurface* Surface, int32_t X, int32_t Y);
    // The sprite becomes the topmost child; where it stands now is where it flies to.
    AbstractSprite* AddItem(std::unique_ptr<AbstractSprite> Sprite, int32_t X, int32_t Y);
    int64_t TotalMs() const { return int64_t(ShowMs) + HoldMs + HideMs; }

    // New actions for the caller to execute and free (FreeAction). They hold the pop-up and its
    // items by their liveness and do nothing to them once they are gone.
    TActionPtr CreateShowAction();
    TActionPtr CreateShowHideAction();
    TActionPtr CreateHideAction();
    // Freed by the engine at its next tick.
    void ReleaseSelf() { Release(); }

    int32_t ItemCount() const { return int32_t(Items.size()); }
    AbstractSprite* GetItem(int32_t Index) const { return Items.at(size_t(Index)); }
    const TRect& GetTarget(int32_t Index) const { return Targets.at(size_t(Index)); }
    bool GetAutoFree() const { return AutoFree; }

protected:
    TRect Origin() const { return {OriginX, OriginY, OriginX, OriginY}; }
    TActionPtr Move(int32_t Item, const TRect& From, const TRect& To, int32_t DurationMs);
    TActionPtr Pause(int64_t DurationMs);
    TFunctorPtr Show(bool Visible);
    TFunctorPtr ReleaseLater();

    int32_t ShowMs;
    int32_t HoldMs;
    int32_t HideMs;
    int32_t OriginX;
    int32_t OriginY;
    std::vector<AbstractSprite*> Items;  // children of the pop-up
    std::vector<TRect> Targets;
    bool AutoFree;
};

class VShowHideSprite : public AbstractSprite {
public:
    // Sized to the content, which becomes its only child; hidden at Alpha 0.
    explicit VShowHideSprite(std::unique_ptr<AbstractSprite> Content);
    ~VShowHideSprite() override;

    // Shown at Alpha 0 after a 1 ms pause, faded in, held, faded out and hidden; never released.
    // The caller executes and frees the action.
    TActionPtr CreateShowHideAction(int32_t FadeInMs, int32_t HoldMs, int32_t FadeOutMs);
    AbstractSprite* GetContent() const { return Children.Count() > 0 ? Children.GetItem(0) : nullptr; }
};

}  // namespace morvek
