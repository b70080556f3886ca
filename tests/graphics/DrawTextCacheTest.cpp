/*
 * Exercises TDrawTextCache and the TTool_CharToBuf renderer against a fake rasterizer and a fake
 * clock. The rasterizer's Calls() log keeps the run text and font of every render, and the clock
 * supplies each glyph's LastUse. The tests check how new characters are gathered into runs of at
 * most 32, how each glyph is cut from its run and widened, which key fields let fonts share
 * glyphs, how sizes are scaled, and how purges age and free glyphs. The purge suite runs from two
 * starting ticks, one near the 32-bit limit, so that ages are taken across the wrap.
 */
#include "graphics/Q_DrawTextCache.h"

#include <gtest/gtest.h>

#include "platform/FakeClock.h"
#include "platform/FakeGlyphRasterizer.h"

namespace morvek {
namespace {

using platform::FakeGlyphRasterizer;

class DrawTextCacheTest : public ::testing::Test {
protected:
    // Lists each render's text in call order, showing which characters were batched together.
    std::vector<std::u16string> Runs() const {
        std::vector<std::u16string> runs;
        for (const auto& call : fake_.Calls()) runs.push_back(call.Run);
        return runs;
    }

    // The cached glyph is the fake's cell of c, plus a blank column for an odd-width wide character.
    void ExpectGlyphOf(char16_t c) {
        const TCharCacheBuf* record = cache_.Find(key_, c);
        ASSERT_NE(record, nullptr) << static_cast<int>(c);
        const int width = fake_.WidthOf(c);
        // Only characters from 128 up are padded, and only when their width is odd: a default 15
        // becomes 16, while an ASCII 5 stays 5. The loop below then demands zero coverage in the
        // added column.
        ASSERT_EQ(record->Width, width + (c >= 128 && width % 2 != 0 ? 1 : 0)) << static_cast<int>(c);
        ASSERT_EQ(record->Pixels.size(), static_cast<size_t>(record->Width) * fake_.Height());
        for (int y = 0; y < fake_.Height(); ++y)
            for (int x = 0; x < record->Width; ++x)
                ASSERT_EQ(record->Pixels[y * record->Width + x], x < width ? FakeGlyphRasterizer::Pattern(c, x, y) : 0)
                    << static_cast<int>(c) << " at " << x << "," << y;
    }

