/*
 * The switch builds its buttons from one clip as its own children, sizes itself to the first
 * button, and starts on the channel held in the global ChatChannel. Every click moves Channel on,
 * and Update then shows only the selected button and writes the channel back to ChatChannel.
 */
#include "sprites/ChatChannelChange.h"

namespace morvek {

uint8_t ChatChannel = 0;

VChatChannelChangeSprite::VChatChannelChangeSprite(VBitmapClip* Clip, int32_t FirstFrame0, int32_t FirstFrame1,
                                                   int32_t FirstFrame2, int32_t StateStride, bool ThreeChannels)
    : ThreeChannels(ThreeChannels) {
    Buttons[0] = AddButton(Clip, FirstFrame0, StateStride);
    SetWidth(Buttons[0]->GetWidth());
    SetHeight(Buttons[0]->GetHeight());
    Buttons[1] = AddButton(Clip, FirstFrame1, StateStride);
    if (ThreeChannels) Buttons[2] = AddButton(Clip, FirstFrame2, StateStride);
    // A two-channel switch has no button for channel 2: starting there would show no button at all,
    // so anything but channel 1 starts it on channel 0.
    if (ThreeChannels)
        Channel = ChatChannel == 0 ? 0 : ChatChannel == 1 ? 1 : 2;
    else
        Channel = ChatChannel == 1 ? 1 : 0;
    Update();
}

VButtonSprite* VChatChannelChangeSprite::AddButton(VBitmapClip* Clip, int32_t FirstFrame, int32_t StateStride) {
    auto button = std::make_unique<VButtonSprite>(Clip, FirstFrame, StateStride);
    button->AutoSize();
    button->OnClick = TSpriteNotifyEvent::Of<&VChatChannelChangeSprite::ButtonClick>(this);
    return AddChild(std::move(button));
}

void VChatChannelChangeSprite::ButtonClick(AbstractSprite* Sender) {
    const bool third = ThreeChannels && Buttons[2] != nullptr && Channel2Enabled;
    // On channel 0's button, the switch goes to 1 if that is enabled, else to 2 if an enabled
    // third button exists, else it stays on 0.
    if (Sender == Buttons[0]) {
        if (Channel1Enabled)
            Channel = 1;
        else if (third)
            Channel = 2;
    } else if (Sender == Buttons[1]) {
        Channel = third ? 2 : 0;
    } else if (Sender == Buttons[2]) {
        Channel = 0;
    }
    Update();
}

void VChatChannelChangeSprite::Update() {
    for (int32_t i = 0; i < 3; ++i)
        if (Buttons[i] != nullptr) Buttons[i]->SetVisible(Channel == i);
    // Channel is capped at 2 before it is shared.
    ChatChannel = Channel <= 2 ? Channel : 2;
}

}  // namespace morvek
