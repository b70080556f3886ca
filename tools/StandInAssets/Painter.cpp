#include "tools/StandInAssets/Painter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "graphics/Q_DrawText.h"
#include "graphics/Q_Graphic.h"
#include "platform/GlyphRasterizer.h"

namespace morvek::standin {
namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
// Below this the CJK glyphs run together.
constexpr int kSmallestTextSize = 8;
// Room left beside a fitted text for the bold strokes beyond its advances.
constexpr int kTextMargin = 4;
// A shadow darkens at most this many pixels along the bottom and right edges, at most this much.
constexpr int kShadowDepth = 6;
// Coverage at the pixel right on the edge: black's alpha of 255 is scaled down to 120 there.
constexpr int kShadowAlpha = 120;
constexpr uint32_t kRed = 0xFFD01818;
constexpr uint32_t kCardBlack = 0xFF181818;

int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Each component is clamped to 0..255, so callers may pass raw sums: a channel of 230 lightened by
// 40 becomes 255, not a wrapped value.
uint32_t Argb(int a, int r, int g, int b) {
    const auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Forces alpha to 255, so Blend covers whatever lies beneath.
uint32_t Opaque(uint32_t c) { return c | 0xFF000000; }

// Raises only red, green and blue and keeps alpha; each channel stops at 255.
uint32_t Lighter(uint32_t c, int amount) {
    return Argb(Channel(c, 24), Channel(c, 16) + amount, Channel(c, 8) + amount, Channel(c, 0) + amount);
}

// Coverage of a pixel by a shape given by its signed distance (negative inside): one pixel of soft edge.
int Coverage(double distance) { return static_cast<int>(std::clamp(0.5 - distance, 0.0, 1.0) * 255.0 + 0.5); }

// Inside the straight middle band of either axis the distance is to the nearer straight edge;
// otherwise it is the distance to the corner circle's centre (cx, cy) minus r. r must not exceed
// half the width or height, which RoundGradient ensures. Example: x=0, w=10, r=2, point (0.5, 5)
// lies in the vertical band, giving max(-0.5, -9.5) = -0.5, which is full coverage.
double RoundRectDistance(double px, double py, double x, double y, double w, double h, double r) {
    const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    const double dx = px - cx, dy = py - cy;
    if (px >= x + r && px <= x + w - r) return std::max(y - py, py - (y + h));
    if (py >= y + r && py <= y + h - r) return std::max(x - px, px - (x + w));
    return std::sqrt(dx * dx + dy * dy) - r;
}

// The suits by suit code order of the card ranges: diamond, club, heart, spade.
enum Suit { kDiamond, kClub, kHeart, kSpade };

// Signed distance of a point (in a unit box centred on 0, radius 1) to each suit's shape.
double SuitDistance(Suit suit, double u, double v) {
    const auto circle = [](double px, double py, double cx, double cy, double r) {
        return std::hypot(px - cx, py - cy) - r;
    };
    // min of two distances joins shapes and max intersects them; v grows downward, as screen y
    // does.
    switch (suit) {
        // A rhombus with its tips at v=±0.95 and u=±0.76, narrower than it is tall.
        case kDiamond: return (std::abs(u) * 1.25 + std::abs(v)) - 0.95;
        case kHeart: {
            const double lobes = std::min(circle(u, v, -0.42, -0.3, 0.48), circle(u, v, 0.42, -0.3, 0.48));
            // A downward wedge with its tip at v=0.9, cut off above v=-0.3 where the lobes take
            // over.
            const double point = std::max(std::abs(u) * 1.05 + (v - 0.9) * 0.95, -0.3 - v);
            return std::min(lobes, point);
        }
        case kClub: {
            const double leaves = std::min(
                {circle(u, v, 0, -0.5, 0.36), circle(u, v, -0.45, 0.05, 0.36), circle(u, v, 0.45, 0.05, 0.36)});
            // A stem from v=0.1 to 0.95 whose half-width grows by 0.3 per unit downward.
            const double stem = std::max(std::abs(u) - 0.1 - (v - 0.1) * 0.3, std::max(0.1 - v, v - 0.95));
            return std::min(leaves, stem);
        }
        case kSpade: {
            const double lobes = std::min(circle(u, v, -0.42, 0.2, 0.44), circle(u, v, 0.42, 0.2, 0.44));
            // A wedge with its apex at v=-0.95 that widens downward and is cut off at v=0.25,
            // inside the lobes.
            const double point = std::max(std::abs(u) * 1.05 - (v + 0.95) * 0.95, v - 0.25);
            const double stem = std::max(std::abs(u) - 0.1 - (v - 0.3) * 0.3, std::max(0.3 - v, v - 0.95));
            return std::min({lobes, point, stem});
        }
    }
    // Reached only for a value outside the four suits; a positive distance gives no coverage.
    return 1;
}

// Scans the square of half-size radius+1 around the centre. Each pixel centre is mapped to unit
// coordinates, and the unit distance is scaled back by radius so the soft edge stays one pixel
// wide at any size.
void PaintSuit(Canvas& c, int cx, int cy, int radius, Suit suit, uint32_t colour) {
    for (int y = cy - radius - 1; y <= cy + radius + 1; ++y)
        for (int x = cx - radius - 1; x <= cx + radius + 1; ++x) {
            const double u = (x + 0.5 - cx) / radius, v = (y + 0.5 - cy) / radius;
            c.Blend(x, y, colour, Coverage(SuitDistance(suit, u, v) * radius));
        }
}

// rank runs 1 (ace) to 13 (king); PaintCard passes index % 13 + 1.
std::string RankText(int rank) {
    static const char* const kRanks[13] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    return kRanks[rank - 1];
}

}  // namespace

// Row-major, width*height pixels all set to fill; the size_t cast keeps the product out of int
// arithmetic.
Canvas::Canvas(int width, int height, uint32_t fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

TARGBColor32BufRef Canvas::View() { return View(0, 0, width_, height_); }

// Clips the rectangle to the canvas. Bits points at the clipped top-left pixel and Pitch stays a
// full canvas row (4 bytes per pixel), so the view addresses a sub-rectangle of the same buffer.
TARGBColor32BufRef Canvas::View(int x, int y, int width, int height) {
    const int x1 = std::clamp(x, 0, width_), y1 = std::clamp(y, 0, height_);
    const int x2 = std::clamp(x + width, 0, width_), y2 = std::clamp(y + height, 0, height_);
    TARGBColor32BufRef view;
    view.Bits = reinterpret_cast<uint8_t*>(pixels_.data() + static_cast<size_t>(y1) * width_ + x1);
    view.Pitch = width_ * 4;
    view.Width = x2 - x1;
    view.Height = y2 - y1;
    return view;
}

// Composites with colours that are not premultiplied. The source alpha a is the colour's alpha
// scaled by coverage, the output alpha is a + da(1 - a), and each channel is the alpha-weighted
// average. Example: opaque white at coverage 128 on a clear pixel gives a = 128, oa = 128 and
// channels 255*128/128 = 255, so the result is 0x80FFFFFF.
void Canvas::Blend(int x, int y, uint32_t colour, int coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const int a = Channel(colour, 24) * coverage / 255;
    if (a == 0) return;
    uint32_t& d = pixels_[static_cast<size_t>(y) * width_ + x];
    const int da = Channel(d, 24);
    const int oa = a + da * (255 - a) / 255;
    if (oa == 0) return;
    const auto mix = [&](int shift) {
        return (Channel(colour, shift) * a + Channel(d, shift) * da * (255 - a) / 255) / oa;
    };
    d = Argb(oa, mix(16), mix(8), mix(0));
}

void Canvas::RoundRect(int x, int y, int width, int height, int radius, uint32_t colour) {
    RoundGradient(x, y, width, height, radius, colour, colour);
}

// The radius is capped at half the shorter side. Each row's colour runs from top (weight 0 on the
// first row) to bottom (255 on the last), and each pixel is blended by the rounded-rectangle
// distance from its centre.
void Canvas::RoundGradient(int x, int y, int width, int height, int radius, uint32_t top, uint32_t bottom) {
    const double r = std::min({static_cast<double>(radius), width / 2.0, height / 2.0});
    for (int py = y; py < y + height; ++py) {
        const uint32_t colour = Mix(top, bottom, height > 1 ? (py - y) * 255 / (height - 1) : 0);
        for (int px = x; px < x + width; ++px)
            Blend(px, py, colour, Coverage(RoundRectDistance(px + 0.5, py + 0.5, x, y, width, height, r)));
    }
}

// The edge distance is the normalised radius minus 1, scaled by the smaller radius. This is exact
// for a circle and an approximation for a stretched ellipse; the bounding box is scanned with one
// pixel to spare.
void Canvas::Ellipse(double cx, double cy, double rx, double ry, uint32_t colour) {
    for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y)
        for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
            const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
            Blend(x, y, colour, Coverage((std::sqrt(u * u + v * v) - 1.0) * std::min(rx, ry)));
        }
}

