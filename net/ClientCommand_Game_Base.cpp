/*
 * Sends the table-level commands of a game: chat, seat choice, leaving, starting and server
 * replacement. Each is a single SendCommand with the plain flag and the command name first. The
 * chat variants pass their text through PrepareChatText first, so the separator check sees the
 * cleaned text.
 */
#include "net/ClientCommand_Game_Base.h"

#include "net/GameMsgConst.h"
#include "net/MainServerData.h"

namespace morvek {

void TGameCommand_Base::Chat(const std::string& roomId, const std::string& target, const std::string& text) {
    SendCommand(kPlainFlag, {"[cg_Chat]", roomId, target, PrepareChatText(text)});
}

void TGameCommand_Base::ChooseSeat(const std::string& roomId, int32_t a, int32_t b) {
    // a and b go out as decimal text, in that order, after the room id.
    SendCommand(kPlainFlag, {"[cg_Choose_Seat]", roomId, a, b});
}

void TGameCommand_Base::ForceClose() { SendCommand(kPlainFlag, {"[cg_Force_Close]"}); }

void TGameCommand_Base::QijuPlayerOut(const std::string& roomId, const std::string& userName, int32_t seat) {
    SendCommand(kPlainFlag, {"[cg_Qiju_PlayerOut]", roomId, userName, seat});
}

void TGameCommand_Base::QijuStart(const std::string& roomId, int32_t seat) {
    // The flag is set before the send, so it stays set even when SendCommand drops the command for
    // a separator inside roomId or seat text.
    SetInGameFlag(1);
    SendCommand(kPlainFlag, {"[cg_Qiju_Start]", roomId, seat});
}

void TGameCommand_Base::SvrReplace(const std::string& roomId, int32_t value, uint8_t flag) {
    // flag is an integral type, so it goes out as decimal text from 0 to 255, not as a raw
    // character.
    SendCommand(kPlainFlag, {"[cg_Svr_Replace]", roomId, value, flag});
}

void TGameCommand_Base::ConsortiaChat(const std::string& target, const std::string& text) {
    SendCommand(kPlainFlag, {"[c_Consortia_Chat]", target, PrepareChatText(text)});
}

void TGameCommand_Base::GroupChat(const std::string& target, const std::string& text) {
    SendCommand(kPlainFlag, {"[c_Group_Chat]", target, PrepareChatText(text)});
}

void TGameCommand_Base::ChannelChat(const std::string& target, const std::string& text, uint8_t channel) {
    // channel is sent as decimal text like any integer value.
    SendCommand(kPlainFlag, {"[c_Channel_Chat]", target, PrepareChatText(text), channel});
}

}  // namespace morvek
