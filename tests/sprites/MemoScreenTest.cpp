#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MemoTestSupport.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "sprites/MemoSprite.h"
#include "sprites/q_Impl.h"

namespace morvek {
namespace {

// A memo at (100, 200), 200 x 60, on a screen over the null window: the first frame paints it and
// so measures its cells; input goes in through the window.
class MemoOnScreen : public ::testing::Test {
protected:
    MemoOnScreen() {
        screen_.SetSpriteEngine(&engine_);
        memo_ = engine_.AddSprite(std::make_unique<VMemoSprite>(0));
        memo_->SetPosition(100, 200);
        memo_->SetWidth(200);
        memo_->SetHeight(60);
        memo_->OnAnchorClick = VMemoSprite::TAnchorClickEvent::Of<&MemoOnScreen::Anchor>(this);
        memo_->AddLine("see {\\\\anchor=http://a;b}this{//}");
        screen_.RunFrame();  // the frame loop's first call only starts its clock
        clock_.Advance(1);
        screen_.RunFrame();
        loop_.ProcessMessages();
    }
    ~MemoOnScreen() override { screen_.SetSpriteEngine(nullptr); }

    void Anchor(VMemoSprite*, const std::string& first, const std::string& second) {
        clicks_.push_back(first + " " + second);
    }

    test::MemoGlyphs glyphs_;
    platform::FakeClock clock_;
    platform::ManualMultimediaTimer timer_;
    platform::MessageLoop loop_{clock_};
    platform::NullWindow window_{loop_, 800, 600};
    VQScreen screen_{window_, clock_, timer_};
    VSpriteEngine engine_;
    VMemoSprite* memo_ = nullptr;
    std::vector<std::string> clicks_;
};

TEST_F(MemoOnScreen, HoveringAnAnchorShowsTheHandAndAClickReachesTheHandler) {
    EXPECT_EQ(memo_->GetLineCount(), 1);
    int inked = 0;  // pixels of the "t" of "this", in its cell at x 24
    for (int32_t y = 200; y < 212; ++y)
        for (int32_t x = 124; x < 130; ++x) inked += window_.FrontPixel(x, y) != window_.FrontPixel(0, 0);
    EXPECT_GT(inked, 20);
    platform::InputTranslator& in = window_.Input();
    in.MouseMove(110, 205, 0);  // "see"
    loop_.ProcessMessages();
    EXPECT_EQ(window_.Cursor(), 0);
    in.MouseMove(130, 205, 0);  // "this"
    loop_.ProcessMessages();
    EXPECT_EQ(window_.Cursor(), -21);
    in.MouseButton(platform::MouseButtonKind::Left, true, 130, 205, 0);
    in.MouseButton(platform::MouseButtonKind::Left, false, 130, 205, 0);
    loop_.ProcessMessages();
    EXPECT_EQ(clicks_, std::vector<std::string>{"http://a b"});
}

}  // namespace
}  // namespace morvek
