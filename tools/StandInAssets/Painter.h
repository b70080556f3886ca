#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Q_Types.h"

// Drawing of the stand-in pictures: a small ARGB canvas over the graphics library's fills, bevels
// and text, and one painter per kind of picture. Everything is a function of its arguments, so two
// runs paint the same pixels.
namespace morvek::standin {

class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    TARGBColor32BufRef View();
    // A view of a rectangle of the canvas, clipped to it.
    TARGBColor32BufRef View(int x, int y, int width, int height);

    // A source-over blend of colour at the given coverage (0..255) into one pixel.
    void Blend(int x, int y, uint32_t colour, int coverage = 255);
    // A rounded rectangle of radius r whose edge pixels are partly covered (soft alpha edges).
    void RoundRect(int x, int y, int width, int height, int radius, uint32_t colour);
    // A rounded rectangle filled top to bottom from one colour to the other.
    void RoundGradient(int x, int y, int width, int height, int radius, uint32_t top, uint32_t bottom);
    void Ellipse(double cx, double cy, double rx, double ry, uint32_t colour);
    // GBK text centred in the rectangle, in the installed CJK font; with fit a text wider than the
    // rectangle is drawn smaller until it fits.
    void Text(int x, int y, int width, int height, const std::string& text, int size, uint32_t colour, bool bold = true,
              bool fit = true);
    // The same with a one-pixel dark outline, legible on any background.
    void OutlinedText(int x, int y, int width, int height, const std::string& text, int size, uint32_t colour,
                      bool fit = true);
    void Bevel(int x, int y, int width, int height, int level);
    // The rectangle's pixels become clear.
    void Clear(int x, int y, int width, int height);
    // Every pixel's alpha times alpha / 255: the whole picture see-through.
    void ScaleAlpha(int alpha);

private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
};

// A colour of its own for each name (a hash of it), so neighbouring pictures differ.
uint32_t NameColour(const std::string& name, int shift = 0);
uint32_t Mix(uint32_t a, uint32_t b, int weight);  // weight/255 of b

// The size a text of the given start size is drawn at in a rectangle width wide: smaller until it
// fits, but never below the smallest size that reads.
int FittedTextSize(const std::string& text, int size, int width, bool bold = true);
// The start size of a button's caption in a button height high.
int ButtonCaptionSize(int height);

// The painters: each fills one frame at (x, y) of the given size.
void PaintBackdrop(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption);
// radius -1: the painter's own corners.
void PaintPanel(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption,
                int radius = -1);
// A border of the name's colour around a clear window.
void PaintFrame(Canvas& c, int x, int y, int w, int h, const std::string& name);
// A drop shadow inside the rectangle: a dark fringe along its bottom and right edges, clear elsewhere.
void PaintShadow(Canvas& c, int x, int y, int w, int h);
// An input field: a dark well with a light rim.
void PaintField(Canvas& c, int x, int y, int w, int h);
// The caption alone, outlined, on a clear ground.
void PaintGlyph(Canvas& c, int x, int y, int w, int h, const std::string& caption);
void PaintButton(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption, int state);
void PaintSign(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption);
void PaintFelt(Canvas& c, int x, int y, int w, int h, const std::string& caption);
// Frame index 0-53 a card face (CardImageIndex order), 54 the back.
void PaintCard(Canvas& c, int x, int y, int w, int h, int index);
// Frames 0-9 the digits, then "+", "-" (or ":" when the strip has eleven frames); a numeral given
// (a number written in characters) in place of the frame's digit, as large as the frame holds it.
void PaintDigit(Canvas& c, int x, int y, int w, int h, const std::string& name, int frame, int frames,
                const std::string& numeral = {});
void PaintBar(Canvas& c, int x, int y, int w, int h, const std::string& name);
// One frame of an animation: a ring whose bright arc turns with the frame.
void PaintAnimation(Canvas& c, int x, int y, int w, int h, const std::string& name, const std::string& caption,
                    int frame, int frames);
// One frame of a blast: tongues of fire rising from the bottom edge, clear above their tips, that
// flicker with the frame.
void PaintBlast(Canvas& c, int x, int y, int w, int h, const std::string& name, int frame, int frames);
// Avatar layers, all of one size so that they stack: kind 0 face, 1 front hair, 2 back hair, 3 body,
// 4 decoration; variant picks the colours.
void PaintAvatarLayer(Canvas& c, int kind, int variant);

}  // namespace morvek::standin
