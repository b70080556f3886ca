#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The program's command-line arguments in GBK, index 0 the program itself. The program entry fills
// them once; readers that cache what they parse compare the generation to notice a change.
namespace morvek::platform {

const std::vector<std::string>& ProgramArguments();
void SetProgramArguments(std::vector<std::string> args);
// Moves on with every SetProgramArguments.
uint64_t ProgramArgumentsGeneration();

// Sets the arguments while it lives and puts the previous ones back (tests).
class ScopedProgramArguments {
public:
    explicit ScopedProgramArguments(std::vector<std::string> args);
    ~ScopedProgramArguments();
    ScopedProgramArguments(const ScopedProgramArguments&) = delete;
    ScopedProgramArguments& operator=(const ScopedProgramArguments&) = delete;

private:
    std::vector<std::string> previous_;
};

}  // namespace morvek::platform
