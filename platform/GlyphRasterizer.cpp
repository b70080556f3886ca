#include "platform/GlyphRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/CodePage.h"
#include "platform/DebugOutput.h"

namespace morvek::platform {
namespace {

// The UI's Chinese font names, mapped to the installed faces that stand in for them. The
// monospaced face keeps CJK characters exactly two ASCII cells wide, as the widgets assume.
std::string FamilyFor(const std::string& name) {
    if (name == "宋体" || name == "新宋体") return "WenQuanYi Zen Hei Mono";
    if (name == "黑体") return "WenQuanYi Zen Hei";
    return GbkToUtf8(name);
}

// MulDiv rounding: half away from zero.
int MulDivRound(long long a, long long b, long long c) {
    const long long p = a * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

int PixelsFromPoints(int points) { return std::max(1, MulDivRound(points, 96, 72)); }

struct Face {
    FT_Face Ft = nullptr;
    int PixelSize = 0;  // the size last set, so that a run does not set it once per character
};

// A face and the styles FreeType must synthesise because the face lacks them.
struct FaceChoice {
    Face* Source = nullptr;
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

struct ResolvedFont {
    FaceChoice Main;
    FcPattern* Query = nullptr;   // kept for the fallback sort
    FcFontSet* Sorted = nullptr;  // made on the first character the main face lacks
    bool SortDone = false;
    std::unordered_map<char16_t, FaceChoice> Fallbacks;  // Source nullptr: no face has it
};

struct CellMetrics {
    int Ascent = 0;
    int Height = 0;
    int UnderlineTop = 0, UnderlineRows = 0;
    int StrikeTop = 0, StrikeRows = 0;
};

// Font units to pixels at em, rounded to nearest.
int Scale(long units, int em, int unitsPerEm) { return MulDivRound(units, em, unitsPerEm); }

CellMetrics MetricsOf(FT_Face face, int em) {
    const int upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
    CellMetrics m;
    // The Windows ascent and descent, as GDI's cell; the horizontal header's without an OS/2 table.
    m.Ascent = Scale(os2 != nullptr ? os2->usWinAscent : face->ascender, em, upem);
    m.Height = std::max(1, m.Ascent + Scale(os2 != nullptr ? os2->usWinDescent : -face->descender, em, upem));
    // The underline position is the centre of its stem, below the baseline when negative.
    m.UnderlineRows = std::max(1, Scale(face->underline_thickness, em, upem));
    m.UnderlineTop = m.Ascent + MulDivRound(-2L * face->underline_position - face->underline_thickness, em, 2L * upem);
    // The strike-out's top edge above the baseline; a third of the ascent when the face does not say.
    m.StrikeRows = os2 != nullptr ? std::max(1, Scale(os2->yStrikeoutSize, em, upem)) : m.UnderlineRows;
    m.StrikeTop = m.Ascent - (os2 != nullptr ? Scale(os2->yStrikeoutPosition, em, upem) : m.Ascent / 3);
    return m;
}

// Where a rendered glyph lands in the run: its bitmap, copied out of the face's slot.
struct PlacedGlyph {
    int CellLeft = 0, CellRight = 0;
    int Left = 0, Top = 0;  // bitmap origin relative to the cell's left edge and the baseline
    int Width = 0, Rows = 0;
    size_t Offset = 0;  // into the scratch bytes, Width x Rows, one byte per pixel
};

void FillRows(GlyphRun& out, int left, int right, int top, int rows) {
    const int y0 = std::max(0, top), y1 = std::min(out.Height, top + rows);
    for (int y = y0; y < y1; ++y)
        std::fill(out.Coverage.begin() + y * out.Width + left, out.Coverage.begin() + y * out.Width + right, 255);
}

}  // namespace

struct FreeTypeGlyphRasterizer::Impl {
    FT_Library Library = nullptr;
    // Our own configuration, destroyed with us: the process-wide one is never freed.
    FcConfig* Config = nullptr;
    std::map<std::pair<std::string, int>, Face> Faces;  // opened once per (file, index)
    std::map<std::tuple<std::string, bool, bool>, ResolvedFont> Fonts;
    std::vector<PlacedGlyph> Placed;  // reused across runs
    std::vector<uint8_t> Scratch;

    Impl() {
        if (FT_Init_FreeType(&Library) != 0) {
            Library = nullptr;
            DebugOutput("GlyphRasterizer: FreeType did not start");
        }
        Config = FcInitLoadConfigAndFonts();
        if (Config == nullptr) DebugOutput("GlyphRasterizer: fontconfig did not start");
    }

    ~Impl() {
        for (auto& [key, font] : Fonts) {
            if (font.Sorted != nullptr) FcFontSetDestroy(font.Sorted);
            if (font.Query != nullptr) FcPatternDestroy(font.Query);
        }
        if (Config != nullptr) FcConfigDestroy(Config);
        for (auto& [key, face] : Faces)
            if (face.Ft != nullptr) FT_Done_Face(face.Ft);
        if (Library != nullptr) FT_Done_FreeType(Library);
    }

    Face* OpenFace(const FcPattern* pattern) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
        FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
        auto [it, added] = Faces.try_emplace({reinterpret_cast<const char*>(file), index});
        if (added && FT_New_Face(Library, it->first.first.c_str(), index, &it->second.Ft) != 0) {
            it->second.Ft = nullptr;
            DebugOutput("GlyphRasterizer: cannot open face " + it->first.first);
        }
        return it->second.Ft != nullptr ? &it->second : nullptr;
    }

    // The matched face's own style flags tell whether it is bold or italic: the fontconfig result
    // may already claim the requested weight for a face that it would only embolden.
    static FaceChoice Choose(Face* face, bool bold, bool italic) {
        if (face == nullptr) return {};
        return {face, bold && (face->Ft->style_flags & FT_STYLE_FLAG_BOLD) == 0,
                italic && (face->Ft->style_flags & FT_STYLE_FLAG_ITALIC) == 0};
    }

    ResolvedFont& Resolve(const GlyphFont& font) {
        const bool bold = (font.Style & kGlyphBold) != 0, italic = (font.Style & kGlyphItalic) != 0;
        auto [it, added] = Fonts.try_emplace({font.Name, bold, italic});
        ResolvedFont& resolved = it->second;
        if (!added || Library == nullptr || Config == nullptr) return resolved;
        resolved.Query = FcPatternCreate();
        const std::string family = FamilyFor(font.Name);
        FcPatternAddString(resolved.Query, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(resolved.Query, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(resolved.Query, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(Config, resolved.Query, FcMatchPattern);
        FcDefaultSubstitute(resolved.Query);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(Config, resolved.Query, &result)) {
            resolved.Main = Choose(OpenFace(match), bold, italic);
            FcPatternDestroy(match);
        }
        if (resolved.Main.Source == nullptr) DebugOutput("GlyphRasterizer: no face for " + family);
        return resolved;
    }

    // The first face of fontconfig's sorted list that holds the character, looked up once.
    FaceChoice Fallback(ResolvedFont& font, const GlyphFont& request, char16_t c) {
        auto [it, added] = font.Fallbacks.try_emplace(c);
        if (!added) return it->second;
        if (!font.SortDone) {
            font.SortDone = true;
            FcResult result = FcResultNoMatch;
            font.Sorted = FcFontSort(Config, font.Query, FcTrue, nullptr, &result);
        }
        for (int i = 0; font.Sorted != nullptr && i < font.Sorted->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(font.Sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, c))
                continue;
            Face* face = OpenFace(font.Sorted->fonts[i]);
            if (face != nullptr && FT_Get_Char_Index(face->Ft, c) != 0) {
                it->second = Choose(face, (request.Style & kGlyphBold) != 0, (request.Style & kGlyphItalic) != 0);
                break;
            }
        }
        return it->second;
    }

    static bool SetSize(Face& face, int em) {
        if (face.PixelSize == em) return true;
        if (FT_Set_Pixel_Sizes(face.Ft, 0, em) != 0) return false;
        face.PixelSize = em;
        return true;
    }

    // Loads, styles and renders one glyph into the face's slot; its advance in whole pixels.
    static bool RenderGlyph(const FaceChoice& choice, FT_UInt index, int em, bool antialias, int& advance) {
        FT_Face ft = choice.Source->Ft;
        const FT_Int32 target = antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
        if (!SetSize(*choice.Source, em) || FT_Load_Glyph(ft, index, FT_LOAD_NO_BITMAP | target) != 0) return false;
        FT_GlyphSlot slot = ft->glyph;
        advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (choice.SyntheticBold) {
                FT_Outline_EmboldenXY(&slot->outline, 64, 0);
                advance += 1;
            }
            if (choice.SyntheticItalic) {
                FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};  // x += 0.2 y
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        return FT_Render_Glyph(slot, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
    }

    // Copies the slot's bitmap into the scratch bytes, mono bits expanded to 0 and 255.
    void Keep(FT_GlyphSlot slot, PlacedGlyph& glyph) {
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.Left = slot->bitmap_left;
        glyph.Top = slot->bitmap_top;
        glyph.Width = static_cast<int>(bitmap.width);
        glyph.Rows = static_cast<int>(bitmap.rows);
        glyph.Offset = Scratch.size();
        Scratch.resize(Scratch.size() + static_cast<size_t>(glyph.Width) * glyph.Rows);
        uint8_t* to = Scratch.data() + glyph.Offset;
        for (int y = 0; y < glyph.Rows; ++y) {
            const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            for (int x = 0; x < glyph.Width; ++x, ++to) {
                if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                    *to = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
                else
                    *to = row[x];
            }
        }
    }

    int SpaceAdvance(const FaceChoice& main, int em, bool antialias) {
        int advance = 0;
        const FT_UInt space = FT_Get_Char_Index(main.Source->Ft, ' ');
        if (space == 0 || !RenderGlyph(main, space, em, antialias, advance)) return 0;
        return advance;
    }

    void Render(const GlyphFont& font, std::u16string_view run, GlyphRun& out) {
        out = GlyphRun{};
        out.Edges.assign(run.size(), 0);
        ResolvedFont& resolved = Resolve(font);
        if (resolved.Main.Source == nullptr) return;
        const int em = PixelsFromPoints(font.Points);
        if (!SetSize(*resolved.Main.Source, em)) {
            DebugOutput("GlyphRasterizer: cannot size the face to " + std::to_string(em) + " px");
            return;
        }
        const CellMetrics metrics = MetricsOf(resolved.Main.Source->Ft, em);
        Placed.assign(run.size(), PlacedGlyph{});
        Scratch.clear();
        int x = 0, spaceAdvance = -1;
        for (size_t i = 0; i < run.size(); ++i) {
            const char16_t c = run[i];
            PlacedGlyph& glyph = Placed[i];
            glyph.CellLeft = x;
            int advance = 0;
            if (c < 0x20) {
                // Control characters take a blank cell, so that widths and heights stay non-zero.
                if (spaceAdvance < 0) spaceAdvance = SpaceAdvance(resolved.Main, em, font.Antialias);
                advance = spaceAdvance;
            } else {
                FaceChoice choice = resolved.Main;
                FT_UInt index = FT_Get_Char_Index(choice.Source->Ft, c);
                if (index == 0) {
                    const FaceChoice fallback = Fallback(resolved, font, c);
                    if (fallback.Source != nullptr) {
                        choice = fallback;
                        index = FT_Get_Char_Index(choice.Source->Ft, c);
                    }  // else the main face's .notdef, glyph 0
                }
                if (RenderGlyph(choice, index, em, font.Antialias, advance)) {
                    Keep(choice.Source->Ft->glyph, glyph);
                } else {
                    advance = 0;
                    char line[64];
                    std::snprintf(line, sizeof line, "GlyphRasterizer: FreeType cannot render U+%04X",
                                  static_cast<unsigned>(c));
                    DebugOutput(line);
                }
            }
            x += std::max(0, advance);
            glyph.CellRight = x;
            out.Edges[i] = x;
        }
        out.Width = x;
        out.Height = metrics.Height;
        out.Coverage.assign(static_cast<size_t>(out.Width) * out.Height, 0);
        for (const PlacedGlyph& glyph : Placed) Compose(glyph, metrics, font.Style, out);
    }

    // Puts one glyph into its cell, cutting the ink that reaches beyond it.
    void Compose(const PlacedGlyph& glyph, const CellMetrics& metrics, uint8_t style, GlyphRun& out) const {
        const int left = glyph.CellLeft + glyph.Left, top = metrics.Ascent - glyph.Top;
        const int x0 = std::max(glyph.CellLeft, left), x1 = std::min(glyph.CellRight, left + glyph.Width);
        const int y0 = std::max(0, top), y1 = std::min(out.Height, top + glyph.Rows);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* from = Scratch.data() + glyph.Offset + static_cast<size_t>(y - top) * glyph.Width;
            uint8_t* to = out.Coverage.data() + static_cast<size_t>(y) * out.Width;
            for (int px = x0; px < x1; ++px) to[px] = from[px - left];
        }
        if (glyph.CellRight <= glyph.CellLeft) return;
        if ((style & kGlyphUnderline) != 0)
            FillRows(out, glyph.CellLeft, glyph.CellRight, metrics.UnderlineTop, metrics.UnderlineRows);
        if ((style & kGlyphStrikeOut) != 0)
            FillRows(out, glyph.CellLeft, glyph.CellRight, metrics.StrikeTop, metrics.StrikeRows);
    }
};

FreeTypeGlyphRasterizer::FreeTypeGlyphRasterizer() : impl_(std::make_unique<Impl>()) {}

FreeTypeGlyphRasterizer::~FreeTypeGlyphRasterizer() = default;

void FreeTypeGlyphRasterizer::RenderRun(const GlyphFont& font, std::u16string_view run, GlyphRun& out) {
    impl_->Render(font, run, out);
}

std::string FreeTypeGlyphRasterizer::FaceFamily(const GlyphFont& font) {
    const FaceChoice& main = impl_->Resolve(font).Main;
    return main.Source != nullptr && main.Source->Ft->family_name != nullptr ? main.Source->Ft->family_name : "";
}

}  // namespace morvek::platform
