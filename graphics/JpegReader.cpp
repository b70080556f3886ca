/*
 * Decodes a JPEG from a stream's bytes with libjpeg, writing BGRA rows straight into a fresh
 * picture whose pixels are then swapped into the caller's surface. libjpeg reports errors by
 * longjmp into two small setjmp frames, ReadHeader and ReadRows. These return false, and the
 * caller throws EInvalidGraphic with the message ErrorExit formatted. JpegReader owns the
 * decompressor and destroys it on every exit path.
 */
#include "graphics/JpegReader.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
// clang-format on

#include <vector>

#include "graphics/ImageLimits.h"
#include "graphics/Q_BmpFile.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/Q_Stream.h"

namespace morvek {
namespace {

// libjpeg's error manager with a way back: its default error_exit ends the process.
struct JpegErrors {
    // Must stay first: libjpeg hands back a jpeg_error_mgr pointer, and ErrorExit casts it to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    // The text is formatted before the jump, while the decompressor still describes the error, so
    // the caller can throw it afterwards.
    errors->manager.format_message(info, errors->text);
    std::longjmp(errors->back, 1);
}

// Warnings (a premature end among them) are not errors.
void EmitMessage(j_common_ptr, int) {}

// libjpeg reports errors by longjmp to these frames, which hold no object with a destructor.
bool ReadHeader(jpeg_decompress_struct* info, JpegErrors* errors, const uint8_t* data, size_t size) {
    // setjmp returns nonzero when ErrorExit jumps back, so every libjpeg error in the three calls
    // below ends here as false.
    if (setjmp(errors->back)) return false;
    jpeg_create_decompress(info);
    // The decoder reads directly from the caller's buffer, which must stay valid until
    // decompression ends.
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    // With TRUE, a stream that holds only tables and no image is an error instead of a quiet
    // return.
    jpeg_read_header(info, TRUE);
    return true;
}

bool ReadRows(jpeg_decompress_struct* info, JpegErrors* errors, JSAMPARRAY rows, JDIMENSION height) {
    // A new setjmp is needed because ReadHeader's frame has returned and its jump target is no
    // longer valid.
    if (setjmp(errors->back)) return false;
    // Four bytes per pixel in the surface's order; libjpeg fills the alpha byte with 255, so the
    // picture is opaque.
    info->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(info);
    // jpeg_read_scanlines may hand back fewer lines than asked for, so each call asks for the
    // rest, starting at the next row pointer.
    while (info->output_scanline < height) {
        // Too few lines make jpeg_finish_decompress fail.
        if (jpeg_read_scanlines(info, rows + info->output_scanline, height - info->output_scanline) == 0) break;
    }
    jpeg_finish_decompress(info);
    return true;
}

// Declared after the stream, so it is destroyed first, while the data it read from still exists.
struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    ~JpegReader() { jpeg_destroy_decompress(&info); }
};

}  // namespace

void LoadJpegIntoBmpSurface(TBmpSurface& surface, const std::string& fileName) {
    const std::unique_ptr<TGameFileReadStream> stream = OpenPictureFile(fileName);
    JpegReader reader;
    // The hooks must be in place before ReadHeader creates the decompressor, or an early error
    // would take libjpeg's default exit.
    reader.info.err = jpeg_std_error(&reader.errors.manager);
    reader.errors.manager.error_exit = ErrorExit;
    reader.errors.manager.emit_message = EmitMessage;
    if (!ReadHeader(&reader.info, &reader.errors, stream->PointerAt(0), size_t(stream->Size())))
        throw EInvalidGraphic(reader.errors.text);
    // Refused before any pixel memory is allocated.
    if (reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK)
        throw EInvalidGraphic("jpeg: CMYK pictures are not supported");
    const JDIMENSION width = reader.info.image_width, height = reader.info.image_height;
    // Checked in 64 bits before allocating. For example, 16384 x 8192 passes both side tests, but
    // its 2^27 pixels exceed the 2^26 total.
    if (width > JDIMENSION(kMaxImageSide) || height > JDIMENSION(kMaxImageSide) ||
        int64_t(width) * height > kMaxImagePixels)
        throw EInvalidGraphic("jpeg: the picture is too large");

    TBmpSurface picture;
    picture.SetSize(int32_t(width), int32_t(height));
    const TARGBColor32BufRef view = picture.GetBufRef();
    std::vector<JSAMPROW> rows(height);
    // One pointer per row at the surface's pitch, so libjpeg writes each scanline in place with no
    // copy.
    for (JDIMENSION y = 0; y < height; ++y) rows[y] = view.Bits + ptrdiff_t(y) * view.Pitch;
    if (!ReadRows(&reader.info, &reader.errors, rows.data(), height)) throw EInvalidGraphic(reader.errors.text);
    // Reached only when decoding succeeded. Any throw above leaves the caller's surface as it was.
    surface.SwapPixels(picture);
}

}  // namespace morvek
