#include "foundation/Q_Types.h"

#include "platform/SystemInfo.h"

namespace morvek {

// Built at compile time, so that it is ready before any other initialisation runs.
constinit const std::array<uint8_t, kClampTableSize> kClampTable = [] {
    std::array<uint8_t, kClampTableSize> table{};
    for (size_t i = kClampTableBias + 256; i < kClampTableSize; ++i) table[i] = 255;
    for (size_t i = 0; i < 256; ++i) table[kClampTableBias + i] = static_cast<uint8_t>(i);
    return table;
}();

TARGBColor32 ColorToColor32(TColor color) {
    const uint32_t bgr = color < 0 ? platform::SystemInfo::SystemColor(color & 0xFF) : static_cast<uint32_t>(color);
    return MakeColor32(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, 0xFF);
}

namespace {

enum OutCode : unsigned { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8, kHorizontal = kLeft | kRight };

unsigned HorizontalCode(int32_t x, int32_t left, int32_t lastX) { return x < left ? kLeft : (x > lastX ? kRight : 0u); }

unsigned VerticalCode(int32_t y, int32_t top, int32_t lastY) { return y < top ? kAbove : (y > lastY ? kBelow : 0u); }

// u + (newV - v) * (ou - u) / (ov - v), truncated toward zero as MulDiv64 does. The ends may lie
// anywhere in the 32-bit range, so the differences and their product are formed wider; newV lies
// between v and ov, so the result lies between u and ou.
int32_t Interpolate(int32_t u, int32_t v, int32_t ou, int32_t ov, int32_t newV) {
    const int64_t span = int64_t{ov} - v;
    if (span == 0) return u;
    return static_cast<int32_t>(u + static_cast<int64_t>(__int128{int64_t{newV} - v} * (int64_t{ou} - u) / span));
}

// Moves end point (x, y) onto the row of its vertical bit, along the line to (ox, oy).
void MoveToRow(unsigned code, int32_t& x, int32_t& y, int32_t ox, int32_t oy, int32_t top, int32_t lastY) {
    const int32_t newY = (code & kBelow) ? lastY : top;
    x = Interpolate(x, y, ox, oy, newY);
    y = newY;
}

void MoveToColumn(unsigned code, int32_t& x, int32_t& y, int32_t ox, int32_t oy, int32_t left, int32_t lastX) {
    const int32_t newX = (code & kLeft) ? left : lastX;
    y = Interpolate(y, x, oy, ox, newX);
    x = newX;
}

}  // namespace

bool ClipLine(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t left, int32_t top, int32_t right,
              int32_t bottom) {
    const int32_t lastX = right - 1;
    const int32_t lastY = bottom - 1;
    unsigned code1 = HorizontalCode(x1, left, lastX) | VerticalCode(y1, top, lastY);
    unsigned code2 = HorizontalCode(x2, left, lastX) | VerticalCode(y2, top, lastY);
    if ((code1 | code2) == 0) return true;
    if (code1 & code2) return false;

    if (code1 & ~kHorizontal) {
        MoveToRow(code1, x1, y1, x2, y2, top, lastY);
        code1 = HorizontalCode(x1, left, lastX);
    }
    if (code2 & ~kHorizontal) {
        MoveToRow(code2, x2, y2, x1, y1, top, lastY);
        code2 = HorizontalCode(x2, left, lastX);
    }
    if (code1 & code2) return false;
    if (code1) MoveToColumn(code1, x1, y1, x2, y2, left, lastX);
    if (code2) MoveToColumn(code2, x2, y2, x1, y1, left, lastX);
    return true;
}

void SubBufClipped(const TPixelsBufRef& view, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   TPixelsBufRef& out) {
    out.BitCount = view.BitCount;
    out.PixelFormat = view.PixelFormat;
    if (!ClipRect(view.Width, view.Height, left, top, right, bottom)) {
        out.Bits = nullptr;
        out.Pitch = out.Width = out.Height = 0;
        out.Palette.reset();
        return;
    }
    out.Bits = PixelAddr(view, left, top);
    out.Pitch = view.Pitch;
    out.Width = right - left;
    out.Height = bottom - top;
    out.Palette = view.Palette;
}

TFileMappingHandle CreateFileMappingView(int fileHandle, void*& view, bool writable, size_t size,
                                         const std::string& name) {
    TFileMappingHandle mapping = fileHandle == kPagingFile ? platform::SharedMemory::Create(name, size, writable)
                                 : name.empty()            ? platform::SharedMemory::MapFile(fileHandle, size, writable)
                                                           : nullptr;
    view = mapping ? mapping->Data() : nullptr;
    return mapping;
}

void CloseFileMappingView(TFileMappingHandle& mapping, void*& view) {
    mapping.reset();
    view = nullptr;
}

}  // namespace morvek
