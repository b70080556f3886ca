/*
 * Tests the KQE decoder. ReadKqeHeader fills a TKqeInfo with the tag, size and scratch size, and
 * DecodeKqeImage decodes into a TKqeTarget using caller-provided scratch of at least ScratchSize
 * bytes. CheckKqeSizes holds the size limits. Files come from a hand-made byte table, from the
 * KqeFile, KqeBlocks and KqeAlphaRuns builders, or from EncodeKqe, and Decode joins header
 * reading, scratch allocation and decoding. Cases cover constant, run-length and raw alpha, block
 * modes and copies, section sizes and varints, then round trips and random damage, where only
 * staying inside the buffers is required.
 */
#include "graphics/kqeReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tools/KqeEncoder.h"

namespace morvek {
namespace {

using Bytes = std::vector<uint8_t>;

// Any target pixel still equal to this after decoding was never written.
constexpr uint32_t kFill = 0xDEADBEEF;

// ok stays false if either the header or the decode is refused; pixels always holds width * height
// values.
struct Decoded {
    bool ok = false;
    std::vector<uint32_t> pixels;
};

// Decodes into a top-down target filled with `fill`, with exactly the scratch the header states
// (plus `extraScratch`), so that ASan sees any access past it.
Decoded Decode(const Bytes& file, int width, int height, size_t extraScratch = 0, uint32_t fill = kFill) {
    TKqeInfo info;
    Decoded out;
    out.pixels.assign(size_t(width) * size_t(height), fill);
    // A refused header returns the fill pixels with ok false, and no scratch is allocated.
    if (!ReadKqeHeader(file.data(), file.data() + file.size(), info)) return out;
    std::vector<uint8_t> scratch(info.ScratchSize + extraScratch);
    // A top-down target with pitch width * 4 bytes; the last field is the value the decoder
    // accepts, since 2 is refused.
    const TKqeTarget target{out.pixels.data(), width, height, ptrdiff_t(width) * 4, 1};
    out.ok =
        DecodeKqeImage(file.data(), file.data() + file.size(), target, scratch.data(), scratch.data() + scratch.size());
    return out;
}

Decoded Decode(const KqeFile& file, size_t extraScratch = 0, uint32_t fill = kFill) {
    // Decodes at the builder's own size, so the target always matches the header.
    return Decode(file.Build(), file.Width, file.Height, extraScratch, fill);
}

void PutDword(Bytes& file, size_t offset, uint32_t value) {
    // On failure the ASSERT returns from this void helper before any byte is written.
    ASSERT_LE(offset + 4, file.size());
    for (int i = 0; i < 4; ++i) file[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t GetDword(const Bytes& file, size_t offset) {
    uint32_t v = 0;
    // Reads the word little-endian, the same order PutDword writes.
    for (int i = 0; i < 4; ++i) v |= uint32_t(file[offset + i]) << (8 * i);
    return v;
}

// The 51-byte picture: 8 x 8, run-length alpha of 64 x 255, one solid block of 0x332211.
const Bytes kSolid = {0x46, 0x52, 0x47, 0x0E, 0,    0, 0, 0,    0x14, 0,    0,    0,    8,    0,    0,    0,    8,
                      0,    0,    0,    0x47, 0,    0, 0, 0x01, 0x20, 0,    0,    0,    0,    0,    0,    3,    0,
                      0,    0,    0x02, 0x60, 0x3F, 8, 0, 0,    0,    0x01, 0x01, 0x00, 0x00, 0x20, 0x11, 0x22, 0x33};

TEST(KqeReader, SolidPictureWithRunAlphaConstantAlphaAndConstantColour) {
    ASSERT_EQ(kSolid.size(), 51u);
    Decoded d = Decode(kSolid, 8, 8);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, std::vector<uint32_t>(64, 0xFF332211));

    // Flags 0x01: no alpha section, the alpha of ConstColor over the coded colour.
    Bytes constAlpha(kSolid.begin(), kSolid.begin() + 32);
    constAlpha[26] = 0x01;
    PutDword(constAlpha, 28, 0x80000000);
    constAlpha.insert(constAlpha.end(), kSolid.begin() + 39, kSolid.end());
    d = Decode(constAlpha, 8, 8);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, std::vector<uint32_t>(64, 0x80332211));

    // Flags 0x03: every pixel is ConstColor, alpha included; no section is read.
    Bytes constColour(kSolid.begin(), kSolid.begin() + 32);
    constColour[26] = 0x03;
    PutDword(constColour, 28, 0x40302010);
    d = Decode(constColour, 8, 8);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, std::vector<uint32_t>(64, 0x40302010));
}

TEST(KqeReader, HeaderAndTargetChecks) {
    TKqeInfo info;
    // 31 bytes, one short of the header.
    EXPECT_FALSE(ReadKqeHeader(kSolid.data(), kSolid.data() + 31, info));
    for (int i = 0; i < 4; ++i) {
        Bytes altered = kSolid;
        // Changing any of the first four bytes is refused.
        altered[i] ^= 0x01;
        EXPECT_FALSE(ReadKqeHeader(altered.data(), altered.data() + altered.size(), info)) << i;
    }
    Bytes tagged = kSolid;
    // Bytes 4-7 come back as info.Tag.
    PutDword(tagged, 4, 0xCAFEF00D);
    ASSERT_TRUE(ReadKqeHeader(tagged.data(), tagged.data() + tagged.size(), info));
    EXPECT_EQ(info.Tag, 0xCAFEF00Du);
    EXPECT_EQ(info.Width, 8);
    EXPECT_EQ(info.Height, 8);
    EXPECT_EQ(info.ScratchSize, 0x47u);
    EXPECT_TRUE(Decode(tagged, 8, 8).ok);  // the tag means nothing to the decoder

    std::vector<uint32_t> pixels(64);
    std::vector<uint8_t> scratch(0x47);
    auto decode = [&](const Bytes& file, TKqeTarget target, size_t scratchSize) {
        return DecodeKqeImage(file.data(), file.data() + file.size(), target, scratch.data(),
                              scratch.data() + scratchSize);
    };
    const TKqeTarget good{pixels.data(), 8, 8, 32, 1};
    EXPECT_TRUE(decode(kSolid, good, 0x47));
    EXPECT_FALSE(decode(kSolid, {pixels.data(), 8, 7, 32, 1}, 0x47));
    EXPECT_FALSE(decode(kSolid, {pixels.data(), 7, 8, 32, 1}, 0x47));
    // 0x46 is one byte under the stated scratch of 0x47.
    EXPECT_FALSE(decode(kSolid, good, 0x46));
    EXPECT_FALSE(decode(kSolid, {pixels.data(), 8, 8, 32, 2}, 0x47));
    Bytes planes = kSolid;
    // Byte 24 set to 2 and byte 25 set to 24 are both refused.
    planes[24] = 2;
    EXPECT_FALSE(decode(planes, good, 0x47));
    Bytes bits = kSolid;
    bits[25] = 24;
    EXPECT_FALSE(decode(bits, good, 0x47));

    // A negative size matches no target; zero is an empty picture.
    Bytes negative = kSolid;
    PutDword(negative, 12, uint32_t(-8));
    EXPECT_FALSE(decode(negative, {pixels.data(), -8, 8, 32, 1}, 0x47));
    Bytes empty = kSolid;
    PutDword(empty, 12, 0);
    pixels.assign(64, kFill);
    // A zero width succeeds with a zero pitch and leaves every pixel as kFill.
    EXPECT_TRUE(decode(empty, {pixels.data(), 0, 8, 0, 1}, 0x47));
    EXPECT_EQ(pixels, std::vector<uint32_t>(64, kFill));
}

TEST(KqeReader, SizeLimits) {
    // The second and third values are width and height, the fourth the scratch size. Per these
    // cases, 16384 x 4096 and 256 MiB pass, but 16385 in either dimension, 16384 x 16384, one byte
    // more of scratch and a negative width fail.
    EXPECT_TRUE(CheckKqeSizes({0, 16384, 4096, 256u << 20}));
    EXPECT_TRUE(CheckKqeSizes({0, 0, 0, 0}));
    EXPECT_FALSE(CheckKqeSizes({0, 16385, 1, 0}));
    EXPECT_FALSE(CheckKqeSizes({0, 1, 16385, 0}));
    EXPECT_FALSE(CheckKqeSizes({0, 16384, 16384, 0}));
    EXPECT_FALSE(CheckKqeSizes({0, 8, 8, (256u << 20) + 1}));
    EXPECT_FALSE(CheckKqeSizes({0, -1, 8, 0}));

    Bytes huge = kSolid;
    PutDword(huge, 12, 16384);
    PutDword(huge, 16, 16384);
    std::vector<uint32_t> pixel(1);
    std::vector<uint8_t> scratch(0x47);
    // The declared 16384 x 16384 is refused even with a matching target description over one real
    // pixel.
    EXPECT_FALSE(DecodeKqeImage(huge.data(), huge.data() + huge.size(), {pixel.data(), 16384, 16384, 65536, 1},
                                scratch.data(), scratch.data() + scratch.size()));
}

// A picture with the given alpha stream over one solid colour.
KqeFile RunAlphaFile(int width, int height, const KqeAlphaRuns& runs) {
    KqeFile file;
    file.Width = width;
    file.Height = height;
    file.Alpha = runs.Payload();
    KqeBlocks blocks;
    blocks.Colours = {0x332211};
    // The first block takes the colour, the others refer back to it.
    blocks.Modes.assign(size_t((width + 7) / 8) * size_t((height + 7) / 8), 0x31);
    blocks.Modes[0] = 0x30;
    file.SetBlocks(blocks);
    return file;
}

std::vector<uint32_t> WithAlpha(const std::vector<uint8_t>& alpha, uint32_t colour) {
    std::vector<uint32_t> out;
    for (uint8_t a : alpha) out.push_back(colour | uint32_t(a) << 24);
    return out;
}

TEST(KqeReader, AlphaRuns) {
    // 0x45: 6 x 255; 0xA0 0x03: 4 copies of one literal; 0xC2: 3 literals; 0x00: one 0; 0x20 0x31:
    // 50 zeros through a continuation byte.
    KqeAlphaRuns runs;
    runs.Controls = {0x45, 0xA0, 0x03, 0xC2, 0x00, 0x20, 0x31};
    runs.Literals = {0x77, 1, 2, 3};
    Decoded d = Decode(RunAlphaFile(8, 8, runs));
    ASSERT_TRUE(d.ok);
    std::vector<uint8_t> alpha(6, 255);
    alpha.insert(alpha.end(), 4, 0x77);
    alpha.insert(alpha.end(), {1, 2, 3, 0});
    alpha.insert(alpha.end(), 50, 0);
    // 6 + 4 + 3 + 1 + 50 = 64 alpha values, exactly the 8 x 8 plane. 0x77 serves the repeat and 1,
    // 2, 3 the copy.
    EXPECT_EQ(d.pixels, WithAlpha(alpha, 0x332211));

    // A control part of 300 bytes (0x82 0x2C): 300 runs of one opaque byte.
    KqeAlphaRuns many;
    // 20 x 15 = 300 pixels, one opaque byte per control.
    many.Controls.assign(300, 0x40);
    const Bytes payload = many.Payload();
    ASSERT_EQ(payload[0], 0x82);
    // The length is a varint with the high group first and bit 7 set on each byte before the last:
    // 2 * 128 + 44 = 300.
    ASSERT_EQ(payload[1], 0x2C);
    d = Decode(RunAlphaFile(20, 15, many));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels, std::vector<uint32_t>(300, 0xFF332211));

