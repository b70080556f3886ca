// A MIDI file through the reader that checks it and measures its length before the synthesiser
// is given it.

#include <cstdint>

#include "soundlib/SmfFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto smf = brinkel::SmfFile::Parse(data, size)) smf->LengthMs();
    return 0;
}
