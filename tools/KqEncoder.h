#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Test-only writer of .kq pictures, so that tests and benchmarks can round-trip whole pictures.
namespace morvek {

struct KqOptions {
    std::string Magic = "KQ";  // "KQ" or "QR"
    char Kind = 'a';           // 'a' plain, 'd' node types packed, 'c' LZMA-packed plain body
    // LZMA properties for kind 'c'.
    int Lc = 3;
    int Lp = 0;
    int Pb = 2;
    uint32_t DictSize = 1 << 20;
};

// The 5-byte properties prefix (lc, lp, pb, dictionary size) followed by the range-coded stream,
// without an end mark unless asked for.
std::vector<uint8_t> LzmaPack(const std::vector<uint8_t>& bytes, int lc, int lp, int pb, uint32_t dictSize,
                              bool endMark = false);

// Codes width x height ARGB pixels (top-down rows, no padding): one-colour blocks as single-colour
// nodes, blocks of up to 16 colours as 4-bit nodes, others as direct colours; the grid's pixels
// beyond the picture are 0.
std::vector<uint8_t> EncodeKq(const uint32_t* pixels, int width, int height, const KqOptions& options = {});

}  // namespace morvek
