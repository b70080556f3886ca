#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/Q_Types.h"

namespace morvek {

// Flag bits of a node; several may be set.
inline constexpr uint8_t nfTransparent = 0x02;   // every pixel has alpha 0
inline constexpr uint8_t nfOpaque = 0x04;        // every pixel has alpha 255
inline constexpr uint8_t nfSingleColor = 0x08;   // one colour for the block
inline constexpr uint8_t nfBinaryAlpha = 0x10;   // every alpha is 0 or 255
inline constexpr uint8_t nfDirectColors = 0x20;  // 64 direct colours (with nfSingleColor: palette[B])

// How packed node lists ("0d") give each node.
enum TFileNodeRLEType : uint8_t {
    rtDefult = 0,       // the node follows as 40 bytes
    rtSingleColor = 1,  // a 32-bit palette index follows
    rtSameX = 2,        // a copy of the previous node
    rtSameY = 3,        // a copy of the node one block row up
};

// One 8 x 8 block. Data holds file bytes 8-39 as eight little-endian words: for a 4-bit node,
// word r is row r with pixel c in bits 4c..4c+3; for a direct-colour node, the last row's colours.
struct TRLENode {
    uint8_t Flag = 0;
    uint8_t Reserved[3] = {};
    uint32_t Base = 0;
    uint32_t Data[8] = {};

    bool operator==(const TRLENode&) const = default;
};

inline constexpr int kRleNodeBytes = 40;
inline constexpr int kRleBlockSide = 8;

inline uint32_t LittleEndian32(const uint8_t* b) {
    return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The message of every load failure.
class ExceptionLoadFromStream : public Exception {
public:
    ExceptionLoadFromStream();
};

// A read callback over a memory range: each read gives at most the bytes left and advances.
class TInPutIntf {
public:
    TInPutIntf(const uint8_t* data, int64_t left) : data_(data), left_(left) {}

    int64_t Read(void* buffer, int64_t count);
    int64_t Left() const { return left_; }

    // The count bytes at the position, which moves past them; ExceptionLoadFromStream when fewer remain.
    const uint8_t* Take(int64_t count) {
        if (count < 0 || count > left_) throw ExceptionLoadFromStream();
        const uint8_t* bytes = data_;
        data_ += count;
        left_ -= count;
        return bytes;
    }
    // A little-endian word, else ExceptionLoadFromStream.
    uint32_t ReadUInt32() { return LittleEndian32(Take(4)); }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

private:
    const uint8_t* data_;
    int64_t left_;
};

class TRLEPixelsBuf_Base {
public:
    virtual ~TRLEPixelsBuf_Base() = default;

    // Block rows of the grid; 0 without blocks per row.
    int32_t BlockRows() const { return BlocksPerRow == 0 ? 0 : static_cast<int32_t>(Nodes.size()) / BlocksPerRow; }

    uint32_t Value1 = 0;  // two body values the program does not interpret
    uint32_t Value2 = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TARGBColor32> Palette;
    int32_t BlocksPerRow = 0;
    std::vector<TRLENode> Nodes;
};

}  // namespace morvek
