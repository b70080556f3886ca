#include "net/MessageBoxDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sprites/ControlSprites.h"
#include "sprites/MemoSprite.h"
#include "tests/sprites/MessageBoxTestSupport.h"

namespace morvek {
namespace {

// The boxes stand behind every process controller's display once installed.
TEST(MessageBoxDisplayTest, InstalledBoxesAnswerForTheControllersWithTheirTextsEscaped) {
    test::MessageBoxHarness h;
    InstallMessageBoxDisplay();
    std::vector<std::string> lines;
    h.Then([&] {
        lines = test::LinesOf(h.Box().Memo->Document);
        h.ClickSprite(*h.Box().OkButton);
    });
    h.Start();
    EXPECT_TRUE(MessageDisplay().Confirm("a{\\\\style=\\b}b", "caption"));
    ASSERT_EQ(lines.size(), 1u);
    // Shown with the escape's look-alike braces, not taken as markup (no bold section starts).
    EXPECT_EQ(lines[0], EscapeMarkup("a{\\\\style=\\b}b") + "@0");

    h.Then([&] { h.clock.Advance(100); });
    h.Start();
    EXPECT_TRUE(MessageDisplay().ShowTimedConfirm("later", 100, true));
    h.Then([&] { h.clock.Advance(100); });
    h.Start();
    MessageDisplay().ShowTimedMessage("bye", 100);
    h.Then([&] { h.Key(VK_RETURN); });
    h.Start();
    MessageDisplay().ShowMessage("done", "");
    EXPECT_EQ(ActiveMessageBox(), nullptr);
    SetDefaultMessageDisplay(nullptr);
}

}  // namespace
}  // namespace morvek
