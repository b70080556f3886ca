// A pasted share text imported into the replay file, strictly or not (the first byte), as the
// replay list imports one.

#include <cstdint>
#include <string>

#include "replay/ReplayFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::FuzzInput input(data, size);
    const bool strict = (input.Byte() & 1) != 0;
    const std::string_view text = input.Rest();
    test::RemoveScratchFile("share.rpy");
    TReplayFile replay("MORVEK", test::ScratchPath("share.rpy"), 5, 0, [](uint32_t) {});
    replay.ImportShareText(text, strict);
    replay.LoadIndex();
    return 0;
}
