#include "platform/Paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/TextCase.h"

namespace morvek::platform {
namespace {

namespace fs = std::filesystem;

TEST(TextCase, FoldsAsciiOnlyAndSkipsTrailBytes) {
    EXPECT_EQ(UpperAsciiGbk("abcXYZ09_z"), "ABCXYZ09_Z");
    // 0x81 0x61: the 'a' is a trail byte and stays; a lone lead byte at the end is harmless.
    EXPECT_EQ(UpperAsciiGbk("\x81"
                            "ab\xC0"),
              "\x81"
              "aB\xC0");
    EXPECT_EQ(UpperAsciiGbk("\xE0\xE1"), "\xE0\xE1");
    EXPECT_EQ(LowerAsciiGbk("AbC\x81"
                            "A\xC3\xFBZ"),
              "abc\x81"
              "A\xC3\xFBz");
    EXPECT_TRUE(SameTextGbk("Main", "mAIN"));
    EXPECT_FALSE(
        SameTextGbk("\x81"
                    "a",
                    "\x81"
                    "A"));
    EXPECT_FALSE(SameTextGbk("ab", "abc"));
}

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("morvek_paths_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "a" / "sub");
        fs::create_directories(root / "cwd");
        std::ofstream(root / "a" / "B.vol") << "x";
        std::ofstream(root / "a" / "b.VOL") << "x";
        std::ofstream(root / "a" / "Exact.txt") << "x";
        std::ofstream(root / "a" / "exact.txt") << "x";
        old = fs::current_path();
        fs::current_path(root / "cwd");
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(root);
    }
    fs::path root;
    fs::path old;
};

TEST_F(PathsTest, ResolveMatchesComponentsWithoutRegardToCase) {
    // Two candidates: the first in byte order ("B.vol" < "b.VOL").
    EXPECT_EQ(Paths::Resolve("..\\A\\b.vol"), "../a/B.vol");
    EXPECT_EQ(Paths::Resolve("../a/exact.txt"), "../a/exact.txt");
    EXPECT_EQ(Paths::Resolve("../a/EXACT.TXT"), "../a/Exact.txt");
    EXPECT_EQ(Paths::Resolve("..\\A\\New\\File.vol"), "../a/New/File.vol");
    EXPECT_EQ(Paths::Resolve(root.string() + "/A/SUB/"), root.string() + "/a/sub/");
    // GBK names become the UTF-8 names on disk; a trail byte 0x5C is no separator.
    EXPECT_EQ(Paths::Resolve("..\\a\\\xC3\xFB.vol"), "../a/\xE5\x90\x8D.vol");
    std::ofstream(root / "a" / "\xE4\xB9\x97X.vol") << "x";
    EXPECT_EQ(Paths::Resolve("..\\A\\\x81\x5Cx.VOL"), "../a/\xE4\xB9\x97X.vol");
    EXPECT_TRUE(Paths::FileExists("..\\A\\b.vol"));
    EXPECT_FALSE(Paths::FileExists("..\\A\\sub"));
    EXPECT_FALSE(Paths::FileExists("..\\A\\none"));
    EXPECT_TRUE(Paths::DirectoryExists("..\\a\\SUB"));
    EXPECT_TRUE(Paths::DirectoryExists("..\\A\\sub\\"));
    EXPECT_FALSE(Paths::DirectoryExists("..\\A\\b.vol"));
    EXPECT_FALSE(Paths::DirectoryExists("..\\A\\none"));
}

TEST_F(PathsTest, FileExistsCacheAnswersAsFileExists) {
    std::ofstream(root / "a" / "\xE4\xB9\x97X.vol") << "x";
    fs::create_symlink(root / "a" / "Exact.txt", root / "a" / "link.txt");
    fs::create_symlink(root / "a" / "sub", root / "a" / "dirlink");
    const std::string base = root.string();
    std::vector<std::string> paths = {
        "..\\A\\b.vol",
        "../a/B.VOL",
        "../a/exact.txt",
        "../a/EXACT.TXT",
        "..\\A\\sub",
        "..\\A\\none",
        "..\\A\\\x81\x5Cx.VOL",
        "../a/LINK.txt",
        "../a/dirlink",
        "../nowhere/b.vol",
        "../a/sub/",
        "../a/.",
        base + "/A/b.vol",
        base + "\\a\\Exact.txt",
        "b.vol",
        "",
        "../A/SUB/../B.vol",
    };
    // A folder of many entries, each found by its name in either case, one more name not.
    fs::create_directories(root / "a" / "many");
    for (int i = 0; i < 70; ++i) {
        std::ofstream(root / "a" / "many" / ("p" + std::to_string(i) + ".png")) << "x";
        paths.push_back("../a/many/" + std::string(i % 2 ? "P" : "p") + std::to_string(i) + ".png");
    }
    paths.push_back("../a/many/p70.png");
    Paths::FileExistsCache cache;
    for (int round = 0; round < 2; ++round)
        for (const std::string& path : paths) {
            EXPECT_EQ(cache.FileExists(path), Paths::FileExists(path)) << path;
            // A file found comes with the path it opens as: Resolve's, which callers then need not repeat.
            std::string resolved = "untouched";
            const bool found = cache.FileExists(path, &resolved);
            EXPECT_EQ(resolved, found ? Paths::Resolve(path) : "untouched") << path;
        }
    EXPECT_TRUE(cache.FileExists("../a/EXACT.TXT"));
}

// A later batch answers from the folder's listing while the folder's modification time says nothing
// was added or removed since; the first change to it is seen at the next batch.
TEST_F(PathsTest, ALaterBatchKeepsAFoldersListingUntilTheFolderChanges) {
    const fs::path folder = root / "kept";
    fs::create_directories(folder);
    std::ofstream(folder / "one.png") << "x";
    const auto backdate = [&] {  // a change long past: the listing is kept
        const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    };
    backdate();
    const std::string one = "../kept/ONE.png", two = "../kept/two.png";
    EXPECT_TRUE(Paths::FileExistsCache().FileExists(one));
    EXPECT_FALSE(Paths::FileExistsCache().FileExists(two));

    std::ofstream(folder / "two.png") << "x";  // the folder's time moves on
    EXPECT_TRUE(Paths::FileExistsCache().FileExists(two));

    // The same time again: the listing made just now is not trusted (it is too close to the change),
    // so even a change that kept the time is seen; once listed long after, the listing is kept.
    fs::remove(folder / "two.png");
    backdate();
    EXPECT_FALSE(Paths::FileExistsCache().FileExists(two));
    std::ofstream(folder / "two.png") << "x";
    backdate();
    EXPECT_FALSE(Paths::FileExistsCache().FileExists(two)) << "answered from the kept listing";
    EXPECT_EQ(Paths::FileExists(two), true);
}

TEST(Paths, ProgramFolderEndsInASlashAndCanBeOverridden) {
    const std::string real = Paths::ProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    {
        Paths::ScopedProgramFolder scoped("/tmp/x/");
        EXPECT_EQ(Paths::ProgramFolder(), "/tmp/x/");
    }
    EXPECT_EQ(Paths::ProgramFolder(), real);
}

}  // namespace
}  // namespace morvek::platform
