#pragma once

#include <string>

#include "net/ClientCommandBase.h"

namespace morvek {

// The player's answers to a mission, flag "0000". Key is the one the mission message gave.
class TNewPlayerMissionCommand : public TClientCommandBase {
public:
    // "1" accepts, "0" refuses.
    void SendMissionAccept(const std::string& key, bool accept);
    void SendPrizeReply(const std::string& key);
};

}  // namespace morvek
