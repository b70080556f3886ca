/*
 * Checks CPU feature detection against FakeSystemInfo, which answers CPUID leaves and XCR0 as each
 * test sets them. ProbeCpuFlags maps single bits of leaf 1 and extended leaf 0x80000001 to
 * TCpuFlags, ProbeSimdLevel picks the highest vector level the processor and the system's saved
 * state allow, and BuildRoutineTable turns both into blend routines; the last test runs on the
 * real processor.
 */
#include <gtest/gtest.h>

#include "graphics/CPUInf.h"
#include "graphics/Q_Blend.h"
#include "platform/SystemInfo.h"

namespace morvek {
namespace {

using platform::CpuidRegisters;
using platform::FakeSystemInfo;

// Leaf 0x80000000 reports the highest extended leaf in its first register.
constexpr uint32_t kExtended = 0x80000000;

// A processor that reports leaves 0-7 and the extended leaves, with the given feature registers.
FakeSystemInfo Processor(CpuidRegisters leaf1, CpuidRegisters extended1 = {}, uint32_t maxExtended = kExtended + 1) {
    FakeSystemInfo info;
    // Leaf 0 reports 7 as the highest standard leaf; by default the extended maximum is one above
    // kExtended, so leaf 0x80000001 is read.
    info.SetCpuid(0, 0, {7, 0, 0, 0});
    info.SetCpuid(1, 0, leaf1);
    info.SetCpuid(kExtended, 0, {maxExtended, 0, 0, 0});
    info.SetCpuid(kExtended + 1, 0, extended1);
    return info;
}

TEST(CpuInf, EachFlagFollowsItsOwnBit) {
    struct Case {
        const char* name;
        CpuidRegisters leaf1;
        CpuidRegisters extended1;
        // Pointer to the one flag the case's bit should set.
        bool TCpuFlags::*flag;
    };
    const Case cases[] = {
        {"MMX", {0, 0, 0, 1u << 23}, {}, &TCpuFlags::HasMMX},
        {"SSE2", {0, 0, 0, 1u << 26}, {}, &TCpuFlags::HasSSE2},
        {"SSE3", {0, 0, 1u << 0, 0}, {}, &TCpuFlags::HasSSE3},
        {"FPU", {0, 0, 0, 1u << 0}, {}, &TCpuFlags::HasFPU},
        {"MMXExt", {}, {0, 0, 0, 1u << 22}, &TCpuFlags::HasMMXExt},
        {"3DNow", {}, {0, 0, 0, 1u << 31}, &TCpuFlags::Has3DNow},
        {"3DNowExt", {}, {0, 0, 0, 1u << 30}, &TCpuFlags::Has3DNowExt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All flags start false, so comparing whole structures also proves no other flag was set.
        TCpuFlags expected;
        expected.HasCPUID = true;
        expected.*c.flag = true;
        EXPECT_EQ(ProbeCpuFlags(Processor(c.leaf1, c.extended1)), expected);
    }
    // SSE brings SSEUsable with it: the kernel saves its registers.
    TCpuFlags sse;
    sse.HasCPUID = sse.HasSSE = sse.SSEUsable = true;
    EXPECT_EQ(ProbeCpuFlags(Processor({0, 0, 0, 1u << 25})), sse);
    // Bits that are none of the ten flags change nothing.
    TCpuFlags bare;
    bare.HasCPUID = true;
    EXPECT_EQ(ProbeCpuFlags(Processor({~0u, ~0u, ~(1u << 0), ~(1u << 23 | 1u << 25 | 1u << 26 | 1u << 0)},
                                      {~0u, ~0u, ~0u, ~(1u << 22 | 1u << 31 | 1u << 30)})),
              bare);
}

TEST(CpuInf, NoCpuidGivesNoFlagsAndAPlainLevel) {
    FakeSystemInfo none;
    EXPECT_EQ(ProbeCpuFlags(none), TCpuFlags{});
    EXPECT_EQ(ProbeSimdLevel(none), TSimdLevel::None);
    const TBlendTable table = BuildRoutineTable(ProbeCpuFlags(none), ProbeSimdLevel(none));
    EXPECT_FALSE(table.UseMMX || table.UseSSE || table.UseSSE2);
    uint32_t pixel = 0xFFFFFFFF;
    table.BlendPixel32(&pixel, 0x80FFFFFF);
    // The exact value pins the plain routines, so a table picking another family would fail here.
    EXPECT_EQ(pixel, 0xBEFDFDFDu);  // the plain family's rounding
    // Leaf 0 reporting no leaf above 0 is no CPUID either.
    FakeSystemInfo leaf0Only;
    leaf0Only.SetCpuid(0, 0, {0, 0, 0, 0});
    leaf0Only.SetCpuid(1, 0, {~0u, ~0u, ~0u, ~0u});
    // Leaf 0 reporting 0 means leaf 1 is not read, however many of its bits are set.
    EXPECT_EQ(ProbeCpuFlags(leaf0Only), TCpuFlags{});
}

TEST(CpuInf, ExtendedFlagsNeedAnExtendedLeafAbove80000000) {
    const CpuidRegisters all{0, 0, 0, 1u << 22 | 1u << 31 | 1u << 30};
    // An extended maximum equal to 0x80000000 means leaf 0x80000001 is absent, so its bits are
    // ignored.
    const TCpuFlags none = ProbeCpuFlags(Processor({}, all, kExtended));
    EXPECT_FALSE(none.HasMMXExt || none.Has3DNow || none.Has3DNowExt);
    const TCpuFlags some = ProbeCpuFlags(Processor({}, all, kExtended + 1));
    EXPECT_TRUE(some.HasMMXExt && some.Has3DNow && some.Has3DNowExt);
}

TEST(CpuInf, SimdLevelIsTheHighestOneTheSystemRuns) {
    // Bit 26 of EDX and bits 9 and 27 of ECX in leaf 1; each case also sets leaf 7 EBX bit 5, the
    // AVX2 bit, and an XCR0 where 6 has both bit 1 and bit 2 set.
    const uint32_t sse2 = 1u << 26, ssse3 = 1u << 9, osxsave = 1u << 27;
    struct Case {
        uint32_t ecx, edx, leaf7Ebx;
        uint64_t xcr0;
        TSimdLevel expected;
    };
    // Levels build on each other: without SSE2 the result is None even with the higher bits, AVX2
    // needs OSXSAVE and both XCR0 bits, and each missing piece falls back to SSSE3.
    const Case cases[] = {
        {ssse3 | osxsave, 0, 1u << 5, 6, TSimdLevel::None},
        {0, sse2, 1u << 5, 6, TSimdLevel::SSE2},
        {ssse3, sse2, 0, 6, TSimdLevel::SSSE3},
        {ssse3 | osxsave, sse2, 1u << 5, 6, TSimdLevel::AVX2},
        {ssse3, sse2, 1u << 5, 6, TSimdLevel::SSSE3},            // no OSXSAVE
        {ssse3 | osxsave, sse2, 1u << 5, 2, TSimdLevel::SSSE3},  // YMM state not saved
        {ssse3 | osxsave, sse2, 1u << 5, 4, TSimdLevel::SSSE3},  // nor SSE state
    };
    for (const Case& c : cases) {
        FakeSystemInfo info = Processor({0, 0, c.ecx, c.edx});
        // Processor sets no leaf 7 although leaf 0 allows it, so each case adds its own.
        info.SetCpuid(7, 0, {0, c.leaf7Ebx, 0, 0});
        info.SetXcr0(c.xcr0);
        EXPECT_EQ(ProbeSimdLevel(info), c.expected) << c.ecx << " " << c.edx << " " << c.xcr0;
    }
}

#if defined(__x86_64__)
// Compiled only for x86-64, where MMX, SSE, SSE2 and the FPU are part of every processor.
TEST(CpuInf, ThisProcessorHasTheX86_64Baseline) {
    const TCpuFlags& flags = CpuFlags();
    EXPECT_TRUE(flags.HasCPUID && flags.HasMMX && flags.HasSSE && flags.HasSSE2 && flags.SSEUsable && flags.HasFPU);
    EXPECT_NE(CpuSimdLevel(), TSimdLevel::None);
}
#endif

}  // namespace
}  // namespace morvek
