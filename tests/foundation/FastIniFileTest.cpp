/*
 * Drives TFastIniFile through loading, lookup, writing and deletion, checking both what the reads
 * return and the exact lines written back. Lines come in either from a file in a TempFolder or
 * through SetStrings. Changes stay in memory and set Modified until UpdateFile writes the whole
 * file, and an unmodified object leaves its file untouched. Write failures raise EIniFileException
 * from UpdateFile, while the destructor only writes a debug line.
 */
#include "foundation/UnitFastIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/DebugOutput.h"
#include "tests/support/TempFolder.h"

namespace morvek {
namespace {

using morvek::test::TempFolder;
using Lines = std::vector<std::string>;

// Joins lines with CRLF endings, as a file on disk would hold them.
std::string Crlf(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

const Lines kLoaded = {"; head", "[Main]", "; k", "Alpha=1", "B = two", "", "; orphan", "", "[Other]", "x=1"};

TEST(TFastIniFile, RewritesTheWholeFileByteExact) {
    TempFolder folder;
    const std::string file = folder.Write("a.vol", Crlf(kLoaded));
    {
        TFastIniFile ini(file);
        ini.WriteString("main", "New", "v");
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
    }
    // Headers keep their spelling, and keys with their comments are indented two spaces, with =
    // aligned to the longest key in the section. A comment after the last key is dropped, and each
    // section ends with one blank line.
    EXPECT_EQ(folder.Read("a.vol"), Crlf({"; head", "[Main]", "  ; k", "  Alpha = 1", "  B     = two", "  New   = v",
                                          "", "[Other]", "  x = 1", ""}));
}

TEST(TFastIniFile, ReadsAsLoaded) {
    TFastIniFile ini("");
    // Lines before the first header belong to no section, and a line without = is a key with an
    // empty value. Headers are trimmed inside and outside the brackets, and names match without
    // regard to case. A later duplicate key replaces the value but keeps the first spelling.
    ini.SetStrings({"junk before", "k=v", "[Main]", "Flag", "Key=1", "KEY=2", "  [ main ]  ", "z = 3", "[Other]", "x=1",
                    "[main]", "later=4"});
    EXPECT_EQ(ini.ReadString("MAIN", "key", "d"), "2");
    EXPECT_EQ(ini.ReadString("main", "Flag", "d"), "");
    EXPECT_EQ(ini.ReadString("main", "k", "d"), "d");
    EXPECT_EQ(ini.ReadString("none", "x", "d"), "d");
    // A repeated header moves the section to its last place and keeps its keys.
    EXPECT_EQ(ini.ReadSections(), (Lines{"Other", "Main"}));
    EXPECT_EQ(ini.ReadSection("main"), (Lines{"Flag", "Key", "z", "later"}));
    EXPECT_EQ(ini.ReadSectionValues("main"), (Lines{"Flag  = ", "Key   = 2", "z     = 3", "later = 4"}));
    // Reading alone never marks the file modified.
    EXPECT_FALSE(ini.Modified());
}

TEST(TFastIniFile, SectionsAndKeysMadeInMemoryFollowInNameOrder) {
    TFastIniFile ini("");
    ini.SetStrings(kLoaded);
    ini.WriteString("B", "k", "1");
    ini.WriteString("A", "k", "1");
    ini.WriteString("Main", "b2", "x");
    ini.WriteString("Main", "a2", "x");
    // New sections follow the loaded ones and new keys follow the loaded keys, each group sorted
    // by name.
    EXPECT_EQ(ini.ReadSections(), (Lines{"Main", "Other", "A", "B"}));
    EXPECT_EQ(ini.ReadSection("Main"), (Lines{"Alpha", "B", "a2", "b2"}));
    EXPECT_EQ(ini.ReadSectionValues("Main")[1], "B     = two");
}

TEST(TFastIniFile, DeleteAndErase) {
    TFastIniFile ini("");
    ini.SetStrings(kLoaded);
    // Deleting a key that is not there still marks the file modified.
    ini.DeleteKey("Main", "Missing");
    EXPECT_TRUE(ini.Modified());
    ini.DeleteKey("Main", "Alpha");
    EXPECT_EQ(ini.ReadString("Main", "Alpha", "d"), "d");
    // Alignment is worked out again from the keys that are left, so B now has no padding.
    EXPECT_EQ(ini.ReadSectionValues("Main"), Lines{"B = two"});
    // A deleted key written again takes its old place and its comment.
    ini.WriteString("Main", "ALPHA", "3");
    EXPECT_EQ(ini.GetStrings(true),
              (Lines{"; head", "[Main]", "  ; k", "  Alpha = 3", "  B     = two", "", "[Other]", "  x = 1", ""}));
    // Erasing a section also removes the comments above its header.
    ini.EraseSection("MAIN");
    EXPECT_EQ(ini.GetStrings(true), (Lines{"[Other]", "  x = 1", ""}));
    EXPECT_EQ(ini.ReadSections(), Lines{"Other"});
}

TEST(TFastIniFile, WithoutCommentsAndWithCrOrLfLines) {
    TempFolder folder;
    // A lone CR, a lone LF and CRLF all end a line; without comments only the header and the key
    // remain.
    const std::string file = folder.Write("a.vol", "; c\r[S]\nk=1\r\n;x\n");
    TFastIniFile ini(file);
    EXPECT_EQ(ini.GetStrings(false), (Lines{"[S]", "  k = 1", ""}));
    EXPECT_EQ(ini.GetStrings(true), (Lines{"; c", "[S]", "  k = 1", ""}));
}

TEST(TFastIniFile, AReadOnlyUseNeverWrites) {
    TempFolder folder;
    const std::string file = folder.Write("a.vol", "[S]\nk=1\n");
    struct stat before {};
    ::stat(file.c_str(), &before);
    {
        TFastIniFile ini(file);
        EXPECT_EQ(ini.ReadString("s", "K", ""), "1");
    }
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(folder.Read("a.vol"), "[S]\nk=1\n");
    // An unchanged mtime and inode show the file was neither rewritten nor replaced.
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino);
    { TFastIniFile missing(folder.Path() + "missing.vol"); }
    EXPECT_FALSE(folder.Exists("missing.vol"));
}

TEST(TFastIniFile, WriteFailuresRaiseAndTheDestructorOnlyLogs) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() + "dir.vol");
    // A path that is a directory fails already in the constructor.
    EXPECT_THROW(TFastIniFile(folder.Path() + "dir.vol"), EIniFileException);

    platform::ScopedDebugOutputCapture capture;
    {
        TFastIniFile ini(folder.Path() + "no/such.vol");
        ini.WriteString("s", "k", "v");
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
        // After a failed write the changes still count as unsaved.
        EXPECT_TRUE(ini.Modified());
    }
    // Only one debug line is recorded, and no exception escapes the destructor at the end of the
    // scope.
    EXPECT_EQ(capture.Lines(), Lines{"Unable to write to " + folder.Path() + "no/such.vol"});
}

}  // namespace
}  // namespace morvek
