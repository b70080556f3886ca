#pragma once

#include <cstdint>
#include <string>

#include "net/ClientCommandBase.h"

// The commands every game table sends; flag "0000", chat texts cleaned with PrepareChatText.
namespace morvek {

class TGameCommand_Base : public TClientCommandBase {
public:
    void Chat(const std::string& roomId, const std::string& target, const std::string& text);
    void ChooseSeat(const std::string& roomId, int32_t a, int32_t b);
    void ForceClose();
    void QijuPlayerOut(const std::string& roomId, const std::string& userName, int32_t seat);
    // Marks the player as in a game before the command goes.
    void QijuStart(const std::string& roomId, int32_t seat);
    void SvrReplace(const std::string& roomId, int32_t value, uint8_t flag);
    void ConsortiaChat(const std::string& target, const std::string& text);
    void GroupChat(const std::string& target, const std::string& text);
    void ChannelChat(const std::string& target, const std::string& text, uint8_t channel);
};

}  // namespace morvek