// Steps the size down by one until the measured width fits in width minus kTextMargin. At
// kSmallestTextSize it returns without measuring, even if the text is still too wide, and a
// starting size of 8 or less is returned as it is.
int FittedTextSize(const std::string& text, int size, int width, bool bold) {
    TDrawText drawer;
    drawer.Font().SetStyle(bold ? platform::kGlyphBold : 0);
    // A caption wider than its picture would be cut at both ends: it gets smaller until it fits,
    // down to the smallest size that still reads.
    for (;; --size) {
        drawer.Font().SetSize(size);
        if (size <= kSmallestTextSize) return size;
        int32_t textWidth = 0, textHeight = 0;
        drawer.TextExtent(text, textWidth, textHeight);
        if (textWidth <= width - kTextMargin) return size;
    }
}

// 5/9 of the button height, kept within 8..16: a 24-pixel button gets 13.
int ButtonCaptionSize(int height) { return std::clamp(height * 5 / 9, 8, 16); }

// Draws on the whole-canvas view, with the rectangle in canvas coordinates and the text centred in
// it.
void Canvas::Text(int x, int y, int width, int height, const std::string& text, int size, uint32_t colour, bool bold,
                  bool fit) {
    TDrawText drawer;
    drawer.Font().SetColor(colour);
    drawer.Font().SetStyle(bold ? platform::kGlyphBold : 0);
    drawer.Font().SetSize(fit ? FittedTextSize(text, size, width, bold) : size);
    drawer.DrawTextAligned(View(), TRect{x, y, x + width, y + height}, false, text, kAlignCenter);
}

