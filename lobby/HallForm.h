#pragma once

#include <cstdint>
#include <memory>

#include "lobby/FriendListSprite.h"
#include "lobby/RoomListSprite.h"
#include "sprites/ControlSprites.h"
#include "sprites/LabelSprites.h"
#include "sprites/ScrollBarSprite.h"
#include "sprites/SoundButtonSprite.h"
#include "table/PlayerInfoSprite.h"
#include "table/ReplayControlSprite.h"
#include "table/WorkBox.h"

// The sprites of the hall screen, laid out on the background.
namespace morvek {

class TGameProcess;
class THallData;

constexpr int32_t kQueueLabelColor = 13488639;  // TColor
constexpr int32_t kReplayRowColor = 1961215;    // TColor

class VHallForm {
public:
    // The background goes on the process's screen; every other sprite is its descendant. The
    // engine owns them all: the form only points at them.
    VHallForm(TGameProcess& process, THallData* data);
    VHallForm(const VHallForm&) = delete;
    VHallForm& operator=(const VHallForm&) = delete;

    VGameBase& Res;
    THallData* Data;  // borrowed
    uint8_t FriendPage = kFriendPage;

    VBitmapSprite* Background = nullptr;
    VBitmapSprite* ChatBackground = nullptr;
    VBitmapSprite* ToolBackground = nullptr;
    VHallPlayerInfoSprite* PlayerPanel = nullptr;
    AbstractSprite* FriendContainer = nullptr;
    VSoundButtonSprite* FriendPageButton = nullptr;
    VSoundButtonSprite* BadManPageButton = nullptr;
    VFriendListSprite* FriendList = nullptr;
    VScrollBarSprite* FriendScrollBar = nullptr;
    VhWorkBox* WorkBox = nullptr;
    VRoomListSprite* RoomList = nullptr;
    VSoundButtonSprite* PrevPageButton = nullptr;
    VSoundButtonSprite* NextPageButton = nullptr;
    VBitmapSprite* QueuePanel = nullptr;
    VLabelSprite* QueueLabel = nullptr;
    VSoundButtonSprite* QueueButton = nullptr;
    VSoundButtonSprite* CancelQueueButton = nullptr;
    VSoundButtonSprite* FriendAddButton = nullptr;
    VSoundButtonSprite* FriendDeleteButton = nullptr;
    VSoundButtonSprite* ReplayButton = nullptr;
    // On the screen itself, so that it opens above the hall's other panels.
    VReplayListSprite* ReplayList = nullptr;
};

}  // namespace morvek
