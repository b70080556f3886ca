/*
 * Parses Windows cursor files into 32-bit ARGB pictures and keeps them in a mutex-guarded,
 * process-wide registry keyed by numeric handles. ReadCursorFile walks the directory, decodes each
 * uncompressed DIB entry with bounds checks, and keeps the one closest to 32 by 32. LoadCursorFile
 * adds file reading and logging, then registers the result. Images live in the registry's loaded
 * map; once InstallCursor binds one to a cursor id, the install table decides when it is freed.
 * ResolveCursor maps ids to a system shape plus an optional installed handle.
 */
#include "platform/Cursors.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/Paths.h"

namespace morvek::platform {
namespace {

constexpr int32_t kMaxCursorSide = 256;
constexpr size_t kDirectoryEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    // Compares count with the bytes left instead of adding offset and count, so a huge offset or
    // count cannot wrap the sum.
    bool Has(size_t offset, size_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    uint8_t U8(size_t offset) const { return static_cast<uint8_t>(bytes_[offset]); }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(U8(offset) | U8(offset + 1) << 8); }
    uint32_t U32(size_t offset) const {
        return static_cast<uint32_t>(U16(offset)) | static_cast<uint32_t>(U16(offset + 2)) << 16;
    }

private:
    std::string_view bytes_;
};

struct Entry {
    int32_t Width;
    int32_t Height;
    int32_t HotX;
    int32_t HotY;
    uint32_t Size;
    uint32_t Offset;
};

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Each row is padded to a multiple of four bytes. Example: width 20 at 24 bits is 480 bits, and
// (480 + 31) / 32 * 4 = 60 bytes.
size_t RowBytes(int32_t width, int32_t bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// Decodes one DIB entry, reading only inside [Offset, Offset + Size).
bool DecodeEntry(const ByteReader& file, const Entry& entry, CursorImage& out, std::string* error) {
    // Offset and Size come straight from the directory, so the whole span must lie in the file
    // before base and end are used.
    if (!file.Has(entry.Offset, entry.Size)) return Fail(error, "cursor image lies outside the file");
    const size_t base = entry.Offset;
    const size_t end = base + entry.Size;
    // Each later read is first checked against this span, so a picture takes no bytes from outside
    // its own entry.
    auto inside = [&](size_t offset, size_t count) { return offset >= base && offset <= end && count <= end - offset; };
    if (!inside(base, kInfoHeaderSize)) return Fail(error, "cursor image header is cut short");
    const uint32_t headerSize = file.U32(base);
    if (headerSize < kInfoHeaderSize || !inside(base, headerSize))
        return Fail(error, "cursor image header size is wrong");
    const auto width = static_cast<int32_t>(file.U32(base + 4));
    // The header height covers the colour rows and the AND mask together, so it is twice the
    // picture's height: 64 means 32 rows.
    const auto doubledHeight = static_cast<int32_t>(file.U32(base + 8));
    const uint16_t bits = file.U16(base + 14);
    const uint32_t compression = file.U32(base + 16);
    const uint32_t coloursUsed = file.U32(base + 32);
    // A doubled height of 1 halves to 0, hence the separate zero check.
    if (width <= 0 || width > kMaxCursorSide || doubledHeight <= 0 || doubledHeight / 2 > kMaxCursorSide ||
        doubledHeight / 2 == 0)
        return Fail(error, "cursor image size is out of range");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "cursor image has an unsupported pixel depth");
    if (compression != 0) return Fail(error, "cursor image is compressed");
    const int32_t height = doubledHeight / 2;

    size_t paletteCount = 0;
    if (bits <= 8) {
        const size_t full = size_t{1} << bits;
        // A zero colour count means the full palette for the depth, for example 16 entries at 4
        // bits.
        paletteCount = coloursUsed == 0 ? full : coloursUsed;
        if (paletteCount > full) return Fail(error, "cursor palette is larger than its depth allows");
    }
    // The palette, colour bits and mask follow the header in that order; each is checked before
    // the next offset is derived from it.
    const size_t paletteOffset = base + headerSize;
    if (!inside(paletteOffset, paletteCount * 4)) return Fail(error, "cursor palette is cut short");
    const size_t colourOffset = paletteOffset + paletteCount * 4;
    const size_t colourRow = RowBytes(width, bits);
    const size_t maskRow = RowBytes(width, 1);
    if (!inside(colourOffset, colourRow * height)) return Fail(error, "cursor colour bits are cut short");
    const size_t maskOffset = colourOffset + colourRow * height;
    if (!inside(maskOffset, maskRow * height)) return Fail(error, "cursor mask is cut short");

    out.Width = width;
    out.Height = height;
    out.HotX = entry.HotX;
    out.HotY = entry.HotY;
    out.Pixels.assign(static_cast<size_t>(width) * height, 0);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        const size_t row = colourOffset + colourRow * (height - 1 - y);
        const size_t mask = maskOffset + maskRow * (height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            uint32_t alpha = 0xFF;
            if (bits <= 8) {
                const size_t bitIndex = static_cast<size_t>(x) * bits;
                const uint8_t byte = file.U8(row + bitIndex / 8);
                // Pixels are packed high bits first. Example at 4 bits: x = 3 gives bitIndex 12,
                // byte 1 and shift 8 - 4 - 4 = 0, which selects the low nibble.
                const uint32_t index = (byte >> (8 - bits - bitIndex % 8)) & ((1u << bits) - 1);
                if (index < paletteCount) rgb = file.U32(paletteOffset + index * 4) & 0xFFFFFF;
            } else if (bits == 16) {
                const uint16_t v = file.U16(row + static_cast<size_t>(x) * 2);
                const uint32_t r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31, b = (v & 31) * 255 / 31;
                rgb = r << 16 | g << 8 | b;
            } else if (bits == 24) {
                const size_t p = row + static_cast<size_t>(x) * 3;
                rgb = file.U8(p) | file.U8(p + 1) << 8 | file.U8(p + 2) << 16;
            } else {
                const uint32_t v = file.U32(row + static_cast<size_t>(x) * 4);
                rgb = v & 0xFFFFFF;
                alpha = v >> 24;
                anyAlpha = anyAlpha || alpha != 0;
            }
            // A set mask bit marks a transparent pixel; mask rows are packed high bit first, like
            // the colour rows.
            const bool transparent = (file.U8(mask + static_cast<size_t>(x) / 8) >> (7 - x % 8)) & 1;
            if (bits != 32 && transparent) alpha = 0;
            out.Pixels[static_cast<size_t>(y) * width + x] = alpha << 24 | rgb;
        }
    }
    // Example: a 32-bit image whose alpha bytes are all zero would otherwise come out fully
    // transparent.
    if (bits == 32 && !anyAlpha) {
        // A 32-bit picture without alpha is shaped by its mask, as a lower depth is.
        for (int32_t y = 0; y < height; ++y) {
            const size_t mask = maskOffset + maskRow * (height - 1 - y);
            for (int32_t x = 0; x < width; ++x) {
                const bool transparent = (file.U8(mask + static_cast<size_t>(x) / 8) >> (7 - x % 8)) & 1;
                uint32_t& pixel = out.Pixels[static_cast<size_t>(y) * width + x];
                pixel = (transparent ? 0u : 0xFF000000u) | (pixel & 0xFFFFFF);
            }
        }
    }
    return true;
}

