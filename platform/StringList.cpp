/*
 * Splits text into lines and joins lines back with CRLF; LoadFromStream reads a whole stream and
 * hands it to SetText.
 */
#include "platform/StringList.h"

namespace morvek::platform {

std::string StringList::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void StringList::SetText(std::string_view text) {
    lines_.clear();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines_.emplace_back(text.substr(start));
            break;
        }
        lines_.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // CR, LF and CRLF each end one line, so "a\r\nb\n" gives "a" and "b", with no empty line
        // after the last break.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

void StringList::LoadFromStream(Stream& stream) {
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const int32_t got = stream.Read(chunk, sizeof chunk);
        // 0 and -1 both end the read.
        if (got <= 0) break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    SetText(bytes);
}

}  // namespace morvek::platform
