#pragma once

#include <cstdint>
#include <string>

#include "net/TaskPropData.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/ScrollBarSprite.h"
#include "sprites/StrListSprite.h"

// The guild league panel: who of the guild plays which game on which server.
namespace morvek {

constexpr int32_t kLeagueNameWidth = 12;
constexpr int32_t kLeagueGameWidth = 14;

// The name padded with blanks to 12 bytes, the game name to 14, then the server name; longer
// names are kept whole.
std::string LeagueRow(const std::string& name, const std::string& gameName, const std::string& serverName);

class TConsortiaLeaguer : public AbstractSprite {
public:
    // The list is borrowed (the hall model's league list).
    TConsortiaLeaguer(VGamePicRes& res, const TConsortianLeagueCaseData* list);

    // One row per league entry, in the list's order.
    void Fill();

    VStrListSprite* GetList() const { return List; }
    VScrollBarSprite* GetScrollBar() const { return ScrollBar; }
    VButtonSprite* GetSearchButton() const { return SearchButton; }
    VButtonSprite* GetCloseButton() const { return CloseButton; }

    // The search button's; may free the panel.
    TSpriteNotifyEvent OnSearch;

private:
    VBitmapSprite* AddPicture(const std::string& name, int32_t x, int32_t y);
    VButtonSprite* AddButton(const std::string& name, int32_t x, int32_t y);
    void SearchClick(AbstractSprite* sender);
    void CloseClick(AbstractSprite* sender);

    VGamePicRes& Res;
    const TConsortianLeagueCaseData* Leaguers;
    VStrListSprite* List = nullptr;
    VScrollBarSprite* ScrollBar = nullptr;
    VButtonSprite* SearchButton = nullptr;
    VButtonSprite* CloseButton = nullptr;
};

}  // namespace morvek
