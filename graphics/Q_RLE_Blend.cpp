/*
 * Draws block-compressed pictures by sending each 8 x 8 node to a routine chosen by its flag byte.
 * BuildRleTables fills four 256-entry tables, copy and blend for whole and cut blocks, over the
 * row routines of a TBlendTable, and RleTables builds them once from BlendTable(). DrawRLE clips
 * the picture's block grid to the destination. It sends each block lying wholly inside to the full
 * table and each cut one to the clipped table, with the rows and columns that remain; DrawRLECopy
 * draws through the copy tables.
 */
#include "graphics/Q_RLE_Blend.h"

#include <algorithm>

namespace morvek {
namespace {

constexpr int kSide = kRleBlockSide;

// Pitch is in bytes, so the step goes through a byte pointer.
uint32_t* NextRow(uint32_t* row, int32_t pitch) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(row) + pitch);
}

TARGBColor32 SingleColor(const TRLENode& node, const TARGBColor32* palette) {
    // A direct single-colour node takes palette[Base]; otherwise the low nibble of Data[0] is
    // added to Base.
    return (node.Flag & nfDirectColors) ? palette[node.Base] : palette[node.Base + (node.Data[0] & 15)];
}

// Row r of a direct-colour block: rows 0-6 from the palette, row 7 from the node.
const TARGBColor32* DirectRow(const TRLENode& node, const TARGBColor32* palette, int r) {
    // Row r of a direct block starts at palette index Base + 8r: with Base 16, row 2 is
    // palette[32..39], and row 7 comes from Data.
    return r < kSide - 1 ? palette + node.Base + kSide * r : node.Data;
}

TARGBColor32 IndexedColor(const TRLENode& node, const TARGBColor32* palette, int r, int c) {
    // Pixel c of row r is nibble c of Data[r], an offset from Base: Data[r] = 0x30 gives pixel 1
    // the colour palette[Base + 3].
    return palette[node.Base + ((node.Data[r] >> (4 * c)) & 15)];
}

// A row routine of the table: fill or blend a colour, copy or blend a source row.
using ColorRow = void (*TBlendTable::*)(uint32_t* row, uint32_t color, int32_t n);
using SourceRow = void (*TBlendTable::*)(uint32_t* dst, const uint32_t* src, int32_t n);

// ---- Whole blocks ----

template <ColorRow Row>
void SingleFull(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                const TARGBColor32* palette) {
    const TARGBColor32 color = SingleColor(node, palette);
    for (int r = 0; r < kSide; ++r, dst = NextRow(dst, pitch)) (rows.*Row)(dst, color, kSide);
}

template <SourceRow Row>
void DirectFull(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                const TARGBColor32* palette) {
    for (int r = 0; r < kSide; ++r, dst = NextRow(dst, pitch)) (rows.*Row)(dst, DirectRow(node, palette, r), kSide);
}

void IndexedFull(const TBlendTable&, uint32_t* dst, int32_t pitch, const TRLENode& node, const TARGBColor32* palette) {
    const TARGBColor32* colors = palette + node.Base;
    for (int r = 0; r < kSide; ++r, dst = NextRow(dst, pitch)) {
        const uint32_t row = node.Data[r];
        // colors points at palette[Base], so each nibble picks one of the 16 colours from there.
        for (int c = 0; c < kSide; ++c) dst[c] = colors[(row >> (4 * c)) & 15];
    }
}

// Binary alpha: the opaque pixels are stored, the transparent ones skipped.
void BinaryFull(const TBlendTable&, uint32_t* dst, int32_t pitch, const TRLENode& node, const TARGBColor32* palette) {
    for (int r = 0; r < kSide; ++r, dst = NextRow(dst, pitch))
        for (int c = 0; c < kSide; ++c) {
            const TARGBColor32 color = IndexedColor(node, palette, r, c);
            // Pixels whose alpha byte is zero are skipped, leaving the destination as it was.
            if (color >> 24) dst[c] = color;
        }
}

void BlendIndexedFull(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                      const TARGBColor32* palette) {
    for (int r = 0; r < kSide; ++r, dst = NextRow(dst, pitch))
        for (int c = 0; c < kSide; ++c) rows.BlendPixel32NoCheck(dst + c, IndexedColor(node, palette, r, c));
}