    struct Fault {
        const char* name;
        Bytes controls;
        Bytes literals;
    };
    // Each fault starts from 0x60 0x3F, the run that fills the 8 x 8 plane, and changes it by one
    // step or adds a trailing item.
    const Fault faults[] = {
        {"run one past the plane", {0x60, 0x40}, {}},
        {"leftover control", {0x60, 0x3F, 0x40}, {}},
        {"leftover literal", {0x60, 0x3F}, {9}},
        {"repeat without a literal", {0x60, 0x3E, 0x80}, {}},
        {"copy past the literals", {0x60, 0x3D, 0xC1}, {1}},
        {"control running past its part", {0x60}, {}},
        {"short of the plane", {0x60, 0x3E}, {}},
    };
    for (const Fault& f : faults) {
        KqeAlphaRuns bad;
        bad.Controls = f.controls;
        bad.Literals = f.literals;
        EXPECT_FALSE(Decode(RunAlphaFile(8, 8, bad)).ok) << f.name;
    }
}

// A picture with constant opaque alpha and the given blocks.
KqeFile BlockFile(int width, int height, const KqeBlocks& blocks) {
    KqeFile file;
    file.Width = width;
    file.Height = height;
    // Flags 0x01 with this ConstColor make every pixel opaque, as the constAlpha case above shows.
    file.Flags = 0x01;
    file.ConstColor = 0xFF000000;
    file.SetBlocks(blocks);
    return file;
}

