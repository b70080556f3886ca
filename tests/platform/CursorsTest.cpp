/*
 * Tests reading cursor files and the table of installed cursors. ReadCursorFile turns bytes made
 * by EncodeCur into a CursorImage, or into nothing plus an error text; the image holds ARGB
 * pixels, size and hotspot. LoadCursorFile reads a file into a handle, and InstallCursor stores a
 * handle under a number. ResolveCursor maps a number to that custom handle or to a system shape.
 * Replacing or clearing installed handles frees them, which CursorImageOf shows by returning null.
 */
#include "platform/Cursors.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/DebugOutput.h"
#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"

namespace morvek::platform {
namespace {

using morvek::CurSpec;
using morvek::EncodeCur;

// Builds a 32-bit cursor whose pixels all share one colour, so each test patches only the pixels
// it checks.
CurSpec Opaque32(int width, int height, int hotX, int hotY, uint32_t colour) {
    CurSpec spec;
    spec.Width = width;
    spec.Height = height;
    spec.HotX = hotX;
    spec.HotY = hotY;
    spec.Pixels.assign(static_cast<size_t>(width) * height, colour);
    return spec;
}

TEST(CursorFileTest, WrittenCursorReadsBackWithItsHotspotAndPixels) {
    CurSpec spec = Opaque32(3, 2, 1, 2, 0xFF102030);
    // Pixels run row by row from the top. With width 3, index 1 is the top row's middle and index
    // 5 is the bottom right.
    spec.Pixels[1] = 0x00000000;  // transparent, top row middle
    spec.Pixels[5] = 0x80A0B0C0;
    const std::optional<CursorImage> image = ReadCursorFile(EncodeCur({spec}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width, 3);
    EXPECT_EQ(image->Height, 2);
    EXPECT_EQ(image->HotX, 1);
    EXPECT_EQ(image->HotY, 2);
    EXPECT_EQ(image->Pixels,
              (std::vector<uint32_t>{0xFF102030, 0x00000000, 0xFF102030, 0xFF102030, 0xFF102030, 0x80A0B0C0}));
}

TEST(CursorFileTest, LowerDepthsUseTheirPaletteAndTheMask) {
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        CurSpec spec;
        spec.Width = 9;  // crosses a byte of the packed rows
        spec.Height = 2;
        spec.BitCount = bits;
        spec.Palette = {0x000000, 0xFFFFFF};
        // Every pixel takes palette entry 1 except index 8, the last of the first row, which takes
        // entry 0.
        spec.Indices.assign(18, 1);
        spec.Indices[8] = 0;
        spec.Mask.assign(18, 0);
        // Only the final pixel is masked out, so only its alpha must be zero.
        spec.Mask[17] = 1;
        const std::optional<CursorImage> image = ReadCursorFile(EncodeCur({spec}));
        ASSERT_TRUE(image);
        // Palette colours come back with full alpha added, so 0xFFFFFF reads as 0xFFFFFFFF.
        EXPECT_EQ(image->Pixels[0], 0xFFFFFFFFu);
        EXPECT_EQ(image->Pixels[8], 0xFF000000u);
        EXPECT_EQ(image->Pixels[17] >> 24, 0u);
    }
    CurSpec spec = Opaque32(2, 1, 0, 0, 0xFF112233);
    // At 24 bits, the second pixel, which is zero in the spec, must read back as fully
    // transparent.
    spec.BitCount = 24;
    spec.Pixels[1] = 0;
    const std::optional<CursorImage> image = ReadCursorFile(EncodeCur({spec}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Pixels, (std::vector<uint32_t>{0xFF112233, 0x00000000}));
}

TEST(CursorFileTest, ThirtyTwoBitsWithoutAlphaAreShapedByTheMask) {
    CurSpec spec = Opaque32(2, 1, 0, 0, 0xFF445566);
    spec.Pixels[1] = 0x00445566;
    spec.AlphaInPixels = false;
    const std::optional<CursorImage> image = ReadCursorFile(EncodeCur({spec}));
    ASSERT_TRUE(image);
    // With AlphaInPixels off, the second pixel reads back transparent and keeps its colour bits.
    EXPECT_EQ(image->Pixels, (std::vector<uint32_t>{0xFF445566, 0x00445566}));
}

TEST(CursorFileTest, TheEntryNearestThirtyTwoIsTaken) {
    // Of 16, 30 and 64, the size 30 is only two from 32. Its hotspot (7, 8) shows which entry was
    // read.
    const std::optional<CursorImage> image =
        ReadCursorFile(EncodeCur({Opaque32(16, 16, 1, 1, 1), Opaque32(30, 30, 7, 8, 2), Opaque32(64, 64, 3, 3, 3)}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width, 30);
    EXPECT_EQ(image->HotX, 7);
    EXPECT_EQ(image->HotY, 8);
}

// Each damaged file must give nothing and a reason, reading nothing outside its bytes.
TEST(CursorFileTest, DamagedFilesGiveNothing) {
    const std::string good = EncodeCur({Opaque32(4, 4, 0, 0, 0xFF000000)});
    // Overwrites bytes of the good file in place, so its length stays the same.
    auto patched = [&](size_t at, std::string bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // Offsets below 22 patch the file header and its one directory entry. 22 plus n patches a
    // field of the image header that follows, as the case names show.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header cut", good.substr(0, 5)},
        {"icon, not cursor", patched(2, std::string("\x01\x00", 2))},
        {"no entries", patched(4, std::string("\x00\x00", 2))},
        {"directory past the end", patched(4, std::string("\x09\x00", 2))},
        {"image offset past the end", patched(18, std::string("\xFF\xFF\x00\x00", 4))},
        {"image size past the end", patched(14, std::string("\xFF\xFF\xFF\x7F", 4))},
        {"cut in the mask", good.substr(0, good.size() - 3)},
        {"width over 256", patched(22 + 4, std::string("\x01\x01\x00\x00", 4))},
        {"zero height", patched(22 + 8, std::string("\x00\x00\x00\x00", 4))},
        {"negative width", patched(22 + 4, std::string("\xFC\xFF\xFF\xFF", 4))},
        {"header size too large", patched(22, std::string("\xFF\xFF\x00\x00", 4))},
        {"odd depth", patched(22 + 14, std::string("\x07\x00", 2))},
        {"compressed", patched(22 + 16, std::string("\x01\x00\x00\x00", 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The second argument receives the reason, and every case must fill it.
        EXPECT_FALSE(ReadCursorFile(c.bytes, &error));
        EXPECT_FALSE(error.empty());
    }
    CurSpec palette;
    palette.Width = palette.Height = 2;
    palette.BitCount = 1;
    palette.Palette = {0, 0xFFFFFF, 0x123456};  // three colours in one bit
    palette.Indices.assign(4, 0);
    std::string error;
    // The refusal's reason must mention the palette.
    EXPECT_FALSE(ReadCursorFile(EncodeCur({palette}), &error));
    EXPECT_NE(error.find("palette"), std::string::npos);
}

TEST(CursorTableTest, LoadingInstallingAndResolving) {
    morvek::test::TempFolder folder;
    const std::string path = folder.Path() + "Hand.cur";
    std::ofstream(path, std::ios::binary) << EncodeCur({Opaque32(32, 32, 5, 6, 0xFFFFFFFF)});
    // Text rather than cursor bytes, so the load fails.
    std::ofstream(folder.Path() + "bad.cur", std::ios::binary) << "not a cursor";

    // Handle 0 means nothing was loaded.
    EXPECT_EQ(LoadCursorFile(folder.Path() + "missing.cur"), 0u);
    {
        ScopedDebugOutputCapture capture;
        EXPECT_EQ(LoadCursorFile(folder.Path() + "bad.cur"), 0u);
        // The bad file's failure is reported as exactly one debug line.
        EXPECT_EQ(capture.Lines().size(), 1u);
    }
    const CursorHandle first = LoadCursorFile(folder.Path() + "hand.cur");  // any case, as on the system
    ASSERT_NE(first, 0u);
    EXPECT_EQ(CursorImageOf(first)->HotX, 5);

    InstallCursor(1, first);
    EXPECT_EQ(ResolveCursor(1).Custom, first);
    const CursorHandle second = LoadCursorFile(path);
    InstallCursor(1, second);
    // Installing a second handle under number 1 frees the first, so its image is gone.
    EXPECT_EQ(CursorImageOf(first), nullptr);  // the replaced one is freed
    EXPECT_EQ(InstalledCursor(1), second);

    // Numbers with no installed cursor resolve to system shapes, with the arrow for 0 and for
    // negative numbers.
    EXPECT_EQ(ResolveCursor(0).System, SystemCursorShape::Arrow);
    EXPECT_EQ(ResolveCursor(kCursorIBeam).System, SystemCursorShape::IBeam);
    EXPECT_EQ(ResolveCursor(kCursorHandPoint).System, SystemCursorShape::Hand);
    EXPECT_EQ(ResolveCursor(-7).System, SystemCursorShape::Arrow);
    EXPECT_EQ(ResolveCursor(2).Custom, 0u);  // nothing installed: the arrow
    // Clearing frees every installed handle, so the second image is gone as well.
    ClearInstalledCursors();
    EXPECT_EQ(CursorImageOf(second), nullptr);
}

}  // namespace
}  // namespace morvek::platform
