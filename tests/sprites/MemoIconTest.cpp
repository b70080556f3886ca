#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MemoTestSupport.h"
#include "platform/Paths.h"
#include "sprites/IconChatFactory.h"
#include "sprites/MemoSprite.h"
#include "tests/sprites/Pictures.h"

namespace morvek {
namespace {

using Lines = std::vector<std::string>;
using test::LinesOf;

// The chat icons "hi" (24 x 20) and "dot" (6 x 4), described beside a program folder "run" as the
// program finds them; cells of 6 x 12.
class MemoIcons : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_.Path() + "run");
        std::filesystem::create_directories(root_.Path() + "Common/IconChat");
        test::WritePng(root_, "Common/IconChat/hi.png", 24, 20);
        test::WritePng(root_, "Common/IconChat/dot.png", 6, 4);
        root_.Write("Common/IconChat/IconChat.xml",
                    R"(<icons><surfacelist><surface name="hi" filename="hi.png" transparent="1"/>)"
                    R"(<surface name="dot" filename="dot.png" transparent="1"/></surfacelist></icons>)");
        program_.emplace(root_.Path() + "run/");
        // The icon set is made once per process: another test's set may be in place already.
        VIconChatFactory* factory = GetIconChatFactory();
        ASSERT_NE(factory, nullptr);
        try {
            factory->GetIcon("dot");
        } catch (const EListError&) {
            GTEST_SKIP() << "another test's chat icons are loaded in this process";
        }
        document_.SetWidth(60);
        document_.SetLineHeight(12);
        document_.SetCharWidth(6);
        document_.SetHeight(100);
    }
    void TearDown() override { program_.reset(); }

    std::vector<std::string> Draw(int32_t topLine = 0) {
        surface_.Logger().Log.clear();
        document_.Draw(surface_, topLine, {10, 20, 70, 120});
        return surface_.Logger().Log;
    }

    test::MemoGlyphs glyphs_;
    test::TempFolder root_;
    std::optional<platform::Paths::ScopedProgramFolder> program_;
    VDocument document_;
    test::LoggingSurface surface_;
};

TEST_F(MemoIcons, ARunInAnIconTagIsTheIconAndWrapsWhole) {
    document_.AddParagraph("abcdefg{\\\\icon=hi}:){//}x{\\\\icon=nope}?");
    EXPECT_EQ(LinesOf(document_), (Lines{"abcdefg@0", ":)@0|x@24|?@30"}));
    const VLine& line = *document_.GetParagraph(0)->Lines.at(1);
    EXPECT_EQ(line.Sections[0]->Width, 24);
    EXPECT_EQ(line.Sections[0]->Height, 20);
    EXPECT_NE(line.Sections[0]->Icon, nullptr);
    EXPECT_EQ(line.Sections[2]->Width, 0);  // no such icon
    EXPECT_EQ(line.Sections[2]->Icon, nullptr);
    EXPECT_EQ(line.GetHeight(), 20);
    EXPECT_EQ(document_.HeightOfLines(2), 13 + 21);
}

TEST_F(MemoIcons, TextOnALineWithAnIconSitsOnItsBottomAndNeverAboveItsLine) {
    document_.AddParagraph("a{\\\\icon=hi}:){//}b{\\\\icon=nope}?");
    document_.AddParagraph("c{\\\\icon=dot}.{//}d");
    document_.AddParagraph("e");
    EXPECT_EQ(Draw(), (Lines{"a@10,28", "icon 24x20@16,20 alpha 255", "b@40,28", "c@10,41", "icon 6x4@16,41 alpha 255",
                             "d@22,41", "e@10,54"}));
}

TEST_F(MemoIcons, TheViewEndsAtTheFirstLineThatDoesNotFit) {
    document_.AddParagraph("a");
    document_.AddParagraph("{\\\\icon=hi}:)");
    document_.AddParagraph("c");
    document_.SetHeight(30);  // "a" fits, the icon's line not, "c" would
    EXPECT_EQ(Draw(), (Lines{"a@10,20"}));
    EXPECT_EQ(Draw(2), (Lines{"c@10,20"}));
    EXPECT_EQ(document_.SectionAt(0, 13, 0)->Text, ":)");
}