std::vector<uint32_t> Gradient(size_t count, uint32_t base) {
    std::vector<uint32_t> colours;
    // Gives distinct colours: base, base + 0x010203, base + 0x020406, and so on.
    for (size_t i = 0; i < count; ++i) colours.push_back(base + uint32_t(i) * 0x010203);
    return colours;
}

TEST(KqeReader, NarrowBlocksOfASevenByNinePicture) {
    KqeBlocks blocks;
    blocks.Modes = {0x11, 0x31};
    blocks.Colours = {0x0000AA, 0x00BB00};
    // The 7 x 8 block has a one-bit index for each pixel, highest bit first. 0x80 sets pixel 7 in
    // row-major order, which with rows of 7 is (0,1).
    blocks.Index = {0x80, 0, 0, 0, 0, 0, 0};  // 7 x 8 pixels of 1 bit: 7 bytes
    Decoded d = Decode(BlockFile(7, 9, blocks));
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 7; ++x) {
            // The 7 x 1 second block at y = 8 takes 0x00BB00 from its 0x31 mode.
            const uint32_t expected = (y == 1 && x == 0) || y == 8 ? 0xFF00BB00 : 0xFF0000AA;
            EXPECT_EQ(d.pixels[size_t(y) * 7 + x], expected) << x << "," << y;
        }
    }

    // The second (7 x 1) block after 56 raw colours: block-alpha modes and whole-row copies refuse
    // narrow blocks, their per-pixel counterparts decode.
    struct Case {
        uint8_t mode;
        size_t colours;
        Bytes index;
        bool copy;
        bool ok;
    };
    // Each refused mode sits next to an accepted one that differs in one bit. Mode 0x70 fills
    // block 0 with its 56 raw colours, so any further colours belong to block 1.
    const Case cases[] = {
        {0x01, 2, {0x00}, false, false},
        {0x11, 2, {0x00}, false, true},
        {0x21, 0, {}, false, false},
        {0x31, 0, {}, false, true},
        {0x41, 0, {0x04, 0x00, 0x00}, false, false},
        {0x51, 0, {0x04, 0x00, 0x00}, false, true},
        {0x71, 7, {}, false, false},
        {0x70, 7, {}, false, true},
        {0x60, 0, {}, true, false},
        {0x61, 0, {}, true, true},
        {0x62, 0, {}, true, false},
        {0x63, 0, {}, true, true},
        {0x64, 0, {}, true, false},
        {0x65, 0, {}, true, true},
    };
    for (const Case& c : cases) {
        KqeBlocks b;
        b.Modes = {0x70, c.mode};
        b.Colours = Gradient(56 + c.colours, 0x102030);
        b.Index = c.index;
        // Copy modes read one entry; {0, 0} takes the source from the picture's top-left corner.
        if (c.copy) b.Copies.push_back({0, 0});
        EXPECT_EQ(Decode(BlockFile(7, 9, b)).ok, c.ok) << std::hex << int(c.mode);
    }
}

