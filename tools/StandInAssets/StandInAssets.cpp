/*
 * Paints the loose control pictures and cursors pixel by pixel and writes them, with the message
 * box's description, below a folder. Each control picture is a function from (frame, x, y) to an
 * ARGB value. Strip lays the frames side by side in one row, turns every pixel into RGBA bytes and
 * encodes a PNG. The cursors are built as whole pixel arrays and encoded by Cursor.
 * WriteStandInAssets is the one entry point, and Write stores each result after creating its
 * folders.
 */
#include "tools/StandInAssets/StandInAssets.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tools/ImageEncoders.h"

namespace morvek {
namespace {

// Colours are ARGB with alpha in the top byte; kClear has alpha 0, so any pixel left at it is
// fully transparent.
constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kClear = 0x00000000;

// Missing parent folders are created first and an existing file is truncated; a failed open or
// write leaves the stream bad and throws std::runtime_error naming the path.
void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// An arrow whose tip is at (1, 2): white inside, black outline, clear around it.
std::vector<uint32_t> Arrow(int side) {
    std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, kClear);
    for (int y = 2; y < side; ++y) {
        // From y = 2 each row grows one pixel for every 1.5 rows: y = 2 gives 1, y = 5 gives 3, y
        // = 19 gives 12, so the tip is the single pixel (1, 2).
        const int width = (y - 2) * 2 / 3 + 1;
        // The side bound keeps a wide row from spilling into the next row of the buffer.
        for (int x = 1; x < 1 + width && x < side; ++x) {
            // The first and last pixel of each row and the whole bottom row form the black
            // outline.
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
            // For side 32: finger 10, so the finger covers columns 8-12 over rows 0-15 and the
            // palm columns 6-27 over rows 16-29.
            const bool inFinger = x >= finger - 2 && x <= finger + 2 && y < side / 2;
            const bool inPalm = x >= finger - 4 && x < side - 4 && y >= side / 2 && y < side - 2;
            if (!inFinger && !inPalm) continue;
            // The outline takes the column bounds of finger and palm, the top and bottom rows, and
            // the palm's top row right of the finger, where the finger does not cover it.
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
    // For side 32 the head is a disc of radius 8 centred at (16, 8), so its top touches row 0,
    // where the hotspot goes.
    const int radius = side / 4;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int dx = x - centre, dy = y - radius;
            const bool head = dx * dx + dy * dy <= radius * radius;
            // The stem starts below the head (y > 2 × radius) and ends three rows above the
            // bottom, where the foot, two rows as wide as the head, begins.
            const bool stem = x >= centre - 1 && x <= centre + 1 && y > 2 * radius && y < side - 3;
            const bool foot = y >= side - 3 && y < side - 1 && x >= centre - radius && x <= centre + radius;
            if (head)
                pixels[static_cast<size_t>(y) * side + x] =
                    dx * dx + dy * dy >= (radius - 1) * (radius - 1) ? kInk : 0xFF808080;
            if (stem || foot) pixels[static_cast<size_t>(y) * side + x] = kInk;
        }
    return pixels;
}

// A picture of frames side by side, each drawn by paint(frame, x, y) -> ARGB.
template <typename Paint>
std::string Strip(int frames, int width, int height, Paint paint) {
    PngSpec spec;
    // Frame f's column x sits at f × width + x in the strip.
    spec.Width = frames * width;
    spec.Height = height;
    spec.ColorType = 6;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < spec.Width; ++x) {
            // The strip column is split back into frame and local column: with width 64, column
            // 130 is frame 2, x 2.
            const uint32_t pixel = paint(x / width, x % width, y);
            // Each pixel goes out as red, green, blue, alpha, row by row, the byte order PNG
            // colour type 6 expects.
            spec.Rows.insert(spec.Rows.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                               static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 24)});
        }
    return EncodePng(spec);
}

