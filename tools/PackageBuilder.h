#pragma once

#include <string>
#include <vector>

namespace morvek {

struct PackageEntry {
    std::string Name;  // stored exactly as given
    std::string Bytes;
};

// The bytes of a picture package holding the entries in order: 5 zero bytes, total size, entry
// count, directory size, the names, zero padding to 4, the offset and size tables, then the data.
std::string BuildPackage(const std::vector<PackageEntry>& entries);

// BuildPackage written to a file; raises when the file cannot be written.
void WritePackageFile(const std::string& path, const std::vector<PackageEntry>& entries);

}  // namespace morvek
