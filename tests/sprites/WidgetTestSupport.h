#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "MemoTestSupport.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/Window.h"
#include "sprites/q_Impl.h"

namespace morvek::test {

// The widgets on a screen over the null window at 100 frames a second: every Frame advances the
// fake clock 10 ms and fires the multimedia timer, and input goes in through the window, so the
// whole input and frame path runs.
class WidgetScreen : public ::testing::Test {
protected:
    WidgetScreen() {
        screen_.SetSpriteEngine(&engine_);
        screen_.SetFps(100);
        screen_.RunFrame();  // the frame loop's first call only starts its clock
        screen_.GetTimer().SetEnabled(true);
        // The window's first messages hold back the first frame and the second catches up on its
        // time: from here on every Frame is one tick of 10 ms that paints what changed.
        Frame();
        Frame();
    }
    ~WidgetScreen() override { screen_.SetSpriteEngine(nullptr); }

    void Frame() {
        clock_.Advance(10);
        timer_.FireAll();
        loop_.ProcessMessages();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    void Press(int32_t x, int32_t y) {
        window_.Input().MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        loop_.ProcessMessages();
    }
    void Release(int32_t x, int32_t y) {
        window_.Input().MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
        loop_.ProcessMessages();
    }
    void MoveTo(int32_t x, int32_t y) {
        window_.Input().MouseMove(x, y, 0);
        loop_.ProcessMessages();
    }
    void Click(int32_t x, int32_t y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }

    MemoGlyphs glyphs_;
    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_{clock_};
    platform::NullWindow window_{loop_, 320, 240};
    VQScreen screen_{window_, clock_, timer_};
    VSpriteEngine engine_;
};

inline std::string Rect(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

}  // namespace morvek::test