// Normal, hovered, pressed, disabled: a framed face whose shade tells the state; pressed is shifted
// down by one pixel.
uint32_t ButtonPixel(int state, int x, int y) {
    static constexpr uint32_t kFaces[4] = {0xFF3C78C8, 0xFF5A96E6, 0xFF2850A0, 0xFF909090};
    const int w = kStandInButtonWidth, h = kStandInButtonHeight;
    // A one-pixel border, grey only for the disabled state 3; state must be 0-3 to index kFaces.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return state == 3 ? 0xFF606060 : kInk;
    // The white highlight covers rows 1 to top: one row normally, two when pressed, which pushes
    // the face down a pixel.
    const int top = state == 2 ? 2 : 1;
    return y <= top ? kPaper : kFaces[state];
}

// A bar that fills from green on the left to yellow on the right.
uint32_t BarPixel(int, int x, int y) {
    if (y == 0 || y == kStandInBarHeight - 1) return 0xFF205020;
    // Red rises with x while green stays fixed and blue is zero: x = 0 gives 0x40, x = 99 gives
    // 0x40 + 174 = 0xEE.
    return 0xFF000000 | static_cast<uint32_t>(0x40 + x * 0xB0 / kStandInBarWidth) << 16 | 0xC000;
}

// Seven-segment digits (frames 0-9), then plus and minus, gold on clear.
uint32_t DigitPixel(int frame, int x, int y) {
    // Segments a b c d e f g as bits 0-6.
    static constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    // For 12 × 16: mid 8; side segments in columns 1-2 and 9-10, horizontal ones across columns
    // 2-9; the upper half is rows 1-8, the lower rows 8-14, sharing row 8.
    const int w = kStandInDigitWidth, h = kStandInDigitHeight, mid = h / 2;
    const bool left = x >= 1 && x <= 2, right = x >= w - 3 && x <= w - 2, across = x >= 2 && x <= w - 3;
    const bool upper = y >= 1 && y <= mid, lower = y >= mid && y <= h - 2;
    bool lit = false;
    if (frame < 10) {
        const uint8_t s = kSegments[frame];
        // Top segment rows 1-2, bottom rows 13-14, middle rows 7-8, each lit only when its bit is
        // set in the frame's mask.
        lit = ((s & 0x01) && across && y >= 1 && y <= 2) || ((s & 0x02) && right && upper) ||
              ((s & 0x04) && right && lower) || ((s & 0x08) && across && y >= h - 3 && y <= h - 2) ||
              ((s & 0x10) && left && lower) || ((s & 0x20) && left && upper) ||
              ((s & 0x40) && across && y >= mid - 1 && y <= mid);
    } else {
        // Frames 10 and 11 share the middle bar; only 10 adds the stem (columns 5-6, rows 3-12)
        // that makes a plus. A ten-frame strip never reaches this branch.
        const bool bar = across && y >= mid - 1 && y <= mid;
        const bool stem = x >= w / 2 - 1 && x <= w / 2 && y >= 3 && y <= h - 4;
        lit = bar || (frame == 10 && stem);
    }
    return lit ? 0xFFFFD040 : kClear;
}

// A dark blue panel with a light rim, its corners cut round (clear outside the arc).
uint32_t MessageBackPixel(int, int x, int y) {
    const int w = kStandInMessageBoxWidth, h = kStandInMessageBoxHeight, r = kStandInMessageBoxCorner;
    // Each pixel is measured against the nearest point of the inner rectangle [r, w - 1 - r] × [r,
    // h - 1 - r]; inside it the distance is zero.
    const int cx = x < r ? r : (x >= w - r ? w - 1 - r : x);
    const int cy = y < r ? r : (y >= h - r ? h - 1 - r : y);
    const int dx = x - cx, dy = y - cy;
    // Farther than r from that point is clear, which rounds the corners: (0, 0) is 6 across and 6
    // down, 72 > 36, so clear, while (0, 40) is exactly 6 from (6, 40) and stays.
    if (dx * dx + dy * dy > r * r) return kClear;
    // The outer border and the last ring of each corner arc form the rim.
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || dx * dx + dy * dy > (r - 1) * (r - 1)) return 0xFFA0C0E0;
    return 0xFF1C2C50;
}

uint32_t EditBackPixel(int, int x, int y) {
    // Opaque everywhere, matching transparent="0" for EditBG in the description.
    if (x == 0 || y == 0 || x == kStandInEditBackWidth - 1 || y == kStandInEditBackHeight - 1) return 0xFF6080A0;
    return 0xFF000000;
}

