#pragma once

// The BMP reader: uncompressed or bit-field BMP files of 1 to 32 bits a pixel into a 32-bit ARGB
// surface.

#include <string>

#include "foundation/Exception.h"
#include "foundation/Q_Types.h"

namespace morvek {

class TGameReadStream;

// A BMP file the reader refuses.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

class TBmpFile {
public:
    explicit TBmpFile(IARGBColor32Surface& surface) : surface_(surface) {}
    virtual ~TBmpFile() = default;

    virtual void LoadFromFile(const std::string& fileName);
    // Reads the picture that starts at the stream's position. The surface takes its size before
    // the pixels are read; a stream cut short then raises and leaves it at that size.
    void LoadFromStream(TGameReadStream& stream);

private:
    IARGBColor32Surface& surface_;
};

}  // namespace morvek