// Four bold copies in translucent black, offset one pixel left, right, up and down, then the
// colour on top, giving a one-pixel dark outline. The text is always bold.
void Canvas::OutlinedText(int x, int y, int width, int height, const std::string& text, int size, uint32_t colour,
                          bool fit) {
    for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
        Text(x + dx, y + dy, width, height, text, size, 0xE0000000, true, fit);
    Text(x, y, width, height, text, size, colour, true, fit);
}

// Writes 0 (clear, black), so the pixels become fully transparent instead of blended; the
// rectangle is clipped to the canvas.
void Canvas::Clear(int x, int y, int width, int height) {
    for (int py = std::max(0, y); py < std::min(height_, y + height); ++py)
        for (int px = std::max(0, x); px < std::min(width_, x + width); ++px)
            pixels_[static_cast<size_t>(py) * width_ + px] = 0;
}

// Multiplies every pixel's alpha by alpha/255 and leaves the colour bits alone: with alpha 128, an
// opaque pixel ends at 128.
void Canvas::ScaleAlpha(int alpha) {
    for (uint32_t& pixel : pixels_)
        pixel = (((pixel >> 24) * static_cast<uint32_t>(std::clamp(alpha, 0, 255)) / 255) << 24) | (pixel & 0xFFFFFF);
}

// Frame3D draws on the whole-canvas view from corner (x, y) to (x+width, y+height); level is
// passed through.
void Canvas::Bevel(int x, int y, int width, int height, int level) {
    Frame3D(View(), x, y, x + width, y + height, level);
}

