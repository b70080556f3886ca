#pragma once

#include <cstdint>

namespace morvek {

// The largest picture any image reader accepts, checked before it allocates: a side of 16384 pixels
// and 2^26 pixels in all (256 MiB of ARGB).
inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;
// The largest working memory a .kqe header may ask for.
inline constexpr uint32_t kMaxKqeScratch = uint32_t{256} << 20;
// The largest unpacked body of an LZMA-packed .kq picture.
inline constexpr int64_t kMaxKqUnpacked = int64_t{64} << 20;

}  // namespace morvek
