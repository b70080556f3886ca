/*
 * Tests for VBitmapClip, which splits a source surface into a rows by columns grid of equal
 * frames, and for VBitmapClipList, which creates named clips. Frame size comes from the source
 * size divided by the grid. Each frame is served as a cached view surface into the source, and a
 * new grid drops those views and measures again. The fixture writes PNG files into a temporary
 * folder and registers them in a VSurfaceList, where they stay unloaded until a clip first
 * measures them.
 */
#include "sprites/BitmapClip.h"

#include <gtest/gtest.h>

#include "foundation/Exception.h"
#include "graphics/q_Impl.h"
#include "sprites/SurfaceList.h"
#include "tests/sprites/Pictures.h"

namespace morvek {
namespace {

class BitmapClipTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    VSurfaceList surfaces{GetGraphicFactory(), true};
    VBitmapClipList clips;

    // Each call writes a width by height PNG and adds it under the name "pic".
    AbstractSurface* Picture(int width, int height) {
        return surfaces.AddSurface("pic", test::WritePng(folder, "pic.png", width, height), false, false);
    }
};

// Two rows by four columns over 200 by 100 give 8 frames of 50 by 50. Frame 5 is row 5 / 4 = 1 and
// column 5 % 4 = 1, so its rect is {50,50,100,100}. Indices -1 and 8 throw EListError naming the
// index.
TEST_F(BitmapClipTest, FourByTwoOverTwoHundredByHundred) {
    VBitmapClip* clip = clips.AddClip("cards", 2, 4, Picture(200, 100));
    EXPECT_EQ(clip->FrameCount(), 8);
    EXPECT_EQ(clip->GetFrameWidth(), 50);
    EXPECT_EQ(clip->GetFrameHeight(), 50);
    EXPECT_EQ(clip->FrameRect(5), (TRect{50, 50, 100, 100}));
    AbstractSurface* frame = clip->GetFrame(5);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsView());
    EXPECT_EQ(frame->GetWidth(), 50);
    EXPECT_EQ(static_cast<VConstPixelsSurface*>(frame)->Rect(), (TRect{50, 50, 100, 100}));
    EXPECT_EQ(clip->GetFrame(5), frame);  // one view per frame
    for (int32_t bad : {-1, 8}) {
        try {
            clip->GetFrame(bad);
            ADD_FAILURE() << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
}

// Bad indices draw nothing, leaving (0, 0) transparent. Frame 5 drawn at (10, 10) covers (10, 10)
// to (59, 59), so (9, 9) stays zero.
TEST_F(BitmapClipTest, DrawsTheFrameAndNothingForAnIndexOutside) {
    VBitmapClip* clip = clips.AddClip("cards", 2, 4, Picture(200, 100));
    VQSurface target;
    target.SetWidth(60);
    target.SetHeight(60);
    for (int32_t bad : {-1, 8, 1000}) clip->DrawFrame(target, bad, 0, 0, 255);
    clip->DrawFrameRect(target, 8, {0, 0, 60, 60}, 255);
    EXPECT_FALSE(target.IsOpaqueAt(0, 0, 0));
    clip->DrawFrame(target, 5, 10, 10, 255);
    TARGBColor32BufRef pixels;
    target.GetCanvas().GetBufRef(pixels);
    // Reads a 32-bit pixel from row y, stepping Pitch bytes per row.
    const auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(pixels.Bits + y * pixels.Pitch)[x]; };
    // Frame 5 is column 1, row 1: the picture's pixel (50, 50) lands at (10, 10).
    EXPECT_EQ(at(10, 10), 0xFF324032u);
    EXPECT_EQ(at(59, 59), 0xFF634063u);
    EXPECT_EQ(at(9, 9), 0u);
}

// Adding a clip leaves the picture empty; asking the clip for its frame width loads it, after
// which the picture reports its full width of 200.
TEST_F(BitmapClipTest, AClipOverALazySurfaceLoadsItAtTheFirstMeasure) {
    AbstractSurface* picture = Picture(200, 100);
    VBitmapClip* clip = clips.AddClip("cards", 2, 4, picture);
    EXPECT_TRUE(picture->IsEmpty());
    EXPECT_EQ(clip->GetFrameWidth(), 50);
    EXPECT_EQ(picture->GetWidth(), 200);
}

// Zero or negative sizes and grids of 257 by 256 or larger throw an Exception whose message quotes
// the clip name, and the clip keeps its 8 frames. 256 by 256 is accepted and yields exactly
// kMaxClipFrames.
TEST_F(BitmapClipTest, BadGridsRaiseNamingTheClipAndChangeNothing) {
    VBitmapClip* clip = clips.AddClip("cards", 2, 4, Picture(200, 100));
    struct Case {
        int32_t rows, cols;
    };
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{-3, 4}, Case{257, 256}, Case{65536, 65536}}) {
        try {
            clip->SetGrid(c.rows, c.cols);
            ADD_FAILURE() << c.rows << " x " << c.cols;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("\"cards\""), std::string::npos) << e.Message();
        }
        EXPECT_EQ(clip->FrameCount(), 8);
    }
    // A failing AddClip leaves the list with only the first clip.
    EXPECT_THROW(clips.AddClip("zero", 0, 4, surfaces.Surface(0)), Exception);
    EXPECT_EQ(clips.Count(), 1);
    clip->SetGrid(256, 256);
    EXPECT_EQ(clip->FrameCount(), kMaxClipFrames);
}

