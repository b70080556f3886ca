/*
 * Builds and runs the chat view of a work box. BuildChat creates the memo, bars, input, target
 * box, buttons and the user-list pop-up, and hooks their events to the private handlers.
 * AddChatLine only queues formatted lines. Each frame Update calls ShowPendingLines, which trims
 * the memo and appends only the lines that survive, then SyncScroll. The clear button and pop-up
 * live on the engine's top level, so the destructor removes them only while their alive tokens
 * hold.
 */
#include "table/ChatInformation.h"

#include <algorithm>
#include <utility>

#include "foundation/Q_Types.h"
#include "net/InHallType.h"

#include "platform/ShellOpener.h"
#include "table/WorkBox.h"

namespace morvek {

namespace {

// The escaped name appears twice: as the tag's parameter and as the visible text. This lets the
// memo report a click on it to PlayerNameClick.
std::string PlayerNameLink(const std::string& name) {
    const std::string escaped = EscapeMarkup(name);
    return "{\\\\playername=" + escaped + "}" + escaped + "{//}";
}

constexpr char kSenderStyle[] = "{\\\\style=\\c$FE8FD6}";
constexpr char kVerbStyle[] = "{\\\\style=\\c$eaff00}";
constexpr char kReceiverStyle[] = "{\\\\style=\\c$A591FC}";

}  // namespace

// The prefix depends on who is named. With neither sender nor receiver there is only the body.
// With no receiver the sender speaks to all. With a different receiver the line names both. With
// the same name the sender talks to themself.
std::string FormatChatLine(const std::string& sender, const std::string& receiver, const std::string& text, int kind) {
    std::string line;
    if (sender.empty() && receiver.empty()) {
        line.clear();
    } else if (receiver.empty()) {
        line = kSenderStyle + PlayerNameLink(sender) + kVerbStyle + "说：";
    } else if (receiver != sender) {
        line = kSenderStyle + PlayerNameLink(sender) + kVerbStyle + "对" + kReceiverStyle + PlayerNameLink(receiver) +
               kVerbStyle + "说：";
    } else {
        line = kSenderStyle + PlayerNameLink(sender) + kVerbStyle + "自言自语：";
    }
    const std::string body = EscapeMarkup(text);
    // Kinds 2 and 3 put a channel tag in front of the speaker. Each kind picks its own body style.
    switch (kind) {
        case 1: return line + "{\\\\style=\\c$0000ff}" + body;
        case 2: return "{\\\\style=\\c$FFFF00}【公会】 {//}" + line + "{\\\\style=\\c$FFFF00}" + body;
        case 3: return "{\\\\style=\\c$FF00FF}【队伍】 {//}" + line + "{\\\\style=\\c$FFFF00}" + body;
        default: return line + "{\\\\style=\\c$8CFFAC}" + body;
    }
}

// Covers the screen from just above it and starts hidden. TogglePopup shows it.
VWorkBoxUserListPopup::VWorkBoxUserListPopup() {
    SetPosition(0, -19);
    SetWidth(800);
    SetHeight(619);
    SetVisible(false);
}

VChatInformation::VChatInformation(VGamePicRes& GameBase, VWorkBox* Owner, std::string ScreenName,
                                   const TChatLayout& Layout)
    : GameBase(GameBase), Owner(Owner), Layout(Layout), screenName_(std::move(ScreenName)) {
    // The holder passes mouse input through to its children.
    IgnoreMouse = true;
}

VChatInformation::~VChatInformation() {
    // The screen's list owns the top-level parts; take them off while they are still there.
    if (!clearAlive_.expired()) ClearButton->RemoveFromParent();
    if (!popupAlive_.expired()) Popup->RemoveFromParent();
}

VButtonSprite* VChatInformation::AddChatButton(AbstractSprite& parent, const char* clip, int32_t first, int32_t stride,
                                               TPoint at) {
    // The parent takes ownership. AutoSize fits the button to its clip before it is placed.
    auto* button = parent.AddChild(std::make_unique<VButtonSprite>(GameBase.GetClips().GetClip(clip), first, stride));
    button->AutoSize();
    button->SetPosition(at.X, at.Y);
    return button;
}

void VChatInformation::BuildChat() {
    VSpriteEngine& engine = *GameBase.GetEngine();
    VBitmapClip* arrows = GameBase.GetClips().GetClip("workboxbtnscroll");

    // The clear button goes onto the engine's top level, not this holder, so its layout point is
    // in screen coordinates.
    auto clear = std::make_unique<VButtonSprite>(GameBase.GetClips().GetClip("btnChatClear"), 0, 1);
    clear->AutoSize();
    clear->SetPosition(Layout.ClearButton.X, Layout.ClearButton.Y);
    clear->OnClick = TSpriteNotifyEvent::Of<&VChatInformation::ClearClick>(this);
    ClearButton = engine.AddSprite(std::move(clear));
    // The destructor checks this token so it never touches a button the engine has already
    // destroyed.
    clearAlive_ = ClearButton->Alive();

    Memo = AddChild(std::make_unique<VMemoSprite>());
    Memo->SetWidth(302);
    Memo->SetPosition(Layout.Memo.Left, Layout.Memo.Top);
    Memo->SetWidth(Layout.Memo.Width());
    Memo->SetHeight(Layout.Memo.Height());
    Memo->SetOnPlayerNameClick(VMemoSprite::TPlayerNameClickEvent::Of<&VChatInformation::PlayerNameClick>(this));
    Memo->OnAnchorClick = VMemoSprite::TAnchorClickEvent::Of<&VChatInformation::AnchorClick>(this);
    // Before its first layout the memo has no line height, so VisibleLines is 0. This hook redoes
    // the scroll range once it is measured.
    Memo->SetOnFirstLayout(VDocument::TLayoutEvent::Of<&VChatInformation::MemoLaidOut>(this));

    ChatScrollBar = AddChild(VScrollBarSprite::CreateShared(GameBase.GetClips().GetClip("WorkBoxChatScrollBarBG"),
                                                            arrows, 0, 1, 2, 3, kScrollVertical, 0, 0, 0));
    ChatScrollBar->SetPosition(Layout.ScrollBar.Left, Layout.ScrollBar.Top);
    ChatScrollBar->SetWidth(Layout.ScrollBar.Width());
    ChatScrollBar->SetHeight(Layout.ScrollBar.Height());
    ChatScrollBar->OnScroll = TSpriteNotifyEvent::Of<&VChatInformation::ChatScrolled>(this);

    // The user list's pop-up, on top of the screen while it shows.
    auto popup = std::make_unique<VWorkBoxUserListPopup>();
    popup->OnClick = TSpriteNotifyEvent::Of<&VChatInformation::PopupClick>(this);
    // Also top-level, so BringToFront can lift it above the whole screen.
    Popup = engine.AddSprite(std::move(popup));
    popupAlive_ = Popup->Alive();
    PopupBackground = Popup->AddChild(
        std::make_unique<VBitmapSprite>(GameBase.GetSurfaces().GetSurface("WorkBoxUserListBackGround")));
    PopupBackground->SetPosition(Layout.PopupBackground.X, Layout.PopupBackground.Y);
    UserList = PopupBackground->AddChild(std::make_unique<VwbUserListSprite>(76, 14, 6));
    UserList->SetPosition(6, 6);
    UserList->SetHeight(90);
    UserList->SetFontSize(10);
    UserList->SetUnique(true);
    UserList->SetHoverColor(ColorToColor32(0x5A51C0));
    UserList->SetSelectedColor(ColorToColor32(0x352DA6));
    UserList->SetOnUserSelect(TUserSelectEvent::Of<&VChatInformation::UserSelected>(this));
    VBitmapClip* listTrack = GameBase.GetClips().GetClip("WorkBoxUserListScrollBackGround");
    UserListScrollBar = PopupBackground->AddChild(
        VScrollBarSprite::CreateShared(listTrack, arrows, 0, 1, 2, 3, kScrollVertical, 0, 0, 0));
    UserListScrollBar->SetPosition(98, 4);
    UserListScrollBar->SetWidth(20);
    UserListScrollBar->SetHeight(listTrack->GetFrameHeight());
    // The list drives its own scroll bar.
    UserList->AttachScrollBar(UserListScrollBar, false);

    PopupToggle = AddChatButton(*this, "workboxbtnscroll", 1, 3, Layout.PopupToggle);
    PopupToggle->OnClick = TSpriteNotifyEvent::Of<&VChatInformation::ToggleClick>(this);

    Input = AddChild(std::make_unique<VEditSprite>());
    Input->SetPosition(4, 95);
    Input->SetPosition(Layout.Input.Left, Layout.Input.Top);
    Input->SetWidth(Layout.Input.Width());
    Input->SetHeight(Layout.Input.Height());
    Input->GetFont().SetColor(0xFFFFF000);
    Input->TabStop = true;
    Input->SetOnEnter(TEditNotifyEvent::Of<&VChatInformation::InputEnter>(this));

    SendButton = AddChatButton(*this, "WorkBoxBtnChat", 0, 7, Layout.SendButton);
    SendButton->OnClick = TSpriteNotifyEvent::Of<&VChatInformation::SendClick>(this);

    Target = AddChild(std::make_unique<VEditSprite>());
    Target->SetWidth(80);
    Target->SetHeight(18);
    Target->SetPosition(Layout.Target.Left, Layout.Target.Top);
    Target->SetWidth(Layout.Target.Width());
    Target->SetHeight(Layout.Target.Height());
    Target->GetFont().SetColor(0xFFFFF000);
    Target->CaretColor = ColorToColor32(0xEEFF00);
    Target->TabStop = true;
    // The target starts as the everyone entry, so a send carries no target until a name is chosen.
    Target->SetText(kEveryoneTarget);

    // Tab goes from the input line to the target box and back.
    engine.GetTabFocusEngine()->AddSprite(Input, 0, 0);
    engine.GetTabFocusEngine()->AddSprite(Target, 0, 1);

    ChannelSwitch = AddChild(
        std::make_unique<VChatChannelChangeSprite>(GameBase.GetClips().GetClip("WorkBoxBtnChat"), 6, 3, 0, 7, false));
    ChannelSwitch->SetPosition(Layout.ChannelSwitch.X, Layout.ChannelSwitch.Y);

    // Only layouts that ask for them get these buttons. Elsewhere both pointers stay null.
    if (Layout.FriendButtons) {
        AddFriendButton = AddChatButton(*this, "WorkBoxBtnChat", 2, 7, Layout.AddFriend);
        AddFriendButton->OnClick = TSpriteNotifyEvent::Of<&VChatInformation::AddFriendClick>(this);
        AddBlacklistButton = AddChatButton(*this, "WorkBoxBtnChat", 1, 7, Layout.AddBlacklist);
        AddBlacklistButton->OnClick = TSpriteNotifyEvent::Of<&VChatInformation::AddBlacklistClick>(this);
    }
}

namespace {

// A long session keeps what the hall's chat list keeps, so a line costs the same at any hour: past
// twice the limit the memo is cut back to the limit.
constexpr size_t kMostChatLines = 2 * kChatHistoryLimit;

// The lines a memo of `count` lines keeps when lines are added one at a time, each past the bound
// cutting it back.
size_t KeptChatLines(size_t count) {
    // Up to twice the limit, nothing is cut. Past that, the count cycles through limit + 1 values.
    // For example, with a limit of 100 a count of 201 cuts back to 100, and 250 gives 100 + 49 %
    // 101 = 149.
    if (count <= kMostChatLines) return count;
    const size_t limit = kChatHistoryLimit;
    return limit + (count - kMostChatLines - 1) % (limit + 1);
}

}  // namespace

void VChatInformation::AddChatLine(const std::string& sender, const std::string& receiver, const std::string& text,
                                   int kind) {
    // pendingCount_ counts every line added, while the deque holds at most kMostChatLines.
    // ShowPendingLines needs the full count to know how far the bound would have cut.
    pendingLines_.push_back(FormatChatLine(sender, receiver, text, kind));
    ++pendingCount_;
    // Older lines can no longer show, whatever the memo holds.
    if (pendingLines_.size() > kMostChatLines) pendingLines_.pop_front();
    NoteSpriteActivity();
}

void VChatInformation::ShowPendingLines() {
    if (pendingCount_ == 0) return;
    // The queue is moved out and left empty, so lines added while the memo updates wait for the
    // next frame.
    const std::deque<std::string> lines = std::exchange(pendingLines_, {});
    const size_t held = static_cast<size_t>(Memo->Document.GetParagraphCount());
    // kept is the size the memo would have after the lines were added one by one.
    const size_t kept = KeptChatLines(held + std::exchange(pendingCount_, 0));
    // Only the newest pending lines that would survive are laid out. The rest of kept comes from
    // the oldest held lines that stay. With a limit of 100, 150 held and 60 pending, kept is 109:
    // 60 are added, 49 stay and 101 are deleted.
    const size_t added = std::min(lines.size(), kept);
    const size_t stay = kept - added;
    if (held > stay) Memo->DeleteFirstParagraphs(static_cast<int32_t>(held - stay));
    for (size_t i = lines.size() - added; i < lines.size(); ++i) Memo->AddLine(lines[i]);
    SyncScroll();
}

void VChatInformation::Update(int32_t) { ShowPendingLines(); }

// 0 asks for an update on the next frame while lines wait; otherwise no update is due.
int32_t VChatInformation::UpdateDueMs() const { return HasPendingLines() ? 0 : kUpdateNeverDue; }

int VChatInformation::VisibleLines() const {
    const VDocument& document = Memo->Document;
    const int32_t pitch = document.LineHeight + document.LineSpacing;
    // The guard also stops a division by zero before the memo is measured.
    if (document.LineHeight <= 0 || pitch <= 0) return 0;
    // The memo draws whole lines only, the spacing under the last one need not fit.
    return std::max(0, (document.Height + document.LineSpacing) / pitch);
}

void VChatInformation::SyncScroll() {
    // The range is the lines that do not fit. It is 0 when all fit.
    const int range = std::max(0, Memo->GetLineCount() - VisibleLines());
    // The first argument is the position, so a new range also moves the bar to its end and shows
    // the newest line. An unchanged range keeps the reader's position.
    if (range != ChatScrollBar->GetMax()) ChatScrollBar->SetRange(range, 0, range);
    Memo->SetTopLine(ChatScrollBar->GetPosition());
}

void VChatInformation::MemoLaidOut(VDocument*) { SyncScroll(); }

void VChatInformation::ChatScrolled(AbstractSprite*) { Memo->SetTopLine(ChatScrollBar->GetPosition()); }

void VChatInformation::AddTargetName(const std::string& name, uint32_t color) {
    UserList->AddColored(name, ColorToColor32(color));
}

std::vector<std::pair<std::string, uint32_t>> VChatInformation::TargetNames() const {
    std::vector<std::pair<std::string, uint32_t>> names;
    for (int32_t i = 0; i < UserList->GetCount(); ++i) {
        const TARGBColor32 c = UserList->ItemColor(i);
        // Swaps the lowest and third bytes and drops the top byte: 0xFFFF8800 gives 0x0088FF.
        names.emplace_back(UserList->GetItems()[size_t(i)], (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    }
    return names;
}

void VChatInformation::SetScrollPosition(int position) {
    const int range = std::max(0, Memo->GetLineCount() - VisibleLines());
    // Clamps the position into the current range, e.g. 50 becomes 30 when only 30 lines are
    // hidden.
    ChatScrollBar->SetRange(std::clamp(position, 0, range), 0, range);
    Memo->SetTopLine(ChatScrollBar->GetPosition());
}

void VChatInformation::Send() {
    const SendHandler* handler = nullptr;
    // Only channels 0 and 1 have handlers. On any other channel, or with an empty handler, the
    // input is left as typed.
    if (Channel() == 0) handler = &OnFirstChannelSend;
    if (Channel() == 1) handler = &OnSecondChannelSend;
    if (handler == nullptr || !*handler) return;
    const std::string text = Input->GetText();
    // The input is emptied before the empty check, and an empty line is never handed on.
    Input->SetText("");
    if (text.empty()) return;
    // The everyone entry is sent as no target.
    const std::string target = Target->GetText();
    (*handler)(screenName_, target == kEveryoneTarget ? std::nullopt : std::optional<std::string>(target), text);
}

// Pending lines go too, so the next frame cannot bring them back into the emptied memo.
void VChatInformation::ClearChat() {
    pendingLines_.clear();
    pendingCount_ = 0;
    Memo->Clear();
    SyncScroll();
    if (OnChatCleared) OnChatCleared(0);
}

void VChatInformation::ChooseTarget(const std::string& name) {
    // An empty name returns the box to the everyone entry. The toggle then closes the pop-up the
    // name was chosen in.
    Target->SetText(name.empty() ? kEveryoneTarget : name);
    TogglePopup();
}

void VChatInformation::TogglePopup() {
    if (Popup->GetVisible()) {
        Popup->SetVisible(false);
        return;
    }
    // The handler runs before the pop-up shows, so it can refill the list first.
    if (OnUserListPopup) OnUserListPopup();
    Popup->BringToFront();
    Popup->SetVisible(true);
}

void VChatInformation::InputEnter(AbstractSprite*) { Send(); }
void VChatInformation::SendClick(AbstractSprite*) { Send(); }
void VChatInformation::ClearClick(AbstractSprite*) { ClearChat(); }
void VChatInformation::ToggleClick(AbstractSprite*) { TogglePopup(); }
void VChatInformation::PopupClick(AbstractSprite*) { TogglePopup(); }
void VChatInformation::UserSelected(const std::string& name) { ChooseTarget(name); }

void VChatInformation::AddFriendClick(AbstractSprite*) {
    // Passes the target box text as it stands, which may be the everyone entry. The blacklist
    // button works the same way.
    if (Owner && Owner->OnAddFriend) Owner->OnAddFriend(Target->GetText());
}

void VChatInformation::AddBlacklistClick(AbstractSprite*) {
    if (Owner && Owner->OnAddBlacklist) Owner->OnAddBlacklist(Target->GetText());
}

void VChatInformation::PlayerNameClick(VMemoSprite*, const std::string& name) { Target->SetText(name); }

// Only the anchor's first string is opened; the second is ignored.
void VChatInformation::AnchorClick(VMemoSprite*, const std::string& first, const std::string&) {
    // Anchors are the program's own lines; they open outside, never signed.
    platform::ShellOpener::OpenHttpAddress(first, AnchorProcess ? *AnchorProcess : platform::HostProcesses());
}

}  // namespace morvek