TEST(KqeReader, BlockStreamFaults) {
    struct Fault {
        const char* name;
        int width;
        KqeBlocks blocks;
    };
    // KqeBlocks lists modes, colours, index bytes and copy entries, in that order. Each case
    // breaks one count or reference in an otherwise complete 8-high picture.
    const Fault faults[] = {
        {"one colour unconsumed", 8, {{0x20}, {1, 2}, {}, {}}},
        {"copy entry left over", 8, {{0x20}, {1}, {}, {{0, 0}}}},
        {"index byte left over", 8, {{0x20}, {1}, {0}, {}}},
        {"fewer modes than blocks", 16, {{0x20}, {1}, {}, {}}},
        {"more modes than blocks", 8, {{0x20, 0x21}, {1}, {}, {}}},
        {"palette of one colour, block alpha", 8, {{0x00}, {1}, Bytes(8, 0), {}}},
        {"palette of one colour, pixel alpha", 8, {{0x10}, {1}, Bytes(8, 0), {}}},
        {"palette past the colours", 8, {{0x01}, {1}, Bytes(8, 0), {}}},
        {"indices past the index part", 8, {{0x01}, {1, 2}, Bytes(7, 0), {}}},
        {"solid reference before the first colour", 8, {{0x21}, {}, {}, {}}},
        {"new solid past the colours", 8, {{0x20}, {}, {}, {}}},
        {"old palette before colour 0",
         16,
         {{0x01, 0x40},
          {1, 2},
          [] {
              Bytes b(8, 0);
              b.push_back(3);
              b.insert(b.end(), 8, 0);
              return b;
          }(),
          {}}},
        {"old palette past the list",
         16,
         {{0x01, 0x41},
          {1, 2},
          [] {
              Bytes b(8, 0);
              b.push_back(2);
              b.insert(b.end(), 16, 0);
              return b;
          }(),
          {}}},
        {"raw past the colours", 8, {{0x71}, Gradient(63, 0), {}, {}}},
        {"copy without an entry", 8, {{0x66}, {}, {}, {}}},
        {"copy source outside", 16, {{0x20, 0x60}, {1}, {}, {{9, 0}}}},
        {"copy source below", 16, {{0x20, 0x60}, {1}, {}, {{0, 1}}}},
    };
    for (const Fault& f : faults) EXPECT_FALSE(Decode(BlockFile(f.width, 8, f.blocks)).ok) << f.name;

    // The good neighbours of the old-palette faults: U = 2 reaches colour 0 exactly.
    KqeBlocks good{{0x01, 0x40}, {1, 2}, Bytes(8, 0), {}};
    good.Index.push_back(2);
    // Block 1 uses the byte 2 with 0xFF indices, and decodes to colour 2 at pixel 8.
    good.Index.insert(good.Index.end(), 8, 0xFF);
    Decoded d = Decode(BlockFile(16, 8, good));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels[0], 0xFF000001u);
    EXPECT_EQ(d.pixels[8], 0xFF000002u);

    // A palette index may name a colour after the block's own ones, but not past the list.
    KqeBlocks beyond{{0x02, 0x20}, {1, 2, 3, 4}, Bytes(16, 0xFF), {}};  // index 3 of three colours
    d = Decode(BlockFile(16, 8, beyond));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels[0], 0xFF000004u);
    KqeBlocks atEnd{{0x20, 0x02}, {1, 2, 3, 4}, Bytes(16, 0xFF), {}};
    EXPECT_FALSE(Decode(BlockFile(16, 8, atEnd)).ok);  // index 3 of colours 2..4: past the list
    // 0xAA repeats the two-bit index 2, which picks 4 from the palette 2, 3, 4.
    atEnd.Index.assign(16, 0xAA);                      // index 2 everywhere: the last colour
    d = Decode(BlockFile(16, 8, atEnd));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.pixels[8], 0xFF000004u);
}

