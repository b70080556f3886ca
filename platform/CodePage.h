#pragma once

#include <string>
#include <string_view>

// Conversions between the program's GBK text (code page 936) and Unicode, for the edges that need
// Unicode: the window system, the web services, the glyph rasteriser and file names on disk.
// Nothing here throws. A bad or cut input sequence decodes to U+FFFD and decoding resumes one
// byte (or one UTF-16 unit) on; a character that GBK cannot hold encodes to "?".
namespace morvek::platform {

std::u32string GbkToUtf32(std::string_view gbk);
std::u16string GbkToUtf16(std::string_view gbk);
std::string GbkToUtf8(std::string_view gbk);

std::string Utf32ToGbk(std::u32string_view text);
std::string Utf16ToGbk(std::u16string_view text);
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace morvek::platform
