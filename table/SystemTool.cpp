/*
 * Builds and runs the tool box of the work box strip: exit, back, minimise, window-mode and sound
 * buttons, two labels and a bet number, each placed by the variant's TToolLayout. BuildButtons
 * must run after construction and before the label and bet setters, which dereference the sprites
 * it creates. Clicks go to the owning work box's handlers or to the main form. The sound switch is
 * stored in the music manager, and RestartSound then stops both managers and lets the variant
 * start its screen music.
 */
#include "table/SystemTool.h"

#include "foundation/GamePublic.h"
#include "table/SoundManager.h"
#include "table/WorkBox.h"

namespace morvek {

// Layout is held by reference, so it must outlive the tool; the layout functions return
// function-level statics.
VSystemTool::VSystemTool(VGamePicRes& GameBase, VWorkBox* Owner, std::string ScreenName, const TToolLayout& Layout)
    : GameBase(GameBase), Owner(Owner), Layout(Layout), screenName_(std::move(ScreenName)) {
    // The tool box lays nothing over the screen itself: only its parts take the mouse.
    IgnoreMouse = true;
}

VButtonSprite* VSystemTool::AddButton(int32_t frame, TPoint at) {
    auto* button = AddChild(
        std::make_unique<VButtonSprite>(GameBase.GetClips().GetClip("workboxbtnsystem"), frame, kSystemButtonStride));
    button->AutoSize();
    button->SetPosition(at.X, at.Y);
    return button;
}

void VSystemTool::BuildButtons() {
    // Every label gets the default size, font and colour first; a placed one then takes the
    // layout's rectangle and style, so the table's first label at At(574, 80, 71, 20) becomes
    // 71x20.
    auto label = [&](const TRect& place, bool placed) {
        auto* sprite = AddChild(std::make_unique<VLabelSprite>());
        sprite->SetWidth(56);
        sprite->SetHeight(20);
        sprite->SetFontSize(10);
        sprite->SetAlignment(2);
        sprite->SetFontColor(0xFFFFF000);
        if (placed) {
            sprite->SetPosition(place.Left, place.Top);
            sprite->SetWidth(place.Width());
            sprite->SetHeight(place.Height());
            sprite->SetFontSize(Layout.LabelFontSize);
            sprite->SetFontColor(Layout.LabelColor);
            sprite->SetFontStyle(Layout.LabelBold ? 1 : 0);
        }
        // A label the variant does not place would lie over the chat: it stays hidden.
        sprite->SetVisible(placed);
        return sprite;
    };
    FirstLabel = label(Layout.FirstLabel, Layout.LabelsPlaced);
    // The hall sets LabelsPlaced but not SecondLabelPlaced, so its second label stays hidden.
    SecondLabel = label(Layout.SecondLabel, Layout.LabelsPlaced && Layout.SecondLabelPlaced);

    BetNumberSprite = AddChild(std::make_unique<VBmpNumberSprite>(GameBase.GetClips().GetClip("WorkBoxBetNum"), 0));
    BetNumberSprite->SetWidth(58);
    BetNumberSprite->SetHeight(10);
    BetNumberSprite->SetDigitAdvance(8);
    BetNumberSprite->SetAlignment(2);
    BetNumberSprite->SetVisible(false);
    if (Layout.BetShown) {
        BetNumberSprite->SetPosition(Layout.Bet.Left, Layout.Bet.Top);
        BetNumberSprite->SetWidth(Layout.Bet.Width());
        BetNumberSprite->SetHeight(Layout.Bet.Height());
        BetNumberSprite->SetDigitAdvance(Layout.BetAdvance);
        BetNumberSprite->SetVisible(true);
    }

    // Sound-off and sound-on share one position, as do window-mode and full-screen; SoundClick and
    // ShowWindowModeButtons keep one of each pair visible.
    ExitButton = AddButton(kExitFrame, Layout.Exit);
    ExitButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::ExitClick>(this);
    SoundOffButton = AddButton(kSoundOffFrame, Layout.Sound);
    SoundOffButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::SoundButtonClick>(this);
    SoundOnButton = AddButton(kSoundOnFrame, Layout.Sound);
    SoundOnButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::SoundButtonClick>(this);
    MinimiseButton = AddButton(kMinimiseFrame, Layout.Minimise);
    MinimiseButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::MinimiseClick>(this);
    WindowModeButton = AddButton(kWindowModeFrame, Layout.WindowMode);
    WindowModeButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::WindowModeClick>(this);
    FullScreenButton = AddButton(kFullScreenFrame, Layout.FullScreen);
    FullScreenButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::WindowModeClick>(this);
    if (Layout.HasBack) {
        BackButton = AddButton(kBackFrame, Layout.Back);
        BackButton->OnClick = TSpriteNotifyEvent::Of<&VSystemTool::BackClick>(this);
    }
    IMainForm* form = GamePublic().MainForm;
    // With no main form the tool starts in window mode, showing the window-mode button.
    ShowWindowModeButtons(form != nullptr && form->IsFullScreen());
}

void VSystemTool::ShowWindowModeButtons(bool fullScreen) {
    if (WindowModeButton) WindowModeButton->SetVisible(!fullScreen);
    if (FullScreenButton) FullScreenButton->SetVisible(fullScreen);
}

void VSystemTool::SetLeftLabel(const std::string& text) {
    if (FirstLabel->GetCaption() != text) FirstLabel->SetCaption(text);
}

void VSystemTool::SetRightLabel(const std::string& text) {
    if (SecondLabel->GetCaption() != text) SecondLabel->SetCaption(text);
}

void VSystemTool::SetBetNumber(int64_t value) { BetNumberSprite->SetValue(value); }

void VSystemTool::SoundButtonClick(AbstractSprite* Sender) {
    SoundClick(Sender == SoundOffButton ? TSoundButton::SoundOff : TSoundButton::SoundOn);
}

void VSystemTool::ExitClick(AbstractSprite*) {
    if (Owner && Owner->OnExit) Owner->OnExit();
}

void VSystemTool::BackClick(AbstractSprite*) {
    if (Owner && Owner->OnBack) Owner->OnBack();
}

void VSystemTool::MinimiseClick(AbstractSprite*) {
    if (IMainForm* form = GamePublic().MainForm) form->MinimizeApp();
}

void VSystemTool::WindowModeClick(AbstractSprite*) {
    IMainForm* form = GamePublic().MainForm;
    // Without a form, the visible full-screen button is the only record of the current mode.
    const bool fullScreen = form != nullptr ? form->IsFullScreen() : FullScreenButton->GetVisible();
    // The owner switches the form and shows the button of the mode in effect; without an owner
    // only the buttons swap.
    if (Owner)
        Owner->SetFullScreen(!fullScreen);
    else
        ShowWindowModeButtons(!fullScreen);
}

// TSoundButton::None changes no setting, so at creation the buttons just mirror the stored switch.
void VSystemTool::SoundClick(TSoundButton button) {
    TSoundManager* music = GetMusicManager();
    if (button == TSoundButton::SoundOff) music->SetSoundOff(true);
    if (button == TSoundButton::SoundOn) music->SetSoundOff(false);
    const bool off = music->IsSoundOff();
    if (SoundOffButton) SoundOffButton->SetVisible(!off);
    if (SoundOnButton) SoundOnButton->SetVisible(off);
    if (!musicSuppressed_) RestartSound();
}

void VSystemTool::RestartSound() {
    GetMusicManager()->StopAll();
    GetSoundManager()->StopAll();
    // Both managers stop whatever the switch, so turning sound off silences them and turning it on
    // starts the music afresh.
    if (!GetMusicManager()->IsSoundOff()) StartScreenMusic();
}

// On any other screen name this variant starts no music after a restart.
void VprSystemTool::StartScreenMusic() {
    if (ScreenName() == "WaitRoom") GetMusicManager()->PlayWaitingMusic();
}

void VhSystemTool::StartScreenMusic() { GetMusicManager()->PlayHallMusic2(); }

void VsSystemTool::StartScreenMusic() { GetMusicManager()->PlayHallMusic1(); }

}  // namespace morvek
