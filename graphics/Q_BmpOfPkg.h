#pragma once

#include <string>

namespace morvek {

class TBmpSurface;

// Reads a BMP picture (package entry or loose file) into the surface; a bad file raises the BMP
// reader's EInvalidGraphic and leaves the surface as it was.
void LoadBmpIntoSurface(TBmpSurface& surface, const std::string& fileName);

}  // namespace morvek
