#pragma once

// Row routines over 32-bit ARGB pixels (alpha in bits 24-31, straight alpha). Every routine does
// nothing for n <= 0; strides and pitches are signed byte counts.
//
// Two result families exist: the plain one and the MMX one, which round the blends differently
// (see TBlendTable). The table of this process is chosen once from the processor and never changes;
// within a family every SIMD level gives the same bits as the family's scalar code.

#include <cstdint>

#include "graphics/CPUInf.h"

namespace morvek {

struct TBlendTable {
    // The capability flags the table was built from; other pixel units choose their own forms by them.
    bool UseMMX = false;
    bool UseSSE = false;
    bool UseSSE2 = false;
    TSimdLevel Level = TSimdLevel::None;

    // Blend by the colour's alpha CA: 0 leaves the pixel, 255 stores the colour.
    void (*BlendPixel32)(uint32_t* pixel, uint32_t color) = nullptr;
    void (*BlendPixel32NoCheck)(uint32_t* pixel, uint32_t color) = nullptr;
    // Every channel, alpha too: clamp(colour channel + D * CA / 256).
    void (*AddPixel32)(uint32_t* pixel, uint32_t color) = nullptr;
    void (*FillRow32)(uint32_t* row, uint32_t color, int32_t n) = nullptr;
    // Source and destination do not overlap.
    void (*CopyRow32)(uint32_t* dst, const uint32_t* src, int32_t n) = nullptr;
    void (*BlendColorRow32)(uint32_t* row, uint32_t color, int32_t n) = nullptr;
    void (*BlendColorColumn32)(uint32_t* first, uint32_t color, int32_t n, int32_t stride) = nullptr;
    // Every channel, alpha too: S * colour channel >> 8.
    void (*ModulateRow32)(uint32_t* dst, const uint32_t* src, uint32_t color, int32_t n) = nullptr;
    // SA = 0 leaves the pixel, SA = 255 copies, else blends by SA.
    void (*BlendRow32)(uint32_t* dst, const uint32_t* src, int32_t n) = nullptr;
    // Blend by opacity * SA.
    void (*BlendRowAlpha32)(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) = nullptr;
    // Saturating add: plain red, green, blue (alpha kept); MMX all four channels.
    void (*AddRow32)(uint32_t* dst, const uint32_t* src, int32_t n) = nullptr;
    // Box reductions: rows a and b (2n pixels) to n; a and b to their average; a 2n row to n.
    void (*HalveBox32)(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) = nullptr;
    void (*AverageRows32)(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) = nullptr;
    void (*HalveRow32)(const uint32_t* src, uint32_t* dst, int32_t n) = nullptr;
    // Four source rows (4n pixels wide) to three destination rows (3n wide); colour only.
    void (*ScaleDown4To3)(const uint32_t* src, uint32_t* dst, int32_t n, int32_t dstPitch, int32_t srcPitch) = nullptr;
    // The one stretched row with SIMD forms (see the stretched rows below); the same in both families.
    void (*BlendScaledRow32)(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step) = nullptr;
    // Red, green, blue clamp(D + S * SA >> 8), SA = 255 adding S whole; alpha kept. One formula in both
    // families.
    void (*AddRowSrcAlpha)(uint32_t* dst, const uint32_t* src, int32_t n) = nullptr;
    // Every channel (D * (255 - weight) + S * weight) >> 8, the source alpha ignored; both families.
    void (*BlendRowWeight32)(uint32_t* dst, const uint32_t* src, uint8_t weight, int32_t n) = nullptr;