TEST(KqeReader, SolidBackReferencesSkipsAndCopies) {
    // Three new solids A, B, C. Block 3 refers back to A, and block 4 is left unwritten.
    KqeBlocks blocks{{0x20, 0x20, 0x20, 0x23, 0x9A}, {0xA, 0xB, 0xC}, {}, {}};
    Decoded d = Decode(BlockFile(40, 8, blocks));
    ASSERT_TRUE(d.ok);
    const uint32_t expected[5] = {0xFF00000A, 0xFF00000B, 0xFF00000C, 0xFF00000A, kFill};
    // Each check reads row 5, column 3 of one block.
    for (int b = 0; b < 5; ++b) EXPECT_EQ(d.pixels[size_t(b) * 8 + 3 + 40 * 5], expected[b]) << b;

    // Block 0: 64 raw colours with per-pixel alpha from a raw plane; block 1 copies it by kind.
    std::vector<uint8_t> plane(16 * 8);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 3 + 1);
    for (int kind = 0; kind < 8; ++kind) {
        KqeFile file;
        file.Width = 16;
        file.Height = 8;
        // Flags 0x10 read the alpha as a raw plane of exactly 16 * 8 bytes.
        file.Flags = 0x10;
        file.Alpha = plane;
        // Block 1 copies block 0 by kind, with bit 8 set in its mode.
        KqeBlocks b{{0x70, uint8_t(0x60 | kind | 8)}, Gradient(64, 0x100000), {}, {{0, 0}}};
        file.SetBlocks(b);
        d = Decode(file);
        ASSERT_TRUE(d.ok) << kind;
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                const uint32_t out = d.pixels[size_t(r) * 16 + 8 + c];
                if (kind >= 6) {
                    EXPECT_EQ(out, kFill);
                    continue;
                }
                // Kinds 4 and 5 flip rows, and kinds 2 and 3 flip columns. Odd kinds take alpha
                // from the plane at the target pixel, even kinds keep the source's alpha, and
                // kinds 6 and 7 write nothing.
                const int sr = kind >= 4 ? 7 - r : r;
                const int sc = kind == 2 || kind == 3 ? 7 - c : c;
                const uint32_t source = d.pixels[size_t(sr) * 16 + sc];
                const uint32_t alpha = kind & 1 ? plane[size_t(r) * 16 + 8 + c] : source >> 24;
                EXPECT_EQ(out, (source & 0xFFFFFF) | alpha << 24) << kind << " " << r << "," << c;
            }
        }
    }

    // An overlapping copy reads its whole source first: block 2 copied from x = 9 takes its own
    // first column as the target held it before the copy.
    KqeBlocks overlap{{0x70, 0x70, 0x60}, Gradient(128, 0x200000), {}, {{9, 0}}};
    d = Decode(BlockFile(24, 8, overlap));
    ASSERT_TRUE(d.ok);
    // Target x = 16 takes source x = 9; target x = 23 takes source x = 16, which was still kFill
    // when the copy read it.
    EXPECT_EQ(d.pixels[16], d.pixels[9]);
    EXPECT_EQ(d.pixels[23], kFill);
}

