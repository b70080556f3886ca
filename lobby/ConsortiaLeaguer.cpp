/*
 * Builds the guild league panel from hall pictures: a string list with a vertical scroll bar, plus
 * search and close buttons. It then fills the list from the borrowed league data as fixed-width
 * text rows. Close only hides the panel, and search forwards to OnSearch.
 */
#include "lobby/ConsortiaLeaguer.h"

#include "lobby/HallPictures.h"

namespace morvek {
namespace {

constexpr int32_t kListLeft = 18;
constexpr int32_t kListTop = 38;
constexpr int32_t kListRowWidth = 276;
constexpr int32_t kListWidth = 275;
constexpr int32_t kListHeight = 164;
// Two list rows to each 42-pixel row picture.
constexpr int32_t kListRowHeight = 21;
constexpr int32_t kListRows = 8;
constexpr int32_t kScrollBarLeft = 295;

std::string Padded(const std::string& text, size_t width) {
    // Text already at or past the width comes back unchanged, so a long name pushes the later
    // columns right instead of being cut.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::string LeagueRow(const std::string& name, const std::string& gameName, const std::string& serverName) {
    // Example: "Tom", "Chess", "S1" gives "Tom" plus 9 blanks, "Chess" plus 9 blanks, then "S1":
    // 28 bytes in all.
    return Padded(name, kLeagueNameWidth) + Padded(gameName, kLeagueGameWidth) + serverName;
}

TConsortiaLeaguer::TConsortiaLeaguer(VGamePicRes& res, const TConsortianLeagueCaseData* list)
    : Res(res), Leaguers(list) {
    VBitmapSprite* background = AddPicture("Leaguer_BC", 0, 0);
    SetWidth(background->GetWidth());
    SetHeight(background->GetHeight());
    // Five 42-pixel row pictures, stepped down from y 38, which is the list's top.
    for (int32_t i = 0; i < 5; ++i) AddPicture("Leaguer_H", 13, 38 + 42 * i);
    AddPicture("Leaguer_S", 90, 13);
    AddPicture("Leaguer_S", 180, 13);
    AddPicture("Leaguer_LblLeaguer", 24, 13);
    AddPicture("Leaguer_LblGameName", 103, 13);
    AddPicture("Leaguer_LblServerName", 190, 13);

    List = AddChild(std::make_unique<VStrListSprite>(kListRowWidth, kListRowHeight, kListRows));
    List->SetPosition(kListLeft, kListTop);
    List->SetWidth(kListWidth);
    List->SetHeight(kListHeight);
    List->SetFontSize(10);
    List->SetFontColor(0xFFFFFFFF);
    VBitmapClip* track = FindHallClip(res, "Leaguer_ScrollBC");
    VBitmapClip* buttons = FindHallClip(res, "ScrollBtns");
    ScrollBar = AddChild(VScrollBarSprite::CreateShared(track, buttons, 0, 1, 2, 3, kScrollVertical, 0, 0, 0));
    ScrollBar->SetPosition(kScrollBarLeft, kListTop);
    ScrollBar->SetHeight(kListHeight);
    List->AttachScrollBar(ScrollBar, false);

    SearchButton = AddButton("Leaguer_Search", 234, 207);
    SearchButton->OnClick = TSpriteNotifyEvent::Of<&TConsortiaLeaguer::SearchClick>(this);
    CloseButton = AddButton("Leaguer_Close", 290, 11);
    CloseButton->OnClick = TSpriteNotifyEvent::Of<&TConsortiaLeaguer::CloseClick>(this);
}

void TConsortiaLeaguer::Fill() {
    // Cleared first, so a repeated Fill replaces the rows rather than appending; a null list
    // leaves the panel empty.
    List->Clear();
    if (Leaguers == nullptr) return;
    for (int32_t i = 0; i < Leaguers->GetCount(); ++i) {
        // Entries that are not TConsortiaLeagueData are skipped, so there can be fewer rows than
        // GetCount.
        const auto* item = dynamic_cast<const TConsortiaLeagueData*>(&Leaguers->GetItem(i));
        if (item != nullptr) List->Add(LeagueRow(item->Name, item->GameName, item->ServerName));
    }
}

VBitmapSprite* TConsortiaLeaguer::AddPicture(const std::string& name, int32_t x, int32_t y) {
    return AddHallPicture(*this, Res, name, x, y);
}

VButtonSprite* TConsortiaLeaguer::AddButton(const std::string& name, int32_t x, int32_t y) {
    return AddHallButton(*this, Res, name, x, y);
}

void TConsortiaLeaguer::SearchClick(AbstractSprite*) {
    // Nothing runs after this call, since the handler may free the panel.
    if (OnSearch) OnSearch(this);
}

// Only hides the panel; its rows stay for when it is shown again.
void TConsortiaLeaguer::CloseClick(AbstractSprite*) { SetVisible(false); }

}  // namespace morvek
