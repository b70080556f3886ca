// A screen description of 300 pictures and 300 clips read into lazy lists, against pugixml parsing
// the same bytes: the walk, the name look-ups and the picture-name resolution cost what is left.
// Beside them the parts of that rest the lists need whatever reads them (the picture folder's
// listing, the objects' creation), which bound how close the load can come to the parse.
// And the timer message of a screen when no frame is due, the cost every idle millisecond pays.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench/Ratios.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "sprites/ScreenInter.h"
#include "sprites/Sprites.h"
#include "sprites/SurfaceList.h"
#include "sprites/xmlCreateFactory.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempFolder.h"

// Counts what the program allocates through new, so the idle timer path shows it allocates nothing.
std::atomic<uint64_t> allocations{0};

void* operator new(size_t size) {
    ++allocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
// GCC inlines these deletes into the program's delete expressions and then takes the free for a
// mismatch with the operator new it sees there, not knowing that the replaced new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using namespace morvek;

constexpr int kEntries = 300;

// Both loads run on a warm heap. By default the allocator hands the top of the heap back to the
// kernel once more than 128 KB of it is free, which the parser's document alone does at the end of
// each iteration (the lists of the loader stay until after its timing): the parse then paid for
// fresh pages each time, most of its time in the kernel, and the ratio measured the kernel.
[[maybe_unused]] const bool kWarmHeap = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    return true;
}();

struct Description {
    test::TempFolder folder;
    std::string bytes;
    std::string fileName;

    // The pictures exist beside the description (empty files: a lazy list decodes nothing).
    Description() {
        std::filesystem::create_directories(folder.Path() + "pic");
        bytes = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<UI>\r\n<SurfaceList>\r\n";
        for (int i = 0; i < kEntries; ++i) {
            const std::string n = std::to_string(i);
            folder.Write("pic/card" + n + ".png", "");
            bytes += "  <Surface Name=\"Card" + n + "\" FileName=\"pic\\card" + n +
                     ".png\" Transparent=\"true\" AutoScale=\"false\"/>\r\n";
        }
        bytes += "</SurfaceList>\r\n<BitmapClipList>\r\n";
        for (int i = 0; i < kEntries; ++i) {
            const std::string n = std::to_string(i);
            bytes += "  <Clip Name=\"Clip" + n + "\" Surface=\"card" + n + "\" Rows=\"2\" Cols=\"4\"/>\r\n";
        }
        bytes += "</BitmapClipList>\r\n</UI>\r\n";
        fileName = folder.Write("ui.xml", bytes);
    }
};

Description& Shared() {
    static Description description;
    return description;
}

void BM_PugiLoadBuffer(benchmark::State& state) {
    const Description& description = Shared();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(description.bytes.data(), description.bytes.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(description.bytes.size()));
}
BENCHMARK(BM_PugiLoadBuffer);

void BM_LoadXml(benchmark::State& state) {
    const Description& description = Shared();
    uint64_t counted = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load();
        auto surfaces = std::make_unique<VSurfaceList>(GetGraphicFactory(), true);
        auto clips = std::make_unique<VBitmapClipList>();
        VXmlFactory(*surfaces, *clips).LoadFile(description.fileName);
        benchmark::DoNotOptimize(clips->Count());
        counted += allocations.load() - before;
        // Freeing the lists is no part of the load.
        state.PauseTiming();
        clips.reset();
        surfaces.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(description.bytes.size()));
    state.counters["allocations_per_object"] =
        double(counted) / double(std::max<int64_t>(1, int64_t(state.iterations()))) / (2 * kEntries);
}
BENCHMARK(BM_LoadXml);

// The work of a load that the lists themselves require, each without the XML: the picture folder
// listed once and the 300 file names answered from it, as the loader resolves them ...
void BM_ListPictureFolder(benchmark::State& state) {
    const Description& description = Shared();
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i)
        names.push_back(description.folder.Path() + "pic\\card" + std::to_string(i) + ".png");
    for (auto _ : state) {
        platform::Paths::FileExistsCache exists;
        for (const std::string& name : names) benchmark::DoNotOptimize(exists.FileExists(name));
    }
}
BENCHMARK(BM_ListPictureFolder);

// ... and the 300 lazy surfaces and 300 clips made from names already read and resolved.
void BM_CreateListsDirectly(benchmark::State& state) {
    const Description& description = Shared();
    std::vector<std::string> names, files, clipNames;
    for (int i = 0; i < kEntries; ++i) {
        names.push_back("Card" + std::to_string(i));
        files.push_back(description.folder.Path() + "pic/card" + std::to_string(i) + ".png");
        clipNames.push_back("Clip" + std::to_string(i));
    }
    for (auto _ : state) {
        auto surfaces = std::make_unique<VSurfaceList>(GetGraphicFactory(), true);
        auto clips = std::make_unique<VBitmapClipList>();
        for (int i = 0; i < kEntries; ++i) surfaces->AddSurface(names[size_t(i)], files[size_t(i)], true, false);
        for (int i = 0; i < kEntries; ++i)
            clips->AddClip(clipNames[size_t(i)], 2, 4, surfaces->GetSurface(names[size_t(i)], 1, 1, false));
        benchmark::DoNotOptimize(clips->Count());
        state.PauseTiming();
        clips.reset();
        surfaces.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateListsDirectly);

// What a timer message of the frame driver costs when no frame is due.
void BM_TimerMessageWithNoFrameDue(benchmark::State& state) {
    platform::FakeClock clock;
    platform::MessageLoop loop(clock);
    platform::ManualMultimediaTimer timers;
    test::HeadlessScreen screen(clock, timers, &loop);
    VSpriteEngine engine;
    screen.SetSpriteEngine(&engine);
    const uint32_t id = screen.GetTimer().TimerId();
    for (int i = 0; i < 64; ++i) {  // the queue's own storage settles first
        timers.Fire(id);
        loop.ProcessMessages();
    }
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        timers.Fire(id);
        loop.ProcessMessages();
    }
    state.counters["allocations_per_message"] =
        double(allocations.load() - before) / double(std::max<int64_t>(1, int64_t(state.iterations())));
    screen.SetSpriteEngine(nullptr);
}
BENCHMARK(BM_TimerMessageWithNoFrameDue);

}  // namespace

int main(int argc, char** argv) {
    return morvek::bench::RunWithRatios(argc, argv, {{"BM_LoadXml", "BM_PugiLoadBuffer"}});
}
