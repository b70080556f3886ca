#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "sprites/EditSprite.h"
#include "sprites/MemoSprite.h"
#include "sprites/Sprites.h"

namespace morvek {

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

// The chat view: the message memo, the input line and the target box, the channel and the sends.
class VChatInformation : public AbstractSprite {
public:
    // (screen name, target or none, text).
    using SendHandler = std::function<void(const std::string& screen, const std::optional<std::string>& target,
                                           const std::string& text)>;

    VChatInformation(std::string screenName, int visibleLines);

    void AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind);
    // Takes the input and hands it to the channel's handler; without one nothing happens.
    void Send();
    // Empties the memo, then tells the chat-cleared handler (with 0).
    void ClearChat();

    void AddTargetName(const std::string& name, uint32_t color) { targetNames_.emplace_back(name, color); }
    void ClearTargetNames() { targetNames_.clear(); }
    const std::vector<std::pair<std::string, uint32_t>>& TargetNames() const { return targetNames_; }
    // Choosing a name in the target list (empty: everyone).
    void ChooseTarget(const std::string& name);

    // The channel switch: 1 only while the second channel is allowed.
    void SetChannel(int channel) {
        if (channel != 1 || secondChannelEnabled_) channel_ = channel;
    }
    void SetSecondChannelEnabled(bool enabled) { secondChannelEnabled_ = enabled; }
    int Channel() const { return channel_; }

    int ScrollRange() const { return scrollRange_; }
    int ScrollPosition() const { return scrollPosition_; }
    void SetScrollPosition(int position);

    SendHandler OnFirstChannelSend;
    SendHandler OnSecondChannelSend;
    std::function<void(int)> OnChatCleared;

    // Starts the desktop opener for anchors (null: the real one).
    platform::Process* AnchorProcess = nullptr;

    VMemoSprite* Memo = nullptr;
    VEditSprite* Input = nullptr;
    VEditSprite* Target = nullptr;

private:
    void SyncScroll();
    void InputEnter(AbstractSprite* sender);
    void PlayerNameClick(VMemoSprite* sender, const std::string& name);
    void AnchorClick(VMemoSprite* sender, const std::string& first, const std::string& second);

    std::string screenName_;
    int visibleLines_;
    int channel_ = 0;
    bool secondChannelEnabled_ = false;
    int scrollRange_ = 0;
    int scrollPosition_ = 0;
    std::vector<std::pair<std::string, uint32_t>> targetNames_;
};

}  // namespace morvek