    FakeGlyphRasterizer fake_;
    platform::FakeClock clock_;
    // Declared after fake_ and clock_, so both exist before the cache that uses them is built.
    TDrawTextCache cache_{fake_, clock_};
    TCharKey key_{"宋体", 11, 0, true};
};

// The renderer renders again only when its key or text changed since the last buffer, so repeating
// the same SetKey and SetText leaves the call count at 1.
TEST(CharToBuf, RendersAgainOnlyAfterItsKeyOrTextChanged) {
    FakeGlyphRasterizer fake;
    TTool_CharToBuf renderer(fake);
    const TCharKey key{"Arial", 11, 0, true};
    renderer.SetKey(key);
    renderer.SetText(u"ab");
    TPixelsBufRef view;
    renderer.GetBuffer(view);
    EXPECT_EQ(view.Width, 14);
    EXPECT_EQ(view.Height, fake.Height());
    // These are running right edges: 7, then 14 for two letters of width 7, which is also the
    // buffer width.
    EXPECT_EQ(renderer.Advances(), (std::vector<int>{7, 14}));
    renderer.SetKey(key);
    renderer.SetText(u"ab");
    renderer.GetBuffer(view);
    EXPECT_EQ(fake.Calls().size(), 1u);
    // A name that differs only in case still counts as a change here (call 2), unlike in the
    // cache. The new text then renders through RunSize (call 3), 3 × 7 = 21 wide.
    renderer.SetKey({"ARIAL", 11, 0, true});
    renderer.GetBuffer(view);
    renderer.SetText(u"abc");
    int32_t width = 0, height = 0;
    renderer.RunSize(width, height);
    EXPECT_EQ(fake.Calls().size(), 3u);
    EXPECT_EQ(width, 21);
    EXPECT_EQ(fake.Calls()[1].Font.Name, "ARIAL");
}

// The repeated 'a' is dropped before rendering, so the one run "ab" gives two glyphs.
TEST_F(DrawTextCacheTest, RendersEachNewCharacterOnceInOneRun) {
    cache_.AddGlyphs(key_, u"aab");
    EXPECT_EQ(Runs(), std::vector<std::u16string>{u"ab"});
    EXPECT_EQ(cache_.GlyphCount(), 2u);
    ExpectGlyphOf(u'a');
    ExpectGlyphOf(u'b');
    cache_.AddGlyphs(key_, u"aab");
    cache_.AddGlyphs(key_, u"ba");
    EXPECT_EQ(Runs().size(), 1u);
    // Repeats that are not neighbours render once; only the new characters go into the run.
    cache_.AddGlyphs(key_, u"cbdc");
    EXPECT_EQ(Runs().back(), u"cd");
    // AddGlyphs starts a glyph at a use count of 1 and the clock's current tick.
    EXPECT_EQ(cache_.Find(key_, u'c')->UseCount, 1);
    EXPECT_EQ(cache_.Find(key_, u'c')->LastUse, clock_.TickCount());
}

TEST_F(DrawTextCacheTest, LongTextsAreSplitIntoRunsOfAtMost32) {
    // The expected lengths match k = ceil(n / 32) runs with boundaries at floor(i × n / k): for
    // 70, k is 4, and the boundaries 17, 35 and 52 give runs of 17, 18, 17 and 18.
    const struct {
        size_t length;
        std::vector<size_t> runs;
    } cases[] = {{32, {32}}, {33, {16, 17}}, {40, {20, 20}}, {70, {17, 18, 17, 18}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        fake_.ClearCalls();
        cache_.Clear();
        // Latin letters and, from U+0080 on, wide characters of odd width.
        std::u16string text;
        for (size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char16_t>(u'A' + i));
        cache_.AddGlyphs(key_, text);
        std::vector<size_t> runs;
        for (const auto& run : Runs()) runs.push_back(run.size());
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(cache_.GlyphCount(), c.length);
        for (const char16_t ch : text) ExpectGlyphOf(ch);
    }
}

TEST_F(DrawTextCacheTest, ACharacterWithoutWidthMakesEveryCharacterRenderAlone) {
    fake_.SetWidth(u'b', 0);
    cache_.AddGlyphs(key_, u"abc");
    // After the run containing the zero-width 'b', each of its characters is rendered alone again,
    // 'b' included. 'b' is then answered as an empty view.
    EXPECT_EQ(Runs(), (std::vector<std::u16string>{u"abc", u"a", u"b", u"c"}));
    ExpectGlyphOf(u'a');
    ExpectGlyphOf(u'c');
    TPixelsBufRef view;
    cache_.GetGlyph(key_, u'b', view);
    EXPECT_EQ(view.Width, 0);
    EXPECT_EQ(view.Height, 0);
}

TEST_F(DrawTextCacheTest, OddWidthWideCharactersGetABlankColumn) {
    fake_.SetWidth(u'x', 5);
    fake_.SetWidth(u'中', 14);
    cache_.AddGlyphs(key_, u"x中文");
    ExpectGlyphOf(u'x');   // 5: single-byte characters keep their width
    ExpectGlyphOf(u'中');  // 14: even
    ExpectGlyphOf(u'文');  // 15 -> 16
    EXPECT_EQ(cache_.Find(key_, u'文')->Width, 16);
    // A one-character run keeps the whole rendered buffer, and the column too.
    cache_.AddGlyphs(key_, u"字");
    EXPECT_EQ(cache_.Find(key_, u'字')->Width, 16);
    ExpectGlyphOf(u'字');
}

// A missing character is rendered alone. The view is 8-bit coverage with a pitch equal to its
// width, so row 2, column 3 sits at 7 × 2 + 3.
TEST_F(DrawTextCacheTest, GetGlyphRendersOnDemandAndCountsUses) {
    TPixelsBufRef view;
    cache_.GetGlyph(key_, u'q', view);
    EXPECT_EQ(Runs(), std::vector<std::u16string>{u"q"});
    EXPECT_EQ(view.Width, 7);
    EXPECT_EQ(view.Height, fake_.Height());
    EXPECT_EQ(view.Pitch, 7);
    EXPECT_EQ(view.BitCount, 8);
    EXPECT_EQ(view.Bits[7 * 2 + 3], FakeGlyphRasterizer::Pattern(u'q', 3, 2));
    clock_.Advance(5);
    cache_.GetGlyph(key_, u'q', view);
    EXPECT_EQ(Runs().size(), 1u);
    EXPECT_EQ(cache_.Find(key_, u'q')->UseCount, 3);
    EXPECT_EQ(cache_.Find(key_, u'q')->LastUse, clock_.TickCount());
}

// Glyphs measured here are stored under ScaleCharKey(key_), which is why the lookups below use
// scaled.
TEST_F(DrawTextCacheTest, AMeasuredTextIsMeasuredAgainWithoutGlyphWork) {
    int32_t width = -1, height = -1;
    cache_.TextExtent(key_, "", width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    cache_.TextExtent(key_, "Ab1", width, height);
    EXPECT_EQ(width, fake_.WidthOf(u'A') + fake_.WidthOf(u'b') + fake_.WidthOf(u'1'));
    EXPECT_EQ(height, fake_.Height());
    const TCharKey scaled = cache_.ScaleCharKey(key_);
    const int32_t uses = cache_.Find(scaled, u'A')->UseCount;
    const size_t runs = Runs().size();
    int32_t again = 0, againHeight = 0;
    cache_.TextExtent(key_, "Ab1", again, againHeight);
    EXPECT_EQ(again, width);
    EXPECT_EQ(againHeight, height);
    EXPECT_EQ(cache_.Find(scaled, u'A')->UseCount, uses);  // no glyph was looked up
    // Another font is measured by itself; a cleared cache measures (and renders) anew.
    cache_.TextExtent({"Arial", 11, 0, true}, "Ab1", again, againHeight);
    EXPECT_GT(Runs().size(), runs);
    cache_.Clear();
    const size_t cleared = Runs().size();
    // Clear forgets measurements as well as glyphs, so the same text renders again.
    cache_.TextExtent(key_, "Ab1", again, againHeight);
    EXPECT_EQ(again, width);
    EXPECT_GT(Runs().size(), cleared);
    EXPECT_NE(cache_.Find(scaled, u'b'), nullptr);
}

// Only the ASCII case of the name is ignored: "Arial" and "ARIAL" share one render. A different
// size, antialias flag, style or name each renders 'a' again, as calls 1 to 3 show.
TEST_F(DrawTextCacheTest, KeysShareGlyphsOnlyAcrossTheCaseOfAsciiNames) {
    const TCharKey arial{"Arial", 11, 0, true};
    cache_.AddGlyphs(arial, u"a");
    cache_.AddGlyphs({"ARIAL", 11, 0, true}, u"a");
    EXPECT_EQ(Runs().size(), 1u);
    const TCharKey others[] = {{"Arial", 12, 0, true},
                               {"Arial", 11, 0, false},
                               {"Arial", 11, platform::kGlyphBold, true},
                               {"Arial2", 11, 0, true}};
    for (const TCharKey& other : others) cache_.AddGlyphs(other, u"a");
    EXPECT_EQ(Runs().size(), 5u);
    EXPECT_EQ(cache_.GlyphCount(), 5u);
    EXPECT_EQ(fake_.Calls()[1].Font.Points, 12);
    EXPECT_FALSE(fake_.Calls()[2].Font.Antialias);
    EXPECT_EQ(fake_.Calls()[3].Font.Style, platform::kGlyphBold);
}

// Screen DPI only shrinks sizes: 11 at 120 dpi becomes 9, at 96 and 72 dpi it stays 11, 1 at 192
// dpi stays 1, and 0 becomes 1. The other key fields pass through unchanged.
TEST(DrawTextCacheScale, DpiFactorShrinksOnlyAndIsTakenOnce) {
    const struct {
        int dpi, size, expected;
    } cases[] = {{120, 11, 9}, {96, 11, 11}, {72, 11, 11}, {192, 1, 1}, {96, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        FakeGlyphRasterizer fake;
        fake.SetScreenDpi(c.dpi);
        platform::FakeClock clock;
        TDrawTextCache cache(fake, clock);
        const TCharKey key{"Arial", c.size, 3, false};
        const TCharKey scaled = cache.ScaleCharKey(key);
        EXPECT_EQ(scaled.Size, c.expected);
        EXPECT_EQ(scaled.FontName, "Arial");
        EXPECT_EQ(scaled.Style, 3);
        EXPECT_FALSE(scaled.Antialias);
        // A later DPI change leaves the result unchanged, so the DPI is not read again.
        fake.SetScreenDpi(48);
        EXPECT_EQ(cache.ScaleCharKey(key).Size, c.expected);
    }
}

// A UI factor of 1 leaves the size alone (5 stays 5). Every other factor here ends at 9 or more,
// even 0.5, which takes 11 to 9. With 1.5, 11 × 1.5 = 16.5 expects 17, and adding a DPI factor of
// 0.8 expects 14.
TEST(DrawTextCacheScale, UiScaleEnlargesToAtLeastNine) {
    const struct {
        long double ui;
        double dpi;
        int size, expected;
    } cases[] = {{1.0L, 1.0, 5, 5}, {1.5L, 1.0, 5, 9}, {1.5L, 1.0, 11, 17}, {1.5L, 0.8, 11, 14}, {0.5L, 1.0, 11, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(ScaleCharKeyBy({"Arial", c.size, 0, true}, c.ui, c.dpi).Size, c.expected);
    }
}

// The free functions use the cache the scope installed and scale keys through it. At 120 dpi, size
// 11 renders as 9, and 'b', prepared with 'a' in one run, needs no second render. Once the scope
// ends, DrawTextCache() returns another cache.
TEST(DrawTextCacheScale, ModuleOperationsUseTheInstalledCacheAndScaledKeys) {
    FakeGlyphRasterizer fake;
    fake.SetScreenDpi(120);
    platform::FakeClock clock;
    TDrawTextCache cache(fake, clock);
    {
        ScopedDrawTextCache scope(cache);
        EXPECT_EQ(&DrawTextCache(), &cache);
        PrepareText({"Arial", 11, 0, true}, u"ab");
        TPixelsBufRef view;
        GetCharImage({"Arial", 11, 0, true}, u'b', view);
        ASSERT_EQ(fake.Calls().size(), 1u);
        EXPECT_EQ(fake.Calls()[0].Font.Points, 9);
        EXPECT_TRUE(cache.Contains({"Arial", 9, 0, true}, u'a'));
    }
    EXPECT_NE(&DrawTextCache(), &cache);
}

class DrawTextCachePurgeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // The clock starts at the parameter before the cache is made, as the last purge is then.
    DrawTextCachePurgeTest() {
        clock_.SetTickCount(start_);
        cache_ = std::make_unique<TDrawTextCache>(fake_, clock_);
    }

    const TCharCacheBuf* Find(char16_t c) const { return cache_->Find(key_, c); }

    // Declared first, so start_ holds GetParam() before the constructor body sets the clock and
    // builds the cache.
    const uint32_t start_ = GetParam();
    FakeGlyphRasterizer fake_;
    platform::FakeClock clock_;
    std::unique_ptr<TDrawTextCache> cache_;
    const TCharKey key_{"宋体", 11, 0, true};
};

// A purge runs only when more than 15000 ticks have passed since the last one: at 15000 the count
// is still 1, and at 15001 it drops to 0.
TEST_P(DrawTextCachePurgeTest, RunsAtMostEvery15Seconds) {
    cache_->AddGlyphs(key_, u"a");
    cache_->Purge(start_ + 15000);
    EXPECT_EQ(Find(u'a')->UseCount, 1);
    cache_->Purge(start_ + 15001);
    EXPECT_EQ(Find(u'a')->UseCount, 0);
    cache_->Purge(start_ + 30001);
    EXPECT_NE(Find(u'a'), nullptr);  // used within 60 s: kept with count 0
}

TEST_P(DrawTextCachePurgeTest, KeepsRecentGlyphsAndDecaysTheCountOfOldOnes) {
    TPixelsBufRef view;
    cache_->GetGlyph(key_, u'o', view);
    cache_->GetGlyph(key_, u'o', view);  // created with 1, used twice: 3
    cache_->AddGlyphs(key_, u"r");       // count 1
    uint32_t now = start_ + 60000;
    cache_->Purge(now);  // both within 60 s: kept, counts 2 and 0
    EXPECT_EQ(Find(u'o')->UseCount, 2);
    EXPECT_EQ(Find(u'r')->UseCount, 0);
    now += 1;
    cache_->Purge(now);  // too soon after the last purge
    EXPECT_NE(Find(u'r'), nullptr);
    now += 15000;
    cache_->Purge(now);  // 'r' old with count 0: freed; 'o' old with count 2: 1
    EXPECT_EQ(Find(u'r'), nullptr);
    EXPECT_EQ(Find(u'o')->UseCount, 1);
    now += 15001;
    cache_->Purge(now);
    EXPECT_EQ(Find(u'o')->UseCount, 0);
    now += 15001;
    cache_->Purge(now);
    EXPECT_EQ(Find(u'o'), nullptr);
}

// A glyph older than 60000 ticks loses one count per purge and is freed only by a purge that finds
// its count at 0, so a count of 3 outlives three purges.
TEST_P(DrawTextCachePurgeTest, AnOldGlyphWithCountThreeSurvivesThreePurges) {
    TPixelsBufRef view;
    cache_->GetGlyph(key_, u'o', view);
    cache_->GetGlyph(key_, u'o', view);  // created with 1, used twice: 3
    uint32_t now = start_ + 60001;
    for (int purge = 1; purge <= 3; ++purge, now += 15001) {
        cache_->Purge(now);
        ASSERT_NE(Find(u'o'), nullptr) << purge;
    }
    EXPECT_EQ(Find(u'o')->UseCount, 0);
    cache_->Purge(now);
    EXPECT_EQ(Find(u'o'), nullptr);
}

TEST_P(DrawTextCachePurgeTest, TheGlyphBeingReturnedIsNeverFreed) {
    cache_->AddGlyphs(key_, u"oz");
    cache_->Purge(start_ + 60001);  // both old, counts 1 -> 0
    ASSERT_EQ(Find(u'o')->UseCount, 0);
    // The purge that GetGlyph runs frees 'z' but not 'o', whose use is now.
    clock_.SetTickCount(start_ + 60001 + 15001);
    TPixelsBufRef view;
    cache_->GetGlyph(key_, u'o', view);
    EXPECT_EQ(Find(u'z'), nullptr);
    ASSERT_NE(Find(u'o'), nullptr);
    // AddGlyphs rendered 'o' together with 'z', and GetGlyph serves it from the cache. Its pixel
    // (1, 1) lies one pitch plus one into the view.
    EXPECT_EQ(fake_.Calls().size(), 1u);
    EXPECT_EQ(view.Bits[view.Pitch + 1], FakeGlyphRasterizer::Pattern(u'o', 1, 1));
}

// The tick count wraps after 49.7 days; the ages must be taken across it.
INSTANTIATE_TEST_SUITE_P(Ticks, DrawTextCachePurgeTest, ::testing::Values(1000u, 0xFFFFFFFFu - 20000u));

}  // namespace
}  // namespace morvek
