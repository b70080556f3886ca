/*
 * Decodes a .kqe picture into the caller's 32-bit ARGB buffer and allocates nothing.
 * DecodeKqeImage checks the 32-byte header and builds the alpha plane, which is constant, raw,
 * LZ4-packed or run-length coded. It then either fills one constant colour or decodes the block
 * stream. The block stream cuts the picture into 8×8 blocks with one mode byte each. BlockDecoder
 * walks those modes in raster order, taking colours from a shared list through a cursor, palette
 * indices and back distances from an index stream, and sources from a copy stream. The caller's
 * scratch memory holds, in order, the alpha plane, the unpacked block stream and the widened
 * colour list.
 */
#include "graphics/kqeReader.h"

#include <lz4.h>

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/ImageLimits.h"

namespace morvek {
namespace {

// Header offsets used below, all little-endian: 4 is the tag; 8 is the section offset less 12; 12
// is the width; 16 is the height; 20 is the scratch size; 24 and 25 must hold 1 and 32; 26 is the
// flags; 28 is a constant colour with its alpha in the top byte.
constexpr size_t kHeaderSize = 32;
constexpr uint8_t kMagic[4] = {0x46, 0x52, 0x47, 0x0E};

// Flags byte of the header.
constexpr uint8_t kConstAlpha = 0x01;
constexpr uint8_t kConstColor = 0x02;
constexpr uint8_t kPackedAlpha = 0x04;
constexpr uint8_t kPackedColor = 0x08;
// With kRawAlpha the alpha section is the plane itself, or its LZ4 packing when kPackedAlpha is
// also set. Without kRawAlpha the section is run-length coded, and LZ4-unpacked first when
// kPackedAlpha is set.
constexpr uint8_t kRawAlpha = 0x10;

// Reads byte by byte, so neither alignment nor host byte order matters.
uint32_t Dword(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// A variable-length integer whose first byte keeps its top Reserved bits for the caller: most
// significant group first, a continuation bit above each group. Refused when it runs past end or
// grows above INT32_MAX.
template <int Reserved>
bool ReadVarint(const uint8_t*& p, const uint8_t* end, uint32_t& value) {
    // Example with Reserved 2 and bytes 0x65 0x03: kContinue is 0x20 and is set, so the first byte
    // gives 0x65 & 0x1F = 5. The next byte gives 5 * 128 + 3 = 643 and has no continuation bit, so
    // the value is 643.
    constexpr unsigned kContinue = 0x80u >> Reserved;
    if (p == end) return false;
    uint8_t byte = *p++;
    uint64_t result = byte & (kContinue - 1);
    bool more = (byte & kContinue) != 0;
    while (more) {
        if (p == end) return false;
        byte = *p++;
        result = result * 128 + (byte & 0x7F);
        // Tested after each group: the result is at most INT32_MAX before the next multiplication,
        // so the 64-bit value can never wrap.
        if (result > INT32_MAX) return false;
        more = (byte & 0x80) != 0;
    }
    value = uint32_t(result);
    return true;
}

// A section: a 4-byte size, then that many bytes inside the file. Advances p past it.
bool ReadSection(const uint8_t*& p, const uint8_t* last, const uint8_t*& payload, size_t& size) {
    // Sizes are compared against last - p, so no pointer past last is formed, however large the
    // stated size.
    if (last - p < 4) return false;
    const uint32_t stated = Dword(p);
    p += 4;
    if (stated > size_t(last - p)) return false;
    payload = p;
    size = stated;
    p += stated;
    return true;
}

// A packed section payload: the 4-byte unpacked size U and an LZ4 block that must give exactly U
// bytes into [dst, dst + capacity).
bool Unpack(const uint8_t* payload, size_t size, uint8_t* dst, size_t capacity, size_t& unpacked) {
    if (size < 4) return false;
    const uint32_t stated = Dword(payload);
    // The INT_MAX tests keep both sizes representable as the ints that LZ4_decompress_safe takes.
    if (stated > capacity || stated > INT_MAX || size - 4 > INT_MAX) return false;
    const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(payload + 4), reinterpret_cast<char*>(dst),
                                        int(size - 4), int(stated));
    // A shorter result means the block ended early; only the exact stated count is accepted.
    if (got < 0 || uint32_t(got) != stated) return false;
    unpacked = stated;
    return true;
}

// The run-length alpha stream: the control part's length, the controls, then the literals up to the
// end. Controls, literals and the plane must all come out exactly even.
bool ExpandAlphaRuns(const uint8_t* p, const uint8_t* end, uint8_t* plane, size_t planeSize) {
    uint32_t controlSize = 0;
    // The control part must fit inside the stream. The literals are whatever follows it, up to
    // end.
    if (!ReadVarint<0>(p, end, controlSize) || controlSize > size_t(end - p)) return false;
    const uint8_t* controlEnd = p + controlSize;
    const uint8_t* literal = controlEnd;
    uint8_t* out = plane;
    uint8_t* const outEnd = plane + planeSize;
    // Example: control 0x43 is operation 1 with value 3, so it writes a run of four bytes of 255.
    // Controls 0xE0 0x02 are operation 3 with value 2, so three literal bytes are copied.
    while (p != controlEnd) {
        const unsigned operation = *p >> 6;
        uint32_t value = 0;
        // The operation is taken from the byte before ReadVarint consumes it. ReadVarint<2> masks
        // those bits off and stops at controlEnd, so a control never reads into the literals.
        if (!ReadVarint<2>(p, controlEnd, value)) return false;
        const size_t run = size_t(value) + 1;
        if (run > size_t(outEnd - out)) return false;
        switch (operation) {
            case 0: std::memset(out, 0, run); break;
            case 1: std::memset(out, 255, run); break;
            case 2:
                if (literal == end) return false;
                std::memset(out, *literal++, run);
                break;
            default:
                if (run > size_t(end - literal)) return false;
                std::memcpy(out, literal, run);
                literal += run;
                break;
        }
        out += run;
    }
    return out == outEnd && literal == end;
}

// The picture being written and its alpha plane (row pitch 0 for a constant alpha).
struct Image {
    uint32_t* pixels;
    // Pitch is in bytes and is negative for a bottom-up target; Row adds y * pitch to the first
    // row.
    ptrdiff_t pitch;
    int32_t width;
    int32_t height;
    // Points into scratch or straight into the file. With alphaPitch 0, every row reads the same
    // single row.
    const uint8_t* alpha;
    ptrdiff_t alphaPitch;

    uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + y * pitch); }
    const uint8_t* AlphaRow(int y) const { return alpha + y * alphaPitch; }
};

// One block: its top-left pixel and size.
struct Block {
    // Interior blocks are 8×8. Blocks on the right and bottom edges are cut to what is left, so w
    // and h each run from 1 to 8.
    int x, y, w, h;
};

// Eight pixels of a row at once. The block's fields are copied into locals by the callers: the pixel
// stores could otherwise alias the block's and the image's ints and keep every value in memory.
#if defined(__SSE2__)
// colour | alpha << 24 for eight alpha bytes.
inline void Row8(uint32_t* out, uint32_t colour, const uint8_t* alpha) {
    // The eight alpha bytes are widened to 32-bit lanes, shifted into the top byte and or-ed onto
    // the colour. Any top byte the colour already has is kept by the or.
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha)), zero);
    const __m128i c = _mm_set1_epi32(int(colour));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(c, _mm_slli_epi32(_mm_unpacklo_epi16(a, zero), 24)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4),
                     _mm_or_si128(c, _mm_slli_epi32(_mm_unpackhi_epi16(a, zero), 24)));
}

inline void Row8(uint32_t* out, uint32_t pixel) {
    const __m128i v = _mm_set1_epi32(int(pixel));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), v);
}