// An FNV-1a hash of the lower-cased name, so "OK" and "ok" share a colour, then remixed with the
// shift so each shift gives the same name another colour. Each channel lands in 50..177.
uint32_t NameColour(const std::string& name, int shift) {
    uint32_t hash = 2166136261u;
    for (const char ch : name)
        hash = (hash ^ static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(ch)))) * 16777619u;
    hash = hash * 2654435761u + static_cast<uint32_t>(shift) * 40503u;
    // Mid-tone colours: white and black text both read on them.
    return Argb(255, 50 + (hash & 0x7F), 50 + ((hash >> 8) & 0x7F), 50 + ((hash >> 16) & 0x7F));
}

// weight 0 gives a and 255 gives b, linearly per channel, alpha included.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
    const auto mix = [&](int shift) { return (Channel(a, shift) * (255 - weight) + Channel(b, shift) * weight) / 255; };
    return Argb(mix(24), mix(16), mix(8), mix(0));
}

// The background is a vertical gradient from the name's colour to a darkened second colour of the
// same name. The caption sits in a band at most 40 pixels high near the top, at size h/16 kept
// within 12..28, so a 600-pixel screen gets 28.
void PaintBackdrop(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption) {
    const uint32_t top = NameColour(name), bottom = Mix(NameColour(name, 1), kBlack, 120);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            uint32_t colour = Mix(top, bottom, h > 1 ? py * 255 / (h - 1) : 0);
            // Soft diagonal bands, so that no stretch of the screen is one flat colour.
            const double band = std::sin((px + py) * 0.045) * 0.5 + 0.5;
            // band runs 0..1, so the lightened colour is mixed in with a weight of 0..90.
            colour = Mix(colour, Lighter(colour, 40), static_cast<int>(band * 90));
            c.Blend(x + px, y + py, Opaque(colour));
        }
    c.Bevel(x, y, w, h, 200);
    c.OutlinedText(x, y + 8, w, std::min(h, 40), caption, std::clamp(h / 16, 12, 28), kWhite);
}

void PaintPanel(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption,
                int radius) {
    const uint32_t base = NameColour(name);
    // With radius -1 the outer edge uses 10 and the inner 8, each at most a third of the shorter
    // side. An explicit radius is used for both. The inner fill is inset 2 pixels, leaving a
    // darker rim.
    const int outer = radius >= 0 ? radius : std::min(10, std::min(w, h) / 3);
    const int inner = radius >= 0 ? radius : std::min(8, std::min(w, h) / 3);
    c.RoundRect(x, y, w, h, outer, Mix(base, kBlack, 150));
    c.RoundGradient(x + 2, y + 2, w - 4, h - 4, inner, Lighter(base, 40), Mix(base, kBlack, 60));
    // The caption appears only on panels at least 14 pixels high, in a band at most 24 pixels
    // high.
    if (h >= 14) c.OutlinedText(x, y + 2, w, std::min(h - 4, 24), caption, std::clamp(h / 6, 10, 16), kWhite);
}

// state 0 normal, 1 hovered (lighter), 2 pressed (darker, with the fill and caption moved down one
// pixel), 3 disabled (grey with a pale caption).
void PaintButton(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption,
                 int state) {
    uint32_t base = NameColour(name);
    if (state == 1) base = Lighter(base, 45);
    if (state == 2) base = Mix(base, kBlack, 70);
    if (state == 3) base = 0xFF8C8C8C;
    const int radius = std::min(6, std::min(w, h) / 3);
    c.RoundRect(x, y, w, h, radius, state == 3 ? 0xFF606060 : Mix(base, kBlack, 170));
    const int shift = state == 2 ? 1 : 0;
    c.RoundGradient(x + 1, y + 1 + shift, w - 2, h - 2 - shift, radius, Lighter(base, 60), base);
    c.Text(x, y + shift, w, h, caption, ButtonCaptionSize(h), state == 3 ? 0xFFD8D8D8 : kWhite);
}

void PaintSign(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption) {
    const uint32_t base = NameColour(name);
    // Half a pixel is taken off each radius so the soft edge stays inside the cell. The fill is
    // the lightened name colour at alpha 0xC0.
    c.Ellipse(x + w / 2.0, y + h / 2.0, w / 2.0 - 0.5, h / 2.0 - 0.5, 0xC0000000 | (Lighter(base, 30) & 0xFFFFFF));
    c.OutlinedText(x, y, w, h, caption, std::clamp(h / 2, 8, 18), 0xFFFFF080);
}