// A memo asks for each icon once and keeps the answer, and it finds the icon set once: the set's
// description going later changes none of the icons it knows, a missing one included, and a name
// asked afterwards still comes from the set it found.
TEST_F(MemoIcons, TheIconsAMemoKnowsStayWhenTheSetGoes) {
    document_.AddParagraph("{\\\\icon=hi}:){//}x{\\\\icon=nope}?");
    std::filesystem::remove(root_.Path() + "Common/IconChat/IconChat.xml");
    document_.SetWidth(66);  // laid out again
    document_.AddParagraph("{\\\\icon=dot}.");
    const VLine& line = *document_.GetParagraph(0)->Lines.at(0);
    EXPECT_EQ(LinesOf(document_), (Lines{":)@0|x@24|?@30", ".@0"}));
    EXPECT_EQ(line.Sections[0]->Width, 24);
    EXPECT_NE(line.Sections[0]->Icon, nullptr);
    EXPECT_EQ(line.Sections[2]->Icon, nullptr);
    EXPECT_NE(document_.GetParagraph(1)->Lines.at(0)->Sections[0]->Icon, nullptr);  // asked after it went
}

// The icon set as a memo asks it, counted by name.
class CountedIcons {
public:
    VChatIcons Icons() {
        return VChatIcons([this](const std::string& name) -> AbstractSurface* {
            ++asked[name];
            return nullptr;
        });
    }
    std::map<std::string, int> asked;
};

// A regression input of the memo's fuzz target: its markup, without the width byte in front.
std::string FoundMarkup(const std::string& name) {
    std::ifstream in(std::string(MORVEK_FUZZ_REGRESSIONS) + "/memo/" + name, std::ios::binary);
    const std::string found{std::istreambuf_iterator<char>(in), {}};
    return found.empty() ? found : found.substr(1);
}

// The paragraphs laid out as the mission panel lays them out, again and again, asking `counted`.
void LayOutAgainAndAgain(const std::vector<std::string>& paragraphs, CountedIcons& counted) {
    VDocument document;
    document.Icons = counted.Icons();
    document.SetWidth(40);
    document.SetLineHeight(12);
    document.SetCharWidth(6);
    document.SetHeight(40);
    for (const std::string& paragraph : paragraphs) document.AddParagraph(paragraph);
    document.SetWordWrap(false);
    document.SetWordWrap(true);
    document.SetWidth(400);
    EXPECT_GT(document.GetLineCount(), 0);
}

// An icon tag left open makes every later run of its line an icon run: the mission text found by
// fuzzing, laid out as the mission panel lays it out again and again, asks for its one name once.
TEST(MemoIconLookUps, EachNameIsAskedOnceWhateverTheLineAndItsLayouts) {
    test::MemoGlyphs glyphs;
    const std::string found = FoundMarkup("memo-unclosed-icon-tag-64k.fz");
    ASSERT_GT(found.size(), 60000u);
    const struct {
        const char* Name;
        std::string Markup;
        std::map<std::string, int> Asked;
    } cases[] = {
        {"the fuzzed line", found, {{"a", 1}}},
        {"names repeated",
         "{\\\\icon=hi}a{//}{\\\\icon=x}b{\\\\icon=hi}c{//}d{//}{\\\\icon=hi}e",
         {{"hi", 1}, {"x", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CountedIcons counted;
        LayOutAgainAndAgain({c.Markup, c.Markup}, counted);
        EXPECT_EQ(counted.asked, c.Asked);
    }
}

// A mission text of 4,369 different icon names, laid out again and again: the memo asks the set
// for no more names than it keeps, each once; the names past them are no icon without asking.
TEST(MemoIconLookUps, PastTheNamesKeptANewNameIsNoIconWithoutAsking) {
    test::MemoGlyphs glyphs;
    const std::string found = FoundMarkup("memo-4369-icon-names.fz");
    ASSERT_EQ(found.size(), 65535u);
    CountedIcons counted;
    LayOutAgainAndAgain({found}, counted);
    EXPECT_EQ(counted.asked.size(), VChatIcons::kMaxNames);
    for (const auto& [name, times] : counted.asked) ASSERT_EQ(times, 1) << name;
    EXPECT_EQ(counted.asked.count("icon!!"), 1u);  // the first name of the text
}

}  // namespace
}  // namespace morvek
