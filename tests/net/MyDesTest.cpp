/*
 * Tests a stream cipher whose TMyDesKey is a running state: each MyDesEncrypt or MyDesDecrypt call
 * advances it, so sender and receiver stay in step only while both process the same bytes in the
 * same order. The helpers copy the text, cipher it in place and return the copy. The tests pin
 * known outputs, round-trip many lengths, carry state across frames and parse keys from strings
 * and byte lists.
 */
#include "net/MyDes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Exception.h"

namespace morvek {
namespace {

// The key made from the string "alice" is the starting state on both sides.
TMyDesKey Alice() {
    TMyDesKey key;
    MyDesKeyFromString("alice", key);
    return key;
}

// The key is taken by reference because ciphering advances it.
std::string Encrypt(std::string text, TMyDesKey& key) {
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    MyDesEncrypt(bytes, bytes, text.size(), key);
    return text;
}

std::string Decrypt(std::string text, TMyDesKey& key) {
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    MyDesDecrypt(bytes, bytes, text.size(), key);
    return text;
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two lowercase hex digits, high nibble first, to compare against the stored
    // vectors.
    for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

// Vectors made once by tools/reference/vectors.py.
TEST(MyDes, FrozenVectors) {
    // Pins both the key derived from the string and the state left after enciphering one logon
    // frame, so a change to either step shows up.
    EXPECT_EQ(Alice().W, (std::array<uint32_t, 4>{0x76EE8A06u, 0x6A0AE427u, 0xB30C402Au, 0xBF4EBCB4u}));

    TMyDesKey key = Alice();
    const std::string logon = "[ch_Logon]alice\rE10ADC3949BA59ABBE56E057F20F883E\r1.12\rMORVEK\r1A2B3C4D\r14";
    EXPECT_EQ(Hex(Encrypt(logon, key)),
              "603c9495c2657fb792df2ca57412ed1346a50984d6d2c791985fdd50bb94c20c67761916631f9610b569f573c722c24547"
              "1616adf2e7bfdf44c726624b45bb08ff38056a4efbf4e0");
    EXPECT_EQ(key.W, (std::array<uint32_t, 4>{0xCF77BFDBu, 0x20EF01ABu, 0xD3C33303u, 0xAE2BA8D2u}));
}

TEST(MyDes, RoundTripsEveryLengthAndLeavesEqualStates) {
    // Lengths cover empty, short tails and a long buffer; both sides must end in the same state,
    // and an empty buffer leaves the state untouched.
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 17u, 1000u}) {
        std::string plain;
        for (size_t i = 0; i < length; ++i) plain += static_cast<char>(i * 37 + 11);
        TMyDesKey sender = Alice(), receiver = Alice();
        const std::string cipher = Encrypt(plain, sender);
        EXPECT_EQ(Decrypt(cipher, receiver), plain) << length;
        EXPECT_EQ(sender, receiver) << length;
        if (length == 0) {
            EXPECT_EQ(sender, Alice());
        }
    }
}

// Input and output may be separate buffers and give the same bytes as ciphering in place.
TEST(MyDes, SeparateBuffersMatchInPlace) {
    const std::string plain = "abcdefg";
    TMyDesKey a = Alice(), b = Alice();
    std::string out(plain.size(), '\0');
    MyDesEncrypt(reinterpret_cast<const uint8_t*>(plain.data()), reinterpret_cast<uint8_t*>(out.data()), plain.size(),
                 a);
    EXPECT_EQ(out, Encrypt(plain, b));
}

TEST(MyDes, StateCarriesOverBetweenFrames) {
    TMyDesKey sender = Alice();
    const std::string first = Encrypt("[s_One]", sender);
    const std::string second = Encrypt("[s_Two]", sender);

    TMyDesKey carried = Alice();
    EXPECT_EQ(Decrypt(first, carried), "[s_One]");
    EXPECT_EQ(Decrypt(second, carried), "[s_Two]");

    // A fresh state cannot read the second frame, because it lacks the advance left by the first.
    TMyDesKey fresh = Alice();
    EXPECT_NE(Decrypt(second, fresh), "[s_Two]");
}

TEST(MyDes, ConnectionKeyFlow) {
    // The server enciphers the key under the user's state; the client deciphers it back.
    TMyDesKey key;
    MyDesKeyFromByteList("9,200,3,4,5,6,7,8,9,10,11,12,13,14,15,255", key);
    // Bytes gives the key's 16 bytes and FromBytes rebuilds the key from them.
    std::array<uint8_t, 16> challenge = key.Bytes();
    TMyDesKey serverUser = Alice();
    MyDesEncrypt(challenge.data(), challenge.data(), 16, serverUser);
    TMyDesKey clientUser = Alice();
    MyDesDecrypt(challenge.data(), challenge.data(), 16, clientUser);
    EXPECT_EQ(TMyDesKey::FromBytes(challenge), key);
}

TEST(MyDes, ByteList) {
    TMyDesKey key;
    MyDesKeyFromByteList("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", key);
    // Bytes pack little-endian into four 32-bit words: 1, 2, 3, 4 gives 0x04030201.
    EXPECT_EQ(key.W, (std::array<uint32_t, 4>{0x04030201u, 0x08070605u, 0x0C0B0A09u, 0x100F0E0Du}));

    // Values are cut to their low byte (300 is 0x12C and keeps 0x2C, -1 keeps 0xFF), and anything
    // after the sixteenth field is ignored.
    MyDesKeyFromByteList("300,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,x,", key);
    EXPECT_EQ(key.Bytes()[0], 0x2C);
    EXPECT_EQ(key.Bytes()[1], 0xFF);

    const TMyDesKey before = key;
    // Too few fields, an empty field, a space, hex notation or a number too large all throw, and
    // the key keeps its previous value.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "1,,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                            "1, 2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "0x1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                            "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,99999999999"}) {
        EXPECT_THROW(MyDesKeyFromByteList(bad, key), Exception) << bad;
        EXPECT_EQ(key, before) << bad;
    }
}

}  // namespace
}  // namespace morvek
