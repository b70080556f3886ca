// A picture file of one format (MORVEK_FUZZ_EXTENSION) loaded from the disk as the client loads
// one: through the loader surface, opaque or with the colour key. A PNG's chunk checksums are
// repaired first, so that mutations reach the decoder.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "graphics/Q_PixelsBuf.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string extension = MORVEK_FUZZ_EXTENSION;
    std::vector<uint8_t> bytes(data, data + size);
    if (extension == ".png") test::RepairPngCrcs(bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (test::PictureTooLarge(extension, text)) return 0;
    const std::string path = test::WriteScratchFile("fuzz" + extension, text);
    try {
        TBmpSurface picture;
        picture.LoadFromFile(path, size % 2 != 0);  // either alpha rule
    } catch (const std::exception&) {
        // refused: the loader raises this to its caller
    }
    return 0;
}
