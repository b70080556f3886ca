/*
 * Builds a resizable box from one clip of nine frames. Each frame becomes a child zoom sprite; the
 * children are made once and re-pointed when the clip changes. Layout places them in a 3x3 grid
 * whenever the size changes. Corners keep the frame size, and the edges and the centre share what
 * is left.
 */
#include "sprites/Grid9BackBox.h"

#include <algorithm>

#include "sprites/Rounding.h"

namespace morvek {
namespace {

// Indices 0, 2, 6 and 8 are the corners of the 3x3 grid, read row by row.
bool IsCorner(int32_t index) { return index == 0 || index == 2 || index == 6 || index == 8; }

}  // namespace

VGrid9BackBoxBitmapSprite::VGrid9BackBoxBitmapSprite(VBitmapClip* Clip, uint8_t ZoomMode)
    : VBaseSpriteWithBitmapClip(Clip), ZoomMode(ZoomMode) {
    BuildPieces();
}

VGrid9BackBoxBitmapSprite::~VGrid9BackBoxBitmapSprite() = default;

void VGrid9BackBoxBitmapSprite::BuildPieces() {
    for (int32_t i = 0; i < 9; ++i) {
        // Only missing pieces are made, so a repeated call keeps the existing children and only
        // refreshes their zoom mode.
        if (Pieces[i] == nullptr) {
            auto piece = std::make_unique<VZoomSprite>(FrameSurface(i), ZoomMode);
            piece->SizeToScale();
            piece->SetFitToSize(!IsCorner(i));
            // The box takes the clicks.
            piece->SetEnabled(false);
            Pieces[i] = AddChild(std::move(piece));
        }
        Pieces[i]->SetZoomMode(ZoomMode);
    }
    Layout();
}

void VGrid9BackBoxBitmapSprite::SetClip(VBitmapClip* NewClip) {
    VBaseSpriteWithBitmapClip::SetClip(NewClip);
    for (int32_t i = 0; i < 9; ++i) {
        if (Pieces[i] == nullptr) continue;
        Pieces[i]->SetSource(FrameSurface(i));
        Pieces[i]->SizeToScale();
        Pieces[i]->SetZoomMode(ZoomMode);
    }
    // Before BuildPieces has run there are no pieces, so there is nothing to lay out.
    if (Pieces[0] != nullptr) Layout();
}

void VGrid9BackBoxBitmapSprite::SizeChanged() {
    Layout();
    VBaseSpriteWithBitmapClip::SizeChanged();
}

void VGrid9BackBoxBitmapSprite::Layout() {
    // Nothing is placed until all nine pieces exist.
    for (VZoomSprite* piece : Pieces)
        if (piece == nullptr) return;
    const int64_t a = Clip != nullptr ? Clip->GetFrameWidth() : 0;
    const int64_t b = Clip != nullptr ? Clip->GetFrameHeight() : 0;
    // Example: 10x8 frames in a 50x12 box. Columns start at 0, 10 and 40 with widths 10, 30 and
    // 10. bh = max(12, 16) = 16, so rows start at 0, 8 and 8 with heights 8, 0 and 8, which
    // reaches below the box.
    const int64_t bw = std::max<int64_t>(Width, 2 * a);
    const int64_t bh = std::max<int64_t>(Height, 2 * b);
    const int64_t lefts[3] = {0, a, bw - a};
    const int64_t widths[3] = {a, bw - 2 * a, a};
    const int64_t tops[3] = {0, b, bh - b};
    const int64_t heights[3] = {b, bh - 2 * b, b};
    for (int32_t i = 0; i < 9; ++i) {
        const int32_t col = i % 3, row = i / 3;
        VZoomSprite* piece = Pieces[i];
        piece->SetPosition(Clamp32(lefts[col]), Clamp32(tops[row]));
        piece->SetWidth(Clamp32(widths[col]));
        piece->SetHeight(Clamp32(heights[row]));
    }
}

}  // namespace morvek
