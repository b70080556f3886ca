/*
 * Sends this game's table commands. Each command builds its field list, with a bracketed command
 * name first, and passes it to SendCommand with the plain flag. Played cards travel as a single
 * text field made by CardListText.
 */
#include "table/ClientCommand_Game.h"

#include "net/GameMsgConst.h"

namespace morvek {

void TGameCommand::NullPai(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                           const std::string& roundText) {
    // Passing uses the same fields as DaPai, minus the card list.
    SendCommand(kPlainFlag, {"[cg_Null_Pai]", roomId, decidingSeat, ownerSeat, roundText});
}

void TGameCommand::DaPai(const std::string& roomId, int32_t decidingSeat, int32_t ownerSeat,
                         const std::string& roundText, const TCardNoArray& cards) {
    SendCommand(kPlainFlag, {"[cg_Da_Pai]", roomId, decidingSeat, ownerSeat, roundText, CardListText(cards)});
}

void TGameCommand::LiangPaiQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t choice) {
    SendCommand(kPlainFlag, {"[cg_Liang_Pai_Question_Select]", roomId, ownSeat, choice});
}

void TGameCommand::LiangPaiSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) {
    SendCommand(kPlainFlag, {"[cg_Liang_Pai_Select]", roomId, ownSeat, answer});
}

void TGameCommand::PopQuestionSelect(const std::string& roomId, int32_t ownSeat, uint8_t question) {
    SendCommand(kPlainFlag, {"[cg_Pop_Question_Select]", roomId, ownSeat, question});
}

void TGameCommand::PopAnswerSelect(const std::string& roomId, int32_t ownSeat, uint8_t answer) {
    SendCommand(kPlainFlag, {"[cg_Pop_Answer_Select]", roomId, ownSeat, answer});
}

// Cards {3, 17, 54} give "3;17;54". No cards give an empty field, not a missing one.
std::string TGameCommand::CardListText(const TCardNoArray& cards) {
    std::string text;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (i != 0) text += ';';
        text += std::to_string(cards[i]);
    }
    return text;
}

}  // namespace morvek
