/*
 * Holds its own copy of a byte string, in a vector or in anonymous pages made read-only after the
 * copy, and hands it to the library as a BrinkelSource whose context is the object, so the object
 * must outlive that record. Reads stay within the real bytes whatever GetSize reports, and Close
 * only counts its calls.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "tools/soundassets/SoundAssets.h"

namespace soundassets {

MemorySource::MemorySource(const Bytes& data, bool readOnlyPages) : size_(data.size()) {
    if (!readOnlyPages) {
        heap_ = data;
        data_ = heap_.data();
        return;
    }
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, and at least one: with 4096-byte pages, 5000 bytes map 8192 and 0
    // bytes map 4096.
    mapped_ = std::max<size_t>((size_ + page - 1) / page * page, page);
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    std::memcpy(p, data.data(), size_);
    mprotect(p, mapped_, PROT_READ);
    data_ = static_cast<uint8_t*>(p);
}

MemorySource::~MemorySource() {
    if (mapped_ != 0) munmap(data_, mapped_);
}

BrinkelSource MemorySource::Source() { return BrinkelSource{this, GetSize, ReadPtr, ReadInto, Close}; }

int64_t MemorySource::GetSize(void* context) {
    auto* s = static_cast<MemorySource*>(context);
    return s->ReportedSize >= 0 ? s->ReportedSize : static_cast<int64_t>(s->size_);
}

const void* MemorySource::ReadPtr(void* context, int64_t offset, int32_t* length) {
    auto* s = static_cast<MemorySource*>(context);
    const auto size = static_cast<int64_t>(s->size_);
    // Offsets outside the bytes read at the end and give length 0; otherwise the length is cut to
    // what remains, e.g. size 100, offset 90, asked 32 gives 10.
    if (offset < 0 || offset > size) offset = size;
    *length = static_cast<int32_t>(std::clamp<int64_t>(size - offset, 0, *length));
    return s->data_ + offset;
}

void MemorySource::ReadInto(void* context, void* buffer, int64_t offset, int32_t* length) {
    const void* p = ReadPtr(context, offset, length);
    if (*length > 0) std::memcpy(buffer, p, static_cast<size_t>(*length));
}

void MemorySource::Close(void* context) { ++static_cast<MemorySource*>(context)->closes_; }

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace soundassets
