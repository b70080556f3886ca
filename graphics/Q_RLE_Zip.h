#pragma once

#include <cstdint>

#include "graphics/Q_LZMA.h"
#include "graphics/Q_RLE_Base.h"

namespace morvek {

// The LZMA-packed body of a "0c" file, from the input's position: unpacked size, packed size and
// the packed bytes. Gives the unpacked bytes (a "0a" body) and their count.
TLzmaBlock UnpackRleZipBody(TInPutIntf& input, int64_t& unpackedSize);

}  // namespace morvek
