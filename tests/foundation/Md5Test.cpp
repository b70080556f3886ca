/*
 * Checks Md5 against the RFC 1321 test vectors, and that input fed in pieces through Update and
 * Final gives the same digest as the one-shot Md5::Digest.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Md5.h"
#include "foundation/MyCrypt.h"

namespace morvek {
namespace {

std::string Hex(const Md5Digest& digest) { return BufToHex(digest.data(), digest.size()); }

TEST(Md5, Rfc1321Vectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    for (const auto& c :
         {Case{"", "D41D8CD98F00B204E9800998ECF8427E"}, Case{"a", "0CC175B9C0F1B6A831C399E269772661"},
          Case{"abc", "900150983CD24FB0D6963F7D28E17F72"}, Case{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
          Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
               "57EDF4A22BE3C955AC49DA2E2107B67A"}}) {
        EXPECT_EQ(Hex(Md5::Digest(c.text)), c.digest) << c.text;
    }
}

TEST(Md5, PiecesAndChainingWords) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i * 7));
    Md5 pieces;
    // Steps run 1, 3, 7, 15, 31, 2, 5 and so on, so the pieces straddle the 64-byte block
    // boundaries.
    for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 % 61 + 1) {
        pieces.Update(std::string_view(text).substr(at, step));
    }
    EXPECT_EQ(pieces.Final(), Md5::Digest(text));
    // Digest also takes the four starting chaining words; other words change the result, while
    // kMd5StandardWords gives the standard digest.
    EXPECT_NE(Md5::Digest("abc", {1, 2, 3, 4}), Md5::Digest("abc"));
    EXPECT_EQ(Md5::Digest("abc", kMd5StandardWords), Md5::Digest("abc"));
}

}  // namespace
}  // namespace morvek
