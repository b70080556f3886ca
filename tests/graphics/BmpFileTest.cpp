/*
 * Tests the BMP reader by building files in memory and loading them through a read stream into a
 * surface backed by a vector. The files cover 24-bit rows with padding and both row orders, an
 * 8-bit palette, 16-bit 555 and 565 masks, refused headers and truncated data. A surface starts at
 * 7 by 7, which shows whether SetSize ran before a refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/Q_BmpFile.h"
#include "graphics/Q_Stream.h"

namespace morvek {
namespace {

// A surface whose size and pixels the tests can inspect after a load.
class VectorSurface : public IARGBColor32Surface {
public:
    TARGBColor32BufRef GetBufRef() override {
        // Pitch is width * 4 bytes, with rows packed end to end in the vector.
        return {reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height};
    }
    void SetSize(int32_t w, int32_t h) override {
        width = w;
        height = h;
        // Every pixel the reader fails to write keeps this marker value.
        pixels.assign(size_t(w) * size_t(h), 0x5EB71E15);
    }
    TARGBColor32 At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    int32_t width = 7, height = 7;
    std::vector<TARGBColor32> pixels = std::vector<TARGBColor32>(49, 1);
};

// Writes value little-endian over size bytes, growing the vector when needed, so headers and masks
// can be built past its end.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
    if (bytes.size() < at + size_t(size)) bytes.resize(at + size_t(size));
    for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// A BMP file: 14-byte file header, 40-byte info header, `extra` (masks or palette), then pixel rows.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bitCount, const std::vector<uint8_t>& extra,
                         const std::vector<uint8_t>& pixels, uint32_t compression = 0, uint32_t colorsUsed = 0) {
    // The offsets follow the standard BMP header layout. The data offset is 54 + extra, so the
    // pixels start right after the masks or palette. Fields left at zero stay zero.
    std::vector<uint8_t> bytes(54);
    bytes[0] = 'B', bytes[1] = 'M';
    Put(bytes, 10, uint32_t(54 + extra.size()), 4);
    Put(bytes, 14, 40, 4);
    Put(bytes, 18, uint32_t(width), 4);
    Put(bytes, 22, uint32_t(height), 4);
    Put(bytes, 26, 1, 2);
    Put(bytes, 28, bitCount, 2);
    Put(bytes, 30, compression, 4);
    Put(bytes, 46, colorsUsed, 4);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

void Load(VectorSurface& surface, const std::vector<uint8_t>& bytes) {
    TGameReadStream stream(bytes.data(), bytes.data() + bytes.size());
    TBmpFile(surface).LoadFromStream(stream);
}

// Returns the refusal's message, or an empty string when the load succeeds.
std::string Refusal(const std::vector<uint8_t>& bytes) {
    VectorSurface surface;
    try {
        Load(surface, bytes);
    } catch (const EInvalidGraphic& e) {
        // Width 7 is the initial value, so any other width means SetSize ran.
        EXPECT_EQ(surface.width, 7) << "the surface was sized before the refusal";
        return e.Message();
    }
    return "";
}

TEST(BmpFile, TwentyFourBitBottomUpRowsArePaddedAndFlipped) {
    // Row bytes 12: 9 of pixels and 3 of padding; the file's first row is the picture's bottom one.
    std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    VectorSurface surface;
    Load(surface, Bmp(3, 2, 24, {}, rows));
    ASSERT_EQ(surface.width, 3);
    ASSERT_EQ(surface.height, 2);
    // Bytes are stored blue, green, red. The file's second row, 11 12 13, is the picture's top, so
    // the top-left pixel is 0x0D0C0B with alpha 0xFF.
    EXPECT_EQ(surface.At(0, 0), 0xFF0D0C0Bu);
    EXPECT_EQ(surface.At(2, 0), 0xFF131211u);
    EXPECT_EQ(surface.At(0, 1), 0xFF030201u);

    // A negative height is stored top-down.
    Load(surface, Bmp(3, -2, 24, {}, rows));
    EXPECT_EQ(surface.At(0, 0), 0xFF030201u);
}

TEST(BmpFile, EightBitPaletteOf256EntriesIsOpaque) {
    std::vector<uint8_t> palette(256 * 4);
    // Each entry is blue 255 - i, green 0, red i and reserved 0. Index 0 gives 0xFF0000FF, and
    // index 255 gives 0xFFFF0000 with alpha forced to 0xFF.
    for (int i = 0; i < 256; ++i) Put(palette, size_t(i) * 4, 0x00000000u | uint32_t(i) << 16 | uint32_t(255 - i), 4);
    VectorSurface surface;
    Load(surface, Bmp(2, 1, 8, palette, {0, 255, 0, 0}));
    EXPECT_EQ(surface.At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(surface.At(1, 0), 0xFFFF0000u);
}

TEST(BmpFile, SixteenBitMasksChoose555Or565) {
    auto masks = [](uint32_t green) {
        std::vector<uint8_t> bytes;
        Put(bytes, 0, 0x7C00, 4);
        Put(bytes, 4, green, 4);
        Put(bytes, 8, 0x1F, 4);
        return bytes;
    };
    VectorSurface surface;
    // Compression 3 means the masks follow the header. 0x7FFF in 555 gives 31 in each field, and
    // 31 << 3 = 0xF8.
    Load(surface, Bmp(1, 1, 16, masks(0x3E0), {0xFF, 0x7F, 0, 0}, 3));
    EXPECT_EQ(surface.At(0, 0), 0xFFF8F8F8u);
    // Green gets six bits in 565: 63 << 2 = 0xFC.
    Load(surface, Bmp(1, 1, 16, masks(0x7E0), {0xFF, 0xFF, 0, 0}, 3));
    EXPECT_EQ(surface.At(0, 0), 0xFFF8FCF8u);
    // With no masks and compression 0, 16 bits are read as 555.
    Load(surface, Bmp(1, 1, 16, {}, {0xFF, 0x7F, 0, 0}));
    EXPECT_EQ(surface.At(0, 0), 0xFFF8F8F8u);
}

TEST(BmpFile, RefusalsComeBeforeTheSurfaceIsSized) {
    std::vector<uint8_t> tag = Bmp(1, 1, 24, {}, {1, 2, 3, 0});
    tag[1] = 'X';
    EXPECT_EQ(Refusal(tag), "bmp file \"BM\" tag error!");
    EXPECT_EQ(Refusal(Bmp(1, 1, 2, {}, {0, 0, 0, 0})), "bmp file BitCount error!");
    EXPECT_EQ(Refusal(Bmp(-1, 1, 24, {}, {})), "bmp file size error!");
    EXPECT_EQ(Refusal(Bmp(1, INT32_MIN, 24, {}, {})), "bmp file size error!");
    EXPECT_EQ(Refusal(Bmp(16385, 1, 24, {}, {})), "bmp file size error!");
    // A height of -16384 has magnitude 16384, so 16384 by 16384 is refused even though neither
    // side exceeds 16384 on its own.
    EXPECT_EQ(Refusal(Bmp(16384, -16384, 24, {}, {})), "bmp file size error!");
    EXPECT_EQ(Refusal(Bmp(1, 1, 8, {}, {0, 0, 0, 0}, 1)), "bmp file compression error!");
}

TEST(BmpFile, TruncatedDataRaisesWithoutReadingOutside) {
    // Pixels cut short: the surface has its new size, the read is refused.
    std::vector<uint8_t> cut = Bmp(4, 4, 32, {}, std::vector<uint8_t>(60));
    VectorSurface surface;
    EXPECT_THROW(Load(surface, cut), EStreamError);
    EXPECT_EQ(surface.width, 4);
    // A palette or header past the end.
    EXPECT_THROW(Load(surface, Bmp(1, 1, 8, std::vector<uint8_t>(16), {}, 0, 0)), EStreamError);
    std::vector<uint8_t> header = Bmp(1, 1, 24, {}, {});
    // Cuts the file inside the 40-byte info header.
    header.resize(30);
    EXPECT_THROW(Load(surface, header), EStreamError);
}

}  // namespace
}  // namespace morvek
