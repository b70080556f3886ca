/*
 * Reads a "0c" body's signed unpacked and packed sizes, rejects negatives or an unpacked size
 * above kMaxKqUnpacked, then takes the packed bytes and decompresses them with
 * LzmaDecompressBlock.
 */
#include "graphics/Q_RLE_Zip.h"

#include "graphics/ImageLimits.h"

namespace morvek {

TLzmaBlock UnpackRleZipBody(TInPutIntf& input, int64_t& unpackedSize) {
    const int32_t unpacked = input.ReadInt32();
    const int32_t packed = input.ReadInt32();
    if (unpacked < 0 || unpacked > kMaxKqUnpacked || packed < 0) throw ExceptionLoadFromStream();
    const uint8_t* bytes = input.Take(packed);
    unpackedSize = unpacked;
    return LzmaDecompressBlock(bytes, packed, unpacked);
}

}  // namespace morvek
