#include "graphics/Q_RLE_Base.h"

#include <algorithm>
#include <cstring>

namespace morvek {

ExceptionLoadFromStream::ExceptionLoadFromStream() : Exception(" 打开*.kq压缩图像文件出错! ") {}

int64_t TInPutIntf::Read(void* buffer, int64_t count) {
    const int64_t n = std::clamp<int64_t>(count, 0, left_);
    if (n > 0) std::memcpy(buffer, data_, static_cast<size_t>(n));
    data_ += n;
    left_ -= n;
    return n;
}

uint32_t TInPutIntf::ReadUInt32() {
    const uint8_t* b = Take(4);
    return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

const uint8_t* TInPutIntf::Take(int64_t count) {
    if (count < 0 || count > left_) throw ExceptionLoadFromStream();
    const uint8_t* bytes = data_;
    data_ += count;
    left_ -= count;
    return bytes;
}

}  // namespace morvek
