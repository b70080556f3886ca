#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"

// Downloaded byte blocks (player photos) kept in memory under a count, a byte and an age limit.
// The most recently used entries stay.
namespace morvek {

class TResInfo {
public:
    std::string Name;
    uint64_t LastUse = 0;   // the clock's NowMs
    uint64_t UseOrder = 0;  // orders uses within one millisecond
    std::vector<uint8_t> Bytes;
};

class TResCache {
public:
    TResCache(size_t maxCount, size_t maxBytes, int64_t maxAgeMs,
              const platform::Clock& clock = platform::SystemClock());

    // Stores a copy of the bytes. Refused (false) for an empty name or more than MaxBytes bytes,
    // which would stay as the newest entry and hold memory beyond the budget; an older entry of
    // that name is kept then.
    bool Put(const std::string& name, const void* bytes, size_t length);
    // False for a missing name. Else a use; with a buffer the bytes are copied only when `size`
    // holds them (false otherwise); `size` becomes the entry's length either way.
    bool Get(const std::string& name, void* buffer, size_t& size);
    bool Has(const std::string& name, size_t& size) { return Get(name, nullptr, size); }
    void Remove(const std::string& name);

    size_t Count() const { return entries_.size(); }
    size_t MaxCount() const { return maxCount_; }
    size_t MaxBytes() const { return maxBytes_; }
    int64_t MaxAgeMs() const { return maxAgeMs_; }

private:
    void Trim();

    std::unordered_map<std::string, std::unique_ptr<TResInfo>> entries_;
    size_t maxCount_;
    size_t maxBytes_;
    int64_t maxAgeMs_;
    uint64_t uses_ = 0;
    const platform::Clock& clock_;
};

constexpr size_t kResCacheMaxCount = 200;
constexpr size_t kResCacheMaxBytes = 2097152;
constexpr int64_t kResCacheMaxAgeMs = 1800000;

// The program's cache, made on first use with the limits above.
TResCache& ResCache();

}  // namespace morvek
