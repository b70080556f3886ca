#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "net/InHallType.h"
#include "platform/Rect.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/PageListView.h"

// The hall's room list: fourteen room cells a page around the gap that holds the queue panel.
namespace morvek {

constexpr int32_t kRoomCellWidth = 130;
constexpr int32_t kRoomCellHeight = 110;
constexpr int32_t kRoomCellsPerPage = 14;
constexpr int32_t kRoomListWidth = 520;
constexpr int32_t kRoomListHeight = 440;

// One room as its cell shows it.
class VRoomListCellValue : public VCellValue {
public:
    enum : uint8_t { StateFree = 1, StatePlaying = 2 };

    VRoomListCellValue() = default;
    VRoomListCellValue(std::string name, uint8_t state, int32_t playerCount, int32_t secondNumber)
        : RoomName(std::move(name)), State(state), PlayerCount(playerCount), SecondNumber(secondNumber) {}

    std::string RoomName;
    uint8_t State = StateFree;
    int32_t PlayerCount = 0;
    int32_t SecondNumber = 0;
    bool operator==(const VRoomListCellValue& other) const {
        return RoomName == other.RoomName && State == other.State && PlayerCount == other.PlayerCount &&
               SecondNumber == other.SecondNumber;
    }
};

// The cell of a room: playing when its second flag is set; the player count is its first number.
VRoomListCellValue RoomCellValue(const TtagRoom& room);
// Every room of the list in its order; with the filter on only those a player can still join: a
// table not yet full whose second flag is clear.
std::vector<VRoomListCellValue> RoomCellValues(const TRoomList& rooms, bool filterOn, int32_t seatCount);
// Where the cell's figures stand, one per player; none for a count outside 1..4 (and for a cell
// whose count and second number are both 0).
std::vector<TPoint> RoomFigurePositions(int32_t playerCount, int32_t secondNumber);
// The fourteen cells of a page: a 4 x 4 grid without the middle two of the second row.
std::vector<TPoint> RoomCellPositions();

// A room cell: the table button, the room name and the figures. Pressing the button moves name
// and figures one pixel right and down, as if pressed into the table.
class VRoomListCellSprite : public VCellSprite {
public:
    explicit VRoomListCellSprite(VGamePicRes& res);

    void SetData(VCellValue* value) override;
    VRoomListCellValue* GetRoom() const { return static_cast<VRoomListCellValue*>(Data); }

    VButtonSprite* GetButton() const { return Button; }
    VLabelSprite* GetLabel() const { return Label; }
    // Always four; the first PlayerCount are shown.
    const std::vector<VBitmapSprite*>& GetFigures() const { return Figures; }
    int32_t ShownFigures() const;

    // Fired with the cell on a click of its button; may free the list.
    TSpriteNotifyEvent OnCellClick;

private:
    void Place();
    void ButtonDown(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t);
    void ButtonUp(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t);
    void ButtonClick(AbstractSprite*);

    VGamePicRes& Res;
    VButtonSprite* Button = nullptr;
    VLabelSprite* Label = nullptr;
    std::vector<VBitmapSprite*> Figures;
    int32_t PressOffset = 0;
};

// The rooms the list shows, replaced as a whole so that the view refreshes once (not at all when
// nothing changed: the result).
class VRoomListDocument : public VCellDocument {
public:
    bool Assign(const std::vector<VRoomListCellValue>& values);
};

namespace detail {
struct TRoomListDocumentHolder {
    std::unique_ptr<VRoomListDocument> RoomDocument = std::make_unique<VRoomListDocument>();
};
}  // namespace detail

// Null for a cell without a room.
using TRoomClickEvent = Method<void(VRoomListCellValue* room)>;

class VRoomListSprite : private detail::TRoomListDocumentHolder, public VPageListViewSprite {
public:
    explicit VRoomListSprite(VGamePicRes& res);
    ~VRoomListSprite() override;

    // Shows the page (the one shown for -1; the last one when it does not exist).
    void SetRooms(const std::vector<VRoomListCellValue>& values, int32_t page = -1);
    // One item changed in place; its cell shows it when it is on the page. False for an index
    // outside the items.
    bool SetRoom(int32_t index, const VRoomListCellValue& value);
    VRoomListDocument& GetRooms() const { return *RoomDocument; }
    VRoomListCellSprite* GetCell(int32_t index) const;

    // May free the list.
    TRoomClickEvent OnRoomClick;

private:
    std::unique_ptr<VCellSprite> MakeCell(int32_t column);
    void CellClick(AbstractSprite* sender);

    VGamePicRes& Res;
};

}  // namespace morvek
