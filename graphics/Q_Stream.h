#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Exception.h"

namespace morvek {

class TVirtualFile;

// A read, take or seek outside the stream's range.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// A read cursor over a memory range. Offsets count from the start; anything outside the range
// raises EStreamError and leaves the position as it was.
class TGameReadStream {
public:
    TGameReadStream(const uint8_t* start, const uint8_t* end) : start_(start), end_(end) {}
    virtual ~TGameReadStream() = default;

    virtual int64_t Size() const { return end_ - start_; }
    int64_t Position() const { return position_; }

    void Read(void* buffer, int64_t count);
    void ReadAt(int64_t offset, void* buffer, int64_t count) const;
    // The count bytes at the position, which moves past them.
    const uint8_t* Take(int64_t count);
    const uint8_t* PointerAt(int64_t offset) const;
    void Seek(int64_t offset);

protected:
    TGameReadStream() = default;
    void SetRange(const uint8_t* start, const uint8_t* end);

private:
    // Raises unless [offset, offset + count) lies inside the range.
    void Check(int64_t offset, int64_t count) const;

    const uint8_t* start_ = nullptr;
    const uint8_t* end_ = nullptr;
    int64_t position_ = 0;
};

// A stream over a copy of a whole file: a loose file (found as Paths::Resolve finds it), or a
// package entry. The bytes are read, not mapped, so a file that shrinks meanwhile cannot fault.
class TGameFileReadStream : public TGameReadStream {
public:
    explicit TGameFileReadStream(const std::string& fileName);
    // From the start of the entry that the file has open, to its end.
    explicit TGameFileReadStream(TVirtualFile& packageFile);
    TGameFileReadStream(const TGameFileReadStream&) = delete;
    TGameFileReadStream& operator=(const TGameFileReadStream&) = delete;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace morvek
