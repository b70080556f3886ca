/*
 * Tests SystemInfo. HostSystemInfo gives the OS version from uname, the machine id, the cpuid
 * leaves and the XCR0 register of the running machine, and FakeSystemInfo returns whatever values
 * were set on it. The cpuid test checks that leaves past the reported maximum read as all zeros.
 * The last test checks the static SystemColor table and what it gives for indices outside it.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/SystemInfo.h"

namespace morvek::platform {
namespace {

TEST(SystemInfo, HostOsVersionComesFromUname) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const OsVersionInfo os = HostSystemInfo().OsVersion();
    EXPECT_EQ(os.PlatformId, kPlatformLinux);
    // The release string is the uname release string unchanged.
    EXPECT_EQ(os.Release, names.release);
    EXPECT_GT(os.Major, 0);
#if defined(__x86_64__)
    EXPECT_EQ(os.Architecture, kArchitectureAmd64);
#endif
}

TEST(SystemInfo, HostMachineIdIsTrimmed) {
    const std::string id = HostSystemInfo().MachineId();
    // The id holds no space, tab or line break anywhere, not only at its ends.
    EXPECT_EQ(id.find_first_of(" \t\r\n"), std::string::npos);
}

#if defined(__x86_64__)
TEST(SystemInfo, HostCpuidGivesZerosAboveTheMaximumLeaf) {
    const SystemInfo& info = HostSystemInfo();
    ASSERT_TRUE(info.HasCpuid());
    const uint32_t maxLeaf = info.Cpuid(0).eax;
    EXPECT_GE(maxLeaf, 1u);
    EXPECT_NE(info.Cpuid(1).edx & (1u << 26), 0u);  // SSE2 exists on every x86-64
    // A leaf past the maximum reported by leaf 0 gives all-zero registers.
    EXPECT_EQ(info.Cpuid(maxLeaf + 1), CpuidRegisters{});
    const uint32_t maxExtended = info.Cpuid(0x80000000).eax;
    // std::max covers a processor that reports an extended maximum below 0x80000000. The leaf just
    // past the real extended range must also read as zeros.
    EXPECT_EQ(info.Cpuid(std::max(maxExtended, 0x80000000u) + 1), CpuidRegisters{});
    const bool osxsave = (info.Cpuid(1).ecx & (1u << 27)) != 0;
    if (osxsave) {
        EXPECT_EQ(info.Xcr0() & 3u, 3u);  // x87 and SSE state are always enabled
    } else {
        // When the OS has not set OSXSAVE, Xcr0 reports 0.
        EXPECT_EQ(info.Xcr0(), 0u);
    }
}
#endif

TEST(SystemInfo, FakeReturnsSetValues) {
    FakeSystemInfo fake;
    // The fake reports no cpuid until a leaf is set.
    EXPECT_FALSE(fake.HasCpuid());
    EXPECT_EQ(fake.Cpuid(0), CpuidRegisters{});
    fake.SetCpuid(7, 0, {1, 2, 3, 4});
    fake.SetXcr0(6);
    fake.SetMachineId("abc");
    fake.SetOsVersion({2, 5, 1, kArchitectureIntel, ""});
    EXPECT_TRUE(fake.HasCpuid());
    EXPECT_EQ(fake.Cpuid(7, 0), (CpuidRegisters{1, 2, 3, 4}));
    // Only subleaf 0 of leaf 7 was set, so subleaf 1 gives zeros.
    EXPECT_EQ(fake.Cpuid(7, 1), CpuidRegisters{});
    EXPECT_EQ(fake.Xcr0(), 6u);
    EXPECT_EQ(fake.MachineId(), "abc");
    EXPECT_EQ(fake.OsVersion().Minor, 1);
}

TEST(SystemInfo, DefaultSystemColours) {
    EXPECT_EQ(SystemInfo::SystemColor(5), 0xFFFFFFu);   // window
    EXPECT_EQ(SystemInfo::SystemColor(15), 0xF0F0F0u);  // button face
    EXPECT_EQ(SystemInfo::SystemColor(24), 0xE1FFFFu);  // tooltip background
    EXPECT_EQ(SystemInfo::SystemColor(30), 0xF0F0F0u);
    // Index 31 and index -1 lie outside the table and give 0.
    EXPECT_EQ(SystemInfo::SystemColor(31), 0u);
    EXPECT_EQ(SystemInfo::SystemColor(-1), 0u);
}

}  // namespace
}  // namespace morvek::platform
