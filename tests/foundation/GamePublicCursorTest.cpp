/*
 * Checks how the hand and Huatong cursors are loaded from the pic folder under the program folder,
 * which platform::Paths::ScopedProgramFolder points at a temporary folder for each test. Missing
 * files give handle 0, and a missing Huatong.cur falls back to hand.cur. Each loaded handle is
 * released with platform::DestroyCursor.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/GamePublic.h"
#include "platform/Paths.h"
#include "tests/support/TempFolder.h"
#include "tools/ImageEncoders.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

// Builds a one-image 32 by 32 cursor file of a single colour; the hot spot is what tells the
// loaded cursors apart.
std::string CursorBytes(int hotX, int hotY) {
    CurSpec spec;
    spec.Width = spec.Height = 32;
    spec.HotX = hotX;
    spec.HotY = hotY;
    spec.Pixels.assign(32 * 32, 0xFF000000);
    return EncodeCur({spec});
}

TEST(GamePublicCursorTest, HandAndTalkCursorsComeFromThePicFolderWithTheirFallback) {
    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder program(folder.Path());
    EXPECT_EQ(LoadHandCursor(), 0u);
    EXPECT_EQ(LoadHuatongCursor(), 0u);

    std::filesystem::create_directory(folder.Path() + "pic");
    folder.Write("pic/hand.cur", CursorBytes(3, 4));
    const platform::CursorHandle hand = LoadHandCursor();
    ASSERT_NE(hand, 0u);
    EXPECT_EQ(platform::CursorImageOf(hand)->HotX, 3);
    const platform::CursorHandle fallback = LoadHuatongCursor();
    ASSERT_NE(fallback, 0u);
    // Hot spot y of 4 shows that the fallback loaded hand.cur.
    EXPECT_EQ(platform::CursorImageOf(fallback)->HotY, 4);

    folder.Write("pic/Huatong.cur", CursorBytes(9, 10));
    const platform::CursorHandle talk = LoadHuatongCursor();
    ASSERT_NE(talk, 0u);
    EXPECT_EQ(platform::CursorImageOf(talk)->HotX, 9);
    for (const platform::CursorHandle handle : {hand, fallback, talk}) platform::DestroyCursor(handle);
}

TEST(GamePublicCursorTest, TheStandInSetHoldsBothCursorsAndTheSoftwareCursor) {
    test::TempFolder folder;
    WriteStandInAssets(folder.Path());
    platform::Paths::ScopedProgramFolder program(folder.Path());
    const platform::CursorHandle hand = LoadHandCursor();
    const platform::CursorHandle talk = LoadHuatongCursor();
    ASSERT_NE(hand, 0u);
    ASSERT_NE(talk, 0u);
    EXPECT_EQ(platform::CursorImageOf(hand)->Width, 32);
    // The asset writer gives the two cursors different pixels and also writes the Cursor.PNG
    // image.
    EXPECT_NE(platform::CursorImageOf(hand)->Pixels, platform::CursorImageOf(talk)->Pixels);
    EXPECT_TRUE(folder.Exists("Cursor.PNG"));
    for (const platform::CursorHandle handle : {hand, talk}) platform::DestroyCursor(handle);
}

}  // namespace
}  // namespace morvek
