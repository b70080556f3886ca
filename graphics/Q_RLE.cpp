/*
 * Loads .kq block pictures and names their files. LoadFromStream checks the six-byte header and
 * reads the body into a local TRLEPixelsBuf_Base through ReadBody. The bytes come straight from
 * the stream, or from the block UnpackRleZipBody gives for a "0c" file. ReadBody reads the sizes
 * and palette, then the nodes, either plainly or through ReadPackedNodes, and checks each stored
 * node's palette indices with PaletteCovers. Only after the whole body is read is it moved into
 * the object and the stream moved past what was consumed; DrawTo hands the picture to DrawRLECopy.
 */
#include "graphics/Q_RLE.h"

#include <algorithm>
#include <cstring>

#include "graphics/ImageLimits.h"
#include "graphics/Q_RLE_Blend.h"
#include "graphics/Q_RLE_Zip.h"
#include "platform/DebugOutput.h"

namespace morvek {
namespace {

// Plain bodies store every node as 40 bytes; packed ones first give run-length coded node types
// (see ReadPackedNodes).
enum class BodyKind { Plain, PackedNodes };

// Decodes one 40-byte node: the flag, three reserved bytes, Base as a little-endian word at byte
// 4, then the eight Data words at bytes 8-39. Take raises ExceptionLoadFromStream when fewer than
// 40 bytes remain.
TRLENode ReadNode(TInPutIntf& input) {
    const uint8_t* bytes = input.Take(kRleNodeBytes);
    TRLENode node;
    node.Flag = bytes[0];
    std::copy(bytes + 1, bytes + 4, node.Reserved);
    node.Base = LittleEndian32(bytes + 4);
    for (int i = 0; i < 8; ++i) node.Data[i] = LittleEndian32(bytes + 8 + 4 * i);
    return node;
}

// Whether every palette index the node's pixels use lies inside the palette, in 64 bits (the base
// may be near 2^32).
bool PaletteCovers(const TRLENode& node, size_t paletteSize) {
    const int64_t base = node.Base, size = static_cast<int64_t>(paletteSize);
    // A single-colour node uses palette[Base] when direct, else palette[Base + low nibble of
    // Data[0]].
    if (node.Flag & nfSingleColor) return ((node.Flag & nfDirectColors) ? base : base + (node.Data[0] & 15)) < size;
    // Direct rows 0-6 read 8 colours each from Base, so indices Base..Base + 55 must exist: Base
    // 10 needs at least 66 entries.
    if (node.Flag & nfDirectColors) return base + 55 < size;
    if (base + 15 < size) return true;  // any nibble fits
    uint32_t largest = 0;
    for (uint32_t row : node.Data)
        for (int c = 0; c < kRleBlockSide; ++c) largest = std::max(largest, (row >> (4 * c)) & 15);
    // Only when a nibble could overflow is every one of the 64 scanned for the largest.
    return base + largest < size;
}

void CheckPalette(const TRLENode& node, size_t paletteSize) {
    if (!PaletteCovers(node, paletteSize)) throw ExceptionLoadFromStream();
}

std::vector<TRLENode> ReadPackedNodes(TInPutIntf& input, int32_t count, int32_t blocksPerRow,
                                      const std::vector<TARGBColor32>& palette) {
    // Each code byte packs a run length in its top six bits and a node type in its low two: 0x0D
    // gives three rtSingleColor nodes.
    const int32_t codeCount = input.ReadInt32();
    if (codeCount < 0) throw ExceptionLoadFromStream();
    const uint8_t* codes = input.Take(codeCount);
    std::vector<uint8_t> types;
    for (int32_t i = 0; i < codeCount; ++i) {
        const size_t run = codes[i] >> 2;
        // Checked per code so the runs never push types past count; runs of length zero are
        // accepted.
        if (types.size() + run > static_cast<size_t>(count)) throw ExceptionLoadFromStream();
        types.insert(types.end(), run, codes[i] & 3);
    }
    // The runs must add up to exactly count types.
    if (types.size() != static_cast<size_t>(count)) throw ExceptionLoadFromStream();

    std::vector<TRLENode> nodes(types.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        switch (types[i]) {
            case rtDefult:
                nodes[i] = ReadNode(input);
                CheckPalette(nodes[i], palette.size());
                break;
            case rtSingleColor: {
                TRLENode& node = nodes[i];
                node.Base = input.ReadUInt32();
                if (node.Base >= palette.size()) throw ExceptionLoadFromStream();
                // The colour's top byte is alpha; 0 or 255 sets the matching flag so drawing can
                // skip or copy the block. Data stays zero, so SingleColor adds nibble 0 and reads
                // palette[Base], which was just checked.
                const uint32_t alpha = palette[node.Base] >> 24;
                node.Flag = nfSingleColor | (alpha == 0 ? nfTransparent : alpha == 255 ? nfOpaque : 0);
                break;
            }
            case rtSameX:
                // A copy reads an earlier node that was already checked against the palette; the
                // first node has nothing before it to copy.
                if (i == 0) throw ExceptionLoadFromStream();
                nodes[i] = nodes[i - 1];
                break;
            case rtSameY:
                // A node in the first block row has no node above it.
                if (blocksPerRow == 0 || i < static_cast<size_t>(blocksPerRow)) throw ExceptionLoadFromStream();
                nodes[i] = nodes[i - blocksPerRow];
                break;
        }
    }
    return nodes;
}

// A "0a" or "0d" body into picture, which the caller commits only when everything was read.
void ReadBody(TInPutIntf& input, BodyKind kind, TRLEPixelsBuf_Base& picture) {
    // Body order: Value1, Value2, width, height, palette count, blocks per row and node count,
    // each a little-endian 32-bit word.
    picture.Value1 = input.ReadUInt32();
    picture.Value2 = input.ReadUInt32();
    picture.Width = input.ReadInt32();
    picture.Height = input.ReadInt32();
    const int32_t paletteCount = input.ReadInt32();
    picture.BlocksPerRow = input.ReadInt32();
    const int32_t nodeCount = input.ReadInt32();
    // Limits far above any real picture, checked before anything is allocated.
    if (picture.Width < 0 || picture.Width > kMaxImageSide || picture.Height < 0 || picture.Height > kMaxImageSide ||
        int64_t{picture.Width} * picture.Height > kMaxImagePixels || paletteCount < 0 || picture.BlocksPerRow < 0 ||
        nodeCount < 0 || int64_t{nodeCount} * 64 > kMaxImagePixels || int64_t{paletteCount} * 4 > input.Left())
        throw ExceptionLoadFromStream();

    // Four little-endian bytes per colour; the palette's length against the bytes left was checked
    // above.
    const uint8_t* paletteBytes = input.Take(int64_t{paletteCount} * 4);
    picture.Palette.resize(static_cast<size_t>(paletteCount));
    for (size_t i = 0; i < picture.Palette.size(); ++i) picture.Palette[i] = LittleEndian32(paletteBytes + 4 * i);

    if (kind == BodyKind::PackedNodes) {
        picture.Nodes = ReadPackedNodes(input, nodeCount, picture.BlocksPerRow, picture.Palette);
        return;
    }
    // Plain nodes need 40 bytes each, so a count larger than the bytes left is rejected before the
    // vector is sized.
    if (int64_t{nodeCount} * kRleNodeBytes > input.Left()) throw ExceptionLoadFromStream();
    picture.Nodes.resize(static_cast<size_t>(nodeCount));
    for (TRLENode& node : picture.Nodes) {
        node = ReadNode(input);
        CheckPalette(node, picture.Palette.size());
    }
}

}  // namespace

void TRLEPixelsBuf::LoadFromStream(TGameReadStream& stream) {
    const int64_t start = stream.Position();
    // Reads the stream's bytes from its current position; the stream's own position is moved only
    // at the end.
    TInPutIntf input(stream.PointerAt(start), stream.Size() - start);
    TRLEPixelsBuf_Base loaded;
    char header[6];
    // Six header bytes: "KQ" or "QR", then "06", then the two-letter body kind.
    if (input.Read(header, 6) != 6 || !(std::memcmp(header, "KQ", 2) == 0 || std::memcmp(header, "QR", 2) == 0) ||
        std::memcmp(header + 2, "06", 2) != 0)
        throw ExceptionLoadFromStream();
    const std::string_view kind(header + 4, 2);
    if (kind == "0a" || kind == "0d") {
        ReadBody(input, kind == "0a" ? BodyKind::Plain : BodyKind::PackedNodes, loaded);
    } else if (kind == "0c") {
        int64_t unpackedSize = 0;
        // For "0c" the outer input moves past the packed bytes, while the body is read from the
        // separate unpacked block.
        const TLzmaBlock body = UnpackRleZipBody(input, unpackedSize);
        TInPutIntf unpacked(body.get(), unpackedSize);
        ReadBody(unpacked, BodyKind::Plain, loaded);
    } else {
        // Not an error for the caller: the picture is empty, and the trace tells why.
        platform::DebugOutput("kq picture of unknown kind \"" + std::string(kind) + "\", left empty");
    }
    // Assigned only here, so any throw above leaves the picture unchanged; for an unknown kind
    // loaded is still empty and empties the picture.
    static_cast<TRLEPixelsBuf_Base&>(*this) = std::move(loaded);
    // Left() counts what the outer input did not consume, so the stream ends just past the header
    // and body; with an unknown kind, just past the six header bytes.
    stream.Seek(stream.Size() - input.Left());
}

void TRLEPixelsBuf::DrawTo(const TARGBColor32BufRef& dest, int32_t x, int32_t y) const {
    DrawRLECopy(dest, x, y, *this);
}

std::string RleFileName(std::string_view pictureName) {
    // Only a dot after the last slash or backslash marks an extension: "dir.v/pic" becomes
    // "dir.v/pic.kq".
    const size_t mark = pictureName.find_last_of(".\\/");
    if (mark == std::string_view::npos || pictureName[mark] != '.') return std::string(pictureName) + ".kq";
    std::string extension(pictureName.substr(mark + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The extension is compared lower-cased, so "a.KQ" is returned as it is.
    if (extension == "kq") return std::string(pictureName);
    // "Pic.PNG" becomes "Pic_png.kq".
    return std::string(pictureName.substr(0, mark)) + "_" + extension + ".kq";
}

}  // namespace morvek
