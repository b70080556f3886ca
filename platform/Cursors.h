#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvek::platform {

// A cursor picture: ARGB pixels, rows top-down, and the hotspot.
struct CursorImage {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t HotX = 0;
    int32_t HotY = 0;
    std::vector<uint32_t> Pixels;
};

// Reads the bytes of a .cur file: of its DIB entries (1, 4, 8, 16, 24 or 32 bits a pixel, with the
// AND mask) the one nearest 32 x 32, with the hotspot of its directory entry. A directory, offset,
// header, palette or picture size (at most 256) that does not fit the bytes gives nothing, and
// error (when given) says why; nothing outside the bytes is read.
std::optional<CursorImage> ReadCursorFile(std::string_view bytes, std::string* error = nullptr);

// A loaded cursor; 0 is none.
using CursorHandle = uintptr_t;

// Loads a .cur file (a path as the game's code writes it); 0 when it is missing or unreadable,
// with a debug-output line for an unreadable one.
CursorHandle LoadCursorFile(std::string_view path);
// Loading from a picture already in memory (for the tools and tests).
CursorHandle CreateCursorFromImage(CursorImage image);
// Frees a loaded cursor that was not installed; 0 or an unknown handle does nothing.
void DestroyCursor(CursorHandle handle);
// The picture of a loaded or installed cursor; null for 0 or an unknown handle.
const CursorImage* CursorImageOf(CursorHandle handle);

// The application's cursor table (the class library's Screen.Cursors): cursor ids 0 (arrow), -4
// (I-beam), -21 (hand point) and the other negatives (arrow) are the system's; a positive id shows
// the cursor installed under it, the arrow when there is none.
constexpr int32_t kCursorDefault = 0;
constexpr int32_t kCursorIBeam = -4;
constexpr int32_t kCursorHandPoint = -21;

// Takes ownership of handle under id (a positive id), freeing the cursor it replaces; 0 removes it.
void InstallCursor(int32_t id, CursorHandle handle);
CursorHandle InstalledCursor(int32_t id);
// Frees every installed cursor (program end and tests).
void ClearInstalledCursors();

enum class SystemCursorShape { Arrow, IBeam, Hand };
struct CursorShape {
    SystemCursorShape System = SystemCursorShape::Arrow;
    CursorHandle Custom = 0;  // when set it is shown instead of System
};
// What a window whose cursor is id shows.
CursorShape ResolveCursor(int32_t id);

}  // namespace morvek::platform
