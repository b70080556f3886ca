// The recorder appends every table message to the game's log: 10,000 of them should cost little
// more than appending the same lines to one string.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/Convert.h"
#include "replay/ReplayFile.h"

namespace {

constexpr int kMessages = 10000;

// The texts are built once, outside the timed loops; the seat number and the counter make the
// lines differ from one another.
std::vector<std::string> TableTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < kMessages; ++i) {
        texts.push_back("[sg_Da_Pai]" + std::to_string(i % 4) + "\r3;5;8;11;12;14;22;31;40\r" + std::to_string(i));
    }
    return texts;
}

void RecordMessages(benchmark::State& state) {
    const auto texts = TableTexts();
    // A fixed local time gives every recorded line the same timestamp, just like the constant
    // prefix AppendLines uses.
    morvek::ScopedLocalNow now(morvek::MakeLocalTime(2013, 5, 7, 8, 9, 10));
    for (auto _ : state) {
        // A new recorder for each iteration, so every run starts from an empty log.
        morvek::TReceivedMsgs recorder("MORVEK", "/nonexistent/bench.rpy", "1.12", [](uint32_t) {});
        recorder.RecordMessage("[sg_QiJu_ID]x\rA_B_C_100_E_6", true);
        for (const auto& text : texts) recorder.RecordMessage(text, true);
        benchmark::DoNotOptimize(recorder.Log().size());
    }
}
BENCHMARK(RecordMessages)->Unit(benchmark::kMillisecond);

void AppendLines(benchmark::State& state) {
    const auto texts = TableTexts();
    for (auto _ : state) {
        std::string log;
        for (const auto& text : texts) {
            // The separator goes only between lines, so the log has no trailing line break.
            if (!log.empty()) log += "\r\n";
            log += "2013-05-07 08:09:10 Received: " + text;
        }
        benchmark::DoNotOptimize(log.size());
    }
}
BENCHMARK(AppendLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
