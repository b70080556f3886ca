/*
 * Tests TResCache, a cache of byte buffers keyed by name and bounded by entry count, total bytes
 * and time since last use, running on a fake clock. The fixture's cache uses the same limits as
 * the shared ResCache(), which the last test pins at 200 entries, 2 MiB and 1,800,000 ms. The
 * cases cover least-recently-used eviction, the byte budget, ageing out, size-checked Get, and
 * refused puts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby/ResCache.h"
#include "platform/FakeClock.h"

namespace morvek {
namespace {

// One mebibyte, 1024 × 1024.
constexpr size_t kMiB = 1048576;

class ResCacheTest : public ::testing::Test {
protected:
    bool Put(const std::string& name, size_t length) {
        // The content is irrelevant; every byte is just the name's length.
        const std::vector<uint8_t> bytes(length, static_cast<uint8_t>(name.size()));
        return cache_.Put(name, bytes.data(), bytes.size());
    }
    bool Has(const std::string& name) {
        size_t size = 0;
        return cache_.Has(name, size);
    }

    platform::FakeClock clock_;
    TResCache cache_{kResCacheMaxCount, kResCacheMaxBytes, kResCacheMaxAgeMs, clock_};
};

TEST_F(ResCacheTest, KeepsTheTwoHundredMostRecentlyUsed) {
    // 201 puts against a limit of 200, so the oldest, p0, is the one evicted.
    for (int i = 0; i <= 200; ++i) ASSERT_TRUE(Put("p" + std::to_string(i), 10));
    EXPECT_EQ(cache_.Count(), 200u);
    EXPECT_FALSE(Has("p0"));
    EXPECT_TRUE(Has("p1"));
    EXPECT_TRUE(Has("p200"));
}

// 10 bytes + 1 MiB + 1.5 MiB is about 2.5 MiB against the 2 MiB budget, yet only the oldest entry,
// small, is expected to go.
TEST_F(ResCacheTest, TheEntryThatPassesTheByteBudgetStaysAndTheOlderGo) {
    ASSERT_TRUE(Put("small", 10));
    clock_.Advance(1);
    ASSERT_TRUE(Put("one", kMiB));
    clock_.Advance(1);
    ASSERT_TRUE(Put("big", kMiB + kMiB / 2));
    EXPECT_TRUE(Has("big"));
    EXPECT_TRUE(Has("one"));
    EXPECT_FALSE(Has("small"));
}

TEST_F(ResCacheTest, EntriesUnusedForHalfAnHourGo) {
    TResCache cache(kResCacheMaxCount, kResCacheMaxBytes, kResCacheMaxAgeMs, clock_);
    const uint8_t byte = 1;
    // The fake clock starts at 1,000 here, so this advance brings it to 100,000.
    clock_.Advance(100000 - 1000);  // now 100,000
    ASSERT_TRUE(cache.Put("old", &byte, 1));
    clock_.Advance(1600000);  // now 1,700,000: the cutoff is negative, nothing goes for age
    ASSERT_TRUE(cache.Put("new", &byte, 1));
    EXPECT_EQ(cache.Count(), 2u);
    clock_.Advance(300000);  // now 2,000,000: the cutoff is 200,000
    size_t size = 0;
    EXPECT_TRUE(cache.Has("new", size));
    // At 2,000,000 the cutoff is 2,000,000 − 1,800,000 = 200,000. "old", last used at 100,000, is
    // past it, while "new", at 1,700,000, is not.
    EXPECT_FALSE(cache.Has("old", size));
}

TEST_F(ResCacheTest, GetCopiesOnlyIntoABufferThatHoldsTheEntry) {
    ASSERT_TRUE(cache_.Put("photo", "abcdef", 6));
    char small[4] = {};
    size_t size = sizeof small;
    // The buffer is too small, so Get fails, reports the needed size 6 through size, and leaves
    // the buffer untouched.
    EXPECT_FALSE(cache_.Get("photo", small, size));
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::string(small, 4), std::string(4, '\0'));
    char buffer[8] = {};
    size = sizeof buffer;
    EXPECT_TRUE(cache_.Get("photo", buffer, size));
    EXPECT_EQ(std::string(buffer, size), "abcdef");
    size = 99;
    // A missing name leaves size as the caller set it.
    EXPECT_FALSE(cache_.Get("missing", buffer, size));
    EXPECT_EQ(size, 99u);
    EXPECT_TRUE(cache_.Has("photo", size));
    EXPECT_EQ(size, 6u);
    cache_.Remove("photo");
    EXPECT_FALSE(Has("photo"));
}

TEST_F(ResCacheTest, AFailedGetStillCountsAsAUse) {
    ASSERT_TRUE(Put("a", 10));
    clock_.Advance(1);
    ASSERT_TRUE(Put("b", 10));
    char small[1];
    size_t size = 1;
    clock_.Advance(1);
    // Timeline: "a" is put at t, "b" at t+1, and this failed Get at t+2 makes "a" newer than "b".
    EXPECT_FALSE(cache_.Get("a", small, size));  // "a" is now the newest
    clock_.Advance(1);
    for (int i = 0; i < 198; ++i) ASSERT_TRUE(Put("x" + std::to_string(i), 1));
    clock_.Advance(1);
    // 2 + 198 + 1 = 201 entries, so "b", the least recently used, is evicted.
    ASSERT_TRUE(Put("last", 1));  // 201 entries: the least recently used goes
    EXPECT_TRUE(Has("a"));
    EXPECT_FALSE(Has("b"));
}

TEST_F(ResCacheTest, RefusesWhatWouldPinMemoryBeyondTheBudget) {
    ASSERT_TRUE(Put("photo", 5));
    // Replacing with 3 MiB, beyond the 2 MiB budget, is refused and the existing 5-byte entry
    // stays. An empty name is refused too.
    EXPECT_FALSE(Put("photo", 3 * kMiB));
    EXPECT_FALSE(Put("", 5));
    size_t size = 0;
    EXPECT_TRUE(cache_.Has("photo", size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(ResCache().MaxCount(), 200u);
    EXPECT_EQ(ResCache().MaxBytes(), 2097152u);
    EXPECT_EQ(ResCache().MaxAgeMs(), 1800000);
}

}  // namespace
}  // namespace morvek
