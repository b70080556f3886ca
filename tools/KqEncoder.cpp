/*
 * Encodes a picture as a .kq file for tests. CodeBlocks cuts the pixels into an 8x8 grid and turns
 * each block into a node that points into one shared palette. EncodeKq then writes a header of
 * seven little-endian words, the palette and the nodes. Kind 'd' writes the nodes through
 * PutPackedNodes as run-coded node types with only the payloads that can't be inferred. Kind 'c'
 * passes the whole body through LzmaPack. Every kind is preceded by the magic and a version/kind
 * tag.
 */
#include "tools/KqEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

extern "C" {
#include <lzma/LzmaEnc.h>
}

#include "graphics/Q_RLE_Base.h"

namespace morvek {
namespace {

// Little-endian, lowest byte first: 0x11223344 goes out as 44 33 22 11.
void PutUInt32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Adapters that give malloc and free the allocator callback signature LzmaEncode expects; the
// allocator pointer itself is ignored.
void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }

// The three flags are independent and can combine: all alpha 0 gives nfTransparent |
// nfBinaryAlpha, a mix of 0 and 255 gives only nfBinaryAlpha, and any alpha such as 128 clears all
// three.
uint8_t AlphaFlags(const uint32_t* colors, int count) {
    bool allZero = true, allFull = true, binary = true;
    for (int i = 0; i < count; ++i) {
        const uint32_t alpha = colors[i] >> 24;
        allZero &= alpha == 0;
        allFull &= alpha == 255;
        binary &= alpha == 0 || alpha == 255;
    }
    return (allZero ? nfTransparent : 0) | (allFull ? nfOpaque : 0) | (binary ? nfBinaryAlpha : 0);
}

// The flags the loader gives a packed single-colour node, so both kinds hold equal nodes.
uint8_t SingleFlags(uint32_t color) {
    // Unlike AlphaFlags this never sets nfBinaryAlpha, even for alpha 0 or 255; a colour with
    // alpha 128 gets nfSingleColor alone.
    const uint32_t alpha = color >> 24;
    return nfSingleColor | (alpha == 0 ? nfTransparent : alpha == 255 ? nfOpaque : 0);
}

// Node layout: flag byte, the three reserved bytes, Base, then each Data word, all little-endian.
void PutNode(std::vector<uint8_t>& out, const TRLENode& node) {
    out.push_back(node.Flag);
    out.insert(out.end(), node.Reserved, node.Reserved + 3);
    PutUInt32(out, node.Base);
    for (uint32_t word : node.Data) PutUInt32(out, word);
}

// BlocksPerRow is the grid width, so the block above node i is node i - BlocksPerRow; Nodes are in
// row-major block order.
struct Coded {
    int32_t BlocksPerRow = 0;
    std::vector<uint32_t> Palette;
    std::vector<TRLENode> Nodes;
};

// Example: a 10x3 picture gives BlocksPerRow 2 and one block row, so two nodes; the second block
// holds 2 real columns and 62 padding pixels.
Coded CodeBlocks(const uint32_t* pixels, int width, int height) {
    Coded coded;
    coded.BlocksPerRow = (width + 7) / 8;
    const int blockRows = (height + 7) / 8;
    std::map<uint32_t, uint32_t> singles;
    for (int by = 0; by < blockRows; ++by)
        for (int bx = 0; bx < coded.BlocksPerRow; ++bx) {
            uint32_t block[64];
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    const int x = bx * 8 + c, y = by * 8 + r;
                    // Padding pixels are 0, which counts as a colour of its own, so edge blocks
                    // can gain an extra distinct colour.
                    block[r * 8 + c] = (x < width && y < height) ? pixels[y * width + x] : 0;
                }
            // Distinct colours in first-seen order; that order fixes the palette order and the
            // 4-bit indices below.
            std::vector<uint32_t> distinct;
            for (uint32_t color : block)
                if (std::find(distinct.begin(), distinct.end(), color) == distinct.end()) distinct.push_back(color);

            TRLENode node;
            // Base is the palette offset where this node's colours will start, taken before
            // anything is appended.
            node.Base = static_cast<uint32_t>(coded.Palette.size());
            if (distinct.size() == 1) {
                // One palette entry per colour, so that equal blocks give equal nodes.
                node.Flag = SingleFlags(distinct[0]);
                // singles maps a colour to the palette index of its first appearance, so a later
                // block of the same colour appends nothing and reuses that index.
                const auto [entry, added] = singles.emplace(distinct[0], node.Base);
                if (added) coded.Palette.push_back(distinct[0]);
                node.Base = entry->second;
            } else if (distinct.size() <= 16) {
                // Row r of the block becomes Data[r], with column c's palette index in bits
                // 4c..4c+3: index 5 at column 2 adds 0x500.
                node.Flag = AlphaFlags(block, 64);
                coded.Palette.insert(coded.Palette.end(), distinct.begin(), distinct.end());
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c) {
                        const auto index =
                            std::find(distinct.begin(), distinct.end(), block[r * 8 + c]) - distinct.begin();
                        node.Data[r] |= static_cast<uint32_t>(index) << (4 * c);
                    }
            } else {
                // Over 16 colours: rows 0 to 6 (56 pixels) go to the palette starting at Base, and
                // row 7's eight colours are stored directly in Data.
                node.Flag = nfDirectColors | AlphaFlags(block, 64);
                coded.Palette.insert(coded.Palette.end(), block, block + 56);
                std::copy(block + 56, block + 64, node.Data);
            }
            coded.Nodes.push_back(node);
        }
    return coded;
}

