#pragma once

#include <string>
#include <string_view>

namespace morvek::platform::Paths {

// The folder of the program file with a trailing "/", read once from /proc/self/exe.
const std::string& ProgramFolder();

// Turns a path as the game's code writes it (GBK) into one that opens here (UTF-8): "\" becomes
// "/", and a component not found as spelled is matched without regard to ASCII case in its folder
// (the first match in byte order). From the first component without a match on, the rest stays as
// written, so a new file gets the given name. A relative path stays relative to the working folder.
std::string Resolve(std::string_view path);

// Resolve, then a regular file (links followed).
bool FileExists(std::string_view path);
// Resolve, then a folder (links followed).
bool DirectoryExists(std::string_view path);

// Makes ProgramFolder() answer another folder while it lives (tests). The folder should end in "/".
class ScopedProgramFolder {
public:
    explicit ScopedProgramFolder(std::string folder);
    ~ScopedProgramFolder();
    ScopedProgramFolder(const ScopedProgramFolder&) = delete;
    ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;

private:
    std::string previous_;
    bool hadPrevious_;
};

}  // namespace morvek::platform::Paths
