/*
 * Computes MD5 in streaming form. Update collects input in a 64-byte buffer and calls Transform on
 * each full block, which folds the block into the four chaining words. Final appends the 0x80
 * byte, zeros up to 56 bytes modulo 64 and the message length in bits as eight little-endian
 * bytes. It then emits the words little-endian. The starting words come from the constructor, so a
 * digest can start from other words than the standard ones.
 */
#include "foundation/Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace morvek {

namespace {

constexpr std::array<uint32_t, 64> kSines = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Rotation amounts, four per round, picked by round * 4 + i % 4.
constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

uint32_t LoadLittleEndian(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

void Md5::Transform(const uint8_t* block) {
    uint32_t x[16];
    // Words are assembled byte by byte, so the result does not depend on the host's byte order.
    for (int i = 0; i < 16; ++i) x[i] = LoadLittleEndian(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        // The 64 steps form four rounds of 16; each round has its own function and order of
        // message words, e.g. round 1 at i = 16 uses k = (5 * 16 + 1) % 16 = 1.
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        const uint32_t next = b + std::rotl(a + f + kSines[i] + x[k], kShifts[round * 4 + i % 4]);
        // Rotates the four working words so that the new value becomes b.
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::Update(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes already buffered are taken from the length before it grows.
    size_t used = length_ % 64;
    length_ += size;
    while (size > 0) {
        const size_t take = std::min(size, 64 - used);
        std::memcpy(buffer_.data() + used, bytes, take);
        used += take;
        bytes += take;
        size -= take;
        if (used == 64) {
            Transform(buffer_.data());
            used = 0;
        }
    }
}

Md5Digest Md5::Final() {
    // Taken before padding, because each Update below also adds to length_. For 3 bytes: 24 bits;
    // the 0x80 byte makes 4, zeros bring it to 56, and the count to 64, which triggers one
    // Transform.
    const uint64_t bits = length_ * 8;
    const uint8_t one = 0x80;
    Update(&one, 1);
    const uint8_t zero = 0;
    while (length_ % 64 != 56) Update(&zero, 1);
    uint8_t count[8];
    for (int i = 0; i < 8; ++i) count[i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(count, sizeof count);
    Md5Digest digest;
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    return digest;
}

Md5Digest Md5::Digest(const void* data, size_t size, const Md5Words& initialWords) {
    Md5 md5(initialWords);
    md5.Update(data, size);
    return md5.Final();
}

}  // namespace morvek
