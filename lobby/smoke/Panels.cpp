/*
 * Builds two lines. One rounds a solid 64 x 64 head picture, reads its alpha at a corner and
 * inside, and reports the head square for a 200 x 310 area. The other reports NumberChangeDuration
 * for four point changes.
 */
#include <memory>
#include <string>

#include "graphics/q_Impl.h"
#include "lobby/SmokeLine.h"
#include "table/PlayerScoreMgr.h"
#include "table/PlayerVisualizeFactory.h"

namespace morvek {
namespace {

std::string PortraitLine() {
    VQSurface head;
    // Fills the whole 64 x 64 square opaque, so any alpha below 255 afterwards comes from
    // RoundAvatar.
    head.Pixels->SetSizeAndClear(64, 64);
    head.GetCanvas().FillRect({0, 0, 64, 64}, 0xFF336699, false);
    VPlayerVisualizeFactory::RoundAvatar(head, -1);
    TARGBColor32BufRef view;
    head.GetCanvas().GetBufRef(view);
    const TRect square = VPlayerVisualizeFactory::HeadRect(200, 310, 64, 64);
    return "avatar portrait: the head square of 200 x 310 is (" + std::to_string(square.Left) + ", " +
           std::to_string(square.Top) + ", " + std::to_string(square.Right) + ", " + std::to_string(square.Bottom) +
           "), a round 64-pixel head has alpha " + std::to_string(*PixelAddr32(view, 0, 0) >> 24) +
           " at its corner and " + std::to_string(*PixelAddr32(view, 9, 9) >> 24) + " at (9, 9)";
}

std::string ScoreBoardLine() {
    // Includes -5 so the report shows how a negative change is timed next to 1, 10 and 100.
    return "score board: counting 1, 10, 100 and -5 points takes " +
           std::to_string(VPlayerScoreMgr::NumberChangeDuration(1)) + ", " +
           std::to_string(VPlayerScoreMgr::NumberChangeDuration(10)) + ", " +
           std::to_string(VPlayerScoreMgr::NumberChangeDuration(100)) + " and " +
           std::to_string(VPlayerScoreMgr::NumberChangeDuration(-5)) + " ms";
}

}  // namespace

MORVEK_SMOKE_LINE(150, PortraitLine);
MORVEK_SMOKE_LINE(151, ScoreBoardLine);

}  // namespace morvek
