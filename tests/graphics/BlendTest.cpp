/*
 * Tests the pixel-blending routines of two table families, plain and MMX, along with the row
 * routines that are called directly. BuildRoutineTable builds each table from processor flags and
 * a SIMD level. The MMX table at level None is the scalar reference, and every faster level this
 * processor runs must match it bit for bit on rows of many lengths and alignments. Fixed pixels
 * pin each family's rounding and the exact results at alpha 0 and 255, and counts of zero or below
 * must write nothing. The last test checks that the global table equals one built from the probed
 * processor.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/Q_Blend.h"

namespace morvek {
namespace {

// Sets every flag, so the builder picks the MMX family whatever processor runs the test; the SIMD
// level is passed separately.
TCpuFlags MmxFlags() {
    TCpuFlags flags;
    flags.HasCPUID = flags.HasMMX = flags.HasSSE = flags.HasSSE2 = flags.SSEUsable = flags.HasFPU = true;
    return flags;
}

const TBlendTable& PlainTable() {
    // Default flags give a table with UseMMX false, which the first test checks. Being a function
    // static, it is built once and outlives every Family that refers to it.
    static const TBlendTable table = BuildRoutineTable(TCpuFlags{}, TSimdLevel::None);
    return table;
}

const TBlendTable& MmxTable() {
    static const TBlendTable table = BuildRoutineTable(MmxFlags(), TSimdLevel::None);
    return table;
}

// Holds a reference, which stays valid only because both tables are function statics.
struct Family {
    const char* name;
    const TBlendTable& table;
};

std::vector<Family> Families() { return {{"plain", PlainTable()}, {"MMX", MmxTable()}}; }

// The MMX family at every SIMD level this processor runs, its scalar reference first.
std::vector<TSimdLevel> LevelsHere() {
    std::vector<TSimdLevel> levels;
    for (TSimdLevel level : {TSimdLevel::None, TSimdLevel::SSE2, TSimdLevel::SSSE3, TSimdLevel::AVX2}) {
        // Relies on the enum's order: any level at or below the probed one runs here, and higher
        // ones are reported and skipped.
        if (level <= CpuSimdLevel())
            levels.push_back(level);
        else
            std::printf("SIMD level %d is not present here: skipped\n", int(level));
    }
    return levels;
}

// Blends into a local copy and returns it, so a caller can compare one pixel result inline.
uint32_t BlendedPixel(void (*blend)(uint32_t*, uint32_t), uint32_t dst, uint32_t color) {
    blend(&dst, color);
    return dst;
}

// The same blend gives different results in the two families, so each family is pinned to its own
// values. A change of rounding in either one then shows here.
TEST(Blend, FamiliesFollowTheirOwnRounding) {
    EXPECT_FALSE(PlainTable().UseMMX);
    EXPECT_TRUE(MmxTable().UseMMX && MmxTable().UseSSE && MmxTable().UseSSE2);

    // Opaque white under half-opaque white: plain gives 0xBE alpha and 0xFD channels, while MMX
    // gives 0xBF and 0xFF.
    EXPECT_EQ(BlendedPixel(PlainTable().BlendPixel32, 0xFFFFFFFF, 0x80FFFFFF), 0xBEFDFDFDu);
    EXPECT_EQ(BlendedPixel(MmxTable().BlendPixel32, 0xFFFFFFFF, 0x80FFFFFF), 0xBFFFFFFFu);
    EXPECT_EQ(BlendedPixel(PlainTable().BlendPixel32, 0xFF000000, 0x80FFFFFF), 0xBE7F7F7Fu);
    EXPECT_EQ(BlendedPixel(MmxTable().BlendPixel32, 0xFF000000, 0x80FFFFFF), 0xBF7F7F7Fu);

    for (const Family& family : Families()) {
        SCOPED_TRACE(family.name);
        uint32_t row[2] = {0xFFFFFFFF, 0xFF000000};
        // Only row[0] is checked; row[1] is there so that the routine handles a count of two.
        family.table.BlendColorRow32(row, 0x80FFFFFF, 2);
        EXPECT_EQ(row[0], 0xBEFEFEFEu);
        uint32_t column[3] = {0xFFFFFFFF, 0x12345678, 0xFFFFFFFF};
        // A count of 2 with a pitch of 8 bytes touches column[0] and column[2], two pixels apart.
        // The middle pixel must stay as it was.
        family.table.BlendColorColumn32(column, 0x80FFFFFF, 2, 8);
        EXPECT_EQ(column[2], 0xBEFEFEFEu);
        EXPECT_EQ(column[1], 0x12345678u);

        uint32_t src = 0x80202020, dst = 0x80F0F0F0;
        // Both channels saturate at 0xF0 + 0x20. The MMX family also saturates alpha, 0x80 + 0x80,
        // to 0xFF, while the plain one keeps the destination's 0x80.
        family.table.AddRow32(&dst, &src, 1);
        EXPECT_EQ(dst, family.table.UseMMX ? 0xFFFFFFFFu : 0x80FFFFFFu);

        src = 0xFFFFFFFF;
        // The two families enter with different destinations, 0xFFFFFFFF and 0x80FFFFFF, yet
        // expect the same result. Here the result depends only on the source and the colour.
        family.table.ModulateRow32(&dst, &src, 0xFF808080, 1);
        EXPECT_EQ(dst, 0xFE7F7F7Fu);

        dst = 0;
        // At opacity 128 an opaque white over zero gives 0x7E per byte in MMX and 0x7F in plain,
        // one more small rounding difference.
        family.table.BlendRowAlpha32(&dst, &src, 128, 1);
        EXPECT_EQ(dst, family.table.UseMMX ? 0x7E7E7E7Eu : 0x7F7F7F7Fu);
        dst = 0x12345678;
        family.table.BlendRowAlpha32(&dst, &src, 0, 1);
        EXPECT_EQ(dst, 0x12345678u);
    }
    // The plain family copies an opaque pixel at opacity 255; the MMX weight stops at 254.
    uint32_t src = 0xFFFFFFFF, dst = 0;
    PlainTable().BlendRowAlpha32(&dst, &src, 255, 1);
    EXPECT_EQ(dst, 0xFFFFFFFFu);
    dst = 0;
    MmxTable().BlendRowAlpha32(&dst, &src, 255, 1);
    EXPECT_EQ(dst, 0xFDFDFDFDu);
}

TEST(Blend, AlphaZeroLeavesAndAlpha255StoresExactly) {
    const uint32_t d = 0x89ABCDEF;
    for (TSimdLevel level : LevelsHere()) {
        // Each level is checked against both the plain table and an MMX table built at that level.
        // The braced list holds copies of the tables.
        for (const TBlendTable& table : {PlainTable(), BuildRoutineTable(MmxFlags(), level)}) {
            SCOPED_TRACE(std::string(table.UseMMX ? "MMX" : "plain") + " level " + std::to_string(int(level)));
            EXPECT_EQ(BlendedPixel(table.BlendPixel32, d, 0x00FFFFFF), d);
            EXPECT_EQ(BlendedPixel(table.BlendPixel32, d, 0xFF123456), 0xFF123456u);
            std::vector<uint32_t> row(19, d);
            table.BlendColorRow32(row.data(), 0x00FFFFFF, 19);
            EXPECT_EQ(row, std::vector<uint32_t>(19, d));
            table.BlendColorRow32(row.data(), 0xFF123456, 19);
            EXPECT_EQ(row, std::vector<uint32_t>(19, 0xFF123456u));
            std::vector<uint32_t> src(19);
            // Even indexes get alpha 0 and odd ones alpha 255, with a colour that changes per
            // index, so each row covers both extremes.
            for (size_t i = 0; i < src.size(); ++i) src[i] = (i % 2 ? 0xFF000000u : 0u) | uint32_t(i * 0x10305);
            std::vector<uint32_t> dst(19, d);
            table.BlendRow32(dst.data(), src.data(), 19);
            for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(dst[i], i % 2 ? src[i] : d) << i;
            dst.assign(19, d);
            // A start of 0 and a step of 0x10000, one source pixel per destination pixel in 16.16
            // fixed point, must give the same result as BlendRow32.
            table.BlendScaledRow32(dst.data(), src.data(), 19, 0, 0x10000);
            for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(dst[i], i % 2 ? src[i] : d) << i;
            // The source-alpha add: 0 adds nothing, 255 adds the source whole (not S * 255 >> 8), 254 its
            // share; colour channels saturate and the destination's alpha stays. Rows of 19 reach the
            // vector steps and the tail alike.
            const uint32_t addCases[3] = {0x00FFFFFF, 0xFF804001, 0xFE804002};
            std::vector<uint32_t> addSrc(19), added(19, 0x12F0F010);
            for (size_t i = 0; i < addSrc.size(); ++i) addSrc[i] = addCases[i % 3];
            // Worked case for index 2, alpha 0xFE: blue gains (2 * 254) >> 8 = 1, 0x10 to 0x11,
            // while red and green saturate at 0xFF. This matches what alpha 255 gives for
            // 0x804001.
            table.AddRowSrcAlpha(added.data(), addSrc.data(), 19);
            for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(added[i], i % 3 ? 0x12FFFF11u : 0x12F0F010u) << i;
            // Weights 0 and 255 of the weighted blend keep (D * 255) >> 8 and (S * 255) >> 8.
            for (uint8_t weight : {0, 255}) {
                // Both cases come to (255 * 255) >> 8 = 254 = 0xFE per byte. Weight 255 takes the
                // white source over zero, and weight 0 keeps the white destination.
                std::vector<uint32_t> weighted(19, weight ? 0u : 0xFFFFFFFFu);
                const std::vector<uint32_t> weightSrc(19, weight ? 0xFFFFFFFFu : 0u);
                table.BlendRowWeight32(weighted.data(), weightSrc.data(), weight, 19);
                EXPECT_EQ(weighted, std::vector<uint32_t>(19, 0xFEFEFEFEu)) << int(weight);
            }
        }
    }
}

TEST(Blend, DirectRoutines) {
    uint32_t row[5];
    const uint8_t coverage[3] = {0, 128, 255};
    // Coverage takes the place of the colour's alpha. Coverage 0 zeroes the whole pixel, colour
    // included, rather than leaving it as it was.
    DrawCoverageCopy(row, coverage, 3, 0xFF102030);
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(row[1], 0x80102030u);
    EXPECT_EQ(row[2], 0xFF102030u);
    // The colour's own alpha is scaled by coverage: 0x80 * 255 >> 8 = 0x7F.
    DrawCoverageCopy(row, coverage + 2, 1, 0x80102030);
    EXPECT_EQ(row[0], 0x7F102030u);
    row[0] = row[1] = 0x12345678;
    // A colour with alpha 0 writes zero pixels whatever the coverage.
    DrawCoverageCopy(row, coverage + 1, 2, 0x00102030);
    EXPECT_EQ(row[0] | row[1], 0u);

    // Coverage blending goes through the table's BlendPixel32 with the alpha replaced by the weight.
    row[0] = row[1] = row[2] = 0xFF000000;
    // Coverage 0 leaves the pixel and 255 stores opaque white. 128 must match BlendPixel32 with
    // alpha 0x80 from whichever table is global.
    DrawCoverageBlend(row, coverage, 3, 0xFFFFFFFF);
    EXPECT_EQ(row[0], 0xFF000000u);
    EXPECT_EQ(row[1], BlendedPixel(BlendTable().BlendPixel32, 0xFF000000, 0x80FFFFFF));
    EXPECT_EQ(row[2], 0xFFFFFFFFu);
    row[1] = row[2] = 0xFF000000;
    // Alpha 0x80 times coverage 128 gives 0x40, and times 255 gives 0x7F, the weights the expected
    // values use.
    DrawCoverageBlend(row + 1, coverage + 1, 2, 0x80FFFFFF);
    EXPECT_EQ(row[1], BlendedPixel(BlendTable().BlendPixel32, 0xFF000000, 0x40FFFFFF));
    EXPECT_EQ(row[2], BlendedPixel(BlendTable().BlendPixel32, 0xFF000000, 0x7FFFFFFF));

    row[0] = 0x12FF00FF;
    row[1] = 0x00FF00FE;
    // The key's alpha is ignored. A pixel whose colour matches 0xFF00FF gets alpha 0 and keeps its
    // colour, and the pixel one blue step off becomes opaque.
    ColorKeyToAlpha(row, 0x00FF00FF, 2);
    EXPECT_EQ(row[0], 0x00FF00FFu);
    EXPECT_EQ(row[1], 0xFFFF00FEu);

    // Source alpha 128: each colour channel gains S / 2, saturating; alpha stays the destination's.
    uint32_t src = 0x80404040;
    row[0] = 0x10F0F010;
    // Red and green: 0xF0 + 0x20 saturates to 0xFF. Blue: 0x10 + 0x20 = 0x30.
    AddRowSrcAlpha(row, &src, 1);
    EXPECT_EQ(row[0], 0x10FFFF30u);

    // A transparent source pixel tints nothing; an opaque one under white keeps (254 * S * 255) >> 16.
    const uint32_t tintSrc[2] = {0x00FFFFFF, 0xFF808080};
    row[0] = row[1] = 0xFFFFFFFF;
    TintRow32(row, tintSrc, 0xFFFFFFFF, true, 2);
    EXPECT_EQ(row[0], 0xFFFFFFFFu);
    // Alpha follows the same rule with S = 255: (254 * 255 * 255) >> 16 = 252 = 0xFC. A channel of
    // 0x80 gives (254 * 128 * 255) >> 16 = 126 = 0x7E.
    EXPECT_EQ(row[1], 0xFC7E7E7Eu);
    row[0] = 0xFFFFFFFF;
    TintScaledRow32(row, tintSrc, 0xFFFFFFFF, 1, 0, 0x10000);
    EXPECT_EQ(row[0], 0xFFFFFFFFu);

    const uint32_t strip[3] = {1, 2, 3};
    // Start 0.5 and step 0.5 in 16.16 sample positions 0.5, 1.0, 1.5, 2.0 and 2.5. Their whole
    // parts 0, 1, 1, 2, 2 select 1, 2, 2, 3, 3.
    ScaleRow32(row, strip, 5, 0x8000, 0x8000);
    EXPECT_EQ(std::vector<uint32_t>(row, row + 5), (std::vector<uint32_t>{1, 2, 2, 3, 3}));
}

// Each 4x4 source block becomes 3x3. The expected values show the lone 80 at r1p1 weighted 1/4
// (20) at its own output pixel, 1/8 (10) at the neighbours sharing an edge and 1/16 (5) at the
// corner. Output alpha stays the destination's 0xAB.
TEST(Blend, ScaleDown4To3WeightsTheBlock) {
    // Two blocks side by side: the first all 0 but r1p1 = 80 in every colour channel, the second constant.
    const int32_t srcPitch = 8 * 4, dstPitch = 6 * 4;
    std::vector<uint32_t> src(4 * 8, 0);
    src[8 + 1] = 0x77505050;
    for (int r = 0; r < 4; ++r)
        for (int p = 4; p < 8; ++p) src[r * 8 + p] = 0x00636363;
    std::vector<uint32_t> dst(3 * 6, 0xAB000000);
    // The count of 2 is in blocks, and both pitches are in bytes: 8 and 6 pixels of 4 bytes.
    ScaleDown4To3(src.data(), dst.data(), 2, dstPitch, srcPitch);
    const uint32_t expected[3][3] = {{5, 10, 0}, {10, 20, 0}, {0, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(dst[r * 6 + p], 0xAB000000u | expected[r][p] * 0x010101u) << r << "," << p;
            EXPECT_EQ(dst[r * 6 + 3 + p], 0xAB636363u) << r << "," << p;
        }
}

// Every routine of the table and every direct one, called with count n on a buffer they must not touch.
void CallEveryRoutine(const TBlendTable& t, uint32_t* dst, const uint32_t* src, const uint8_t* bytes, int32_t n) {
    // Only dst is compared afterwards, so a write through src or bytes would not be caught.
    t.FillRow32(dst, 0xFF123456, n);
    t.CopyRow32(dst, src, n);
    t.BlendColorRow32(dst, 0x80123456, n);
    t.BlendColorColumn32(dst, 0x80123456, n, 4);
    t.ModulateRow32(dst, src, 0x80808080, n);
    t.BlendRow32(dst, src, n);
    t.BlendRowAlpha32(dst, src, 100, n);
    t.AddRow32(dst, src, n);
    t.HalveBox32(src, src, dst, n);
    t.AverageRows32(src, src, dst, n);
    t.HalveRow32(src, dst, n);
    t.ScaleDown4To3(src, dst, n, 12, 16);
    t.BlendScaledRow32(dst, src, n, 0, 0x10000);
    t.AddRowSrcAlpha(dst, src, n);
    t.BlendRowWeight32(dst, src, 100, n);
    FillColumn32(dst, 1, n, 4);
    SetAlphaRow(dst, 9, n);
    ColorKeyToAlpha(dst, 0x00102030, n);
    AddRowSrcAlpha(dst, src, n);
    AddRowAlpha(dst, src, 100, n);
    AddRowAlphaSrcAlpha(dst, src, 100, n);
    BlendRowWeight32(dst, src, 100, n);
    TintRow32(dst, src, 0x80FF0000, true, n);
    MapChannelsRow(dst, n, bytes, bytes, bytes);
    DrawCoverageBlend(dst, bytes, n, 0x80FFFFFF);
    DrawCoverageCopy(dst, bytes, n, 0x80FFFFFF);
    ScaleRow32(dst, src, n, 0, 0x10000);
    BlendScaledRowAlpha32(dst, src, 100, n, 0, 0x10000);
    BlendScaledRowWeight(dst, src, 100, n, 0, 0x10000);
    TintScaledRow32(dst, src, 0x80FF0000, n, 0, 0x10000);
    AddScaledRowAlpha(dst, src, 100, n, 0, 0x10000);
    AddScaledRowAlphaSrcAlpha(dst, src, 100, n, 0, 0x10000);
}

TEST(Blend, CountsOfZeroAndBelowTouchNothing) {
    std::vector<uint8_t> bytes(256, 0x80);
    std::vector<uint32_t> src(64, 0x80FFFFFF);
    for (TSimdLevel level : LevelsHere()) {
        for (const TBlendTable& table : {PlainTable(), BuildRoutineTable(MmxFlags(), level)}) {
            // Zero and two negative counts, all three expected to leave the guard pattern as it
            // is.
            for (int32_t n : {0, -1, -100}) {
                std::vector<uint32_t> dst(64, 0x12345678);
                CallEveryRoutine(table, dst.data(), src.data(), bytes.data(), n);
                EXPECT_EQ(dst, std::vector<uint32_t>(64, 0x12345678)) << "n " << n << " level " << int(level);
            }
        }
    }
}

// Guards the pixels before and after a 17-pixel row, so a vector step that runs over either end
// shows up.
TEST(Blend, FillAndCopyWriteExactlyTheirPixels) {
    for (TSimdLevel level : LevelsHere()) {
        const TBlendTable table = BuildRoutineTable(MmxFlags(), level);
        for (int misalignment = 0; misalignment < 4; ++misalignment) {
            SCOPED_TRACE("level " + std::to_string(int(level)) + " misalignment " + std::to_string(misalignment));
            alignas(64) uint32_t buffer[32];
            std::vector<uint32_t> src(17);
            for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i + 1);
            for (int copy = 0; copy < 2; ++copy) {
                std::fill(std::begin(buffer), std::end(buffer), 0xDEADBEEF);
                // The row starts 4 to 16 bytes past a 64-byte boundary, so aligned and unaligned
                // starts both run.
                uint32_t* row = buffer + 1 + misalignment;
                if (copy)
                    table.CopyRow32(row, src.data(), 17);
                else
                    table.FillRow32(row, 7, 17);
                for (int i = 0; i < 32; ++i) {
                    const int k = i - 1 - misalignment;
                    // k is the index within the row. Outside the range 0 to 16 the guard value
                    // must survive.
                    const uint32_t expected = k < 0 || k >= 17 ? 0xDEADBEEF : copy ? src[size_t(k)] : 7u;
                    EXPECT_EQ(buffer[i], expected) << i;
                }
            }
        }
    }
}

// The pixel alphas of a test row: only 0 and 255, uniform, or half 0/255 and half uniform.
enum class AlphaMix { Extremes, Uniform, Mixed };

// Takes three or four draws depending on mix and on the coin, so the sequence of every later pixel
// depends on each earlier call.
uint32_t RandomPixel(std::mt19937& random, AlphaMix mix) {
    const uint32_t color = random() & 0x00FFFFFF;
    uint32_t alpha = random() & 0xFF;
    const bool extreme = mix == AlphaMix::Extremes || (mix == AlphaMix::Mixed && (random() & 1));
    if (extreme) alpha = (random() & 1) ? 255 : 0;
    return color | alpha << 24;
}

// A row of exactly n pixels at the end of its own allocation, so that ASan sees a read or write past
// it, placed `misalignment` pixels past the allocator's 16-byte boundary.
class Row {
public:
    Row(int32_t n, int misalignment)
        : storage_(new uint32_t[size_t(misalignment + n)]), row_(storage_.get() + misalignment) {}
    uint32_t* data() { return row_; }

private:
    std::unique_ptr<uint32_t[]> storage_;
    uint32_t* row_;
};

struct Accelerated {
    const char* name;
    // The last argument is a colour, an opacity truncated to its low byte, or unused, depending on
    // the routine.
    std::function<void(const TBlendTable&, uint32_t* dst, const uint32_t* src, int32_t n, uint32_t arg)> call;
};

TEST(Blend, EveryLevelEqualsItsScalarReference) {
    const std::vector<Accelerated> routines = {
        {"FillRow32",
         [](const TBlendTable& t, uint32_t* d, const uint32_t*, int32_t n, uint32_t a) { t.FillRow32(d, a, n); }},
        {"CopyRow32",
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n, uint32_t) { t.CopyRow32(d, s, n); }},
        {"BlendColorRow32",
         [](const TBlendTable& t, uint32_t* d, const uint32_t*, int32_t n, uint32_t a) { t.BlendColorRow32(d, a, n); }},
        {"ModulateRow32", [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n,
                             uint32_t a) { t.ModulateRow32(d, s, a, n); }},
        {"BlendRow32",
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n, uint32_t) { t.BlendRow32(d, s, n); }},
        {"BlendRowAlpha32", [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n,
                               uint32_t a) { t.BlendRowAlpha32(d, s, uint8_t(a), n); }},
        {"AddRow32",
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n, uint32_t) { t.AddRow32(d, s, n); }},
        {"AddRowSrcAlpha",
         [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n, uint32_t) { t.AddRowSrcAlpha(d, s, n); }},
        {"BlendRowWeight32", [](const TBlendTable& t, uint32_t* d, const uint32_t* s, int32_t n,
                                uint32_t a) { t.BlendRowWeight32(d, s, uint8_t(a), n); }},
    };
    // The MMX family at level None, not the plain one, because the two families round differently
    // and only the MMX family has faster levels.
    const TBlendTable& reference = MmxTable();
    std::mt19937 random(20261215);
    for (TSimdLevel level : LevelsHere()) {
        // Level None would compare the reference with itself.
        if (level == TSimdLevel::None) continue;
        const TBlendTable table = BuildRoutineTable(MmxFlags(), level);
        for (const Accelerated& routine : routines) {
            for (AlphaMix mix : {AlphaMix::Extremes, AlphaMix::Uniform, AlphaMix::Mixed}) {
                for (int32_t n = 0; n <= 67; ++n) {
                    for (int misalignment = 0; misalignment < 8; ++misalignment) {
                        // The destination is offset by three more pixels modulo 8, so src and dst
                        // never share an alignment.
                        Row src(n, misalignment), dst(n, (misalignment + 3) % 8);
                        std::vector<uint32_t> expected(static_cast<size_t>(n));
                        for (int32_t i = 0; i < n; ++i) {
                            src.data()[i] = RandomPixel(random, mix);
                            dst.data()[i] = expected[size_t(i)] = RandomPixel(random, AlphaMix::Uniform);
                        }
                        const uint32_t arg = RandomPixel(random, mix);
                        routine.call(reference, expected.data(), src.data(), n, arg);
                        routine.call(table, dst.data(), src.data(), n, arg);
                        // A fatal assertion ends the test at the first mismatch, rather than
                        // reporting every later one across the whole sweep.
                        ASSERT_EQ(std::vector<uint32_t>(dst.data(), dst.data() + n), expected)
                            << routine.name << " level " << int(level) << " n " << n << " misalignment "
                            << misalignment;
                    }
                }
            }
        }
        // The stretched blend samples a source of m pixels over the whole destination row.
        for (AlphaMix mix : {AlphaMix::Extremes, AlphaMix::Uniform, AlphaMix::Mixed}) {
            for (int32_t n = 1; n <= 67; ++n) {
                for (int32_t m : {1, 7, 67}) {
                    Row src(m, 1), dst(n, n % 8);
                    for (int32_t i = 0; i < m; ++i) src.data()[i] = RandomPixel(random, mix);
                    std::vector<uint32_t> expected(static_cast<size_t>(n));
                    for (int32_t i = 0; i < n; ++i) dst.data()[i] = expected[size_t(i)] = RandomPixel(random, mix);
                    // Step m / n in 16.16 spreads the source over the row. For m = 7 and n = 67
                    // the step is 6847, and the last sample, 66 * 6847 >> 16 = 6, stays inside the
                    // source.
                    const int32_t step = int32_t((int64_t(m) << 16) / n);
                    reference.BlendScaledRow32(expected.data(), src.data(), n, 0, step);
                    table.BlendScaledRow32(dst.data(), src.data(), n, 0, step);
                    ASSERT_EQ(std::vector<uint32_t>(dst.data(), dst.data() + n), expected)
                        << "BlendScaledRow32 level " << int(level) << " n " << n << " m " << m;
                }
            }
        }
    }
}

// The faded row has its own forms for an opacity up to 128 and at exactly 128 (one multiply a lane, or
// a shift for the weight): each opacity around those bounds against the scalar blend, at every level.
TEST(Blend, FadedRowAtEachOpacityBoundEqualsTheScalarBlend) {
    const TBlendTable& reference = MmxTable();
    std::mt19937 random(128);
    for (TSimdLevel level : LevelsHere()) {
        if (level == TSimdLevel::None) continue;
        const TBlendTable table = BuildRoutineTable(MmxFlags(), level);
        // Values around 0, 128 and 255 reach each special form, along with the step on either side
        // of it.
        for (uint32_t opacity : {0u, 1u, 2u, 64u, 127u, 128u, 129u, 130u, 200u, 254u, 255u})
            for (AlphaMix mix : {AlphaMix::Extremes, AlphaMix::Uniform, AlphaMix::Mixed})
                for (int32_t n = 0; n <= 35; ++n) {
                    // Alignment varies with n, so each length runs against its own pair of
                    // offsets.
                    Row src(n, n % 8), dst(n, (n + 5) % 8);
                    std::vector<uint32_t> expected(static_cast<size_t>(n));
                    for (int32_t i = 0; i < n; ++i) {
                        src.data()[i] = RandomPixel(random, mix);
                        dst.data()[i] = expected[size_t(i)] = RandomPixel(random, mix);
                    }
                    reference.BlendRowAlpha32(expected.data(), src.data(), uint8_t(opacity), n);
                    table.BlendRowAlpha32(dst.data(), src.data(), uint8_t(opacity), n);
                    ASSERT_EQ(std::vector<uint32_t>(dst.data(), dst.data() + n), expected)
                        << "opacity " << opacity << " level " << int(level) << " n " << n;
                }
    }
}

TEST(Blend, GlobalTableIsTheProbedOne) {
    // Relies on TBlendTable's equality operator comparing the global table with a freshly built
    // one.
    EXPECT_TRUE(BlendTable() == BuildRoutineTable(CpuFlags(), CpuSimdLevel()));
    InitPixelLib();
#if defined(__x86_64__)
    // Every x86-64 processor has SSE2, so after InitPixelLib these are expected to report true.
    // The global pixel blend then gives the MMX family's result for opaque white under half-opaque
    // white.
    EXPECT_TRUE(UseMMX() && UseSSE() && UseSSE2());
    uint32_t pixel = 0xFFFFFFFF;
    BlendPixel32(&pixel, 0x80FFFFFF);
    EXPECT_EQ(pixel, 0xBFFFFFFFu);
#endif
}

}  // namespace
}  // namespace morvek
