#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvek {

// The 16-byte state of the connection cipher, read as four little-endian words. Every encipher and
// decipher call advances it, so one connection's state carries over from frame to frame.
struct TMyDesKey {
    std::array<uint32_t, 4> W{};

    static TMyDesKey FromBytes(const std::array<uint8_t, 16>& bytes);
    std::array<uint8_t, 16> Bytes() const;
    // s0..s3: the low bytes of W0..W3 (state bytes 0, 4, 8, 12).
    uint8_t Tap(int i) const { return static_cast<uint8_t>(W[static_cast<size_t>(i)]); }
    bool operator==(const TMyDesKey&) const = default;
};

// word := value + rotl(value xor word, rotate), 32-bit arithmetic.
void MyDesMixWord(uint32_t& word, uint32_t value, unsigned rotate);
// The key-stream step driven by the running value a; a itself is left as it is.
void MyDesStep(uint32_t a, TMyDesKey& state);
// source and destination may be the same buffer.
void MyDesEncrypt(const uint8_t* source, uint8_t* destination, size_t length, TMyDesKey& state);
void MyDesDecrypt(const uint8_t* source, uint8_t* destination, size_t length, TMyDesKey& state);
// The state left by enciphering text + its length byte + 15 zero bytes from I0..I3.
void MyDesKeyFromString(const std::string& text, TMyDesKey& state);
// The first 16 of the ","-separated decimal values as the 16 state bytes, each cut to its low
// byte. A bad or empty value among them, or fewer than 16, throws and leaves the state unchanged.
void MyDesKeyFromByteList(const std::string& text, TMyDesKey& state);

}  // namespace morvek
