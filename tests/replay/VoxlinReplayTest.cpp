/*
 * Checks how a replay launch is read from the program arguments. The first parameter after the
 * program that holds both markers with non-empty values gives the game id and the reply id. The
 * game id splits at '_' into six parts, and every cut by length keeps a double-byte character
 * whole. The share-list test checks which ReplayShare.vol is read for a given program folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/ProgramArguments.h"
#include "replay/VoxlinReplay.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using Parts = std::vector<std::string>;

TEST(ReplayLaunch, ReadsTheFirstParameterHoldingBothMarkers) {
    struct Case {
        std::vector<std::string> args;
        bool launch;
        std::string gameId;
        Parts parts;
    };
    const std::string longPart(30, 'p');
    const std::string gbk = std::string(19, 'g') + "\xd6\xd0";  // a double-byte character across byte 20
    // Every case yields six parts: missing ones are empty and a seventh is dropped. In the long
    // case the 30-byte part is cut to 20, and the gbk part is cut to 19 because byte 20 falls
    // inside its last character.
    const Case cases[] = {
        {{"morvek", "Qi_Ju_ID=A_B_C_100_E_6&Reply_ID=xyz"}, true, "A_B_C_100_E_6", {"A", "B", "C", "100", "E", "6"}},
        {{"morvek", "Qi_Ju_ID=A_B_C_100_E_6&Reply_ID="}, false, "", Parts(6)},
        {{"morvek", "Qi_Ju_ID=&Reply_ID=xyz"}, false, "", Parts(6)},
        {{"morvek", "Qi_Ju_ID=A_B"}, false, "", Parts(6)},
        {{"Qi_Ju_ID=A&Reply_ID=x"}, false, "", Parts(6)},  // the program itself is no parameter
        {{"morvek", "other", "Qi_Ju_ID=A_B&Reply_ID=1", "Qi_Ju_ID=Z&Reply_ID=2"},
         true,
         "A_B",
         {"A", "B", "", "", "", ""}},
        {{"morvek", "Qi_Ju_ID=" + longPart + "_" + gbk + "_3_4_5_6_7&Reply_ID=r"},
         true,
         longPart + "_" + gbk + "_3_4_5_6_7",
         {std::string(20, 'p'), std::string(19, 'g'), "3", "4", "5", "6"}},
    };
    for (const Case& c : cases) {
        // Names a failing case by its last argument.
        SCOPED_TRACE(c.args.back());
        platform::ScopedProgramArguments args(c.args);
        EXPECT_EQ(IsReplayLaunch(), c.launch);
        EXPECT_EQ(GetReplayGameId(), c.gameId);
        EXPECT_EQ(SplitReplayGameId(), c.parts);
    }
}

TEST(ReplayLaunch, CutsTheIdsWithoutSplittingACharacter) {
    const std::string gameId = std::string(79, 'a') + "\xd6\xd0" + "zz";
    platform::ScopedProgramArguments args({"morvek", "Qi_Ju_ID=" + gameId + "&Reply_ID=" + std::string(45, 'r')});
    ASSERT_TRUE(IsReplayLaunch());
    // The game id ends before the double-byte character at bytes 80 and 81 rather than splitting
    // it, and the 45-byte reply id is cut to 40.
    EXPECT_EQ(GetReplayGameId(), std::string(79, 'a'));
    EXPECT_EQ(GetReplayReplyId(), std::string(40, 'r'));
}

TEST(ReplayShareList, ReadsTheNonBlankLinesBesideOrAboveTheProgram) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "bin");
    folder.Write("ReplayShare.vol", "up\r\n");
    folder.Write("bin/ReplayShare.vol", "one\r\n  \r\ntwo");
    {
        platform::Paths::ScopedProgramFolder program(folder.Path() + "bin/");
        // With no QMR.exe beside the program, the list comes from the folder above, which holds
        // one non-blank line.
        LoadReplayShareList();
        ASSERT_EQ(ReplayShareList().Count(), 1u);
        EXPECT_EQ(ReplayShareList()[0], "up");
        folder.Write("bin/QMR.exe", "");
        // Once QMR.exe sits beside the program, the list is read from that folder. The blank line
        // is skipped and the reload replaces the earlier entry.
        LoadReplayShareList();
        ASSERT_EQ(ReplayShareList().Count(), 2u);
        EXPECT_EQ(ReplayShareList()[1], "two");
    }
    platform::Paths::ScopedProgramFolder empty(folder.Path() + "bin/none/");
    // A program folder that does not exist leaves the list empty rather than keeping the entries
    // loaded before.
    LoadReplayShareList();
    EXPECT_EQ(ReplayShareList().Count(), 0u);
}

}  // namespace
}  // namespace morvek