// Bit c of bits picks high over low for pixel c; alpha, where given, is or-ed in above.
inline void Select8(uint32_t* out, uint32_t bits, uint32_t low, uint32_t high, const uint8_t* alpha) {
    const __m128i b = _mm_set1_epi32(int(bits));
    const __m128i lowBits = _mm_setr_epi32(1, 2, 4, 8), highBits = _mm_setr_epi32(16, 32, 64, 128);
    const __m128i l = _mm_set1_epi32(int(low)), diff = _mm_set1_epi32(int(low ^ high));
    // Each lane tests its own bit: lanes 0 to 3 test 1, 2, 4 and 8, and lanes 4 to 7 test 16 to
    // 128. An all-ones compare turns low into low ^ (low ^ high), which is high. With bits
    // 0b00000101, pixels 0 and 2 get high and the rest get low.
    __m128i first = _mm_xor_si128(l, _mm_and_si128(diff, _mm_cmpeq_epi32(_mm_and_si128(b, lowBits), lowBits)));
    __m128i second = _mm_xor_si128(l, _mm_and_si128(diff, _mm_cmpeq_epi32(_mm_and_si128(b, highBits), highBits)));
    if (alpha) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha)), zero);
        first = _mm_or_si128(first, _mm_slli_epi32(_mm_unpacklo_epi16(a, zero), 24));
        second = _mm_or_si128(second, _mm_slli_epi32(_mm_unpackhi_epi16(a, zero), 24));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), second);
}
#else
inline void Row8(uint32_t* __restrict out, uint32_t colour, const uint8_t* __restrict alpha) {
    for (int c = 0; c < 8; ++c) out[c] = colour | uint32_t(alpha[c]) << 24;
}

inline void Row8(uint32_t* __restrict out, uint32_t pixel) {
    for (int c = 0; c < 8; ++c) out[c] = pixel;
}

inline void Select8(uint32_t* __restrict out, uint32_t bits, uint32_t low, uint32_t high,
                    const uint8_t* __restrict alpha) {
    for (int c = 0; c < 8; ++c) out[c] = ((bits >> c) & 1 ? high : low) | (alpha ? uint32_t(alpha[c]) << 24 : 0);
}
#endif

template <bool BlockAlpha>
void FillBlock(const Image& image, const Block& b, uint32_t colour) {
    const int x = b.x, y = b.y, w = b.w, h = b.h;
    const ptrdiff_t pitch = image.pitch, alphaPitch = image.alphaPitch;
    uint8_t* row = reinterpret_cast<uint8_t*>(image.pixels) + y * pitch + 4 * ptrdiff_t(x);
    const uint8_t* alpha = image.AlphaRow(y) + x;
    // With block alpha, the plane's byte at the block's top-left pixel is used for every pixel of
    // the block.
    if constexpr (BlockAlpha) {
        // Block alpha only comes with whole 8-pixel rows.
        const uint32_t pixel = colour | uint32_t(*alpha) << 24;
        for (int r = 0; r < h; ++r, row += pitch) Row8(reinterpret_cast<uint32_t*>(row), pixel);
    } else if (w == 8) {
        for (int r = 0; r < h; ++r, row += pitch, alpha += alphaPitch)
            Row8(reinterpret_cast<uint32_t*>(row), colour, alpha);
    } else {
        for (int r = 0; r < h; ++r, row += pitch, alpha += alphaPitch) {
            uint32_t* out = reinterpret_cast<uint32_t*>(row);
            for (int c = 0; c < w; ++c) out[c] = colour | uint32_t(alpha[c]) << 24;
        }
    }
}

// Colours of a block given one by one in raster order (palette lookups or raw colours).
template <bool BlockAlpha, typename ColourAt>
void PutBlock(const Image& image, const Block& b, ColourAt colourAt) {
    // i keeps counting across rows, so colourAt sees 0 to w*h-1 in raster order; in a 3×2 block
    // the second row is 3, 4, 5. blockAlpha is the top-left plane byte.
    const uint32_t blockAlpha = uint32_t(image.AlphaRow(b.y)[b.x]) << 24;
    int i = 0;
    for (int r = 0; r < b.h; ++r) {
        uint32_t* out = image.Row(b.y + r) + b.x;
        const uint8_t* alpha = image.AlphaRow(b.y + r) + b.x;
        for (int c = 0; c < b.w; ++c, ++i) out[c] = colourAt(i) | (BlockAlpha ? blockAlpha : uint32_t(alpha[c]) << 24);
    }
}

