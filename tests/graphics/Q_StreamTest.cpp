/*
 * Checks the bounds rules of the byte-range read stream and the file stream built on top of it.
 * TGameReadStream is tested with reads, takes, pointers and seeks that run past its range, and a
 * failed call must leave the position unchanged. TGameFileReadStream is tested on a loose file
 * found under a differently cased, backslashed path, on an entry of a mounted package, and on an
 * empty or unopened virtual file. Each fixture test works in a fresh temporary directory and
 * unmounts its packages at teardown.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/VirtualFileSystem.h"
#include "graphics/Q_Stream.h"
#include "tools/PackageBuilder.h"

namespace morvek {
namespace {

TEST(GameReadStreamTest, ReadsInsideItsRangeOnly) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    // The view covers bytes+1 up to the exclusive end bytes+5, so its offsets 0 to 3 hold the
    // values 2 to 5.
    TGameReadStream stream(bytes + 1, bytes + 5);  // 2 3 4 5
    EXPECT_EQ(stream.Size(), 4);
    uint8_t out[4] = {};
    stream.Read(out, 2);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(stream.Position(), 2);
    // Take hands back a pointer to the current position and moves past the count; here position 2
    // holds 4, and the position becomes 3.
    EXPECT_EQ(*stream.Take(1), 4);
    EXPECT_EQ(stream.PointerAt(0), bytes + 1);
    EXPECT_EQ(stream.PointerAt(4), bytes + 5);
    stream.ReadAt(3, out, 1);
    EXPECT_EQ(out[0], 5);
    stream.Read(out, 0);

    // Each refusal leaves the position where it was.
    EXPECT_THROW(stream.Read(out, 2), EStreamError);
    EXPECT_THROW(stream.Take(-1), EStreamError);
    EXPECT_THROW(stream.ReadAt(2, out, 3), EStreamError);
    EXPECT_THROW(stream.ReadAt(-1, out, 1), EStreamError);
    // The offset plus INT64_MAX would overflow, and the call must still be refused.
    EXPECT_THROW(stream.ReadAt(1, out, INT64_MAX), EStreamError);
    EXPECT_THROW(stream.PointerAt(5), EStreamError);
    EXPECT_THROW(stream.Seek(5), EStreamError);
    EXPECT_THROW(stream.Seek(-1), EStreamError);
    EXPECT_EQ(stream.Position(), 3);
    try {
        stream.Take(2);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "stream read out of range");
    }
    stream.Seek(4);
    // At the end a zero-length Take still succeeds and returns the end pointer.
    EXPECT_EQ(stream.Take(0), bytes + 5);

    // A null range has size 0: only zero-length reads pass.
    TGameReadStream empty(nullptr, nullptr);
    empty.Read(out, 0);
    EXPECT_THROW(empty.Read(out, 1), EStreamError);
}

class GameFileReadStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvek-stream-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern names the new directory afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
    }
    void TearDown() override {
        UnmountPackages();
        std::filesystem::remove_all(dir_);
    }
    static std::string All(TGameReadStream& stream) {
        return std::string(reinterpret_cast<const char*>(stream.Take(stream.Size())), stream.Size());
    }
    std::string dir_;
};

TEST_F(GameFileReadStreamTest, ReadsALooseFileOrAnEntry) {
    std::filesystem::create_directory(dir_ + "Pic");
    std::ofstream(dir_ + "Pic/Bg.BMP", std::ios::binary) << std::string("BM\0\1", 4);
    // The other case and the backslash separators still find Pic/Bg.BMP on disk.
    TGameFileReadStream loose(dir_ + "pic\\bg.bmp");
    EXPECT_EQ(All(loose), std::string("BM\0\1", 4));
    EXPECT_THROW(TGameFileReadStream(dir_ + "missing.bmp"), EStreamError);
    // A directory is refused like a missing file.
    EXPECT_THROW(TGameFileReadStream(dir_ + "Pic"), EStreamError);

    WritePackageFile(dir_ + "p.pak", {{"x.kqe", "skip"}, {"pic\\b.kqe", "entry bytes"}, {"e.xml", ""}});
    MountPackage(dir_ + "p.pak");
    TVirtualFile file;
    ASSERT_TRUE(file.Open("Pic/B.png"));
    char first[3];
    file.Read(first, 3);  // the stream takes the whole entry wherever the file stood
    TGameFileReadStream entry(file);
    EXPECT_EQ(All(entry), "entry bytes");
    ASSERT_TRUE(file.Open("e.xml"));
    TGameFileReadStream empty(file);
    EXPECT_EQ(empty.Size(), 0);
    TVirtualFile unopened;
    // An unopened file gives an empty stream rather than an error.
    TGameFileReadStream none(unopened);
    EXPECT_EQ(none.Size(), 0);
}

}  // namespace
}  // namespace morvek
