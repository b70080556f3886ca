/*
 * Builds three lines. The first places seats by view position for a player in seat 1 and counts
 * the cards left after RemoveCards. The second rebuilds a play-set string from ParseJustHitSetList
 * and formats a card list through CardListText. The third asks GetSoundType for the types of two
 * file names.
 */
#include <string>

#include "lobby/SmokeLine.h"
#include "table/ClientCommand_Game.h"
#include "table/Disposer.h"
#include "table/InRoomType.h"
#include "table/SoundManager.h"

namespace morvek {
namespace {

std::string TableDataLine() {
    auto table = MakeTable<TPaiShiData>();
    table->SetMyName("me");
    TtagUser me;
    me.Name = "me";
    table->SetSeatUser(1, me);
    std::string positions;
    // Each seat 0-3 is mapped through ViewPosition after own name and seat 1 are set, joined by
    // spaces.
    for (int32_t seat = 0; seat < 4; ++seat) positions += (seat ? " " : "") + std::to_string(table->ViewPosition(seat));
    TPaiInfo hidden;
    // Ten copies of card number 0, the cards of another seat that the player can't see.
    hidden.SetCards(TCardNoArray(10, 0));
    RemoveCards(hidden, {5, 9});
    return "table data: own seat 1 places seats 0-3 at " + positions +
           "; another seat's ten hidden cards less a play of two leave " + std::to_string(hidden.CardCount());
}

std::string GameMessagesLine() {
    const std::string text = "R02|B5|YYYZ|R01A";
    std::string back;
    // Rebuilds each set: Count 0 writes "YYYZ", Count 4 or more writes "B" and the count, and
    // anything else writes "R0", the count, then "A" when Rank is 1. A set with Count 2 and Rank 5
    // writes "R02".
    for (const TJustHitSet& set : TGameDisposer::ParseJustHitSetList(text)) {
        if (!back.empty()) back += "|";
        if (set.Count == 0)
            back += "YYYZ";
        else if (set.Count >= 4)
            back += "B" + std::to_string(set.Count);
        else
            back += "R0" + std::to_string(set.Count) + (set.Rank == 1 ? "A" : "");
    }
    return "card-game messages: the allowed plays " + text + " read back as " + back +
           ", a play of 40 1 53 is sent as " + TGameCommand::CardListText({40, 1, 53});
}

std::string SoundLine() {
    // Covers an upper-case "MIDI" extension and a lower-case "ogg" one.
    return "sound manager: a \"tone.MIDI\" plays as type " + std::to_string(TBrinkel::GetSoundType("tone.MIDI")) +
           ", \"a.ogg\" as type " + std::to_string(TBrinkel::GetSoundType("a.ogg"));
}

}  // namespace

MORVEK_SMOKE_LINE(102, TableDataLine);
MORVEK_SMOKE_LINE(103, GameMessagesLine);
MORVEK_SMOKE_LINE(104, SoundLine);

}  // namespace morvek
