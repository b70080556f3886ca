#include "table/ChatInformation.h"

#include <algorithm>

#include "platform/ShellOpener.h"

namespace morvek {

namespace {

std::string PlayerName(const std::string& name) {
    const std::string escaped = EscapeMarkup(name);
    return "{\\\\playername=" + escaped + "}" + escaped + "{//}";
}

constexpr char kSenderStyle[] = "{\\\\style=\\c$FE8FD6}";
constexpr char kVerbStyle[] = "{\\\\style=\\c$eaff00}";
constexpr char kReceiverStyle[] = "{\\\\style=\\c$A591FC}";

}  // namespace

std::string FormatChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind) {
    std::string line;
    if (sender.empty() && receiver.empty()) {
        line.clear();
    } else if (receiver.empty()) {
        line = kSenderStyle + PlayerName(sender) + kVerbStyle + "说：";
    } else if (receiver != sender) {
        line = kSenderStyle + PlayerName(sender) + kVerbStyle + "对" + kReceiverStyle + PlayerName(receiver) +
               kVerbStyle + "说：";
    } else {
        line = kSenderStyle + PlayerName(sender) + kVerbStyle + "自言自语：";
    }
    const std::string body = EscapeMarkup(text);
    switch (kind) {
        case 1: return line + "{\\\\style=\\c$0000ff}" + body;
        case 2: return "{\\\\style=\\c$FFFF00}【公会】 {//}" + line + "{\\\\style=\\c$FFFF00}" + body;
        case 3: return "{\\\\style=\\c$FF00FF}【队伍】 {//}" + line + "{\\\\style=\\c$FFFF00}" + body;
        default: return line + "{\\\\style=\\c$8CFFAC}" + body;
    }
}

VChatInformation::VChatInformation(std::string screenName, int visibleLines)
    : screenName_(std::move(screenName)), visibleLines_(visibleLines) {
    Memo = AddChild(std::make_unique<VMemoSprite>());
    Memo->SetWidth(302);
    Memo->SetOnPlayerNameClick(VMemoSprite::TPlayerNameClickEvent::Of<&VChatInformation::PlayerNameClick>(this));
    Memo->OnAnchorClick = VMemoSprite::TAnchorClickEvent::Of<&VChatInformation::AnchorClick>(this);
    Input = AddChild(std::make_unique<VEditSprite>());
    Input->SetOnEnter(TEditNotifyEvent::Of<&VChatInformation::InputEnter>(this));
    Target = AddChild(std::make_unique<VEditSprite>());
    Target->SetText(kEveryoneTarget);
}

void VChatInformation::AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                                   int kind) {
    Memo->AddLine(FormatChatLine(sender, receiver, text, kind));
    SyncScroll();
}

void VChatInformation::SyncScroll() {
    const int range = std::max(0, Memo->GetLineCount() - visibleLines_);
    if (range != scrollRange_) {
        scrollRange_ = range;
        SetScrollPosition(range);
    }
}

void VChatInformation::SetScrollPosition(int position) {
    scrollPosition_ = std::clamp(position, 0, scrollRange_);
    Memo->SetTopLine(scrollPosition_);
}

void VChatInformation::Send() {
    const SendHandler* handler = nullptr;
    if (channel_ == 0) handler = &OnFirstChannelSend;
    if (channel_ == 1) handler = &OnSecondChannelSend;
    if (handler == nullptr || !*handler) return;
    const std::string text = Input->GetText();
    Input->SetText("");
    if (text.empty()) return;
    const std::string target = Target->GetText();
    (*handler)(screenName_, target == kEveryoneTarget ? std::nullopt : std::optional<std::string>(target), text);
}

void VChatInformation::ClearChat() {
    Memo->Clear();
    SyncScroll();
    if (OnChatCleared) OnChatCleared(0);
}

void VChatInformation::ChooseTarget(const std::string& name) { Target->SetText(name.empty() ? kEveryoneTarget : name); }

void VChatInformation::InputEnter(AbstractSprite*) { Send(); }

void VChatInformation::PlayerNameClick(VMemoSprite*, const std::string& name) { Target->SetText(name); }

void VChatInformation::AnchorClick(VMemoSprite*, const std::string& first, const std::string&) {
    // Anchors are the program's own lines; they open outside, never signed.
    platform::ShellOpener::OpenHttpAddress(first, AnchorProcess ? *AnchorProcess : platform::HostProcesses());
}

}  // namespace morvek
