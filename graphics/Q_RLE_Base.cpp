/*
 * Gives load failures their fixed message and implements the clamped, advancing read of
 * TInPutIntf.
 */
#include "graphics/Q_RLE_Base.h"

#include <algorithm>
#include <cstring>

namespace morvek {

ExceptionLoadFromStream::ExceptionLoadFromStream() : Exception(" 打开*.kq压缩图像文件出错! ") {}

int64_t TInPutIntf::Read(void* buffer, int64_t count) {
    // A negative count reads nothing; a count past the end reads only what is left and returns
    // that.
    const int64_t n = std::clamp<int64_t>(count, 0, left_);
    if (n > 0) std::memcpy(buffer, data_, static_cast<size_t>(n));
    data_ += n;
    left_ -= n;
    return n;
}

}  // namespace morvek