// After SetGrid(1, 2) the frames are 100 wide, frame 1 is the right half {100,0,200,100}, and
// index 7 is now out of range.
TEST_F(BitmapClipTest, ANewGridFreesTheViewsAndMeasuresAgain) {
    VBitmapClip* clip = clips.AddClip("cards", 2, 4, Picture(200, 100));
    clip->GetFrame(7);
    clip->SetGrid(1, 2);
    EXPECT_EQ(clip->GetFrameWidth(), 100);
    EXPECT_EQ(static_cast<VConstPixelsSurface*>(clip->GetFrame(1))->Rect(), (TRect{100, 0, 200, 100}));
    EXPECT_THROW(clip->GetFrame(7), EListError);
}

// With the copy flag set, the clip keeps its own copy, so it outlives the stack surface and keeps
// the name "orig"; 40 pixels wide over two columns gives frames 20 wide. Three rows over the 30 by
// 30 picture give frames 10 high.
TEST_F(BitmapClipTest, ACopiedSourceOutlivesTheOriginal) {
    VBitmapClip clip;
    {
        VQSurface source;
        source.SetName("orig");
        source.LoadFromFile(test::WritePng(folder, "a.png", 40, 20), 1, 1);
        clip.SetSource(1, 2, true, &source);
    }
    ASSERT_NE(clip.GetSurface(), nullptr);
    EXPECT_EQ(clip.GetSurface()->GetName(), "orig");
    EXPECT_EQ(clip.GetFrameWidth(), 20);
    EXPECT_EQ(clip.GetPropertyValue("引用的表面"), "orig");
    // Referring to another surface frees the own copy.
    AbstractSurface* other = Picture(30, 30);
    clip.SetSource(3, 1, false, other);
    EXPECT_EQ(clip.GetSurface(), other);
    EXPECT_EQ(clip.GetFrameHeight(), 10);
}

// The width property is read-only and computed, so five columns over 200 give 40. An invalid row
// count fails CheckPropertyValue, and SetPropertyValue leaves the rows unchanged.
TEST_F(BitmapClipTest, PropertiesOfTheGrid) {
    VBitmapClip* clip = clips.AddClip("cards", 2, 4, Picture(200, 100));
    EXPECT_EQ(clip->GetPropertyCount(), 6);
    EXPECT_EQ(clip->GetPropertyName(2), "分割行数");
    EXPECT_EQ(clip->GetPropertyKind("引用的表面"), kPropertyKindReference);
    EXPECT_EQ(clip->GetPropertyKind("宽度"), kPropertyKindReadOnly);
    EXPECT_EQ(clip->GetPropertyValue("宽度"), "50");
    EXPECT_FALSE(clip->CheckPropertyValue("分割行数", "0"));
    EXPECT_TRUE(clip->CheckPropertyValue("分割列数", "5"));
    clip->SetPropertyValue("分割行数", "-2");  // rejected
    EXPECT_EQ(clip->GetRows(), 2);
    clip->SetPropertyValue("分割列数", "5");
    EXPECT_EQ(clip->GetPropertyValue("宽度"), "40");
    // An address as text is never taken; the empty text empties the surface.
    clip->SetPropertyValue("引用的表面", "12345678");
    EXPECT_EQ(clip->GetSurface(), surfaces.Surface(0));
    clip->SetPropertyValue("引用的表面", "");
    EXPECT_TRUE(surfaces.Surface(0)->IsEmpty());
    EXPECT_EQ(surfaces.Surface(0)->GetName(), "");
}

}  // namespace
}  // namespace morvek
