/*
 * Covers the colour and pixel-buffer helpers: colour packing and conversion, pixel addressing in
 * 32-bit and any-depth views, edge reads, rectangle, blit and line clipping, extent clamping,
 * MulDiv64, sub-views, flipping and swapping, the byte clamp table, and named and file-backed
 * memory mappings. A view is a bits pointer with a pitch in bytes, a width and a height, so every
 * expected address below is worked out as Bits + y * Pitch + the byte offset of x. The clip
 * functions take coordinates by reference, rewrite them in place and return whether any area is
 * left.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Q_Types.h"

namespace morvek {
namespace {

TEST(Q_Types, Colours) {
    // The last argument becomes the high byte, and the first three follow in argument order.
    EXPECT_EQ(MakeColor32(0x12, 0x34, 0x56, 0x78), 0x78123456u);
    // -1 keeps all 32 bits set.
    EXPECT_EQ(Color32Of(-1), 0xFFFFFFFFu);
    EXPECT_EQ(ColorToColor32(0x12345678), 0xFF785634u);  // high byte dropped, BGR reordered
    EXPECT_EQ(ColorToColor32(0x000000FF), 0xFFFF0000u);  // pure red
    // A negative colour names a system colour by its low byte: 5 is the white window colour.
    EXPECT_EQ(ColorToColor32(static_cast<TColor>(0xFF000005)), 0xFFFFFFFFu);
    EXPECT_EQ(ColorToColor32(static_cast<TColor>(0xFF00000D)), 0xFF3399FFu);  // highlight
    EXPECT_EQ(ColorToColor32(static_cast<TColor>(0xFF0000C8)), 0xFF000000u);  // unknown index: black
}

TEST(Q_Types, Addressing) {
    // Twelve pixels viewed as 4 wide and 3 high, with a pitch of 16 bytes (4 pixels of 4 bytes).
    std::vector<TARGBColor32> pixels(12);
    TARGBColor32BufRef view{reinterpret_cast<uint8_t*>(pixels.data()), 16, 4, 3};
    // (2, 1) is index 1 * 4 + 2 = 6.
    SetPixel32(view, 2, 1, 0x11223344);
    EXPECT_EQ(pixels[6], 0x11223344u);
    EXPECT_EQ(GetPixel32(view, 2, 1), 0x11223344u);
    // (3, 2) is index 2 * 4 + 3 = 11.
    EXPECT_EQ(PixelAddr32(view, 3, 2), &pixels[11]);

    uint8_t bytes[64] = {};
    // Fields in order: Bits, Pitch 20, Width 10, Height 3, BitCount 4, PixelFormat 0, Palette.
    TPixelsBufRef any{bytes, 20, 10, 3, 4, 0, nullptr};
    // At 4 bits per pixel, x = 3 is at byte 3 * 4 / 8 = 1, the byte it shares with x = 2.
    EXPECT_EQ(PixelAddr(any, 3, 0), bytes + 1);
    any.BitCount = 15;
    // A 15-bit depth is addressed at 2 bytes per pixel: 3 * 2 = 6.
    EXPECT_EQ(PixelAddr(any, 3, 0), bytes + 6);
    any.BitCount = 24;
    // 24 bits: 2 * 20 + 3 * 3 = 49.
    EXPECT_EQ(PixelAddr(any, 3, 2), bytes + 49);
    any.BitCount = 1;
    // 1 bit: 1 * 20 + 9 / 8 = 21.
    EXPECT_EQ(PixelAddr(any, 9, 1), bytes + 21);
}

// Outside the view the nearest edge pixel is returned with its alpha cleared; inside, the pixel
// comes back unchanged.
TEST(Q_Types, EdgePixelsAreTransparentOutside) {
    std::vector<TARGBColor32> pixels = {0xFF102030, 0x80405060, 0x7F708090, 0xFFA0B0C0};
    TARGBColor32BufRef view{reinterpret_cast<uint8_t*>(pixels.data()), 8, 2, 2};
    // (-1, 0) clamps to (0, 0), so 0xFF102030 becomes 0x00102030.
    EXPECT_EQ(GetPixel32Edge(view, -1, 0), 0x00102030u);
    EXPECT_EQ(GetPixel32Edge(view, 1, 1), 0xFFA0B0C0u);
    // (5, 7) clamps to the corner (1, 1).
    EXPECT_EQ(GetPixel32Edge(view, 5, 7), 0x00A0B0C0u);
    // (1, -3) clamps to (1, 0), and 0x80405060 loses its alpha.
    EXPECT_EQ(GetPixel32Edge(view, 1, -3), 0x00405060u);
    // An empty default view yields 0.
    EXPECT_EQ(GetPixel32Edge(TARGBColor32BufRef{}, 0, 0), 0u);
}

// The rectangle passed in, the expected result, and the rectangle expected after the call.
struct RectCase {
    int32_t x1, y1, x2, y2;
    bool ok;
    int32_t rx1, ry1, rx2, ry2;
};

// Clipping to a 10 by 10 area keeps the clamps made before the first failing check. For example,
// (-3, 0, -1, 5) has x1 moved to 0 and then fails because x2 = -1 is not past it, so it comes back
// as (0, 0, -1, 5). A rectangle starting at or past the right or bottom edge, or with no width or
// height, fails unchanged.
TEST(Q_Types, ClipRectStopsAtTheFirstFailingTest) {
    for (const auto& c : {RectCase{-5, -5, 5, 5, true, 0, 0, 5, 5}, RectCase{10, 0, 20, 5, false, 10, 0, 20, 5},
                          RectCase{2, 3, 20, 30, true, 2, 3, 10, 10}, RectCase{0, 12, 5, 5, false, 0, 12, 5, 5},
                          RectCase{-3, 0, -1, 5, false, 0, 0, -1, 5}, RectCase{4, 4, 4, 8, false, 4, 4, 4, 8},
                          RectCase{1, 1, 9, -2, false, 1, 1, 9, -2}}) {
        int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        // Streaming the inputs names the failing case.
        EXPECT_EQ(ClipRect(10, 10, x1, y1, x2, y2), c.ok) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.rx1, c.ry1, c.rx2, c.ry2}));
    }
}

// Blit of a 10 by 10 source into a 20 by 8 destination. With dx = -3 the source start moves right
// by 3 and dx becomes 0. From dy = 5 only rows 5 to 7 fit, so sy2 becomes 0 + 3.
TEST(Q_Types, ClipBlitRect) {
    int32_t dx = -3, dy = 5, sx1 = 0, sy1 = 0, sx2 = 10, sy2 = 10;
    EXPECT_TRUE(ClipBlitRect(20, 8, dx, dy, 10, 10, sx1, sy1, sx2, sy2));
    EXPECT_EQ((std::vector<int32_t>{dx, dy, sx1, sy1, sx2, sy2}), (std::vector<int32_t>{0, 5, 3, 0, 10, 3}));

    // A source 8 wide at dx = 15 meets the right edge after 5 columns, so sx2 becomes 2 + 5 = 7.
    dx = 15, dy = 0, sx1 = 2, sy1 = 2, sx2 = 10, sy2 = 4;
    EXPECT_TRUE(ClipBlitRect(20, 8, dx, dy, 10, 10, sx1, sy1, sx2, sy2));
    EXPECT_EQ((std::vector<int32_t>{dx, dy, sx1, sy1, sx2, sy2}), (std::vector<int32_t>{15, 0, 2, 2, 7, 4}));

    dx = -1, dy = -1, sx1 = -1, sy1 = 0, sx2 = 5, sy2 = 5;  // source outside its bitmap: no change
    EXPECT_FALSE(ClipBlitRect(20, 8, dx, dy, 10, 10, sx1, sy1, sx2, sy2));
    EXPECT_EQ((std::vector<int32_t>{dx, dy, sx1, sy1, sx2, sy2}), (std::vector<int32_t>{-1, -1, -1, 0, 5, 5}));

    // dx equal to the destination width leaves nothing to copy.
    dx = 20, dy = 0, sx1 = 0, sy1 = 0, sx2 = 5, sy2 = 5;  // entirely right of the destination
    EXPECT_FALSE(ClipBlitRect(20, 8, dx, dy, 10, 10, sx1, sy1, sx2, sy2));
    for (const int32_t far : {INT32_MIN, INT32_MAX}) {  // positions at the limits fail cleanly
        dx = far, dy = far, sx1 = 0, sy1 = 0, sx2 = 10, sy2 = 10;
        EXPECT_FALSE(ClipBlitRect(20, 8, dx, dy, 10, 10, sx1, sy1, sx2, sy2));
    }
}

// ClampExtent trims only the side that is too big (w 50 becomes 10) and returns false when a side
// is zero.
TEST(Q_Types, ExtentAndMulDiv) {
    int32_t w = 50, h = 3;
    EXPECT_TRUE(ClampExtent(w, h, 10, 10));
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 3);
    w = 5, h = 0;
    EXPECT_FALSE(ClampExtent(w, h, 10, 10));

    // The product 10^10 exceeds 32 bits but is worked out in 64 bits before dividing.
    EXPECT_EQ(MulDiv64(100000, 100000, 1000000), 10000);
    // -21 / 2 = -10.5, and the result is cut toward zero.
    EXPECT_EQ(MulDiv64(-7, 3, 2), -10);  // toward zero
    EXPECT_EQ(MulDiv64(7, -3, -2), 10);
    // A zero divisor yields 0.
    EXPECT_EQ(MulDiv64(5, 5, 0), 0);
}

struct LineCase {
    int32_t x1, y1, x2, y2;
    bool ok;
    int32_t rx1, ry1, rx2, ry2;
};

// The clip window is 0, 0, 10, 10 and results stay within 0 to 9, so the far edge is exclusive.
// Lines keep their direction, so (20, 20)-(-10, -10) becomes (9, 9)-(0, 0). A line wholly outside
// returns false unchanged, and endpoints at the int32 limits still clip to the window.
TEST(Q_Types, ClipLine) {
    for (const auto& c :
         {LineCase{-10, -10, 20, 20, true, 0, 0, 9, 9}, LineCase{2, 3, 7, 8, true, 2, 3, 7, 8},
          LineCase{-5, 2, -1, 8, false, -5, 2, -1, 8}, LineCase{3, 12, 8, 15, false, 3, 12, 8, 15},
          LineCase{-4, 5, 14, 5, true, 0, 5, 9, 5}, LineCase{5, -4, 5, 14, true, 5, 0, 5, 9},
          LineCase{20, 20, -10, -10, true, 9, 9, 0, 0}, LineCase{INT32_MIN, 5, INT32_MAX, 5, true, 0, 5, 9, 5},
          LineCase{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true, 0, 0, 9, 9}}) {
        int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        EXPECT_EQ(ClipLine(x1, y1, x2, y2, 0, 0, 10, 10), c.ok) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
        EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{c.rx1, c.ry1, c.rx2, c.ry2}));
    }
}

TEST(Q_Types, SubViews) {
    std::vector<TARGBColor32> pixels(100);
    uint8_t* bits = reinterpret_cast<uint8_t*>(pixels.data());
    TARGBColor32BufRef view{bits, 40, 10, 10};
    TARGBColor32BufRef sub;
    // SubBuf32 does no clipping: the width is 12 - 2 = 10 even though the view is only 10 wide,
    // and Bits moves by 3 * 40 + 2 * 4.
    SubBuf32(view, 2, 3, 12, 5, sub);
    EXPECT_EQ(sub.Bits, bits + 3 * 40 + 8);
    EXPECT_EQ(sub.Pitch, 40);
    EXPECT_EQ(sub.Width, 10);
    EXPECT_EQ(sub.Height, 2);

    // Clipped to (0, 8)-(10, 10): the width is 10 and the height 10 - 8 = 2.
    SubBufClipped32(view, -2, 8, 12, 20, sub);
    EXPECT_EQ(sub.Bits, bits + 8 * 40);
    EXPECT_EQ(sub.Width, 10);
    EXPECT_EQ(sub.Height, 2);
    // An empty width gives a 0 by 0 view, yet Bits still points at (3, 4), which is 4 * 40 + 3 * 4
    // bytes in.
    SubBufClipped32(view, 3, 4, 3, 9, sub);
    EXPECT_EQ(sub.Bits, bits + 4 * 40 + 12);
    EXPECT_EQ(sub.Width, 0);
    EXPECT_EQ(sub.Height, 0);

    auto palette = std::make_shared<std::vector<TARGBColor32>>(16, 0xFF000000);
    TPixelsBufRef any{bits, 40, 80, 10, 4, 3, palette};
    TPixelsBufRef part;
    // At 4 bits x = 3 is byte 1, and row 1 adds 40. The width is clipped to 80 - 3 = 77 and the
    // height to 4 - 1 = 3.
    SubBufClipped(any, 3, 1, 90, 4, part);
    EXPECT_EQ(part.Bits, bits + 40 + 1);
    EXPECT_EQ(part.Width, 77);
    EXPECT_EQ(part.Height, 3);
    EXPECT_EQ(part.Palette, palette);  // shared, not copied
    // A rectangle wholly right of the 80-pixel width clears Bits, Pitch, size and Palette, but
    // keeps BitCount and PixelFormat.
    SubBufClipped(any, 100, 0, 120, 5, part);
    EXPECT_EQ(part.Bits, nullptr);
    EXPECT_EQ(part.Pitch, 0);
    EXPECT_EQ(part.Width, 0);
    EXPECT_EQ(part.Height, 0);
    EXPECT_EQ(part.BitCount, 4);
    EXPECT_EQ(part.PixelFormat, 3);
    EXPECT_EQ(part.Palette, nullptr);
}

TEST(Q_Types, FlipAndSwap) {
    uint8_t bits[120] = {};
    TARGBColor32BufRef view{bits, 40, 10, 3};
    // Bits moves to the last row, (3 - 1) * 40 = 80, and the pitch is negated; flipping again
    // restores both.
    FlipBufRef(view);
    EXPECT_EQ(view.Bits, bits + 80);
    EXPECT_EQ(view.Pitch, -40);
    FlipBufRef(view);
    EXPECT_EQ(view.Bits, bits);
    EXPECT_EQ(view.Pitch, 40);
    TARGBColor32BufRef row{bits, 40, 10, 1};
    // A one-row view keeps its positive pitch.
    FlipBufRef(row);
    EXPECT_EQ(row.Pitch, 40);

    // The two views are exchanged whole, as the swapped heights show.
    SwapBuf32(view, row);
    EXPECT_EQ(view.Height, 1);
    EXPECT_EQ(row.Height, 3);
}

TEST(Q_Types, ClampTable) {
    // 262145 = 2 * 131072 + 1 entries, matching the range -131072 to 131072 tried below.
    EXPECT_EQ(kClampTable.size(), 262145u);
    for (int32_t v : {-131072, -1}) EXPECT_EQ(ClampByte(v), 0) << v;
    for (int32_t v : {0, 1, 128, 255}) EXPECT_EQ(ClampByte(v), v) << v;
    for (int32_t v : {256, 65025, 131072}) EXPECT_EQ(ClampByte(v), 255) << v;
}

TEST(Q_Types, NamedFileMappingViews) {
    const std::string name = "morvek-test-view-" + std::to_string(getpid());
    // A non-null start value shows that the call really writes the view pointer.
    void* view = reinterpret_cast<void*>(1);
    TFileMappingHandle writer = CreateFileMappingView(kPagingFile, view, true, 848, name);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "block", 5);

    // The same name yields the existing block with the creator's size; a larger one fails.
    void* other = nullptr;
    TFileMappingHandle reader = CreateFileMappingView(kPagingFile, other, false, 16, name);
    ASSERT_NE(reader, nullptr);
    // The reader asked for 16 bytes but sees the creator's 848.
    EXPECT_EQ(reader->Size(), 848u);
    EXPECT_EQ(std::memcmp(other, "block", 5), 0);
    void* bigger = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateFileMappingView(kPagingFile, bigger, true, 4096, name), nullptr);
    // A failed open also clears the view pointer.
    EXPECT_EQ(bigger, nullptr);

    CloseFileMappingView(reader, other);
    // Closing clears both the handle and the view pointer.
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(other, nullptr);
    CloseFileMappingView(writer, view);
    // With both views closed, the name is gone from /dev/shm.
    EXPECT_FALSE(std::filesystem::exists("/dev/shm/" + name));
    CloseFileMappingView(writer, view);  // closing twice is harmless
}

TEST(Q_Types, FileMappingViews) {
    char path[] = "/tmp/morvek-view-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "pixels", 6), 6);
    void* view = nullptr;
    // Size 0 maps the file at its current length of 6 bytes.
    TFileMappingHandle mapping = CreateFileMappingView(fd, view, false, 0, "");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(std::memcmp(view, "pixels", 6), 0);
    CloseFileMappingView(mapping, view);
    EXPECT_EQ(CreateFileMappingView(fd, view, false, 7, ""), nullptr);  // never grows the file
    // An unnamed mapping of kPagingFile is refused.
    EXPECT_EQ(CreateFileMappingView(kPagingFile, view, false, 8, ""), nullptr);
    close(fd);
    unlink(path);
}

}  // namespace
}  // namespace morvek