struct Registry {
    std::mutex mutex;
    std::map<CursorHandle, std::unique_ptr<CursorImage>> loaded;
    std::map<int32_t, CursorHandle> installed;
    CursorHandle next = 1;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::optional<CursorImage> ReadCursorFile(std::string_view bytes, std::string* error) {
    const ByteReader file(bytes);
    if (!file.Has(0, 6)) {
        Fail(error, "cursor file is shorter than its directory header");
        return std::nullopt;
    }
    // Bytes 0-1 are a reserved zero, and bytes 2-3 give the resource type, 2 for a cursor.
    if (file.U16(0) != 0 || file.U16(2) != 2) {
        Fail(error, "not a cursor file");
        return std::nullopt;
    }
    const uint16_t count = file.U16(4);
    if (count == 0 || !file.Has(6, count * kDirectoryEntrySize)) {
        Fail(error, "cursor directory does not fit the file");
        return std::nullopt;
    }
    std::optional<CursorImage> best;
    int32_t bestDistance = 0;
    std::string lastError = "cursor file has no readable picture";
    for (uint16_t i = 0; i < count; ++i) {
        const size_t at = 6 + i * kDirectoryEntrySize;
        // A stored side of 0 means 256. Only the hot spot, size and offset are used below; the
        // picture's own header gives its real size.
        const Entry entry{file.U8(at) == 0 ? 256 : file.U8(at),
                          file.U8(at + 1) == 0 ? 256 : file.U8(at + 1),
                          file.U16(at + 4),
                          file.U16(at + 6),
                          file.U32(at + 8),
                          file.U32(at + 12)};
        CursorImage image;
        // Each failing entry overwrites lastError, so only the last failure is reported when none
        // decodes.
        if (!DecodeEntry(file, entry, image, &lastError)) continue;
        // The entry nearest 32 by 32 wins, and on a tie the earlier one stays. Example: 48x48 and
        // 16x16 are both 32 away, so whichever came first is kept.
        const int32_t distance = std::abs(image.Width - 32) + std::abs(image.Height - 32);
        if (!best || distance < bestDistance) {
            best = std::move(image);
            bestDistance = distance;
        }
    }
    if (!best) Fail(error, lastError.c_str());
    return best;
}

CursorHandle LoadCursorFile(std::string_view path) {
    std::string bytes;
    const std::string resolved = Paths::Resolve(path);
    const FileRead read = ReadFileContents(resolved, bytes);
    // A missing file yields 0 silently; a read or parse failure also yields 0 but is written to
    // the debug output.
    if (read == FileRead::Missing) return 0;
    if (read == FileRead::Failed) {
        DebugOutput("Cursor file " + std::string(path) + " cannot be read");
        return 0;
    }
    std::string error;
    std::optional<CursorImage> image = ReadCursorFile(bytes, &error);
    if (!image) {
        DebugOutput("Cursor file " + std::string(path) + ": " + error);
        return 0;
    }
    return CreateCursorFromImage(std::move(*image));
}

CursorHandle CreateCursorFromImage(CursorImage image) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const CursorHandle handle = registry.next++;
    // The image sits behind a unique_ptr, so a pointer from CursorImageOf stays valid until its
    // entry is erased.
    registry.loaded[handle] = std::make_unique<CursorImage>(std::move(image));
    return handle;
}

