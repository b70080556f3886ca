/*
 * Gives a caller's BrinkelSource one owner: Reset closes any held source before holding another,
 * and the destructor closes it too. The read calls answer 0 bytes when nothing is held or nothing
 * is asked for, and clamp whatever the callbacks report to the range from 0 to the requested
 * count.
 */
#include "soundlib/Source.h"

namespace brinkel {

bool IsUsableSource(const BrinkelSource* source) {
    return source != nullptr && source->GetSize != nullptr && source->ReadPtr != nullptr && source->ReadInto != nullptr;
}

void OwnedSource::Reset() {
    if (!held_) return;
    // Clearing held_ before Close means a repeated Reset does nothing, so Close runs at most once
    // for each source.
    held_ = false;
    if (source_.Close != nullptr) source_.Close(source_.Context);
    source_ = {};
}

void OwnedSource::Reset(const BrinkelSource& source) {
    Reset();
    source_ = source;
    held_ = true;
}

int64_t OwnedSource::Size() const {
    if (!held_) return 0;
    const int64_t size = source_.GetSize(source_.Context);
    return size < 0 ? 0 : size;
}

// For example, asked 100 and got 150 gives 100, and got −1 gives 0.
static int32_t Clamp(int32_t got, int32_t asked) { return got < 0 ? 0 : (got > asked ? asked : got); }

const uint8_t* OwnedSource::ReadPtr(int64_t offset, int32_t& length) const {
    const int32_t asked = length < 0 ? 0 : length;
    // Set to 0 first, so every failure path reports no bytes.
    length = 0;
    if (!held_ || asked == 0) return nullptr;
    int32_t got = asked;
    const void* data = source_.ReadPtr(source_.Context, offset, &got);
    if (data == nullptr) return nullptr;
    length = Clamp(got, asked);
    return static_cast<const uint8_t*>(data);
}

int32_t OwnedSource::ReadInto(void* buffer, int64_t offset, int32_t length) const {
    if (!held_ || length <= 0) return 0;
    int32_t got = length;
    source_.ReadInto(source_.Context, buffer, offset, &got);
    return Clamp(got, length);
}

}  // namespace brinkel
