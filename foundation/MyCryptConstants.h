#pragma once

#include <cstdint>
#include <string_view>

// Values the client shares with the platform launcher (and every stand-in for it): the cipher's
// constants, the alphabet of hand-off identifiers, and vectors that pin the cipher down.
namespace morvek::mycrypt {

// Key preparation: two exclusive-or masks, a minuend and a subtrahend (bytes).
inline constexpr uint8_t kKeyMask1 = 0xCB;
inline constexpr uint8_t kKeyMask2 = 0x62;
inline constexpr uint8_t kKeyMinuend = 0x91;
inline constexpr uint8_t kKeySubtrahend = 0x15;
// Key-stream update: word := (word + cipher byte) * multiplier + addend, modulo 65536.
inline constexpr uint16_t kStreamMultiplier = 0x6733;
inline constexpr uint16_t kStreamAddend = 0x8EB4;

// Hand-off identifiers draw from the first 60 characters; the last one is never drawn.
inline constexpr std::string_view kIdAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxy";
inline constexpr int kIdDrawnCharacters = 60;

// Golden vectors, as upper-case hexadecimal.
struct KeyVector {
    std::string_view key;
    std::string_view preparedHex;
};
inline constexpr KeyVector kKeyVectors[] = {{"1A2B3C4D", "0F36180EC558F3E71694"}, {"", "2F0F"}};

struct CipherVector {
    std::string_view plain;
    std::string_view key;
    std::string_view cipherHex;
};
inline constexpr CipherVector kCipherVectors[] = {{"PassWord", "1A2B3C4D", "4860CA1A58A69B4C"}};

}  // namespace morvek::mycrypt
