#pragma once

#include <array>
#include <cstdint>

#include "foundation/Q_Types.h"
#include "graphics/Q_Blend.h"
#include "graphics/Q_RLE_Base.h"

namespace morvek {

// Draws a whole block: dst is its top-left pixel, pitch in bytes.
using TRleFullBlockProc = void (*)(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                                   const TARGBColor32* palette);
// Draws the rows r0..r1 - 1 and columns c0..c1 - 1 of a block: dst is the pixel of (r0, c0).
using TRleClipBlockProc = void (*)(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                                   const TARGBColor32* palette, int32_t r0, int32_t r1, int32_t c0, int32_t c1);
using TRleFullTable = std::array<TRleFullBlockProc, 256>;
using TRleClipTable = std::array<TRleClipBlockProc, 256>;

// The block routines for every flag byte, over one family of row routines.
struct TRleTables {
    TBlendTable Rows;
    TRleFullTable FullCopy;
    TRleClipTable ClipCopy;
    TRleFullTable FullBlend;
    TRleClipTable ClipBlend;
};

TRleTables BuildRleTables(const TBlendTable& rows);
// The tables over this process's row routines, built once.
const TRleTables& RleTables();

// The picture's blocks with its top-left corner at (x, y), clipped to the destination: blocks
// wholly inside through the full table, cut ones through the clipped table.
void DrawRLE(const TARGBColor32BufRef& dest, int32_t x, int32_t y, const TBlendTable& rows, const TRleFullTable& full,
             const TRleClipTable& clipped, const TRLEPixelsBuf_Base& picture);
void DrawRLECopy(const TARGBColor32BufRef& dest, int32_t x, int32_t y, const TRLEPixelsBuf_Base& picture);

}  // namespace morvek
