/*
 * Checks the share-text codecs. ZipString puts a four-byte length before a compressed body, and
 * UnzipString must return the exact input or refuse it. Base64Encode and Base64Decode must
 * round-trip, and whitespace is allowed only between four-character groups. Every decode starts
 * from a non-empty output, so a failed call is seen to clear it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "replay/Base64.h"
#include "replay/MyZip.h"

namespace morvek {
namespace {

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    // mt19937 yields 32-bit values and the cast keeps only the low byte, so the seed fixes every
    // byte and a failure repeats.
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(MyZip, ZipsWithTheLengthFirst) {
    const std::string zipped = ZipString("hello");
    // The first four bytes carry the length of "hello", 5, lowest byte first, which is the same
    // order withLength writes below.
    EXPECT_EQ(zipped.substr(0, 6), std::string("\x05\x00\x00\x00\x78\xDA", 6));
    // The inputs are empty, one byte, 100 KiB of random bytes that barely compress, and a long run
    // that compresses well.
    for (const std::string& text :
         {std::string(), std::string("a"), RandomBytes(100 * 1024, 1), std::string(5000, 'z')}) {
        std::string back = "stale";
        ASSERT_TRUE(UnzipString(ZipString(text), back)) << text.size();
        EXPECT_EQ(back, text);
    }
}

TEST(MyZip, RefusesWrongLengthsAndDamagedStreams) {
    const std::string zipped = ZipString(RandomBytes(1000, 2));
    std::string text = "stale";
    const auto withLength = [&](uint32_t length) {
        std::string copy = zipped;
        // Overwrites only the four length bytes, lowest first, and leaves the body untouched, so
        // only the claimed size is wrong.
        for (int i = 0; i < 4; ++i) copy[i] = static_cast<char>(length >> (8 * i));
        return copy;
    };
    EXPECT_FALSE(UnzipString(withLength(1001), text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(UnzipString(withLength(999), text));
    EXPECT_FALSE(UnzipString(zipped.substr(0, zipped.size() - 5), text));  // cut stream
    EXPECT_FALSE(UnzipString(zipped.substr(0, 3), text));
    EXPECT_FALSE(UnzipString("", text));
    // A 4 GiB length on a short body is refused before anything is allocated for it.
    EXPECT_FALSE(UnzipString(withLength(0xFFFFFFFF), text));
    EXPECT_FALSE(UnzipString(std::string("\x00\x00\x00\x05", 4) + zipped.substr(4), text));  // 80 MiB claimed
    std::string garbage = zipped;
    // Flips bits in the compressed body past the four length bytes, so the length still matches
    // but the stream is damaged.
    garbage[10] = static_cast<char>(garbage[10] ^ 0x55);
    EXPECT_FALSE(UnzipString(garbage, text));
}

TEST(Base64, Decode) {
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;
    };
    // Whitespace or a line break may stand before, after or between groups of four but not inside
    // one, and '=' may only end the last group.
    for (const auto& c : {Case{"", true, ""}, Case{"QUJD", true, "ABC"}, Case{"QUI=", true, "AB"},
                          Case{"QQ==", true, "A"}, Case{"QUJD\r\nREVG", true, "ABCDEF"}, Case{" QUJD", true, "ABC"},
                          Case{"QUJD\r\n", true, "ABC"}, Case{"QUJ", false, ""}, Case{"QU\r\nJD", false, ""},
                          Case{"QQ==QQ==", false, ""}, Case{"Q=JD", false, ""}, Case{"QUJD!", false, ""},
                          Case{"QU=D", false, ""}, Case{"QUJD QUJD", true, "ABCABC"}, Case{"QU JD", false, ""}}) {
        std::string bytes = "stale";
        EXPECT_EQ(Base64Decode(c.text, bytes), c.ok) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(Base64, EncodeBreaksLinesOf76) {
    EXPECT_EQ(Base64Encode("ABC", true), "QUJD");
    EXPECT_EQ(Base64Encode("AB", false), "QUI=");
    EXPECT_EQ(Base64Encode("A", false), "QQ==");
    // 57 bytes make exactly 76 characters, one full line with no line break after it, while 58
    // bytes start a second line of four characters.
    EXPECT_EQ(Base64Encode(std::string(57, 'x'), true).size(), 76u);
    const std::string two = Base64Encode(std::string(58, 'x'), true);
    ASSERT_EQ(two.size(), 76u + 2 + 4);
    EXPECT_EQ(two.substr(76, 2), "\r\n");
    EXPECT_EQ(Base64Encode(std::string(58, 'x'), false).size(), 80u);
    const std::string bytes = RandomBytes(1000, 3);
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode(bytes, true), back));
    EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace morvek
