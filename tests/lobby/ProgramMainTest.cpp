#include "lobby/ProgramMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvek {
namespace {

TEST(ProgramMainTest, TheRootFolderIsTheProgramsOwnOnlyUnderTheRootProgramsName) {
    const struct {
        const char* Program;
        const char* Root;
    } cases[] = {
        {"/p/plat/game/morvek", "/p/plat/"}, {"/p/plat/QMR.EXE", "/p/plat/"}, {"/p/plat/qmr.exe", "/p/plat/"},
        {"/p/plat/Qmr.Exe", "/p/plat/"},     {"/p/plat/qmr.exe.bak", "/p/"},  {"/morvek", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetRootFolder(c.Program), c.Root) << c.Program;
}

TEST(ProgramMainTest, ThePluginSwitchIsAddedOnlyToALineWithoutItOrAHelpersType) {
    TCommandLineSwitches plain{{"lang", "zh_CN"}};
    AddFlashPluginSwitch(plain, "/p/plat/");
    EXPECT_EQ(plain,
              (TCommandLineSwitches{{"lang", "zh_CN"},
                                    {"ppapi-flash-path", "/p/plat/dcef3\\plugins\\Pepper\\pepflashplayer.dll"}}));
    for (const TCommandLineSwitches& kept :
         {TCommandLineSwitches{{"ppapi-flash-path", "/own/flash.so"}}, TCommandLineSwitches{{"type", "renderer"}}}) {
        TCommandLineSwitches line = kept;
        AddFlashPluginSwitch(line, "/p/plat/");
        EXPECT_EQ(line, kept);
    }
}

TEST(ProgramMainTest, AClientRunsWhenTheRuntimeSaysBrowserProcessOrWhenItIsTheFirstInstance) {
    const struct {
        bool Browser, Failed, First, Client;
    } cases[] = {
        {true, false, true, true},     // the client with web pages
        {true, false, false, true},    // a second start that then signals the first
        {false, false, true, true},    // no runtime: the client without web pages
        {false, true, true, true},     // the runtime failed: the same
        {false, false, false, false},  // a helper process, or a second start without a runtime
        {false, true, false, false},   // a second start whose runtime failed
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleInstanceDecision(c.Browser, c.Failed, c.First), c.Client) << c.Browser << c.Failed << c.First;
}

TEST(ProgramMainTest, TheCommandLineBecomesGbkArgumentsWithoutTheHeadlessOption) {
    const char* argv[] = {"/p/morvek",   "--headless", "username=\xE5\xBC\xA0\xE4\xB8\x89&password=x\xF0\x9F\x98\x80y",
                          "bad\xFF\xC3", "--other",    "?"};
    bool headless = false;
    const std::vector<std::string> args = CommandLineToArguments(6, argv, headless);
    EXPECT_TRUE(headless);
    // 张三 in GBK; the emoji GBK lacks, the lone 0xFF and the cut sequence are dropped.
    EXPECT_EQ(args, (std::vector<std::string>{"/p/morvek", "username=张三&password=xy", "bad", "--other", "?"}));
    const char* plain[] = {"/p/morvek", "RondomID=abc"};
    EXPECT_EQ(CommandLineToArguments(2, plain, headless), (std::vector<std::string>{"/p/morvek", "RondomID=abc"}));
    EXPECT_FALSE(headless);
}

}  // namespace
}  // namespace morvek
