/*
 * Checks that XmlDocument gives back element names and attribute values as GBK whatever encoding
 * the input bytes are in, and that it turns entities and character references into text. The tests
 * walk elements with FirstChild and NextSibling and look up attributes by name in any case. They
 * also check that ReadAttributes, reading several names in one pass, agrees with Attribute for
 * each name. Bad input must raise XmlError carrying the parser's message and byte offset. The file
 * ends with the IsValidUtf8 and SameTextGbk helpers.
 */
#include "platform/Xml.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextCase.h"

namespace morvek::platform {
namespace {

// "名" in GBK and UTF-8, and U+4E2D "中" in GBK.
const std::string kNameGbk = "\xC3\xFB";
const std::string kNameUtf8 = "\xE5\x90\x8D";
const std::string kMiddleGbk = "\xD6\xD0";

// Lists every attribute in document order as "name=value", so a test can check both the order and
// the case the names were written in.
std::vector<std::string> AttributeLines(const XmlElement& element) {
    std::vector<std::string> lines;
    for (XmlAttribute a = element.FirstAttribute(); a; a = a.Next()) lines.push_back(a.Name() + "=" + a.Value());
    return lines;
}

TEST(Xml, TextComesOutAsGbkWhateverTheDocumentsEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string body = "<UI n=\"" + kNameUtf8 + "\"/>";
    const std::string gbkBody = "<UI n=\"" + kNameGbk + "\"/>";
    const Case cases[] = {
        {"BOM", "\xEF\xBB\xBF" + body},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"undeclared, valid UTF-8", body},
        {"declared GB2312", "<?xml version=\"1.0\" encoding=\"gb2312\"?>" + gbkBody},
        {"declared GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?>" + gbkBody},
        {"declared GB18030", "<?xml version=\"1.0\" encoding=\"GB18030\"?>" + gbkBody},
        {"undeclared, not UTF-8", gbkBody},
        {"UTF-16LE with BOM", std::string("\xFF\xFE<\0U\0I\0 \0n\0=\0\"\0\x0D\x54\"\0/\0>\0", 24)},
    };
    // The UTF-16 case gives its length, 24 bytes, because the literal holds NUL bytes: a 2-byte
    // BOM plus 11 characters of 2 bytes each.
    for (const Case& c : cases) {
        const XmlDocument document(c.bytes);
        EXPECT_EQ(document.Root().Name(), "UI") << c.what;
        // The document writes "n" but the look-up asks for "N", so attribute names are matched
        // without case; value_or("?") turns a missing attribute into a visible mismatch.
        EXPECT_EQ(document.Root().Attribute("N").value_or("?"), kNameGbk) << c.what;
    }
}

TEST(Xml, EntitiesAndCharacterReferencesBecomeGbk) {
    // The same text is read once undeclared and once declared as gbk, and both readings must give
    // the same value.
    for (const std::string declaration : {"", "<?xml version=\"1.0\" encoding=\"gbk\"?>"}) {
        const XmlDocument document(declaration +
                                   "<a v=\"&lt;&amp;&gt;&quot;&apos;&#x4E2D;&#20013;&#65;&bogus;&#0;&\"/>");
        // The five named entities decode, and the hex and decimal references to one code point
        // both give the same GBK bytes; an unknown entity, &#0; and a lone trailing & are kept as
        // written.
        EXPECT_EQ(document.Root().Attribute("v").value_or("?"), "<&>\"'" + kMiddleGbk + kMiddleGbk + "A&bogus;&#0;&")
            << declaration;
    }
}

TEST(Xml, WalksElementsOnlyAndComparesNamesWithoutCase) {
    const XmlDocument document(
        "<Root><!-- note -->text<SurfaceList Name=\"a\" FILENAME=\"b\"><Surface/>more<?pi x?><surface/>"
        "</SurfaceList><empty/></Root>");
    const XmlElement root = document.Root();
    EXPECT_TRUE(root.NameIs("rOOT"));
    const XmlElement list = root.FirstChild();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list.NameIs("surfacelist"));
    EXPECT_EQ(AttributeLines(list), (std::vector<std::string>{"Name=a", "FILENAME=b"}));
    EXPECT_EQ(list.Attribute("filename").value_or("?"), "b");
    EXPECT_FALSE(list.Attribute("missing"));
    int surfaces = 0;
    // Adding the bool counts 1 per match; the comment, text and processing instruction are never
    // visited, and "Surface" and "surface" both match.
    for (XmlElement child = list.FirstChild(); child; child = child.NextSibling()) surfaces += child.NameIs("SURFACE");
    EXPECT_EQ(surfaces, 2);
    // The text "text" comes between the two elements, but NextSibling skips it and lands on
    // <empty/>.
    const XmlElement empty = list.NextSibling();
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty.HasChildNodes());
    EXPECT_FALSE(empty.FirstChild());
    EXPECT_FALSE(empty.NextSibling());
    EXPECT_TRUE(list.HasChildNodes());
}

