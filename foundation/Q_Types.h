#pragma once

// The records through which all pixel code addresses memory, the ARGB packing, pixel addressing,
// rectangle and line clipping, the 0..255 clamp table and two helpers for shared memory. Plain data
// and free routines: nothing here allocates pixels. The small routines are inline because the pixel
// loops call them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/SharedMemory.h"

namespace morvek {

// Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7; straight alpha. In memory: B, G, R, A.
using TARGBColor32 = uint32_t;
// Shared, not copied, when a view is copied.
using TARGBColor32DArray = std::shared_ptr<std::vector<TARGBColor32>>;
// A class-library colour: 0x00BBGGRR, or negative for a system colour (index in the low byte).
using TColor = int32_t;

// A view of 32-bit pixels; it owns nothing. Pitch is negative for bottom-up storage.
struct TARGBColor32BufRef {
    uint8_t* Bits = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// A view of pixels of any depth. BitCount is 1, 4, 8, 15, 16, 24 or 32 (15 takes 2 bytes a pixel);
// PixelFormat picks the row converter to 32-bit ARGB.
struct TPixelsBufRef {
    uint8_t* Bits = nullptr;
    int32_t Pitch = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitCount = 0;
    uint8_t PixelFormat = 0;
    TARGBColor32DArray Palette;
};

// The interface of pixel surfaces.
class IARGBColor32Surface {
public:
    virtual TARGBColor32BufRef GetBufRef() = 0;  // the whole surface
    virtual void SetSize(int32_t width, int32_t height) = 0;

protected:
    ~IARGBColor32Surface() = default;
};

// ---- Colours -------------------------------------------------------------------------------

constexpr TARGBColor32 MakeColor32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return (uint32_t{alpha} << 24) | (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

constexpr TARGBColor32 Color32Of(int32_t value) { return static_cast<uint32_t>(value); }

// Opaque ARGB of a class-library colour; a negative value is resolved as a system colour.
TARGBColor32 ColorToColor32(TColor color);

// ---- Addressing (no bounds checks) ---------------------------------------------------------

inline TARGBColor32* PixelAddr32(const TARGBColor32BufRef& view, int32_t x, int32_t y) {
    return reinterpret_cast<TARGBColor32*>(view.Bits + ptrdiff_t{y} * view.Pitch + ptrdiff_t{x} * 4);
}

inline uint8_t* PixelAddr(const TPixelsBufRef& view, int32_t x, int32_t y) {
    const ptrdiff_t column = view.BitCount == 15 ? ptrdiff_t{x} * 2 : ptrdiff_t{x} * view.BitCount / 8;
    return view.Bits + ptrdiff_t{y} * view.Pitch + column;
}

inline TARGBColor32 GetPixel32(const TARGBColor32BufRef& view, int32_t x, int32_t y) {
    TARGBColor32 color;
    std::memcpy(&color, PixelAddr32(view, x, y), sizeof color);
    return color;
}

inline void SetPixel32(const TARGBColor32BufRef& view, int32_t x, int32_t y, TARGBColor32 color) {
    std::memcpy(PixelAddr32(view, x, y), &color, sizeof color);
}

// The pixel at (x, y) clamped into the view; outside the view the edge colour comes back fully
// transparent. An empty view gives 0.
inline TARGBColor32 GetPixel32Edge(const TARGBColor32BufRef& view, int32_t x, int32_t y) {
    if (view.Width <= 0 || view.Height <= 0) return 0;
    const int32_t cx = std::clamp(x, 0, view.Width - 1);
    const int32_t cy = std::clamp(y, 0, view.Height - 1);
    const TARGBColor32 color = GetPixel32(view, cx, cy);
    return (cx == x && cy == y) ? color : (color & 0x00FFFFFFu);
}

// ---- Clipping ------------------------------------------------------------------------------

// Clips (x1, y1)-(x2, y2), right and bottom exclusive, to width x height, stopping at the first
// failing test.
inline bool ClipRect(int32_t width, int32_t height, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    x1 = std::max(x1, 0);
    if (x1 >= width) return false;
    y1 = std::max(y1, 0);
    if (y1 >= height) return false;
    x2 = std::min(x2, width);
    if (x2 <= 0) return false;
    y2 = std::min(y2, height);
    return y2 > 0 && x1 < x2 && y1 < y2;
}

// Clips a blit of the source rectangle (sx1, sy1)-(sx2, sy2) to (dx, dy) of the destination.
// Nothing changes unless the source rectangle lies inside the source.
inline bool ClipBlitRect(int32_t destWidth, int32_t destHeight, int32_t& dx, int32_t& dy, int32_t srcWidth,
                         int32_t srcHeight, int32_t& sx1, int32_t& sy1, int32_t& sx2, int32_t& sy2) {
    if (sx1 < 0 || sy1 < 0 || sx2 > srcWidth || sy2 > srcHeight) return false;
    // In 64 bits, for positions far outside: a start moved past the rectangle's end stops there.
    if (dx < 0) {
        sx1 = static_cast<int32_t>(std::min<int64_t>(int64_t{sx1} - dx, sx2));
        dx = 0;
    }
    if (dy < 0) {
        sy1 = static_cast<int32_t>(std::min<int64_t>(int64_t{sy1} - dy, sy2));
        dy = 0;
    }
    if (int64_t{dx} + sx2 - sx1 > destWidth) sx2 = static_cast<int32_t>(int64_t{sx1} + destWidth - dx);
    if (int64_t{dy} + sy2 - sy1 > destHeight) sy2 = static_cast<int32_t>(int64_t{sy1} + destHeight - dy);
    return sx1 < sx2 && sy1 < sy2;
}

inline bool ClampExtent(int32_t& width, int32_t& height, int32_t maxWidth, int32_t maxHeight) {
    width = std::min(width, maxWidth);
    height = std::min(height, maxHeight);
    return width > 0 && height > 0;
}

// a * b / c with a 64-bit product, truncated toward zero; 0 when c is 0.
inline int32_t MulDiv64(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    return static_cast<int32_t>(int64_t{a} * b / c);
}

// Cohen-Sutherland clipping to left <= x < right, top <= y < bottom, in one pass: an end point of
// a line passing near a corner can stay outside, so line drawers clip each pixel as well.
bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t left, int32_t top, int32_t right,
              int32_t bottom);

// ---- Views ---------------------------------------------------------------------------------

// The sub-view at (left, top) without clipping.
inline void SubBuf32(const TARGBColor32BufRef& view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     TARGBColor32BufRef& out) {
    out.Bits = reinterpret_cast<uint8_t*>(PixelAddr32(view, left, top));
    out.Pitch = view.Pitch;
    out.Width = right - left;
    out.Height = bottom - top;
}

// The sub-view clipped to the view; Bits points at the clipped (left, top) even when nothing
// remains, and Width and Height are then 0.
inline void SubBufClipped32(const TARGBColor32BufRef& view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            TARGBColor32BufRef& out) {
    const bool visible = ClipRect(view.Width, view.Height, left, top, right, bottom);
    SubBuf32(view, left, top, right, bottom, out);
    if (!visible) out.Width = out.Height = 0;
}

// The same for any depth; when nothing remains the view is zero but keeps BitCount and PixelFormat
// and has no palette.
void SubBufClipped(const TPixelsBufRef& view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   TPixelsBufRef& out);

// Turns a bottom-up view top-down and back (views of more than one row).
template <typename View>
inline void FlipBufRef(View& view) {
    if (view.Height <= 1) return;
    view.Bits += ptrdiff_t{view.Height - 1} * view.Pitch;
    view.Pitch = -view.Pitch;
}

inline void SwapBuf32(TARGBColor32BufRef& a, TARGBColor32BufRef& b) { std::swap(a, b); }

// ---- Clamp table ---------------------------------------------------------------------------

// Saturates sums without branches: index value + kClampTableBias for values -131072..131072 gives
// 0 below 0, the value for 0..255 and 255 above.
inline constexpr int32_t kClampTableBias = 131072;
inline constexpr size_t kClampTableSize = 2 * kClampTableBias + 1;
extern const std::array<uint8_t, kClampTableSize> kClampTable;

inline uint8_t ClampByte(int32_t value) { return kClampTable[static_cast<size_t>(value + kClampTableBias)]; }

// ---- Shared memory -------------------------------------------------------------------------

// A mapping handle owns its map; an empty one is "0".
using TFileMappingHandle = std::unique_ptr<platform::SharedMemory>;
inline constexpr int kPagingFile = -1;

// Maps `size` bytes: of the open file `fileHandle` (0 = the whole file; a file map has no name),
// or of the named block `name` on the paging file (kPagingFile), created or, when the name exists,
// the existing block, whose size is then the creator's (a smaller one fails). `view` is always set:
// the map's address, or null with an empty handle on failure.
TFileMappingHandle CreateFileMappingView(int fileHandle, void*& view, bool writable, size_t size,
                                         const std::string& name);
// Unmaps the view and closes the handle, clearing both.
void CloseFileMappingView(TFileMappingHandle& mapping, void*& view);

}  // namespace morvek
