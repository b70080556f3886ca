#pragma once
// Owning, checked access to a caller's BrinkelSource: lengths are clamped to what was asked, a
// null pointer counts as 0 bytes, a negative size as 0, and Close runs exactly once.

#include <cstdint>

#include "soundlib/Brinkel.h"

namespace brinkel {

// True when the record has the three read callbacks (Close may be null).
bool IsUsableSource(const BrinkelSource* source);

class OwnedSource {
public:
    OwnedSource() = default;
    explicit OwnedSource(const BrinkelSource& source) : source_(source), held_(true) {}
    ~OwnedSource() { Reset(); }
    OwnedSource(const OwnedSource&) = delete;
    OwnedSource& operator=(const OwnedSource&) = delete;

    // Closes the held source, if any, and holds the new one.
    void Reset();
    void Reset(const BrinkelSource& source);
    bool Held() const { return held_; }

    int64_t Size() const;
    // Up to `length` bytes at `offset`; `length` becomes what the source delivered.
    const uint8_t* ReadPtr(int64_t offset, int32_t& length) const;
    // Copies up to `length` bytes; answers the number copied.
    int32_t ReadInto(void* buffer, int64_t offset, int32_t length) const;

private:
    BrinkelSource source_{};
    bool held_ = false;
};

}  // namespace brinkel
