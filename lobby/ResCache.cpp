/*
 * Keeps named byte copies in owned records, each stamped with the clock's time and a running use
 * count by every Put and Get. Both calls end in Trim, which ranks the records newest first and
 * drops those past the count, byte or age limit, so the limits hold after each call. ResCache
 * gives the shared instance.
 */
#include "lobby/ResCache.h"

#include <algorithm>
#include <cstring>

#include "platform/DebugOutput.h"

namespace morvek {

TResCache::TResCache(size_t maxCount, size_t maxBytes, int64_t maxAgeMs, const platform::Clock& clock)
    : maxCount_(maxCount), maxBytes_(maxBytes), maxAgeMs_(maxAgeMs), clock_(clock) {}

bool TResCache::Put(const std::string& name, const void* bytes, size_t length) {
    if (name.empty() || length > maxBytes_ || (bytes == nullptr && length > 0)) {
        platform::DebugOutput("resource cache: refused \"" + name + "\" (" + std::to_string(length) + " bytes)");
        return false;
    }
    auto& entry = entries_[name];
    if (!entry) {
        entry = std::make_unique<TResInfo>();
        entry->Name = name;
    }
    const auto* first = static_cast<const uint8_t*>(bytes);
    entry->Bytes.assign(first, first + length);
    entry->LastUse = clock_.NowMs();
    entry->UseOrder = ++uses_;
    Trim();
    return true;
}

bool TResCache::Get(const std::string& name, void* buffer, size_t& size) {
    bool found = false;
    const auto it = entries_.find(name);
    if (it != entries_.end()) {
        TResInfo& entry = *it->second;
        entry.LastUse = clock_.NowMs();
        entry.UseOrder = ++uses_;
        const size_t length = entry.Bytes.size();
        // A buffer too small still counts as a use and still reports the length, so the caller can
        // size a buffer and ask again.
        found = buffer == nullptr || size >= length;
        if (buffer != nullptr && found && length > 0) std::memcpy(buffer, entry.Bytes.data(), length);
        size = length;
    }
    Trim();
    return found;
}

void TResCache::Remove(const std::string& name) { entries_.erase(name); }

void TResCache::Trim() {
    std::vector<TResInfo*> byUse;
    byUse.reserve(entries_.size());
    for (auto& [name, entry] : entries_) byUse.push_back(entry.get());
    std::stable_sort(byUse.begin(), byUse.end(), [](const TResInfo* a, const TResInfo* b) {
        // Ties on LastUse fall to UseOrder, which rises by one at each use, so two entries stamped
        // in the same millisecond keep the order of their uses.
        return a->LastUse != b->LastUse ? a->LastUse > b->LastUse : a->UseOrder > b->UseOrder;
    });
    // Example: with the 1800000 ms limit at NowMs 2000000 the cutoff is 200000 and an entry last
    // used at 150000 goes; while the clock is below the limit the cutoff is negative and age drops
    // nothing.
    const int64_t cutoff = static_cast<int64_t>(clock_.NowMs()) - maxAgeMs_;
    size_t keptCount = 0;
    size_t keptBytes = 0;
    std::vector<std::string> gone;
    for (const TResInfo* entry : byUse) {
        const bool tooOld = cutoff >= 0 && static_cast<int64_t>(entry->LastUse) < cutoff;
        // The byte test looks at the bytes kept before this entry, so removal starts at the first
        // entry reached after the kept total has passed the limit.
        if (keptCount >= maxCount_ || keptBytes > maxBytes_ || tooOld) {
            gone.push_back(entry->Name);
        } else {
            ++keptCount;
            keptBytes += entry->Bytes.size();
        }
    }
    for (const std::string& name : gone) entries_.erase(name);
}

TResCache& ResCache() {
    static TResCache cache(kResCacheMaxCount, kResCacheMaxBytes, kResCacheMaxAgeMs);
    return cache;
}

}  // namespace morvek
