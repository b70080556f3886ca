/*
 * Implements bounds-checked reading over a memory range and two ways of filling that range with a
 * file's bytes. Every read, take, pointer or seek passes Check before touching the position or
 * memory, so a failure raises EStreamError and leaves the position unchanged. The file streams
 * copy a whole loose file or package entry into their own vector, then point the range at it.
 */
#include "graphics/Q_Stream.h"

#include <algorithm>
#include <cstring>

#include "foundation/VirtualFileSystem.h"
#include "platform/Paths.h"
#include "platform/ReadOnlyFile.h"

namespace morvek {

void TGameReadStream::Check(int64_t offset, int64_t count) const {
    // Written as count > Size() - offset so that offset + count cannot overflow.
    if (offset < 0 || count < 0 || offset > Size() || count > Size() - offset)
        throw EStreamError("stream read out of range");
}

void TGameReadStream::Read(void* buffer, int64_t count) {
    const uint8_t* bytes = Take(count);
    if (count > 0) std::memcpy(buffer, bytes, static_cast<size_t>(count));
}

void TGameReadStream::ReadAt(int64_t offset, void* buffer, int64_t count) const {
    Check(offset, count);
    if (count > 0) std::memcpy(buffer, start_ + offset, static_cast<size_t>(count));
}

const uint8_t* TGameReadStream::Take(int64_t count) {
    Check(position_, count);
    const uint8_t* bytes = start_ + position_;
    position_ += count;
    return bytes;
}

const uint8_t* TGameReadStream::PointerAt(int64_t offset) const {
    // A zero count lets the offset equal Size(), the position just past the last byte.
    Check(offset, 0);
    return start_ + offset;
}

void TGameReadStream::Seek(int64_t offset) {
    Check(offset, 0);
    position_ = offset;
}

void TGameReadStream::SetRange(const uint8_t* start, const uint8_t* end) {
    start_ = start;
    end_ = end;
    position_ = 0;
}

TGameFileReadStream::TGameFileReadStream(const std::string& fileName) {
    const auto file = platform::ReadOnlyFile::Open(platform::Paths::Resolve(fileName));
    if (!file) throw EStreamError("Cannot open file \"" + fileName + "\"");
    bytes_.resize(static_cast<size_t>(file->Size()));
    const int64_t got = file->ReadAt(bytes_.data(), file->Size(), 0);
    if (got < 0) throw EStreamError("Cannot read file \"" + fileName + "\"");
    // Trims the copy to what was read when the file gives fewer bytes than its size.
    bytes_.resize(static_cast<size_t>(got));
    SetRange(bytes_.data(), bytes_.data() + bytes_.size());
}

TGameFileReadStream::TGameFileReadStream(TVirtualFile& packageFile) {
    // The entry's size was checked against the package file's real size when it was mounted.
    const int64_t size = packageFile.Seek(0, platform::SeekOrigin::End);
    packageFile.Seek(0, platform::SeekOrigin::Begin);
    bytes_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    size_t filled = 0;
    while (filled < bytes_.size()) {
        const int32_t got = packageFile.Read(bytes_.data() + filled,
                                             static_cast<int32_t>(std::min<size_t>(bytes_.size() - filled, 1 << 30)));
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
    }
    bytes_.resize(filled);
    SetRange(bytes_.data(), bytes_.data() + bytes_.size());
}

}  // namespace morvek