// Classifies every node, run-length codes the types, then writes a payload only for nodes the
// reader can't copy.
void PutPackedNodes(std::vector<uint8_t>& out, const Coded& coded) {
    const auto& nodes = coded.Nodes;
    std::vector<uint8_t> types;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The previous node is checked first, so a node equal to both its left and upper
        // neighbours is rtSameX; "previous" is in row-major order, so the first block of a row
        // compares with the last block of the row above.
        if (i > 0 && nodes[i] == nodes[i - 1])
            types.push_back(rtSameX);
        else if (coded.BlocksPerRow > 0 && i >= static_cast<size_t>(coded.BlocksPerRow) &&
                 nodes[i] == nodes[i - coded.BlocksPerRow])
            types.push_back(rtSameY);
        else if (nodes[i].Flag == SingleFlags(coded.Palette[nodes[i].Base]) && nodes[i].Data[0] == 0)
            types.push_back(rtSingleColor);
        else
            types.push_back(rtDefult);
    }
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < types.size();) {
        size_t run = 1;
        while (run < 63 && i + run < types.size() && types[i + run] == types[i]) ++run;
        codes.push_back(static_cast<uint8_t>(run << 2 | types[i]));
        i += run;
    }
    // Code count, then the codes, then payloads in node order: a full node for rtDefult, only the
    // palette index for rtSingleColor, and nothing for rtSameX or rtSameY.
    PutUInt32(out, static_cast<uint32_t>(codes.size()));
    out.insert(out.end(), codes.begin(), codes.end());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (types[i] == rtDefult) PutNode(out, nodes[i]);
        if (types[i] == rtSingleColor) PutUInt32(out, nodes[i].Base);
    }
}

}  // namespace

// The output buffer is the input plus a third plus 256 bytes, plus the properties: 300 bytes get a
// 661-byte buffer. packedSize goes in as the room available and comes back as the bytes written,
// and the buffer is trimmed to that. Any result other than SZ_OK throws.
std::vector<uint8_t> LzmaPack(const std::vector<uint8_t>& bytes, int lc, int lp, int pb, uint32_t dictSize,
                              bool endMark) {
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    props.dictSize = dictSize;
    std::vector<uint8_t> out(LZMA_PROPS_SIZE + bytes.size() + bytes.size() / 3 + 256);
    SizeT packedSize = out.size() - LZMA_PROPS_SIZE;
    SizeT propsSize = LZMA_PROPS_SIZE;
    ISzAlloc alloc = {Alloc, Free};
    if (LzmaEncode(out.data() + LZMA_PROPS_SIZE, &packedSize, bytes.data(), bytes.size(), &props, out.data(),
                   &propsSize, endMark ? 1 : 0, nullptr, &alloc, &alloc) != SZ_OK)
        throw std::runtime_error("LZMA encoding failed");
    out.resize(LZMA_PROPS_SIZE + packedSize);
    return out;
}

// The header after the two zero words is width, height, palette entries, blocks per row and node
// count; the palette colours follow as little-endian words.
std::vector<uint8_t> EncodeKq(const uint32_t* pixels, int width, int height, const KqOptions& options) {
    const Coded coded = CodeBlocks(pixels, width, height);
    std::vector<uint8_t> body;
    PutUInt32(body, 0);
    PutUInt32(body, 0);
    PutUInt32(body, static_cast<uint32_t>(width));
    PutUInt32(body, static_cast<uint32_t>(height));
    PutUInt32(body, static_cast<uint32_t>(coded.Palette.size()));
    PutUInt32(body, static_cast<uint32_t>(coded.BlocksPerRow));
    PutUInt32(body, static_cast<uint32_t>(coded.Nodes.size()));
    for (uint32_t color : coded.Palette) PutUInt32(body, color);
    if (options.Kind == 'd')
        PutPackedNodes(body, coded);
    else
        for (const TRLENode& node : coded.Nodes) PutNode(body, node);

    std::vector<uint8_t> out(options.Magic.begin(), options.Magic.end());
    // Magic "KQ" with kind 'a' starts the file with "KQ060a".
    out.insert(out.end(), {'0', '6', '0', static_cast<uint8_t>(options.Kind)});
    // Kind 'c' stores the unpacked body size and the packed size (including the 5-byte properties)
    // before the packed bytes; the other kinds append the body as is.
    if (options.Kind == 'c') {
        const std::vector<uint8_t> packed = LzmaPack(body, options.Lc, options.Lp, options.Pb, options.DictSize);
        PutUInt32(out, static_cast<uint32_t>(body.size()));
        PutUInt32(out, static_cast<uint32_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

}  // namespace morvek
