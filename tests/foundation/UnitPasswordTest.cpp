#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "foundation/MyCrypt.h"
#include "foundation/UnitPassword.h"
#include "platform/FakeClock.h"
#include "platform/Process.h"
#include "platform/SharedMemory.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// A prefix of this test process, so that parallel tests never meet.
std::string Prefix() { return "T" + std::to_string(getpid()) + "-"; }

// The shared-memory names of this test process (other tests run beside it).
std::set<std::string> SharedNames() {
    std::set<std::string> names;
    // On Linux, named shared memory shows up as files under /dev/shm, which lets the tests see
    // which blocks exist.
    for (const auto& entry : fs::directory_iterator("/dev/shm")) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a starts-with test.
        if (name.rfind(Prefix(), 0) == 0) names.insert(name);
    }
    return names;
}

int32_t FlagOf(const platform::SharedMemory& block) {
    // The read flag is a 32-bit integer at a fixed offset in the record.
    return TPasswordServer::ReadInt32(static_cast<const uint8_t*>(block.Data()) + kReadFlagOffset);
}

TEST(UnitPassword, Fields) {
    uint8_t field[kPasswordFieldSize + 1];
    // The extra byte past the field is filled too, so a write beyond 64 bytes would show.
    std::memset(field, 0x55, sizeof field);
    // 70 characters are cut to 64, filling the field with no room for a terminating zero.
    TPasswordServer::WriteField(std::string(70, 'n'), field);
    EXPECT_EQ(TPasswordServer::FieldLength(field), 64u);  // no terminating zero
    EXPECT_EQ(TPasswordServer::ReadField(field), std::string(64, 'n'));
    EXPECT_EQ(field[64], 0x55);  // nothing past the field
    // A multi-byte character that does not fit whole after 63 bytes is dropped rather than split.
    TPasswordServer::WriteField(std::string(63, 'a') + "名", field);
    EXPECT_EQ(TPasswordServer::ReadField(field), std::string(63, 'a'));
    TPasswordServer::WriteField("bob", field);
    EXPECT_EQ(TPasswordServer::ReadField(field), "bob");
    // A shorter write zero-fills the rest of the field, clearing the longer earlier value.
    EXPECT_EQ(field[3], 0);
    EXPECT_EQ(field[63], 0);
}

TEST(UnitPassword, MachineKeyCipher) {
    std::string cipher = EncryptString("0123ABCD", TPasswordServer::GetMachineKey());
    std::string plain;
    EXPECT_TRUE(TPasswordServer::DecryptWithMachineKey(cipher, plain));
    EXPECT_EQ(plain, "0123ABCD");
    // Decryption consumes its input, leaving the cipher string empty.
    EXPECT_TRUE(cipher.empty());
    EXPECT_EQ(TPasswordServer::GetMachineKey().size(), 8u);
}

TEST(UnitPassword, IdentifiersAndBlockNames) {
    std::set<char> seen;
    // 600 IDs of 10 characters give 6000 draws, enough to expect every one of the 60 drawable
    // characters.
    for (int i = 0; i < 600; ++i) {
        const std::string id = TPasswordCom::MakeRandomID();
        ASSERT_EQ(id.size(), 10u);
        seen.insert(id.begin(), id.end());
    }
    EXPECT_EQ(seen.size(), 60u);
    EXPECT_EQ(seen.count('y'), 0u);  // the alphabet's last character is never drawn
    platform::FakeClock clock;
    clock.SetTickCount(123999);
    TPasswordCom com(clock);
    // A tick count of 123999 ms gives the suffix "123", the whole seconds. An empty ID is replaced
    // by a random 10-character one.
    EXPECT_EQ(com.MakeBlockName("ABCDEFGHIJ"), "ABCDEFGHIJ123");
    const std::string random = com.MakeBlockName("");
    EXPECT_EQ(random.size(), 13u);
    EXPECT_EQ(random.substr(10), "123");
}

