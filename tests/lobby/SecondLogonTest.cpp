/*
 * Tests MakeSecondLogon, which builds a [ch_Logon] text from the user, a password digest, a
 * version and two further fields, enciphers it under a key derived with the comma-separated
 * challenge, and returns both the cipher text and the key. Deciphered rebuilds the key from the
 * returned bytes and decrypts, so each test can check the plain text. The tests cover a frozen
 * reference vector, a double-byte password, and malformed challenges that make the call fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "lobby/MainServerDoc.h"
#include "net/MyDes.h"
#include "platform/SystemInfo.h"

namespace morvek {
namespace {

// Sixteen comma-separated numbers; the refused challenges below have fewer fields or non-numeric
// ones.
constexpr char kChallenge[] = "17,34,51,68,85,102,119,136,153,170,187,204,221,238,255,1";

// The logon text the second step enciphered, deciphered with a fresh copy of its key.
std::string Deciphered(const TSecondLogon& logon) {
    TMyDesKey key = TMyDesKey::FromBytes(logon.Key);
    std::string text = logon.CipherText;
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    // Decrypts in place, using the same buffer as input and output, over the whole cipher text.
    MyDesDecrypt(bytes, bytes, text.size(), key);
    return text;
}

// The frozen vector of the reference script (tools/reference/vectors.py).
TEST(SecondLogon, MatchesTheFrozenVector) {
    platform::FakeSystemInfo info;
    TSecondLogon logon;
    ASSERT_TRUE(MakeSecondLogon("bob", "Secret", true, "1.12", "MORVEK", "0A1B2C3D", kChallenge, logon, info));
    EXPECT_EQ(logon.Key,
              (std::array<uint8_t, 16>{196, 182, 80, 7, 148, 132, 109, 174, 163, 50, 254, 69, 83, 38, 125, 220}));
    std::string hex;
    // unsigned char keeps bytes above 127 from being sign-extended, so each byte prints as exactly
    // two lowercase hex digits.
    for (unsigned char c : logon.CipherText) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    EXPECT_EQ(
        hex,
        "d06ccd0e8419cbe9ff814ff3c4d61f6c7786199f88dc7e1d988b12b435b54dbe18a7136aec29701f1bb3355ac7e47f72fb7640997c"
        "0e5b9a7db37bdc9cb804540f9123c80431");
    // Fields are separated by a bare carriage return.
    EXPECT_EQ(Deciphered(logon), "[ch_Logon]bob\r5EBE2294ECD0E0F08EAB7690D2A6EE69\r1.12\rMORVEK\r0A1B2C3D\r14");
}

TEST(SecondLogon, DigestsAndChallenges) {
    platform::FakeSystemInfo info;
    const struct {
        std::string password;
        bool plain;
        const char* digest;
    } cases[] = {
        // A double-byte character's trail byte is not a letter to lower.
        {"\x81\x41", true, "6830E011E4F9C4E036D1AEC866A2A5C0"},
    };
    for (const auto& c : cases) {
        TSecondLogon logon;
        ASSERT_TRUE(MakeSecondLogon("bob", c.password, c.plain, "1.12", "MORVEK", "0A1B2C3D", kChallenge, logon, info));
        EXPECT_EQ(Deciphered(logon), std::string("[ch_Logon]bob\r") + c.digest + "\r1.12\rMORVEK\r0A1B2C3D\r14");
    }
    // Empty, three fields, sixteen fields with a non-number, and two non-numbers are each refused,
    // and the output record is left empty.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,x", "a,b"}) {
        TSecondLogon logon;
        EXPECT_FALSE(MakeSecondLogon("bob", "Secret", true, "1.12", "MORVEK", "0A1B2C3D", bad, logon, info)) << bad;
        EXPECT_TRUE(logon.CipherText.empty());
        EXPECT_EQ(logon.Key, (std::array<uint8_t, 16>{}));
    }
}

}  // namespace
}  // namespace morvek