// The message box's buttons: each kind its own hue, each state its own shade.
template <uint32_t Hue>
uint32_t MessageButtonPixel(int state, int x, int y) {
    const int w = kStandInMessageButtonWidth, h = kStandInMessageButtonHeight;
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return state == 3 ? 0xFF606060 : kInk;
    if (state == 3) return 0xFF909090;
    static constexpr uint32_t kShade[3] = {0x00, 0x30, 0x60};
    // States 0-2 add 0, 0x30 or 0x60 to every channel, clamped at 0xFF: a channel of 0xE0 when
    // pressed gives 0x140, clamped to 0xFF.
    const uint32_t shade = kShade[state];
    const uint32_t red = std::min<uint32_t>(0xFF, ((Hue >> 16) & 0xFF) + shade);
    const uint32_t green = std::min<uint32_t>(0xFF, ((Hue >> 8) & 0xFF) + shade);
    const uint32_t blue = std::min<uint32_t>(0xFF, (Hue & 0xFF) + shade);
    return 0xFF000000 | red << 16 | green << 8 | blue;
}

// Its file names must match the paths WriteStandInAssets writes, and each clip's 1 × 4 layout
// matches its four-frame button strip.
constexpr char kMessageBoxXmlText[] =
    "<MessageBox>\n"
    "<surfacelist>\n"
    "<surface name=\"MessageBG\" filename=\"pic/MessageBox/MessageBG.png\" transparent=\"1\"/>\n"
    "<surface name=\"EditBG\" filename=\"pic/MessageBox/EditBG.png\" transparent=\"0\"/>\n"
    "<surface name=\"BtnOkPic\" filename=\"pic/MessageBox/BtnOk.png\" transparent=\"1\"/>\n"
    "<surface name=\"BtnInvitePic\" filename=\"pic/MessageBox/BtnInvite.png\" transparent=\"1\"/>\n"
    "<surface name=\"BtnCancelPic\" filename=\"pic/MessageBox/BtnCancel.png\" transparent=\"1\"/>\n"
    "</surfacelist>\n"
    "<bitmapcliplist>\n"
    "<clip name=\"BtnOk\" surface=\"BtnOkPic\" rows=\"1\" cols=\"4\"/>\n"
    "<clip name=\"BtnInvite\" surface=\"BtnInvitePic\" rows=\"1\" cols=\"4\"/>\n"
    "<clip name=\"BtnCancel\" surface=\"BtnCancelPic\" rows=\"1\" cols=\"4\"/>\n"
    "</bitmapcliplist>\n"
    "</MessageBox>\n";

// A 20 x 20 scroll part in a state's shade: the arrows point up and down (the bar's own
// orientation turns nothing), the thumb is a raised block, the track a groove.
uint32_t ScrollShade(int state) {
    static constexpr uint32_t kShades[4] = {0xFF6080A0, 0xFF80A0C0, 0xFF405870, 0xFF909090};
    return kShades[state];
}

uint32_t ScrollTrackPixel(int state, int x, int) {
    const int s = kStandInScrollPart;
    // The two outer columns are the groove's dark walls; y is ignored, so every row is the same.
    return x == 0 || x == s - 1 ? 0xFF303840 : (ScrollShade(state) & 0xFF7F7F7F) | 0xFF000000;
}

uint32_t ScrollButtonPixel(int frame, int x, int y) {
    // Frame is state × 3 + part, the clip's layout: frame 7 is state 2, part 1.
    const int state = frame / 3, part = frame % 3, s = kStandInScrollPart;
    if (x == 0 || y == 0 || x == s - 1 || y == s - 1) return state == 3 ? 0xFF606060 : kInk;
    if (part == 2) return y <= 2 ? kPaper : ScrollShade(state);
    // A triangle: its tip at the top for the decrement arrow, at the bottom for the increment one.
    const int row = part == 0 ? y - 4 : s - 5 - y;
    // Row r spans columns s/2 - 1 - r/2 to s/2 + r/2, for rows 0-9: row 0 is columns 9-10, row 9
    // columns 5-14.
    const bool inArrow = row >= 0 && row < s / 2 && x >= s / 2 - 1 - row / 2 && x <= s / 2 + row / 2;
    return inArrow ? kPaper : ScrollShade(state);
}

