#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Q_Types.h"
#include "platform/Clock.h"
#include "platform/GlyphRasterizer.h"

namespace morvek {

// What a glyph is rendered with. Style holds the bits of platform::GlyphFont::Style.
struct TCharKey {
    std::string FontName;  // GBK
    int32_t Size = 0;      // points
    uint8_t Style = 0;
    bool Antialias = false;

    bool operator==(const TCharKey&) const = default;
};

// An 8-bit coverage bitmap, rows top to bottom.
class TTextCacheBufBase {
public:
    int32_t Width = 0;
    std::vector<uint8_t> Pixels;

    // Pitch = Width; Height = length / Width, 0 when Width is 0.
    TPixelsBufRef View();
};

// One cached glyph.
class TCharCacheBuf : public TTextCacheBufBase {
public:
    TCharKey Key;
    char16_t Char = 0;
    int32_t UseCount = 0;
    uint32_t LastUse = 0;  // tick count
};

// Renders one run of characters; renders again only after its key or its text changed.
class TTool_CharToBuf {
public:
    explicit TTool_CharToBuf(platform::IGlyphRasterizer& rasterizer) : rasterizer_(rasterizer) {}

    void SetKey(const TCharKey& key);
    void SetText(std::u16string_view text);
    // The run's coverage, valid until the next render.
    void GetBuffer(TPixelsBufRef& view);
    // One cumulative right edge per character of the run.
    const std::vector<int>& Advances();
    void RunSize(int32_t& width, int32_t& height);

private:
    void Render();

    platform::IGlyphRasterizer& rasterizer_;
    TCharKey key_;
    std::u16string text_;
    platform::GlyphRun run_;
    bool dirty_ = true;
};

// The glyphs of every font the program draws with, rendered in runs and aged out by time and use.
// Glyph views stay valid only until the next call of the cache.
class TDrawTextCache {
public:
    TDrawTextCache(platform::IGlyphRasterizer& rasterizer, const platform::Clock& clock);

    bool Contains(const TCharKey& key, char16_t c) const;
    void AddGlyphs(const TCharKey& key, std::u16string_view text);
    void GetGlyph(const TCharKey& key, char16_t c, TPixelsBufRef& view);
    void Purge(uint32_t now);
    // Frees every glyph and every remembered extent.
    void Clear();
    // The sum of the glyph widths of a GBK text and the height of its last glyph (0 x 0 when empty),
    // the glyphs made resident for it. Remembered per key and text, so that measuring a text again
    // (as every frame's recording pass does) costs one look-up and no glyph work.
    void TextExtent(const TCharKey& key, const std::string& text, int32_t& width, int32_t& height);

    // The key at the size the glyphs are rendered with on this cache's screen.
    TCharKey ScaleCharKey(const TCharKey& key);

    size_t GlyphCount() const { return glyphs_.size(); }
    // The cached record, or nullptr.
    const TCharCacheBuf* Find(const TCharKey& key, char16_t c) const;

private:
    struct Probe {
        const TCharKey* Key;
        char16_t Char;
    };
    using Record = std::unique_ptr<TCharCacheBuf>;
    struct Hash {
        using is_transparent = void;
        size_t operator()(const Probe& probe) const;
        size_t operator()(const Record& record) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const Probe& a, const Probe& b) const;
        bool operator()(const Record& a, const Record& b) const;
        bool operator()(const Probe& a, const Record& b) const;
        bool operator()(const Record& a, const Probe& b) const;
    };

    void AddRun(const TCharKey& key, const std::u16string& run);
    void AddRecord(const TCharKey& key, char16_t c, const TPixelsBufRef& run, int left, int right, uint32_t now);

    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Measured {
        TCharKey Key;
        int32_t Width = 0;
        int32_t Height = 0;
    };
    // Started over when it reaches this many texts.
    static constexpr size_t kMaxMeasuredTexts = 4096;

    platform::IGlyphRasterizer& rasterizer_;
    const platform::Clock& clock_;
    TTool_CharToBuf renderer_;
    std::unordered_set<Record, Hash, Equal> glyphs_;
    std::unordered_map<std::string, std::vector<Measured>, TextHash, std::equal_to<>> measured_;
    uint32_t lastPurge_;
    double dpiFactor_ = 0;  // 0 until first needed
};

// The process-wide cache: made on first use over the FreeType rasterizer and the system clock,
// unless a ScopedDrawTextCache has put another in its place. UI thread only.
TDrawTextCache& DrawTextCache();

// Makes a cache the process-wide one for its lifetime, then puts the previous one back.
class ScopedDrawTextCache {
public:
    explicit ScopedDrawTextCache(TDrawTextCache& cache);
    ~ScopedDrawTextCache();
    ScopedDrawTextCache(const ScopedDrawTextCache&) = delete;
    ScopedDrawTextCache& operator=(const ScopedDrawTextCache&) = delete;

private:
    TDrawTextCache* previous_;
};

// The key's size under the UI scale (at least 9 when scaled) and the screen's DPI factor, rounded
// half to even after adding 0.4; at least 1.
TCharKey ScaleCharKeyBy(const TCharKey& key, long double uiScale, double dpiFactor);

// The module operations, over the process-wide cache.
TCharKey ScaleCharKey(const TCharKey& key);
void PrepareText(const TCharKey& key, std::u16string_view text);
void GetCharImage(const TCharKey& key, char16_t c, TPixelsBufRef& view);

}  // namespace morvek
