/*
 * Helpers for fuzz targets: reading values from the fuzzer's bytes, a scratch folder for files the
 * code under test must open, a thread CPU timer, repairs that recompute Ogg and PNG checksums in
 * mutated inputs, and a guard against pictures whose declared size exceeds kFuzzMaxPixels. The
 * scratch folder is created on first use and deleted at exit, and every file helper builds its
 * path through ScratchPath.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace morvek::test {
namespace {

// Byte-order readers: for bytes 01 02 03 04, Be32 gives 0x01020304 and Le32 gives 0x04030201.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

void PutBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// In memory where there is such a folder: a file is written for every input.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "morvek-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX with a unique name and creates the folder. Without it no
        // target can run, so failure aborts.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const ScratchFolder& Scratch() {
    // Function-local static: built on the first call and removed by its destructor at exit.
    static const ScratchFolder folder;
    return folder;
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, initial value 0.
uint32_t OggCrc(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            // Each entry starts with the byte in the top bits and runs eight steps of shift and
            // conditional xor.
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    // Each step indexes the table with the crc's top byte xored with the input byte.
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

}  // namespace

uint32_t FuzzInput::U32() {
    uint32_t v = 0;
    // Four bytes assembled little-endian, first byte lowest.
    for (int i = 0; i < 4; ++i) v |= uint32_t(Byte()) << (8 * i);
    return v;
}

std::string_view FuzzInput::Take(size_t n) {
    // Clamped to the bytes left. With 10 bytes at position 8, Take(5) returns 2 bytes, and later
    // calls return empty views.
    n = std::min(n, size_ - position_);
    const std::string_view bytes(reinterpret_cast<const char*>(data_) + position_, n);
    position_ += n;
    return bytes;
}

std::string ScratchPath(const std::string& name) { return Scratch().Path() + name; }

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = ScratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) std::abort();  // the target cannot test anything without its file
    return path;
}

void RemoveScratchFile(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(ScratchPath(name), ignored);
}

bool EnterScratchFolder() {
    // The parent of a path inside the scratch folder is the folder itself, recreated in case it
    // was removed.
    const std::filesystem::path folder = std::filesystem::path(ScratchPath("x")).parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return ::chdir(folder.c_str()) == 0;
}

bool DiscardScratchFile(const std::string& name) {
    RemoveScratchFile(name);
    std::error_code error;
    // With a symlink to /dev/null in its place, writes to this name are thrown away. The function
    // returns false if the link cannot be made.
    std::filesystem::create_symlink("/dev/null", ScratchPath(name), error);
    return !error;
}

double ThreadCpuSeconds() {
    timespec now{};
    // CPU time of the calling thread only, not wall time.
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) std::abort();
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void RepairOggCrcs(std::vector<uint8_t>& bytes) {
    size_t at = 0;
    // Walks consecutive pages while a full 27-byte header with the "OggS" mark is present, and
    // stops at the first mismatch or cut page.
    while (bytes.size() - at >= 27 && std::equal(bytes.begin() + long(at), bytes.begin() + long(at) + 4, "OggS")) {
        // Byte 26 holds the segment count, and the lacing values after it add up to the body size.
        // For segments 255 and 10 the page is 27 + 2 + 265 = 294 bytes.
        const size_t segments = bytes[at + 26];
        if (bytes.size() - at < 27 + segments) return;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
        const size_t pageSize = 27 + segments + body;
        if (bytes.size() - at < pageSize) return;
        uint8_t* page = bytes.data() + at;
        // The checksum covers the page with its own field zeroed. The result is then stored
        // little-endian in that field.
        page[22] = page[23] = page[24] = page[25] = 0;
        const uint32_t crc = OggCrc(page, pageSize);
        for (int i = 0; i < 4; ++i) page[22 + i] = uint8_t(crc >> (8 * i));
        at += pageSize;
    }
}

void RepairPngCrcs(std::vector<uint8_t>& bytes) {
    // After the signature, each chunk is 4 length bytes, 4 type bytes, its data and a 4-byte CRC,
    // which is 12 + length in all.
    size_t at = 8;  // the signature
    while (bytes.size() >= at + 12) {
        const uint32_t length = Be32(bytes.data() + at);
        // The loop condition keeps this subtraction from wrapping. A chunk whose declared length
        // runs past the end stops the repair.
        if (bytes.size() - at - 12 < length) return;
        const uint8_t* typeAndData = bytes.data() + at + 4;
        // zlib's CRC-32 over the type and data, length + 4 bytes.
        const auto crc = uint32_t(crc32(crc32(0, nullptr, 0), typeAndData, uInt(length + 4)));
        PutBe32(bytes.data() + at + 8 + length, crc);
        at += 12 + size_t(length);
    }
}

bool PictureTooLarge(std::string_view extension, std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    // Comparing h against the limit divided by w avoids overflowing w * h. Zero width never counts
    // as too large, and abs covers negative BMP dimensions.
    const auto tooLarge = [](int64_t w, int64_t h) {
        w = std::abs(w);
        h = std::abs(h);
        return w != 0 && h > kFuzzMaxPixels / w;
    };
    if (extension == ".bmp") {
        if (n < 26) return false;
        // A header size of 12 means 16-bit dimensions; otherwise they are signed 32-bit values.
        if (Le32(p + 14) == 12) return tooLarge(Le16(p + 18), Le16(p + 20));
        return tooLarge(int32_t(Le32(p + 18)), int32_t(Le32(p + 22)));
    }
    // PNG width and height are read from the IHDR chunk at offsets 16 and 20.
    if (extension == ".png") return n >= 24 && tooLarge(Be32(p + 16), Be32(p + 20));
    // GIF logical screen width and height sit at offsets 6 and 8.
    if (extension == ".gif") return n >= 10 && tooLarge(Le16(p + 6), Le16(p + 8));
    if (extension == ".jpg") {
        // Every start-of-frame marker the bytes hold, wherever it lies.
        for (size_t i = 0; i + 9 <= n; ++i) {
            const uint8_t m = p[i + 1];
            // C0 to CF are frame markers except C4, C8 and CC, which mark other segment types. The
            // height is read at offset 5 and the width at offset 7 from the marker.
            if (p[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC &&
                tooLarge(Be16(p + i + 7), Be16(p + i + 5)))
                return true;
        }
    }
    return false;
}

}  // namespace morvek::test