TEST(KqeReader, SectionAndVarintFaults) {
    std::vector<uint32_t> pixels(32 * 16);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i % 7) * 0x01102030 | (i % 5 ? 0xFF000000 : 0);
    KqeOptions packed{KqeAlphaKind::Runs, true, true};
    const Bytes good = EncodeKqe(pixels.data(), 32, 16, packed);
    ASSERT_TRUE(Decode(good, 32, 16).ok);
    // Each section starts with a 4-byte size; the alpha section's size is the word at byte 32, and
    // the colour section follows it.
    const size_t alphaSize = GetDword(good, 32);
    const size_t colourAt = 36 + alphaSize;

    Bytes longer = good;  // U one above the real output, with room for it in the scratch
    // Raises the stated unpacked size by one. The extra 64 bytes of scratch mean the scratch size
    // cannot be the cause of the refusal.
    PutDword(longer, 36, GetDword(longer, 36) + 1);
    EXPECT_FALSE(Decode(longer, 32, 16, 64).ok);
    longer = good;
    PutDword(longer, colourAt + 4, GetDword(longer, colourAt + 4) + 1);
    EXPECT_FALSE(Decode(longer, 32, 16, 64).ok);

    Bytes truncated = good;  // the colour block loses its last byte
    truncated.pop_back();
    // Lowers the size along with the length, so the refusal comes from the cut stream itself.
    PutDword(truncated, colourAt, GetDword(truncated, colourAt) - 1);
    EXPECT_FALSE(Decode(truncated, 32, 16).ok);

    Bytes pastFile = good;
    PutDword(pastFile, colourAt, GetDword(pastFile, colourAt) + 1);
    EXPECT_FALSE(Decode(pastFile, 32, 16).ok);
    pastFile = good;
    PutDword(pastFile, 32, uint32_t(good.size()));
    EXPECT_FALSE(Decode(pastFile, 32, 16).ok);
    // Ends two bytes into the colour section's size word.
    Bytes noColour(good.begin(), good.begin() + ptrdiff_t(colourAt) + 2);
    EXPECT_FALSE(Decode(noColour, 32, 16).ok);

    // Header word 8 stated one byte beyond the file after its first 12 bytes, then as all ones.
    for (uint32_t rest : {uint32_t(good.size() - 12 + 1), 0xFFFFFFFFu}) {
        Bytes header = good;
        PutDword(header, 8, rest);
        EXPECT_FALSE(Decode(header, 32, 16).ok) << rest;
    }

    Bytes tiny = good;  // packed sections need their 4-byte size
    PutDword(tiny, 32, 3);
    EXPECT_FALSE(Decode(tiny, 32, 16).ok);

    // Varints above INT32_MAX: the mode count, and the alpha control part's length.
    KqeFile overflow = BlockFile(8, 8, {{0x20}, {1}, {}, {}});
    overflow.Colour.erase(overflow.Colour.begin());
    // Five bytes, high group first: 8 * 128^4 = 2^31, one above INT32_MAX. It replaces the
    // one-byte mode count.
    overflow.Colour.insert(overflow.Colour.begin(), {0x88, 0x80, 0x80, 0x80, 0x00});
    EXPECT_FALSE(Decode(overflow).ok);
    KqeAlphaRuns runs;
    runs.Run(1, 64);
    KqeFile alphaOverflow = RunAlphaFile(8, 8, runs);
    alphaOverflow.Alpha.erase(alphaOverflow.Alpha.begin());
    // The same value replaces the length of the alpha control part.
    alphaOverflow.Alpha.insert(alphaOverflow.Alpha.begin(), {0x88, 0x80, 0x80, 0x80, 0x00});
    EXPECT_FALSE(Decode(alphaOverflow).ok);

    // Raw planes must be exactly the picture's size.
    KqeFile raw = BlockFile(8, 8, {{0x20}, {1}, {}, {}});
    raw.Flags = 0x10;
    // 63 bytes are refused under both flags; 64 match the 8 x 8 picture.
    raw.Alpha.assign(63, 255);
    EXPECT_FALSE(Decode(raw).ok);
    raw.Flags = 0x14;
    EXPECT_FALSE(Decode(raw).ok);
    raw.Alpha.assign(64, 255);
    EXPECT_TRUE(Decode(raw).ok);
}

