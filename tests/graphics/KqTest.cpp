/*
 * Tests the .kq picture loader, its LZMA body path, the KqEncoder tool and the RLE drawing
 * routines. Test files are built byte by byte with KqBytes and read by Load, which runs
 * TRLEPixelsBuf::LoadFromStream over a TGameReadStream. Draw then renders the picture into a
 * packed vector of 32-bit pixels, whose values are compared with palette entries. Rejected files
 * go through ExpectLoadError, which demands an ExceptionLoadFromStream carrying exactly
 * kLoadError. Later tests round-trip EncodeKq output, compare clipped DrawTo results pixel by
 * pixel inside a sentinel border, and check blend tables built from CPU flags against the
 * single-pixel routines of their row family.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "graphics/ImageLimits.h"
#include "graphics/Q_LZMA.h"
#include "graphics/Q_RLE.h"
#include "graphics/Q_RLE_Blend.h"
#include "graphics/Q_Stream.h"
#include "platform/DebugOutput.h"
#include "tools/KqEncoder.h"

namespace morvek {
namespace {

// The exact message a rejected file must raise. ExpectLoadError compares it byte for byte, so the
// surrounding spaces are part of it.
const char kLoadError[] = " 打开*.kq压缩图像文件出错! ";

// Files written byte by byte, so that the encoder and the loader cannot share a misreading.
struct KqBytes {
    // Each helper appends to this vector and returns *this, so calls chain in file order.
    std::vector<uint8_t> bytes;

    // The terminating zero is not written, so "KQ060a" adds six bytes.
    KqBytes& Text(const char* text) {
        for (; *text; ++text) bytes.push_back(static_cast<uint8_t>(*text));
        return *this;
    }
    KqBytes& U32(uint32_t value) {
        // Little-endian: U32(0x11223344) appends 44 33 22 11. Negative counts cast to uint32_t
        // keep their two's-complement bits, which the negative-size cases rely on.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    KqBytes& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    // The body's counts after the two uninterpreted values.
    KqBytes& Counts(int32_t width, int32_t height, int32_t palette, int32_t blocksPerRow, int32_t nodes) {
        // Both leading words are always zero here. The five counts follow, so this part is 28
        // bytes.
        U32(0).U32(0);
        for (int32_t value : {width, height, palette, blocksPerRow, nodes}) U32(static_cast<uint32_t>(value));
        return *this;
    }
    KqBytes& Palette(std::initializer_list<uint32_t> colors) {
        // Entries are written in list order and become palette[0], palette[1], and so on.
        for (uint32_t color : colors) U32(color);
        return *this;
    }
    // A 40-byte node; data are bytes 8-39 as eight words.
    KqBytes& Node(uint8_t flag, uint32_t base, std::initializer_list<uint32_t> data = {}) {
        // Eight header bytes: the flag, three zero bytes, then the base as a 32-bit word.
        U8(flag).U8(0).U8(0).U8(0).U32(base);
        int words = 0;
        for (uint32_t word : data) U32(word), ++words;
        // Pads with zero words so that any list of up to eight words still gives a 40-byte node.
        for (; words < 8; ++words) U32(0);
        return *this;
    }
};

TRLEPixelsBuf Load(const std::vector<uint8_t>& bytes) {
    // The stream points into the caller's vector. It is only used during this call, while that
    // vector is still alive.
    TGameReadStream stream(bytes.data(), bytes.data() + bytes.size());
    TRLEPixelsBuf picture;
    picture.LoadFromStream(stream);
    return picture;
}

std::vector<uint32_t> Draw(const TRLEPixelsBuf& picture) {
    // Pixel (x, y) lands at pixels[y * Width + x] because the pitch is Width * 4 bytes. A zero
    // width or height gives an empty vector.
    std::vector<uint32_t> pixels(static_cast<size_t>(picture.Width) * picture.Height);
    picture.DrawTo({reinterpret_cast<uint8_t*>(pixels.data()), picture.Width * 4, picture.Width, picture.Height}, 0, 0);
    return pixels;
}

// Runs call and checks that it raises exactly message.
template <class E, class F>
void ExpectRaises(F call, const std::string& message, const std::string& what) {
    try {
        call();
        // Reached only if call returned normally. An exception of another type is not caught here,
        // and gtest reports it as a failure of the test.
        ADD_FAILURE() << what << ": no exception";
    } catch (const E& e) {
        EXPECT_EQ(e.what(), message) << what;
    }
}

void ExpectLoadError(const std::vector<uint8_t>& bytes, const std::string& what) {
    // The loaded picture is discarded; only the exception and its text are checked.
    ExpectRaises<ExceptionLoadFromStream>([&] { Load(bytes); }, kLoadError, what);
}

TEST(KqLoad, SmallestPictureAndHeaders) {
    const auto file = [](const char* header) {
        // The smallest file: 6 header bytes, 28 bytes of counts, one 4-byte colour and one 40-byte
        // node, 78 bytes in all.
        return KqBytes().Text(header).Counts(8, 8, 1, 1, 1).Palette({0xFF0000FF}).Node(0x0C, 0).bytes;
    };
    ASSERT_EQ(file("KQ060a").size(), 78u);
    for (const char* header : {"KQ060a", "QR060a"}) {
        const TRLEPixelsBuf picture = Load(file(header));
        EXPECT_EQ(picture.Width, 8);
        EXPECT_EQ(picture.Height, 8);
        // With flag 0x0C the single palette entry fills all 64 pixels of the one block.
        EXPECT_EQ(Draw(picture), std::vector<uint32_t>(64, 0xFF0000FF)) << header;
    }
    // A wrong version, a wrong magic and a header cut to three bytes all raise the load error.
    for (const char* header : {"KQ070a", "XY060a", "KQ0"}) ExpectLoadError(file(header), header);
}

TEST(KqLoad, NodeAddressing) {
    // 4-bit: byte 8 = 0x21 puts index 1 at (0,0) and 2 at (0,1); the base is added.
    TRLEPixelsBuf picture =
        Load(KqBytes().Text("KQ060a").Counts(8, 8, 4, 1, 1).Palette({1, 2, 3, 4}).Node(0, 1, {0x21}).bytes);
    std::vector<uint32_t> pixels = Draw(picture);
    // Trace: with base 1, index 1 reads palette[2] = 3, index 2 reads palette[3] = 4, and the zero
    // nibbles elsewhere read palette[1] = 2.
    EXPECT_EQ(pixels[0], 3u);
    EXPECT_EQ(pixels[1], 4u);
    for (size_t i = 2; i < 64; ++i) ASSERT_EQ(pixels[i], 2u) << i;

    // Direct colours: rows 0-6 from palette[B + 8r + c], row 7 from the node.
    KqBytes direct;
    // 58 entries cover exactly base 2 plus 7 rows of 8, so pixel (6,7) reads palette[2 + 48 + 7] =
    // palette[57], the last entry.
    direct.Text("KQ060a").Counts(8, 8, 58, 1, 1);
    for (uint32_t i = 0; i < 58; ++i) direct.U32(0x1000 + i);
    direct.Node(nfDirectColors, 2, {0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77});
    pixels = Draw(Load(direct.bytes));
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 8; ++c)
            EXPECT_EQ(pixels[r * 8 + c], r < 7 ? 0x1000 + 2 + 8 * r + c : 0x70 + c) << r << "," << c;

    // Single colour: palette[B] with direct colours, else palette[B + low nibble of byte 8].
    for (auto [flag, expected] : {std::pair<int, uint32_t>{nfSingleColor | nfDirectColors, 11}, {nfSingleColor, 13}}) {
        pixels = Draw(Load(KqBytes()
                               .Text("KQ060a")
                               .Counts(8, 8, 4, 1, 1)
                               .Palette({10, 11, 12, 13})
                               .Node(static_cast<uint8_t>(flag), 1, {0xF2})
                               .bytes));
        // Trace: with direct colours the value is palette[1] = 11. Without them, the low nibble of
        // 0xF2 is 2, giving palette[1 + 2] = 13.
        EXPECT_EQ(pixels, std::vector<uint32_t>(64, expected)) << int(flag);
    }
}

TEST(KqLoad, PackedNodeTypes) {
    // Code 0x0D: three single-colour nodes, each reading its own palette index.
    TRLEPixelsBuf picture = Load(KqBytes()
                                     .Text("KQ060d")
                                     .Counts(24, 8, 3, 3, 3)
                                     .Palette({0x00112233, 0xFF445566, 0x80778899})
                                     .U32(1)
                                     .U8(0x0D)
                                     .U32(2)
                                     .U32(0)
                                     .U32(1)
                                     .bytes);
    ASSERT_EQ(picture.Nodes.size(), 3u);
    EXPECT_EQ(picture.Nodes[0].Base, 2u);
    // The loader adds nfTransparent or nfOpaque from the entry's alpha. Index 2 (alpha 0x80) gets
    // neither, index 0 (alpha 0) gets nfTransparent, and index 1 (alpha 0xFF) gets nfOpaque.
    EXPECT_EQ(picture.Nodes[0].Flag, nfSingleColor);
    EXPECT_EQ(picture.Nodes[1].Base, 0u);
    EXPECT_EQ(picture.Nodes[1].Flag, nfSingleColor | nfTransparent);
    EXPECT_EQ(picture.Nodes[2].Base, 1u);
    EXPECT_EQ(picture.Nodes[2].Flag, nfSingleColor | nfOpaque);
    // Pixel 8 is the first pixel of block 1, which takes palette[0] whole, alpha 0 included.
    EXPECT_EQ(Draw(picture)[8], 0x00112233u);

    // rtSameX copies the node before, rtSameY the node a block row up.
    picture = Load(KqBytes()
                       .Text("KQ060d")
                       .Counts(16, 16, 2, 2, 4)
                       .Palette({5, 6})
                       .U32(3)
                       .U8(0x04 | rtDefult)
                       .U8(0x04 | rtSingleColor)
                       .U8(0x08 | rtSameY)
                       .Node(0, 0, {0x10})
                       .U32(1)
                       .bytes);
    ASSERT_EQ(picture.Nodes.size(), 4u);
    EXPECT_EQ(picture.Nodes[2], picture.Nodes[0]);
    EXPECT_EQ(picture.Nodes[3], picture.Nodes[1]);
    picture = Load(KqBytes()
                       .Text("KQ060d")
                       .Counts(16, 8, 2, 2, 2)
                       .Palette({5, 6})
                       .U32(2)
                       .U8(0x04 | rtDefult)
                       .U8(0x04 | rtSameX)
                       .Node(0, 0, {0x10})
                       .bytes);
    EXPECT_EQ(picture.Nodes[1], picture.Nodes[0]);

    // Only rtSingleColor nodes get a payload here, a palette index word each. The codes used below
    // are single-colour runs, plus one rtSameX and one rtSameY code.
    const auto packed = [](int32_t nodes, std::initializer_list<uint8_t> codes, uint32_t index = 0) {
        KqBytes file;
        file.Text("KQ060d").Counts(16, 16, 2, 2, nodes).Palette({5, 6}).U32(static_cast<uint32_t>(codes.size()));
        for (uint8_t code : codes) file.U8(code);
        for (uint8_t code : codes)
            for (int i = 0; i < code >> 2; ++i)
                if ((code & 3) == rtSingleColor) file.U32(index);
        return file.bytes;
    };
    // 0x11 is four single-colour nodes, matching the node count of 4.
    EXPECT_EQ(Load(packed(4, {0x11})).Nodes.size(), 4u);
    // 0x0D gives 3 nodes and 0x0D plus 0x09 gives 3 + 2 = 5; both differ from the stated 4.
    ExpectLoadError(packed(4, {0x0D}), "N - 1 types");
    ExpectLoadError(packed(4, {0x0D, 0x09}), "N + 1 types");
    ExpectLoadError(packed(4, {0x06, 0x0D}), "rtSameX first");
    // 0x05 fills node 0, so the rtSameY node is node 1, still in block row 0 with no row above it.
    ExpectLoadError(packed(4, {0x05, 0x07, 0x09}), "rtSameY in row 0");
    // Index 2 names the third entry of a two-entry palette.
    ExpectLoadError(packed(4, {0x11}, 2), "palette index one past the end");
    ExpectLoadError(
        KqBytes().Text("KQ060d").Counts(16, 8, 2, 0, 2).Palette({5, 6}).U32(2).U8(0x05).U8(0x07).U32(0).bytes,
        "rtSameY without blocks per row");
}

TEST(KqLoad, BadFilesRaiseAndChangeNothing) {
    // Draws palette[0] = 7 everywhere; each bad case below differs from it in one count or field.
    const std::vector<uint8_t> good = KqBytes().Text("KQ060a").Counts(8, 8, 1, 1, 1).Palette({7}).Node(0x08, 0).bytes;
    std::vector<uint8_t> truncated = good;
    truncated.pop_back();
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"cut in the last node", truncated},
        {"cut in the counts", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"N = 0x7FFFFFFF", KqBytes().Text("KQ060a").Counts(8, 8, 1, 1, 0x7FFFFFFF).Palette({7}).U32(0).U32(0).bytes},
        {"W = H = 60000", KqBytes().Text("KQ060a").Counts(60000, 60000, 1, 1, 1).Palette({7}).U32(0).U32(0).bytes},
        {"W x H over the limit", KqBytes().Text("KQ060a").Counts(16384, 8192, 1, 1, 1).Palette({7}).U32(0).bytes},
        {"P past the data", KqBytes().Text("KQ060a").Counts(8, 8, 0x40000000, 1, 1).Palette({7}).U32(0).bytes},
        {"negative P", KqBytes().Text("KQ060a").Counts(8, 8, -1, 1, 1).bytes},
        {"negative blocks per row", KqBytes().Text("KQ060a").Counts(8, 8, 1, -1, 1).Palette({7}).Node(0x08, 0).bytes},
        {"4-bit past the palette",
         KqBytes().Text("KQ060a").Counts(8, 8, 2, 1, 1).Palette({7, 8}).Node(0, 0, {0, 0, 0, 0x200}).bytes},
        {"direct past the palette",
         [] {
             KqBytes file;
             // Direct colours with base 0 read palette[0..55], 56 entries, one more than the 55
             // given.
             file.Text("KQ060a").Counts(8, 8, 55, 1, 1);
             for (int i = 0; i < 55; ++i) file.U32(0);
             return file.Node(nfDirectColors, 0).bytes;
         }()},
        {"single past the palette",
         KqBytes().Text("KQ060a").Counts(8, 8, 1, 1, 1).Palette({7}).Node(0x08, 0, {1}).bytes},
        {"base near 2^32", KqBytes().Text("KQ060a").Counts(8, 8, 1, 1, 1).Palette({7}).Node(0x28, 0xFFFFFFFF).bytes},
        {"codes past the data", KqBytes().Text("KQ060d").Counts(8, 8, 1, 1, 1).Palette({7}).U32(0x7FFFFFFF).bytes},
        {"negative code count", KqBytes().Text("KQ060d").Counts(8, 8, 1, 1, 1).Palette({7}).U32(0xFFFFFFFF).bytes},
    };
    for (const auto& [what, bytes] : cases) ExpectLoadError(bytes, what);

    // A failed load leaves the picture as it was.
    TRLEPixelsBuf picture = Load(good);
    TGameReadStream stream(truncated.data(), truncated.data() + truncated.size());
    EXPECT_THROW(picture.LoadFromStream(stream), ExceptionLoadFromStream);
    EXPECT_EQ(picture.Width, 8);
    EXPECT_EQ(picture.Nodes.size(), 1u);
    EXPECT_EQ(Draw(picture), std::vector<uint32_t>(64, 7));
}

TEST(KqLoad, UnknownKindGivesAnEmptyPicture) {
    TRLEPixelsBuf picture = Load(KqBytes().Text("KQ060a").Counts(8, 8, 1, 1, 1).Palette({7}).Node(0x08, 0).bytes);
    platform::ScopedDebugOutputCapture capture;
    // A kind letter the loader does not handle. Unlike a wrong version, it raises nothing: the
    // picture is cleared and one debug line is written.
    const std::vector<uint8_t> bytes = KqBytes().Text("KQ060b").Counts(8, 8, 1, 1, 1).bytes;
    TGameReadStream stream(bytes.data(), bytes.data() + bytes.size());
    picture.LoadFromStream(stream);
    EXPECT_EQ(picture.Width, 0);
    EXPECT_EQ(picture.Height, 0);
    EXPECT_TRUE(picture.Nodes.empty());
    EXPECT_EQ(capture.Lines().size(), 1u);
}

std::vector<uint8_t> PlainBody() {
    KqBytes body;
    // 16 x 8 gives two blocks in one row, with 17 grey entries, 0xFF000000 | i * 0x010101.
    body.Counts(16, 8, 17, 2, 2);
    for (uint32_t i = 0; i < 17; ++i) body.U32(0xFF000000 | i * 0x010101);
    // Node 0 has base 1, so its row-0 nibbles 0..7 and row-1 nibbles 8..15 read palette[1..16];
    // its zero rows read palette[1]. Node 1 uses palette[16] with flag 0x0C.
    body.Node(0, 1, {0x76543210, 0xFEDCBA98}).Node(0x0C, 16);
    return body.bytes;
}

std::vector<uint8_t> ZipFile(const std::vector<uint8_t>& body, const std::vector<uint8_t>& packed,
                             int64_t unpacked = -1) {
    KqBytes file;
    // A negative default means the real body size; any value given explicitly is stored unchanged,
    // 0xFFFFFFFF included.
    file.Text("KQ060c").U32(static_cast<uint32_t>(unpacked < 0 ? body.size() : unpacked));
    // The packed size word comes before the LZMA stream, which fills the rest of the file.
    file.U32(static_cast<uint32_t>(packed.size()));
    file.bytes.insert(file.bytes.end(), packed.begin(), packed.end());
    return file.bytes;
}

TEST(KqLoad, LzmaBodies) {
    const std::vector<uint8_t> body = PlainBody();
    std::vector<uint8_t> plain = KqBytes().Text("KQ060a").bytes;
    plain.insert(plain.end(), body.begin(), body.end());
    // The expected pixels come from the same body stored uncompressed under KQ060a.
    const std::vector<uint32_t> expected = Draw(Load(plain));

    struct Props {
        int lc, lp, pb;
    };
    for (Props p : {Props{3, 0, 2}, Props{5, 0, 2}, Props{8, 4, 4}}) {
        const std::vector<uint8_t> packed = LzmaPack(body, p.lc, p.lp, p.pb, 1 << 16);
        // The first LZMA property byte packs lc, lp and pb; for 3, 0, 2 that is (2 * 5 + 0) * 9 +
        // 3 = 93 = 0x5D.
        EXPECT_EQ(packed[0], (p.pb * 5 + p.lp) * 9 + p.lc);
        EXPECT_EQ(Draw(Load(ZipFile(body, packed))), expected) << int(packed[0]);
    }

    const std::vector<uint8_t> packed = LzmaPack(body, 3, 0, 2, 1 << 16);
    const std::string corrupt = "lzma: Compressed data is corrupted (";
    // Drops the last four bytes of the stream.
    std::vector<uint8_t> cut(packed.begin(), packed.end() - 4);
    ExpectRaises<ELzmaError>([&] { Load(ZipFile(body, cut)); }, corrupt + "6)", "cut short");
    // Three bytes, short of the five-byte LZMA properties header.
    ExpectRaises<ELzmaError>([&] { Load(ZipFile(body, {0x5D, 0, 0})); }, corrupt + "6)", "no properties");
    std::vector<uint8_t> props = packed;
    // 225 is one above the largest valid value, (4 * 5 + 4) * 9 + 8 = 224.
    props[0] = 225;
    ExpectRaises<ELzmaError>([&] { Load(ZipFile(body, props)); }, corrupt + "4)", "props 225");
    std::vector<uint8_t> dictionary = packed;
    // Dictionary size bytes 1-4, little-endian, give 0x02000001.
    dictionary[1] = 0x01, dictionary[2] = 0, dictionary[3] = 0, dictionary[4] = 0x02;
    ExpectRaises<ELzmaError>([&] { Load(ZipFile(body, dictionary)); }, corrupt + "4)", "dictionary 0x2000001");
    // More bytes stated than the stream holds: its end comes too early.
    ExpectRaises<ELzmaError>([&] { Load(ZipFile(body, LzmaPack(body, 3, 0, 2, 1 << 16), body.size() + 1)); },
                             corrupt + "6)", "stated size past the stream");
    // Checked before anything is allocated.
    ExpectLoadError(ZipFile(body, packed, kMaxKqUnpacked + 1), "unpacked over the limit");
    ExpectLoadError(ZipFile(body, packed, 0xFFFFFFFF), "negative unpacked size");
    std::vector<uint8_t> packedPastEnd = ZipFile(body, packed);
    packedPastEnd.pop_back();
    // One byte fewer than the packed size word states.
    ExpectLoadError(packedPastEnd, "packed size past the data");
}

TEST(KqLoad, LzmaBlockDecodesToTheStatedSize) {
    const std::vector<uint8_t> bytes(1000, 'k');
    std::vector<uint8_t> packed = LzmaPack(bytes, 3, 0, 2, 1 << 16);
    // Trailing bytes 0xEE follow the stream.
    packed.insert(packed.end(), 16, 0xEE);  // bytes the decoder does not need are ignored
    const TLzmaBlock block = LzmaDecompressBlock(packed.data(), static_cast<int64_t>(packed.size()), 1000);
    EXPECT_EQ(std::vector<uint8_t>(block.get(), block.get() + 1000), bytes);
    std::vector<uint8_t> garbage(64, 0xFF);
    garbage[0] = 0x5D;
    // A stream that starts with valid properties, followed by bytes of 0xFF that cannot decode.
    EXPECT_THROW(LzmaDecompressBlock(garbage.data(), 64, 1000), ELzmaError);
    // An end mark before the stated size is corrupt data.
    const std::vector<uint8_t> marked = LzmaPack(bytes, 3, 0, 2, 1 << 16, true);
    EXPECT_EQ(LzmaDecompressBlock(marked.data(), static_cast<int64_t>(marked.size()), 1000)[999], 'k');
    ExpectRaises<ELzmaError>([&] { LzmaDecompressBlock(marked.data(), static_cast<int64_t>(marked.size()), 1001); },
                             "lzma: Compressed data is corrupted (1)", "end mark too early");
}

TEST(KqLoad, RleFileNames) {
    // Per these cases, the last dot after the last path separator becomes an underscore, and the
    // extension is lower-cased before ".kq" is appended. An existing ".KQ" is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"x.png", "x_png.kq"}, {"pic.BMP", "pic_bmp.kq"}, {"x", "x.kq"},         {"a.b.png", "a.b_png.kq"},
        {"x.KQ", "x.KQ"},      {"a.b\\c", "a.b\\c.kq"},   {"a.b/c", "a.b/c.kq"},
    };
    for (auto [name, kq] : cases) EXPECT_EQ(RleFileName(name), kq) << name;
}

// Random pictures with every kind of block: one colour, a few colours, many colours, in several
// alpha mixes.
std::vector<uint32_t> MixedPicture(int width, int height, uint32_t seed) {
    // A fixed seed makes each picture repeatable, so a failure can be replayed.
    std::mt19937 random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const uint32_t alphas[] = {0, 255, 128};
    for (int by = 0; by < (height + 7) / 8; ++by)
        for (int bx = 0; bx < (width + 7) / 8; ++bx) {
            // Kind 0 is flat, 1 is the base colour XORed with 0..4 (a few colours), 2 is random
            // colours with block alpha, and 3 is random colours with per-pixel alpha 0 or 255.
            const unsigned kind = random() % 4;
            const uint32_t alpha = alphas[random() % 3];
            const uint32_t base = random() & 0xFFFFFF;
            // The min() clips the edge blocks of sizes that are not multiples of 8, such as 37 x
            // 21.
            for (int y = by * 8; y < std::min(height, by * 8 + 8); ++y)
                for (int x = bx * 8; x < std::min(width, bx * 8 + 8); ++x) {
                    uint32_t color = base;
                    if (kind == 1) color = base ^ (random() % 5);
                    if (kind >= 2) color = random() & 0xFFFFFF;
                    const uint32_t a = kind == 3 ? (random() % 2) * 255 : alpha;
                    pixels[static_cast<size_t>(y) * width + x] = a << 24 | color;
                }
        }
    return pixels;
}

TEST(KqEncode, RoundTripsEveryKindAndMagic) {
    // 37 x 21 leaves partial blocks on the right and bottom edges.
    const std::vector<uint32_t> pixels = MixedPicture(37, 21, 5);
    for (const char* magic : {"KQ", "QR"})
        for (char kind : {'a', 'd', 'c'}) {
            KqOptions options;
            options.Magic = magic;
            options.Kind = kind;
            const std::vector<uint8_t> file = EncodeKq(pixels.data(), 37, 21, options);
            EXPECT_EQ(Draw(Load(file)), pixels) << magic << kind;
        }
    // Runs of equal blocks pack into rtSameX and rtSameY codes: a flat picture and one of
    // vertical stripes a block wide take a few codes.
    KqOptions packed;
    packed.Kind = 'd';
    std::vector<uint32_t> flat(64 * 64, 0xFF102030);
    // 64 x 64 is 64 blocks, so staying under 64 bytes needs less than a byte per block.
    EXPECT_LT(EncodeKq(flat.data(), 64, 64, packed).size(), 64u);
    // The colour is (x / 8), so each block row repeats the one above it and only the first row
    // holds new blocks.
    for (int i = 0; i < 64 * 64; ++i) flat[i] = 0xFF000000 + (i % 64) / 8;
    const std::vector<uint8_t> stripes = EncodeKq(flat.data(), 64, 64, packed);
    EXPECT_LT(stripes.size(), 128u);
    EXPECT_EQ(Draw(Load(stripes)), flat);
}

TEST(KqDraw, ClippedDrawingMatchesEveryPixel) {
    constexpr int kWidth = 20, kHeight = 12;
    constexpr uint32_t kSentinel = 0xDEADBEEF;
    for (auto [w, h] : {std::pair{13, 5}, std::pair{16, 16}, std::pair{17, 9}}) {
        const std::vector<uint32_t> source = MixedPicture(w, h, static_cast<uint32_t>(w * 100 + h));
        const TRLEPixelsBuf picture = Load(EncodeKq(source.data(), w, h));
        for (int dy = -9; dy <= 9; ++dy)
            for (int dx = -9; dx <= 9; ++dx) {
                // A border of sentinels around the destination catches writes outside it.
                std::vector<uint32_t> buffer((kWidth + 2) * (kHeight + 2), kSentinel);
                // The destination starts at row 1, column 1 of the padded buffer with pitch
                // (kWidth + 2) * 4, leaving a one-pixel ring of sentinels around it.
                const TARGBColor32BufRef dest{reinterpret_cast<uint8_t*>(&buffer[kWidth + 3]), (kWidth + 2) * 4, kWidth,
                                              kHeight};
                // Offsets of -9 to 9 move each picture partly or wholly off every edge of the 20 x
                // 12 target.
                picture.DrawTo(dest, dx, dy);
                for (int y = -1; y <= kHeight; ++y)
                    for (int x = -1; x <= kWidth; ++x) {
                        const int sx = x - dx, sy = y - dy;
                        const bool inside =
                            x >= 0 && y >= 0 && x < kWidth && y < kHeight && sx >= 0 && sy >= 0 && sx < w && sy < h;
                        const uint32_t expected = inside ? source[sy * w + sx] : kSentinel;
                        ASSERT_EQ(buffer[(y + 1) * (kWidth + 2) + x + 1], expected)
                            << w << "x" << h << " at " << dx << "," << dy << " pixel " << x << "," << y;
                    }
            }
        std::vector<uint32_t> small(4, kSentinel);
        // At x = 2 the picture starts just past the right edge of the 2 x 2 target; at (-w, -h) it
        // ends just before the top-left corner. Neither may write.
        picture.DrawTo({reinterpret_cast<uint8_t*>(small.data()), 8, 2, 2}, 2, 0);
        picture.DrawTo({reinterpret_cast<uint8_t*>(small.data()), 8, 2, 2}, -w, -h);
        EXPECT_EQ(small, std::vector<uint32_t>(4, kSentinel));
    }
}

TCpuFlags MmxFlags() {
    TCpuFlags flags;
    // Turns on every listed feature, so BuildRoutineTable picks routines for them. The other run
    // uses a default-constructed TCpuFlags.
    flags.HasCPUID = flags.HasMMX = flags.HasSSE = flags.HasSSE2 = flags.SSEUsable = flags.HasFPU = true;
    return flags;
}

// The blend tables, each column against the routines of its family: whole blocks and blocks cut
// to 7 columns.
TEST(KqDraw, BlendTablesFollowTheirColumns) {
    struct Case {
        uint8_t flag;
        uint32_t base;
    };
    const Case cases[] = {{nfTransparent, 1}, {nfOpaque | nfSingleColor, 1},
                          {nfSingleColor, 2}, {nfDirectColors, 0},
                          {nfBinaryAlpha, 0}, {0, 0}};
    const uint32_t under = 0xC0406080;
    for (const TCpuFlags& flags : {TCpuFlags{}, MmxFlags()}) {
        const TRleTables tables = BuildRleTables(BuildRoutineTable(flags, TSimdLevel::None));
        TRLEPixelsBuf picture;
        picture.Width = picture.Height = 8;
        picture.BlocksPerRow = 1;
        const uint32_t alphas[] = {0, 255, 100};
        // Alpha cycles through 0, 255 and 100, so each family meets transparent, opaque and
        // partial pixels.
        for (uint32_t i = 0; i < 64; ++i) picture.Palette.push_back(alphas[i % 3] << 24 | i * 0x030201);
        for (Case c : cases) {
            TRLENode node;
            node.Flag = c.flag;
            node.Base = c.base;
            // Adding r to each nibble without carry gives row r the indices r..r+7.
            for (uint32_t r = 0; r < 8; ++r) node.Data[r] = 0x76543210u + r * 0x11111111u;
            picture.Nodes = {node};
            std::vector<uint32_t> source(64, 0);
            // Drawing with the copy tables shows which colour each pixel would take; blending
            // should then equal that colour blended over under.
            DrawRLE({reinterpret_cast<uint8_t*>(source.data()), 32, 8, 8}, 0, 0, tables.Rows, tables.FullCopy,
                    tables.ClipCopy, picture);
            // Width 7 cuts every row, so the clip tables are used instead of the full ones.
            for (int width : {8, 7}) {
                std::vector<uint32_t> pixels(64, under);
                DrawRLE({reinterpret_cast<uint8_t*>(pixels.data()), 32, width, 8}, 0, 0, tables.Rows, tables.FullBlend,
                        tables.ClipBlend, picture);
                const bool full = width == 8;
                for (int i = 0; i < 64; ++i) {
                    uint32_t expected = under;
                    const uint32_t s = source[i];
                    // Columns past the cut and transparent nodes must leave under untouched.
                    if (i % 8 >= width || (c.flag & nfTransparent))
                        ;  // nothing drawn
                    else if (c.flag & nfOpaque)
                        expected = s;
                    else if (c.flag & nfSingleColor)
                        tables.Rows.BlendColorRow32(&expected, s, 1);
                    else if (full && c.flag == nfBinaryAlpha)
                        expected = (s >> 24) ? s : under;
                    else if (full && c.flag == 0)
                        tables.Rows.BlendPixel32NoCheck(&expected, s);
                    else if (full)
                        tables.Rows.BlendRow32(&expected, &s, 1);
                    else
                        tables.Rows.BlendPixel32(&expected, s);
                    ASSERT_EQ(pixels[i], expected) << "flag " << int(c.flag) << " width " << width << " pixel " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace morvek
