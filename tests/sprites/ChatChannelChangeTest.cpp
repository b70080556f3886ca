/*
 * Tests for VChatChannelChangeSprite, a switch with one button per chat channel, two or three, of
 * which only the current channel's button is visible. A click steps to the next enabled channel
 * and writes the choice to the global ChatChannel, which also decides the channel a new switch
 * starts on. VSoundButtonSprite is checked as a plain image button.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WidgetTestSupport.h"
#include "sprites/ChatChannelChange.h"
#include "sprites/SoundButtonSprite.h"

namespace morvek {
namespace {

// The work box's switch: frames 6 (channel 0) and 3 (channel 1), seven frames a state, at (50, 50).
class ChannelSwitch : public test::WidgetScreen {
protected:
    // ChatChannel is global, so it is reset before and after each test to keep the tests apart.
    ChannelSwitch() { ChatChannel = 0; }
    ~ChannelSwitch() override { ChatChannel = 0; }

    // Frames 6, 3 and 5 belong to channels 0, 1 and 2, and 7 is the frame offset per state, so
    // hovering over frame 6 shows 13.
    VChatChannelChangeSprite* Make(bool three = false) {
        auto* made = engine_.AddSprite(std::make_unique<VChatChannelChangeSprite>(&strip_.Clip, 6, 3, 5, 7, three));
        made->SetPosition(50, 50);
        return made;
    }
    // The frame each button draws, "-" when hidden.
    static std::string Shown(VChatChannelChangeSprite& s) {
        std::string out;
        for (int i = 0; i < 3; ++i) {
            VButtonSprite* b = s.GetButton(i);
            if (i > 0) out += " ";
            out += b == nullptr ? "x" : b->GetVisible() ? std::to_string(b->GetFrameIndex()) : "-";
        }
        return out;
    }

    // Frames are 16 by 12, as the switch's bounds {50,50,66,62} show.
    test::TStripClip strip_{28, 1, 16, 12};
};

// A click stays on channel 0 while channel 1 is disabled. Enabling it changes nothing on screen
// until the next click moves to channel 1.
TEST_F(ChannelSwitch, TwoChannelsStepOnlyWhenTheSecondIsEnabled) {
    VChatChannelChangeSprite* s = Make();
    EXPECT_EQ(s->GetBoundsRect(), (TRect{50, 50, 66, 62}));
    Frame();
    EXPECT_EQ(Shown(*s), "6 - x");
    MoveTo(55, 55);
    EXPECT_EQ(Shown(*s), "13 - x");
    Click(55, 55);
    EXPECT_EQ(s->GetChannel(), 0);
    EXPECT_EQ(ChatChannel, 0);
    s->SetChannel1Enabled(true);
    EXPECT_EQ(Shown(*s), "13 - x");  // stored only
    Click(55, 55);
    EXPECT_EQ(s->GetChannel(), 1);
    EXPECT_EQ(ChatChannel, 1);
    EXPECT_EQ(Shown(*s), "- 3 x");
    Click(55, 55);
    EXPECT_EQ(s->GetChannel(), 0);
    EXPECT_EQ(ChatChannel, 0);
}

// A stored 1 or 2 is kept when the switch has that channel, and a three-channel switch starts on 2
// for a stored 9. A two-channel switch falls back to 0 for 2 or 7, and ChatChannel is rewritten to
// the chosen channel.
TEST_F(ChannelSwitch, ANewSwitchStartsOnTheLastChannel) {
    struct Case {
        uint8_t before;
        bool three;
        uint8_t channel;
        std::string shown;
    };
    // A two-channel switch has no third button: channel 2 would show none and lock the switch.
    for (const Case& c : {Case{1, false, 1, "- 3 x"}, Case{2, false, 0, "6 - x"}, Case{7, false, 0, "6 - x"},
                          Case{2, true, 2, "- - 5"}, Case{9, true, 2, "- - 5"}, Case{0, true, 0, "6 - -"}}) {
        SCOPED_TRACE(std::to_string(c.before) + (c.three ? " three" : " two"));
        ChatChannel = c.before;
        VChatChannelChangeSprite* s = Make(c.three);
        EXPECT_EQ(s->GetChannel(), c.channel);
        EXPECT_EQ(ChatChannel, c.channel);
        EXPECT_EQ(Shown(*s), c.shown);
        // Removing each switch leaves one switch on screen per case.
        engine_.GetSprites().Remove(s);
    }
}

// From channel 2 a click wraps to 0, and with nothing enabled a click stays on 0. With only
// channel 1 enabled, clicks go from 0 to 1 and back to 0, skipping the disabled channel 2.
TEST_F(ChannelSwitch, ThreeChannelsWithoutTheThirdEnabledGoBackToZero) {
    ChatChannel = 2;
    VChatChannelChangeSprite* s = Make(true);
    Frame();
    Click(55, 55);  // button 2
    EXPECT_EQ(s->GetChannel(), 0);
    Click(55, 55);  // button 0, nothing enabled
    EXPECT_EQ(s->GetChannel(), 0);
    s->SetChannel1Enabled(true);
    Click(55, 55);
    EXPECT_EQ(s->GetChannel(), 1);
    Click(55, 55);  // button 1, channel 2 not enabled
    EXPECT_EQ(s->GetChannel(), 0);
}

// Disabling the button changes its shown frame from 1 to 7.
TEST(SoundButton, IsAPlainImageButton) {
    test::TStripClip strip(8, 1, 10, 10);
    VSoundButtonSprite button(&strip.Clip, 1, 2);
    EXPECT_EQ(button.GetFrameIndex(), 1);
    button.SetEnabled(false);
    EXPECT_EQ(button.GetFrameIndex(), 7);
}

}  // namespace
}  // namespace morvek
