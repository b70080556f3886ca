#pragma once

#include <string>

namespace morvek {

class TBmpSurface;

// Reads the first image of a GIF (package entry or loose file) onto a zeroed screen of the file's
// size, at its offset and clipped. Transparent, uncovered and out-of-map pixels stay 0. A bad or
// oversized file raises EInvalidGraphic and leaves the surface as it was.
void LoadGifIntoBmpSurface(TBmpSurface& surface, const std::string& fileName);

}  // namespace morvek