// Draws the same rim and fill as a default panel, then Clear cuts a transparent window inside a
// border of min(w, h)/16, kept within 3..8: 96x96 keeps 6 pixels.
void PaintFrame(Canvas& c, int x, int y, int w, int h, const std::string& name) {
    const uint32_t base = NameColour(name);
    const int border = std::clamp(std::min(w, h) / 16, 3, 8);
    c.RoundRect(x, y, w, h, std::min(10, std::min(w, h) / 3), Mix(base, kBlack, 150));
    c.RoundGradient(x + 2, y + 2, w - 4, h - 4, std::min(8, std::min(w, h) / 3), Lighter(base, 40),
                    Mix(base, kBlack, 60));
    c.Clear(x + border, y + border, w - 2 * border, h - 2 * border);
}

// edge is the distance to the nearer of the bottom and right edges; the top and left stay
// untouched. With depth 6, edge 0 gets coverage 120 and edge 5 gets 20.
void PaintShadow(Canvas& c, int x, int y, int w, int h) {
    const int depth = std::clamp(std::min(w, h) / 12, 3, kShadowDepth);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const int edge = std::min(w - 1 - px, h - 1 - py);
            if (edge < depth) c.Blend(x + px, y + py, kBlack, kShadowAlpha * (depth - edge) / depth);
        }
}

// Clearing first makes each Blend land on a transparent pixel, so the colours come out as given.
// The result is a light grey one-pixel rim, a black line inside its top and left, and a
// translucent dark fill.
void PaintField(Canvas& c, int x, int y, int w, int h) {
    c.Clear(x, y, w, h);
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const bool rim = px == x || py == y || px == x + w - 1 || py == y + h - 1;
            const bool shade = px == x + 1 || py == y + 1;
            c.Blend(px, py, rim ? 0xFFC8C8C8 : shade ? 0xFF000000 : 0xE0182028);
        }
}

void PaintGlyph(Canvas& c, int x, int y, int w, int h, const std::string& caption) {
    c.OutlinedText(x, y, w, h, caption, std::clamp(h * 2 / 3, 8, 36), 0xFFFFF080);
}

// The fixed seed makes every run produce the same pixels. Each pixel's shade combines its distance
// from the centre (about 113 at a corner) with 0..11 of noise. Green loses half the shade and blue
// a quarter, so the cloth darkens toward its edges.
void PaintFelt(Canvas& c, int x, int y, int w, int h, const std::string& caption) {
    uint32_t seed = 12345;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            seed = seed * 1103515245u + 12345u;
            const double dx = (px - w / 2.0) / w, dy = (py - h / 2.0) / h;
            const int shade =
                static_cast<int>(std::sqrt(dx * dx + dy * dy) * 160) + static_cast<int>((seed >> 16) % 12);
            c.Blend(x + px, y + py, Argb(255, 20, 120 - shade / 2, 50 - shade / 4));
        }
    c.Bevel(x, y, w, h, 160);
    c.OutlinedText(x, y + 8, w, 36, caption, 24, 0xFFE8E8A0);
}

