/*
 * Draws three small pictures pixel by pixel in memory and writes them below a folder: a 20-pixel
 * arrow as an RGBA PNG, and a 32-pixel hand and microphone as CUR cursors. Each shape function
 * returns a square grid, row by row, of 32-bit pixels with alpha in the top byte, then red, green
 * and blue. Cursor pairs a grid with its hotspot for EncodeCur, and Write creates the parent
 * folders before writing each file.
 */
#include "tools/StandInAssets.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tools/ImageEncoders.h"

namespace morvek {
namespace {

constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00000000;

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failure to open the file or to write it throws.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// An arrow whose tip is at (1, 2): white inside, black outline, clear around it.
std::vector<uint32_t> Arrow(int side) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, kClear);
    for (int y = 2; y < side; ++y) {
        // The width grows by two columns every three rows: at y 2 it is 1, at y 5 it is 3, and at
        // y 19 of a 20-pixel side it is 12.
        const int width = (y - 2) * 2 / 3 + 1;
        for (int x = 1; x < 1 + width && x < side; ++x) {
            // The loop ends at x == width, so that column is the right outline, and the last row
            // closes the shape.
            const bool edge = x == 1 || x == width || y == side - 1;
            pixels[static_cast<size_t>(y) * side + x] = edge ? kInk : kPaper;
        }
    }
    return pixels;
}

// A pointing hand: a finger from the hotspot (side / 3, 0) down into a palm.
std::vector<uint32_t> Hand(int side) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, kClear);
    const int finger = side / 3;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // For side 32, finger is 10: the finger covers x 8 to 12 over rows 0 to 15, and the
            // palm covers x 6 to 27 over rows 16 to 29.
            const bool inFinger = x >= finger - 2 && x <= finger + 2 && y < side / 2;
            const bool inPalm = x >= finger - 4 && x < side - 4 && y >= side / 2 && y < side - 2;
            if (!inFinger && !inPalm) continue;
            const bool edge = x == finger - 2 || x == finger + 2 || x == finger - 4 || x == side - 5 || y == 0 ||
                              y == side - 3 || (inPalm && y == side / 2 && x > finger + 2);
            pixels[static_cast<size_t>(y) * side + x] = edge ? kInk : kPaper;
        }
    return pixels;
}

// A microphone: a round head on a stem, the hotspot at the head's top.
std::vector<uint32_t> Microphone(int side) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, kClear);
    const int centre = side / 2;
    const int radius = side / 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int dx = x - centre, dy = y - radius;
            // The circle is centred at (side / 2, radius), so its top touches row 0, which is
            // where the hotspot lies.
            const bool head = dx * dx + dy * dy <= radius * radius;
            const bool stem = x >= centre - 1 && x <= centre + 1 && y > 2 * radius && y < side - 3;
            const bool foot = y >= side - 3 && y < side - 1 && x >= centre - radius && x <= centre + radius;
            if (head)
                pixels[static_cast<size_t>(y) * side + x] =
                    dx * dx + dy * dy >= (radius - 1) * (radius - 1) ? kInk : 0xFF808080;
            // The stem and foot are drawn after the head, so they overwrite any head pixel they
            // cover.
            if (stem || foot) pixels[static_cast<size_t>(y) * side + x] = kInk;
        }
    return pixels;
}

std::string Cursor(std::vector<uint32_t> pixels, int side, int hotX, int hotY) {
    CurSpec spec;
    spec.Width = spec.Height = side;
    spec.HotX = hotX;
    spec.HotY = hotY;
    spec.Pixels = std::move(pixels);
    return EncodeCur({spec});
}

}  // namespace

void WriteStandInAssets(const std::string& folder) {
    const std::filesystem::path root(folder);
    constexpr int kCursorSide = 32;

    PngSpec arrow;
    arrow.Width = arrow.Height = 20;
    // PNG colour type 6 is truecolour with alpha, which takes four bytes per pixel.
    arrow.ColorType = 6;
    for (const uint32_t pixel : Arrow(20)) {
        // PNG stores each pixel as R, G, B, A, so the alpha byte, which sits at the top of the
        // grid's value, is written last.
        arrow.Rows.push_back(static_cast<uint8_t>(pixel >> 16));
        arrow.Rows.push_back(static_cast<uint8_t>(pixel >> 8));
        arrow.Rows.push_back(static_cast<uint8_t>(pixel));
        arrow.Rows.push_back(static_cast<uint8_t>(pixel >> 24));
    }
    Write(root / "Cursor.PNG", EncodePng(arrow));
    Write(root / "pic" / "hand.cur", Cursor(Hand(kCursorSide), kCursorSide, kCursorSide / 3, 0));
    Write(root / "pic" / "Huatong.cur", Cursor(Microphone(kCursorSide), kCursorSide, kCursorSide / 2, 0));
}

}  // namespace morvek
