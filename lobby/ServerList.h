#pragma once

// The server screen's list of game servers: pages of cells, each with the server's name, its
// multiple, a load bar, the new-player sign and the mark of the server last played on.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "net/InServerType.h"
#include "sprites/PageListView.h"

namespace morvek {

class VBitmapClip;
class VBitmapSprite;
class VBlareLabelSprite;
class VBmpNumberSprite;
class VButtonSprite;
class VGamePicRes;
class VProgressBarSprite;
class VStrMotiveFrame;

class VServerListCellValue : public VCellValue {
public:
    int64_t Multiple = 0;
    int64_t OnlineCount = 0;
    int64_t Capacity = 0;
    std::string Name;
    bool NewPlayer = false;
};

// The last-login conditions, taken from the settings at the time the list is filled.
struct TLastLoginState {
    std::string ServerName;  // empty: no last-login server
    // Seconds since the player left the last server (0 when the stored time cannot be read).
    int64_t Elapsed = 0;
};
// The last-login server name when the stored user is this user, the name is set and the player
// left between 1 and LastLoginServerDelayTime seconds ago; else empty.
TLastLoginState ReadLastLoginState(const std::string& userName);

// The bar of a load: the maximum and the position the bar shows (both 0..INT32_MAX, position
// within the maximum). A negative count or a capacity of 0 or less shows an empty bar.
struct TLoadBar {
    int32_t Max = 0;
    int32_t Position = 0;
};
TLoadBar ServerLoadBar(int64_t capacity, int64_t online);

// The servers in the order the list shows them: a last-login server past the first page's first
// row moves forward (see the implementation).
std::vector<TServerInfo> ArrangeServers(const std::vector<TServerInfo>& servers, const std::string& lastLoginName);

using TServerChooseEvent = Method<void(const std::string& Name)>;

class VServerListCellSprite : public VCellSprite {
public:
    // The parts draw from the screen's pictures; the cell is 178 x 122.
    explicit VServerListCellSprite(VGamePicRes& Pictures);

    void SetData(VCellValue* Value) override;

    VStrMotiveFrame* Mark = nullptr;
    VButtonSprite* Button = nullptr;
    VBlareLabelSprite* NameLabel = nullptr;
    VBmpNumberSprite* MultipleNumber = nullptr;
    VProgressBarSprite* LoadBar = nullptr;
    VBitmapSprite* NewPlayerSign = nullptr;
    // Called with the cell's server name on a click of its button.
    TServerChooseEvent OnChoose;
    // The last-login server's name (the mark shows on its cell).
    std::string LastLoginName;

private:
    void ButtonDown(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void ButtonUp(AbstractSprite* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void ButtonClick(AbstractSprite* Sender);
    void PlaceParts(int32_t Down);

    bool pressed_ = false;
};

// Made before the view, which keeps a pointer to it from its first line on.
struct TServerListDocument {
    VCellDocument Servers;
};

class VServerListSprite : private TServerListDocument, public VPageListViewSprite {
public:
    static constexpr int32_t kRows = 2;
    static constexpr int32_t kColumns = 4;
    static constexpr int32_t kCellWidth = 178;
    static constexpr int32_t kCellHeight = 122;

    explicit VServerListSprite(VGamePicRes& Pictures);
    ~VServerListSprite() override;

    // Fills the cells (see the implementation for the order). Nothing changes for an empty list.
    void SetServers(const std::vector<TServerInfo>& Servers, const std::string& UserName);
    // The value shown at a position of the whole list (null outside it).
    VServerListCellValue* GetValue(int32_t Index) const;
    int32_t GetServerCount() const { return Servers.GetCount(); }
    const std::string& GetLastLoginName() const { return LastLoginName; }
    // The online counts of every server listed.
    int64_t OnlineSum() const;

    // Fired with the server's name when a cell is clicked; detach it to ignore further clicks.
    void SetOnChoose(TServerChooseEvent Handler) { OnChoose = Handler; }

protected:
    void AssignCell(int32_t Index, VCellValue* Value) override;

private:
    std::unique_ptr<VCellSprite> MakeCell(int32_t Column);
    void CellChoose(const std::string& Name);

    VGamePicRes& Pictures;
    TServerChooseEvent OnChoose;
    std::string LastLoginName;
};

}  // namespace morvek
