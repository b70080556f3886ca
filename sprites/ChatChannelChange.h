#pragma once

// The chat channel switch: two or three buttons of which only the selected channel's is shown; a
// click on it moves to the next enabled channel. The channel carries over to the next switch made.

#include <cstdint>

#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

// The channel last selected in any switch (0 at start). Main thread only.
extern uint8_t ChatChannel;

class VChatChannelChangeSprite : public AbstractSprite {
public:
    VChatChannelChangeSprite(VBitmapClip* Clip, int32_t FirstFrame0, int32_t FirstFrame1, int32_t FirstFrame2,
                             int32_t StateStride, bool ThreeChannels);

    void SetChannel1Enabled(bool Value) { Channel1Enabled = Value; }
    uint8_t GetChannel() const { return Channel; }
    bool GetChannel1Enabled() const { return Channel1Enabled; }
    bool GetChannel2Enabled() const { return Channel2Enabled; }
    bool GetThreeChannels() const { return ThreeChannels; }
    // Null for the third button of a two-channel switch.
    VButtonSprite* GetButton(int32_t Index) const { return Index >= 0 && Index < 3 ? Buttons[Index] : nullptr; }
    // The frame's step stays visible beside the buttons' Update below.
    using AbstractSprite::Update;

protected:
    void ButtonClick(AbstractSprite* Sender);
    // The buttons' looks from the channel and the enabled flags (the frame's Update is the base's).
    void Update();

    uint8_t Channel = 0;
    VButtonSprite* Buttons[3] = {nullptr, nullptr, nullptr};  // children of the switch
    bool Channel1Enabled = false;
    bool Channel2Enabled = false;
    bool ThreeChannels;

private:
    VButtonSprite* AddButton(VBitmapClip* Clip, int32_t FirstFrame, int32_t StateStride);
};

}  // namespace morvek
