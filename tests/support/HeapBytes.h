#pragma once

// The bytes the program holds on the heap right now, as the allocator counts them: AddressSanitizer's
// own count under it, else glibc's (mallinfo2: chunks in use plus mapped ones). Tests compare two
// readings around the work they bound; the figure includes nothing freed.

#include <malloc.h>

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEK_HEAP_BYTES_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MORVEK_HEAP_BYTES_ASAN 1
#endif

#ifdef MORVEK_HEAP_BYTES_ASAN
// The sanitizer runtime's own count (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace morvek::test {

inline int64_t LiveHeapBytes() {
#ifdef MORVEK_HEAP_BYTES_ASAN
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace morvek::test
