/*
 * Tests ProfileIni, which reads and writes key=value entries under [section] headers in a file.
 * The read tests cover case-insensitive section and key names, trimmed whitespace, removal of
 * matching quotes, comment lines, the first matching section taking precedence, and cutting long
 * values without splitting a character. The write tests check that every byte the write does not
 * touch is kept, that new keys and sections are added with CRLF endings, that the file mode is
 * kept, that symlinks are written through, and that a failed write changes nothing.
 */
#include "platform/ProfileIni.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace morvek::platform {
namespace {

using morvek::test::TempFolder;

TEST(ProfileIni, ReadsValuesAsTheSystemDoes) {
    TempFolder folder;
    const std::string file =
        folder.Write("a.vol",
                     "k=before\r\n[ Main ]\r\n; x=comment\r\n  Key  =  \"quoted value\"  \r\nEmpty=\r\nsingle='x'\r\n"
                     "odd=\"x'\r\nKey=second\r\n[main]\r\nother=1\r\n");
    // "[ Main ]" matches "MAIN" despite the inner spaces, "  Key  " matches "key", and the pair of
    // double quotes around the value is removed.
    EXPECT_EQ(ProfileIni::ReadString(file, "MAIN", "key", "d"), "quoted value");
    EXPECT_EQ(ProfileIni::ReadString(file, "main", "Empty", "d"), "");
    EXPECT_EQ(ProfileIni::ReadString(file, "main", "single", "d"), "x");
    // Quotes that do not match are kept as they are.
    EXPECT_EQ(ProfileIni::ReadString(file, "main", "odd", "d"), "\"x'");
    // A line starting with ';' is a comment, so it defines no key named "; x".
    EXPECT_EQ(ProfileIni::ReadString(file, "main", "; x", "d"), "d");
    // The first matching section wins; a key before any section belongs to none.
    EXPECT_EQ(ProfileIni::ReadString(file, "main", "other", "d"), "d");
    EXPECT_EQ(ProfileIni::ReadString(file, "main", "k", "d"), "d");
    EXPECT_EQ(ProfileIni::ReadString(file, "none", "key", "d"), "d");
    // A file that does not exist gives the default, the same as a missing key.
    EXPECT_EQ(ProfileIni::ReadString(folder.Path() + "missing.vol", "main", "key", "d"), "d");
}

// The 3000-byte value is cut to 2047 bytes. In the second value, a two-byte character starts at
// offset 2046. Keeping 2047 bytes would keep only its first byte, so the cut falls back to 2046
// bytes.
TEST(ProfileIni, LongValuesAreCutWithoutSplittingACharacter) {
    TempFolder folder;
    const std::string plain(3000, 'a');
    std::string chinese(2046, 'a');
    chinese += "\xB0\xA1" + std::string(100, 'b');
    const std::string file = folder.Write("a.vol", "[s]\r\nplain=" + plain + "\r\nchinese=" + chinese + "\r\n");
    EXPECT_EQ(ProfileIni::ReadString(file, "s", "plain", ""), std::string(2047, 'a'));
    EXPECT_EQ(ProfileIni::ReadString(file, "s", "chinese", ""), std::string(2046, 'a'));
}

TEST(ProfileIni, WritingKeepsEveryOtherByte) {
    TempFolder folder;
    const std::string original = "; \xC3\xFB\xB3\xC6\n[Main]\nA = 1\n; note\n\n\n[Next]\nB=2";
    const std::string file = folder.Write("a.vol", original);
    ASSERT_TRUE(ProfileIni::WriteString(file, "main", "a", "9"));
    // The key line is rewritten as "a=9", with the caller's spelling of the key and no spaces. The
    // line keeps the file's own "\n" ending.
    EXPECT_EQ(folder.Read("a.vol"), "; \xC3\xFB\xB3\xC6\n[Main]\na=9\n; note\n\n\n[Next]\nB=2");
    ASSERT_TRUE(ProfileIni::WriteString(file, "MAIN", "New", "v"));
    // A new key goes after the last non-blank line of its section, before the blank lines, and
    // takes a CRLF ending.
    EXPECT_EQ(folder.Read("a.vol"), "; \xC3\xFB\xB3\xC6\n[Main]\na=9\n; note\nNew=v\r\n\n\n[Next]\nB=2");
    ASSERT_TRUE(ProfileIni::WriteString(file, "Next", "C", "3"));
    // The file ended without a line break, so a CRLF is added after "B=2" before the new "C=3\r\n"
    // line.
    EXPECT_EQ(folder.Read("a.vol"), "; \xC3\xFB\xB3\xC6\n[Main]\na=9\n; note\nNew=v\r\n\n\n[Next]\nB=2\r\nC=3\r\n");
    ASSERT_TRUE(ProfileIni::WriteString(file, "Third", "D", ""));
    EXPECT_EQ(ProfileIni::ReadString(file, "third", "d", "x"), "");
    // A section that does not exist is appended at the end of the file with its key, and an empty
    // value is written as "D=".
    EXPECT_TRUE(folder.Read("a.vol").ends_with("C=3\r\n[Third]\r\nD=\r\n"));

    ASSERT_TRUE(ProfileIni::WriteString(folder.Path() + "new.vol", "general", "K", "v"));
    // A file that does not exist is created holding only the new section and key.
    EXPECT_EQ(folder.Read("new.vol"), "[general]\r\nK=v\r\n");
}

TEST(ProfileIni, WriteKeepsTheModeAndFollowsLinks) {
    TempFolder folder;
    const std::string file = folder.Write("a.vol", "[s]\r\nk=1\r\n");
    ::chmod(file.c_str(), 0640);
    std::filesystem::create_symlink(file, folder.Path() + "link.vol");
    // Writing through the link changes the file it points to, and the link stays a link.
    ASSERT_TRUE(ProfileIni::WriteString(folder.Path() + "link.vol", "s", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() + "link.vol"));
    EXPECT_EQ(folder.Read("a.vol"), "[s]\r\nk=2\r\n");
    struct stat info {};
    ::stat(file.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ProfileIni, AFailedWriteChangesNothing) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() + "dir.vol");
    EXPECT_FALSE(ProfileIni::WriteString(folder.Path() + "dir.vol", "s", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "dir.vol"));
    EXPECT_FALSE(ProfileIni::WriteString(folder.Path() + "no/such/a.vol", "s", "k", "v"));
    // Only "dir.vol" is left in the folder, so neither failed write left a new or temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

}  // namespace
}  // namespace morvek::platform
