#pragma once

#include <cstdint>

namespace morvek::platform {

enum class SeekOrigin { Begin, Current, End };

// A byte stream in the class library's shape: Read gives the bytes read, 0 or -1 at the end.
class Stream {
public:
    virtual ~Stream() = default;
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetSize(int64_t newSize) = 0;
};

}  // namespace morvek::platform
