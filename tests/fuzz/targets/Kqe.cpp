// A .kqe picture decoded as the picture loader decodes one: header, size check, a zero-filled
// surface of its size, working memory of the size the header asks for.

#include <cstdint>
#include <vector>

#include "graphics/Q_PixelsBuf.h"
#include "graphics/kqeReader.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TKqeInfo info;
    if (!ReadKqeHeader(data, data + size, info) || !CheckKqeSizes(info)) return 0;
    if (int64_t{info.Width} * info.Height > test::kFuzzMaxPixels || info.ScratchSize > (uint32_t{64} << 20)) return 0;
    TPixelsSurface picture;
    picture.SetSize(info.Width, info.Height);
    std::vector<uint8_t> scratch(info.ScratchSize);
    const TARGBColor32BufRef view = picture.GetBufRef();
    const TKqeTarget target{reinterpret_cast<uint32_t*>(view.Bits), view.Width, view.Height, view.Pitch,
                            kKqeFormatArgb32};
    DecodeKqeImage(data, data + size, target, scratch.data(), scratch.data() + scratch.size());
    return 0;
}
