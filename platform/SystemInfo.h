#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// What the client asks of the host: its OS version, its machine identity and the processor's
// CPUID registers. `HostSystemInfo()` reads the real machine; `FakeSystemInfo` returns set values.
//
// CPUID access, as the CPU dispatch uses it:
//   info.HasCpuid()              true when the CPUID instruction exists (always on x86-64)
//   info.Cpuid(leaf, subleaf)    raw {eax, ebx, ecx, edx}; all zero above the maximum leaf of the
//                                leaf's range (basic or 0x80000000) and off x86
//   info.Xcr0()                  XCR0 (xgetbv 0); 0 without OSXSAVE
namespace morvek::platform {

struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    bool operator==(const CpuidRegisters&) const = default;
};

// The version record in the Windows form the client maps to a name: platform id, major, minor and
// processor architecture. On Linux the platform id is kPlatformLinux and Release is uname's.
struct OsVersionInfo {
    int32_t PlatformId = 0;
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Architecture = 0;
    std::string Release;
};

inline constexpr int32_t kPlatformLinux = 100;  // beside Windows' 0-3
inline constexpr int32_t kArchitectureIntel = 0;
inline constexpr int32_t kArchitectureAmd64 = 9;
inline constexpr int32_t kArchitectureArm64 = 12;
inline constexpr int32_t kArchitectureUnknown = 0xFFFF;

class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    virtual OsVersionInfo OsVersion() const = 0;
    // The machine's identity text (trimmed /etc/machine-id, else /var/lib/dbus/machine-id); empty
    // when there is none. It is a secret of the machine: callers derive values from it and never
    // show or send it.
    virtual std::string MachineId() const = 0;

    virtual bool HasCpuid() const = 0;
    virtual CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf = 0) const = 0;
    virtual uint64_t Xcr0() const = 0;

    // The default desktop colour of a system colour index (0-30) as 0x00BBGGRR; black otherwise.
    static uint32_t SystemColor(int32_t index);
};

// The real machine.
const SystemInfo& HostSystemInfo();

// Returns what the test set: zeros for a leaf never set; HasCpuid() once any leaf is set.
class FakeSystemInfo : public SystemInfo {
public:
    OsVersionInfo OsVersion() const override { return os_; }
    std::string MachineId() const override { return machineId_; }
    bool HasCpuid() const override { return !leaves_.empty(); }
    CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf = 0) const override;
    uint64_t Xcr0() const override { return xcr0_; }

    void SetOsVersion(OsVersionInfo os) { os_ = std::move(os); }
    void SetMachineId(std::string id) { machineId_ = std::move(id); }
    void SetCpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters registers) { leaves_[{leaf, subleaf}] = registers; }
    void SetXcr0(uint64_t value) { xcr0_ = value; }

private:
    OsVersionInfo os_;
    std::string machineId_;
    std::map<std::pair<uint32_t, uint32_t>, CpuidRegisters> leaves_;
    uint64_t xcr0_ = 0;
};

}  // namespace morvek::platform
