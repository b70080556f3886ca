/*
 * Writes .kqe pictures for tests. EncodeKqe takes the alpha plane from the pixels' top bytes and
 * chooses a constant, raw or run-length alpha. BlockEncoder then codes the colour in 8x8 blocks
 * into KqeBlocks as a mode byte per block, a growing colour list and packed indices.
 * KqeFile::SetBlocks turns the block stream into the colour payload, and Build writes the header
 * and the alpha and colour sections. Build leaves out a section when its constant flag is set and
 * LZ4-packs it when its packed flag is set. PutKqeVarint supplies the variable-length integers of
 * both streams.
 */
#include "tools/KqeEncoder.h"

#include <lz4.h>

#include <algorithm>
#include <stdexcept>

namespace morvek {
namespace {

void PutDword(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Packed body: the unpacked size as four little-endian bytes (a 1000-byte payload gives e8 03 00
// 00), then the LZ4 block trimmed to its real length; a result of 0 or less throws.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> body(4 + size_t(LZ4_compressBound(int(payload.size()))));
    for (int i = 0; i < 4; ++i) body[size_t(i)] = uint8_t(payload.size() >> (8 * i));
    const int size =
        LZ4_compress_default(reinterpret_cast<const char*>(payload.data()), reinterpret_cast<char*>(body.data() + 4),
                             int(payload.size()), int(body.size() - 4));
    if (size <= 0) throw std::runtime_error("LZ4 compression failed");
    body.resize(4 + size_t(size));
    return body;
}

// The length written is that of the body after packing, so a reader can skip the section without
// unpacking it.
void PutSection(std::vector<uint8_t>& out, const std::vector<uint8_t>& payload, bool packed) {
    const std::vector<uint8_t> body = packed ? Packed(payload) : payload;
    PutDword(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Example: plane 0,0,7,9,9,200,200,200,255 gives zeros length 2, copy length 3 with literals 7 9
// 9, repeat length 3 with literal 200, and full length 1. Runs of 0 or 255 never need a literal,
// and other values only become a repeat from 3 equal bytes up. Shorter runs wait in pending until
// a run control or the end flushes them as one copy control.
KqeAlphaRuns EncodeAlphaRuns(const std::vector<uint8_t>& plane) {
    KqeAlphaRuns runs;
    std::vector<uint8_t> pending;
    auto flush = [&] {
        if (pending.empty()) return;
        runs.Run(3, uint32_t(pending.size()));
        runs.Literals.insert(runs.Literals.end(), pending.begin(), pending.end());
        pending.clear();
    };
    for (size_t i = 0; i < plane.size();) {
        const uint8_t value = plane[i];
        size_t n = 1;
        while (i + n < plane.size() && plane[i + n] == value) ++n;
        if (value == 0 || value == 255 || n >= 3) {
            flush();
            runs.Run(value == 0 ? 0 : value == 255 ? 1 : 2, uint32_t(n));
            if (value != 0 && value != 255) runs.Literals.push_back(value);
        } else {
            pending.insert(pending.end(), n, value);
        }
        i += n;
    }
    flush();
    return runs;
}

// Bits per index for a palette block: 2 colours give 1 bit, 3 to 4 give 2, 5 to 8 give 3, 9 to 16
// give 4.
int IndexBits(size_t colours) { return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 8 ? 3 : 4; }

// Chooses and writes the mode of each block.
class BlockEncoder {
public:
    // Holds a reference to plane, which must outlive the encoder. A pitch of 0 makes every row
    // read the plane's first row, which is how a constant alpha is given as one row.
    BlockEncoder(const uint32_t* pixels, int width, const std::vector<uint8_t>& plane, size_t planePitch)
        : pixels_(pixels), width_(width), plane_(plane), planePitch_(planePitch) {}

    // Colours lose their alpha byte. Only full 8-wide blocks with one alpha value throughout get
    // the block-alpha modes, so narrower edge blocks always use the other variant. Counting stops
    // at 17 distinct colours, enough to pick Raw.
    void Encode(int x, int y, int w, int h) {
        std::vector<uint32_t> colours;
        bool uniformAlpha = true;
        const uint8_t topLeftAlpha = plane_[size_t(y) * planePitch_ + x];
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                colours.push_back(pixels_[size_t(y + r) * width_ + x + c] & 0xFFFFFF);
                uniformAlpha = uniformAlpha && plane_[size_t(y + r) * planePitch_ + x + c] == topLeftAlpha;
            }
        }
        const bool blockAlpha = w == 8 && uniformAlpha;
        std::vector<uint32_t> distinct;
        for (uint32_t c : colours) {
            if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
            if (distinct.size() > 16) break;
        }
        if (distinct.size() == 1)
            Solid(distinct[0], blockAlpha);
        else if (distinct.size() <= 16)
            Palette(colours, distinct, blockAlpha);
        else
            Raw(colours, blockAlpha);
    }

    const KqeBlocks& Blocks() const { return blocks_; }

private:
    // Looks back up to 15 entries from the end of the colour list: a match 3 from the end gives
    // mode 0x23 with block alpha or 0x33 without. A low nibble of 0 means a new colour is
    // appended.
    void Solid(uint32_t colour, bool blockAlpha) {
        const uint8_t base = blockAlpha ? 0x20 : 0x30;
        const size_t n = blocks_.Colours.size();
        for (size_t back = 1; back <= std::min<size_t>(15, n); ++back) {
            if (blocks_.Colours[n - back] == colour) {
                blocks_.Modes.push_back(uint8_t(base | back));
                return;
            }
        }
        blocks_.Modes.push_back(base);
        blocks_.Colours.push_back(colour);
    }

    // Example: 3 colours give k 2 and a window of 4 entries; with 100 colours listed, starts 32 to
    // 96 are tried and the lowest matching one wins. The distance written, list size minus start,
    // therefore ranges from the window size up to 64 more than that.
    void Palette(const std::vector<uint32_t>& colours, const std::vector<uint32_t>& distinct, bool blockAlpha) {
        const int k = IndexBits(distinct.size());
        const size_t entries = size_t(1) << k;
        const std::vector<uint32_t>& list = blocks_.Colours;
        // An earlier window of the colour list that holds every colour of the block.
        const size_t lowest = list.size() > 64 + entries ? list.size() - 64 - entries : 0;
        for (size_t start = lowest; start + entries <= list.size(); ++start) {
            const auto window = list.begin() + ptrdiff_t(start);
            const auto inWindow = [&](uint32_t c) {
                return std::find(window, window + ptrdiff_t(entries), c) != window + ptrdiff_t(entries);
            };
            if (!std::all_of(distinct.begin(), distinct.end(), inWindow)) continue;
            blocks_.Modes.push_back(uint8_t((blockAlpha ? 0x40 : 0x50) | (k - 1)));
            PutKqeVarint(blocks_.Index, uint32_t(list.size() - start));
            PutIndices(colours, window, window + ptrdiff_t(entries), k);
            return;
        }
        // No window fits: the low nibble holds the colour count minus 1 and the colours are
        // appended. The indices still take k bits each, although only the distinct colours are
        // added.
        blocks_.Modes.push_back(uint8_t((blockAlpha ? 0x00 : 0x10) | (distinct.size() - 1)));
        const size_t start = list.size();
        blocks_.Colours.insert(blocks_.Colours.end(), distinct.begin(), distinct.end());
        // The iterator is taken after the insert, because the insert may reallocate the list.
        const auto window = blocks_.Colours.begin() + ptrdiff_t(start);
        PutIndices(colours, window, blocks_.Colours.end(), k);
    }

    // Each pixel's position within the window becomes its index; KqeBlocks::PutIndices pads the
    // last byte, so every block's indices start on a byte boundary.
    void PutIndices(const std::vector<uint32_t>& colours, std::vector<uint32_t>::const_iterator first,
                    std::vector<uint32_t>::const_iterator last, int k) {
        std::vector<uint8_t> indices;
        for (uint32_t c : colours) indices.push_back(uint8_t(std::find(first, last, c) - first));
        blocks_.PutIndices(indices, k);
    }

    // Every pixel's colour is appended in row order, w x h entries, with no index data.
    void Raw(const std::vector<uint32_t>& colours, bool blockAlpha) {
        blocks_.Modes.push_back(blockAlpha ? 0x71 : 0x70);
        blocks_.Colours.insert(blocks_.Colours.end(), colours.begin(), colours.end());
    }

    const uint32_t* pixels_;
    int width_;
    const std::vector<uint8_t>& plane_;
    size_t planePitch_;
    KqeBlocks blocks_;
};

}  // namespace

// firstBits is 7 without reserved bits and 5 with 2. The first byte carries topBits in the
// reserved top bits, a continuation bit just below them, and the value's highest group; later
// 7-bit groups set 0x80 on all but the last. Example: 300 with no reserved bits gives 82 2C.
// Run(3, 10) stores 9 as the single byte 0xC9.
void PutKqeVarint(std::vector<uint8_t>& out, uint32_t value, int reservedBits, unsigned topBits) {
    const int firstBits = 7 - reservedBits;
    int groups = 0;  // 7-bit groups after the first byte
    while (groups < 5 && (uint64_t(value) >> (7 * groups)) >= (uint64_t(1) << firstBits)) ++groups;
    const uint8_t top = uint8_t(topBits << firstBits << 1);
    const uint8_t more = groups > 0 ? uint8_t(1u << firstBits) : 0;
    out.push_back(uint8_t(top | more | (uint64_t(value) >> (7 * groups))));
    for (int g = groups - 1; g >= 0; --g) out.push_back(uint8_t(((value >> (7 * g)) & 0x7F) | (g > 0 ? 0x80 : 0)));
}

// Stores length minus 1, so a run of 1 is coded as 0.
void KqeAlphaRuns::Run(unsigned operation, uint32_t length) { PutKqeVarint(Controls, length - 1, 2, operation); }

// The leading count is the byte length of Controls, which tells the reader where the literals
// begin.
std::vector<uint8_t> KqeAlphaRuns::Payload() const {
    std::vector<uint8_t> out;
    PutKqeVarint(out, uint32_t(Controls.size()));
    out.insert(out.end(), Controls.begin(), Controls.end());
    out.insert(out.end(), Literals.begin(), Literals.end());
    return out;
}

// Least significant bit first: k 2 with indices 1,2,3,0 gives the byte 0x39. A trailing partial
// byte is always written, so 3 one-bit indices still take a byte.
void KqeBlocks::PutIndices(const std::vector<uint8_t>& indices, int k) {
    uint32_t bits = 0;
    int have = 0;
    for (uint8_t i : indices) {
        bits |= uint32_t(i) << have;
        have += k;
        for (; have >= 8; have -= 8, bits >>= 8) Index.push_back(uint8_t(bits));
    }
    if (have > 0) Index.push_back(uint8_t(bits));
}

// Four counts come first, then the parts in the same order. Colours take three bytes, lowest
// first: 0x00RRGGBB is written BB GG RR. BlockEncoder never fills Copies; only a hand-built stream
// has copy entries.
std::vector<uint8_t> KqeBlocks::Payload() const {
    std::vector<uint8_t> out;
    PutKqeVarint(out, uint32_t(Modes.size()));
    PutKqeVarint(out, uint32_t(Colours.size()));
    PutKqeVarint(out, uint32_t(Index.size()));
    PutKqeVarint(out, uint32_t(Copies.size()));
    out.insert(out.end(), Modes.begin(), Modes.end());
    for (uint32_t c : Colours) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
    }
    out.insert(out.end(), Index.begin(), Index.end());
    for (const CopyEntry& e : Copies) {
        for (uint16_t v : {e.X, e.Y}) {
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
    }
    return out;
}

// ColourCount is kept for LayoutScratchSize, so SetBlocks has to run before Build when the scratch
// size comes from the layout.
void KqeFile::SetBlocks(const KqeBlocks& blocks) {
    Colour = blocks.Payload();
    ColourCount = uint32_t(blocks.Colours.size());
}

// The plane area is one row for a constant alpha, none for an unpacked raw alpha, and otherwise
// width x height. Example: 16x8 with unpacked run-length alpha and an unpacked colour section of
// 10 colours needs max(128, 128 + 40 + 3) = 171. A packed section adds its unpacked payload size.
uint32_t KqeFile::LayoutScratchSize() const {
    const bool constAlpha = Flags & 0x01, constColour = Flags & 0x02, packedAlpha = Flags & 0x04,
               packedColour = Flags & 0x08, rawAlpha = Flags & 0x10;
    if (constAlpha && constColour) return 0;
    const uint64_t planeArea = constAlpha                 ? uint64_t(Width)
                               : rawAlpha && !packedAlpha ? 0
                                                          : uint64_t(Width) * uint64_t(Height);
    const uint64_t alphaNeed = planeArea + (!constAlpha && packedAlpha && !rawAlpha ? Alpha.size() : 0);
    if (constColour) return uint32_t(alphaNeed);
    const uint64_t colourNeed = planeArea + (packedColour ? Colour.size() : 0) + 4 * uint64_t(ColourCount) + 3;
    return uint32_t(std::max(alphaNeed, colourNeed));
}

// Header after the signature: Tag, 20, width, height, scratch size, the bytes Planes, Bits, Flags
// and 0, and ConstColor. The alpha section follows unless flag 0x01 is set, and the colour section
// unless 0x02 is set.
std::vector<uint8_t> KqeFile::Build() const {
    std::vector<uint8_t> out = {0x46, 0x52, 0x47, 0x0E};
    PutDword(out, Tag);
    PutDword(out, 20);
    PutDword(out, uint32_t(Width));
    PutDword(out, uint32_t(Height));
    PutDword(out, ScratchSize >= 0 ? uint32_t(ScratchSize) : LayoutScratchSize());
    out.insert(out.end(), {Planes, Bits, Flags, 0});
    PutDword(out, ConstColor);
    if (!(Flags & 0x01)) PutSection(out, Alpha, Flags & 0x04);
    if (!(Flags & 0x02)) PutSection(out, Colour, Flags & 0x08);
    return out;
}

std::vector<uint8_t> EncodeKqe(const uint32_t* pixels, int width, int height, const KqeOptions& options) {
    KqeFile file;
    file.Width = width;
    file.Height = height;
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint8_t> plane(count);
    for (size_t i = 0; i < count; ++i) plane[i] = uint8_t(pixels[i] >> 24);
    // An empty picture counts as uniform, so Auto gives Constant and ConstColor stays 0.
    const bool uniform = std::all_of(plane.begin(), plane.end(), [&](uint8_t a) { return a == plane[0]; });
    KqeAlphaKind kind = options.Alpha;
    if (kind == KqeAlphaKind::Auto) kind = uniform ? KqeAlphaKind::Constant : KqeAlphaKind::Runs;
    // Only an explicit Constant request can reach this throw, since Auto already chose Runs for a
    // non-uniform plane.
    if (kind == KqeAlphaKind::Constant && !uniform) throw std::invalid_argument("alpha is not constant");

    switch (kind) {
        case KqeAlphaKind::Constant:
            file.Flags |= 0x01;
            // ConstColor carries only the alpha in its top byte; the RGB part is 0.
            file.ConstColor = count ? uint32_t(plane[0]) << 24 : 0;
            break;
        case KqeAlphaKind::Raw:
            file.Flags |= 0x10;
            file.Alpha = plane;
            break;
        default: file.Alpha = EncodeAlphaRuns(plane).Payload(); break;
    }
    // A constant alpha has no section, so PackAlpha is dropped for it.
    if (options.PackAlpha && kind != KqeAlphaKind::Constant) file.Flags |= 0x04;
    if (options.PackColour) file.Flags |= 0x08;

    // The encoder sees the alpha plane exactly as the reader will: one row for a constant alpha.
    const std::vector<uint8_t> readerPlane =
        kind == KqeAlphaKind::Constant ? std::vector<uint8_t>(size_t(width), file.ConstColor >> 24) : plane;
    BlockEncoder encoder(pixels, width, readerPlane, kind == KqeAlphaKind::Constant ? 0 : size_t(width));
    for (int y = 0; y < height; y += 8)
        for (int x = 0; x < width; x += 8) encoder.Encode(x, y, std::min(8, width - x), std::min(8, height - y));
    file.SetBlocks(encoder.Blocks());
    return file.Build();
}

}  // namespace morvek