// Palette indices of K bits, least significant bit first, continuous through the block.
template <int K, bool BlockAlpha>
void PutIndexed(const Image& image, const Block& b, const uint8_t* index, const uint32_t* palette) {
    constexpr uint32_t kMask = (1u << K) - 1;
    if (b.w == 8) {
        // Each row is K whole bytes: one load, eight shifts.
        const int x = b.x, y = b.y, h = b.h;
        const ptrdiff_t pitch = image.pitch, alphaPitch = image.alphaPitch;
        uint8_t* row = reinterpret_cast<uint8_t*>(image.pixels) + y * pitch + 4 * ptrdiff_t(x);
        const uint8_t* alphaRow = image.AlphaRow(y) + x;
        const uint32_t blockAlpha = BlockAlpha ? uint32_t(*alphaRow) << 24 : 0;
        for (int r = 0; r < h; ++r, index += K, row += pitch, alphaRow += alphaPitch) {
            uint32_t bits = 0;
            // The K bytes are joined little-endian, so pixel c's index is bits K*c to K*c+K-1.
            // With K 3, pixel 2 is (bits >> 6) & 7.
            for (int i = 0; i < K; ++i) bits |= uint32_t(index[i]) << (8 * i);
            uint32_t* out = reinterpret_cast<uint32_t*>(row);
            if constexpr (K == 1) {
                // Two colours: a select on each pixel's bit in place of eight table loads.
                Select8(out, bits, palette[0] | blockAlpha, palette[1] | blockAlpha, BlockAlpha ? nullptr : alphaRow);
            } else {
                for (int c = 0; c < 8; ++c)
                    out[c] =
                        palette[(bits >> (K * c)) & kMask] | (BlockAlpha ? blockAlpha : uint32_t(alphaRow[c]) << 24);
            }
        }
        return;
    }
    // Narrow blocks (per-pixel alpha only): rows run across byte boundaries.
    uint32_t bits = 0;
    int have = 0;
    // Narrow path: a bit reader refills one byte whenever fewer than K bits remain, and K ≤ 4
    // makes one byte always enough. At width 5 and K 2, a row takes 10 bits, so the second row
    // starts 2 bits into the second byte.
    PutBlock<false>(image, b, [&](int) {
        if (have < K) {
            bits |= uint32_t(*index++) << have;
            have += 8;
        }
        const uint32_t colour = palette[bits & kMask];
        bits >>= K;
        have -= K;
        return colour;
    });
}

using PutIndexedFn = void (*)(const Image&, const Block&, const uint8_t*, const uint32_t*);
// Indexed by [BlockAlpha][K - 1]. K runs from 1 to 4, giving palettes of up to 16 entries.
constexpr PutIndexedFn kPutIndexed[2][4] = {
    {PutIndexed<1, false>, PutIndexed<2, false>, PutIndexed<3, false>, PutIndexed<4, false>},
    {PutIndexed<1, true>, PutIndexed<2, true>, PutIndexed<3, true>, PutIndexed<4, true>},
};

// The largest of count indices of K bits packed from index on.
uint32_t LargestIndex(const uint8_t* index, int count, int k) {
    // Reads indices the same way as PutIndexed's narrow path. An 8-wide row of K whole bytes holds
    // the same bits in the same order, so one scan serves both layouts.
    uint32_t largest = 0;
    uint32_t bits = 0;
    int have = 0;
    for (int i = 0; i < count; ++i) {
        if (have < k) {
            bits |= uint32_t(*index++) << have;
            have += 8;
        }
        largest = std::max(largest, bits & ((1u << k) - 1));
        bits >>= k;
        have -= k;
    }
    return largest;
}

// The block stream's decoding state: the colour list and the four cursors.
class BlockDecoder {
public:
    // The index stream runs from index to indexEnd and the copy records from copies to copiesEnd;
    // the colour cursor starts at 0.
    BlockDecoder(const Image& image, const uint8_t* colours, uint32_t colourCount, const uint8_t* index,
                 const uint8_t* indexEnd, const uint8_t* copies, const uint8_t* copiesEnd)
        : image_(image), colours_(colours), colourCount_(colourCount), index_(index), indexEnd_(indexEnd),
          copy_(copies), copyEnd_(copiesEnd) {}