// Pictures for the round trips: noise, flat art with alpha edges, and opaque flat art.
std::vector<uint32_t> Picture(int kind, int width, int height, std::mt19937& random) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    const uint32_t colours[5] = {0x102030, 0xFFFFFF, 0x000000, 0x4080C0, 0x7F7F00};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& p = pixels[size_t(y) * width + x];
            switch (kind) {
                case 0: p = uint32_t(random()); break;
                case 1: {
                    // Kind 1 makes the left third transparent and every 11th diagonal half
                    // transparent; about one pixel in 13 is nudged by 0x010101.
                    const uint32_t a = (x + y) % 11 == 0 ? 0x80 : x < width / 3 ? 0 : 255;
                    p = colours[(x / 3 + y / 5) % 5] | a << 24;
                    if (random() % 13 == 0) p ^= 0x010101;
                    break;
                }
                default: p = colours[(x / 9 + y / 4) % 5] | 0xFF000000; break;
            }
        }
    }
    return pixels;
}

TEST(KqeReader, EncoderRoundTrips) {
    std::mt19937 random(1234);
    const int sizes[][2] = {{1, 1}, {7, 9}, {8, 8}, {16, 3}, {9, 17}, {37, 29}, {24, 24}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        for (int kind = 0; kind < 3; ++kind) {
            const std::vector<uint32_t> pixels = Picture(kind, w, h, random);
            for (KqeAlphaKind alpha : {KqeAlphaKind::Auto, KqeAlphaKind::Raw, KqeAlphaKind::Runs}) {
                for (int pack = 0; pack < 4; ++pack) {
                    // 7 sizes, 3 pictures, 3 alpha kinds and 4 packing combinations give 252 round
                    // trips.
                    const Bytes file = EncodeKqe(pixels.data(), w, h, {alpha, (pack & 1) != 0, (pack & 2) != 0});
                    const Decoded d = Decode(file, w, h);
                    ASSERT_TRUE(d.ok) << w << "x" << h << " kind " << kind << " alpha " << int(alpha) << " pack "
                                      << pack;
                    EXPECT_EQ(d.pixels, pixels)
                        << w << "x" << h << " kind " << kind << " alpha " << int(alpha) << " pack " << pack;
                }
            }
        }
    }

    // A bottom-up target (negative pitch) gets the same picture.
    const std::vector<uint32_t> pixels = Picture(1, 37, 29, random);
    const Bytes file = EncodeKqe(pixels.data(), 37, 29, {KqeAlphaKind::Runs, true, true});
    TKqeInfo info;
    ASSERT_TRUE(ReadKqeHeader(file.data(), file.data() + file.size(), info));
    std::vector<uint8_t> scratch(info.ScratchSize);
    std::vector<uint32_t> target(37 * 29);
    // The target starts at its last row with a pitch of -148 bytes, so file row y lands in target
    // row 28 - y.
    ASSERT_TRUE(DecodeKqeImage(file.data(), file.data() + file.size(), {target.data() + 28 * 37, 37, 29, -37 * 4, 1},
                               scratch.data(), scratch.data() + scratch.size()));
    for (int y = 0; y < 29; ++y)
        EXPECT_TRUE(std::equal(pixels.begin() + y * 37, pixels.begin() + (y + 1) * 37, target.begin() + (28 - y) * 37));
}

