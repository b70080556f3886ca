#pragma once

// A resizable box drawn from a nine-frame clip: three corners, edges and the centre per row. The
// corners keep their size; the edges and the centre stretch with the box.

#include <cstdint>

#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/ZoomSprites.h"

namespace morvek {

class VGrid9BackBoxBitmapSprite : public VBaseSpriteWithBitmapClip {
public:
    // ZoomMode is the pieces' resampling filter. A clip of fewer than nine frames leaves the
    // missing pieces empty.
    VGrid9BackBoxBitmapSprite(VBitmapClip* Clip, uint8_t ZoomMode);
    ~VGrid9BackBoxBitmapSprite() override;

    // Every piece takes its frame of the new clip and the pieces are laid out again.
    void SetClip(VBitmapClip* Clip) override;
    void SizeChanged() override;

    // 0 top left, 1 top edge, 2 top right, 3 left edge, 4 centre, ... 8 bottom right.
    VZoomSprite* GetPiece(int32_t Index) const { return Index >= 0 && Index < 9 ? Pieces[Index] : nullptr; }
    uint8_t GetZoomMode() const { return ZoomMode; }

protected:
    void BuildPieces();
    // Below twice the frame size the pieces are laid out as at that size, beyond the box.
    void Layout();

    uint8_t ZoomMode;
    VZoomSprite* Pieces[9] = {};  // children of the box
};

}  // namespace morvek
