#include "graphics/Q_PngOfPkg.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/Exception.h"
#include "graphics/ImageLimits.h"
#include "graphics/Q_BmpFile.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/Q_Stream.h"
#include "platform/Paths.h"

namespace morvek {
namespace {

// What libpng's callbacks share with the reader: the bytes, and the last error text.
struct PngContext {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
    std::vector<uint8_t>* output = nullptr;
    char error[256] = "";
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (count > context->size - context->position) png_error(png, "Read Error: the file ends too early");
    std::memcpy(out, context->data + context->position, count);
    context->position += count;
}

// libpng allocates a chunk's stated length before it reads the chunk: a few bytes stating gigabytes
// would take that much memory before the file is found too short. True when every chunk before the
// image data fits in the file (what follows the image data is read only after it).
bool HeaderChunksFit(const uint8_t* data, size_t size) {
    constexpr size_t kSignature = 8, kFrame = 12;  // length, type, checksum
    for (size_t at = kSignature; size - at >= kFrame;) {
        const size_t length =
            size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - kFrame) return false;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) return true;
        at += kFrame + length;
    }
    return true;
}

void WriteBytes(png_structp png, png_bytep bytes, size_t count) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    context->output->insert(context->output->end(), bytes, bytes + count);
}

void Flush(png_structp) {}

void Fail(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->error, sizeof context->error, "%s", message);
    png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) {}

// libpng reports errors by longjmp to these frames, which hold no object with a destructor.
bool ReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    return true;
}

// To 8-bit BGRA: palettes and small greys expanded, grey widened, 16 bits cut to their high byte.
bool SetUpBgra(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_strip_16(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool WritePng(png_structp png, png_infop info, uint32_t width, uint32_t height, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

[[noreturn]] void Raise(const PngContext& context) { throw EInvalidGraphic(context.error); }

// How a picture without an alpha channel marks transparency.
enum class Keying { TopLeft, Key, Alpha };

// The transparency of the file as stored, classified before any conversion.
Keying Classify(png_structp png, png_infop info, TARGBColor32& key) {
    const int colorType = png_get_color_type(png, info);
    if (colorType & PNG_COLOR_MASK_ALPHA) return Keying::Alpha;
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (!png_get_tRNS(png, info, &alphas, &count, &colour)) return Keying::TopLeft;
    const int depth = png_get_bit_depth(png, info);
    // A sample as the conversion to 8 bits leaves it: the high byte of 16, small greys scaled.
    const auto eight = [depth](uint32_t sample) {
        return depth == 16 ? sample >> 8 : depth < 8 ? sample * 255 / ((1u << depth) - 1) : sample;
    };
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        const uint32_t g = eight(colour->gray) & 0xFF;
        key = g << 16 | g << 8 | g;
        return Keying::Key;
    }
    if (colorType == PNG_COLOR_TYPE_RGB) {
        key = (eight(colour->red) & 0xFF) << 16 | (eight(colour->green) & 0xFF) << 8 | (eight(colour->blue) & 0xFF);
        return Keying::Key;
    }
    // A palette: only 0 and 255 with at least one 0 is a key on the first transparent entry; a value
    // in between is partial transparency, which palettes show through the top-left key.
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    int firstClear = -1;
    for (int i = 0; i < count; ++i) {
        if (alphas[i] != 0 && alphas[i] != 255) return Keying::TopLeft;
        if (alphas[i] == 0 && firstClear < 0) firstClear = i;
    }
    if (firstClear < 0 || firstClear >= entries) return Keying::TopLeft;
    key = uint32_t(palette[firstClear].red) << 16 | uint32_t(palette[firstClear].green) << 8 | palette[firstClear].blue;
    return Keying::Key;
}

void DecodePng(const uint8_t* data, size_t size, bool transparent, TBmpSurface& picture) {
    if (size >= 8 && !HeaderChunksFit(data, size)) throw EInvalidGraphic("png: a chunk runs past the end of the file");
    PngContext context{data, size};
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, Fail, Warn);
    if (reader.png) reader.info = png_create_info_struct(reader.png);
    if (!reader.info) throw EInvalidGraphic("png: out of memory");
    png_set_read_fn(reader.png, &context, ReadBytes);
    png_set_user_limits(reader.png, kMaxImageSide, kMaxImageSide);
    if (!ReadHeader(reader.png, reader.info)) Raise(context);
    const uint32_t width = png_get_image_width(reader.png, reader.info);
    const uint32_t height = png_get_image_height(reader.png, reader.info);
    if (int64_t(width) * height > kMaxImagePixels) throw EInvalidGraphic("png: the picture is too large");
    TARGBColor32 key = 0;
    const Keying keying = Classify(reader.png, reader.info, key);
    if (!SetUpBgra(reader.png, reader.info)) Raise(context);
    if (png_get_rowbytes(reader.png, reader.info) != size_t(width) * 4)
        throw EInvalidGraphic("png: unexpected row format");

    picture.SetSize(int32_t(width), int32_t(height));
    const TARGBColor32BufRef view = picture.GetBufRef();
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = view.Bits + ptrdiff_t(y) * view.Pitch;
    if (!ReadRows(reader.png, rows.data())) Raise(context);

    if (!transparent)
        ApplyAlphaRule(view, false);
    else if (keying == Keying::Key)
        ApplyColorKey(view, key);
    else if (keying == Keying::TopLeft)
        ApplyAlphaRule(view, true);
}

// Writes the bytes to a new file beside the target and renames it over the target: a failure leaves
// the old file as it was.
void ReplaceFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    const std::string path = platform::Paths::Resolve(fileName);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw Exception("cannot create \"" + fileName + "\": " + std::strerror(errno));
    int error = fchmod(fd, 0644) == 0 ? 0 : errno;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return;
    unlink(temporary.c_str());
    throw Exception("cannot write \"" + fileName + "\": " + std::strerror(error));
}

}  // namespace

void LoadPngIntoBmpSurface(TBmpSurface& surface, const std::string& fileName, bool transparent) {
    const std::unique_ptr<TGameFileReadStream> stream = OpenPictureFile(fileName);
    TBmpSurface picture;
    DecodePng(stream->PointerAt(0), size_t(stream->Size()), transparent, picture);
    surface.SwapPixels(picture);
}

void SavePngFromBmpSurface(TAbstractPixelsSurface& surface, const std::string& fileName) {
    const TARGBColor32BufRef view = surface.GetBufRef();
    std::vector<uint8_t> bytes;
    PngContext context;
    context.output = &bytes;
    PngWriter writer;
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, Fail, Warn);
    if (writer.png) writer.info = png_create_info_struct(writer.png);
    if (!writer.info) throw EInvalidGraphic("png: out of memory");
    png_set_write_fn(writer.png, &context, WriteBytes, Flush);
    std::vector<png_bytep> rows(size_t(std::max(view.Height, 0)));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = view.Bits + ptrdiff_t(y) * view.Pitch;
    if (!WritePng(writer.png, writer.info, uint32_t(view.Width), uint32_t(view.Height), rows.data())) Raise(context);
    ReplaceFile(fileName, bytes);
}

}  // namespace morvek
