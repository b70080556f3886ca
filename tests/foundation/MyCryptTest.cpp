/*
 * Covers the hex helpers and the EncryptString and DecryptString pair. It checks fixed vectors
 * from MyCryptConstants for prepared keys and ciphers, random round trips over many key and text
 * lengths, and the repeating exclusive-or streams that very short keys produce.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "foundation/MyCrypt.h"
#include "foundation/MyCryptConstants.h"

namespace morvek {
namespace {

TEST(MyCrypt, HexCodec) {
    // StrToHex writes two uppercase digits per byte, zero bytes included.
    EXPECT_EQ(StrToHex(std::string("\x4A\x00\xFF"
                                   "a",
                                   4)),
              "4A00FF61");
    EXPECT_EQ(StrToHex(""), "");
    EXPECT_EQ(HexToStr("4a"), "\x4A");
    EXPECT_EQ(HexToStr("4A"), "\x4A");
    // HexToStr reads either case, drops a lone last digit, and does not reject characters outside
    // the hex digits.
    EXPECT_EQ(HexToStr("4"), "");
    EXPECT_EQ(HexToStr("4A6"), "\x4A");
    EXPECT_EQ(HexToStr("zz"), "\x53");  // (35 * 16 + 35) mod 256
    EXPECT_EQ(HexToStr("!?"), std::string(1, '\0'));
    uint8_t buffer[2] = {};
    // HexToBuf returns the number of bytes it stored.
    EXPECT_EQ(HexToBuf("0aFf", buffer), 2u);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0xFF);
}

TEST(MyCrypt, GoldenVectors) {
    for (const auto& v : mycrypt::kKeyVectors) EXPECT_EQ(StrToHex(MakeCryptKey(v.key)), v.preparedHex) << v.key;
    for (const auto& v : mycrypt::kCipherVectors) {
        EXPECT_EQ(StrToHex(EncryptString(v.plain, v.key)), v.cipherHex);
        EXPECT_EQ(DecryptString(HexToStr(v.cipherHex), v.key), v.plain);
    }
}

TEST(MyCrypt, RoundTripsAndPrefixes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text;
    for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>(byte(random)));
    // Key lengths run from 0 to 70 and text lengths step by 1 to 7, so empty keys and empty texts
    // are both covered.
    for (size_t keyLength = 0; keyLength <= 70; ++keyLength) {
        std::string key;
        for (size_t i = 0; i < keyLength; ++i) key.push_back(static_cast<char>(byte(random)));
        for (size_t length = 0; length <= 300; length += keyLength % 7 + 1) {
            const std::string plain = text.substr(0, length);
            const std::string cipher = EncryptString(plain, key);
            ASSERT_EQ(DecryptString(cipher, key), plain) << keyLength << " " << length;
            // Decrypting half the cipher gives half the plain text, so the cipher keeps the plain
            // text's length and its leading bytes decrypt without the rest.
            ASSERT_EQ(DecryptString(cipher.substr(0, length / 2), key), plain.substr(0, length / 2));
        }
    }
}

TEST(MyCrypt, ShortKeysHaveVisibleStreams) {
    const std::string plain = "The quick brown fox jumps over the lazy dog, twice over the lazy dog.";
    // The key "" has one stream word that never changes: one exclusive-or value for every byte.
    const std::string empty = EncryptString(plain, "");
    std::set<int> xors;
    // Masking with 0xFF keeps the comparison unsigned where char is signed.
    for (size_t j = 0; j < plain.size(); ++j) xors.insert((plain[j] ^ empty[j]) & 0xFF);
    EXPECT_EQ(xors.size(), 1u);
    EXPECT_EQ(*xors.begin(), static_cast<uint8_t>(MakeCryptKey("")[0]));

    // "ab": the odd bytes all use the first word; byte 0 uses the second.
    const std::string key = MakeCryptKey("ab");
    const std::string cipher = EncryptString(plain, "ab");
    for (size_t j = 1; j < plain.size(); j += 2) EXPECT_EQ((plain[j] ^ cipher[j]) & 0xFF, static_cast<uint8_t>(key[0]));
    EXPECT_EQ((plain[0] ^ cipher[0]) & 0xFF, static_cast<uint8_t>(key[2]));
}

}  // namespace
}  // namespace morvek
