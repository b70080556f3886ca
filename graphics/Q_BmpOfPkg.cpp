/*
 * Reads into a fresh surface and swaps its pixels into the target only after LoadFromStream
 * returns, so a throwing read leaves the target untouched.
 */
#include "graphics/Q_BmpOfPkg.h"

#include "graphics/Q_BmpFile.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/Q_Stream.h"

namespace morvek {

void LoadBmpIntoSurface(TBmpSurface& surface, const std::string& fileName) {
    const std::unique_ptr<TGameFileReadStream> stream = OpenPictureFile(fileName);
    TBmpSurface picture;
    TBmpFile reader(picture);
    reader.LoadFromStream(*stream);
    surface.SwapPixels(picture);
}

}  // namespace morvek
