/*
 * Tests SharedMemory, which wraps named POSIX shared memory blocks and mappings of open files.
 * Create makes a block with owner-only access, or opens one of that name that already exists.
 * OpenExisting only opens. When the creator goes, the name is removed. Blocks that other users
 * could read, and blocks owned by another user, are refused, and so are bad names and sizes.
 * MapFile maps an open file descriptor, and a whole or partial mapping never makes the file
 * bigger.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/SharedMemory.h"

namespace morvek::platform {
namespace {

std::string UniqueMemoryName(const char* tag) {
    // The pid in the name keeps test runs that happen at the same time from sharing a block.
    return std::string("morvek-test-") + tag + "-" + std::to_string(getpid());
}

// This checks for the name in /dev/shm, where Linux shows named shared memory.
bool NameExists(const std::string& name) { return std::filesystem::exists("/dev/shm/" + name); }

TEST(SharedMemory, CreatorSharesTheBlockAndRemovesItsName) {
    const std::string name = UniqueMemoryName("share");
    {
        auto creator = SharedMemory::Create(name, 848, true);
        ASSERT_NE(creator, nullptr);
        EXPECT_TRUE(creator->IsCreator());
        EXPECT_EQ(creator->Size(), 848u);
        struct stat info {};
        ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0);
        // The block is created readable and writable by its owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::memcpy(creator->Data(), "hello", 5);

        auto reader = SharedMemory::OpenExisting(name, 848, false);
        ASSERT_NE(reader, nullptr);
        EXPECT_FALSE(reader->IsCreator());
        EXPECT_EQ(std::memcmp(reader->Data(), "hello", 5), 0);
        // Asking for more bytes than the block holds fails.
        EXPECT_EQ(SharedMemory::OpenExisting(name, 849, false), nullptr);

        // A second Create of the name opens the existing block, with the creator's size.
        auto again = SharedMemory::Create(name, 100, true);
        ASSERT_NE(again, nullptr);
        EXPECT_FALSE(again->IsCreator());
        EXPECT_EQ(again->Size(), 848u);
        EXPECT_EQ(SharedMemory::Create(name, 4096, true), nullptr);  // smaller than asked
    }
    // All three objects went at the end of the block above, and the creator took the name with it.
    EXPECT_FALSE(NameExists(name));
    EXPECT_EQ(SharedMemory::OpenExisting(name, 1, false), nullptr);  // never creates
    EXPECT_FALSE(NameExists(name));
}

TEST(SharedMemory, RefusesBlocksOthersCouldRead) {
    const std::string name = UniqueMemoryName("mode");
    // The block is made here directly, with a leading "/", so SharedMemory's own names are given
    // without a slash.
    const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 848), 0);
    ASSERT_EQ(fchmod(fd, 0640), 0);
    // The group read bit from 0640 is enough for both OpenExisting and Create to refuse the block.
    EXPECT_EQ(SharedMemory::OpenExisting(name, 848, true), nullptr);
    EXPECT_EQ(SharedMemory::Create(name, 848, true), nullptr);
    // Only root can give the block to another user id, so this part runs only as root.
    if (geteuid() == 0) {  // another user's block
        ASSERT_EQ(fchmod(fd, 0600), 0);
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        EXPECT_EQ(SharedMemory::OpenExisting(name, 848, true), nullptr);
        EXPECT_EQ(SharedMemory::Create(name, 848, true), nullptr);
    }
    close(fd);
    shm_unlink(("/" + name).c_str());
}

TEST(SharedMemory, BadNamesFailCleanly) {
    // The names tried are empty, "." and "..", one containing a slash, one 201 bytes long, and one
    // with a NUL inside.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string(201, 'n'), std::string("a\0b", 3)}) {
        EXPECT_FALSE(SharedMemory::IsValidName(name));
        EXPECT_EQ(SharedMemory::Create(name, 16, true), nullptr);
        EXPECT_EQ(SharedMemory::OpenExisting(name, 16, true), nullptr);
    }
    // 200 bytes is the longest name accepted.
    EXPECT_TRUE(SharedMemory::IsValidName(std::string(200, 'n')));
    // A zero size is refused for a new block.
    EXPECT_EQ(SharedMemory::Create(UniqueMemoryName("empty"), 0, true), nullptr);
}

TEST(SharedMemory, MapsFilesWithoutGrowingThem) {
    char path[] = "/tmp/morvek-map-XXXXXX";
    const int fd = mkostemp(path, O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789", 10), 10);
    {
        // A size of 0 maps the whole file, 10 bytes here.
        auto whole = SharedMemory::MapFile(fd, 0, false);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->Size(), 10u);
        EXPECT_EQ(std::memcmp(whole->Data(), "0123456789", 10), 0);
        auto part = SharedMemory::MapFile(fd, 4, true);
        ASSERT_NE(part, nullptr);
        static_cast<char*>(part->Data())[0] = 'X';
        // Both mappings share the file's pages, so a byte written through the writable part shows
        // in the whole mapping.
        EXPECT_EQ(static_cast<const char*>(whole->Data())[0], 'X');
        // Asking for 11 bytes of a 10-byte file fails instead of extending the file.
        EXPECT_EQ(SharedMemory::MapFile(fd, 11, false), nullptr);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 10u);
    EXPECT_EQ(SharedMemory::MapFile(-1, 0, false), nullptr);
    ASSERT_EQ(ftruncate(fd, 0), 0);
    // With the file emptied, a size of 0 has nothing to map and fails.
    EXPECT_EQ(SharedMemory::MapFile(fd, 0, false), nullptr);  // nothing to map
    close(fd);
    unlink(path);
}

}  // namespace
}  // namespace morvek::platform
