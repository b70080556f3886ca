#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvek {

using Md5Digest = std::array<uint8_t, 16>;
using Md5Words = std::array<uint32_t, 4>;

// The chaining words RFC 1321 starts from.
inline constexpr Md5Words kMd5StandardWords = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// MD5 as RFC 1321 defines it, optionally started from other chaining words.
class Md5 {
public:
    explicit Md5(const Md5Words& initialWords = kMd5StandardWords) : state_(initialWords) {}

    void Update(const void* data, size_t size);
    void Update(std::string_view text) { Update(text.data(), text.size()); }
    // Pads, and returns the four words in little-endian order. The object is spent afterwards.
    Md5Digest Final();

    static Md5Digest Digest(const void* data, size_t size, const Md5Words& initialWords = kMd5StandardWords);
    static Md5Digest Digest(std::string_view text, const Md5Words& initialWords = kMd5StandardWords) {
        return Digest(text.data(), text.size(), initialWords);
    }

private:
    void Transform(const uint8_t* block);

    Md5Words state_;
    uint64_t length_ = 0;  // bytes fed so far
    std::array<uint8_t, 64> buffer_{};
};

}  // namespace morvek