void NothingFull(const TBlendTable&, uint32_t*, int32_t, const TRLENode&, const TARGBColor32*) {}

// ---- Cut blocks ----

template <ColorRow Row>
void SingleClip(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                const TARGBColor32* palette, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    const TARGBColor32 color = SingleColor(node, palette);
    // dst already points at (r0, c0) and every pixel has the same colour, so only the width c1 -
    // c0 matters.
    for (int r = r0; r < r1; ++r, dst = NextRow(dst, pitch)) (rows.*Row)(dst, color, c1 - c0);
}

void DirectClip(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                const TARGBColor32* palette, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    for (int r = r0; r < r1; ++r, dst = NextRow(dst, pitch))
        rows.CopyRow32(dst, DirectRow(node, palette, r) + c0, c1 - c0);
}

void IndexedClip(const TBlendTable&, uint32_t* dst, int32_t pitch, const TRLENode& node, const TARGBColor32* palette,
                 int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    for (int r = r0; r < r1; ++r, dst = NextRow(dst, pitch))
        for (int c = c0; c < c1; ++c) dst[c - c0] = IndexedColor(node, palette, r, c);
}

void BlendDirectClip(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                     const TARGBColor32* palette, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    for (int r = r0; r < r1; ++r, dst = NextRow(dst, pitch)) {
        const TARGBColor32* src = DirectRow(node, palette, r);
        for (int c = c0; c < c1; ++c) rows.BlendPixel32(dst + (c - c0), src[c]);
    }
}

void BlendIndexedClip(const TBlendTable& rows, uint32_t* dst, int32_t pitch, const TRLENode& node,
                      const TARGBColor32* palette, int32_t r0, int32_t r1, int32_t c0, int32_t c1) {
    for (int r = r0; r < r1; ++r, dst = NextRow(dst, pitch))
        for (int c = c0; c < c1; ++c) rows.BlendPixel32(dst + (c - c0), IndexedColor(node, palette, r, c));
}

void NothingClip(const TBlendTable&, uint32_t*, int32_t, const TRLENode&, const TARGBColor32*, int32_t, int32_t,
                 int32_t, int32_t) {}

// The first matching flag decides: transparent, opaque, single, direct, binary, otherwise.
TRleFullBlockProc CopyFullFor(uint8_t flag) {
    // Copy routines look only at the single-colour and direct bits; transparency flags are ignored
    // and every pixel is written.
    if (flag & nfSingleColor) return SingleFull<&TBlendTable::FillRow32>;
    if (flag & nfDirectColors) return DirectFull<&TBlendTable::CopyRow32>;
    return IndexedFull;
}

TRleClipBlockProc CopyClipFor(uint8_t flag) {
    if (flag & nfSingleColor) return SingleClip<&TBlendTable::FillRow32>;
    if (flag & nfDirectColors) return DirectClip;
    return IndexedClip;
}

TRleFullBlockProc BlendFullFor(uint8_t flag) {
    // A fully transparent block draws nothing, and a fully opaque one needs no blending, so it
    // takes the copy routines.
    if (flag & nfTransparent) return NothingFull;
    if (flag & nfOpaque) return CopyFullFor(flag);
    if (flag & nfSingleColor) return SingleFull<&TBlendTable::BlendColorRow32>;
    if (flag & nfDirectColors) return DirectFull<&TBlendTable::BlendRow32>;
    // Binary alpha has a whole-block routine only; cut binary blocks fall through to
    // BlendIndexedClip.
    if (flag & nfBinaryAlpha) return BinaryFull;
    return BlendIndexedFull;
}

TRleClipBlockProc BlendClipFor(uint8_t flag) {
    if (flag & nfTransparent) return NothingClip;
    if (flag & nfOpaque) return CopyClipFor(flag);
    if (flag & nfSingleColor) return SingleClip<&TBlendTable::BlendColorRow32>;
    if (flag & nfDirectColors) return BlendDirectClip;
    return BlendIndexedClip;
}

}  // namespace

