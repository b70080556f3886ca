#pragma once

// Helpers shared by the fuzz targets: a cursor over the input, a scratch folder for readers that
// take a file name, the checksum repairs that let mutations reach the decoders, and the pixel bound
// that keeps huge pictures from slowing a run down.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvek::test {

// Pictures above this many pixels are skipped by the targets (the readers' own limits stay higher).
inline constexpr int64_t kFuzzMaxPixels = int64_t{1} << 22;

// Takes bytes off the front of the input; past the end every read answers 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint32_t U32();
    // Up to n bytes (fewer at the end).
    std::string_view Take(size_t n);
    std::string_view Rest() { return Take(size_ - position_); }
    size_t Left() const { return size_ - position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// A file of the given name (a plain name, no folders) in this process's scratch folder holding the
// bytes; the same name is overwritten by the next input. The folder is removed at exit.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
std::string ScratchPath(const std::string& name);
void RemoveScratchFile(const std::string& name);
// Makes the scratch folder the working folder, for readers that write logs or look for files
// beside themselves; false when it cannot be entered.
bool EnterScratchFolder();
// Makes the scratch folder's file of that name a link to /dev/null, so that a log the code appends to
// for every bad message (the error log) is still opened and written, but grows no file; false when
// the link cannot be made.
bool DiscardScratchFile(const std::string& name);

// The CPU time this thread has used, in seconds: what a unit costs whatever else the machine runs.
double ThreadCpuSeconds();

// Rewrites every Ogg page's CRC, page by page while the pages parse.
void RepairOggCrcs(std::vector<uint8_t>& bytes);
// Rewrites every PNG chunk's CRC while the chunks parse.
void RepairPngCrcs(std::vector<uint8_t>& bytes);

// True when the header of the picture (".bmp", ".png", ".gif": its logical screen, ".jpg": any
// frame) states more than kFuzzMaxPixels pixels.
bool PictureTooLarge(std::string_view extension, std::string_view bytes);

}  // namespace morvek::test
