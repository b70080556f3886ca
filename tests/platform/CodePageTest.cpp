/*
 * Checks the GBK conversions to and from UTF-8, UTF-16 and UTF-32. The cases are round trips, bad
 * GBK decoding to U+FFFD, malformed or unmappable Unicode encoding to '?', and calls from several
 * threads at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"

namespace morvek::platform {
namespace {

// Copies char8_t text into std::string so u8 literals can be compared with the UTF-8 results.
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

TEST(CodePage, RoundTripsChineseText) {
    const std::string gbk = "宋体 ab名称";  // GBK at run time
    EXPECT_EQ(GbkToUtf8(gbk), Utf8(u8"宋体 ab名称"));
    EXPECT_EQ(GbkToUtf16(gbk), u"宋体 ab名称");
    EXPECT_EQ(GbkToUtf32(gbk), U"宋体 ab名称");
    EXPECT_EQ(Utf8ToGbk(Utf8(u8"宋体 ab名称")), gbk);
    EXPECT_EQ(Utf16ToGbk(u"宋体 ab名称"), gbk);
    EXPECT_EQ(Utf32ToGbk(U"宋体 ab名称"), gbk);
    EXPECT_EQ(GbkToUtf8(""), "");
    // The three-byte constructor keeps the embedded NUL, which must pass through rather than end
    // the text.
    EXPECT_EQ(Utf8ToGbk(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(CodePage, BadGbkDecodesToReplacementAndResumesOneByteOn) {
    struct Case {
        std::string gbk;
        std::u32string expected;
    };
    // Each bad byte gives one U+FFFD and decoding resumes at the next byte. So the space after
    // 0x81, and 0x7F after 0x81, come out as characters of their own.
    for (const auto& c : {Case{"\x81", U"\uFFFD"}, Case{"a\xCB", U"a\uFFFD"}, Case{"\x81 b", U"\uFFFD b"},
                          Case{"\xFF\xCB\xCE", U"\uFFFD宋"}, Case{"\xCB\xCE\x81\x7F", U"宋\uFFFD\x7F"}}) {
        EXPECT_EQ(GbkToUtf32(c.gbk), c.expected) << c.gbk;
    }
    EXPECT_EQ(GbkToUtf8("\x81"), Utf8(u8"\uFFFD"));
}

TEST(CodePage, BadUnicodeInput) {
    // Cut and malformed UTF-8: each bad byte is one U+FFFD, which GBK cannot hold.
    EXPECT_EQ(Utf8ToGbk("a\xE5\x90"), "a??");
    EXPECT_EQ(Utf8ToGbk("\xC0\xAF"
                        "b"),
              "??b");                                  // overlong
    EXPECT_EQ(Utf8ToGbk("\xED\xA0\x80"), "???");       // encoded surrogate
    EXPECT_EQ(Utf8ToGbk("\xF4\x90\x80\x80"), "????");  // above U+10FFFF
    EXPECT_EQ(Utf8ToGbk("\x80"
                        "宋"),
              "???");  // a stray continuation, then GBK bytes (not UTF-8)
    // The emoji and U+0E01 each become a single '?', whatever the length of their UTF-8.
    EXPECT_EQ(Utf8ToGbk(Utf8(u8"\u00E9\U0001F600\u0E01")), "\xA8\xA6??");  // é is in GBK, the rest not
    EXPECT_EQ(Utf16ToGbk(std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}), "a?b?");
    EXPECT_EQ(Utf32ToGbk(std::u32string{U'x', char32_t(0x110000), char32_t(0xD800)}), "x??");
    EXPECT_EQ(GbkToUtf16("\xA8\xA6"), u"\u00E9");
}

TEST(CodePage, EachThreadConvertsOnItsOwn) {
    std::vector<std::thread> threads;
    // One counter per thread, so no thread writes another thread's element.
    std::vector<int> failures(4);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 200; ++i) {
                // 0xFF cannot start a GBK character, so every round trip must put '?' in its
                // place.
                if (Utf16ToGbk(GbkToUtf16("名称\xFF宋体")) != "名称?宋体") ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace morvek::platform
