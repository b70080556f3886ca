/*
 * Produces PNG, JPEG, GIF and CUR files in memory from test specs. The PNG, JPEG and GIF writers
 * hand libpng, libjpeg and giflib a callback or buffer that ends in a std::string, and library
 * errors leave as std::runtime_error. The CUR writer builds its bytes directly: a 6-byte header,
 * one 16-byte directory entry per image, then each image's info header, palette, colour rows and
 * mask rows.
 */
#include "tools/ImageEncoders.h"

// clang-format off
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <png.h>

#include <stdexcept>

namespace morvek {
namespace {

void PngAppend(png_structp png, png_bytep bytes, size_t count) {
    // The string comes back through libpng's io pointer, as set by png_set_write_fn.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), count);
}

// Output goes straight into the string, so there is nothing to flush.
void PngFlush(png_structp) {}

// libpng's error function must not return, so it throws.
[[noreturn]] void PngFail(png_structp, png_const_charp message) { throw std::runtime_error(message); }

int GifAppend(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(count));
    // Returning the full count tells giflib every byte was written.
    return count;
}

[[noreturn]] void JpegFail(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    // libjpeg's own message text becomes the exception message.
    info->err->format_message(info, text);
    throw std::runtime_error(text);
}

}  // namespace

// The test tools let libpng's and libjpeg's errors leave by exception: these writers only ever see
// the tests' own well-formed input.
std::string EncodePng(const PngSpec& spec) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, uint32_t(spec.Width), uint32_t(spec.Height), spec.BitDepth, spec.ColorType,
                 spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& c : spec.Palette) palette.push_back({c[0], c[1], c[2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_color_16 key{};
    // Gray and red share Key[0], so one key serves both grey and colour images.
    key.gray = key.red = spec.Key[0];
    key.green = spec.Key[1];
    key.blue = spec.Key[2];
    // A palette alpha table takes priority over the colour key; the key is written only when there
    // is no table.
    if (!spec.PaletteAlpha.empty())
        png_set_tRNS(png, info, spec.PaletteAlpha.data(), int(spec.PaletteAlpha.size()), nullptr);
    else if (spec.HasKey)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    // Rows are read at libpng's stride for the image's size and format. An 8-bit RGB image 10
    // pixels wide uses 30 bytes per row.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.Height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.Rows.data()) + size_t(y) * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string EncodeJpeg(const std::vector<uint32_t>& pixels, int width, int height, bool grey) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = JpegFail;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself; it is copied into the string and freed with
    // free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = grey ? 1 : 4;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    // Quality 100, and TRUE forces baseline quantisation tables.
    jpeg_set_quality(&info, 100, TRUE);
    // No chroma subsampling: every 8 x 8 block keeps its own colour.
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    // Sized for 4 bytes a pixel; a grey image uses only the first `width` bytes.
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * width + x];
            if (grey)
                row[size_t(x)] = uint8_t(p);
            else
                for (int c = 0; c < 4; ++c) row[size_t(x) * 4 + c] = uint8_t(p >> (8 * c));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return out;
}

std::string EncodeGif(const GifSpec& spec) {
    std::string out;
    int error = 0;
    // The string is passed as user data, and GifAppend writes to it.
    GifFileType* gif = EGifOpen(&out, GifAppend, &error);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    std::vector<GifColorType> colours;
    for (const auto& c : spec.Colours) colours.push_back({c[0], c[1], c[2]});
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    // Colour resolution 8, background index 0 and the spec's colours as the global map.
    EGifPutScreenDesc(gif, spec.ScreenWidth, spec.ScreenHeight, 8, 0, map);
    if (spec.TransparentIndex >= 0) {
        // Only TransparentColor is set in the control block; every other field is zero.
        GraphicsControlBlock control{};
        control.TransparentColor = spec.TransparentIndex;
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block);
    }
    EGifPutImageDesc(gif, spec.Left, spec.Top, spec.Width, spec.Height, spec.Interlaced, nullptr);
    // An interlaced image is written in its four passes.
    std::vector<int> order;
    if (spec.Interlaced) {
        // Rows in pass order: a height of 5 is written as 0, 4, 2, 1, 3.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < spec.Height; y += step[pass]) order.push_back(y);
    } else {
        for (int y = 0; y < spec.Height; ++y) order.push_back(y);
    }
    for (int y : order)
        EGifPutLine(gif, const_cast<GifPixelType*>(spec.Indices.data()) + size_t(y) * spec.Width, spec.Width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

namespace {

void PutU16(std::string& out, uint32_t value) {
    // Little-endian: 0x1234 is written as 34 12.
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8 & 0xFF));
}
void PutU32(std::string& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

std::string CurEntryImage(const CurSpec& spec) {
    const int bits = spec.BitCount;
    // Rows are padded to 4 bytes. A width of 10 at 4 bits gives (40+31)/32*4 = 8 colour bytes, and
    // the mask gives (10+31)/32*4 = 4.
    const size_t colourRow = (static_cast<size_t>(spec.Width) * bits + 31) / 32 * 4;
    const size_t maskRow = (static_cast<size_t>(spec.Width) + 31) / 32 * 4;
    const size_t paletteCount = bits <= 8 ? spec.Palette.size() : 0;
    std::string out;
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(spec.Width));
    // The height is doubled because the colour rows and the mask rows are stacked.
    PutU32(out, static_cast<uint32_t>(spec.Height * 2));
    PutU16(out, 1);
    PutU16(out, static_cast<uint32_t>(bits));
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>((colourRow + maskRow) * spec.Height));
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(paletteCount));
    PutU32(out, 0);
    // Each palette entry is written with its top byte cleared.
    for (size_t i = 0; i < paletteCount; ++i) PutU32(out, spec.Palette[i] & 0xFFFFFF);
    auto transparentAt = [&](size_t i) {
        // A palette image takes transparency from Mask, and an empty Mask means none. A direct
        // image takes it from an alpha byte of 0.
        if (bits <= 8) return !spec.Mask.empty() && spec.Mask[i] != 0;
        return (spec.Pixels[i] >> 24) == 0;
    };
    // Rows are written bottom-up: the last row of the spec comes first.
    for (int y = spec.Height - 1; y >= 0; --y) {
        std::string row(colourRow, '\0');
        for (int x = 0; x < spec.Width; ++x) {
            const size_t i = static_cast<size_t>(y) * spec.Width + x;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // Indices are packed high bits first. At 4 bits, x=0 shifts by 4 into the high
                // nibble and x=1 shifts by 0 into the low nibble of the same byte.
                row[bit / 8] = static_cast<char>(row[bit / 8] | spec.Indices[i] << (8 - bits - bit % 8));
            } else {
                const uint32_t pixel = spec.Pixels[i];
                const size_t at = static_cast<size_t>(x) * (bits / 8);
                row[at] = static_cast<char>(pixel & 0xFF);
                row[at + 1] = static_cast<char>(pixel >> 8 & 0xFF);
                row[at + 2] = static_cast<char>(pixel >> 16 & 0xFF);
                // A 32-bit pixel gets its alpha byte only when AlphaInPixels is set, and 0
                // otherwise; a 24-bit pixel gets three bytes.
                if (bits == 32) row[at + 3] = static_cast<char>(spec.AlphaInPixels ? pixel >> 24 : 0);
            }
        }
        out += row;
    }
    for (int y = spec.Height - 1; y >= 0; --y) {
        std::string row(maskRow, '\0');
        for (int x = 0; x < spec.Width; ++x)
            if (transparentAt(static_cast<size_t>(y) * spec.Width + x))
                row[x / 8] = static_cast<char>(row[x / 8] | 0x80 >> (x % 8));
        out += row;
    }
    return out;
}

}  // namespace

