// Writes the stand-in asset set into the folder given (the program folder of a run or a test).

#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "tools/StandInAssets/StandInAssets.h"

int main(int argc, char** argv) {
    // --shared also writes the chat icons into ../Common/IconChat beside the folder.
    const bool shared = argc == 3 && std::string(argv[1]) == "--shared";
    if (argc != 2 && !shared) {
        std::fprintf(stderr, "usage: make-standin-assets [--shared] OUTPUT_FOLDER\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const morvek::StandInSummary summary = morvek::WriteStandInSet(argv[argc - 1], shared);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (summary.PackageKept)
            std::printf("make-standin-assets: %s in %s is not the stand-in package; left as it is\n",
                        morvek::kStandInPackage, argv[argc - 1]);
        else
            std::printf("make-standin-assets: %d descriptions, %d pictures, %.1f MB package\n", summary.Descriptions,
                        summary.Pictures, static_cast<double>(summary.PackageBytes) / (1024 * 1024));
        std::printf("make-standin-assets: %d sounds; %lld ms\n", summary.Sounds, static_cast<long long>(ms));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-standin-assets: %s\n", error.what());
        return 1;
    }
    return 0;
}
