/*
 * Fills every field of a replay record and builds the share text for one received line, reporting
 * the text up to its first CRLF.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "replay/ReplayFile.h"

namespace morvek {
namespace {

std::string ReplayShareLine() {
    TReplayRecord record;
    record.GameCode = "MORVEK";
    record.FormatVersion = "1.12";
    record.IdPart1 = "20130507";
    record.IdPart2 = "G1";
    record.IdPart3 = "T17";
    record.RecorderName = "bob";
    record.IdPart5 = "R9";
    record.TableValue = 100;
    record.IdPart6 = 6;
    record.Seat = 2;
    record.SeatCount = 4;
    // The second argument is one log line ending in CRLF; the report cuts the share text at the
    // first CRLF it finds.
    const std::string text = MakeShareText(record, "2013-05-07 08:09:10 Received: [sg_Da_Pai]0\r\n");
    // If no CRLF is found, find returns npos and substr gives the whole text.
    return "replay share text: a sample game starts \"" + text.substr(0, text.find("\r\n")) + "\"";
}

}  // namespace

MORVEK_SMOKE_LINE(80, ReplayShareLine);

}  // namespace morvek