    bool Decode(uint8_t mode, const Block& b) {
        // The high nibble picks the operation. For 0x0 to 0x5, the even value uses one alpha for
        // the block and the odd value uses the plane's alpha per pixel. The low nibble p is the
        // argument. Example: mode 0x37 is Solid with per-pixel alpha, taking the colour 7 behind
        // the cursor.
        const int p = mode & 0x0F;
        switch (mode >> 4) {
            case 0x0: return NewPalette<true>(b, p);
            case 0x1: return NewPalette<false>(b, p);
            case 0x2: return Solid<true>(b, p);
            case 0x3: return Solid<false>(b, p);
            case 0x4: return OldPalette<true>(b, p);
            case 0x5: return OldPalette<false>(b, p);
            case 0x6: return Copy(b, p & 7);
            // Raw uses p's low bit to choose block alpha.
            case 0x7: return (p & 1) ? Raw<true>(b) : Raw<false>(b);
            default: return true;  // the block keeps what the target holds
        }
    }

    // Any colours, index bytes or copy records left unused make DecodeBlocks fail.
    bool AllConsumed() const { return cursor_ == colourCount_ && index_ == indexEnd_ && copy_ == copyEnd_; }

private:
    uint32_t Colour(size_t i) const {
        uint32_t c;
        std::memcpy(&c, colours_ + 4 * i, 4);
        return c;
    }

    // Index bytes of a palette block: K per 8-pixel row with block alpha, else the bits rounded up.
    template <bool BlockAlpha>
    bool TakeIndexBytes(const Block& b, int k, const uint8_t*& bytes) {
        // Example: a 5×3 block with k 2 needs (30 + 7) / 8 = 4 bytes; an 8×3 block with block
        // alpha needs 2 × 3 = 6.
        const size_t need = BlockAlpha ? size_t(k) * b.h : (size_t(b.w) * b.h * k + 7) / 8;
        if (need > size_t(indexEnd_ - index_)) return false;
        bytes = index_;
        index_ += need;
        return true;
    }

    template <bool BlockAlpha>
    bool PutPalette(const Block& b, size_t start, int k, const uint8_t* bytes) {
        uint32_t palette[16];
        // Near the list's end the palette is cut short and every index is scanned. Example: k 2
        // with three colours left after start gives entries 3, and any index 3 rejects the block.
        const size_t entries = std::min<size_t>(size_t(1) << k, colourCount_ - start);
        for (size_t i = 0; i < entries; ++i) palette[i] = Colour(start + i);
        // Near the end of the list an index could point past it.
        if (entries < (size_t(1) << k) && LargestIndex(bytes, b.w * b.h, k) >= entries) return false;
        kPutIndexed[BlockAlpha][k - 1](image_, b, bytes, palette);
        return true;
    }

    template <bool BlockAlpha>
    bool NewPalette(const Block& b, int p) {
        // A new palette needs p ≥ 1, so count runs from 2 to 16. Block alpha needs a full 8-wide
        // block, because that path writes eight pixels per row.
        if (p == 0 || (BlockAlpha && b.w != 8)) return false;
        const size_t count = size_t(p) + 1;
        if (count > colourCount_ - cursor_) return false;
        // k is the number of bits that covers count. Example: p 4 gives count 5, and so k 3.
        const int k = count <= 2 ? 1 : count <= 4 ? 2 : count <= 8 ? 3 : 4;
        const uint8_t* bytes = nullptr;
        if (!TakeIndexBytes<BlockAlpha>(b, k, bytes)) return false;
        // start is kept before the cursor moves, so the palette begins with the first colour just
        // taken.
        const size_t start = cursor_;
        cursor_ += count;
        return PutPalette<BlockAlpha>(b, start, k, bytes);
    }

    template <bool BlockAlpha>
    bool OldPalette(const Block& b, int p) {
        if (BlockAlpha && b.w != 8) return false;
        uint32_t back = 0;
        // The back distance is read from the index stream, ahead of the block's own index bytes.
        if (!ReadVarint<0>(index_, indexEnd_, back)) return false;
        const int k = (p & 3) + 1;
        // The whole palette of 2^k colours must end inside the list, so PutPalette never has to
        // scan the indices here. Example: cursor 10, back 4 and p 1 give k 2 and colours 6 to 9.
        // The cursor does not move.
        if (back > cursor_ || cursor_ - back + (size_t(1) << k) > colourCount_) return false;
        const uint8_t* bytes = nullptr;
        if (!TakeIndexBytes<BlockAlpha>(b, k, bytes)) return false;
        return PutPalette<BlockAlpha>(b, cursor_ - back, k, bytes);
    }

