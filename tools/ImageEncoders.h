#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Test-only writers of PNG, JPEG and GIF files through the same libraries the client reads them
// with, for fixtures of every colour type and transparency.
namespace morvek {

struct PngSpec {
    int Width = 0;
    int Height = 0;
    int ColorType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int BitDepth = 8;
    std::vector<uint8_t> Rows;                    // the rows as stored: samples packed, 16-bit big-endian
    std::vector<std::array<uint8_t, 3>> Palette;  // red, green, blue
    std::vector<uint8_t> PaletteAlpha;            // tRNS of a palette
    bool HasKey = false;                          // tRNS of grey (Key[0]) or RGB
    std::array<uint16_t, 3> Key{};
    bool Interlaced = false;
};
std::string EncodePng(const PngSpec& spec);

// Quality 100 without chroma subsampling, of ARGB pixels (alpha ignored); grey writes one channel.
std::string EncodeJpeg(const std::vector<uint32_t>& pixels, int width, int height, bool grey = false);

struct GifSpec {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // the first image
    std::vector<uint8_t> Indices;                  // Width x Height, rows top-down
    std::vector<std::array<uint8_t, 3>> Colours;   // the global map, padded to a power of two
    int TransparentIndex = -1;
    bool Interlaced = false;
};
std::string EncodeGif(const GifSpec& spec);

// One picture of a .cur file, written as a DIB entry with its AND mask.
struct CurSpec {
    int Width = 0;
    int Height = 0;
    int HotX = 0;
    int HotY = 0;
    int BitCount = 32;              // 1, 4 or 8 (palette), 24 or 32
    std::vector<uint32_t> Pixels;   // 24, 32: ARGB, rows top-down; alpha 0 sets the mask bit
    std::vector<uint8_t> Indices;   // 1, 4, 8: palette indices, rows top-down
    std::vector<uint32_t> Palette;  // 1, 4, 8: RGB
    std::vector<uint8_t> Mask;      // 1, 4, 8: 1 = transparent, rows top-down; empty = opaque
    bool AlphaInPixels = true;      // 32: false writes alpha 0 everywhere (the mask shapes it)
};
std::string EncodeCur(const std::vector<CurSpec>& images);

}  // namespace morvek
