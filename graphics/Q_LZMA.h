#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Exception.h"

namespace morvek {

// A corrupt LZMA stream: "lzma: Compressed data is corrupted (code)". Codes: 1 data error (also
// a stream that ends before the stated size), 2 out of memory, 4 unsupported properties (a
// properties byte over 224 or a dictionary over 32 MiB), 6 packed bytes end too early.
class ELzmaError : public Exception {
public:
    explicit ELzmaError(int code);
    int Code() const { return code_; }

private:
    int code_;
};

struct FreeLzmaBlock {
    void operator()(uint8_t* block) const;
};
using TLzmaBlock = std::unique_ptr<uint8_t[], FreeLzmaBlock>;

// Unpacks one properties byte, a 32-bit dictionary size and the range-coded stream to exactly
// unpackedSize bytes; packed bytes the decoder does not need are ignored. On failure nothing is
// kept and ELzmaError is raised. The caller bounds unpackedSize.
TLzmaBlock LzmaDecompressBlock(const uint8_t* packed, int64_t packedSize, int64_t unpackedSize);

}  // namespace morvek
