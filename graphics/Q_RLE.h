#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Q_Types.h"
#include "graphics/Q_RLE_Base.h"
#include "graphics/Q_Stream.h"

namespace morvek {

// A .kq picture: "KQ" or "QR", "06", then a plain ("0a"), node-packed ("0d") or LZMA-packed
// ("0c") body.
class TRLEPixelsBuf : public TRLEPixelsBuf_Base {
public:
    // Reads the picture from the stream's position to its end. A bad file raises
    // ExceptionLoadFromStream (a corrupt LZMA body ELzmaError) and leaves the picture as it was;
    // an unknown kind gives an empty picture.
    void LoadFromStream(TGameReadStream& stream);
    // The picture with its top-left corner at (x, y), clipped to the destination.
    void DrawTo(const TARGBColor32BufRef& dest, int32_t x, int32_t y) const;
};

// The .kq file of a picture name: x.png -> x_png.kq, x -> x.kq, x.kq unchanged.
std::string RleFileName(std::string_view pictureName);

}  // namespace morvek