std::string EncodeCur(const std::vector<CurSpec>& images) {
    std::string out;
    PutU16(out, 0);
    PutU16(out, 2);
    PutU16(out, static_cast<uint32_t>(images.size()));
    std::vector<std::string> bodies;
    for (const CurSpec& spec : images) bodies.push_back(CurEntryImage(spec));
    // The first image starts after the 6-byte header and 16 bytes per entry. With two images, the
    // first body is at 38 and the second at 38 plus the size of the first.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const CurSpec& spec = images[i];
        // A width or height of 256 or more is stored as 0.
        out.push_back(static_cast<char>(spec.Width >= 256 ? 0 : spec.Width));
        out.push_back(static_cast<char>(spec.Height >= 256 ? 0 : spec.Height));
        // The colour count is the palette size for 8 bits or fewer, masked to a byte, so 256
        // colours are stored as 0.
        out.push_back(static_cast<char>(spec.BitCount <= 8 ? spec.Palette.size() & 0xFF : 0));
        out.push_back('\0');
        // The hotspot takes the place of the planes and bit-count fields of an icon entry.
        PutU16(out, static_cast<uint32_t>(spec.HotX));
        PutU16(out, static_cast<uint32_t>(spec.HotY));
        PutU32(out, static_cast<uint32_t>(bodies[i].size()));
        PutU32(out, offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const std::string& body : bodies) out += body;
    return out;
}

}  // namespace morvek
