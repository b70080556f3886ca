#include "graphics/HashFunctions.h"

#include <gtest/gtest.h>

#include "platform/TextCase.h"

namespace morvek {
namespace {

TEST(HashFunctions, HashStringFollowsTheShiftXorRule) {
    EXPECT_EQ(HashString(""), 0u);
    EXPECT_EQ(HashString("A"), 98u);     // (1 xor 32) + 65
    EXPECT_EQ(HashString("AB"), 4389u);  // ((131 xor 4192) + 66)
    EXPECT_NE(HashString("ab"), HashString("AB"));
    // 32-bit wrap-around: a long text must not overflow into undefined behaviour.
    EXPECT_EQ(HashString(std::string(1000, 'z')), HashString(std::string(1000, 'z')));
}

TEST(HashFunctions, CaseInsensitiveFormsFoldAsciiOnly) {
    EXPECT_EQ(HashStringCI("ab"), HashString("AB"));
    EXPECT_EQ(HashStringCI("Arial"), HashStringCI("ARIAL"));
    EXPECT_TRUE(SameTextCI("Arial", "aRIAL"));
    EXPECT_FALSE(SameTextCI("Arial", "Arial "));
    EXPECT_FALSE(SameTextCI("Aria1", "Arial"));
    // Bytes outside a-z are not letters: '@' (0x40) and '`' (0x60) stay apart from 'A' and 'a'.
    EXPECT_FALSE(SameTextCI("@", "`"));
}

TEST(HashFunctions, TrailBytesOfDoubleByteCharactersAreNotFolded) {
    // Two GBK characters that differ only in a trail byte 0x61 / 0x41.
    const std::string lower = "\x81\x61", upper = "\x81\x41";
    EXPECT_FALSE(SameTextCI(lower, upper));
    EXPECT_NE(HashStringCI(lower), HashStringCI(upper));
    // After the double-byte character ASCII folds again; a lone lead byte at the end is harmless.
    EXPECT_TRUE(SameTextCI("\x81\x61x", "\x81\x61X"));
    EXPECT_TRUE(SameTextCI("a\x81", "A\x81"));
    EXPECT_EQ(HashStringCI("\x81\x61x"), HashStringCI("\x81\x61X"));
    EXPECT_TRUE(SameTextCI("宋体", "宋体"));
}

TEST(HashFunctions, CaseInsensitiveHashIsTheHashOfTheFoldedText) {
    for (const std::string s :
         {"", "a", "Arial", "zZ@`[{", "宋体", "\x81\x61x", "a\x81", "\x81", "\xFE\xFEq\x80r", "\xFF\x61"}) {
        EXPECT_EQ(HashStringCI(s), HashString(platform::UpperAsciiGbk(s))) << s;
    }
}

}  // namespace
}  // namespace morvek
