/*
 * Covers package reading: how file names are normalized, TPkgReader on one package, rejection of
 * malformed packages, TDynamicPkgReader across several packages, the global mount and lookup
 * functions, TVirtualFile streams over an entry, VFS_TStringList, and reads from several threads
 * and after unmounting. PackageTest gives each test its own temp folder, writes packages built by
 * BuildPackage into it, and unmounts everything in TearDown before deleting the folder, so no test
 * leaves packages mounted for the next. The patched cases follow kSmall's layout: the total size
 * is at byte 5, the entry count N at 9, the directory size D at 13, names start at 17, and the
 * offset and size tables start at 36 and 44.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Exception.h"
#include "foundation/ReaderPackage.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "tools/PackageBuilder.h"

namespace morvek {
namespace {

using platform::SeekOrigin;

// The fixture the format is easiest to check by hand on: names end at 33, tables at 36 and 44,
// directory 52 bytes, then "abc" and "xy".
const std::vector<PackageEntry> kSmall = {{"a.kqe", "abc"}, {"pic\\b.xml", "xy"}};

// Writes value little-endian, lowest byte first, at byte at; used to patch header and table
// fields.
void PutInt32(std::string& bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
}

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvek-pkg-XXXXXX";
        // mkdtemp fills in the XXXXXX in place; a failed ASSERT in SetUp stops the test before it
        // runs.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // The trailing slash lets dir_ + name form a path.
        dir_ += '/';
    }
    void TearDown() override {
        // Unmounting first means nothing stays mounted once the files are removed.
        UnmountPackages();
        std::filesystem::remove_all(dir_);
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
        return dir_ + name;
    }
    std::string Write(const std::string& name, const std::vector<PackageEntry>& entries) {
        return WriteBytes(name, BuildPackage(entries));
    }
    static std::string ReadAll(platform::Stream& stream) {
        std::string bytes;
        char chunk[7];
        // Reads in 7-byte chunks until Read returns 0 or the -1 that a stream returns at its end.
        for (int32_t got; (got = stream.Read(chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
        return bytes;
    }

    std::string dir_;
};

// The program folder prefix is stripped in either path style, slashes become backslashes, and
// every byte is lowercased. Extensions .png and .bmp, and suffixes "_png.kq" and "_bmp.kq", become
// ".kqe", while .jpg is only lowercased. The suffix is also replaced inside a longer name, so
// "x_png.kqe" becomes "x.kqee". A run of four backslashes comes out as two.
TEST(PackageNameTest, NormalizesAsStored) {
    struct Case {
        const char* folder;
        const char* name;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\Game\\", "C:\\Game\\Pic\\Hall\\bg.png", "pic\\hall\\bg.kqe"},
        {"/opt/Game/", "/opt/Game/Pic/Hall/bg.png", "pic\\hall\\bg.kqe"},
        {"C:\\Game\\", "pic/hall/bg.bmp", "pic\\hall\\bg.kqe"},
        {"/opt/Game/", "pic/hall/bg.bmp", "pic\\hall\\bg.kqe"},
        {"C:\\Game\\", "Pic\\Hall\\bg_png.kq", "pic\\hall\\bg.kqe"},
        {"/opt/Game/", "Pic\\Hall\\bg_bmp.kq", "pic\\hall\\bg.kqe"},
        {"/opt/Game/", "x_png.kqe", "x.kqee"},
        {"/opt/Game/", "Pic\\A.PNG", "pic\\a.kqe"},
        {"/opt/Game/", "a.JPG", "a.jpg"},
        {"/opt/Game/", "pic\\\\\\\\b.xml", "pic\\\\b.xml"},
        // Byte-wise: a GBK trail byte in the letter range is folded like any other byte.
        {"/opt/Game/",
         "\x81"
         "A.xml",
         "\x81"
         "a.xml"},
    };
    for (const Case& c : cases) {
        // Sets the program folder for one iteration only.
        platform::Paths::ScopedProgramFolder folder(c.folder);
        EXPECT_EQ(NormalizePackageFileName(c.name), c.stored) << c.folder << " " << c.name;
    }
}

TEST_F(PackageTest, SmallPackageAnswersLookups) {
    const std::string bytes = BuildPackage(kSmall);
    // 57 = 52 directory bytes + 3 for "abc" + 2 for "xy".
    ASSERT_EQ(bytes.size(), 57u);
    EXPECT_EQ(bytes.substr(17, 16), std::string("a.kqe\0pic\\b.xml\0", 16));
    TPkgReader reader;
    // 0 means loaded; malformed files give -2 and files that cannot be opened give -1.
    EXPECT_EQ(reader.LoadPackage(WriteBytes("p.pak", bytes)), 0);
    EXPECT_EQ(reader.EntryCount(), 2);
    // Lookups normalize the query first, so "PIC/B.XML" finds "pic\b.xml" and "a.png" finds
    // "a.kqe".
    EXPECT_TRUE(reader.Exists("PIC/B.XML"));
    EXPECT_EQ(reader.GetSize("a.png"), 3);
    TObjPkgFileInfo info;
    EXPECT_TRUE(reader.GetInfo("pic\\b.xml", info));
    // The data for "xy" starts at 52 + 3 = 55.
    EXPECT_EQ(info.Offset, 55);
    EXPECT_EQ(info.Size, 2);
    EXPECT_TRUE(info.Valid());
    // A failed lookup resets info to -1, -1 and null, so Valid is false.
    EXPECT_FALSE(reader.GetInfo("none", info));
    EXPECT_EQ(info.Size, -1);
    EXPECT_EQ(info.Offset, -1);
    EXPECT_EQ(info.Handle, nullptr);
    EXPECT_FALSE(info.Valid());

    // Nothing is mounted yet, so the global lookup fails.
    EXPECT_FALSE(FileExistsInPackages("a.png"));
    MountPackage(dir_ + "p.pak");
    EXPECT_TRUE(FileExistsInPackages("PIC/B.XML"));
    EXPECT_TRUE(FileExistsInPackages("A.PNG"));
    EXPECT_FALSE(FileExistsInPackages("none"));
}

TEST_F(PackageTest, VirtualFileReadsAnEntry) {
    {
        TVirtualFile unmounted;
        EXPECT_THROW(
            try { unmounted.Open("a.png"); } catch (const Exception& e) {
                // The message is checked, then the exception is rethrown so EXPECT_THROW can check
                // its type.
                EXPECT_STREQ(e.what(), "should attach to some package first.?");
                throw;
            },
            Exception);
    }
    MountPackage(Write("p.pak", kSmall));
    TVirtualFile file;
    ASSERT_TRUE(file.Open("a.png"));
    char buf[10] = {};
    EXPECT_EQ(file.Read(buf, 10), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // Reading at the end returns -1, not 0.
    EXPECT_EQ(file.Read(buf, 10), -1);
    EXPECT_EQ(file.Seek(1, SeekOrigin::Begin), 1);
    EXPECT_EQ(file.Read(buf, 10), 2);
    EXPECT_EQ(std::string(buf, 2), "bc");
    // Seek returns the new position: End - 1 is 2, and Current - 1 then gives 1.
    EXPECT_EQ(file.Seek(-1, SeekOrigin::End), 2);
    EXPECT_EQ(file.Seek(-1, SeekOrigin::Current), 1);
    EXPECT_EQ(file.Read(buf, 0), 0);
    // Seeking before the start is allowed and reports -4, but a read from there returns -1.
    EXPECT_EQ(file.Seek(-5, SeekOrigin::Current), -4);
    EXPECT_EQ(file.Read(buf, 1), -1);
    // Seeking to exactly the size is allowed; the read there returns -1.
    EXPECT_EQ(file.Seek(3, SeekOrigin::Begin), 3);
    EXPECT_EQ(file.Read(buf, 1), -1);

    // Unary + turns each captureless lambda into a function pointer, so the list has one element
    // type.
    for (auto call : {+[](TVirtualFile& f) { f.Write("x", 1); }, +[](TVirtualFile& f) { f.SetSize(0); }}) {
        try {
            call(file);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "you can't call this function!");
        }
    }
    // After a failed Open the file cannot be read.
    EXPECT_FALSE(file.Open("none"));
    EXPECT_EQ(file.Read(buf, 1), -1);
}

TEST_F(PackageTest, InvalidPackagesAreNotMounted) {
    const std::string good = BuildPackage(kSmall);
    // Copies the good bytes and writes each (offset, value) patch into the copy.
    auto patched = [&good](std::initializer_list<std::pair<size_t, int32_t>> patches) {
        std::string bytes = good;
        for (auto [at, value] : patches) PutInt32(bytes, at, value);
        return bytes;
    };
    // A 24-byte package with total 24, N 1 and D 24, whose name area is all 'n' with no
    // terminating zero.
    std::string noZero(24, '\0');
    PutInt32(noZero, 5, 24);
    PutInt32(noZero, 9, 1);
    PutInt32(noZero, 13, 24);
    std::fill(noZero.begin() + 17, noZero.end(), 'n');
    std::string longDir = BuildPackage({{std::string(120, 'n'), "abc"}});
    longDir.resize(130);  // the directory ends past the file

    struct Case {
        const char* what;
        std::string bytes;
    };
    // Worked examples: "N > D - 17" is 36 > 52 - 17 = 35, and "entry past the file" makes the
    // second entry run from 55 to 58 in a 57-byte file.
    const Case cases[] = {
        {"16 bytes", good.substr(0, 16)},
        {"D = 16", patched({{13, 16}})},
        {"total below D", patched({{5, 57}, {13, 60}})},
        {"N = -1", patched({{9, -1}})},
        {"D past the file", patched({{5, 200}, {13, 200}})},
        {"long D past the file", longDir},
        {"name without zero", noZero},
        {"N > D - 17", patched({{9, 36}})},
        {"tables past D", patched({{9, 3}})},
        {"negative offset", patched({{36, -1}})},
        {"negative size", patched({{48, -1}})},
        {"entry past the file", patched({{48, 3}})},
        {"offset + size past 2^31", patched({{40, 0x7FFFFFFF}, {48, 0x7FFFFFFF}})},
        {"empty package", BuildPackage({})},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        names.push_back(WriteBytes(std::to_string(names.size()) + ".pak", c.bytes));
        // The empty package is not loaded directly here, but its file joins names and is mounted
        // below.
        if (c.what != std::string("empty package")) {
            TPkgReader reader;
            EXPECT_EQ(reader.LoadPackage(names.back()), -2) << c.what;
            EXPECT_EQ(reader.EntryCount(), -1) << c.what;
        }
    }
    // A folder named like a package cannot be opened and gives -1, just as a missing file does.
    mkdir((dir_ + "folder.pak").c_str(), 0700);
    for (const char* unopenable : {"missing.pak", "folder.pak"}) {
        names.push_back(dir_ + unopenable);
        EXPECT_EQ(TPkgReader().LoadPackage(names.back()), -1) << unopenable;
    }

    platform::ScopedDebugOutputCapture capture;
    // Each failing name produces one "<name> , load package fail." line, in order; the expected
    // lines include the empty package.
    MountPackages(names);
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back(name + " , load package fail.");
    EXPECT_EQ(capture.Lines(), expected);
    EXPECT_FALSE(FileExistsInPackages("a.kqe"));
    // Mounted all the same, holding nothing: the name is missing, not the package.
    try {
        // The message differs from the "package not Attached!" seen when nothing is mounted.
        VFS_TStringList().LoadFromFile("pic\\b.xml");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "packge open file fail!");
    }
}

TEST_F(PackageTest, FirstPackageAndFirstEntryAnswer) {
    const std::string first = Write("first.pak", {{"a.kqe", "one"}, {"A.KQE", "dup"}, {"only1.xml", ""}});
    const std::string second = Write("second.pak", {{"a.kqe", "two!"}, {"only2.xml", "z"}});
    TDynamicPkgReader reader;
    EXPECT_TRUE(reader.AddPackage(first));
    // Only the first add of a package returns true; the case-different path and the repeated path
    // both return false.
    EXPECT_FALSE(reader.AddPackage(dir_ + "FIRST.pak"));
    EXPECT_FALSE(reader.AddPackage(first));
    EXPECT_TRUE(reader.AddPackage(second));
    EXPECT_EQ(reader.PackageCount(), 2);
    // "a.png" normalizes to "a.kqe"; size 3 comes from the first package, not the 4-byte "two!" in
    // the second.
    EXPECT_EQ(reader.GetSize("a.png"), 3);
    EXPECT_EQ(reader.GetSize("only2.xml"), 1);
    // A zero-length entry still exists and reports size 0.
    EXPECT_EQ(reader.GetSize("only1.xml"), 0);
    EXPECT_TRUE(reader.Exists("ONLY1.XML"));

    std::vector<std::string> visited;
    // Visits every entry of every package in the order the packages were added, duplicates
    // included, with names as stored, and passes both uintptr_t arguments through unchanged.
    reader.ForEach(
        [](const std::string& name, uintptr_t list, uintptr_t tag) {
            reinterpret_cast<std::vector<std::string>*>(list)->push_back(name + std::to_string(tag));
        },
        reinterpret_cast<uintptr_t>(&visited), 7);
    EXPECT_EQ(visited, (std::vector<std::string>{"a.kqe7", "A.KQE7", "only1.xml7", "a.kqe7", "only2.xml7"}));

    MountPackages({first, second});
    TVirtualFile file;
    ASSERT_TRUE(file.Open("A.png"));
    // "one", not "dup": within a package the first matching entry answers.
    EXPECT_EQ(ReadAll(file), "one");
}

TEST_F(PackageTest, PackageFileNameIsResolved) {
    Write("morvek_pic.PAK", kSmall);
    // The file on disk differs in case in both name and extension, yet the mount finds it.
    MountPackage(dir_ + "MORVEK_PIC.pak");
    EXPECT_TRUE(FileExistsInPackages("a.kqe"));
}

TEST_F(PackageTest, StringListLoadsAnEntry) {
    try {
        VFS_TStringList().LoadFromFile("pic\\b.xml");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // With nothing mounted, the message names the missing package rather than the missing
        // entry.
        EXPECT_STREQ(e.what(), "package not Attached!");
    }
    MountPackage(Write("p.pak", {{"pic\\b.xml", "<a>\r\n\xC4\xE3\rb\n\nlast"}}));
    VFS_TStringList list;
    // Lines break at CRLF, at a lone CR and at a lone LF, so the text splits into "<a>", the two
    // bytes, "b", "" and "last".
    list.LoadFromFile("PIC/B.XML");
    ASSERT_EQ(list.Count(), 5u);
    EXPECT_EQ(list[1], "\xC4\xE3");
    // Text joins every line with CRLF, the last line included.
    EXPECT_EQ(list.Text(), "<a>\r\n\xC4\xE3\r\nb\r\n\r\nlast\r\n");
    try {
        list.LoadFromFile("missing.xml");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "packge open file fail!");
    }
}

// Entries whose every 32-bit word is its own offset, so any chunk shows where it was read from.
std::string CountingBytes(uint32_t words, uint32_t seed) {
    // Each word is worth its own offset plus seed, so any word read back shows where it came from.
    std::string bytes(words * 4, '\0');
    for (uint32_t i = 0; i < words; ++i) PutInt32(bytes, i * 4, static_cast<int32_t>(i * 4 + seed));
    return bytes;
}

TEST_F(PackageTest, StreamsReadFromSeveralThreads) {
    std::vector<PackageEntry> entries;
    // The seed i << 24 puts the entry index in the top byte; offsets reach only 16380, well below
    // 1 << 24, so entries never share a word value.
    for (uint32_t i = 0; i < 4; ++i) entries.push_back({"e" + std::to_string(i), CountingBytes(4096, i << 24)});
    MountPackage(Write("p.pak", entries));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < entries.size(); ++i)
        threads.emplace_back([&, i] {
            TVirtualFile file;
            for (int round = 0; round < 20; ++round) {
                // Each thread reopens and rereads its own entry 20 times; the atomic counter
                // gathers mismatches from every thread.
                if (!file.Open(entries[i].Name) || ReadAll(file) != entries[i].Bytes) ++failures;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures, 0);

    // Two threads take 4-byte chunks from one stream: together they must see each word once.
    TVirtualFile shared;
    ASSERT_TRUE(shared.Open("e1"));
    std::vector<uint32_t> seen[2];
    threads.clear();
    for (auto& words : seen)
        threads.emplace_back([&shared, &words] {
            uint8_t chunk[4];
            // Reads stop at the first call that does not return 4 bytes.
            while (shared.Read(chunk, 4) == 4)
                words.push_back(chunk[0] | chunk[1] << 8 | chunk[2] << 16 | static_cast<uint32_t>(chunk[3]) << 24);
        });
    for (std::thread& t : threads) t.join();
    std::multiset<uint32_t> all(seen[0].begin(), seen[0].end());
    all.insert(seen[1].begin(), seen[1].end());
    // 4096 words in total, and with the ascending walk below each value 1 << 24 + 4k appears once,
    // so no chunk was read twice or skipped.
    ASSERT_EQ(all.size(), 4096u);
    uint32_t expected = 1u << 24;
    for (uint32_t word : all) {
        EXPECT_EQ(word, expected);
        expected += 4;
    }
}

TEST_F(PackageTest, StreamOutlivesUnmounting) {
    const std::string path = Write("p.pak", kSmall);
    MountPackage(path);
    TVirtualFile opened;
    ASSERT_TRUE(opened.Open("pic/b.xml"));
    TVirtualFile idle;
    UnmountPackages();
    EXPECT_FALSE(FileExistsInPackages("pic/b.xml"));
    // A stream opened before the unmount still reads its whole entry.
    EXPECT_EQ(ReadAll(opened), "xy");
    // A stream made before the unmount but not yet opened cannot open the name afterwards.
    EXPECT_FALSE(idle.Open("pic/b.xml"));

    // Bytes that vanish after mounting give short reads, never other bytes.
    MountPackage(path);
    TVirtualFile cut;
    ASSERT_TRUE(cut.Open("a.kqe"));
    // Cutting the file to 54 bytes leaves only bytes 52 and 53 of "abc", so the read comes up
    // short with "ab".
    ASSERT_EQ(truncate(path.c_str(), 54), 0);
    EXPECT_EQ(ReadAll(cut), "ab");
}

}  // namespace
}  // namespace morvek
