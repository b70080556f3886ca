#include "platform/SystemInfo.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define MORVEK_HAS_X86_CPUID 1
#endif

namespace morvek::platform {

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A small text file; the descriptor is close-on-exec like every one the client opens.
std::string ReadTrimmed(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return Trim(text);
}

int32_t ArchitectureOf(const char* machine) {
    if (std::strcmp(machine, "x86_64") == 0) return kArchitectureAmd64;
    if (std::strcmp(machine, "aarch64") == 0) return kArchitectureArm64;
    if (machine[0] == 'i' && std::strcmp(machine + 2, "86") == 0) return kArchitectureIntel;
    return kArchitectureUnknown;
}

class HostInfo final : public SystemInfo {
public:
    OsVersionInfo OsVersion() const override {
        OsVersionInfo os;
        os.PlatformId = kPlatformLinux;
        utsname names{};
        if (uname(&names) != 0) return os;
        os.Release = names.release;
        std::sscanf(names.release, "%d.%d", &os.Major, &os.Minor);
        os.Architecture = ArchitectureOf(names.machine);
        return os;
    }

    std::string MachineId() const override {
        std::string id = ReadTrimmed("/etc/machine-id");
        return id.empty() ? ReadTrimmed("/var/lib/dbus/machine-id") : id;
    }

#ifdef MORVEK_HAS_X86_CPUID
    bool HasCpuid() const override { return __get_cpuid_max(0, nullptr) != 0; }

    CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf) const override {
        CpuidRegisters r;
        const unsigned maxLeaf = __get_cpuid_max(leaf & 0x80000000u, nullptr);
        if (maxLeaf == 0 || leaf > maxLeaf) return r;
        __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
        return r;
    }

    uint64_t Xcr0() const override {
        constexpr uint32_t kOsxsave = 1u << 27;
        if ((Cpuid(1, 0).ecx & kOsxsave) == 0) return 0;
        uint32_t low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (uint64_t{high} << 32) | low;
    }
#else
    bool HasCpuid() const override { return false; }
    CpuidRegisters Cpuid(uint32_t, uint32_t) const override { return {}; }
    uint64_t Xcr0() const override { return 0; }
#endif
};

// The system colours of a freshly installed desktop, indexed by the Windows colour numbers.
constexpr std::array<uint32_t, 31> kDefaultSystemColors = {
    0xC8C8C8,  //  0 scroll bar
    0x000000,  //  1 desktop
    0xD1B499,  //  2 active caption
    0xDBCDBF,  //  3 inactive caption
    0xF0F0F0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x646464,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0x000000,  //  9 caption text
    0xB4B4B4,  // 10 active border
    0xFCF7F4,  // 11 inactive border
    0xABABAB,  // 12 application workspace
    0xFF9933,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3D dark shadow
    0xE3E3E3,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0xCC6600,  // 26 hot-tracked item
    0xEAD1B9,  // 27 active caption gradient
    0xF2E4D7,  // 28 inactive caption gradient
    0xFF9933,  // 29 menu highlight
    0xF0F0F0,  // 30 menu bar
};

}  // namespace

CpuidRegisters FakeSystemInfo::Cpuid(uint32_t leaf, uint32_t subleaf) const {
    const auto found = leaves_.find({leaf, subleaf});
    return found == leaves_.end() ? CpuidRegisters{} : found->second;
}

uint32_t SystemInfo::SystemColor(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(kDefaultSystemColors.size())) return 0;
    return kDefaultSystemColors[static_cast<size_t>(index)];
}

const SystemInfo& HostSystemInfo() {
    static const HostInfo info;
    return info;
}

}  // namespace morvek::platform