TEST(UnitPassword, BlockLayout) {
    platform::FakeClock clock;
    // The second argument is the sleep callback, which does nothing here.
    TPasswordCom com(clock, [](uint32_t) {});
    com.SetUserName("bob");
    com.SetPassword("0123ABCD");
    com.SetServerName("S1");
    com.SetServerHost("h");
    com.SetServerPort(3000);
    com.SetServerGroup(2);
    com.SetServerIndex(7);
    const std::string name = "ABCDEFGHIJ12345" + Prefix();
    ASSERT_TRUE(com.WriteShared(name));

    // Every byte not written below must be zero, because memcmp covers the whole record.
    std::array<uint8_t, kPasswordRecordSize> expected{};
    const auto put = [&](size_t offset, std::string_view text) {
        std::memcpy(&expected[offset], text.data(), text.size());
    };
    put(0, "bob");
    put(64, "0123ABCD");
    // The record also stores the block's own name.
    put(132, name);
    put(196, "S1");
    put(260, "h");
    put(324, std::string_view("\xB8\x0B\x00\x00\x02\x00\x00\x00\x07\x00\x00\x00", 12));
    auto block = platform::SharedMemory::OpenExisting(name, kPasswordRecordSize, false);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->Size(), kPasswordRecordSize);
    EXPECT_EQ(std::memcmp(block->Data(), expected.data(), expected.size()), 0);
    struct stat info {};
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &info), 0);
    // The block is created readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(UnitPassword, WaitReadEndsOnAnyFlagOrAfterTwentySeconds) {
    platform::FakeClock clock;
    int sleeps = 0;
    std::unique_ptr<platform::SharedMemory> reader;
    // The sleep callback drives the wait. Each call must ask for a 10 ms step, and the third call
    // stores a nonzero flag as a reader would, so the wait ends after 30 ms.
    TPasswordCom com(clock, [&](uint32_t ms) {
        EXPECT_EQ(ms, 10u);
        if (++sleeps == 3) {  // a reader marks the block with a flag of 5
            std::atomic_ref<int32_t>(
                *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(reader->Data()) + kReadFlagOffset))
                .store(5);
        }
    });
    // With no block written, WaitRead returns without sleeping.
    com.WaitRead();  // no block: ends at once
    EXPECT_EQ(sleeps, 0);
    EXPECT_FALSE(com.WriteShared("a/b"));  // a failed write leaves no block to wait for
    com.WaitRead();
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(com.WaitedMs(), 0u);

    const std::string name = Prefix() + "wait";
    ASSERT_TRUE(com.WriteShared(name));
    reader = platform::SharedMemory::OpenExisting(name, kPasswordRecordSize, true);
    ASSERT_NE(reader, nullptr);
    com.WaitRead();
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(com.WaitedMs(), 30u);
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));  // the writer removes its block

    // Starting at 100, the counter never hits 3 again, so no flag is set. The wait runs its full
    // 20000 ms, which is 2000 sleeps of 10 ms, ending at 2100.
    sleeps = 100;
    ASSERT_TRUE(com.WriteShared(name));
    com.WaitRead();
    EXPECT_EQ(com.WaitedMs(), 20000u);
    EXPECT_EQ(sleeps, 2100);
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));
}

TEST(UnitPassword, ReadSharedFindsTheNewestMatchingBlock) {
    platform::FakeClock clock;
    clock.SetTickCount(3999);  // 3 s since boot: names go on below zero
    TPasswordCom writer(clock, [](uint32_t) {});
    writer.SetUserName("bob");
    // The block gets a negative suffix, which the reader reaches only if its search goes on below
    // zero.
    const std::string name = Prefix() + "-7";
    ASSERT_TRUE(writer.WriteShared(name));
    auto writerView = platform::SharedMemory::OpenExisting(name, kPasswordRecordSize, false);
    ASSERT_NE(writerView, nullptr);

    TPasswordCom reader(clock);
    TPasswordRecord record{};
    ASSERT_TRUE(reader.ReadShared(Prefix(), record));
    EXPECT_EQ(TPasswordServer::ReadField(record.data() + kUserNameOffset), "bob");
    // The reader marks a block it has read with a flag of -1, seen here through the writer's own
    // view.
    EXPECT_EQ(FlagOf(*writerView), -1);
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));  // the reader removed the name it read
}

TEST(UnitPassword, ReadSharedRejectsWrongNamesOtherUsersAndCreatesNothing) {
    platform::FakeClock clock;
    clock.SetTickCount(9000);
    const std::set<std::string> before = SharedNames();
    TPasswordCom reader(clock);
    TPasswordRecord record{};
    // Filling the record first shows that a failed read clears it to zeros.
    record.fill(0x11);
    EXPECT_FALSE(reader.ReadShared(Prefix() + "none", record));
    EXPECT_EQ(record, TPasswordRecord{});
    // A failed search creates no block.
    EXPECT_EQ(SharedNames(), before);

    // A block whose name field differs from its name.
    auto wrong = platform::SharedMemory::Create(Prefix() + "w9", kPasswordRecordSize, true);
    ASSERT_NE(wrong, nullptr);
    TPasswordServer::WriteField(Prefix() + "w8", static_cast<uint8_t*>(wrong->Data()) + kBlockNameOffset);
    EXPECT_FALSE(reader.ReadShared(Prefix() + "w", record));
    // A rejected block is neither flagged nor removed.
    EXPECT_EQ(FlagOf(*wrong), 0);
    std::set<std::string> made = before;
    made.insert(Prefix() + "w9");
    EXPECT_EQ(SharedNames(), made);

    // A block that another user made, with the right name field.
    if (geteuid() == 0) {
        const std::string name = Prefix() + "u9";
        const int fd = shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kPasswordRecordSize), 0);
        uint8_t image[kPasswordRecordSize] = {};
        TPasswordServer::WriteField(name, image + kBlockNameOffset);
        ASSERT_EQ(write(fd, image, sizeof image), static_cast<ssize_t>(sizeof image));
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        EXPECT_FALSE(reader.ReadShared(Prefix() + "u", record));
        uint8_t flag[4] = {1, 1, 1, 1};
        // Reading through the raw descriptor confirms the reader wrote no flag.
        ASSERT_EQ(pread(fd, flag, 4, kReadFlagOffset), 4);
        EXPECT_EQ(TPasswordServer::ReadInt32(flag), 0);
        made.insert(name);
        EXPECT_EQ(SharedNames(), made);
        close(fd);
        shm_unlink(("/" + name).c_str());
    }
}

