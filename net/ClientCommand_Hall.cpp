/*
 * Sends the main-server and hall commands. TMainServerCommand adds the enciphered send, which
 * bypasses SendCommand and its separator check. Each THallCommand method makes one SendCommand
 * call with the plain flag, turning bool and byte arguments into the text the server reads.
 */
#include "net/ClientCommand_Hall.h"

#include "net/GameMsgConst.h"

namespace morvek {

// Goes straight to DoSend: no command name, no separators and no check of the text for the
// separator.
void TMainServerCommand::SendCiphered(const std::string& text) { DoSend(kCipheredFlag + text); }

// The server expects the blank at the end of this name.
void THallCommand::AutoJoin() { SendCommand(kPlainFlag, {"[ch_Auto_Join] "}); }

void THallCommand::Chat(const std::string& target, const std::string& text) {
    // PrepareChatText runs before SendCommand, so the separator check applies to the cleaned text,
    // not the typed one.
    SendCommand(kPlainFlag, {"[ch_Chat]", target, PrepareChatText(text)});
}

void THallCommand::ChannelChat(const std::string& target, const std::string& text, uint8_t channel) {
    SendCommand(kPlainFlag, {"[c_Channel_Chat]", target, PrepareChatText(text), channel});
}

void THallCommand::ConsortiaChat(const std::string& target, const std::string& text) {
    SendCommand(kPlainFlag, {"[c_Consortia_Chat]", target, PrepareChatText(text)});
}

void THallCommand::GroupChat(const std::string& target, const std::string& text) {
    SendCommand(kPlainFlag, {"[c_Group_Chat]", target, PrepareChatText(text)});
}

void THallCommand::ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c) {
    SendCommand(kPlainFlag, {"[ch_Consortia_Invite]", a, b, c});
}

void THallCommand::ConsortiaLeaguer(const std::string& a, const std::string& b) {
    SendCommand(kPlainFlag, {"[ch_Consortia_Leaguer]", a, b});
}

void THallCommand::ConsortiaReplyInvite(const std::string& a, const std::string& b, const std::string& c, bool accept) {
    // accept goes out as the text "1" or "0".
    SendCommand(kPlainFlag, {"[c_Consortia_ReplyInvite]", a, b, c, accept ? "1" : "0"});
}

void THallCommand::Delay() { SendCommand(kPlainFlag, {"[c_Delay]"}); }

void THallCommand::GroupBreak() { SendCommand(kPlainFlag, {"[ch_Group_Break]"}); }

void THallCommand::GroupInvite(const std::string& name) { SendCommand(kPlainFlag, {"[ch_Group_Invite]", name}); }

void THallCommand::GroupInviteResult(const std::string& name, uint8_t answer) {
    // Through int8_t, answers above 127 turn negative: 200 goes out as "-56".
    SendCommand(kPlainFlag, {"[ch_Group_Invite_Result]", name, static_cast<int8_t>(answer)});
}

void THallCommand::GroupQueue(uint8_t value) {
    // The same signed cast applies: 255 goes out as "-1".
    SendCommand(kPlainFlag, {"[ch_Group_Queue]", static_cast<int8_t>(value)});
}

void THallCommand::GroupUserList() { SendCommand(kPlainFlag, {"[ch_Group_UserList]"}); }

void THallCommand::Living() { SendCommand(kPlainFlag, {"[ch_Living]"}); }

void THallCommand::QijuCreate(const std::string& a, const std::string& b, const std::string& c) {
    SendCommand(kPlainFlag, {"[ch_Qiju_Create]", a, b, c});
}

void THallCommand::QijuJoin(const std::string& a, const std::string& b, const std::string& c) {
    SendCommand(kPlainFlag, {"[ch_Qiju_Join]", a, b, c});
}

// value goes out as signed decimal text.
void THallCommand::Queue(int32_t value) { SendCommand(kPlainFlag, {"[ch_Queue]", value}); }

void THallCommand::RoomPage(int32_t a, int32_t b) { SendCommand(kPlainFlag, {"[ch_Room_Page]", a, b}); }

}  // namespace morvek
