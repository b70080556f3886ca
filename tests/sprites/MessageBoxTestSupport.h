#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/FakeClock.h"
#include "platform/HiddenWindow.h"
#include "platform/Input.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "sprites/MessageBox.h"
#include "tests/sprites/MemoTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek::test {

// The boxes' world: the stand-in set as the program folder, a fake clock, manual frame timers, a
// 1024 x 768 null display and a main window the boxes stay above. Steps are posted to a hidden
// window of the test's own and run one after the other inside the nested loop of a box.
class MessageBoxHarness {
public:
    MessageBoxHarness() {
        WriteStandInAssets(folder.Path());
        program_.emplace(folder.Path());
        platform::SetNullDisplaySize(1024, 768);
        previous_ = SetMessageBoxHost(TMessageBoxHost{&loop, &clock, &timer, &main});
    }
    ~MessageBoxHarness() {
        SetMessageBoxHost(previous_);
        program_.reset();
        platform::SetNullGlobalCursor({});
    }

    // Queues a step; Start (or the step before) posts it.
    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
    void Start() { stepper_.Post(platform::WM_USER, 0, 0); }
    // From inside a step that opens a box of its own: the following steps run inside that one.
    void PostNext() {
        if (!steps_.empty()) stepper_.Post(platform::WM_USER, 0, 0);
        if (posted_ != nullptr) *posted_ = true;
    }

    TfrmMessageBox& Form() { return *ActiveMessageBox(); }
    VMessageBox& Box() { return Form().GetBox(); }
    platform::NullWindow& BoxWindow() { return static_cast<platform::NullWindow&>(Form().GetWindow()); }

    // Input to the open box, in its client coordinates.
    void Click(int32_t x, int32_t y) {
        auto& input = BoxWindow().Input();
        input.MouseMove(x, y, 0);
        input.MouseButton(platform::MouseButtonKind::Left, true, x, y, 0);
        input.MouseButton(platform::MouseButtonKind::Left, false, x, y, 0);
    }
    void ClickSprite(AbstractSprite& sprite) {
        const TRect r = sprite.CalcAbsoluteRect();
        Click(r.Left + r.Width() / 2, r.Top + r.Height() / 2);
    }
    void Key(uint16_t key, uint8_t modifiers = 0) {
        BoxWindow().Input().KeyDown(key, modifiers);
        BoxWindow().Input().KeyUp(key, modifiers);
    }
    // One frame of every screen: time passes, the frame timers fire and what they ask for is done.
    void Frame(uint64_t ms = 40) {
        clock.Advance(ms);
        timer.FireAll();
        Pump();
    }
    // Dispatches what waits, inside the step.
    void Pump() { loop.ProcessMessages(); }

    MemoGlyphs glyphs;
    TempFolder folder;
    platform::FakeClock clock;
    platform::ManualMultimediaTimer timer;
    platform::MessageLoop loop{clock};
    platform::NullWindow main{loop, 800, 600};

private:
    void Step(platform::Message& message) {
        if (message.Msg != platform::WM_USER || steps_.empty()) return;
        auto step = std::move(steps_.front());
        steps_.pop_front();
        bool posted = false;
        bool* outer = std::exchange(posted_, &posted);
        step();
        posted_ = outer;
        if (!posted && !steps_.empty()) stepper_.Post(platform::WM_USER, 0, 0);
    }

    std::deque<std::function<void()>> steps_;
    bool* posted_ = nullptr;  // the running step's: it posted the next itself
    platform::HiddenWindow stepper_{[this](platform::Message& m) { Step(m); }, &loop};
    std::optional<platform::Paths::ScopedProgramFolder> program_;
    TMessageBoxHost previous_;
};

}  // namespace morvek::test
