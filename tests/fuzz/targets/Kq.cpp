// A .kq picture read and drawn as the picture loader reads and draws one: into a cleared surface of
// its size, copied into the loader's surface, then drawn clipped at both edges of a small screen.

#include <cstdint>

#include "foundation/Exception.h"
#include "graphics/Q_PixelsBuf.h"
#include "graphics/Q_RLE.h"
#include "graphics/Q_Stream.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TGameReadStream stream(data, data + size);
    TRLEPixelsBuf rle;
    try {
        rle.LoadFromStream(stream);
    } catch (const Exception&) {
        return 0;  // refused: the loader raises this to its caller
    }
    if (int64_t{rle.Width} * rle.Height > test::kFuzzMaxPixels) return 0;
    TPixelsSurface picture;
    picture.SetSizeAndClear(rle.Width, rle.Height);
    rle.DrawTo(picture.GetBufRef(), 0, 0);
    TBmpSurface loaded;
    loaded.AssignBuf(picture.GetBufRef());

    TPixelsSurface screen;
    screen.SetSizeAndClear(40, 30);
    rle.DrawTo(screen.GetBufRef(), -rle.Width / 2 - 1, -rle.Height / 2 - 1);
    rle.DrawTo(screen.GetBufRef(), 40 - rle.Width / 2, 30 - rle.Height / 2);
    return 0;
}
