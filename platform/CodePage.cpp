/*
 * Converts between GBK (code page 936) and UTF-32, UTF-16 and UTF-8, passing every non-ASCII
 * conversion through UTF-32. The UTF-8 and UTF-16 sides are decoded and encoded by hand. The GBK
 * side goes through a per-thread pair of iconv descriptors. Each public function first checks for
 * pure ASCII and then copies unit by unit without iconv. When iconv_open fails, the converter
 * keeps ASCII and replaces everything else, so conversion still yields output.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace morvek::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// A plain char above 0x7F may be negative; converting it to char32_t gives a value far above 0x80,
// so such bytes still count as non-ASCII.
bool IsAscii(auto text) {
    return std::all_of(text.begin(), text.end(), [](auto c) { return static_cast<char32_t>(c) < 0x80; });
}

// Surrogate code points and values above U+10FFFF are not scalar values; the encoders replace them
// with U+FFFD.
bool IsScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Both directions between GBK and UTF-32LE. An iconv_t keeps state, so each thread has its own.
class GbkConverter {
public:
    GbkConverter() : decoder_(iconv_open("UTF-32LE", "CP936")), encoder_(iconv_open("CP936", "UTF-32LE")) {}
    ~GbkConverter() {
        if (decoder_ != kNoConverter) iconv_close(decoder_);
        if (encoder_ != kNoConverter) iconv_close(encoder_);
    }
    GbkConverter(const GbkConverter&) = delete;
    GbkConverter& operator=(const GbkConverter&) = delete;

    std::u32string Decode(std::string_view gbk) {
        std::u32string out;
        out.reserve(gbk.size());
        // Each GBK byte yields at most one code point of four bytes, so this buffer holds a whole
        // call's output; if iconv still reports E2BIG, the loop resumes where it stopped.
        std::vector<char> buffer(gbk.size() * 4 + 4);
        size_t pos = 0;
        while (pos < gbk.size()) {
            if (decoder_ == kNoConverter) {  // no converter: only ASCII survives
                const auto byte = static_cast<unsigned char>(gbk[pos++]);
                out.push_back(byte < 0x80 ? byte : kReplacement);
                continue;
            }
            char* src = const_cast<char*>(gbk.data() + pos);
            size_t srcLeft = gbk.size() - pos;
            char* dst = buffer.data();
            size_t dstLeft = buffer.size();
            const size_t result = iconv(decoder_, &src, &srcLeft, &dst, &dstLeft);
            const int error = errno;
            // The whole UTF-32LE units written so far are assembled little-endian and kept even
            // when the call then stopped on an error.
            for (const char* p = buffer.data(); p + 4 <= dst; p += 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(p);
                out.push_back(char32_t{b[0]} | char32_t{b[1]} << 8 | char32_t{b[2]} << 16 | char32_t{b[3]} << 24);
            }
            pos = gbk.size() - srcLeft;
            // A bad or cut sequence emits one replacement, skips the offending byte and resets the
            // descriptor's shift state. Example: bytes 0x41 0x81 at the end give 'A' then U+FFFD,
            // since 0x81 starts a cut two-byte sequence.
            if (result == static_cast<size_t>(-1) && error != E2BIG) {  // bad or cut sequence
                out.push_back(kReplacement);
                ++pos;
                iconv(decoder_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

    std::string Encode(std::u32string_view text) {
        std::string out;
        std::vector<char> input;
        // Input is serialised as UTF-32LE, four bytes per code point, so pos stays on a code-point
        // boundary.
        input.reserve(text.size() * 4);
        for (char32_t c : text) {
            for (int shift = 0; shift < 32; shift += 8) input.push_back(static_cast<char>(c >> shift));
        }
        // Sized for two output bytes per code point plus slack; a full buffer only ends this call,
        // and the loop continues.
        std::vector<char> buffer(text.size() * 2 + 16);
        size_t pos = 0;
        while (pos < input.size()) {
            if (encoder_ == kNoConverter) {
                const char32_t c = text[pos / 4];
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                pos += 4;
                continue;
            }
            char* src = input.data() + pos;
            size_t srcLeft = input.size() - pos;
            char* dst = buffer.data();
            size_t dstLeft = buffer.size();
            const size_t result = iconv(encoder_, &src, &srcLeft, &dst, &dstLeft);
            const int error = errno;
            out.append(buffer.data(), dst);
            pos = input.size() - srcLeft;
            // For an unrepresentable code point, '?' is written, its four input bytes are skipped
            // and the shift state is reset, so the next character is converted afresh.
            if (result == static_cast<size_t>(-1) && error != E2BIG) {  // not in GBK
                out.push_back('?');
                pos += 4;
                iconv(encoder_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t decoder_;
    iconv_t encoder_;
};

GbkConverter& ThreadConverter() {
    // Opened on a thread's first conversion and closed when that thread exits.
    thread_local GbkConverter converter;
    return converter;
}

// Length of the UTF-8 sequence at text[i], 0 when it is bad or cut.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    // Tightened for some leads to reject overlong forms, surrogates and values above U+10FFFF: E0
    // 80 80, ED A0 80 and F4 90 80 80 all give 0.
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence running past the end counts as bad, so one U+FFFD is emitted per remaining byte.
    if (text.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // 0x7F >> length keeps the lead's payload bits, 0x1F for two bytes. Example: C3 A9 gives
        // 0x03 << 6 | 0x29 = U+00E9.
        char32_t c = lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += length;
    }
    return out;
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!IsScalarValue(c)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string DecodeUtf16(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            out.push_back(unit);
        } else if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            out.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(kReplacement);
        }
    }
    return out;
}

std::u16string EncodeUtf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!IsScalarValue(c)) c = kReplacement;
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Reverses the pairing: U+1F600 minus 0x10000 is 0xF600, which splits into 0x3D and
            // 0x200, giving D83D DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

}  // namespace

std::u32string GbkToUtf32(std::string_view gbk) {
    // ASCII is the same in GBK and Unicode, so pure-ASCII text is widened unit by unit without
    // touching iconv.
    if (IsAscii(gbk)) return std::u32string(gbk.begin(), gbk.end());
    return ThreadConverter().Decode(gbk);
}

std::u16string GbkToUtf16(std::string_view gbk) {
    if (IsAscii(gbk)) return std::u16string(gbk.begin(), gbk.end());
    return EncodeUtf16(ThreadConverter().Decode(gbk));
}

std::string GbkToUtf8(std::string_view gbk) {
    if (IsAscii(gbk)) return std::string(gbk);
    return EncodeUtf8(ThreadConverter().Decode(gbk));
}

std::string Utf32ToGbk(std::u32string_view text) {
    if (IsAscii(text)) return std::string(text.begin(), text.end());
    return ThreadConverter().Encode(text);
}

std::string Utf16ToGbk(std::u16string_view text) {
    if (IsAscii(text)) return std::string(text.begin(), text.end());
    return ThreadConverter().Encode(DecodeUtf16(text));
}

std::string Utf8ToGbk(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return ThreadConverter().Encode(DecodeUtf8(utf8));
}

}  // namespace morvek::platform
