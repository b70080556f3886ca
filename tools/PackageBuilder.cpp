/*
 * Lays out a picture package in one string and writes it to a file. BuildPackage reserves a
 * 17-byte header, appends the zero-terminated names, pads to a multiple of 4, reserves the offset
 * and size tables, and then appends each entry's bytes while filling both tables. Fields of the
 * header are filled last, once the total size is known.
 */
#include "tools/PackageBuilder.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace morvek {
namespace {

// Writes the low 32 bits of value little-endian at at, which must already lie inside out; larger
// values wrap.
void PutInt32(std::string& out, size_t at, int64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(bits >> (8 * i));
}

}  // namespace

std::string BuildPackage(const std::vector<PackageEntry>& entries) {
    std::string out(17, '\0');
    for (const PackageEntry& entry : entries) out += entry.Name + '\0';
    // Rounds up to a multiple of 4. For example, one entry named "a" gives 17 + 2 = 19, padded to
    // 20; the tables then sit at 20 and 24 and the directory ends at 28.
    out.resize((out.size() + 3) / 4 * 4, '\0');
    const size_t offsetTable = out.size();
    const size_t sizeTable = offsetTable + 4 * entries.size();
    out.resize(sizeTable + 4 * entries.size(), '\0');
    const size_t dirSize = out.size();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The offset is absolute in the package, taken before the bytes are appended. In that
        // example the entry starts at 28, and 3 bytes make a total of 31.
        PutInt32(out, offsetTable + 4 * i, static_cast<int64_t>(out.size()));
        PutInt32(out, sizeTable + 4 * i, static_cast<int64_t>(entries[i].Bytes.size()));
        out += entries[i].Bytes;
    }
    PutInt32(out, 5, static_cast<int64_t>(out.size()));
    PutInt32(out, 9, static_cast<int64_t>(entries.size()));
    PutInt32(out, 13, static_cast<int64_t>(dirSize));
    return out;
}

void WritePackageFile(const std::string& path, const std::vector<PackageEntry>& entries) {
    const std::string bytes = BuildPackage(entries);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace morvek
