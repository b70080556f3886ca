/*
 * Checks that ordinary narrow string literals compile to the expected double-byte GBK bytes while
 * u8 literals keep their UTF-8 bytes, and that an Exception built from a narrow literal returns
 * those same bytes from both what() and Message().
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Exception.h"

namespace morvek {
namespace {

std::string Bytes(std::string_view text) { return std::string(text); }

TEST(Charset, NarrowLiteralsAreGbk) {
    EXPECT_EQ(Bytes("名称"), "\xC3\xFB\xB3\xC6");
    EXPECT_EQ(Bytes("宋体"), "\xCB\xCE\xCC\xE5");
}

TEST(Charset, Utf8LiteralsStayUtf8) {
    const std::u8string text = u8"名称";
    EXPECT_EQ(std::string(text.begin(), text.end()), "\xE5\x90\x8D\xE7\xA7\xB0");
}

TEST(Exception, CarriesGbkMessage) {
    try {
        throw Exception("名称");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "\xC3\xFB\xB3\xC6");
        EXPECT_EQ(dynamic_cast<const Exception&>(e).Message(), "\xC3\xFB\xB3\xC6");
    }
}

}  // namespace
}  // namespace morvek