TRleTables BuildRleTables(const TBlendTable& rows) {
    TRleTables tables;
    tables.Rows = rows;
    // Each of the 256 flag values gets an entry, so any flag byte read from a file indexes a
    // routine.
    for (int flag = 0; flag < 256; ++flag) {
        tables.FullCopy[flag] = CopyFullFor(static_cast<uint8_t>(flag));
        tables.ClipCopy[flag] = CopyClipFor(static_cast<uint8_t>(flag));
        tables.FullBlend[flag] = BlendFullFor(static_cast<uint8_t>(flag));
        tables.ClipBlend[flag] = BlendClipFor(static_cast<uint8_t>(flag));
    }
    return tables;
}

const TRleTables& RleTables() {
    // Built on the first call; a function-local static is initialised once even when several
    // threads call.
    static const TRleTables tables = BuildRleTables(BlendTable());
    return tables;
}

void DrawRLE(const TARGBColor32BufRef& dest, int32_t x, int32_t y, const TBlendTable& rows, const TRleFullTable& full,
             const TRleClipTable& clipped, const TRLEPixelsBuf_Base& picture) {
    // The picture within its block grid, placed at (x, y) and clipped, in 64 bits.
    const int64_t width = std::min<int64_t>(picture.Width, int64_t{picture.BlocksPerRow} * kSide);
    // Width and height are capped by the block grid so no block past the nodes is read: a 20 x 10
    // picture with 3 blocks per row and 6 nodes has 2 block rows, so it keeps 20 x 10.
    const int64_t height = std::min<int64_t>(picture.Height, int64_t{picture.BlockRows()} * kSide);
    const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t{x} + width, dest.Width);
    const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t{y} + height, dest.Height);
    if (left >= right || top >= bottom) return;

    const TARGBColor32* palette = picture.Palette.data();
    // Block columns the clipped span touches: drawn at x = -5 on a wide destination, left is 0 and
    // right 15, giving columns (0 + 5) / 8 = 0 through (14 + 5) / 8 = 2.
    const int64_t firstColumn = (left - x) / kSide, lastColumn = (right - 1 - x) / kSide;
    for (int64_t blockRow = (top - y) / kSide; blockRow <= (bottom - 1 - y) / kSide; ++blockRow) {
        const int64_t blockTop = y + blockRow * kSide;
        // r0..r1 are the block's visible rows relative to its top, within 0..8; c0..c1 likewise
        // for columns. In the example above, column 0 has blockLeft -5, so c0 is 5 and c1 is 8.
        const auto r0 = static_cast<int32_t>(std::max<int64_t>(top - blockTop, 0));
        const auto r1 = static_cast<int32_t>(std::min<int64_t>(bottom - blockTop, kSide));
        // Nodes are stored block row by block row, BlocksPerRow nodes each.
        const TRLENode* rowNodes = picture.Nodes.data() + blockRow * picture.BlocksPerRow;
        for (int64_t column = firstColumn; column <= lastColumn; ++column) {
            const int64_t blockLeft = x + column * kSide;
            const auto c0 = static_cast<int32_t>(std::max<int64_t>(left - blockLeft, 0));
            const auto c1 = static_cast<int32_t>(std::min<int64_t>(right - blockLeft, kSide));
            const TRLENode& node = rowNodes[column];
            // The first visible pixel, which the block routines take as (r0, c0).
            uint32_t* at = PixelAddr32(dest, static_cast<int32_t>(blockLeft + c0), static_cast<int32_t>(blockTop + r0));
            // Only a block with all 8 rows and all 8 columns visible goes to the full table.
            if (r0 == 0 && r1 == kSide && c0 == 0 && c1 == kSide)
                full[node.Flag](rows, at, dest.Pitch, node, palette);
            else
                clipped[node.Flag](rows, at, dest.Pitch, node, palette, r0, r1, c0, c1);
        }
    }
    // Reached after the last block; the early return above skips it.
    EndMMX();
}

void DrawRLECopy(const TARGBColor32BufRef& dest, int32_t x, int32_t y, const TRLEPixelsBuf_Base& picture) {
    const TRleTables& tables = RleTables();
    DrawRLE(dest, x, y, tables.Rows, tables.FullCopy, tables.ClipCopy, picture);
}

}  // namespace morvek
