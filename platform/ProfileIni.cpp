/*
 * Reads and writes INI values by splitting the file into lines, locating the section and key, then
 * reading the value or rebuilding the whole text. Parsing keeps views into the split lines, so
 * they must outlive each Parsed. Writing copies every line with its own ending and changes or
 * inserts only one key line.
 */
#include "platform/ProfileIni.h"

#include <optional>

#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/TextCase.h"
#include "platform/TextLines.h"

namespace morvek::platform::ProfileIni {
namespace {

enum class Kind { Blank, Comment, Header, Key, Other };

struct Parsed {
    Kind kind = Kind::Other;
    std::string_view name;
    std::string_view value;
};

Parsed ParseLine(std::string_view text) {
    const std::string_view line = TrimBlanks(text);
    if (line.empty()) return {Kind::Blank, {}, {}};
    if (line.front() == ';') return {Kind::Comment, {}, {}};
    if (line.front() == '[') {
        const size_t close = line.find(']');
        // Without a ']' the name is the rest of the line; with one it is the text between the
        // brackets, so "[ Main ]x" gives "Main".
        return {Kind::Header, TrimBlanks(line.substr(1, close == std::string_view::npos ? close : close - 1)), {}};
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return {Kind::Other, {}, {}};
    // Splits at the first '=', so "a=b=c" has name "a" and value "b=c".
    return {Kind::Key, TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

struct Location {
    std::optional<size_t> header;  // the first matching section
    std::optional<size_t> key;     // its first matching key
    size_t lastNonBlank = 0;       // in that section, the header included
};

Location Find(const std::vector<TextLine>& lines, std::string_view section, std::string_view key) {
    Location found;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed parsed = ParseLine(lines[i].Text);
        if (parsed.kind == Kind::Header) {
            // Any header after the matched one ends the search, so a key in a later section of the
            // same name is never found.
            if (found.header) break;
            // lastNonBlank starts at the header, so a key added to an empty section goes right
            // after it.
            if (SameTextGbk(parsed.name, section)) found.header = found.lastNonBlank = i;
            continue;
        }
        if (!found.header) continue;
        if (parsed.kind != Kind::Blank) found.lastNonBlank = i;
        if (parsed.kind == Kind::Key && SameTextGbk(parsed.name, key)) {
            found.key = i;
            break;
        }
    }
    return found;
}

std::string_view WithoutQuotes(std::string_view value) {
    // Both quotes must be the same character: "x' keeps its quotes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// At most kMaxValueBytes, never splitting a double-byte character.
std::string_view Capped(std::string_view value) {
    size_t end = 0;
    while (end < value.size()) {
        // A lead byte as the last byte of the value counts as one byte.
        const size_t length = IsGbkLeadByte(static_cast<unsigned char>(value[end])) && end + 1 < value.size() ? 2 : 1;
        // With 2046 bytes taken and a double-byte character next, the loop stops at 2046 rather
        // than split it.
        if (end + length > kMaxValueBytes) break;
        end += length;
    }
    return value.substr(0, end);
}

}  // namespace

std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue) {
    std::string bytes;
    if (ReadFileContents(Paths::Resolve(file), bytes) != FileRead::Ok) return defaultValue;
    const std::vector<TextLine> lines = SplitTextLines(bytes);
    const Location found = Find(lines, section, key);
    if (!found.key) return defaultValue;
    return std::string(Capped(WithoutQuotes(ParseLine(lines[*found.key].Text).value)));
}

bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    const std::string path = Paths::Resolve(file);
    std::string bytes;
    // Only a failed read stops the write; any other result goes on with the bytes read.
    if (ReadFileContents(path, bytes) == FileRead::Failed) return false;
    std::vector<TextLine> lines = SplitTextLines(bytes);
    const Location found = Find(lines, section, key);
    const std::string keyLine = key + "=" + value;
    const std::string header = "[" + section + "]";

    std::string result;
    auto append = [&result](const TextLine& line) {
        result.append(line.Text);
        result.append(line.Ending);
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine line = lines[i];
        if (found.key && i == *found.key) line.Text = keyLine;
        const bool insertAfter = found.header && !found.key && i == found.lastNonBlank;
        const bool lastLine = i + 1 == lines.size();
        // A line without an ending, only possible last, gets CRLF when text will follow it.
        if ((insertAfter || (!found.header && lastLine)) && line.Ending.empty()) line.Ending = "\r\n";
        append(line);
        if (insertAfter) append({keyLine, "\r\n"});
    }
    // The section was not found, so it is appended after all existing lines.
    if (!found.header) {
        append({header, "\r\n"});
        append({keyLine, "\r\n"});
    }
    return ReplaceFileContents(path, result);
}

}  // namespace morvek::platform::ProfileIni
