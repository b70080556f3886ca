/*
 * Reads a BMP picture from a stream into the surface given at construction; LoadFromFile only
 * opens a file stream and hands it on. LoadFromStream parses the 14-byte file header and up to 40
 * bytes of the info header, then rejects bad sizes, compressions and bit counts. For depths up to
 * 8 it builds a palette. It then points a pixel view at the stream's pixel bytes, flips bottom-up
 * rows and passes the view to ConvertToARGB32.
 */
#include "graphics/Q_BmpFile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/ImageLimits.h"
#include "graphics/Q_ColorToRGB32.h"
#include "graphics/Q_Stream.h"

namespace morvek {
namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr int64_t kInfoHeaderSize = 40;
constexpr int64_t kMasksOffset = kFileHeaderSize + kInfoHeaderSize;  // bit-field masks of 16-bit pictures
// The compression value of pictures whose 16-bit pixels are described by red, green and blue
// masks.
constexpr uint32_t kBitFields = 3;

// Little-endian reads, as every BMP field is stored.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The pixel format and depth of a BMP bit count (16 bits: 5-5-5 unless the masks say 5-6-5).
bool FormatOf(uint16_t bitCount, bool rgb565, uint8_t& format, int32_t& depth) {
    switch (bitCount) {
        case 1: format = 7, depth = 1; return true;
        case 4: format = 6, depth = 4; return true;
        case 8: format = 5, depth = 8; return true;
        // Format numbers are those of ConvertToARGB32's row converters; 16-bit pictures report
        // depth 15 for 5-5-5 and 16 for 5-6-5.
        case 16: format = rgb565 ? 3 : 4, depth = rgb565 ? 16 : 15; return true;
        case 24: format = 2, depth = 24; return true;
        case 32: format = 1, depth = 32; return true;
        default: return false;
    }
}

}  // namespace

void TBmpFile::LoadFromFile(const std::string& fileName) {
    TGameFileReadStream stream(fileName);
    LoadFromStream(stream);
}

void TBmpFile::LoadFromStream(TGameReadStream& stream) {
    // Every offset in the headers counts from the picture's start, so a picture in the middle of a
    // stream reads correctly.
    const int64_t p = stream.Position();
    uint8_t fileHeader[kFileHeaderSize];
    stream.Read(fileHeader, kFileHeaderSize);
    if (U16(fileHeader) != 0x4D42) throw EInvalidGraphic("bmp file \"BM\" tag error!");
    const uint32_t offBits = U32(fileHeader + 10);

    uint8_t sizeField[4];
    stream.ReadAt(p + kFileHeaderSize, sizeField, 4);
    const uint32_t headerSize = U32(sizeField);
    // Zero-filled so that a header shorter than 40 bytes leaves the fields it lacks at zero
    // (colorsUsed 0 then means the full index range).
    uint8_t info[kInfoHeaderSize] = {};
    stream.ReadAt(p + kFileHeaderSize, info, std::min<int64_t>(headerSize, kInfoHeaderSize));
    const auto width = int32_t(U32(info + 4));
    const auto rawHeight = int32_t(U32(info + 8));
    const uint16_t bitCount = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    const uint32_t colorsUsed = U32(info + 32);

    // INT32_MIN is refused because std::abs of it overflows.
    if (width < 0 || rawHeight == INT32_MIN) throw EInvalidGraphic("bmp file size error!");
    // A negative height marks rows stored top row first.
    const bool topDown = rawHeight < 0;
    const int32_t height = std::abs(rawHeight);
    // The product is taken in 64 bits so that two large sides cannot overflow before the check.
    if (width > kMaxImageSide || height > kMaxImageSide || int64_t{width} * height > kMaxImagePixels)
        throw EInvalidGraphic("bmp file size error!");
    // Run-length pictures would be read as raw pixels.
    if (compression != 0 && compression != kBitFields) throw EInvalidGraphic("bmp file compression error!");

    bool rgb565 = false;
    if (bitCount == 16 && compression == kBitFields) {
        uint8_t masks[12];
        stream.ReadAt(p + kMasksOffset, masks, sizeof masks);
        // The masks follow the 40-byte info header in red, green, blue order; only a green mask of
        // 0x3E0 keeps 5-5-5, any other value is read as 5-6-5.
        rgb565 = U32(masks + 4) != 0x3E0;
    }
    TPixelsBufRef pixels;
    if (!FormatOf(bitCount, rgb565, pixels.PixelFormat, pixels.BitCount))
        throw EInvalidGraphic("bmp file BitCount error!");

    if (bitCount <= 8) {
        const uint32_t range = 1u << bitCount;
        // Zero colours used means all 2^bits entries; larger counts are cut to the range, so a
        // 4-bit picture claiming 20 colours reads 16.
        const uint32_t entries = std::min(colorsUsed == 0 ? range : colorsUsed, range);
        std::vector<uint8_t> bytes(size_t{entries} * 4);
        // Each entry is 4 bytes B, G, R, reserved; the reserved byte is overwritten by the opaque
        // alpha.
        stream.ReadAt(p + kFileHeaderSize + headerSize, bytes.data(), int64_t(bytes.size()));
        pixels.Palette = std::make_shared<std::vector<TARGBColor32>>(entries);
        for (uint32_t i = 0; i < entries; ++i) (*pixels.Palette)[i] = U32(&bytes[size_t{i} * 4]) | 0xFF000000;
    }

    // Rows are padded to whole 32-bit words: 24 bits at width 5 is 120 bits, (120 + 31) >> 5 = 4
    // words, 16 bytes.
    const int64_t rowBytes = ((int64_t{bitCount} * width + 31) >> 5) * 4;
    surface_.SetSize(width, height);
    const TARGBColor32BufRef target = surface_.GetBufRef();
    // The pixels start offBits from the picture's start, not necessarily right after the palette.
    stream.Seek(p + offBits);
    pixels.Bits = const_cast<uint8_t*>(stream.Take(rowBytes * height));
    pixels.Pitch = int32_t(rowBytes);
    pixels.Width = width;
    pixels.Height = height;
    // A bottom-up file stores its last row first; flipping the view makes row 0 the top before
    // conversion.
    if (!topDown) FlipBufRef(pixels);
    ConvertToARGB32(target, 0, 0, pixels);
}

}  // namespace morvek
