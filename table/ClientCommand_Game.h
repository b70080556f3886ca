#pragma once

#include <cstdint>
#include <string>

#include "net/ClientCommand_Game_Base.h"
#include "table/CardType.h"

// This card game's own commands; flag "0000". The deciding seat is always the own seat; the seat
// whose cards are played is the own seat, or the partner's when the player plays the partner's
// shown hand.
namespace morvek {

class TGameCommand : public TGameCommand_Base {
public:
    void NullPai(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText);
    void DaPai(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat, const std::string& roundText,
               const TCardNoArray& cards);
    void LiangPaiQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t choice);
    // Answer 1 agrees, 0 refuses.
    void LiangPaiSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer);
    void PopQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t question);
    void PopAnswerSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer);

    // Decimal card numbers joined by ";"; empty for no cards.
    static std::string CardListText(const TCardNoArray& cards);
};

}  // namespace morvek
