/*
 * Puts a three-byte entry into a cache built with the default count, byte and age limits. It
 * reports whether Has finds the entry and the size it gives, and whether developer forms are on.
 */
#include <string>

#include "lobby/DeveloperForm.h"
#include "lobby/ResCache.h"
#include "lobby/SmokeLine.h"

namespace morvek {
namespace {

std::string ResCacheLine() {
    TResCache cache(kResCacheMaxCount, kResCacheMaxBytes, kResCacheMaxAgeMs);
    cache.Put("photo", "abc", 3);
    // Starts at 0, so the report shows 0 if Has leaves it unset.
    size_t size = 0;
    const bool has = cache.Has("photo", size);
    return "resource cache: photo " + std::string(has ? "kept" : "missing") + ", " + std::to_string(size) +
           " bytes; developer forms " + (DeveloperFormsEnabled() ? "on" : "off");
}

}  // namespace

MORVEK_SMOKE_LINE(82, ResCacheLine);

}  // namespace morvek