// Dark corners, lighter edges and a light centre, each piece framed where it meets the outside.
uint32_t BoxPixel(int piece, int x, int y) {
    // Pieces run row by row, piece = row × 3 + col, so 0, 2, 6 and 8 are corners and 4 the centre.
    const int col = piece % 3, row = piece / 3, s = kStandInBoxPiece;
    // Only sides that face outside the assembled box get the dark line, so tiled pieces show no
    // inner seams.
    const bool outer =
        (col == 0 && x == 0) || (col == 2 && x == s - 1) || (row == 0 && y == 0) || (row == 2 && y == s - 1);
    if (outer) return 0xFF202830;
    // Centre and edges have alpha below 0xFF and are partly see-through; corners are opaque.
    if (piece == 4) return 0xE0F0E8D0;
    return col == 1 || row == 1 ? 0xF0C8B890 : 0xFF987850;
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
    // The software cursor is built directly as a 20 × 20 PNG, its bytes in the same order as in
    // Strip.
    arrow.Width = arrow.Height = 20;
    arrow.ColorType = 6;
    for (const uint32_t pixel : Arrow(20)) {
        arrow.Rows.push_back(static_cast<uint8_t>(pixel >> 16));
        arrow.Rows.push_back(static_cast<uint8_t>(pixel >> 8));
        arrow.Rows.push_back(static_cast<uint8_t>(pixel));
        arrow.Rows.push_back(static_cast<uint8_t>(pixel >> 24));
    }
    Write(root / "Cursor.PNG", EncodePng(arrow));
    // Each hotspot sits where its drawing points: the fingertip at (side / 3, 0) and the
    // microphone head's top at (side / 2, 0).
    Write(root / "pic" / "hand.cur", Cursor(Hand(kCursorSide), kCursorSide, kCursorSide / 3, 0));
    Write(root / "pic" / "Huatong.cur", Cursor(Microphone(kCursorSide), kCursorSide, kCursorSide / 2, 0));

    Write(root / kStandInButtonStrip, Strip(4, kStandInButtonWidth, kStandInButtonHeight, ButtonPixel));
    Write(root / kStandInProgressBar, Strip(1, kStandInBarWidth, kStandInBarHeight, BarPixel));
    // Both digit strips use one painter; the twelve-frame strip adds plus and minus, the ten-frame
    // one stops at 9.
    Write(root / kStandInNumberDigits, Strip(12, kStandInDigitWidth, kStandInDigitHeight, DigitPixel));
    Write(root / kStandInCountDownDigits, Strip(10, kStandInDigitWidth, kStandInDigitHeight, DigitPixel));
    Write(root / kStandInScrollTrack, Strip(4, kStandInScrollPart, kStandInScrollPart, ScrollTrackPixel));
    // Twelve frames: three parts for each of the four states.
    Write(root / kStandInScrollButtons, Strip(12, kStandInScrollPart, kStandInScrollPart, ScrollButtonPixel));
    Write(root / kStandInGrid9Box, Strip(9, kStandInBoxPiece, kStandInBoxPiece, BoxPixel));

    Write(root / "pic" / "MessageBox" / "MessageBG.png",
          Strip(1, kStandInMessageBoxWidth, kStandInMessageBoxHeight, MessageBackPixel));
    Write(root / "pic" / "MessageBox" / "EditBG.png",
          Strip(1, kStandInEditBackWidth, kStandInEditBackHeight, EditBackPixel));
    const int bw = kStandInMessageButtonWidth, bh = kStandInMessageButtonHeight;
    // The template argument is each button's base hue, so the three strips differ only in colour.
    Write(root / "pic" / "MessageBox" / "BtnOk.png", Strip(4, bw, bh, MessageButtonPixel<0x2E7D32>));
    Write(root / "pic" / "MessageBox" / "BtnInvite.png", Strip(4, bw, bh, MessageButtonPixel<0x8E5A12>));
    Write(root / "pic" / "MessageBox" / "BtnCancel.png", Strip(4, bw, bh, MessageButtonPixel<0x8E2424>));
    Write(root / kStandInMessageBoxXml, kMessageBoxXmlText);
}

}  // namespace morvek
