#pragma once

#include <cstdint>
#include <vector>

// Test-only writer of .kqe pictures: a low-level builder for crafting every mode and every fault, and
// EncodeKqe, which codes a whole picture so that tests and benchmarks can round-trip it.
namespace morvek {

// Appends a variable-length integer whose first byte carries topBits in its reservedBits top bits
// (0 or 2 reserved bits), the most significant 7-bit group first.
void PutKqeVarint(std::vector<uint8_t>& out, uint32_t value, int reservedBits = 0, unsigned topBits = 0);

// The run-length alpha stream: controls (operation 0 zeros, 1 full, 2 repeat a literal, 3 copy
// literals) and the literal bytes they consume.
struct KqeAlphaRuns {
    std::vector<uint8_t> Controls;
    std::vector<uint8_t> Literals;

    // One control of `length` bytes; the literals it consumes are the caller's to add.
    void Run(unsigned operation, uint32_t length);
    // The payload: the control part's length, the controls, the literals.
    std::vector<uint8_t> Payload() const;
};

// The block stream of the colour section, part by part.
struct KqeBlocks {
    struct CopyEntry {
        uint16_t X, Y;
    };
    std::vector<uint8_t> Modes;
    std::vector<uint32_t> Colours;  // 0x00RRGGBB
    std::vector<uint8_t> Index;
    std::vector<CopyEntry> Copies;

    // Packs indices of k bits least significant bit first and appends the whole bytes used.
    void PutIndices(const std::vector<uint8_t>& indices, int k);
    std::vector<uint8_t> Payload() const;
};

// A whole file. Build packs the alpha and colour payloads with LZ4 when Flags bits 2 and 3 ask for it
// and states the scratch size of the reader's layout unless ScratchSize overrides it.
struct KqeFile {
    uint32_t Tag = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Planes = 1;
    uint8_t Bits = 32;
    uint8_t Flags = 0;
    uint32_t ConstColor = 0;
    std::vector<uint8_t> Alpha;   // unpacked: the raw plane or the run-length stream
    std::vector<uint8_t> Colour;  // unpacked block stream
    uint32_t ColourCount = 0;     // colours of the block stream, for the scratch layout
    int64_t ScratchSize = -1;     // -1: from the layout

    void SetBlocks(const KqeBlocks& blocks);
    uint32_t LayoutScratchSize() const;
    std::vector<uint8_t> Build() const;
};

enum class KqeAlphaKind { Auto, Constant, Raw, Runs };

struct KqeOptions {
    KqeAlphaKind Alpha = KqeAlphaKind::Auto;  // Auto: constant when uniform, else run-length
    bool PackAlpha = false;
    bool PackColour = false;
};

// Codes width x height ARGB pixels (top-down rows, no padding), choosing solid, back-referenced,
// palette and raw blocks, and constant, raw or run-length alpha.
std::vector<uint8_t> EncodeKqe(const uint32_t* pixels, int width, int height, const KqeOptions& options = {});

}  // namespace morvek