    bool operator==(const TBlendTable&) const = default;
};

// The table for the given processor features and SIMD level. The level must be one the processor runs.
TBlendTable BuildRoutineTable(const TCpuFlags& flags, TSimdLevel simdLevel);

// The process's table, built from the probed processor on first use.
const TBlendTable& BlendTable();

// Builds every start-up table of the pixel library (routines and samplers); called once before any
// thread starts.
void InitPixelLib();

inline bool UseMMX() { return BlendTable().UseMMX; }
inline bool UseSSE() { return BlendTable().UseSSE; }
inline bool UseSSE2() { return BlendTable().UseSSE2; }

inline void BlendPixel32(uint32_t* pixel, uint32_t color) { BlendTable().BlendPixel32(pixel, color); }
inline void BlendPixel32NoCheck(uint32_t* pixel, uint32_t color) { BlendTable().BlendPixel32NoCheck(pixel, color); }
inline void AddPixel32(uint32_t* pixel, uint32_t color) { BlendTable().AddPixel32(pixel, color); }
inline void FillRow32(uint32_t* row, uint32_t color, int32_t n) { BlendTable().FillRow32(row, color, n); }
inline void CopyRow32(uint32_t* dst, const uint32_t* src, int32_t n) { BlendTable().CopyRow32(dst, src, n); }
inline void BlendColorRow32(uint32_t* row, uint32_t color, int32_t n) { BlendTable().BlendColorRow32(row, color, n); }
inline void BlendColorColumn32(uint32_t* first, uint32_t color, int32_t n, int32_t stride) {
    BlendTable().BlendColorColumn32(first, color, n, stride);
}
inline void ModulateRow32(uint32_t* dst, const uint32_t* src, uint32_t color, int32_t n) {
    BlendTable().ModulateRow32(dst, src, color, n);
}
inline void BlendRow32(uint32_t* dst, const uint32_t* src, int32_t n) { BlendTable().BlendRow32(dst, src, n); }
inline void BlendRowAlpha32(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n) {
    BlendTable().BlendRowAlpha32(dst, src, opacity, n);
}
inline void AddRow32(uint32_t* dst, const uint32_t* src, int32_t n) { BlendTable().AddRow32(dst, src, n); }
inline void HalveBox32(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) {
    BlendTable().HalveBox32(a, b, dst, n);
}
inline void AverageRows32(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) {
    BlendTable().AverageRows32(a, b, dst, n);
}
inline void HalveRow32(const uint32_t* src, uint32_t* dst, int32_t n) { BlendTable().HalveRow32(src, dst, n); }
inline void ScaleDown4To3(const uint32_t* src, uint32_t* dst, int32_t n, int32_t dstPitch, int32_t srcPitch) {
    BlendTable().ScaleDown4To3(src, dst, n, dstPitch, srcPitch);
}

inline void AddRowSrcAlpha(uint32_t* dst, const uint32_t* src, int32_t n) { BlendTable().AddRowSrcAlpha(dst, src, n); }
inline void BlendRowWeight32(uint32_t* dst, const uint32_t* src, uint8_t weight, int32_t n) {
    BlendTable().BlendRowWeight32(dst, src, weight, n);
}

// Called after loops of the single-pixel routines; nothing is left to restore on this processor.
inline void EndMMX() {}

// Routines called directly, one form for every processor.
void FillColumn32(uint32_t* first, uint32_t color, int32_t n, int32_t stride);
void SetAlphaRow(uint32_t* row, uint8_t alpha, int32_t n);
// Alpha 0 where the colour bits equal the key's, else 255.
void ColorKeyToAlpha(uint32_t* row, uint32_t key, int32_t n);
void AddRowAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n);
void AddRowAlphaSrcAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n);
void TintRow32(uint32_t* dst, const uint32_t* src, uint32_t color, bool alphaToo, int32_t n);
// Blue, green and red through their tables; alpha kept.
void MapChannelsRow(uint32_t* row, int32_t n, const uint8_t* red, const uint8_t* green, const uint8_t* blue);
// A coverage row (one byte a pixel) in the colour: blended, or stored with alpha from the coverage.
void DrawCoverageBlend(uint32_t* row, const uint8_t* coverage, int32_t n, uint32_t color);
void DrawCoverageCopy(uint32_t* row, const uint8_t* coverage, int32_t n, uint32_t color);

// Stretched rows: destination pixel i takes the source pixel at (x + i * step) >> 16 (16.16 fixed
// point). The caller keeps every sampled position inside the source row.
void ScaleRow32(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step);
inline void BlendScaledRow32(uint32_t* dst, const uint32_t* src, int32_t n, int32_t x, int32_t step) {
    BlendTable().BlendScaledRow32(dst, src, n, x, step);
}
void BlendScaledRowAlpha32(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n, int32_t x, int32_t step);
void BlendScaledRowWeight(uint32_t* dst, const uint32_t* src, uint8_t weight, int32_t n, int32_t x, int32_t step);
void TintScaledRow32(uint32_t* dst, const uint32_t* src, uint32_t color, int32_t n, int32_t x, int32_t step);
void AddScaledRowAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n, int32_t x, int32_t step);
void AddScaledRowAlphaSrcAlpha(uint32_t* dst, const uint32_t* src, uint8_t opacity, int32_t n, int32_t x, int32_t step);

}  // namespace morvek
