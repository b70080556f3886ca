#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sprites/ControlSprites.h"
#include "sprites/GameBase.h"
#include "sprites/Sprites.h"
#include "table/ChatInformation.h"
#include "table/SystemTool.h"

namespace morvek {

// The table's frame picture; its transparent corner above the tool buttons takes no hits.
class VWorkBoxBackground final : public VBitmapSprite {
public:
    using VBitmapSprite::VBitmapSprite;
    bool HitTest(int32_t X, int32_t Y) override;
};

// The strip of chat and tool controls the table, the hall and the server screen share.
//
// Made through Create: the box goes into its parent's list (the screen's engine by default) before
// its parts are built, so the parts that lie on the screen itself (the chat's clear button and the
// user-list pop-up) come above the box.
class VWorkBox : public AbstractSprite {
public:
    template <typename T>
    static T* Create(VGamePicRes& GameBase, std::string ScreenName, AbstractSprite* Parent = nullptr) {
        auto box = std::unique_ptr<T>(new T(GameBase, std::move(ScreenName)));
        T* raw = Parent != nullptr ? Parent->AddChild(std::move(box)) : GameBase.GetEngine()->AddSprite(std::move(box));
        raw->Build();
        return raw;
    }

    // How many chat lines show at once (-1: no chat view): as many as the chat's memo holds.
    virtual int VisibleChatLines() const { return -1; }

    void AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind);
    void AddTargetName(const std::string& name) {
        if (ChatView) ChatView->AddTargetName(name, kTargetNameColor);
    }
    void AddTableTargetName(const std::string& name) {
        if (ChatView) ChatView->AddTargetName(name, kTableTargetNameColor);
    }
    void AddFriendTargetName(const std::string& name) {
        if (ChatView) ChatView->AddTargetName(name, kFriendTargetNameColor);
    }
    void AddRoomTargetName(const std::string& name) {
        if (ChatView) ChatView->AddTargetName(name, kRoomTargetNameColor);
    }
    void ClearTargetNames() {
        if (ChatView) ChatView->ClearTargetNames();
    }

    // Through the main form when its state differs; then the button of the mode in effect shows (the
    // form's, which a refused switch leaves as it was; the mode asked for without a form).
    void SetFullScreen(bool on);
    bool IsSoundOff() const;

    // Handlers; the chat ones do nothing on the server screen, which has no chat view.
    void SetOnChatSend(VChatInformation::SendHandler handler) {
        if (ChatView) ChatView->OnFirstChannelSend = std::move(handler);
    }
    void SetOnSecondChannelSend(VChatInformation::SendHandler handler) {
        if (ChatView) ChatView->OnSecondChannelSend = std::move(handler);
    }
    void SetOnChatCleared(std::function<void(int)> handler) {
        if (ChatView) ChatView->OnChatCleared = std::move(handler);
    }
    // Called before the pop-up opens, to refill it.
    void SetOnUserListPopup(std::function<void()> handler) {
        if (ChatView) ChatView->OnUserListPopup = std::move(handler);
    }
    void SetOnExit(std::function<void()> handler) { OnExit = std::move(handler); }
    void SetOnBack(std::function<void()> handler) { OnBack = std::move(handler); }

    void SetLeftLabel(const std::string& text) { Tool->SetLeftLabel(text); }
    void SetRightLabel(const std::string& text) { Tool->SetRightLabel(text); }
    void SetBetNumber(int64_t value) { Tool->SetBetNumber(value); }
    void SetExitEnabled(bool enabled) { Tool->ExitButton->SetEnabled(enabled); }
    void SetMusicSuppressed(bool suppressed) { Tool->SetMusicSuppressed(suppressed); }
    void SetSecondChannelEnabled(bool enabled) {
        if (ChatView) ChatView->SetSecondChannelEnabled(enabled);
    }

    const std::string& ScreenName() const { return screenName_; }

    VGamePicRes& GameBase;
    AbstractSprite* Holder = nullptr;      // the frame both parts lie on
    VChatInformation* ChatView = nullptr;  // null on the server screen
    VSystemTool* Tool = nullptr;

    std::function<void()> OnExit;
    std::function<void()> OnBack;
    // The table's add-friend and add-to-blacklist buttons, with the target box's text.
    std::function<void(const std::string&)> OnAddFriend;
    std::function<void(const std::string&)> OnAddBlacklist;

    // The table box's transparent corner above the tool buttons takes no hits.
    static bool TableCornerHit(int x, int y) { return !(x >= 341 && y <= 39); }

protected:
    VWorkBox(VGamePicRes& GameBase, std::string ScreenName);
    // Builds the frame and the parts; Create calls it once the box is in its list.
    void Build();
    virtual void BuildFrame() = 0;
    virtual std::unique_ptr<VChatInformation> MakeChat() { return nullptr; }
    virtual std::unique_ptr<VSystemTool> MakeTool() = 0;

private:
    std::string screenName_;
};

// The table's box: its frame picture, chat with the add-friend and blacklist buttons, tools.
class VprWorkBox final : public VWorkBox {
public:
    int VisibleChatLines() const override { return ChatView != nullptr ? ChatView->VisibleLines() : 0; }
    bool HitTest(int32_t X, int32_t Y) override;

protected:
    void BuildFrame() override;
    std::unique_ptr<VChatInformation> MakeChat() override;
    std::unique_ptr<VSystemTool> MakeTool() override;

private:
    friend class VWorkBox;
    VprWorkBox(VGamePicRes& GameBase, std::string ScreenName) : VWorkBox(GameBase, std::move(ScreenName)) {}
};

// The hall's box: an empty holder along the foot of the screen.
class VhWorkBox final : public VWorkBox {
public:
    int VisibleChatLines() const override { return ChatView != nullptr ? ChatView->VisibleLines() : 0; }

protected:
    void BuildFrame() override;
    std::unique_ptr<VChatInformation> MakeChat() override;
    std::unique_ptr<VSystemTool> MakeTool() override;

private:
    friend class VWorkBox;
    VhWorkBox(VGamePicRes& GameBase, std::string ScreenName) : VWorkBox(GameBase, std::move(ScreenName)) {}
};

// The server screen's box: the tool box only, along the top.
class VsWorkBox final : public VWorkBox {
public:
    int VisibleChatLines() const override { return 0; }

protected:
    void BuildFrame() override;
    std::unique_ptr<VSystemTool> MakeTool() override;

private:
    friend class VWorkBox;
    VsWorkBox(VGamePicRes& GameBase, std::string ScreenName) : VWorkBox(GameBase, std::move(ScreenName)) {}
};

// The layout rows of the three variants.
const TChatLayout& TableChatLayout();
const TChatLayout& HallChatLayout();
const TToolLayout& TableToolLayout();
const TToolLayout& HallToolLayout();
const TToolLayout& ServerToolLayout();

}  // namespace morvek
