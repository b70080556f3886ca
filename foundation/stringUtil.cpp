/*
 * Forwards the program's fixed GBK conversions, in both directions, to the platform's code-page
 * routines.
 */
#include "foundation/stringUtil.h"

#include "platform/CodePage.h"

namespace morvek {

std::u16string AnsiToWide(std::string_view text) { return platform::GbkToUtf16(text); }

std::string WideToAnsi(std::u16string_view text) { return platform::Utf16ToGbk(text); }

}  // namespace morvek
