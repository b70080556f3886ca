#include "foundation/UnitSoundDownLoadCfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/LoaderCfg.h"
#include "platform/DebugOutput.h"
#include "platform/FakeProcess.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// It outlives the detached updater threads.
platform::FakeProcess& Starter() {
    // Built on first use and kept until exit. Calls are recorded and passed on to the host process
    // table, which is why Check can wait on a recorded pid.
    static platform::FakeProcess starter(&platform::HostProcesses());
    return starter;
}

class SoundUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder is "game/", so the loader and Q_Models.vol sit one level above it, in
        // the folder PlatformParentFolder returns.
        fs::create_directories(folder.Path() + "game");
        fs::copy_file(MORVEK_FAKE_LOADER, folder.Path() + "Q_Loader.exe");
    }
    void Announce(const std::string& version) {
        folder.Write("Q_Models.vol", "[MORVEK]\r\nSoundVersion=" + version + "\r\n");
    }
    void Install(const std::string& body) { folder.Write("game/SoundLoaderCfg.vol", "[General]\r\n" + body); }

    // Runs the check; when a start is expected, waits for the loader and returns its record.
    std::vector<std::string> Check(bool expectStart) {
        // The shared starter keeps calls from earlier tests, so only calls past this count belong
        // to this check.
        const size_t before = Starter().Calls().size();
        CheckSoundUpdate(Starter());
        if (!expectStart) {
            EXPECT_EQ(Starter().Calls().size(), before);
            return {};
        }
        // The start happens on a detached updater thread and may be recorded after
        // CheckSoundUpdate returns, so up to 20 seconds are allowed.
        EXPECT_TRUE(Starter().WaitForCalls(before + 1, std::chrono::seconds(20)));
        const platform::FakeProcess::Call call = Starter().Calls().at(before);
        // A negative pid means the launch failed and there is no record to read, as in
        // AFailedLaunchKeepsTheFlag.
        if (call.pid < 0) return {};
        platform::HostProcesses().Wait(call.pid);
        std::ifstream record(folder.Path() + "fake_loader.record");
        std::vector<std::string> lines;
        for (std::string line; std::getline(record, line);) lines.push_back(line);
        return lines;
    }

    test::TempFolder folder;
    // Declared after folder, so the path exists when the program folder is redirected. Members are
    // destroyed in reverse order, which restores the program folder before the temporary folder
    // goes.
    platform::Paths::ScopedProgramFolder program{folder.Path() + "game/"};
};

TEST_F(SoundUpdateTest, FoldersAndVersions) {
    EXPECT_EQ(PlatformParentFolder(), folder.Path());
    EXPECT_EQ(AnnouncedSoundVersion(), 0);
    Announce("1.10");
    // "1.10" read as a number gives 1.1, while a non-numeric installed version reads as 0.
    Install("SoundVersion=x\r\n");
    EXPECT_EQ(AnnouncedSoundVersion(), 1.1);
    EXPECT_EQ(InstalledSoundVersion(), 0);
    // A nested override: for a root program folder the parent is "/" itself.
    platform::Paths::ScopedProgramFolder root("/");
    EXPECT_EQ(PlatformParentFolder(), "/");
}

TEST_F(SoundUpdateTest, SameVersionDoesNothing) {
    Announce("1.5");
    Install("SoundVersion=1.5\r\n");
    Check(false);
    EXPECT_FALSE(IsDownLoading(SoundLoaderCfgFile()));
}

TEST_F(SoundUpdateTest, ANewerVersionStartsTheLoaderOneFolderUp) {
    Announce("1.6");
    Install("SoundVersion=1.5\r\n");
    const std::vector<std::string> record = Check(true);
    EXPECT_TRUE(IsDownLoading(SoundLoaderCfgFile()));
    // The loader gets the parent folder without its trailing slash.
    const std::string parent = folder.Path().substr(0, folder.Path().size() - 1);
    // After the folder come fixed names, the config path with a backslash separator, and the
    // announced version as text.
    EXPECT_EQ(record, (std::vector<std::string>{parent, "Sound", "MORVEK", "MORVEK\\SoundLoaderCfg.vol", "1.6"}));
}

TEST_F(SoundUpdateTest, ARunningUpdateBlocksTheCheck) {
    Announce("1.6");
    // A set IsDownLoading flag blocks the start even though the installed version is older.
    Install("SoundVersion=1.5\r\nIsDownLoading=1\r\n");
    Check(false);
}

TEST_F(SoundUpdateTest, WithoutTheModelListNothingStarts) {
    Install("SoundVersion=0.1\r\n");
    Check(false);
    // If the check created the config file at all, the file must not be flagged as downloading.
    EXPECT_FALSE(folder.Exists("game/SoundLoaderCfg.vol") && IsDownLoading(SoundLoaderCfgFile()));
}

TEST_F(SoundUpdateTest, WithoutASoundStateAnyVersionIsNewer) {
    Announce("0.5");
    // With no installed config, even 0.5 counts as newer, and the loader writes its usual five
    // lines.
    EXPECT_EQ(Check(true).size(), 5u);
}

TEST_F(SoundUpdateTest, AFailedLaunchKeepsTheFlag) {
    // Without the loader the launch fails on the updater thread, after the flag has been written.
    fs::remove(folder.Path() + "Q_Loader.exe");
    Announce("2");
    platform::ScopedDebugOutputCapture capture;
    Check(true);
    EXPECT_TRUE(IsDownLoading(SoundLoaderCfgFile()));
    // The updater thread names the file it could not start.
    while (capture.Lines().empty()) std::this_thread::yield();
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"ShellOpen: cannot start " + folder.Path() + "Q_Loader.exe"});
}

}  // namespace
}  // namespace morvek