    template <bool BlockAlpha>
    bool Solid(const Block& b, int p) {
        if (BlockAlpha && b.w != 8) return false;
        uint32_t colour;
        // p 0 takes the next new colour and moves the cursor. p from 1 to 15 reuses the colour p
        // places behind the cursor and leaves it where it is. After colour 6 is taken the cursor
        // is 7, so p 1 means colour 6 again.
        if (p == 0) {
            if (cursor_ == colourCount_) return false;
            colour = Colour(cursor_++);
        } else {
            if (size_t(p) > cursor_) return false;
            colour = Colour(cursor_ - p);
        }
        FillBlock<BlockAlpha>(image_, b, colour);
        return true;
    }

    template <bool BlockAlpha>
    bool Raw(const Block& b) {
        if (BlockAlpha && b.w != 8) return false;
        // Takes w*h new colours, one per pixel in raster order.
        const size_t count = size_t(b.w) * b.h;
        if (count > colourCount_ - cursor_) return false;
        const size_t start = cursor_;
        cursor_ += count;
        PutBlock<BlockAlpha>(image_, b, [&](int i) { return Colour(start + i); });
        return true;
    }

    bool Copy(const Block& b, int kind) {
        // The record is taken for every kind, including 6 and 7, which leave the block alone. This
        // keeps later records in step with their blocks.
        if (copyEnd_ - copy_ < 4) return false;
        // The source corner is two unsigned 16-bit values and so is never negative; only the far
        // edges need checking.
        const int sx = int(Word(copy_));
        const int sy = int(Word(copy_ + 2));
        copy_ += 4;
        if (kind >= 6) return true;
        // Bit 0 takes alpha from the plane instead of from the source. Kinds 2 and 3 mirror
        // columns, and kinds 4 and 5 mirror rows.
        const bool planeAlpha = (kind & 1) != 0;
        if ((!planeAlpha && b.w != 8) || sx + b.w > image_.width || sy + b.h > image_.height) return false;
        // Read the source first so that an overlapping copy has one defined result.
        uint32_t source[64];
        // At most 8×8 pixels, which is the 64 entries of the buffer.
        for (int r = 0; r < b.h; ++r) std::memcpy(source + r * b.w, image_.Row(sy + r) + sx, 4 * size_t(b.w));
        const bool mirrorRows = kind >= 4;
        const bool mirrorColumns = kind == 2 || kind == 3;
        for (int r = 0; r < b.h; ++r) {
            uint32_t* out = image_.Row(b.y + r) + b.x;
            const uint8_t* alpha = image_.AlphaRow(b.y + r) + b.x;
            // With rows mirrored and h 8, output row 0 reads source row 7.
            const uint32_t* in = source + (mirrorRows ? b.h - 1 - r : r) * b.w;
            for (int c = 0; c < b.w; ++c) {
                const uint32_t pixel = in[mirrorColumns ? b.w - 1 - c : c];
                // Without plane alpha, the source pixel's own alpha byte is copied too.
                out[c] = planeAlpha ? (pixel & 0xFFFFFF) | uint32_t(alpha[c]) << 24 : pixel;
            }
        }
        return true;
    }

    const Image& image_;
    const uint8_t* colours_;
    size_t colourCount_;
    // Index of the next colour not yet taken. NewPalette, Solid with p 0 and Raw move it, and
    // back-references count back from it.
    size_t cursor_ = 0;
    // Palette index bytes and OldPalette back distances share this stream, read in block order.
    const uint8_t* index_;
    const uint8_t* indexEnd_;
    // One 4-byte record per copy block.
    const uint8_t* copy_;
    const uint8_t* copyEnd_;
};

// The colour table's 3-byte colours widened to 32 bits with alpha 0, four at a time.
void UnpackColours(const uint8_t* table, size_t count, uint8_t* list) {
    size_t i = 0;
    // Three dwords hold four colours. Colour 1 is byte 3 with bytes 4 and 5 above it, and colour 2
    // is bytes 6 and 7 with byte 8 above them. Every alpha byte is 0.
    for (; i + 4 <= count; i += 4, table += 12, list += 16) {
        const uint32_t a = Dword(table), b = Dword(table + 4), c = Dword(table + 8);
        const uint32_t four[4] = {a & 0xFFFFFF, a >> 24 | (b & 0xFFFF) << 8, b >> 16 | (c & 0xFF) << 16, c >> 8};
        std::memcpy(list, four, 16);
    }
    for (; i < count; ++i, table += 3, list += 4) {
        const uint32_t colour = uint32_t(table[0]) | uint32_t(table[1]) << 8 | uint32_t(table[2]) << 16;
        std::memcpy(list, &colour, 4);
    }
}

