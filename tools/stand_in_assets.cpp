// Writes the stand-in asset set into the folder given (the program folder of a run or a test).

#include <cstdio>
#include <exception>

#include "tools/StandInAssets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stand_in_assets FOLDER\n");
        return 2;
    }
    try {
        morvek::WriteStandInAssets(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "stand_in_assets: %s\n", error.what());
        return 1;
    }
    return 0;
}
