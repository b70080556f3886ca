/*
 * Encodes bytes as standard base64 with "=" padding, three bytes to four characters, optionally
 * broken into 76-character lines by CR LF, and decodes such text back. A 256-entry table built at
 * compile time maps each byte to its alphabet index or kNotInAlphabet, and the decoder checks
 * every character against it. Decoding builds into a local string and moves it into the result
 * only once all groups pass, so a failure leaves the result empty.
 */
#include "replay/Base64.h"

#include <array>
#include <cstdint>

namespace morvek {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineLength = 76;
constexpr int kNotInAlphabet = -1;

// Every byte starts as kNotInAlphabet and each alphabet character then takes its index, so "=",
// CR, LF and blank all read as outside the alphabet.
constexpr std::array<int, 256> kValues = [] {
    std::array<int, 256> values{};
    values.fill(kNotInAlphabet);
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    return values;
}();

int ValueOf(char c) { return kValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::string Base64Encode(std::string_view bytes, bool lineBreaks) {
    std::string text;
    // Each three bytes, or a final one or two, give four characters: 5 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // A missing second or third byte counts as zero bits. Example: the one byte 0x4D gives
        // group 0x4D0000, indices 19 and 16, so "TQ==".
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        text.push_back(kAlphabet[(group >> 18) & 63]);
        text.push_back(kAlphabet[(group >> 12) & 63]);
        text.push_back(left > 1 ? kAlphabet[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kAlphabet[group & 63] : '=');
    }
    return lineBreaks ? Base64BreakLines(text) : text;
}

std::string Base64BreakLines(std::string_view text) {
    std::string broken;
    // No break follows the last line, and empty text stays empty.
    for (size_t at = 0; at < text.size(); at += kLineLength) {
        if (at > 0) broken += "\r\n";
        broken += text.substr(at, kLineLength);
    }
    return broken;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
    bytes.clear();
    std::string out;
    bool padded = false;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n' || text[i] == ' ') {
            ++i;
            continue;
        }
        if (padded) return false;  // nothing may follow a padded group
        std::string group(text.substr(i, 4));
        // The blank fill is neither in the alphabet nor "=", so a short group such as "QQ" fails
        // the checks below.
        group.resize(4, ' ');  // a short last group cannot be valid
        i += 4;
        const int a = ValueOf(group[0]), b = ValueOf(group[1]), c = ValueOf(group[2]), d = ValueOf(group[3]);
        if (a == kNotInAlphabet || b == kNotInAlphabet) return false;
        // A third "=" is allowed only when the fourth is "=" too.
        if (c == kNotInAlphabet && !(group[2] == '=' && group[3] == '=')) return false;
        if (d == kNotInAlphabet && group[3] != '=') return false;
        const uint32_t value = static_cast<uint32_t>(a) << 18 | static_cast<uint32_t>(b) << 12 |
                               static_cast<uint32_t>(c == kNotInAlphabet ? 0 : c) << 6 |
                               static_cast<uint32_t>(d == kNotInAlphabet ? 0 : d);
        out.push_back(static_cast<char>(value >> 16));
        if (group[2] != '=') out.push_back(static_cast<char>(value >> 8));
        if (group[3] != '=') out.push_back(static_cast<char>(value));
        // After a padded group, only CR, LF or blanks may follow.
        padded = group[3] == '=';
    }
    bytes = std::move(out);
    return true;
}

}  // namespace morvek