void DestroyCursor(CursorHandle handle) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [id, installed] : registry.installed)
        if (installed == handle) return;  // the table owns it now
    registry.loaded.erase(handle);
}

const CursorImage* CursorImageOf(CursorHandle handle) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.loaded.find(handle);
    return found == registry.loaded.end() ? nullptr : found->second.get();
}

void InstallCursor(int32_t id, CursorHandle handle) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.installed.find(id);
    if (found != registry.installed.end()) {
        // Installing the handle an id already has changes nothing. Any other handle frees the old
        // image, even when the new one is 0 or unknown, which leaves the id empty.
        if (found->second == handle) return;
        registry.loaded.erase(found->second);
        registry.installed.erase(found);
    }
    if (handle != 0 && registry.loaded.contains(handle)) registry.installed[id] = handle;
}

CursorHandle InstalledCursor(int32_t id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.installed.find(id);
    return found == registry.installed.end() ? 0 : found->second;
}

void ClearInstalledCursors() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [id, handle] : registry.installed) registry.loaded.erase(handle);
    registry.installed.clear();
}

CursorShape ResolveCursor(int32_t id) {
    if (id == kCursorIBeam) return CursorShape{SystemCursorShape::IBeam, 0};
    if (id == kCursorHandPoint) return CursorShape{SystemCursorShape::Hand, 0};
    // A positive id without an installed cursor still gives the arrow, with handle 0; any other id
    // at or below zero gives a default CursorShape.
    if (id > 0) return CursorShape{SystemCursorShape::Arrow, InstalledCursor(id)};
    return CursorShape{};
}

}  // namespace morvek::platform
