#pragma once

#include <memory>
#include <string>

#include "sprites/Sprites.h"
#include "table/ChatInformation.h"
#include "table/SystemTool.h"

namespace morvek {

// The strip of chat and tool controls the table, the hall and the server screen share.
class VWorkBox : public AbstractSprite {
public:
    // How many chat lines show at once (-1: no chat view).
    virtual int VisibleChatLines() const { return -1; }

    // Builds the parts; called once by the variant's maker.
    void Build();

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

    void SetLeftLabel(const std::string& text) { Tool->SetLeftLabel(text); }
    void SetRightLabel(const std::string& text) { Tool->SetRightLabel(text); }
    void SetBetNumber(int64_t value) { Tool->SetBetNumber(value); }
    void SetMusicSuppressed(bool suppressed) { Tool->SetMusicSuppressed(suppressed); }
    void SetSecondChannelEnabled(bool enabled) {
        if (ChatView) ChatView->SetSecondChannelEnabled(enabled);
    }
    bool IsSoundOff() const;

    const std::string& ScreenName() const { return screenName_; }
    VChatInformation* ChatView = nullptr;  // null on the server screen
    VSystemTool* Tool = nullptr;

    // The table box's transparent corner above the tool buttons takes no hits.
    static bool TableCornerHit(int x, int y) { return !(x >= 341 && y <= 39); }

protected:
    explicit VWorkBox(std::string screenName) : screenName_(std::move(screenName)) {}
    virtual std::unique_ptr<VSystemTool> MakeTool() = 0;

private:
    std::string screenName_;
};

class VprWorkBox final : public VWorkBox {
public:
    explicit VprWorkBox(std::string screenName) : VWorkBox(std::move(screenName)) { Build(); }
    int VisibleChatLines() const override { return 4; }

protected:
    std::unique_ptr<VSystemTool> MakeTool() override { return std::make_unique<VprSystemTool>(ScreenName()); }
};

class VhWorkBox final : public VWorkBox {
public:
    explicit VhWorkBox(std::string screenName) : VWorkBox(std::move(screenName)) { Build(); }
    int VisibleChatLines() const override { return 4; }

protected:
    std::unique_ptr<VSystemTool> MakeTool() override { return std::make_unique<VhSystemTool>(ScreenName()); }
};

class VsWorkBox final : public VWorkBox {
public:
    explicit VsWorkBox(std::string screenName) : VWorkBox(std::move(screenName)) { Build(); }
    int VisibleChatLines() const override { return 0; }

protected:
    std::unique_ptr<VSystemTool> MakeTool() override { return std::make_unique<VsSystemTool>(ScreenName()); }
};

}  // namespace morvek
