/*
 * Caches one coverage bitmap per font key and character, keyed case-insensitively on the font
 * name. Missing characters are gathered, stripped of repeats and rendered together as one run
 * through TTool_CharToBuf, which is then cut into per-character records at the run's cumulative
 * right edges. Every GetGlyph look-up stamps the record's use time and count and may trigger a
 * purge, which ages use counts and frees records that are both idle and worn down to a count of
 * zero. Text extents are remembered separately per text and unscaled key, and ScaleCharKey maps a
 * key to the rendered size from a DPI factor fixed on first use.
 */
#include "graphics/Q_DrawTextCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/HashFunctions.h"
#include "graphics/ScreenScale.h"
#include "platform/CodePage.h"

namespace morvek {
namespace {

// Longer texts are split in halves, so that one render fills many entries but stays small.
constexpr size_t kMaxRun = 32;
// Purges run at most this often, and keep what was used within the second span.
constexpr uint32_t kPurgeIntervalMs = 15000;
constexpr uint32_t kKeepUnusedMs = 60000;

bool SameKey(const TCharKey& a, const TCharKey& b) {
    // The name is compared case-insensitively, so HashStringCI must be used in the hash for equal
    // keys to land in the same bucket.
    return a.Size == b.Size && a.Style == b.Style && a.Antialias == b.Antialias && SameTextCI(a.FontName, b.FontName);
}

TDrawTextCache* g_installed = nullptr;

}  // namespace

TPixelsBufRef TTextCacheBufBase::View() {
    TPixelsBufRef view;
    view.Bits = Pixels.data();
    view.Pitch = Width;
    view.Width = Width;
    // Height comes from the pixel count: 24 bytes at width 4 gives 6 rows.
    view.Height = Width == 0 ? 0 : static_cast<int32_t>(Pixels.size() / static_cast<size_t>(Width));
    view.BitCount = 8;
    return view;
}

void TTool_CharToBuf::SetKey(const TCharKey& key) {
    if (key == key_) return;
    key_ = key;
    dirty_ = true;
}

void TTool_CharToBuf::SetText(std::u16string_view text) {
    if (text == text_) return;
    text_ = text;
    dirty_ = true;
}

void TTool_CharToBuf::Render() {
    // An unchanged key and text reuse the previous run, so asking for buffer, advances and size
    // after one change costs one render.
    if (!dirty_) return;
    rasterizer_.RenderRun({key_.FontName, key_.Size, key_.Style, key_.Antialias}, text_, run_);
    dirty_ = false;
}

void TTool_CharToBuf::GetBuffer(TPixelsBufRef& view) {
    Render();
    view = TPixelsBufRef{};
    view.Bits = run_.Coverage.data();
    view.Pitch = run_.Width;
    view.Width = run_.Width;
    view.Height = run_.Height;
    view.BitCount = 8;
}

const std::vector<int>& TTool_CharToBuf::Advances() {
    Render();
    return run_.Edges;
}

void TTool_CharToBuf::RunSize(int32_t& width, int32_t& height) {
    Render();
    width = run_.Width;
    height = run_.Height;
}

size_t TDrawTextCache::Hash::operator()(const Probe& probe) const {
    const TCharKey& key = *probe.Key;
    uint32_t v =
        HashStringCI(key.FontName) * 50653u + key.Style * 1369u + static_cast<uint32_t>(key.Size) * 37u + probe.Char;
    if (key.Antialias) v *= 2;
    return v;
}

size_t TDrawTextCache::Hash::operator()(const Record& record) const {
    return (*this)(Probe{&record->Key, record->Char});
}

bool TDrawTextCache::Equal::operator()(const Probe& a, const Probe& b) const {
    return a.Char == b.Char && SameKey(*a.Key, *b.Key);
}

bool TDrawTextCache::Equal::operator()(const Record& a, const Record& b) const {
    return (*this)(Probe{&a->Key, a->Char}, Probe{&b->Key, b->Char});
}

bool TDrawTextCache::Equal::operator()(const Probe& a, const Record& b) const {
    return (*this)(a, Probe{&b->Key, b->Char});
}

bool TDrawTextCache::Equal::operator()(const Record& a, const Probe& b) const { return (*this)(b, a); }

TDrawTextCache::TDrawTextCache(platform::IGlyphRasterizer& rasterizer, const platform::Clock& clock)
    : rasterizer_(rasterizer), clock_(clock), renderer_(rasterizer), lastPurge_(clock.TickCount()) {}

const TCharCacheBuf* TDrawTextCache::Find(const TCharKey& key, char16_t c) const {
    const auto it = glyphs_.find(Probe{&key, c});
    return it == glyphs_.end() ? nullptr : it->get();
}

bool TDrawTextCache::Contains(const TCharKey& key, char16_t c) const { return Find(key, c) != nullptr; }

void TDrawTextCache::AddGlyphs(const TCharKey& key, std::u16string_view text) {
    std::u16string run;
    for (size_t i = 0; i < text.size(); ++i)
        if ((i == 0 || text[i] != text[i - 1]) && !Contains(key, text[i])) run.push_back(text[i]);
    if (run.empty()) return;
    // A run of 70 splits into 35 and 35, then each into 17 and 18; every half is filtered again.
    if (run.size() > kMaxRun) {
        const size_t half = run.size() / 2;
        AddGlyphs(key, std::u16string_view(run).substr(0, half));
        AddGlyphs(key, std::u16string_view(run).substr(half));
        return;
    }
    std::u16string unique;
    for (const char16_t c : run)
        if (unique.find(c) == std::u16string::npos) unique.push_back(c);
    AddRun(key, unique);
}

void TDrawTextCache::AddRun(const TCharKey& key, const std::u16string& run) {
    renderer_.SetKey(key);
    renderer_.SetText(run);
    TPixelsBufRef buffer;
    renderer_.GetBuffer(buffer);
    const uint32_t now = clock_.TickCount();
    // A single character takes the whole buffer width, with no edges needed.
    if (run.size() == 1) {
        AddRecord(key, run[0], buffer, 0, buffer.Width, now);
        return;
    }
    // One right edge per character, unless a character has no width of its own: then the run
    // cannot be cut, and every character is rendered by itself.
    std::vector<int> edges = renderer_.Advances();
    // A zero-width character repeats the previous edge, so after removing repeats there are fewer
    // edges than characters.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    if (edges.size() != run.size()) {
        // Each character becomes a run of one, which takes the single-character path above.
        for (const char16_t c : run) AddGlyphs(key, std::u16string_view(&c, 1));
        return;
    }
    int left = 0;
    for (size_t i = 0; i < run.size(); ++i) {
        AddRecord(key, run[i], buffer, left, edges[i], now);
        // Record i spans from the previous edge to its own: edges 7, 14, 20 give widths 7, 7 and
        // 6.
        left = edges[i];
    }
}

