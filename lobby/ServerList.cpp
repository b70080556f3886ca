/*
 * Prepares and shows the server screen's list of game servers. ReadLastLoginState picks the
 * last-login server from the local settings. ArrangeServers moves that server forward into the
 * first nine positions, and SetServers turns the result into cell values in the list's document
 * before going to the first page. Each cell sprite shows one value in SetData, using ServerLoadBar
 * to fit the load into a 32-bit bar, and reports a click of its button by name through the list's
 * OnChoose. The last-login name is held both by the list and by every cell, which compares it with
 * its server's name.
 */
#include "lobby/ServerList.h"

#include <algorithm>
#include <limits>

#include "foundation/CommonTool.h"
#include "foundation/Convert.h"
#include "foundation/LocalCfg.h"
#include "platform/DebugOutput.h"
#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/LabelSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/SurfaceList.h"

namespace morvek {
namespace {

// The load bar: linear up to 40 % of the bar at 300 players, then bending up to full.
constexpr int32_t kLoadKnee = 300;
constexpr double kLoadKneeFraction = 0.4;
// How far the parts sink while the cell's button is held.
constexpr int32_t kPressDrop = 3;
// The first position of the second page: a last-login server past it moves forward.
constexpr size_t kLastLoginLimit = 8;
constexpr int32_t kMarkFrameMs = 100;

// Positions of the cell's parts. PlaceParts sets them and adds the press drop to each Y.
struct TPartPlace {
    int32_t X, Y;
};
constexpr TPartPlace kMarkAt{-13, -17};
constexpr TPartPlace kButtonAt{5, 0};
constexpr TPartPlace kNameAt{24, 56};
constexpr TPartPlace kMultipleAt{28, 9};
constexpr TPartPlace kBarAt{15, 36};
constexpr TPartPlace kSignAt{-33, 0};

// Turns the local calendar time into Unix seconds through TDateTime. std::tm counts years from
// 1900 and months from 0, so both are shifted to calendar values.
int64_t NowUnixSeconds() {
    const std::tm now = LocalNow();
    TDateTime t;
    t.Year = now.tm_year + 1900;
    t.Month = now.tm_mon + 1;
    t.Day = now.tm_mday;
    t.Hour = now.tm_hour;
    t.Minute = now.tm_min;
    t.Second = now.tm_sec;
    return t.UnixSeconds();
}

// Seconds since the stored leave time; a time that names no valid date counts as unreadable (0).
int64_t ElapsedSinceLeave() {
    // ParseDateTimeText throws EConvertError for a text that names no date. Both times go through
    // UnixSeconds, so a leave time later than now gives a negative result.
    try {
        return NowUnixSeconds() - ParseDateTimeText(LocalCfg().LastLeaveServerDateTime).UnixSeconds();
    } catch (const EConvertError&) {
        return 0;
    }
}

}  // namespace

TLastLoginState ReadLastLoginState(const std::string& userName) {
    const TLocalCfg& cfg = LocalCfg();
    TLastLoginState state;
    state.Elapsed = ElapsedSinceLeave();
    // Elapsed must be above 0, so both the unreadable-time 0 and a leave time later than now drop
    // the name. For example, with a delay of 600, a leave 601 seconds ago gives no name and one
    // 600 seconds ago keeps it.
    if (cfg.LastLoginServerUserName == userName && !cfg.LastLoginServerName.empty() && state.Elapsed > 0 &&
        state.Elapsed <= cfg.LastLoginServerDelayTime)
        state.ServerName = cfg.LastLoginServerName;
    // Elapsed is returned even when the name is dropped.
    return state;
}

TLoadBar ServerLoadBar(int64_t capacity, int64_t online) {
    if (capacity <= 0 || online < 0) {
        platform::DebugOutput("Server load without a bar: capacity " + std::to_string(capacity) + ", online " +
                              std::to_string(online));
        return {};
    }
    // ScaleServerLoad maps the count onto the bar using the knee constants. Whatever it returns,
    // the clamp keeps the result within 0..capacity.
    const int64_t position =
        std::clamp<int64_t>(ScaleServerLoad(capacity, online, kLoadKnee, kLoadKneeFraction), 0, capacity);
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    // Within 32 bits both values convert unchanged, since the position is no larger than the
    // capacity.
    if (capacity <= kLargest) return TLoadBar{int32_t(capacity), int32_t(position)};
    // The bar counts in 32 bits: a larger capacity is shown at the same proportion.
    const long double share = static_cast<long double>(position) / static_cast<long double>(capacity);
    // For example, a capacity of 3,000,000,000 with a position of 1,500,000,000 gives a share of
    // 0.5 and a bar of 1073741823 out of 2147483647. The min keeps rounding from passing the
    // maximum.
    return TLoadBar{int32_t(kLargest), int32_t(std::min<long double>(share * kLargest, kLargest))};
}

std::vector<TServerInfo> ArrangeServers(const std::vector<TServerInfo>& servers, const std::string& lastLoginName) {
    // Works on a copy, so the caller's vector keeps its order.
    std::vector<TServerInfo> arranged = servers;
    if (lastLoginName.empty()) return arranged;
    const auto found =
        std::find_if(arranged.begin(), arranged.end(), [&](const TServerInfo& s) { return s.Name == lastLoginName; });
    if (found == arranged.end()) return arranged;
    const size_t from = size_t(found - arranged.begin());
    // Only a server beyond the first cell of the second page moves; the cell at 8 stays where it is.
    if (from <= kLastLoginLimit) return arranged;
    TServerInfo last = std::move(*found);
    arranged.erase(found);
    // Before the first of the others whose stake is at least its own, never beyond position 8;
    // with no such server it takes position 8.
    size_t to = kLastLoginLimit;
    // Example: the last-login server is at index 12 with a multiple of 50, and the first eight
    // others have multiples 10, 20, 30, 50 and so on. It lands at index 3, before the other server
    // with 50.
    for (size_t i = 0; i < std::min(arranged.size(), kLastLoginLimit); ++i)
        if (arranged[i].Multiple >= last.Multiple) {
            to = i;
            break;
        }
    // Here from is at least 9, so at least nine servers remain after the erase, and a position of
    // at most 8 always lies within the vector.
    arranged.insert(arranged.begin() + std::ptrdiff_t(to), std::move(last));
    return arranged;
}

// ---- the cell ----

VServerListCellSprite::VServerListCellSprite(VGamePicRes& pictures) {
    SetWidth(VServerListSprite::kCellWidth);
    SetHeight(VServerListSprite::kCellHeight);

    // The button is the only part that takes mouse events. Its down and up handlers drive the
    // pressed look, and its click handler makes the choice.
    Button = AddChild(std::make_unique<VButtonSprite>(pictures.GetClips().GetClip("GameServerBack"), 0, 1));
    Button->AutoSize();
    Button->SetPosition(kButtonAt.X, kButtonAt.Y);
    Button->OnMouseDown = TSpriteMouseEvent::Of<&VServerListCellSprite::ButtonDown>(this);
    Button->OnMouseUp = TSpriteMouseEvent::Of<&VServerListCellSprite::ButtonUp>(this);
    Button->OnClick = TSpriteNotifyEvent::Of<&VServerListCellSprite::ButtonClick>(this);

    NameLabel = AddChild(std::make_unique<VBlareLabelSprite>());
    NameLabel->SetWidth(95);
    NameLabel->SetHeight(20);
    NameLabel->SetFontColor(0xFF000000);
    NameLabel->SetFontSize(11);
    NameLabel->SetFontStyle(1);
    NameLabel->SetAlignment(2);

    MultipleNumber = AddChild(std::make_unique<VBmpNumberSprite>(pictures.GetClips().GetClip("MultipleNumber"), 0));
    MultipleNumber->SetWidth(100);
    MultipleNumber->SetHeight(19);
    MultipleNumber->SetDigitAdvance(12);
    MultipleNumber->SetAlignment(2);

    LoadBar =
        AddChild(std::make_unique<VProgressBarSprite>(pictures.GetSurfaces().GetSurface("PeopleCount"), 0, 0, 0, 0));
    LoadBar->AutoSize();

    NewPlayerSign = AddChild(std::make_unique<VBitmapSprite>(pictures.GetSurfaces().GetSurface("NewPlayerSign")));

    Mark = AddChild(std::make_unique<VStrMotiveFrame>(pictures.GetClips().GetClip("LastLoginMotive"), kMarkFrameMs));
    // The mark takes its size from a frame of its clip. Without a clip it is left unsized.
    if (VBitmapClip* clip = Mark->GetClip()) {
        Mark->SetWidth(clip->GetFrameWidth());
        Mark->SetHeight(clip->GetFrameHeight());
    }
    Mark->SetVisible(false);

    // Only the button takes the mouse: the parts lie on it.
    for (AbstractSprite* part :
         std::initializer_list<AbstractSprite*>{NameLabel, MultipleNumber, LoadBar, NewPlayerSign, Mark})
        part->SetEnabled(false);
    // The parts start unpressed, and the cell stays hidden until SetData gives it a server value.
    PlaceParts(0);
    SetVisible(false);
}

void VServerListCellSprite::PlaceParts(int32_t down) {
    NameLabel->SetPosition(kNameAt.X, kNameAt.Y + down);
    MultipleNumber->SetPosition(kMultipleAt.X, kMultipleAt.Y + down);
    LoadBar->SetPosition(kBarAt.X, kBarAt.Y + down);
    NewPlayerSign->SetPosition(kSignAt.X, kSignAt.Y + down);
    Mark->SetPosition(kMarkAt.X, kMarkAt.Y + down);
}

// A null value, or one that is not a server value, hides the cell and stops the mark.
void VServerListCellSprite::SetData(VCellValue* value) {
    VCellSprite::SetData(value);
    auto* server = dynamic_cast<VServerListCellValue*>(value);
    if (server == nullptr) {
        SetVisible(false);
        Mark->Stop();
        return;
    }
    SetVisible(true);
    NameLabel->SetCaption(server->Name);
    MultipleNumber->SetValue(server->Multiple);
    // SetMax comes before the position, and the position from ServerLoadBar never exceeds that
    // maximum.
    const TLoadBar bar = ServerLoadBar(server->Capacity, server->OnlineCount);
    LoadBar->SetMax(bar.Max);
    LoadBar->SetPosition(bar.Position);
    NewPlayerSign->SetVisible(server->NewPlayer);
    // Because of the empty check, no cell is marked when no last-login name is set, even a cell
    // whose server name is empty.
    const bool marked = !LastLoginName.empty() && server->Name == LastLoginName;
    Mark->SetVisible(marked);
    if (marked)
        Mark->PlayFor(0);
    else
        Mark->Stop();
}

void VServerListCellSprite::ButtonDown(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) {
    // The flag ignores a repeated down and an up without a down. PlaceParts sets absolute
    // positions, so the parts return exactly on release.
    if (pressed_) return;
    pressed_ = true;
    PlaceParts(kPressDrop);
}

void VServerListCellSprite::ButtonUp(AbstractSprite*, TMouseButton, TShiftState, int32_t, int32_t) {
    if (!pressed_) return;
    pressed_ = false;
    PlaceParts(0);
}

void VServerListCellSprite::ButtonClick(AbstractSprite*) {
    // A cell without a server value, or without a handler, reports nothing.
    auto* server = dynamic_cast<VServerListCellValue*>(Data);
    if (server != nullptr && OnChoose) OnChoose(server->Name);
}

// ---- the list ----

VServerListSprite::VServerListSprite(VGamePicRes& pictures)
    : VPageListViewSprite(&Servers, TCellFactory::Of<&VServerListSprite::MakeCell>(this)), Pictures(pictures) {
    // Two rows of four cells, each 178 by 122, make a page of eight servers.
    GetGrid().SetUniformGrid(kRows, kColumns, kCellHeight, kCellWidth);
}

VServerListSprite::~VServerListSprite() = default;

std::unique_ptr<VCellSprite> VServerListSprite::MakeCell(int32_t) {
    auto cell = std::make_unique<VServerListCellSprite>(Pictures);
    // Cells report to CellChoose rather than to the list's handler, so SetOnChoose can replace or
    // detach the handler without reaching every cell.
    cell->OnChoose = TServerChooseEvent::Of<&VServerListSprite::CellChoose>(this);
    return cell;
}

void VServerListSprite::CellChoose(const std::string& name) {
    if (OnChoose) OnChoose(name);
}

// Cells read their values in their own SetData, so nothing is done here.
void VServerListSprite::AssignCell(int32_t, VCellValue*) {}

void VServerListSprite::SetServers(const std::vector<TServerInfo>& servers, const std::string& userName) {
    // An empty list returns before the settings are read, so the previous servers, mark and page
    // stay.
    if (servers.empty()) return;
    const TLastLoginState last = ReadLastLoginState(userName);
    LastLoginName = last.ServerName;
    // Every server at the lowest multiple gets the new-player sign. With multiples 5, 10 and 5,
    // the first and third servers get it.
    int64_t lowest = servers.front().Multiple;
    for (const TServerInfo& s : servers) lowest = std::min(lowest, s.Multiple);
    // The cells learn the mark's name before the document's change refreshes them.
    for (int32_t r = 0; r < GetGrid().GetRowCount(); ++r) {
        VGridNormalSprite* row = GetGrid().GetRow(r);
        for (int32_t c = 0; c < row->GetCellCount(); ++c)
            if (auto* cell = dynamic_cast<VServerListCellSprite*>(row->GetCell(c))) cell->LastLoginName = LastLoginName;
    }
    // The document is emptied and refilled in the arranged order, and FirstPage then shows the
    // first eight.
    Servers.Clear();
    for (const TServerInfo& s : ArrangeServers(servers, LastLoginName)) {
        auto value = std::make_unique<VServerListCellValue>();
        value->Multiple = s.Multiple;
        value->OnlineCount = s.OnlineCount;
        value->Capacity = s.Capacity;
        value->Name = s.Name;
        value->NewPlayer = s.Multiple == lowest;
        Servers.Add(std::move(value));
    }
    FirstPage();
}

VServerListCellValue* VServerListSprite::GetValue(int32_t index) const {
    if (index < 0 || index >= Servers.GetCount()) return nullptr;
    // The static cast holds because SetServers adds only server values to the document.
    return static_cast<VServerListCellValue*>(Servers.GetItem(index));
}

int64_t VServerListSprite::OnlineSum() const {
    int64_t sum = 0;
    // Counts come from the server: a sum past the 64-bit range stays at its end.
    for (int32_t i = 0; i < Servers.GetCount(); ++i)
        if (__builtin_add_overflow(sum, GetValue(i)->OnlineCount, &sum))
            sum = GetValue(i)->OnlineCount < 0 ? std::numeric_limits<int64_t>::min()
                                               : std::numeric_limits<int64_t>::max();
    return sum;
}

}  // namespace morvek