// The stand-in launcher, copied into a folder of its own where it writes its record.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid in the folder name keeps parallel test processes apart.
        folder_ = fs::temp_directory_path() / ("morvek-launcher-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        launcher_ = (folder_ / "launcher").string();
        fs::copy_file(MORVEK_FAKE_LAUNCHER, launcher_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    int Run(const std::vector<std::string>& args) {
        const pid_t pid = platform::HostProcesses().Spawn(launcher_, args, "");
        if (pid < 0) return -1;
        const int status = platform::HostProcesses().Wait(pid);
        // An abnormal exit is reported as -1, like a failed spawn.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::map<std::string, std::string> Record() {
        std::ifstream file(folder_ / "fake_launcher.record");
        std::map<std::string, std::string> fields;
        for (std::string line; std::getline(file, line);) {
            const size_t equals = line.find('=');
            // A line without '=' gives npos, and npos + 1 wraps to 0, so such a line becomes both
            // key and value.
            fields[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return fields;
    }

    fs::path folder_;
    std::string launcher_;
};

TEST_F(LauncherTest, ClientWriterToLauncher) {
    // The launcher reads the block before Run returns, so WaitRead must find the flag at once, and
    // any sleep is a failure.
    TPasswordCom com(platform::SystemClock(), [](uint32_t) { ADD_FAILURE() << "the block should be read already"; });
    com.SetUserName("bob");
    com.SetPassword(StrToHex(EncryptString("0123ABCD", TPasswordServer::GetMachineKey())));
    com.SetServerName("S1");
    com.SetServerHost("h");
    com.SetServerPort(3000);
    com.SetServerGroup(2);
    com.SetServerIndex(7);
    const std::string id = TPasswordCom::MakeRandomID();
    const std::string name = com.MakeBlockName(id);
    ASSERT_TRUE(com.WriteShared(name));
    // The launcher finds the block from the ID alone; "RondomID=" is the argument name as the
    // launcher expects it.
    ASSERT_EQ(Run({"RondomID=" + id}), 0);
    com.WaitRead();
    EXPECT_EQ(com.WaitedMs(), 0u);

    auto fields = Record();
    EXPECT_EQ(fields["read"], "1");
    EXPECT_EQ(HexToStr(fields["user"]), "bob");
    // The stored password field is already hex text, so one HexToStr of the record gives that text
    // back.
    EXPECT_EQ(HexToStr(fields["password"]), StrToHex(EncryptString("0123ABCD", TPasswordServer::GetMachineKey())));
    EXPECT_EQ(HexToStr(fields["block"]), name);
    EXPECT_EQ(HexToStr(fields["server"]), "S1");
    EXPECT_EQ(HexToStr(fields["host"]), "h");
    EXPECT_EQ(fields["port"], "3000");
    EXPECT_EQ(fields["group"], "2");
    EXPECT_EQ(fields["index"], "7");
    EXPECT_FALSE(fs::exists("/dev/shm/" + name));
}

TEST_F(LauncherTest, LauncherWriterToOurReader) {
    // The launcher starts "the client" (here its own copy in the receive role) and waits for it.
    ASSERT_EQ(Run({"--write", launcher_, "bob", "0123ABCD"}), 0);
    auto fields = Record();
    EXPECT_EQ(fields["arg"].rfind("RondomID=", 0), 0u);
    EXPECT_EQ(fields["read"], "1");
    EXPECT_EQ(HexToStr(fields["user"]), "bob");
    // Here the password arrives hex-encoded twice, so it is decoded twice before decryption.
    std::string cipher = HexToStr(HexToStr(fields["password"]));
    std::string plain;
    ASSERT_TRUE(TPasswordServer::DecryptWithMachineKey(cipher, plain));
    EXPECT_EQ(plain, "0123ABCD");
}

}  // namespace
}  // namespace morvek