// Reading wanted attributes in one pass finds what a look-up of each name finds: the first in any
// case, whole names only, long and non-ASCII names too, in documents the parser reads in place and
// in one it converts.
TEST(Xml, ReadAttributesFindsWhatEachLookUpFinds) {
    // The 15- and 16-letter names differ only in their last letter, so a prefix match would mix
    // them up; kNameGbk must match the attribute the document spells in UTF-8.
    const std::string_view wanted[] = {"name",   "filename", "transparent", "abcdefghijklmno", "abcdefghijklmnop",
                                       kNameGbk, "rows",     "cols"};
    const XmlAttributeNames names(wanted);
    // "names" and "NAM" are near misses that must not count as "name", and of NAME and name the
    // first one wins.
    const std::string element =
        "<Surface names=\"1\" NAM=\"2\" FileName=\"pic\\a.png\" NAME=\"first\" name=\"second\" "
        "TRANSPARENT=\"&amp;x\" ABCDEFGHIJKLMNOP=\"16\" abcdefghijklmno=\"15\" " +
        kNameUtf8 + "=\"" + kNameUtf8 + "\" cols=\"\"/>";
    std::u16string wide = u"<Surface NAME=\"w\" cols=\"\u4E2D\" rows=\"3\"/>";
    const std::string cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + element,
        std::string("\xFF\xFE") + std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2),
        "<a " + std::string(200, ' ') + "cols=\"end\"/>",
    };
    for (const std::string& bytes : cases) {
        const XmlDocument document(bytes);
        const XmlElement root = document.Root();
        std::optional<std::string_view> values[std::size(wanted)];
        std::string storage[std::size(wanted)];
        root.ReadAttributes(names, values, storage);
        for (size_t i = 0; i < std::size(wanted); ++i) {
            // "(none)" stands for a missing attribute, so a missing one and an empty one still
            // compare as different.
            const std::optional<std::string> expected = root.Attribute(wanted[i]);
            EXPECT_EQ(values[i].value_or("(none)"), expected.value_or("(none)")) << wanted[i] << " in " << bytes;
        }
    }
    // Second pass on the UTF-8 case: rows is absent, while cols="" is present and empty.
    const XmlDocument document(cases[0]);
    std::optional<std::string_view> values[std::size(wanted)];
    std::string storage[std::size(wanted)];
    document.Root().ReadAttributes(names, values, storage);
    EXPECT_EQ(values[0].value_or("?"), "first");
    EXPECT_EQ(values[1].value_or("?"), "pic\\a.png");
    EXPECT_EQ(values[2].value_or("?"), "&x");
    EXPECT_EQ(values[3].value_or("?"), "15");
    EXPECT_EQ(values[4].value_or("?"), "16");
    EXPECT_EQ(values[5].value_or("?"), kNameGbk);
    EXPECT_FALSE(values[6]);
    EXPECT_EQ(values[7].value_or("?"), "");
}

TEST(Xml, BadDocumentsRaiseWithTheParsersTextAndOffset) {
    struct Case {
        std::string bytes;
        std::string message;
    };
    // Offsets count bytes from the start: in "<a><b></a>" the 8 bytes before it end at "</", so
    // offset 8 is the closing tag's name.
    const Case cases[] = {
        {"<a><b></a>", "XML parse error: Start-end tags mismatch at offset 8"},
        {"", "XML parse error: No document element found at offset 0"},
        {"<!-- only -->", "XML parse error: No document element found at offset 13"},
        {"<a x=\"1></a>", "XML parse error: Error parsing element attribute at offset 6"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "XML document in an unsupported encoding: ISO-8859-1"},
    };
    for (const Case& c : cases) {
        try {
            XmlDocument document(c.bytes);
            // Reached only when no exception is thrown; an exception of another type leaves the
            // loop and gtest reports it.
            ADD_FAILURE() << c.bytes;
        } catch (const XmlError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.bytes;
        }
    }
}

TEST(Xml, Utf8Validation) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8(kNameUtf8 + "\xF0\x9F\x98\x80"));
    // The first bad string is kNameGbk's bytes, and "\xE5\x90" is kNameUtf8 with its last byte cut
    // off.
    for (const char* bad : {"\xC3\xFB", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE5\x90", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(TextCase, SameTextGbkFoldsAsciiAndComparesTrailBytesExactly) {
    EXPECT_TRUE(SameTextGbk("SurfaceList", "surfacelist"));
    EXPECT_TRUE(
        SameTextGbk("\x81"
                    "a",
                    "\x81"
                    "a"));
    EXPECT_FALSE(
        SameTextGbk("\x81"
                    "a",
                    "\x81"
                    "A"));
    // A 0x81 at the very end has no trail byte, and the "a" before it still folds to "A".
    EXPECT_TRUE(SameTextGbk("a\x81", "A\x81"));
    // '@' (0x40) and '`' (0x60) differ by 0x20, as 'A' and 'a' do, but only letters fold.
    EXPECT_FALSE(SameTextGbk("a@", "a`"));
    EXPECT_TRUE(SameTextGbk("", ""));
}

}  // namespace
}  // namespace morvek::platform
