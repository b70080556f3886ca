/*
 * Decodes one raw LZMA block. A five-byte header of properties and dictionary size is checked
 * against limits, then the SDK decoder runs once over the rest into a malloc'd buffer the caller
 * owns through TLzmaBlock.
 */
#include "graphics/Q_LZMA.h"

#include <cstdlib>
#include <string>

// The SDK's Types.h defines True, False, Byte, Bool and UInt32: included here only.
#include <lzma/LzmaDec.h>

namespace morvek {
namespace {

constexpr int kPropsBytes = LZMA_PROPS_SIZE;
constexpr uint8_t kMaxPropsByte = 9 * 5 * 5 - 1;  // lc <= 8, lp <= 4, pb <= 4
constexpr uint32_t kMaxDictionary = 0x2000000;

void* Alloc(void*, size_t size) { return std::malloc(size); }
void Free(void*, void* address) { std::free(address); }
ISzAlloc kAlloc = {Alloc, Free};

}  // namespace

ELzmaError::ELzmaError(int code)
    : Exception("lzma: Compressed data is corrupted (" + std::to_string(code) + ")"), code_(code) {}

void FreeLzmaBlock::operator()(uint8_t* block) const { std::free(block); }

TLzmaBlock LzmaDecompressBlock(const uint8_t* packed, int64_t packedSize, int64_t unpackedSize) {
    if (packedSize < kPropsBytes) throw ELzmaError(SZ_ERROR_INPUT_EOF);
    // Bytes 1 to 4 hold the dictionary size, little-endian.
    const uint32_t dictionary =
        packed[1] | uint32_t{packed[2]} << 8 | uint32_t{packed[3]} << 16 | uint32_t{packed[4]} << 24;
    if (packed[0] > kMaxPropsByte || dictionary > kMaxDictionary) throw ELzmaError(SZ_ERROR_UNSUPPORTED);
    // At least one byte is requested, so an unpackedSize of 0 cannot fail as out of memory on a
    // null malloc result.
    TLzmaBlock block(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(unpackedSize > 0 ? unpackedSize : 1))));
    if (!block) throw ELzmaError(SZ_ERROR_MEM);
    SizeT destLen = static_cast<SizeT>(unpackedSize);
    SizeT srcLen = static_cast<SizeT>(packedSize - kPropsBytes);
    ELzmaStatus status;
    // With LZMA_FINISH_ANY the decoder stops once destLen bytes are out, without needing an end
    // marker. destLen comes back as the count actually written, which is checked against
    // unpackedSize below.
    const SRes result = LzmaDecode(block.get(), &destLen, packed + kPropsBytes, &srcLen, packed, kPropsBytes,
                                   LZMA_FINISH_ANY, &status, &kAlloc);
    if (result != SZ_OK) throw ELzmaError(result);
    if (destLen != static_cast<SizeT>(unpackedSize)) throw ELzmaError(SZ_ERROR_DATA);
    return block;
}

}  // namespace morvek
