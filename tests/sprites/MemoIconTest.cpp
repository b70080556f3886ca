#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace morvek
