// A pasted share text imported into the replay file, strictly or not (bit 0 of the first byte), as
// the replay list imports one. Unless bit 1 is set, the record line's length and digests are first
// made to describe the body the text carries, so that mutated bodies reach the Base64 decode, the
// unzip and the import instead of the digest check alone. With bit 2 set the rest is a game's
// message log instead: the share text is made of it as the replay list makes one, then imported,
// so that every mutation of the log reaches the import whole; a share text the client made itself
// must import, and the entry must hold that log.

#include <cstdint>
#include <string>

#include "replay/ReplayFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ShareTextRepair.h"

using namespace morvek;

namespace {

// The importer's shortest text: the record line is read from this many characters.
constexpr size_t kShortestShareText = 400;

TReplayRecord Record() {
    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.FormatVersion = "1.12";
    record.IdPart1 = "20130507";
    record.IdPart2 = "G4";
    record.IdPart3 = "T17";
    record.RecorderName = "bob";
    record.IdPart5 = "R9";
    record.TableValue = 100.5;
    record.IdPart6 = 6;
    record.Seat = 2;
    record.SeatCount = 4;
    return record;
}

// The text as the importer measures it: without blanks and line breaks.
std::string Compact(const std::string& text) {
    std::string compact;
    for (const char c : text)
        if (c != ' ' && c != '\r' && c != '\n') compact += c;
    return compact;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::FuzzInput input(data, size);
    const uint8_t flags = input.Byte();
    const bool strict = (flags & 1) != 0;
    const bool repair = (flags & 2) == 0;
    const bool made = (flags & 4) != 0;
    const std::string_view rest = input.Rest();
    std::string text;
    if (made)
        text = MakeShareText(Record(), rest);
    else
        text = repair ? test::RepairShareText(rest) : std::string(rest);
    test::RemoveScratchFile("share.rpy");
    TReplayFile replay("MORVEK", test::ScratchPath("share.rpy"), 5, 0, [](uint32_t) {});
    const bool imported = replay.ImportShareText(text, strict);
    // Only a text too short to hold a record line is refused (an empty log makes one).
    if (made && !imported && Compact(text).size() >= kShortestShareText) std::abort();
    replay.LoadIndex();
    std::string stored;
    if (made && imported && (!replay.ReadEntryData(0, stored) || stored != rest)) std::abort();  // not the log
    return 0;
}
