#include <utility>

#include "lobby/ProgramMain.h"
#include "platform/ProcessSignals.h"
#include "platform/ProgramArguments.h"

int main(int argc, char** argv) {
    // First, before any thread exists: every thread inherits the mask, only the watcher takes them.
    morvek::platform::BlockTerminationSignals();
    morvek::TProgramOptions options;
    morvek::platform::SetProgramArguments(morvek::CommandLineToArguments(argc, argv, options.Headless));
    return morvek::ProgramMain(std::move(options));
}
