/*
 * Turns the hall's room records into cell values, lays out fourteen cells a page and draws each as
 * a table button with a name and up to four figures. VRoomListSprite owns a VRoomListDocument and
 * gives the base view a factory that makes VRoomListCellSprite cells wired back to its CellClick.
 * SetRooms replaces the document through Assign and refreshes only on a change or a new page;
 * SetRoom rewrites one item and redraws only the cell that shows it.
 */
#include "lobby/RoomListSprite.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "lobby/HallPictures.h"

namespace morvek {
namespace {

constexpr TPoint kButtonAt{9, -3};
constexpr TPoint kLabelAt{39, 15};
constexpr int32_t kLabelWidth = 55;
constexpr int32_t kLabelHeight = 19;
constexpr int32_t kMaxFigures = 4;

}  // namespace

VRoomListCellValue RoomCellValue(const TtagRoom& room) {
    return VRoomListCellValue(room.Name, room.Flag2 ? VRoomListCellValue::StatePlaying : VRoomListCellValue::StateFree,
                              room.Value1, room.Value2);
}

std::vector<VRoomListCellValue> RoomCellValues(const TRoomList& rooms, bool filterOn, int32_t seatCount) {
    std::vector<VRoomListCellValue> values;
    values.reserve(static_cast<size_t>(rooms.Count()));
    for (int32_t i = 0; i < rooms.Count(); ++i) {
        const TtagRoom& room = rooms.Items(i).Room;
        // Example with seatCount 4: a free room of 3 players stays; one of 4 players, or with its
        // second flag set, is left out.
        if (filterOn && (room.Value1 >= seatCount || room.Flag2)) continue;
        values.push_back(RoomCellValue(room));
    }
    return values;
}

std::vector<TPoint> RoomFigurePositions(int32_t playerCount, int32_t secondNumber) {
    if (playerCount == 0 && secondNumber == 0) return {};
    switch (playerCount) {
        case 1: return {{69, 54}};
        case 2: return {{59, 54}, {78, 54}};
        case 3: return {{68, 42}, {58, 64}, {78, 64}};
        case 4: return {{59, 42}, {78, 42}, {59, 64}, {78, 64}};
        default: return {};
    }
}

std::vector<TPoint> RoomCellPositions() {
    std::vector<TPoint> positions;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) {
            // The middle of the second row is the queue panel's.
            if (row == 1 && (column == 1 || column == 2)) continue;
            // Row by row, so cells 0..3 fill the first row, 4 sits at {0, 110} and 5 at {390,
            // 110}, and 6..13 fill the last two rows.
            positions.push_back({column * kRoomCellWidth, row * kRoomCellHeight});
        }
    return positions;
}

// ---- VRoomListCellSprite -----------------------------------------------------------------------

VRoomListCellSprite::VRoomListCellSprite(VGamePicRes& res) : Res(res) {
    Button = AddHallButton(*this, res, "BattleBG", kButtonAt.X, kButtonAt.Y);
    // Press and release only shift the name and figures; the click goes on through OnCellClick.
    Button->OnMouseDown = TSpriteMouseEvent::Of<&VRoomListCellSprite::ButtonDown>(this);
    Button->OnMouseUp = TSpriteMouseEvent::Of<&VRoomListCellSprite::ButtonUp>(this);
    Button->OnClick = TSpriteNotifyEvent::Of<&VRoomListCellSprite::ButtonClick>(this);

    Label = AddChild(std::make_unique<VLabelSprite>());
    Label->SetWidth(kLabelWidth);
    Label->SetHeight(kLabelHeight);
    Label->SetFontColor(0xFF000000);
    Label->SetFontSize(11);
    Label->SetFontStyle(1);
    Label->SetAlignment(2);
    // Name and figures lie over the button; the press belongs to the button.
    Label->IgnoreMouse = true;
    // All four figures are made once and hidden; Place shows as many as the room's count asks for.
    for (int32_t i = 0; i < kMaxFigures; ++i) {
        VBitmapSprite* figure = AddChild(std::make_unique<VBitmapSprite>());
        figure->IgnoreMouse = true;
        figure->SetVisible(false);
        Figures.push_back(figure);
    }
    Place();
}

void VRoomListCellSprite::SetData(VCellValue* value) {
    VCellSprite::SetData(value);
    const VRoomListCellValue* room = GetRoom();
    Label->SetCaption(room != nullptr ? room->RoomName : std::string());
    AbstractSurface* picture = nullptr;
    if (room != nullptr)
        picture = FindHallPicture(Res, room->State == VRoomListCellValue::StatePlaying ? "PeopleBattle" : "PeopleFree");
    for (VBitmapSprite* figure : Figures) {
        // Every figure gets the picture, hidden ones too; Place then only decides which are shown
        // and where. A cell without a room gets a null surface.
        figure->SetSurface(picture);
        figure->AutoSize();
    }
    Place();
}

int32_t VRoomListCellSprite::ShownFigures() const {
    int32_t shown = 0;
    for (const VBitmapSprite* figure : Figures) shown += figure->GetVisible() ? 1 : 0;
    return shown;
}

