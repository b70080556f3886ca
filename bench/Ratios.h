#pragma once
// A benchmark program whose benchmarks have references in the same binary prints, after the usual
// table, each one's CPU time as a multiple of its reference's from the same run: figures from one
// run on one machine compare, figures from two runs may not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace morvek::bench {

struct Ratio {
    std::string Measured;
    std::string Reference;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds_[run.benchmark_name()] = run.cpu_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : ratios_) {
            const auto measured = seconds_.find(ratio.Measured), reference = seconds_.find(ratio.Reference);
            if (measured == seconds_.end() || reference == seconds_.end() || reference->second <= 0) continue;
            std::printf("ratio %s / %s = %.2fx\n", ratio.Measured.c_str(), ratio.Reference.c_str(),
                        measured->second / reference->second);
        }
        std::fflush(stdout);
    }

private:
    std::vector<Ratio> ratios_;
    std::map<std::string, double> seconds_;
};

inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace morvek::bench
