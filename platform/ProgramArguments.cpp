/*
 * Keeps the program's arguments in a static list with a counter that rises on every change.
 */
#include "platform/ProgramArguments.h"

#include <utility>

namespace morvek::platform {
namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> args;
    return args;
}

uint64_t& Generation() {
    static uint64_t generation = 0;
    return generation;
}

}  // namespace

const std::vector<std::string>& ProgramArguments() { return Arguments(); }

void SetProgramArguments(std::vector<std::string> args) {
    Arguments() = std::move(args);
    ++Generation();
}

uint64_t ProgramArgumentsGeneration() { return Generation(); }

// previous_ copies the current list; the destructor restores it, so each scope raises the counter
// twice.
ScopedProgramArguments::ScopedProgramArguments(std::vector<std::string> args) : previous_(Arguments()) {
    SetProgramArguments(std::move(args));
}

ScopedProgramArguments::~ScopedProgramArguments() { SetProgramArguments(std::move(previous_)); }

}  // namespace morvek::platform
