/*
 * Tests the memo markup parser VParseText, which splits a line into runs whose attributes come
 * from nested tags that open with a brace and two backslashes and close with "{//}", together with
 * ApplyStyle's reading of style switches and colours, VTextAttribute's change events and Assign,
 * and NextTag. Braces and backslashes that are trail bytes of two-byte Chinese characters are
 * never markup, which many cases check. Runs are compared as strings: the run's text followed by
 * each attribute field that differs from a base attribute. Escaping with EscapeMarkup must turn
 * any foreign text into plain base runs that give back the escaped text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "MemoTestSupport.h"
#include "sprites/MemoSprite.h"

namespace morvek {
namespace {

using test::LoggingCanvas;

// A colour that no case's tags set, so a colour shows in the result only when a tag changed it.
constexpr TARGBColor32 kBaseColour = 0xFF010203;

class MemoParse : public ::testing::Test {
protected:
    // Every parse starts its runs from base_, so the base colour is what an untagged run carries.
    MemoParse() { base_.Font().SetColor(kBaseColour); }

    // Each section's text, then whatever of its attribute differs from the base.
    std::vector<std::string> Parse(const std::string& markup) {
        VParseText parser;
        parser.Parse(markup, base_);
        std::vector<std::string> sections;
        for (const auto& section : parser.Sections) {
            const VTextAttribute& a = section->Attribute;
            std::string text = section->Text;
            if (a.Kind() != kKindText) text += " kind " + std::to_string(a.Kind());
            if (!a.IconName().empty()) text += " icon " + a.IconName();
            if (!a.Anchor().empty()) text += " anchor " + a.Anchor();
            if (!a.PlayerName().empty()) text += " name " + a.PlayerName();
            if (a.Font().Style() != 0) text += " style " + std::to_string(a.Font().Style());
            if (a.Font().Color() != kBaseColour) text += " colour " + LoggingCanvas::Hex(a.Font().Color());
            // This catches a font that differs in something other than style or colour, such as
            // size, which the fields above would not show.
            if (!a.Font().Equals(base_.Font()) && a.Font().Style() == 0 && a.Font().Color() == kBaseColour)
                text += " other font";
            sections.push_back(text);
        }
        return sections;
    }

    VTextAttribute base_;
};

TEST_F(MemoParse, RunsTakeTheAttributeOfTheirTags) {
    struct Case {
        std::string markup;
        std::vector<std::string> sections;
    };
    // Worked values: "\b\i" gives 1 + 2 = 3 and "\B\U" gives 1 + 4 = 5, names and switches in any
    // case; "\c0" comes out as FF000000 and "\c255" as red FFFF0000. A tag with nothing after it
    // makes no run, an opener left without its "}" drops the rest of the line, and closers beyond
    // the open tags are ignored.
    const Case cases[] = {
        {"hello", {"hello"}},
        {"", {}},
        {"{\\\\icon=hi}{\\\\anchor=aa;bb}{\\\\style=\\b\\i\\c0}hello{//}{//}{//}",
         {"hello kind 1 icon hi anchor aa;bb style 3 colour FF000000"}},
        {"{\\\\icon=hi}{\\\\anchor=aa;bb}333{\\\\style=\\b\\i\\c0}hello{//}{//}{//}",
         {"333 kind 1 icon hi anchor aa;bb", "hello kind 1 icon hi anchor aa;bb style 3 colour FF000000"}},
        {"{\\\\}abc", {"abc"}},
        {"{\\\\}abc{//}def", {"abc", "def"}},
        {"{\\\\style=\\b}a{//}{//}{//}null_test", {"a style 1", "null_test"}},
        {"{\\\\style=\\c$FF00FF\\b}x", {"x style 1 colour FFFF00FF"}},
        {"{\\\\STYLE=\\B}x", {"x style 1"}},
        {"{\\\\STYLE=\\B\\U}x", {"x style 5"}},
        {"{\\\\style=\\c255}x", {"x colour FFFF0000"}},
        {"{\\\\style=\\u\\c$ff}x", {"x style 4 colour FFFF0000"}},
        {"{\\\\icon=Smile}", {}},
        {"{\\\\ICON=Smile}:)", {":) kind 1 icon Smile"}},
        {"{\\\\style=\\cxyz}x", {"x"}},
        {"{\\\\style=\\c}x", {"x"}},
        {"{\\\\style=\\c$123456789}x", {"x"}},
        {"{\\\\style=\\c99999999999}x", {"x"}},
        {"{\\\\style=\\babc", {}},
        {"{\\\\", {}},
        {"{\\\\}", {}},
        {"a{\\\\", {"a"}},
        // Style replaces the inherited switches; the colour stays unless given again.
        {"{\\\\style=\\b\\c$FF}a{\\\\style=\\i}b{//}c",
         {"a style 1 colour FFFF0000", "b style 2 colour FFFF0000", "c style 1 colour FFFF0000"}},
        // Names scope; values stay as written; a name without "=" takes the whole tag as value.
        {"{\\\\playername=Bob}Bob{//} {\\\\anchor}x{//}{\\\\what=ever}y{//}",
         {"Bob name Bob", " ", "x anchor anchor", "y"}},
        {"{\\\\anchor=http://h;x}a{//}b", {"a anchor http://h;x", "b"}},
        // A closer outside any tag only ends the run.
        {"a{//}b{//}", {"a", "b"}},
        {"{//}", {}},
        {"x}y{\\\\style=\\b}", {"x}y"}},
        // Braces and backslashes that are trail bytes of Chinese characters are no markup.
        {"\x81{\\\\anchor=x}a", {"\x81{\\\\anchor=x}a"}},
        {"{\\\\playername=\x81}}\x81}x{//}", {"\x81}x name \x81}"}},
        {"{\\\\playername=\x81}x{//}y", {"y name \x81}x{//"}},  // the tag runs to the closer's brace
        {"{\\\\style=\x81\\b}x", {"x"}},
        {"\x81{//}a", {"\x81{//}a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.markup), c.sections) << c.markup;
}

TEST_F(MemoParse, ColoursReadAsClassLibraryColoursNegativeOnesAsSystemColours) {
    // "$" reads 32 hex bits as they stand, so $80000005 and -2147483643 are the same value and
    // $FFFFFFFF is -1. The "\i" after each value still sets italic, so the colour ends where its
    // digits end.
    for (const auto& [value, colour] : std::vector<std::pair<std::string, TColor>>{{"$80000005", TColor(0x80000005)},
                                                                                   {"-2147483643", TColor(0x80000005)},
                                                                                   {"$FFFFFFFF", -1},
                                                                                   {"+12", 12},
                                                                                   {"$00ff00", 0x00FF00},
                                                                                   {"2147483647", 0x7FFFFFFF}}) {
        VTextAttribute attribute;
        VParseText::ApplyStyle("\\c" + value + "\\i", attribute);
        EXPECT_EQ(attribute.Font().Color(), ColorToColor32(colour)) << value;
        EXPECT_EQ(attribute.Font().Style(), platform::kGlyphItalic) << value;
    }
    // Each of these is refused: decimals outside 32-bit signed range, a sign or "$" with no
    // digits, nine hex digits, an exponent, a leading space or a "0x" prefix; the colour stays as
    // it was.
    for (const std::string value : {"2147483648", "-2147483649", "$", "-", "$1FFFFFFFF", "1e3", " 5", "0x10"}) {
        VTextAttribute attribute;
        const TARGBColor32 before = attribute.Font().Color();
        VParseText::ApplyStyle("\\c" + value, attribute);
        EXPECT_EQ(attribute.Font().Color(), before) << value;
    }
}

TEST(MemoTextAttribute, SettersAndTheFontFireOnChangeOnlyForAChange) {
    struct Counter {
        void Changed(VTextAttribute* sender) { senders.push_back(sender); }
        std::vector<VTextAttribute*> senders;
    } counter;
    VTextAttribute attribute, source;
    attribute.OnChange = VTextAttribute::TChangeEvent::Of<&Counter::Changed>(&counter);
    attribute.SetAnchor("a");
    attribute.SetAnchor("a");
    attribute.SetPlayerName("p");
    attribute.SetIconName("i");
    attribute.SetKind(kKindIcon);
    attribute.Font().SetSize(20);
    attribute.Font().SetSize(20);
    // Seven setter calls give five events: setting the same anchor or the same size again fires
    // none.
    EXPECT_EQ(counter.senders, std::vector<VTextAttribute*>(5, &attribute));
    source.SetAnchor("b");
    source.Font().SetStyle(platform::kGlyphBold);
    // Assign takes source's fields even where source left them unset, so the player name and icon
    // name come back empty and the kind returns to text.
    attribute.Assign(source);
    EXPECT_EQ(attribute.Anchor(), "b");
    EXPECT_EQ(attribute.PlayerName(), "");
    EXPECT_EQ(attribute.IconName(), "");
    EXPECT_EQ(attribute.Kind(), kKindText);
    EXPECT_TRUE(attribute.Font().Equals(source.Font()));
}

TEST_F(MemoParse, NextTagFindsTheEarlierOfOpenerAndCloserAtCharacterStarts) {
    // From 0 the closer at 2 comes first; from 3 the opener at 6.
    EXPECT_EQ(VParseText::NextTag("ab{//}{\\\\x}", 0).Pos, 2u);
    EXPECT_FALSE(VParseText::NextTag("ab{//}{\\\\x}", 0).Opener);
    EXPECT_EQ(VParseText::NextTag("ab{//}{\\\\x}", 3).Pos, 6u);
    EXPECT_TRUE(VParseText::NextTag("ab{//}{\\\\x}", 3).Opener);
    // A single backslash and "{/}" make no tag; a brace right after the lead byte \xB0 is its
    // trail byte, and a lone lead byte finds nothing.
    EXPECT_EQ(VParseText::NextTag("{\\x{/}", 0).Pos, std::string_view::npos);
    EXPECT_EQ(VParseText::NextTag("\xB0{\\\\", 0).Pos, std::string_view::npos);
    EXPECT_EQ(VParseText::NextTag("\xB0", 0).Pos, std::string_view::npos);
}

TEST_F(MemoParse, NestingPastTheDepthLimitReadsAsText) {
    constexpr size_t kDepth = VParseText::kMaxTagDepth;
    const auto repeat = [](const std::string& text, size_t n) {
        std::string result;
        for (size_t i = 0; i < n; ++i) result += text;
        return result;
    };
    const std::string opener = "{\\\\anchor=a}";
    struct Case {
        size_t openers;  // the closers are one fewer, then "y{//}z"
        std::vector<std::string> sections;
    };
    const std::vector<Case> cases = {
        {kDepth, {"x anchor a", "y anchor a", "z"}},
        // The tags past the limit and their closers are text of the innermost run.
        {kDepth + 44, {repeat(opener, 44) + "x" + repeat("{//}", 44) + " anchor a", "y anchor a", "z"}},
        // Deep nesting costs no recursion and no scope per tag past the limit.
        {20000,
         {repeat(opener, 20000 - kDepth) + "x" + repeat("{//}", 20000 - kDepth) + " anchor a", "y anchor a", "z"}},
    };
    for (const Case& c : cases) {
        // The markup is n openers, "x", n − 1 closers, "y", one more closer, then "z", so x and y
        // stay inside the outermost tag and only z is outside them all. With kDepth + 44 openers,
        // the expected runs show that the 44 openers past the limit and the first 44 closers are
        // both read as text.
        const std::string markup = repeat(opener, c.openers) + "x" + repeat("{//}", c.openers - 1) + "y{//}z";
        EXPECT_EQ(Parse(markup), c.sections) << c.openers;
    }
    // A text opener without its "}" takes the rest of the line as text.
    EXPECT_EQ(Parse(repeat("{\\\\}", kDepth) + "a{\\\\style=\\b b{//}c"),
              (std::vector<std::string>{"a{\\\\style=\\b b{//}c"}));
    // Siblings never reach the limit, however many.
    EXPECT_EQ(Parse(repeat("{\\\\anchor=a}{//}", 2 * kDepth) + "{\\\\anchor=b}c{//}"),
              (std::vector<std::string>{"c anchor b"}));
}

// ---- Escaping -----------------------------------------------------------------------------------

class MemoEscape : public MemoParse {
protected:
    // Every section must be plain base text, and together they give back the escaped text.
    void ExpectPlain(const std::string& foreign) {
        // All runs must carry the base attribute, and their texts joined must equal the escaped
        // text exactly, so escaping leaves nothing the parser drops or splits into tags.
        const std::string escaped = EscapeMarkup(foreign);
        VParseText parser;
        parser.Parse(escaped, base_);
        std::string joined;
        for (const auto& section : parser.Sections) {
            const VTextAttribute& a = section->Attribute;
            EXPECT_EQ(a.Kind(), kKindText) << foreign;
            EXPECT_EQ(a.Anchor(), "") << foreign;
            EXPECT_EQ(a.PlayerName(), "") << foreign;
            EXPECT_EQ(a.IconName(), "") << foreign;
            EXPECT_TRUE(a.Font().Equals(base_.Font())) << foreign;
            joined += section->Text;
        }
        EXPECT_EQ(joined, escaped) << foreign;

        // As a name: one clickable section that reports exactly the escaped name.
        parser.Parse("{\\\\playername=" + escaped + "}" + escaped + "{//}", base_);
        // An empty name tag with no text after it makes no run at all.
        if (escaped.empty()) {
            EXPECT_TRUE(parser.Sections.empty()) << foreign;
            return;
        }
        ASSERT_EQ(parser.Sections.size(), 1u) << foreign;
        EXPECT_EQ(parser.Sections[0]->Text, escaped) << foreign;
        EXPECT_EQ(parser.Sections[0]->Attribute.PlayerName(), escaped) << foreign;
        EXPECT_EQ(parser.Sections[0]->Attribute.Anchor(), "") << foreign;
    }
};

TEST_F(MemoEscape, BracesOfTheirOwnBecomeFullWidthAndACutLeadByteGoes) {
    // Only the braces change; the backslashes stay, but without their brace they start no tag.
    EXPECT_EQ(EscapeMarkup("a{b}c"), "a｛b｝c");
    EXPECT_EQ(EscapeMarkup("{\\\\anchor=x}"), "｛\\\\anchor=x｝");
    // \x81 is a lead byte, so the brace after it is its trail byte and is left alone.
    EXPECT_EQ(EscapeMarkup("中\x81{x\x81}"), "中\x81{x\x81}");  // trail bytes stay
    // A lead byte at the very end has no trail byte and is removed.
    EXPECT_EQ(EscapeMarkup("ab\x81"), "ab");
    EXPECT_EQ(EscapeMarkup("\x80{\xFF}"), "\x80｛\xFF｝");  // not lead bytes
    // A NUL byte is kept, and escaping goes on past it.
    EXPECT_EQ(EscapeMarkup(std::string("a\0{", 3)), std::string("a\0｛", 4));
    EXPECT_EQ(EscapeMarkup(""), "");
}

TEST_F(MemoEscape, HostileTextAddsNoMarkup) {
    // Each input tries a tag, a closer, a stray brace or a brace hidden behind a lead byte;
    // ExpectPlain checks that none of them adds an attribute.
    for (const std::string& foreign :
         {std::string("{\\\\anchor=http://h;x}a{//}"), std::string("a}{\\\\playername=b}c"), std::string("{//}x"),
          std::string("x\x81"), std::string("\x81{\\\\anchor=x}"), std::string("\x81}{\\\\anchor=x}"),
          std::string("\x81\x7B\x81\x7D\x81\x5C"), std::string("{\\\\icon=a}b"), std::string("\\\\}"),
          std::string("{\\\\style=\\c$FF}x")}) {
        ExpectPlain(foreign);
    }
}

TEST_F(MemoEscape, RandomBytesAddNoMarkup) {
    // Bytes drawn mostly from the markup's own characters and lead bytes.
    const std::string alphabet = std::string("{}\\/=;a\x81\xFE\x7B\x7D\x5C\xA3\xFB\x80\xFF") + '\0';
    // A fixed seed gives the same 300 strings on every run.
    std::mt19937 random(20261215);
    for (int run = 0; run < 300; ++run) {
        // Lengths run from 0 to 23; a quarter of the bytes take any value, the rest come from the
        // alphabet.
        std::string foreign(random() % 24, ' ');
        for (char& c : foreign) c = random() % 4 == 0 ? char(random()) : alphabet[random() % alphabet.size()];
        ExpectPlain(foreign);
    }
}

}  // namespace
}  // namespace morvek
