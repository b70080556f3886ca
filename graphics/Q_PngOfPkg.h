#pragma once

#include <string>

namespace morvek {

class TAbstractPixelsSurface;
class TBmpSurface;

// Reads a PNG picture (package entry or loose file) into the surface. Transparent: pictures with an
// alpha channel keep it, a transparent colour (tRNS) keys its pixels out, others take the top-left
// colour as key; not transparent, every pixel is opaque. A bad file raises EInvalidGraphic with
// libpng's text and leaves the surface as it was.
void LoadPngIntoBmpSurface(TBmpSurface& surface, const std::string& fileName, bool transparent);

// Writes the surface as an 8-bit RGBA PNG. The file is written beside the target and renamed over
// it, so a failed save leaves the old file.
void SavePngFromBmpSurface(TAbstractPixelsSurface& surface, const std::string& fileName);

}  // namespace morvek
