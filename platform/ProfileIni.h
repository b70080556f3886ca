#pragma once

#include <string>

// The system's profile-string functions over INI text files. Nothing is cached: every call reads
// the file, so an outside edit shows at once. File names go through Paths::Resolve.
namespace morvek::platform::ProfileIni {

// Longest value returned, as the system's buffer allows.
constexpr size_t kMaxValueBytes = 2047;

// The value of the key in the first matching section (names compare as SameTextGbk), without
// matching quotes around it; the default for a missing file, section or key.
std::string ReadString(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& defaultValue);

// Writes "key=value": in place of the key's line, after its section's last non-blank line, or in a
// new section at the end. Every other byte stays. False, and the file unchanged, on any failure.
bool WriteString(const std::string& file, const std::string& section, const std::string& key, const std::string& value);

}  // namespace morvek::platform::ProfileIni