TEST(KqeReader, DamagedFilesAreRefusedOrDecodedInsideTheirBuffers) {
    // Random bytes changed in every kind of section, the scratch size and flags among them, and
    // random truncations: any outcome but a read or write outside the buffers (ASan, UBSan).
    std::mt19937 random(5);
    for (int picture = 0; picture < 8; ++picture) {
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 40);
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (uint32_t& p : pixels)
            p = random() % 3 == 0 ? uint32_t(random()) : 0xFF000000u | (random() % 4) * 0x111111u;
        for (int options = 0; options < 8; ++options) {
            const KqeOptions kind{options & 1 ? KqeAlphaKind::Raw : KqeAlphaKind::Runs, (options & 2) != 0,
                                  (options & 4) != 0};
            const Bytes good = EncodeKqe(pixels.data(), w, h, kind);
            for (int mutation = 0; mutation < 60; ++mutation) {
                Bytes file = good;
                for (int n = 1 + int(random() % 4); n > 0; --n) {
                    // One change in six hits bytes 20-31 of the header; the rest fall on the
                    // sections from byte 32 on.
                    const size_t at = random() % 6 == 0 ? 20 + random() % 12 : 32 + random() % (file.size() - 32);
                    file[at] = uint8_t(random());
                }
                // Truncates to between 32 bytes and the full length, so the 32-byte header always
                // survives.
                if (random() % 5 == 0) file.resize(32 + random() % (file.size() - 31));
                TKqeInfo info;
                // Bytes 0-19 are never changed and at least 32 bytes remain, so the header must
                // still read.
                ASSERT_TRUE(ReadKqeHeader(file.data(), file.data() + file.size(), info));
                // Damaged scratch sizes above 1 MiB are skipped to keep allocations small.
                if (info.ScratchSize > (1u << 20)) continue;
                // The result is ignored; only staying inside the buffers is checked.
                Decode(file, w, h);
            }
        }
    }
}

TEST(KqeReader, EncoderUsesEveryKindOfBlock) {
    std::mt19937 random(99);
    // Noise on the left (raw), flat art in the middle (palettes, back-references), one colour on the
    // right (solid).
    std::vector<uint32_t> pixels = Picture(1, 64, 48, random);
    const std::vector<uint32_t> noise = Picture(0, 64, 48, random);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The left 16 columns become noise and the right 16 one opaque colour.
        if (i % 64 < 16) pixels[i] = noise[i];
        if (i % 64 >= 48) pixels[i] = 0xFF123456;
    }
    const Bytes file = EncodeKqe(pixels.data(), 64, 48, {KqeAlphaKind::Runs, false, false});
    // The colour section follows the alpha section; the mode part follows the four counts.
    const size_t colourAt = 36 + GetDword(file, 32) + 4;
    const uint8_t* p = file.data() + colourAt;
    // 64 x 48 is 48 blocks, so the mode count fits in one byte below 128.
    size_t modes = *p;  // 48 blocks: one byte
    p += 1;
    while (*p & 0x80) ++p;  // V2
    ++p;
    while (*p & 0x80) ++p;  // V3
    ++p;
    ++p;  // V4
    bool seen[8] = {};
    // Records the high nibble of each mode.
    for (size_t i = 0; i < modes; ++i) seen[p[i] >> 4] = true;
    EXPECT_TRUE(seen[0x0] || seen[0x1]);
    EXPECT_TRUE(seen[0x2] || seen[0x3]);
    EXPECT_TRUE(seen[0x4] || seen[0x5]);
    EXPECT_TRUE(seen[0x7]);
    EXPECT_EQ(Decode(file, 64, 48).pixels, pixels);
}

}  // namespace
}  // namespace morvek
