#pragma once

#include <string>

namespace morvek {

class TBmpSurface;

// Reads a JPEG picture (package entry or loose file) into the surface, opaque. A bad file, CMYK or
// YCCK colours, or a picture over the size limits raise EInvalidGraphic and leave the surface as it
// was; data that ends early is only a warning.
void LoadJpegIntoBmpSurface(TBmpSurface& surface, const std::string& fileName);

}  // namespace morvek
