/*
 * Sends a player's mission answers as plain-flag commands, each with the key the mission gave.
 */
#include "table/ClientCommand_NewPlayerMission.h"

#include <cstdint>

#include "net/GameMsgConst.h"

namespace morvek {

void TNewPlayerMissionCommand::SendMissionAccept(const std::string& key, bool accept) {
    // The choice goes as one byte, 1 or 0.
    SendCommand(kPlainFlag, {"[c_New_Player_Mission_Accept]", key, static_cast<uint8_t>(accept ? 1 : 0)});
}

void TNewPlayerMissionCommand::SendPrizeReply(const std::string& key) {
    SendCommand(kPlainFlag, {"[c_New_Player_Mission_Prize_Reply]", key});
}

}  // namespace morvek
