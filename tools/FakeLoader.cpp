// Stand-in for the platform loader: writes its working folder and its arguments, one a line, to
// "fake_loader.record" beside itself, and ends.
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/Paths.h"

int main(int argc, char** argv) {
    std::ofstream record(morvek::platform::Paths::ProgramFolder() + "fake_loader.record", std::ios::binary);
    char cwd[4096];
    record << (getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?") << "\n";
    for (int i = 1; i < argc; ++i) record << argv[i] << "\n";
    return record ? 0 : 1;
}
