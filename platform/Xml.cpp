#include "platform/Xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/CodePage.h"
#include "platform/TextCase.h"

namespace morvek::platform {

namespace {

// A handle is its one pointer (what internal_object gives and the constructor takes): made in
// place, not through a call into the library for each.
static_assert(sizeof(pugi::xml_node) == sizeof(void*) && std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(void*) && std::is_trivially_copyable_v<pugi::xml_attribute>);
pugi::xml_node Node(void* node) { return std::bit_cast<pugi::xml_node>(node); }
pugi::xml_attribute Attr(void* attribute) { return std::bit_cast<pugi::xml_attribute>(attribute); }
// A null handle, told without a call.
bool IsNull(pugi::xml_node node) { return std::bit_cast<void*>(node) == nullptr; }
bool IsNull(pugi::xml_attribute attribute) { return std::bit_cast<void*>(attribute) == nullptr; }

constexpr uint64_t kLowBits = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;
// The high bit of each zero byte of the word; exact up to its first zero byte, which is all the
// callers look at.
constexpr uint64_t ZeroBytes(uint64_t word) { return (word - kLowBits) & ~word & kHighBits; }

// UTF-16 and UTF-32 are found by their BOM or by the zero bytes of "<"; pugixml converts them.
bool LooksWide(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE)) return true;
    return b0 == 0 || b1 == 0;
}

bool StartsWithUtf8Bom(std::string_view bytes) { return bytes.substr(0, 3) == "\xEF\xBB\xBF"; }

enum class Declared { None, Utf8, Gbk };

Declared DeclaredEncoding(const pugi::xml_document& document) {
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_declaration) continue;
        const pugi::xml_attribute encoding = node.attribute("encoding");
        if (!encoding) return Declared::None;
        const std::string_view name = encoding.value();
        for (const char* utf8 : {"utf-8", "utf8", "us-ascii", "ascii"})
            if (SameTextGbk(name, utf8)) return Declared::Utf8;
        for (const char* gbk : {"gb2312", "gbk", "gb18030", "cp936"})
            if (SameTextGbk(name, gbk)) return Declared::Gbk;
        throw XmlError("XML document in an unsupported encoding: " + std::string(name));
    }
    return Declared::None;
}

void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else
        out += Utf32ToGbk(std::u32string_view(&c, 1));
}

// The number of a character reference body ("#65", "#x41"); nothing when it is not one.
std::optional<char32_t> CharacterReference(std::string_view body) {
    if (body.size() < 2 || body[0] != '#') return std::nullopt;
    const bool hex = body[1] == 'x';
    std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(value);
}

// Replaces what the parser was told to leave alone. GBK trail bytes never equal '&' or ';', so the
// scan is safe on converted text. An unknown entity stays as written, as the parser would leave it.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const size_t semi = text.find(';', amp + 1);
        if (semi == std::string_view::npos || semi - amp > 12) {
            out.push_back('&');
            i = amp + 1;
            continue;
        }
        const std::string_view body = text.substr(amp + 1, semi - amp - 1);
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
        bool done = false;
        for (const auto& [name, c] : kEntities)
            if (body == name) {
                out.push_back(c);
                done = true;
            }
        if (!done) {
            if (const auto c = CharacterReference(body)) {
                AppendCodePoint(out, *c);
                done = true;
            }
        }
        if (!done) {
            out.push_back('&');
            i = amp + 1;
            continue;
        }
        i = semi + 1;
    }
    return out;
}

// Walks the raw name once: names are compared on every element and attribute of a walk. A name we
// look for is ASCII, and no converted or escaped text equals it unless its raw bytes already do.
bool NameMatches(const char* raw, std::string_view name, const XmlDocument& document) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto n = static_cast<unsigned char>(name[i]), c = static_cast<unsigned char>(raw[i]);
        // Up to here both are the same ASCII: the rest compares as GBK text.
        if (n >= 0x80) return SameTextGbk(document.Text(raw), name);
        if (c == n) continue;
        // Only letters fold: they differ in bit 5 alone.
        const unsigned lower = c | 0x20u;
        if ((c ^ n) != 0x20u || lower < 'a' || lower > 'z') return false;
    }
    return raw[name.size()] == 0;
}

// NameMatches inline for the ASCII bytes that names looked for have, mostly deciding at the first.
inline bool QuickNameMatches(const char* raw, std::string_view name, const XmlDocument& document) {
    for (size_t i = 0; i < name.size(); ++i) {
        const auto n = static_cast<unsigned char>(name[i]), c = static_cast<unsigned char>(raw[i]);
        if (n >= 0x80) [[unlikely]]
            return NameMatches(raw, name, document);
        if (c == n) continue;
        const unsigned lower = c | 0x20u;
        if ((c ^ n) != 0x20u || lower < 'a' || lower > 'z') return false;
    }
    return raw[name.size()] == 0;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t value;
        uint32_t minimum;
        if ((c & 0xE0) == 0xC0) {
            length = 2, value = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, value = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, value = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

struct XmlDocument::Impl {
    // The parser works in place on this copy (unless it converts the text into one of its own).
    std::unique_ptr<char[]> buffer;
    pugi::xml_document document;
};

XmlDocument::XmlDocument(std::string_view bytes) : impl_(std::make_unique<Impl>()) {
    // Escapes are ours: the parser would write character references as UTF-8 into GBK text.
    const unsigned options = (pugi::parse_default | pugi::parse_declaration) & ~pugi::parse_escapes;
    const bool wide = LooksWide(bytes);
    impl_->buffer = std::make_unique_for_overwrite<char[]>(bytes.size() + kReadAhead);
    if (!bytes.empty()) std::memcpy(impl_->buffer.get(), bytes.data(), bytes.size());
    std::memset(impl_->buffer.get() + bytes.size(), 0, kReadAhead);
    own_ = impl_->buffer.get();
    ownSize_ = bytes.size();
    const pugi::xml_encoding encoding = wide ? pugi::encoding_auto : pugi::encoding_utf8;
    pugi::xml_parse_result result =
        impl_->document.load_buffer_inplace(impl_->buffer.get(), bytes.size(), options, encoding);
    // In place the parser may place the error a byte apart (it holds the last byte aside): the
    // message is the one a parse of a copy gives.
    if (!result) result = impl_->document.load_buffer(bytes.data(), bytes.size(), options, encoding);
    if (!result)
        throw XmlError(std::string("XML parse error: ") + result.description() + " at offset " +
                       std::to_string(result.offset));
    if (wide || StartsWithUtf8Bom(bytes)) {
        utf8_ = true;
    } else {
        switch (DeclaredEncoding(impl_->document)) {
            case Declared::Utf8: utf8_ = true; break;
            case Declared::Gbk: utf8_ = false; break;
            case Declared::None: utf8_ = IsValidUtf8(bytes); break;
        }
    }
}

XmlDocument::~XmlDocument() = default;

XmlElement XmlDocument::Root() const { return XmlElement(impl_->document.document_element().internal_object(), this); }

namespace {

bool IsPlain(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '&') return false;
    return true;
}

}  // namespace

std::string XmlDocument::Text(const char* raw) const {
    const std::string_view text(raw);
    if (IsPlain(text)) return std::string(text);
    if (!utf8_) return Unescape(text);
    return Unescape(Utf8ToGbk(text));
}

std::string XmlAttribute::Name() const { return document_->Text(Attr(attribute_).name()); }
std::string XmlAttribute::Value() const { return document_->Text(Attr(attribute_).value()); }
namespace {

// The value as it stands where it reads so (one pass finds both its end and that), else converted
// into storage.
std::string_view ValueOf(const char* raw, std::string& storage, const XmlDocument& document) {
    size_t length = 0;
    bool plain = true;
    if (document.InOwnBuffer(raw)) {
        // Eight bytes at a time up to the end: what follows it in the buffer is masked off.
        for (uint64_t word;; length += 8) {
            std::memcpy(&word, raw + length, 8);
            const uint64_t end = ZeroBytes(word);
            const uint64_t keep = end ? (uint64_t{1} << std::countr_zero(end)) - 1 : ~uint64_t{0};
            if (((word & kHighBits) | ZeroBytes(word ^ (kLowBits * '&'))) & keep) plain = false;
            if (end) {
                length += size_t(std::countr_zero(end)) / 8;
                break;
            }
        }
    } else {
        for (char c; (c = raw[length]) != 0; ++length) plain &= static_cast<unsigned char>(c) < 0x80 && c != '&';
    }
    if (plain) return {raw, length};
    storage = document.Text(raw);
    return storage;
}

}  // namespace

std::string_view XmlAttribute::ValueView(std::string& storage) const {
    return ValueOf(Attr(attribute_).value(), storage, *document_);
}
bool XmlAttribute::NameIs(std::string_view name) const {
    return QuickNameMatches(Attr(attribute_).name(), name, *document_);
}
XmlAttribute XmlAttribute::Next() const {
    return XmlAttribute(Attr(attribute_).next_attribute().internal_object(), document_);
}

std::string XmlElement::Name() const { return document_->Text(Node(node_).name()); }
bool XmlElement::NameIs(std::string_view name) const { return QuickNameMatches(Node(node_).name(), name, *document_); }
bool XmlElement::HasChildNodes() const { return !IsNull(Node(node_).first_child()); }

XmlElement XmlElement::FirstChild() const {
    for (pugi::xml_node child = Node(node_).first_child(); !IsNull(child); child = child.next_sibling())
        if (child.type() == pugi::node_element) return XmlElement(child.internal_object(), document_);
    return {};
}

XmlElement XmlElement::NextSibling() const {
    for (pugi::xml_node next = Node(node_).next_sibling(); !IsNull(next); next = next.next_sibling())
        if (next.type() == pugi::node_element) return XmlElement(next.internal_object(), document_);
    return {};
}

XmlAttribute XmlElement::FirstAttribute() const {
    return XmlAttribute(Node(node_).first_attribute().internal_object(), document_);
}

XmlAttributeNames::XmlAttributeNames(std::span<const std::string_view> names) : names_(names) {
    for (const std::string_view name : names) {
        Pattern& pattern = patterns_.emplace_back();
        pattern.quick = name.size() < 16;
        for (size_t i = 0; i < name.size() && pattern.quick; ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            const unsigned lower = c | 0x20u;
            const bool letter = lower >= 'a' && lower <= 'z';
            pattern.quick = c < 0x80;
            pattern.word[i / 8] |= uint64_t(letter ? lower : c) << (i % 8 * 8);
            pattern.fold[i / 8] |= uint64_t(letter ? 0x20 : 0) << (i % 8 * 8);
        }
        if (!pattern.quick) continue;
        for (size_t i = 0; i <= name.size(); ++i) pattern.mask[i / 8] |= uint64_t{0xFF} << (i % 8 * 8);
    }
}

void XmlElement::ReadAttributes(const XmlAttributeNames& names, std::span<std::optional<std::string_view>> values,
                                std::span<std::string> storage) const {
    // Attributes mostly come in the order they are asked for: each is tried first against the
    // name after the one the attribute before it took.
    const size_t count = std::min({names.Size(), values.size(), storage.size()});
    size_t next = 0;
    for (pugi::xml_attribute a = Node(node_).first_attribute(); !IsNull(a); a = a.next_attribute()) {
        const char* name = a.name();
        uint64_t head = 0, tail = 0;
        const bool words = document_->InOwnBuffer(name);
        if (words) {
            std::memcpy(&head, name, 8);
            std::memcpy(&tail, name + 8, 8);
        }
        for (size_t k = 0; k < count; ++k) {
            const size_t i = next + k < count ? next + k : next + k - count;
            const XmlAttributeNames::Pattern& pattern = names.patterns_[i];
            const bool matches = words && pattern.quick
                                     ? ((head | pattern.fold[0]) & pattern.mask[0]) == pattern.word[0] &&
                                           ((tail | pattern.fold[1]) & pattern.mask[1]) == pattern.word[1]
                                     : QuickNameMatches(name, names[i], *document_);
            if (!matches) continue;
            if (!values[i]) values[i] = ValueOf(a.value(), storage[i], *document_);
            next = i + 1 < count ? i + 1 : 0;
            break;
        }
    }
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
    for (XmlAttribute a = FirstAttribute(); a; a = a.Next())
        if (a.NameIs(name)) return a.Value();
    return std::nullopt;
}

}  // namespace morvek::platform
