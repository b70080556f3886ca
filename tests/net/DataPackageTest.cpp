/*
 * Tests game packet framing: the eight-byte check taken from a digest of a body, and the check
 * packer that puts a four-hex-digit length, a sequence byte and that check around a text. It also
 * covers the direct packer, which writes the length alone, and the length helpers. A string-backed
 * reader feeds Unframe and Unpack, so short, corrupt and badly numbered frames can be tried.
 */
#include "net/DataPackage.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/Exception.h"
#include "foundation/Md5.h"
#include "net/Gamemd5.h"

namespace morvek {
namespace {

class StringReader : public IDataReader {
public:
    explicit StringReader(std::string data) : data_(std::move(data)) {}
    std::string ReadString(size_t n) override {
        // position_ never passes data_.size(), so the subtraction cannot wrap; a read past the end
        // throws, as a stream that runs out would.
        if (n > data_.size() - position_) throw Exception("end of data");
        position_ += n;
        return data_.substr(position_ - n, n);
    }

private:
    std::string data_;
    size_t position_ = 0;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

std::string CheckOf(const std::string& text, const Md5Words& words) {
    const auto check = GamePacketCheck(text.data(), text.size(), words);
    return std::string(check.begin(), check.end());
}

TEST(GamePacketCheck, KeepsEightDigestBytes) {
    EXPECT_EQ(CheckOf("abc", kMd5StandardWords), Bytes({0x90, 0x98, 0x3c, 0xb0, 0x96, 0x28, 0xe1, 0x7f}));
    EXPECT_EQ(CheckOf("\x01"
                      "0000[c_Delay]",
                      kMd5StandardWords),
              Bytes({0x3d, 0x7c, 0x6d, 0x93, 0xee, 0x11, 0x98, 0xd6}));
    // The servers' words, frozen from tools/reference/vectors.py.
    EXPECT_EQ(GamePacketCheckStr("\x01"
                                 "0000[c_Delay]"),
              Bytes({0xe1, 0xff, 0x9a, 0x01, 0x3b, 0x6e, 0x08, 0xa0}));
}

TEST(GamePacketCheck, ChangesWithEveryByte) {
    const std::string body =
        "\x01"
        "0000[c_Delay]";
    for (size_t i = 0; i < body.size(); ++i) {
        std::string changed = body;
        changed[i] ^= 0x20;
        EXPECT_NE(GamePacketCheckStr(changed), GamePacketCheckStr(body)) << i;
    }
}

// The length 0x16 = 22 counts 1 sequence byte, 13 text bytes and 8 check bytes; the check covers
// the sequence byte and the text.
TEST(DataPackCheck, PacksTheDelayFrame) {
    TDataPackCheck packer;
    EXPECT_EQ(packer.Pack("0000[c_Delay]"),
              "0016\x01"
              "0000[c_Delay]" +
                  GamePacketCheckStr("\x01"
                                     "0000[c_Delay]"));
}

// Byte 4, right after the four length digits, is the sequence: frame 256 wraps to 1, not to 0.
TEST(DataPackCheck, SequenceRunsOneTo255ThenOne) {
    TDataPackCheck packer;
    for (int frame = 1; frame <= 256; ++frame) {
        const std::string packed = packer.Pack("0000[c_Delay]");
        const int expected = frame == 256 ? 1 : frame;
        ASSERT_EQ(static_cast<uint8_t>(packed[4]), expected) << frame;
    }
    packer.ResetSequence();
    EXPECT_EQ(packer.Pack("0000[c_X]")[4], '\x01');
}

TEST(DataPackCheck, TooLongThrowsBeforeTakingANumber) {
    TDataPackCheck packer;
    const std::string longest(kMaxFrameLength - 9, 'x');  // + sequence byte + check = 65,535
    EXPECT_EQ(packer.Pack(longest).substr(0, 4), "FFFF");
    EXPECT_THROW(packer.Pack(longest + "x"), Exception);
    // The sequence is 2, following the first frame's 1: the refused frame took no number.
    EXPECT_EQ(packer.Pack("0000[c_X]")[4], '\x02');
}

// Frame is given text whose first byte stands as the sequence byte, and Unframe hands it back
// whole. A flipped check byte, or a length of 7 (too short for a sequence byte and the check),
// yields an empty string; a bad length digit throws.
TEST(DataPackCheck, UnframeChecks) {
    TDataPackCheck packer;
    const std::string text =
        "\x07"
        "0000[c_Chat]a\rb";
    StringReader good(packer.Frame(text));
    EXPECT_EQ(packer.Unframe(good), text);

    std::string corrupt = packer.Frame(text);
    corrupt.back() ^= 1;
    StringReader bad(corrupt);
    EXPECT_EQ(packer.Unframe(bad), "");

    StringReader shortFrame("0007abcdefg");
    EXPECT_EQ(packer.Unframe(shortFrame), "");

    StringReader notHex("00G1" + std::string(0x11, 'x'));
    EXPECT_THROW(packer.Unframe(notHex), Exception);
}

TEST(DataPackDirect, ReadsAServerFrame) {
    TDataPackDirect packer;
    // The direct packer writes only the length, 13 as "000D", with no sequence byte or check; it
    // reads lowercase digits too.
    EXPECT_EQ(packer.Frame("0000[s_Delay]"), "000D0000[s_Delay]");
    StringReader reader("000d0000[s_Delay]");
    EXPECT_EQ(packer.Unpack(reader), "0000[s_Delay]");
}

TEST(FrameLength, HexDigits) {
    EXPECT_EQ(FrameLengthText(0), "0000");
    EXPECT_EQ(FrameLengthText(0xABCD), "ABCD");
    EXPECT_THROW(FrameLengthText(0x10000), Exception);
    EXPECT_EQ(ParseFrameLength("00aF"), 0xAFu);
    // Only exactly four hex digits, of either case, are taken: a sign, a space, a "0x" prefix and
    // three or five characters all throw.
    for (const char* bad : {"00G1", "12 4", "-001", "123", "12345", "0x12"})
        EXPECT_THROW(ParseFrameLength(bad), Exception) << bad;
}

}  // namespace
}  // namespace morvek
