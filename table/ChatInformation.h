#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "sprites/ChatChannelChange.h"
#include "sprites/ControlSprites.h"
#include "sprites/EditSprite.h"
#include "sprites/GameBase.h"
#include "sprites/MemoSprite.h"
#include "sprites/ScrollBarSprite.h"
#include "sprites/Sprites.h"
#include "sprites/StrListSprite.h"

namespace morvek {

class VWorkBox;

// The everyone entry of the target list and box: a send with it carries no target.
inline constexpr char kEveryoneTarget[] = "<所有人>";

// Colours (Windows order, $BBGGRR) of the target-list entries by where the name comes from.
inline constexpr uint32_t kTargetNameColor = 0x1DECFF;
inline constexpr uint32_t kTableTargetNameColor = 0x82E895;
inline constexpr uint32_t kFriendTargetNameColor = 0x0000FF;
inline constexpr uint32_t kRoomTargetNameColor = 0xFFCE0E;

// One chat line in memo markup. Names and text come from other players and are escaped, so they
// can neither open tags nor make anchors. Kind 1 system, 2 guild, 3 team, anything else plain.
std::string FormatChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind);

// Where one variant puts its chat parts: holder coordinates, except the clear button and the user
// list's background, which lie on top-level sprites (the screen and the pop-up).
struct TChatLayout {
    TRect Memo;
    TRect ScrollBar;
    TPoint ClearButton;
    TPoint PopupBackground;
    TPoint PopupToggle;
    TRect Input;
    TRect Target;
    TPoint SendButton;
    TPoint ChannelSwitch;
    bool FriendButtons = false;  // the table's add-friend and add-to-blacklist buttons
    TPoint AddFriend;
    TPoint AddBlacklist;
};

// The pop-up of names to address: it covers the screen, and a click anywhere on it closes it.
class VWorkBoxUserListPopup : public AbstractSprite {
public:
    VWorkBoxUserListPopup();
};

// The chat view: the message memo, the input line and the target box, the channel and the sends.
class VChatInformation : public AbstractSprite {
public:
    // (screen name, target or none, text).
    using SendHandler = std::function<void(const std::string& screen, const std::optional<std::string>& target,
                                           const std::string& text)>;

    VChatInformation(VGamePicRes& GameBase, VWorkBox* Owner, std::string ScreenName, const TChatLayout& Layout);
    // Takes its top-level parts (clear button, pop-up) off the screen.
    ~VChatInformation() override;

    // Makes every part and places it by the layout; called once by the box.
    virtual void BuildChat();

    // Appends the formatted line; once the memo holds more than twice kChatHistoryLimit lines the
    // oldest go, down to kChatHistoryLimit. The bar then takes the new range and moves to its end.
    // The memo shows the line at the next frame (ShowPendingLines): a flood of lines costs one
    // layout of what the memo keeps a frame, not a layout a line.
    void AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind);
    // The lines added since the last frame into the memo now, as if added one by one: those that
    // the bound would have pushed out again are never laid out. Runs at every frame.
    void ShowPendingLines();
    bool HasPendingLines() const { return pendingCount_ != 0; }
    void Update(int32_t elapsedMs) override;
    int32_t UpdateDueMs() const override;
    // Takes the input and hands it to the channel's handler; without one nothing happens.
    void Send();
    // Empties the memo, then tells the chat-cleared handler (with 0).
    void ClearChat();

    void AddTargetName(const std::string& name, uint32_t color);
    void ClearTargetNames() { UserList->Clear(); }
    // The list's names with the colours (Windows order) they show in.
    std::vector<std::pair<std::string, uint32_t>> TargetNames() const;
    // Choosing a name in the target list (empty: everyone); the pop-up toggles.
    void ChooseTarget(const std::string& name);
    // Open: closes. Closed: the pop-up handler refills it, then it comes to the front and shows.
    void TogglePopup();
    bool PopupShown() const { return Popup != nullptr && Popup->GetVisible(); }

    void SetSecondChannelEnabled(bool enabled) { ChannelSwitch->SetChannel1Enabled(enabled); }
    int Channel() const { return ChannelSwitch->GetChannel(); }

    // The whole lines the memo shows at once: its height over its line pitch (the line height and
    // the spacing below it). 0 until the memo has measured its cells, when it holds no line either.
    int VisibleLines() const;
    int ScrollRange() const { return ChatScrollBar->GetMax(); }
    int ScrollPosition() const { return ChatScrollBar->GetPosition(); }
    // The range taken from the memo's lines as they are now, then the bar moved (clamped) and
    // the memo's first line with it: for lines put into the memo directly.
    void SetScrollPosition(int position);

    SendHandler OnFirstChannelSend;
    SendHandler OnSecondChannelSend;
    std::function<void(int)> OnChatCleared;
    std::function<void()> OnUserListPopup;

    // Starts the desktop opener for anchors (null: the real one).
    platform::Process* AnchorProcess = nullptr;

    VGamePicRes& GameBase;
    VWorkBox* Owner;
    VMemoSprite* Memo = nullptr;
    VScrollBarSprite* ChatScrollBar = nullptr;
    VWorkBoxUserListPopup* Popup = nullptr;  // top-level
    VBitmapSprite* PopupBackground = nullptr;
    VScrollBarSprite* UserListScrollBar = nullptr;
    VwbUserListSprite* UserList = nullptr;
    VButtonSprite* PopupToggle = nullptr;
    VEditSprite* Input = nullptr;
    VEditSprite* Target = nullptr;
    VButtonSprite* SendButton = nullptr;
    VButtonSprite* ClearButton = nullptr;  // top-level
    VChatChannelChangeSprite* ChannelSwitch = nullptr;
    VButtonSprite* AddFriendButton = nullptr;     // table only
    VButtonSprite* AddBlacklistButton = nullptr;  // table only

protected:
    const TChatLayout& Layout;

private:
    VButtonSprite* AddChatButton(AbstractSprite& parent, const char* clip, int32_t first, int32_t stride, TPoint at);
    void SyncScroll();
    // Lines added before the memo first measured its cells count only from its first layout on.
    void MemoLaidOut(VDocument* Sender);
    void ChatScrolled(AbstractSprite* Sender);
    void InputEnter(AbstractSprite* Sender);
    void SendClick(AbstractSprite* Sender);
    void ClearClick(AbstractSprite* Sender);
    void ToggleClick(AbstractSprite* Sender);
    void PopupClick(AbstractSprite* Sender);
    void UserSelected(const std::string& name);
    void AddFriendClick(AbstractSprite* Sender);
    void AddBlacklistClick(AbstractSprite* Sender);
    void PlayerNameClick(VMemoSprite* sender, const std::string& name);
    void AnchorClick(VMemoSprite* sender, const std::string& first, const std::string& second);

    std::string screenName_;
    // The lines not yet in the memo (the newest that can still show) and how many came in all.
    std::deque<std::string> pendingLines_;
    size_t pendingCount_ = 0;
    std::weak_ptr<void> popupAlive_;
    std::weak_ptr<void> clearAlive_;
};

}  // namespace morvek
