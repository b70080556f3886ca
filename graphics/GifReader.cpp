/*
 * Decodes a GIF held in memory with giflib, which pulls the file's bytes through a read callback
 * over the stream's buffer. LoadGifIntoBmpSurface walks the records in file order: each graphics
 * control extension updates the transparent index, and the first image descriptor is size-checked,
 * read row by row with interlacing undone, and drawn onto a fresh picture the size of the logical
 * screen. Every giflib failure becomes EInvalidGraphic. The pixels are swapped into the caller's
 * surface only after everything succeeds. GifFile closes the decoder handle on every exit path.
 */
#include "graphics/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/ImageLimits.h"
#include "graphics/Q_BmpFile.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/Q_Stream.h"

namespace morvek {
namespace {

// The read cursor over the file's bytes. ReadBytes keeps position at or below size, so its
// unsigned subtraction never wraps.
struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// giflib's input callback. It copies at most the bytes that remain, so a cut file gives a short
// read, which giflib reports as an error. A negative count reads nothing.
int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(size_t(std::max(count, 0)), source->size - source->position);
    if (n > 0) std::memcpy(out, source->data + source->position, n);
    source->position += n;
    return int(n);
}

// Closes the decoder handle however the load ends, including when an exception is thrown.
struct GifFile {
    GifFileType* gif = nullptr;
    ~GifFile() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

[[noreturn]] void Raise(int error) {
    // GifErrorString can give null for a code it does not know, hence the fallback text.
    const char* text = GifErrorString(error);
    throw EInvalidGraphic(std::string("gif: ") + (text ? text : "unknown error"));
}

void Check(GifFileType* gif, int result) {
    if (result == GIF_ERROR) Raise(gif->Error);
}

// Rejects a picture before anything is allocated. For example, 20000 wide fails the side test, and
// 16384 x 8192 passes both side tests but its 2^27 pixels, multiplied in 64 bits, exceed the 2^26
// total.
void CheckSize(int width, int height) {
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide ||
        int64_t(width) * height > kMaxImagePixels)
        throw EInvalidGraphic("gif: the picture is too large");
}

// The image's rows in display order; interlaced files store them in four passes.
std::vector<GifPixelType> ReadRaster(GifFileType* gif, int width, int height) {
    std::vector<GifPixelType> raster(size_t(width) * size_t(height));
    // With zero width there is nothing to read per line, so the DGifGetLine calls are skipped.
    if (width == 0) return raster;
    // The four GIF interlace passes start at rows 0, 4, 2 and 1, with steps 8, 8, 4 and 2. For
    // example, a 5-row image arrives as rows 0, 4, 2, 1, 3, and each lands at its display row.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = gif->Image.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int step = passes == 1 ? 1 : kStep[pass];
        for (int y = passes == 1 ? 0 : kStart[pass]; y < height; y += step)
            Check(gif, DGifGetLine(gif, raster.data() + size_t(y) * width, width));
    }
    return raster;
}

// Puts the first image on the screen, clipped; transparent and unmapped indices stay 0.
void Compose(const TARGBColor32BufRef& screen, const GifImageDesc& image, const std::vector<GifPixelType>& raster,
             const ColorMapObject* map, int transparentIndex) {
    // A missing colour map gives no colours, so every index fails the range test, the pixel is
    // left at 0, and map is never dereferenced.
    const int colours = map ? map->ColorCount : 0;
    for (int y = 0; y < image.Height; ++y) {
        const int sy = image.Top + y;
        if (sy < 0 || sy >= screen.Height) continue;
        for (int x = 0; x < image.Width; ++x) {
            const int sx = image.Left + x;
            const int index = raster[size_t(y) * image.Width + x];
            // Screen clipping, the transparent index and the map's ColorCount are all checked
            // before map->Colors is indexed.
            if (sx < 0 || sx >= screen.Width || index == transparentIndex || index >= colours) continue;
            const GifColorType& c = map->Colors[index];
            SetPixel32(screen, sx, sy, MakeColor32(c.Red, c.Green, c.Blue, 255));
        }
    }
}

}  // namespace

void LoadGifIntoBmpSurface(TBmpSurface& surface, const std::string& fileName) {
    const std::unique_ptr<TGameFileReadStream> stream = OpenPictureFile(fileName);
    // The decoder reads straight from the stream's memory. The stream is held by this function
    // until decoding ends.
    GifSource source{stream->PointerAt(0), size_t(stream->Size()), 0};
    int error = 0;
    GifFile file;
    file.gif = DGifOpen(&source, ReadBytes, &error);
    // With no handle there is no gif->Error, so the failure code comes from DGifOpen's out
    // parameter.
    if (!file.gif) Raise(error);
    GifFileType* gif = file.gif;
    // The logical screen sets the picture's size. The image may be smaller or offset, and Compose
    // clips it.
    CheckSize(gif->SWidth, gif->SHeight);

    TBmpSurface picture;
    picture.SetSize(gif->SWidth, gif->SHeight);
    // The last graphics control block read before the image decides which index is transparent.
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        Check(gif, DGifGetRecordType(gif, &type));
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            Check(gif, DGifGetExtension(gif, &code, &block));
            GraphicsControlBlock control;
            // block[0] is the sub-block's byte count and the data follows it, which is how
            // DGifExtensionToGCB takes them. The loop below then drains the remaining sub-blocks
            // until giflib returns null, so the next record type is read from the right place.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
            while (block) Check(gif, DGifGetExtensionNext(gif, &block));
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            Check(gif, DGifGetImageDesc(gif));
            const GifImageDesc image = gif->Image;
            CheckSize(image.Width, image.Height);  // before the raster is allocated
            const std::vector<GifPixelType> raster = ReadRaster(gif, image.Width, image.Height);
            // A local colour map takes precedence over the global one.
            Compose(picture.GetBufRef(), image, raster, image.ColorMap ? image.ColorMap : gif->SColorMap,
                    transparentIndex);
            break;  // the first image is the picture
        }
    }
    // Reached only after every check and read has passed. On any throw above, the caller's surface
    // keeps its old pixels.
    surface.SwapPixels(picture);
}

}  // namespace morvek
