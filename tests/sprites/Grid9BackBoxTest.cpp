/*
 * Checks the nine-piece back box, which turns a nine-frame clip into a 3x3 grid of zoom sprites.
 * Corners keep the frame size, and the edge and centre pieces stretch to fill what the box's width
 * and height leave between them. SourcePixel reads a piece's first pixel so FrameOf can tell which
 * frame it shows, and Pieces prints all nine bounds in order. The tests cover layout after a
 * resize and after a new clip, clips with fewer frames or none, and drawing and clicking on a
 * screen.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "sprites/Grid9BackBox.h"

namespace morvek {
namespace {

using test::FrameOf;
using test::Rect;
using test::TStripClip;

// Top-left pixel of the piece's source bitmap, which FrameOf maps back to a frame index, as the
// frame-per-piece check expects.
TARGBColor32 SourcePixel(VZoomSprite& piece) {
    TARGBColor32BufRef view;
    piece.GetSource().GetCanvas().GetBufRef(view);
    return GetPixel32(view, 0, 0);
}

std::string Pieces(VGrid9BackBoxBitmapSprite& box) {
    std::string out;
    // Bounds of pieces 0 to 8, row by row, each formatted by Rect and separated by spaces.
    for (int32_t i = 0; i < 9; ++i) out += (i > 0 ? " " : "") + Rect(box.GetPiece(i)->GetBoundsRect());
    return out;
}

TEST(Grid9Box, PiecesFollowTheSizeAndNeverShrinkBelowTwoCorners) {
    TStripClip strip(9, 1, 10, 8);
    VGrid9BackBoxBitmapSprite box(&strip.Clip, 1);
    // Created at 0 x 0: laid out at the smallest size.
    EXPECT_EQ(Pieces(box), "0,0,10,8 10,0,10,8 10,0,20,8 0,8,10,8 10,8,10,8 10,8,20,8 0,8,10,16 10,8,10,16 10,8,20,16");
    // At 100 x 30 with 10 x 8 corners, the middle column spans 10 to 90 and the middle row 8 to
    // 22.
    box.SetWidth(100);
    box.SetHeight(30);
    EXPECT_EQ(box.GetPiece(4)->GetBoundsRect(), (TRect{10, 8, 90, 22}));
    EXPECT_EQ(box.GetPiece(8)->GetBoundsRect(), (TRect{90, 22, 100, 30}));
    EXPECT_EQ(Pieces(box),
              "0,0,10,8 10,0,90,8 90,0,100,8 0,8,10,22 10,8,90,22 90,8,100,22 0,22,10,30 10,22,90,30 90,22,100,30");
    // 12 x 12 is less than two corners (20 x 16), so the pieces are laid out at 20 x 16 while the
    // box still reports 12.
    box.SetWidth(12);
    box.SetHeight(12);
    EXPECT_EQ(box.GetPiece(8)->GetBoundsRect(), (TRect{10, 8, 20, 16}));
    EXPECT_EQ(box.GetWidth(), 12);  // the box keeps its own size
    for (int32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Corners are not stretched; every piece is disabled, takes the box's zoom mode 1, and
        // shows frame i.
        const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
        EXPECT_EQ(box.GetPiece(i)->GetFitToSize(), !corner);
        EXPECT_FALSE(box.GetPiece(i)->GetEnabled());
        EXPECT_EQ(box.GetPiece(i)->GetZoomMode(), 1);
        EXPECT_EQ(FrameOf(SourcePixel(*box.GetPiece(i))), i);
    }
}

TEST(Grid9Box, SetClipResourcesAndLaysOutAgain) {
    TStripClip small(9, 1, 10, 8), large(9, 1, 6, 4);
    VGrid9BackBoxBitmapSprite box(&small.Clip, 0);
    box.SetWidth(40);
    box.SetHeight(30);
    // The new clip has 6 x 4 frames: the corners shrink and the centre grows to 6..34 by 4..26
    // without the size being set again.
    box.SetClip(&large.Clip);
    EXPECT_EQ(box.GetClip(), &large.Clip);
    EXPECT_EQ(box.GetPiece(0)->GetBoundsRect(), (TRect{0, 0, 6, 4}));
    EXPECT_EQ(box.GetPiece(4)->GetBoundsRect(), (TRect{6, 4, 34, 26}));
    EXPECT_EQ(box.GetPiece(8)->GetBoundsRect(), (TRect{34, 26, 40, 30}));
    EXPECT_EQ(box.GetPiece(8)->GetSource().GetWidth(), 6);
}

TEST(Grid9Box, AClipOfFewerFramesLeavesTheMissingPiecesEmpty) {
    // With four frames, pieces 0 to 3 get sources and 4 to 8 stay empty, yet the layout still uses
    // 10 x 8 corners.
    TStripClip strip(4, 1, 10, 8);
    VGrid9BackBoxBitmapSprite box(&strip.Clip, 0);
    box.SetWidth(50);
    box.SetHeight(30);
    EXPECT_EQ(box.GetPiece(3)->GetSource().GetWidth(), 10);
    EXPECT_TRUE(box.GetPiece(4)->GetSource().IsEmpty());
    EXPECT_EQ(box.GetPiece(8)->GetBoundsRect(), (TRect{40, 22, 50, 30}));
    // With no clip the corners have zero size, so the centre takes the whole width, 0 to 10, and a
    // height of 0.
    VGrid9BackBoxBitmapSprite none(nullptr, 0);
    none.SetWidth(10);
    EXPECT_EQ(none.GetPiece(4)->GetBoundsRect(), (TRect{0, 0, 10, 0}));
}

class Grid9OnScreen : public test::WidgetScreen {
public:
    void Clicked(AbstractSprite* sender) { clicks_.push_back(sender); }
    std::vector<AbstractSprite*> clicks_;
};

TEST_F(Grid9OnScreen, DrawsItsPiecesAndClicksReachTheBox) {
    TStripClip strip(9, 1, 10, 8);
    auto* box = engine_.AddSprite(std::make_unique<VGrid9BackBoxBitmapSprite>(&strip.Clip, 0));
    box->SetPosition(20, 20);
    box->SetWidth(100);
    box->SetHeight(30);
    box->OnClick = TSpriteNotifyEvent::Of<&Grid9OnScreen::Clicked>(this);
    Frame();
    // At 20,20 with a size of 100 x 30: 21,21 falls in corner 0, 70,21 on the top edge, 70,35 in
    // the centre and 119,49 in corner 8.
    EXPECT_EQ(FrameOf(window_.FrontPixel(21, 21)), 0);
    EXPECT_EQ(FrameOf(window_.FrontPixel(70, 21)), 1);
    EXPECT_EQ(FrameOf(window_.FrontPixel(70, 35)), 4);
    EXPECT_EQ(FrameOf(window_.FrontPixel(119, 49)), 8);
    // Clicks on the centre and on a corner both reach the box's OnClick, not the disabled pieces.
    Click(70, 35);
    Click(21, 21);
    EXPECT_EQ(clicks_, (std::vector<AbstractSprite*>{box, box}));
}

}  // namespace
}  // namespace morvek
