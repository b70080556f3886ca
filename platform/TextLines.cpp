/*
 * Splits and trims without copying: every TextLine and trimmed result views the caller's bytes,
 * which must outlive them.
 */
#include "platform/TextLines.h"

namespace morvek::platform {

std::vector<TextLine> SplitTextLines(std::string_view bytes) {
    std::vector<TextLine> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        // CR followed by LF is one two-byte ending; a lone CR or LF is one byte, so "a\r\rb" gives
        // a, an empty line, then b.
        const size_t endingLength = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back({bytes.substr(start, end - start), bytes.substr(end, endingLength)});
        start = end + endingLength;
    }
    return lines;
}

std::string_view TrimBlanks(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

}  // namespace morvek::platform
