// A .cur file read as LoadCursorFile reads one: the whole file's bytes to the reader.

#include <cstdint>
#include <string_view>

#include "platform/Cursors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    morvek::platform::ReadCursorFile(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    return 0;
}
