/*
 * Checks FileSource, which wraps a file in a BrinkelSource's callbacks. ReadInto copies into the
 * caller's buffer, ReadPtr answers a pointer into a buffer the context keeps, and both cut reads
 * at the end of the file. Each test gets a fresh folder, named by the process id, holding a
 * 1000-byte file whose byte i is i mod 256.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "soundlib/FileSource.h"
#include "tools/soundassets/SoundAssets.h"

using namespace brinkel;

namespace {

class FileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("brinkel-fs-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        soundassets::Bytes data(1000);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
        soundassets::WriteFile((dir_ / "a.bin").string(), data);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(FileSourceTest, ReadsAreCutAtTheEnd) {
    BrinkelSource s = FileSource(Path("a.bin").c_str());
    EXPECT_EQ(s.GetSize(s.Context), 1000);
    uint8_t buf[64];
    const struct {
        int64_t offset;
        int32_t asked, got;
    } cases[] = {{0, 64, 64}, {990, 64, 10}, {1000, 64, 0}, {5000, 64, 0}, {-1, 64, 0}};
    for (const auto& c : cases) {
        int32_t n = c.asked;
        s.ReadInto(s.Context, buf, c.offset, &n);
        EXPECT_EQ(n, c.got) << c.offset;
        n = c.asked;
        const auto* p = static_cast<const uint8_t*>(s.ReadPtr(s.Context, c.offset, &n));
        EXPECT_EQ(n, c.got) << c.offset;
        if (n > 0) {
            // Byte i of the file is i mod 256, so the first byte read must equal the offset's low
            // byte.
            EXPECT_EQ(p[0], static_cast<uint8_t>(c.offset));
        }
    }
    s.Close(s.Context);
}

TEST_F(FileSourceTest, ReadPtrReusesItsBufferAndRegrowsExactly) {
    BrinkelSource s = FileSource(Path("a.bin").c_str());
    auto* ctx = static_cast<FileSourceContext*>(s.Context);
    int32_t n = 100;
    // The context's buffer grows only when a read, after cutting, no longer fits, and then to
    // exactly that size. While a read fits, the same pointer comes back.
    const void* first = s.ReadPtr(s.Context, 0, &n);
    EXPECT_EQ(ctx->Capacity, 100);
    n = 50;
    EXPECT_EQ(s.ReadPtr(s.Context, 10, &n), first);
    EXPECT_EQ(ctx->Capacity, 100);
    n = 300;
    s.ReadPtr(s.Context, 900, &n);  // cut to 100: still fits
    EXPECT_EQ(ctx->Capacity, 100);
    n = 300;
    s.ReadPtr(s.Context, 0, &n);
    EXPECT_EQ(ctx->Capacity, 300);
    s.Close(s.Context);
}

TEST_F(FileSourceTest, MissingPathsAndDirectoriesAreEmpty) {
    // A missing file, a directory and /dev/null all act as an empty source of size 0, and each is
    // closed like any other.
    for (const std::string& path : {Path("missing.wav"), dir_.string(), std::string("/dev/null")}) {
        BrinkelSource s = FileSource(path.c_str());
        EXPECT_EQ(s.GetSize(s.Context), 0) << path;
        uint8_t b[4];
        int32_t n = 4;
        s.ReadInto(s.Context, b, 0, &n);
        EXPECT_EQ(n, 0) << path;
        s.Close(s.Context);
    }
}

TEST_F(FileSourceTest, BackslashesAreSeparators) {
    std::string path = Path("a.bin");
    // Every '/' becomes a backslash, and the file still opens at its full size.
    std::replace(path.begin(), path.end(), '/', '\\');
    BrinkelSource s = FileSource(path.c_str());
    EXPECT_EQ(s.GetSize(s.Context), 1000);
    s.Close(s.Context);
}