void TDrawTextCache::AddRecord(const TCharKey& key, char16_t c, const TPixelsBufRef& run, int left, int right,
                               uint32_t now) {
    auto record = std::make_unique<TCharCacheBuf>();
    record->Key = key;
    record->Char = c;
    record->UseCount = 1;
    record->LastUse = now;
    const int width = right - left;
    // A double-byte character of odd width gets a blank column: it then covers exactly two
    // single-byte cells of a monospaced face.
    record->Width = width + (c >= 128 && width % 2 != 0 ? 1 : 0);
    record->Pixels.assign(static_cast<size_t>(record->Width) * run.Height, 0);
    // A zero-width record has no bytes to copy, so the rows are skipped.
    for (int y = 0; y < run.Height && width > 0; ++y)
        std::memcpy(record->Pixels.data() + static_cast<size_t>(y) * record->Width, run.Bits + y * run.Pitch + left,
                    width);
    glyphs_.insert(std::move(record));
}

void TDrawTextCache::GetGlyph(const TCharKey& key, char16_t c, TPixelsBufRef& view) {
    auto it = glyphs_.find(Probe{&key, c});
    if (it == glyphs_.end()) {
        AddGlyphs(key, std::u16string_view(&c, 1));
        it = glyphs_.find(Probe{&key, c});
    }
    TCharCacheBuf& record = **it;
    const uint32_t now = clock_.TickCount();
    record.LastUse = now;
    ++record.UseCount;
    view = record.View();
    // The record was stamped with now just before, so this purge cannot free the glyph whose view
    // is returned; other views handed out earlier may be freed.
    Purge(now);
}