// index 0..51 are faces, 52 and 53 the jokers and 54 the back. The dark rounded rectangle under
// each is the one-pixel border.
void PaintCard(Canvas& c, int x, int y, int w, int h, int index) {
    const int radius = std::max(3, w / 10);
    c.RoundRect(x, y, w, h, radius, 0xFF404040);
    if (index == 54) {
        c.RoundRect(x + 1, y + 1, w - 2, h - 2, radius, kWhite);
        for (int py = 4; py < h - 4; ++py)
            for (int px = 4; px < w - 4; ++px) {
                // Two families of diagonal stripes, 4 pixels wide. Adding 1000 keeps the dividend
                // non-negative while py - px ≤ 1000, so the division does not flip at zero.
                const bool lattice = ((px + py) / 4 + (px - py + 1000) / 4) % 2 == 0;
                c.Blend(x + px, y + py, lattice ? 0xFF2048A0 : 0xFF3868C8);
            }
        c.Ellipse(x + w / 2.0, y + h / 2.0, w / 4.0, h / 6.0, 0xFFE0C040);
        return;
    }
    c.RoundGradient(x + 1, y + 1, w - 2, h - 2, radius, kWhite, 0xFFF0EEE4);
    // 52 is the small joker in black and 53 the big joker in red.
    if (index >= 52) {
        const bool big = index == 53;
        const uint32_t colour = big ? kRed : kCardBlack;
        c.Text(x + 2, y + 2, w / 3, h / 2, "王", std::max(10, w / 5), colour);
        c.Ellipse(x + w / 2.0, y + h * 0.42, w * 0.22, w * 0.22, big ? 0xFFF0B020 : 0xFF909090);
        c.Text(x, y + h / 2, w, h / 3, big ? "大王" : "小王", std::max(10, w / 5), colour);
        return;
    }
    // CardImageIndex order: the four card-number ranges, each ace to king.
    static constexpr Suit kRangeSuit[4] = {kClub, kDiamond, kHeart, kSpade};
    // Ranges run club, diamond, heart, spade: index 27 is a heart of rank 2.
    const Suit suit = kRangeSuit[index / 13];
    const int rank = index % 13 + 1;
    const uint32_t colour = suit == kHeart || suit == kDiamond ? kRed : kCardBlack;
    // The rank and a small suit sit in the top-left corner box and again, upright, in the
    // bottom-right; a large pip sits in the centre.
    const int corner = std::max(8, w / 4);
    const int textSize = std::max(9, w / 5);
    c.Text(x + 1, y + 2, corner, textSize + 2, RankText(rank), textSize, colour);
    PaintSuit(c, x + 1 + corner / 2, y + textSize + 4 + corner / 3, std::max(3, corner / 3), suit, colour);
    c.Text(x + w - corner - 1, y + h - textSize - 4, corner, textSize + 2, RankText(rank), textSize, colour);
    PaintSuit(c, x + w - 1 - corner / 2, y + h - textSize - 6 - corner / 3, std::max(3, corner / 3), suit, colour);
    PaintSuit(c, x + w / 2, y + h / 2, std::max(5, w / 5), suit, colour);
}

// A non-empty numeral is drawn as given. Otherwise frames 0..9 are digits. Frame 10 is ":" in an
// eleven-frame strip and "+" otherwise, frame 11 is "-", and any later frame is empty.
void PaintDigit(Canvas& c, int x, int y, int w, int h, const std::string& name, int frame, int frames,
                const std::string& numeral) {
    const uint32_t colour = Mix(NameColour(name), 0xFFFFE060, 150);
    if (!numeral.empty()) {
        c.OutlinedText(x, y, w, h, numeral, std::max(8, h - 2), colour);
        return;
    }
    std::string glyph;
    if (frame < 10)
        glyph = std::to_string(frame);
    else if (frames == 11)
        glyph = ":";
    else
        glyph = frame == 10 ? "+" : frame == 11 ? "-" : "";
    // A digit keeps the strip's height: its side bearings may go, its strokes stay.
    c.OutlinedText(x, y, w, h, glyph, std::max(8, h - 2), colour, false);
}

// A pill of radius h/2 with a dark outline. Inside is a square-cornered fill, inset one pixel,
// that runs from the lightened name colour on the left to yellow on the right; its upper half is
// lighter still.
void PaintBar(Canvas& c, int x, int y, int w, int h, const std::string& name) {
    const uint32_t base = NameColour(name);
    c.RoundRect(x, y, w, h, h / 2, Mix(base, kBlack, 160));
    for (int px = 1; px < w - 1; ++px) {
        const uint32_t colour = Mix(Lighter(base, 50), 0xFFF0E040, px * 255 / std::max(1, w - 1));
        for (int py = 1; py < h - 1; ++py) c.Blend(x + px, y + py, py < h / 2 ? Lighter(colour, 30) : colour);
    }
}

