// A pasted share text imported into the replay file, strictly or not (bit 0 of the first byte), as
// the replay list imports one. Unless bit 1 is set, the record line's length and digests are first
// made to describe the body the text carries, so that mutated bodies reach the Base64 decode, the
// unzip and the import instead of the digest check alone.

#include <cstdint>
#include <string>

#include "replay/ReplayFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ShareTextRepair.h"

using namespace morvek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const bool strict = (flags & 1) != 0;
    const bool repair = (flags & 2) == 0;
    const std::string_view rest = input.Rest();
    const std::string text = repair ? test::RepairShareText(rest) : std::string(rest);
    test::RemoveScratchFile("share.rpy");
    TReplayFile replay("MORVEK", test::ScratchPath("share.rpy"), 5, 0, [](uint32_t) {});
    replay.ImportShareText(text, strict);
    replay.LoadIndex();
    return 0;
}