void TDrawTextCache::Purge(uint32_t now) {
    // Tick differences in 32 bits stay right across the wrap of the tick count.
    if (static_cast<uint32_t>(now - lastPurge_) <= kPurgeIntervalMs) return;
    for (auto it = glyphs_.begin(); it != glyphs_.end();) {
        TCharCacheBuf& record = **it;
        // A record survives while used within the last minute or while its count is above zero;
        // each purge cuts the count to 7/10, so 10 becomes 7, 4, 2, 1 and then 0.
        if (static_cast<uint32_t>(now - record.LastUse) <= kKeepUnusedMs || record.UseCount != 0) {
            record.UseCount = record.UseCount * 7 / 10;
            ++it;
        } else {
            it = glyphs_.erase(it);
        }
    }
    lastPurge_ = now;
}

void TDrawTextCache::Clear() {
    glyphs_.clear();
    measured_.clear();
}

void TDrawTextCache::TextExtent(const TCharKey& key, const std::string& text, int32_t& width, int32_t& height) {
    width = height = 0;
    if (text.empty()) return;
    // Remembered extents match on the exact key, so a font name in different case is measured
    // again even when its glyphs are shared.
    if (const auto it = measured_.find(std::string_view(text)); it != measured_.end())
        for (const Measured& measured : it->second)
            if (measured.Key == key) {
                width = measured.Width;
                height = measured.Height;
                return;
            }
    const std::u16string chars = platform::GbkToUtf16(text);
    const TCharKey scaled = ScaleCharKey(key);
    AddGlyphs(scaled, chars);
    for (const char16_t c : chars) {
        TPixelsBufRef glyph;
        GetGlyph(scaled, c, glyph);
        width += glyph.Width;
        height = glyph.Height;
    }
    // Reaching the limit drops every remembered extent at once, not just the oldest.
    if (measured_.size() >= kMaxMeasuredTexts) measured_.clear();
    // Stored under the unscaled key, so a look-up uses the key as the caller gives it.
    measured_.try_emplace(text).first->second.push_back({key, width, height});
}

TCharKey ScaleCharKeyBy(const TCharKey& key, long double uiScale, double dpiFactor) {
    long double size = key.Size;
    if (IsScaledBy(uiScale)) size = std::max(9.0L, ScaleValueBy(size, uiScale));
    TCharKey scaled = key;
    // With a DPI factor of 0.8, size 11 gives 8.8 + 0.4 = 9.2, rounded to 9; the result is never
    // below 1.
    scaled.Size = static_cast<int32_t>(std::max(1L, std::lrint(size * dpiFactor + 0.4L)));
    return scaled;
}

TCharKey TDrawTextCache::ScaleCharKey(const TCharKey& key) {
    if (dpiFactor_ == 0) {
        const int dpi = rasterizer_.ScreenDpi();
        // The factor never enlarges: 192 dpi gives 0.5, 96 or less gives 1.0, and an unknown DPI
        // of 0 or below gives 1.0. It is computed only once.
        dpiFactor_ = dpi > 0 ? std::min(1.0, 96.0 / dpi) : 1.0;
    }
    return ScaleCharKeyBy(key, kScreenScale, dpiFactor_);
}

TDrawTextCache& DrawTextCache() {
    // An installed cache takes precedence; the default statics are built only on the first call
    // that reaches them.
    if (g_installed != nullptr) return *g_installed;
    static platform::FreeTypeGlyphRasterizer rasterizer;
    static TDrawTextCache cache(rasterizer, platform::SystemClock());
    return cache;
}

ScopedDrawTextCache::ScopedDrawTextCache(TDrawTextCache& cache) : previous_(g_installed) { g_installed = &cache; }

// Restoring the previous pointer lets scopes nest, provided they end in reverse order.
ScopedDrawTextCache::~ScopedDrawTextCache() { g_installed = previous_; }

TCharKey ScaleCharKey(const TCharKey& key) { return DrawTextCache().ScaleCharKey(key); }

void PrepareText(const TCharKey& key, std::u16string_view text) {
    TDrawTextCache& cache = DrawTextCache();
    cache.AddGlyphs(cache.ScaleCharKey(key), text);
}

void GetCharImage(const TCharKey& key, char16_t c, TPixelsBufRef& view) {
    TDrawTextCache& cache = DrawTextCache();
    cache.GetGlyph(cache.ScaleCharKey(key), c, view);
}

}  // namespace morvek