// Draws a ring centred at 0.75r with a half-thickness of 0.22r. Its colour runs with the angle
// from the name colour to pale yellow, leaving one seam, and turn rotates the ring by frame/frames
// of a circle so the last frame leads back to the first.
void PaintAnimation(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption,
                    int frame, int frames) {
    const uint32_t base = NameColour(name);
    const double cx = x + w / 2.0, cy = y + h / 2.0, r = std::min(w, h) / 2.0 - 1;
    const double turn = 2 * std::numbers::pi * frame / std::max(1, frames);
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const double dx = px + 0.5 - cx, dy = py + 0.5 - cy, d = std::hypot(dx, dy);
            const double ring = std::abs(d - r * 0.75) - r * 0.22;
            double angle = std::atan2(dy, dx) - turn;
            // atan2 minus turn is at least -3π while frame < frames; adding 8π makes it positive
            // before fmod wraps it into 0..2π.
            angle = std::fmod(angle + 8 * std::numbers::pi, 2 * std::numbers::pi);
            c.Blend(px, py, Mix(base, 0xFFFFF0A0, static_cast<int>(angle / (2 * std::numbers::pi) * 255)),
                    Coverage(ring));
        }
    if (h >= 16) c.OutlinedText(x, y, w, h, caption, std::clamp(h / 5, 8, 14), kWhite);
}

// Within each column, heat is 0 at the bottom (pale yellow) and 255 at the tip (the orange-tinted
// name colour). Coverage(above - tip) softens the tip. The second sine runs backward at twice the
// phase, so the tongues change shape instead of only sliding.
void PaintBlast(Canvas& c, int x, int y, int w, int h, const std::string& name, int frame, int frames) {
    const uint32_t base = Mix(NameColour(name), 0xFFFF6020, 170);
    const double phase = 2 * std::numbers::pi * frame / std::max(1, frames);
    for (int px = 0; px < w; ++px) {
        // Each column's tongue reaches between a third of the height and all of it.
        const double wave = std::sin(px * 0.21 + phase) * 0.5 + std::sin(px * 0.07 - 2 * phase) * 0.5;
        // wave lies in -1..1, so tip lies between 0.3h and h.
        const double tip = h * (0.65 + 0.35 * wave);
        for (int py = 0; py < h; ++py) {
            const double above = h - py - 0.5;  // height of the pixel above the bottom edge
            if (above > tip) continue;
            const int heat = static_cast<int>(255 * above / std::max(tip, 1.0));
            c.Blend(x + px, y + py, Mix(0xFFFFF0A0, base, heat), Coverage(above - tip));
        }
    }
}

// Fills the whole canvas. Kind 0 is the face, 1 the hair on top, 2 a darker mass of hair behind
// it, 3 the clothing gradient over the lower half, and any other kind a small yellow heart at the
// lower right. variant shifts the hair and cloth colours through NameColour.
void PaintAvatarLayer(Canvas& c, int kind, int variant) {
    const int w = c.Width(), h = c.Height();
    const uint32_t hair = NameColour("hair", variant), cloth = NameColour("cloth", variant);
    switch (kind) {
        case 0:  // the face, where the head crop of the small panels looks
            c.Ellipse(w / 2.0, h * 10 / 31.0, w * 0.24, h * 0.17, 0xFFF2C8A0);
            c.Ellipse(w * 0.42, h * 0.31, 2.5, 3, kBlack);
            c.Ellipse(w * 0.58, h * 0.31, 2.5, 3, kBlack);
            c.Ellipse(w / 2.0, h * 0.40, 6, 2, 0xFFC04040);
            break;
        case 1: c.Ellipse(w / 2.0, h * 0.20, w * 0.26, h * 0.07, hair); break;
        case 2: c.Ellipse(w / 2.0, h * 0.30, w * 0.30, h * 0.20, Mix(hair, kBlack, 60)); break;
        case 3: c.RoundGradient(w / 5, h / 2, w * 3 / 5, h / 2, w / 6, Lighter(cloth, 40), cloth); break;
        default: PaintSuit(c, w * 3 / 4, h * 3 / 4, w / 10, kHeart, 0xFFFFD040); break;
    }
}

}  // namespace morvek::standin