bool DecodeBlocks(const Image& image, const uint8_t* stream, size_t size, uint8_t* listArea, size_t listRoom,
                  size_t listOffset) {
    const uint8_t* p = stream;
    const uint8_t* end = stream + size;
    uint32_t modeCount = 0, colourCount = 0, indexSize = 0, copyCount = 0;
    // The stream starts with four counts: blocks, colours, index bytes and copy records.
    if (!ReadVarint<0>(p, end, modeCount) || !ReadVarint<0>(p, end, colourCount) || !ReadVarint<0>(p, end, indexSize) ||
        !ReadVarint<0>(p, end, copyCount))
        return false;
    // The parts must fill the rest exactly: one byte per mode, 3 per colour, indexSize bytes, and
    // 4 per copy record. The sum is 64-bit, so it cannot wrap.
    if (uint64_t(modeCount) + 3 * uint64_t(colourCount) + indexSize + 4 * uint64_t(copyCount) != uint64_t(end - p))
        return false;
    // Example: 20×10 gives 3×2 blocks and so 6 modes. The right column of blocks is 4 wide and the
    // bottom row 2 high.
    const int blocksX = (image.width + 7) / 8;
    const int blocksY = (image.height + 7) / 8;
    if (modeCount != uint64_t(blocksX) * blocksY) return false;
    // Four bytes per widened colour, plus up to 3 bytes of padding for the rounding below.
    if (4 * uint64_t(colourCount) + 3 > listRoom) return false;

    const uint8_t* modes = p;
    const uint8_t* table = modes + modeCount;
    const uint8_t* index = table + 3 * size_t(colourCount);
    const uint8_t* copies = index + indexSize;
    // listArea lies listOffset bytes into the scratch. This rounds the list up to the next
    // multiple of 4 from the scratch start. Example: listOffset 10 rounds to 12, so list is
    // listArea + 2.
    uint8_t* list = listArea + ((listOffset + 3) & ~size_t(3)) - listOffset;
    UnpackColours(table, colourCount, list);

    // The index stream ends where the copy records begin, and the copy records end at the stream's
    // end.
    BlockDecoder decoder(image, list, colourCount, index, copies, copies, end);
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            const Block b{8 * bx, 8 * by, std::min(8, image.width - 8 * bx), std::min(8, image.height - 8 * by)};
            if (!decoder.Decode(*modes++, b)) return false;
        }
    }
    return decoder.AllConsumed();
}

}  // namespace

bool ReadKqeHeader(const uint8_t* first, const uint8_t* last, TKqeInfo& info) noexcept {
    // The header is read as signed, so a dword above INT32_MAX turns negative and CheckKqeSizes
    // refuses it.
    if (last - first < ptrdiff_t(kHeaderSize) || std::memcmp(first, kMagic, 4) != 0) return false;
    info.Tag = Dword(first + 4);
    info.Width = int32_t(Dword(first + 12));
    info.Height = int32_t(Dword(first + 16));
    info.ScratchSize = Dword(first + 20);
    return true;
}

bool CheckKqeSizes(const TKqeInfo& info) noexcept {
    // The product is 64-bit, so sides near the limit cannot overflow it.
    return info.Width >= 0 && info.Width <= kMaxImageSide && info.Height >= 0 && info.Height <= kMaxImageSide &&
           int64_t(info.Width) * info.Height <= kMaxImagePixels && info.ScratchSize <= kMaxKqeScratch;
}

