// A screen description of 300 pictures and 300 clips read into lazy lists, against pugixml parsing
// the same bytes: the walk, the name look-ups and the picture-name resolution cost what is left.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "sprites/SurfaceList.h"
#include "sprites/xmlCreateFactory.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace morvek;

constexpr int kEntries = 300;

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
    for (auto _ : state) {
        auto surfaces = std::make_unique<VSurfaceList>(GetGraphicFactory(), true);
        auto clips = std::make_unique<VBitmapClipList>();
        VXmlFactory(*surfaces, *clips).LoadFile(description.fileName);
        benchmark::DoNotOptimize(clips->Count());
        // Freeing the lists is no part of the load.
        state.PauseTiming();
        clips.reset();
        surfaces.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(description.bytes.size()));
}
BENCHMARK(BM_LoadXml);

}  // namespace
