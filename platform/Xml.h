#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A read-only XML DOM over pugixml. Everything that comes out is GBK, as the rest of the program's
// text: a UTF-8 document (BOM, declaration, or undeclared and valid UTF-8) and a UTF-16 one are
// converted; a GB2312, GBK or GB18030 document is taken as it stands; a document that declares no
// encoding and is not valid UTF-8 is GBK. Character references become GBK too. Names are compared
// without regard to ASCII case, because the documents' authors never agreed on one.
namespace morvek::platform {

// A document that does not parse, or one in an encoding we do not read.
class XmlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XmlDocument;

// The attribute names one kind of element is read by (ReadAttributes), prepared once: an ASCII
// name of up to 15 bytes is matched as two words, its letters folded by a mask. The names are
// borrowed: they must outlive it (the callers' are constants).
class XmlAttributeNames {
public:
    explicit XmlAttributeNames(std::span<const std::string_view> names);
    size_t Size() const { return names_.size(); }
    std::string_view operator[](size_t index) const { return names_[index]; }

private:
    friend class XmlElement;
    struct Pattern {
        uint64_t word[2] = {};  // the name's bytes, letters in lower case, then its end (0)
        uint64_t fold[2] = {};  // 0x20 on the letters
        uint64_t mask[2] = {};  // the name's bytes and its end
        bool quick = false;     // ASCII and short enough
    };
    std::span<const std::string_view> names_;
    std::vector<Pattern> patterns_;
};

// Handles borrow from their document and are valid while it lives; a null handle tests false.
class XmlAttribute {
public:
    XmlAttribute() = default;
    explicit operator bool() const { return attribute_ != nullptr; }
    std::string Name() const;
    std::string Value() const;
    // The value without a copy where the document holds it as it reads (plain ASCII, no
    // references); else converted into storage. Valid while the document and storage live.
    std::string_view ValueView(std::string& storage) const;
    bool NameIs(std::string_view name) const;
    // The next attribute in document order.
    XmlAttribute Next() const;

private:
    friend class XmlElement;
    XmlAttribute(void* attribute, const XmlDocument* document) : attribute_(attribute), document_(document) {}
    void* attribute_ = nullptr;
    const XmlDocument* document_ = nullptr;
};

class XmlElement {
public:
    XmlElement() = default;
    explicit operator bool() const { return node_ != nullptr; }
    std::string Name() const;
    bool NameIs(std::string_view name) const;
    // Any child node at all: elements, text, CDATA.
    bool HasChildNodes() const;
    // Element children only; text and comments are passed over.
    XmlElement FirstChild() const;
    XmlElement NextSibling() const;
    XmlAttribute FirstAttribute() const;
    // The first attribute of that name (any case); nothing when absent.
    std::optional<std::string> Attribute(std::string_view name) const;
    // In one pass over the attributes: each takes the first of the names it is (as NameIs), its
    // value (as ValueView, a converted one kept in storage) set unless an earlier one set it.
    void ReadAttributes(const XmlAttributeNames& names, std::span<std::optional<std::string_view>> values,
                        std::span<std::string> storage) const;

private:
    friend class XmlDocument;
    XmlElement(void* node, const XmlDocument* document) : node_(node), document_(document) {}
    void* node_ = nullptr;
    const XmlDocument* document_ = nullptr;
};

class XmlDocument {
public:
    // Parses the bytes; raises XmlError with the parser's text and the byte offset, or naming an
    // encoding we do not read. A document without an element is an error too.
    explicit XmlDocument(std::string_view bytes);
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    XmlElement Root() const;
    // True when the text was UTF-8 (or UTF-16) and is converted on the way out.
    bool ConvertsFromUtf8() const { return utf8_; }

    // Raw text of the parse as GBK, with the predefined entities and character references replaced.
    std::string Text(const char* raw) const;
    // True when the raw text lies in the document's own copy of the bytes, which is followed by
    // kReadAhead zero bytes: up to that many bytes from any of its texts may be read at once.
    bool InOwnBuffer(const char* raw) const {
        const auto at = reinterpret_cast<uintptr_t>(raw), begin = reinterpret_cast<uintptr_t>(own_);
        return at >= begin && at - begin < ownSize_;
    }
    static constexpr size_t kReadAhead = 16;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    const char* own_ = nullptr;
    size_t ownSize_ = 0;
    bool utf8_ = false;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

}  // namespace morvek::platform
