// Package mounting, lookups and entry reads, each beside the cost it should stay close to.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/VirtualFileSystem.h"
#include "platform/Paths.h"
#include "tools/PackageBuilder.h"

namespace morvek {
namespace {

// Sixteen entries of 64 KiB each, so one pass over all of them reads 1 MiB; both read benchmarks
// build and use the same package from these two values.
constexpr int kReadEntries = 16;
constexpr int kEntryBytes = 64 * 1024;

// Stored names use backslashes, lower case and a .kqe extension; for example, i = 3 gives
// pic\hall\frame3.kqe.
std::string EntryName(int i) { return "pic\\hall\\frame" + std::to_string(i) + ".kqe"; }

// A temporary folder, removed when the program ends.
struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/morvek-bench-XXXXXX";
        // mkdtemp rewrites the X's in place, so the pattern must be a writable array; the trailing
        // slash lets PackageOf append a file name directly.
        if (mkdtemp(pattern)) path = std::string(pattern) + "/";
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

// Builds a package once per entry count in a temporary folder; returns its path.
std::string PackageOf(int count, int bytesEach) {
    // A function-local static, so the folder is made on the first call, shared by every benchmark,
    // and removed with its packages at program exit.
    static const TempFolder dir;
    // The file name holds both parameters, for example 2000x16.pak, so each combination is written
    // once and reused; both read benchmarks get the same 16x65536.pak.
    const std::string path = dir.path + std::to_string(count) + "x" + std::to_string(bytesEach) + ".pak";
    if (!std::filesystem::exists(path)) {
        std::vector<PackageEntry> entries;
        // Each entry is bytesEach copies of the byte char(i).
        for (int i = 0; i < count; ++i) entries.push_back({EntryName(i), std::string(bytesEach, char(i))});
        WritePackageFile(path, entries);
    }
    return path;
}

// Linear when the 20,000-entry time stays within 12x the 2,000-entry time.
void BM_Mount(benchmark::State& state) {
    // Entries are only 16 bytes, so mount time follows the entry count (2,000 or 20,000) rather
    // than the data size.
    const std::string path = PackageOf(static_cast<int>(state.range(0)), 16);
    for (auto _ : state) {
        MountPackage(path);
        // Unmounting inside the loop makes every mount start from no packages.
        UnmountPackages();
    }
}
BENCHMARK(BM_Mount)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_FileExistsMixedCaseAbsolute(benchmark::State& state) {
    platform::Paths::ScopedProgramFolder folder("/opt/Game/");
    MountPackage(PackageOf(20000, 16));
    std::vector<std::string> names;
    // Entries 0, 20, ..., 19980 all fall within the 20,000 built, but each name differs from its
    // stored name in case, separators, leading folder and extension.
    for (int i = 0; i < 1000; ++i) names.push_back("/opt/Game/Pic/HALL/Frame" + std::to_string(i * 20) + ".PNG");
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i) benchmark::DoNotOptimize(FileExistsInPackages(names[i % names.size()]));
    UnmountPackages();
}
BENCHMARK(BM_FileExistsMixedCaseAbsolute)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10,000 reads of 64 KiB entries; TVirtualFile should reach 0.9x of raw pread.
void BM_ReadVirtualFile(benchmark::State& state) {
    MountPackage(PackageOf(kReadEntries, kEntryBytes));
    // Files are opened once, outside the timed loop, so only Seek and Read are measured.
    std::vector<TVirtualFile> files(kReadEntries);
    for (int i = 0; i < kReadEntries; ++i) files[i].Open(EntryName(i));
    std::vector<char> buffer(kEntryBytes);
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            TVirtualFile& file = files[i % kReadEntries];
            // The previous Read left the position at the end of the entry, so every read first
            // returns to offset 0.
            file.Seek(0, platform::SeekOrigin::Begin);
            benchmark::DoNotOptimize(file.Read(buffer.data(), kEntryBytes));
        }
    // The formula matches BM_ReadRawPread so the two throughputs compare directly; with 3
    // iterations it is 3 × 10000 × 65536 = 1,966,080,000 bytes.
    state.SetBytesProcessed(state.iterations() * 10000LL * kEntryBytes);
    UnmountPackages();
}
BENCHMARK(BM_ReadVirtualFile)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadRawPread(benchmark::State& state) {
    const std::string path = PackageOf(kReadEntries, kEntryBytes);
    // The reader supplies each entry's offset and size within the package file, so pread reads
    // exactly the byte ranges that TVirtualFile reads.
    TPkgReader reader({path});
    std::vector<std::pair<off_t, size_t>> ranges;
    for (int i = 0; i < kReadEntries; ++i) {
        TObjPkgFileInfo info;
        reader.GetInfo(EntryName(i), info);
        ranges.emplace_back(info.Offset, info.Size);
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kEntryBytes);
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) {
            const auto& range = ranges[i % kReadEntries];
            // pread takes an explicit offset and does not move a file position, so no seek is
            // needed between reads.
            benchmark::DoNotOptimize(pread(fd, buffer.data(), range.second, range.first));
        }
    state.SetBytesProcessed(state.iterations() * 10000LL * kEntryBytes);
    close(fd);
}
BENCHMARK(BM_ReadRawPread)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvek
