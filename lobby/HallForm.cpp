/*
 * Builds the hall screen's sprite tree in one constructor. A full-screen background is added to
 * the process, and the chat and tool strips, the player panel with its friend box, the work box,
 * the paged room list, the queue panel and the replay button all hang beneath it. Pictures and
 * buttons are looked up by name through the hall picture helpers, so a name that is missing gives
 * an empty sprite rather than an error. The form keeps raw pointers to each sprite so the hall
 * process can wire events and update them later. The queue buttons start hidden, and the replay
 * button follows the local configuration.
 */
#include "lobby/HallForm.h"

#include "foundation/LocalCfg.h"
#include "lobby/HallPictures.h"
#include "net/GameProcess.h"

namespace morvek {
namespace {

constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
// The friend box is a square of this side. The tab buttons and the list share it.
constexpr int32_t kFriendBoxSize = 117;
constexpr int32_t kFriendListWidth = 96;
constexpr int32_t kFriendListRows = 5;
constexpr int32_t kFriendListRowHeight = 15;

}  // namespace

VHallForm::VHallForm(TGameProcess& process, THallData* data) : Res(process.GetGameBase()), Data(data) {
    // A missing "HallBG" still yields an empty bitmap sprite, so Background is never null and
    // every later AddChild has an owner.
    AbstractSurface* backdrop = FindHallPicture(Res, "HallBG");
    Background =
        process.AddSprite(backdrop ? std::make_unique<VBitmapSprite>(backdrop) : std::make_unique<VBitmapSprite>());
    Background->SetPosition(0, 0);
    Background->SetWidth(kScreenWidth);
    Background->SetHeight(kScreenHeight);
    ChatBackground = AddHallPicture(*Background, Res, "WorkBoxChatBG", 10, 505);
    ToolBackground = AddHallPicture(*Background, Res, "WorkBoxToolBG", 0, 0);
    // Anchors the tool strip to the bottom edge: a 40-pixel-high strip gets a top of 600 - 40 =
    // 560.
    ToolBackground->SetTop(kScreenHeight - ToolBackground->GetHeight());

    PlayerPanel = Background->AddChild(MakePlayerInfo<VHallPlayerInfoSprite>(Res));
    PlayerPanel->SetPosition(48, 68);
    PlayerPanel->SetWidth(153);
    PlayerPanel->SetHeight(427);

    // The tab buttons side by side under the list, which takes the height they leave.
    FriendContainer = PlayerPanel->AddChild(std::make_unique<AbstractSprite>());
    FriendContainer->SetPosition(23, 278);
    FriendContainer->SetWidth(kFriendBoxSize);
    FriendContainer->SetHeight(kFriendBoxSize);
    FriendPageButton = AddHallButton<VSoundButtonSprite>(*FriendContainer, Res, "btnPageFriend", 0, 0);
    BadManPageButton = AddHallButton<VSoundButtonSprite>(*FriendContainer, Res, "btnPageBadMan", 0, 0);
    // FriendPage sits at the bottom-left corner, and BadMan sits beside it at an x equal to
    // FriendPage's width.
    FriendPageButton->SetTop(kFriendBoxSize - FriendPageButton->GetHeight());
    BadManPageButton->SetPosition(FriendPageButton->GetWidth(), kFriendBoxSize - BadManPageButton->GetHeight());
    FriendList = FriendContainer->AddChild(
        std::make_unique<VFriendListSprite>(kFriendListWidth, kFriendListRows, kFriendListRowHeight));
    FriendList->SetPosition(1, 1);
    FriendList->SetFontSize(10);
    // With two 20-pixel-high buttons, the list gets 117 - 20 - 20 = 77 pixels.
    FriendList->SetHeight(kFriendBoxSize - FriendPageButton->GetHeight() - BadManPageButton->GetHeight());
    FriendScrollBar = FriendContainer->AddChild(std::make_unique<VScrollBarSprite>(
        FindHallClip(Res, "FLScrollBG"), FindHallClip(Res, "FLScrollUp"), FindHallClip(Res, "FLScrollDown"),
        FindHallClip(Res, "FLScrollBar"), kScrollVertical, 0, 0, 0));
    // The list and its scroll bar are both children of the container, so they move with the friend
    // box.
    FriendList->AttachScrollBar(FriendScrollBar, true);

    FriendAddButton = AddHallButton<VSoundButtonSprite>(*PlayerPanel, Res, "BtnFriendAdd", 10, 397);
    FriendDeleteButton = AddHallButton<VSoundButtonSprite>(*PlayerPanel, Res, "BtnFriendDelete", 78, 397);

    // The work box is created with Background as its parent through VWorkBox::Create rather than
    // through AddChild.
    WorkBox = VWorkBox::Create<VhWorkBox>(Res, "Hall", Background);

    RoomList = Background->AddChild(std::make_unique<VRoomListSprite>(Res));
    RoomList->SetPosition(243, 60);
    // Both paging buttons use the "BtnPages" clip with two frames per state. Prev starts at frame
    // 0 and Next at frame 1, 130 pixels further right.
    PrevPageButton = AddHallButton<VSoundButtonSprite>(*Background, Res, "BtnPages", 531, 510, 0, 2);
    NextPageButton = AddHallButton<VSoundButtonSprite>(*Background, Res, "BtnPages", 531 + 130, 510, 1, 2);
    // The room list receives its paging buttons so that it can turn its own pages.
    RoomList->SetPrevButton(PrevPageButton);
    RoomList->SetNextButton(NextPageButton);

    QueuePanel = AddHallPicture(*Background, Res, "QueuePaiDuiBG", 378, 168);
    QueueLabel = QueuePanel->AddChild(std::make_unique<VLabelSprite>());
    QueueLabel->SetPosition(37, 45);
    QueueLabel->SetWidth(198);
    QueueLabel->SetHeight(20);
    QueueLabel->SetAlignment(2);
    QueueLabel->SetFontSize(10);
    QueueLabel->SetFontColor(ColorToColor32(kQueueLabelColor));
    // Queue and cancel share one spot on the panel. The hall's refresh shows exactly one of them,
    // depending on whether the player is queued.
    QueueButton = AddHallButton<VSoundButtonSprite>(*QueuePanel, Res, "btnQueuePaiDui", 77, 70);
    CancelQueueButton = AddHallButton<VSoundButtonSprite>(*QueuePanel, Res, "btnQueueBuPaiDui", 77, 70);
    QueueButton->SetVisible(false);
    CancelQueueButton->SetVisible(false);

    ReplayButton = AddHallButton<VSoundButtonSprite>(*Background, Res, "BtnReplay", 400, 572);
    // Visible only when the local configuration writes replay files.
    ReplayButton->SetVisible(LocalCfg().IsWriteReplayFile);
    ReplayList = process.AddSprite(std::make_unique<VReplayListSprite>(Res));
    // Starts hidden; the replay button toggles it.
    ReplayList->SetVisible(false);
}

}  // namespace morvek