void VRoomListCellSprite::Place() {
    Label->SetPosition(kLabelAt.X + PressOffset, kLabelAt.Y + PressOffset);
    const VRoomListCellValue* room = GetRoom();
    const std::vector<TPoint> at =
        room != nullptr ? RoomFigurePositions(room->PlayerCount, room->SecondNumber) : std::vector<TPoint>{};
    for (size_t i = 0; i < Figures.size(); ++i) {
        const bool shown = i < at.size();
        Figures[i]->SetVisible(shown);
        // Example: two players with the button held stand at {60, 55} and {79, 55} instead of {59,
        // 54} and {78, 54}.
        if (shown) Figures[i]->SetPosition(at[i].X + PressOffset, at[i].Y + PressOffset);
    }
}

void VRoomListCellSprite::ButtonDown(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) {
    PressOffset = 1;
    Place();
}

void VRoomListCellSprite::ButtonUp(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) {
    PressOffset = 0;
    Place();
}

void VRoomListCellSprite::ButtonClick(AbstractSprite*) {
    // The handler may free the list, so nothing follows the call.
    if (OnCellClick) OnCellClick(this);
}

// ---- VRoomListDocument -------------------------------------------------------------------------

bool VRoomListDocument::Assign(const std::vector<VRoomListCellValue>& values) {
    // Items keep their place and only the changed ones are written, so that a hall of thousands of
    // rooms costs a comparison a room, no allocation; the cells see the new values at the refresh.
    bool changed = values.size() != Items.size();
    // Only the common prefix is compared; a difference in size alone already counts as a change.
    const size_t kept = std::min(values.size(), Items.size());
    for (size_t i = 0; i < kept; ++i) {
        auto& item = static_cast<VRoomListCellValue&>(*Items[i]);
        if (item == values[i]) continue;
        item = values[i];
        changed = true;
    }
    if (!changed) return false;
    // The cells let go of items that go in the one refresh below, before those are freed.
    std::vector<std::unique_ptr<VCellValue>> gone;
    if (Items.size() > kept) {
        gone.reserve(Items.size() - kept);
        // Example: five items and three values move items 3 and 4 here; they are freed when gone
        // leaves scope at return, after Changed has refreshed the cells.
        std::move(Items.begin() + static_cast<std::ptrdiff_t>(kept), Items.end(), std::back_inserter(gone));
        Items.resize(kept);
    }
    Items.reserve(values.size());
    for (size_t i = kept; i < values.size(); ++i) Items.push_back(std::make_unique<VRoomListCellValue>(values[i]));
    Changed();
    return true;
}

// ---- VRoomListSprite ---------------------------------------------------------------------------

VRoomListSprite::VRoomListSprite(VGamePicRes& res)
    : VPageListViewSprite(RoomDocument.get(), TCellFactory::Of<&VRoomListSprite::MakeCell>(this)), Res(res) {
    // RoomDocument could be passed to the base view because the holder base is listed before
    // VPageListViewSprite and so is built first.
    SetWidth(kRoomListWidth);
    SetHeight(kRoomListHeight);
    Grid->SetFreeLayout(kRoomCellsPerPage, kRoomCellWidth, kRoomCellHeight, kRoomListWidth, kRoomListHeight,
                        RoomCellPositions());
    Refresh();
}

VRoomListSprite::~VRoomListSprite() = default;

std::unique_ptr<VCellSprite> VRoomListSprite::MakeCell(int32_t) {
    // Each cell reports its clicks to this list's CellClick, which turns them into OnRoomClick.
    auto cell = std::make_unique<VRoomListCellSprite>(Res);
    cell->OnCellClick = TSpriteNotifyEvent::Of<&VRoomListSprite::CellClick>(this);
    return cell;
}

void VRoomListSprite::SetRooms(const std::vector<VRoomListCellValue>& values, int32_t page) {
    // A negative page keeps the one shown; with nothing changed on the same page there is no
    // refresh.
    if (page < 0) page = PageIndex;
    const bool changed = RoomDocument->Assign(values);
    if (!changed && page == PageIndex) return;
    PageIndex = page;
    Refresh();
}

bool VRoomListSprite::SetRoom(int32_t index, const VRoomListCellValue& value) {
    if (index < 0 || index >= RoomDocument->GetCount()) return false;
    auto& item = static_cast<VRoomListCellValue&>(*RoomDocument->GetItem(index));
    if (item == value) return true;
    item = value;
    // Computed in 64 bits. Example: on page 2 the first item shown is 28, so item 30 goes to cell
    // 2 at once; an item off the page is shown at the next refresh.
    const int64_t first = int64_t(PageIndex) * kRoomCellsPerPage;
    if (index >= first && index < first + kRoomCellsPerPage)
        GetCell(static_cast<int32_t>(index - first))->SetData(&item);
    return true;
}

VRoomListCellSprite* VRoomListSprite::GetCell(int32_t index) const {
    return static_cast<VRoomListCellSprite*>(Grid->GetRow(0)->GetCell(index));
}

void VRoomListSprite::CellClick(AbstractSprite* sender) {
    // The sender is a cell from MakeCell, the only place CellClick is bound; its room is null for
    // a cell without one.
    if (OnRoomClick) OnRoomClick(static_cast<VRoomListCellSprite*>(sender)->GetRoom());
}

}  // namespace morvek
