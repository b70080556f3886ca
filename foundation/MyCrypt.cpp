/*
 * Offers an upper-case hexadecimal codec and a byte stream cipher. MakeCryptKey mixes the key text
 * with its length into an even-length prepared key. KeyWords turns that into 16-bit words, and
 * Crypt runs the stream over them. Each output byte is the high byte of the current word XOR the
 * input byte, and the next word is derived from the cipher byte. That way EncryptBuffer and
 * DecryptBuffer, which differ only in which side is the cipher text, derive the same stream.
 */
#include "foundation/MyCrypt.h"

#include <array>
#include <vector>

#include "foundation/MyCryptConstants.h"

namespace morvek {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEF";

// Maps '0'-'9' to 0-9 and letters of either case to 10-35; every other byte stays 0.
constexpr std::array<uint8_t, 256> kHexValues = [] {
    std::array<uint8_t, 256> values{};
    for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'Z'; ++c) values[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'z'; ++c) values[c] = static_cast<uint8_t>(c - 'a' + 10);
    return values;
}();

// The key-stream words of a key: w[i] = k[2i] * 256 + k[2i+1], and one more word, 0.
std::vector<uint16_t> KeyWords(std::string_view key) {
    const std::string prepared = MakeCryptKey(key);
    // The prepared key always has even length, so it gives exactly size / 2 words, plus one
    // trailing slot.
    std::vector<uint16_t> words(prepared.size() / 2 + 1, 0);
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        words[i] = static_cast<uint16_t>(static_cast<uint8_t>(prepared[2 * i]) << 8 |
                                         static_cast<uint8_t>(prepared[2 * i + 1]));
    }
    return words;
}

// Runs the stream over count bytes; `decrypt` says whether input or output is the cipher text.
void Crypt(const uint8_t* input, size_t count, std::string_view key, uint8_t* output, bool decrypt) {
    std::vector<uint16_t> words = KeyWords(key);
    // For key "1A2B3C4D" the prepared key has 10 bytes, so n = 5 and i runs 1, 2, 3, 4, 0, 1, ...
    const size_t n = words.size() - 1;
    for (size_t j = 0; j < count; ++j) {
        const size_t i = (j + 1) % n;
        const uint8_t in = input[j];
        output[j] = static_cast<uint8_t>((words[i] >> 8) ^ in);
        // Both directions feed the cipher byte into the update, which keeps their key streams
        // identical.
        const uint8_t cipher = decrypt ? in : output[j];
        // The sum and product are computed in int and cut to 16 bits, i.e. taken modulo 65536.
        words[i + 1] = static_cast<uint16_t>((words[i] + cipher) * mycrypt::kStreamMultiplier + mycrypt::kStreamAddend);
    }
}

}  // namespace

std::string BufToHex(const void* bytes, size_t count) {
    const auto* data = static_cast<const uint8_t*>(bytes);
    std::string hex;
    hex.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The high nibble comes first, using the upper-case digits.
        hex.push_back(kDigits[data[i] >> 4]);
        hex.push_back(kDigits[data[i] & 0x0F]);
    }
    return hex;
}

std::string StrToHex(std::string_view text) { return BufToHex(text.data(), text.size()); }

size_t HexToBuf(std::string_view hex, uint8_t* buffer) {
    // A trailing odd character is dropped by the integer division.
    const size_t count = hex.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        buffer[i] = static_cast<uint8_t>(kHexValues[static_cast<uint8_t>(hex[2 * i])] * 16 +
                                         kHexValues[static_cast<uint8_t>(hex[2 * i + 1])]);
    }
    return count;
}

std::string HexToStr(std::string_view hex) {
    std::string text(hex.size() / 2, '\0');
    HexToBuf(hex, reinterpret_cast<uint8_t*>(text.data()));
    return text;
}

std::string MakeCryptKey(std::string_view key) {
    // "1A2B3C4D" becomes "1A2B3C4D8", nine bytes, then padded to ten; the empty key becomes "0 ".
    std::string s = std::string(key) + std::to_string(key.size());
    if (s.size() % 2 != 0) s.push_back(' ');
    const size_t length = s.size();
    auto* b = reinterpret_cast<uint8_t*>(s.data());
    // Each byte position is visited four times; each step rewrites b[p] and the byte at t, chosen
    // by b[p]'s old value. When t equals p the second write wins.
    for (size_t round = 0; round < 4 * length; ++round) {
        const size_t p = round % length;
        // Saved first because b[p] is overwritten before b[t] is computed from it.
        const uint8_t a = b[p];
        const size_t t = a % length;
        b[p] = static_cast<uint8_t>(mycrypt::kKeyMinuend - (b[t] ^ mycrypt::kKeyMask1));
        b[t] = static_cast<uint8_t>((a ^ mycrypt::kKeyMask2) - mycrypt::kKeySubtrahend);
    }
    return s;
}

void DecryptBuffer(const uint8_t* cipher, size_t count, std::string_view key, uint8_t* plain) {
    Crypt(cipher, count, key, plain, true);
}

void EncryptBuffer(const uint8_t* plain, size_t count, std::string_view key, uint8_t* cipher) {
    Crypt(plain, count, key, cipher, false);
}

std::string DecryptString(std::string_view cipher, std::string_view key) {
    std::string plain(cipher.size(), '\0');
    DecryptBuffer(reinterpret_cast<const uint8_t*>(cipher.data()), cipher.size(), key,
                  reinterpret_cast<uint8_t*>(plain.data()));
    return plain;
}

std::string EncryptString(std::string_view plain, std::string_view key) {
    std::string cipher(plain.size(), '\0');
    EncryptBuffer(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), key,
                  reinterpret_cast<uint8_t*>(cipher.data()));
    return cipher;
}

}  // namespace morvek
