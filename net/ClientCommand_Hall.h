#pragma once

#include <cstdint>
#include <string>

#include "net/ClientCommandBase.h"

// The commands of the main-server and the hall connections; every one goes out with the flag "0000"
// except the enciphered texts.
namespace morvek {

class TMainServerCommand : public TClientCommandBase {
public:
    void Logon(const std::string& userName, const std::string& passwordPosition, const std::string& clientVersion,
               const std::string& gameCode, int32_t value,
               const platform::SystemInfo& info = platform::HostSystemInfo()) {
        SendLogon(userName, passwordPosition, clientVersion, gameCode, value, info);
    }
    // "1111" and the text as the logon sequence enciphered it; nothing is added.
    void SendCiphered(const std::string& text);
};

// Chat texts are cleaned with PrepareChatText before they go.
class THallCommand : public TMainServerCommand {
public:
    void AutoJoin();
    void Chat(const std::string& target, const std::string& text);
    void ChannelChat(const std::string& target, const std::string& text, uint8_t channel);
    void ConsortiaChat(const std::string& target, const std::string& text);
    void GroupChat(const std::string& target, const std::string& text);
    void ConsortiaInvite(const std::string& a, const std::string& b, const std::string& c);
    void ConsortiaLeaguer(const std::string& a, const std::string& b);
    void ConsortiaReplyInvite(const std::string& a, const std::string& b, const std::string& c, bool accept);
    void Delay();
    void GroupBreak();
    void GroupInvite(const std::string& name);
    // The answer byte goes out as a signed 8-bit number.
    void GroupInviteResult(const std::string& name, uint8_t answer);
    void GroupQueue(uint8_t value);
    void GroupUserList();
    void Living();
    void QijuCreate(const std::string& a, const std::string& b, const std::string& c);
    void QijuJoin(const std::string& a, const std::string& b, const std::string& c);
    void Queue(int32_t value);
    void RoomPage(int32_t a, int32_t b);
};

}  // namespace morvek
