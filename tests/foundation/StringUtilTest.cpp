/*
 * Checks the conversion between GBK bytes and UTF-16. Valid text, including empty input and an
 * embedded zero byte, must round-trip exactly. Undecodable bytes become U+FFFD, and characters
 * missing from GBK become '?'.
 */
#include "foundation/stringUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace morvek {
namespace {

TEST(StringUtil, RoundTripsValidGbk) {
    for (const std::string& text : {std::string(), std::string("abc"), std::string("中文 a×b°"), std::string("x\0y", 3),
                                    std::string("\xA3\xFB\xA3\xFD")}) {
        EXPECT_EQ(WideToAnsi(AnsiToWide(text)), text);
    }
    EXPECT_EQ(AnsiToWide("中a"), u"中a");
    EXPECT_EQ(WideToAnsi(u"文b"), "文b");
}

TEST(StringUtil, BadOrCutBytesGiveOneReplacementEach) {
    // A lead byte with nothing after it, or an invalid byte, yields one replacement, and the bytes
    // after it still decode.
    EXPECT_EQ(AnsiToWide("\x81"), u"\uFFFD");
    EXPECT_EQ(AnsiToWide("a\x81"), u"a\uFFFD");
    EXPECT_EQ(AnsiToWide("\xFF"
                         "b"),
              u"\uFFFDb");
    EXPECT_EQ(WideToAnsi(u"\u00E5"), "?");  // not in GBK
}

}  // namespace
}  // namespace morvek
