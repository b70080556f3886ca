#pragma once

#include <string>
#include <string_view>

namespace morvek::platform {

enum class FileRead { Ok, Missing, Failed };

// Reads a whole regular file. Missing: no such file; Failed: it exists but cannot be read.
FileRead ReadFileContents(const std::string& path, std::string& bytes);

// Replaces the file's contents at once: a temp file in the same folder is written and renamed over
// it, keeping its mode and following links. On any failure the file stays as it was (false).
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace morvek::platform