bool DecodeKqeImage(const uint8_t* first, const uint8_t* last, const TKqeTarget& target, uint8_t* scratchFirst,
                    uint8_t* scratchLast) noexcept {
    TKqeInfo info;
    if (!ReadKqeHeader(first, last, info) || !CheckKqeSizes(info)) return false;
    // The target must match the header's size exactly.
    if (target.Width != info.Width || target.Height != info.Height) return false;
    const size_t scratchSize = size_t(scratchLast - scratchFirst);
    // ScratchSize is only a lower bound on the caller's memory; each use below checks its own room
    // as well.
    if (scratchSize < info.ScratchSize || target.Format != kKqeFormatArgb32) return false;
    // An empty picture succeeds before the bytes at 24 and 25 are checked, and nothing is written.
    if (info.Width == 0 || info.Height == 0) return true;
    if (first[24] != 1 || first[25] != 32) return false;
    const uint8_t flags = first[26];
    const uint32_t constColour = Dword(first + 28);

    Image image{target.Pixels, target.Pitch, info.Width, info.Height, nullptr, 0};
    // When both are constant, every pixel is constColour, alpha byte included, and no section is
    // read.
    if ((flags & (kConstAlpha | kConstColor)) == (kConstAlpha | kConstColor)) {
        for (int y = 0; y < image.height; ++y) std::fill_n(image.Row(y), image.width, constColour);
        return true;
    }

    // Sections begin 12 bytes plus the dword at 8 into the file. The sum is 64-bit, so it cannot
    // wrap.
    const uint64_t sectionsStart = 12 + uint64_t(Dword(first + 8));
    if (sectionsStart > uint64_t(last - first)) return false;
    const uint8_t* p = first + sectionsStart;
    const size_t width = size_t(info.Width);
    const size_t planeSize = width * size_t(info.Height);

    // The alpha plane, and how much of the scratch's start it takes.
    size_t planeArea = 0;
    // Constant alpha needs only one row: width bytes of constColour's top byte, read for every row
    // through alphaPitch 0.
    if (flags & kConstAlpha) {
        if (width > scratchSize) return false;
        std::memset(scratchFirst, int(constColour >> 24), width);
        image.alpha = scratchFirst;
        planeArea = width;
    } else {
        const uint8_t* payload = nullptr;
        size_t size = 0;
        if (!ReadSection(p, last, payload, size)) return false;
        image.alphaPitch = ptrdiff_t(width);
        // Raw and not packed: the plane is used in place in the file and takes no scratch.
        if ((flags & kRawAlpha) && !(flags & kPackedAlpha)) {
            if (size != planeSize) return false;
            image.alpha = payload;
        } else {
            if (planeSize > scratchSize) return false;
            image.alpha = scratchFirst;
            planeArea = planeSize;
            size_t unpacked = 0;
            // Raw and packed: LZ4 unpacks straight into the plane, which must come out whole.
            if (flags & kRawAlpha) {
                if (!Unpack(payload, size, scratchFirst, planeSize, unpacked) || unpacked != planeSize) return false;
            } else {
                // Packed run codes are unpacked just past the plane and then expanded into it.
                // That space is later reused for the colour stream.
                if (flags & kPackedAlpha) {
                    uint8_t* out = scratchFirst + planeSize;
                    if (!Unpack(payload, size, out, scratchSize - planeSize, unpacked)) return false;
                    payload = out;
                    size = unpacked;
                }
                if (!ExpandAlphaRuns(payload, payload + size, scratchFirst, planeSize)) return false;
            }
        }
    }

    // Constant colour: its low three bytes are combined with each pixel's plane alpha, and no
    // block stream is read.
    if (flags & kConstColor) {
        const uint32_t colour = constColour & 0xFFFFFF;
        for (int y = 0; y < image.height; ++y) {
            uint32_t* out = image.Row(y);
            const uint8_t* alpha = image.AlphaRow(y);
            for (size_t x = 0; x < width; ++x) out[x] = colour | uint32_t(alpha[x]) << 24;
        }
        return true;
    }

    const uint8_t* stream = nullptr;
    size_t size = 0;
    if (!ReadSection(p, last, stream, size)) return false;
    // Free scratch starts after the plane, and also after the unpacked stream when there is one.
    // The colour list goes there.
    size_t listOffset = planeArea;
    if (flags & kPackedColor) {
        uint8_t* out = scratchFirst + planeArea;
        size_t unpacked = 0;
        if (!Unpack(stream, size, out, scratchSize - planeArea, unpacked)) return false;
        stream = out;
        size = unpacked;
        listOffset += unpacked;
    }
    return DecodeBlocks(image, stream, size, scratchFirst + listOffset, scratchSize - listOffset, listOffset);
}

}  // namespace morvek
