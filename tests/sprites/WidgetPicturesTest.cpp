#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "ControlTestSupport.h"
#include "graphics/q_Impl.h"
#include "sprites/ChatChannelChange.h"
#include "sprites/Grid9BackBox.h"
#include "sprites/ScrollBarSprite.h"
#include "tests/support/TempFolder.h"
#include "tools/StandInAssets/Catalogue.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

// A stand-in picture loaded and cut into one row of frames.
struct Loaded {
    Loaded(const test::TempFolder& folder, const char* name, int32_t frames) {
        Surface->LoadFromFile(folder.Path() + name, 1, frames);
        Clip.SetGrid(1, frames);
    }
    // The frames that differ from every other, counted by their pixels.
    int32_t DistinctFrames() {
        std::set<std::string> seen;
        for (int32_t i = 0; i < Clip.FrameCount(); ++i) {
            const TRect r = Clip.FrameRect(i);
            std::string pixels;
            for (int32_t y = r.Top; y < r.Bottom; ++y)
                for (int32_t x = r.Left; x < r.Right; ++x)
                    pixels += std::to_string(Surface->Pixels->GetPixel(x, y)) + ",";
            seen.insert(pixels);
        }
        return int32_t(seen.size());
    }
    std::unique_ptr<VQSurface> Surface = std::make_unique<VQSurface>();
    VBitmapClip Clip{GetGraphicFactory(), Surface.get()};
};

TEST(WidgetPictures, TheStandInSetCarriesTheScrollBarAndBoxPictures) {
    test::TempFolder folder;
    WriteStandInAssets(folder.Path());

    Loaded track(folder, kStandInScrollTrack, 4), buttons(folder, kStandInScrollButtons, 12);
    EXPECT_EQ(track.Clip.GetFrameWidth(), kStandInScrollPart);
    EXPECT_EQ(buttons.Clip.GetFrameHeight(), kStandInScrollPart);
    EXPECT_EQ(track.DistinctFrames(), 4);
    EXPECT_EQ(buttons.DistinctFrames(), 12);
    // The chat panel's bar: arrows and thumb from one clip, vertical, 0..100.
    auto bar = VScrollBarSprite::CreateShared(&track.Clip, &buttons.Clip, 0, 1, 2, 3, kScrollVertical, 0, 0, 100);
    bar->SetWidth(kStandInScrollPart);
    bar->SetHeight(200);
    EXPECT_EQ(bar->GetTrackLength(), 200 - 2 * kStandInScrollPart);
    EXPECT_EQ(bar->GetThumb().GetFrameIndex(), 2);
    EXPECT_EQ(bar->GetDecButton().GetFrameIndex(), 3 * 3 + 0);  // disabled at Min
    EXPECT_EQ(bar->GetIncButton().GetFrameIndex(), 1);

    Loaded box(folder, kStandInGrid9Box, 9);
    EXPECT_EQ(box.Clip.GetFrameWidth(), kStandInBoxPiece);
    EXPECT_GE(box.DistinctFrames(), 5);  // four corners alike in shade differ by their frame lines
    VGrid9BackBoxBitmapSprite grid(&box.Clip, 1);
    grid.SetWidth(64);
    grid.SetHeight(40);
    EXPECT_EQ(grid.GetPiece(4)->GetBoundsRect(), (TRect{8, 8, 56, 32}));
}

// The work box's clip carries seven buttons a state: the channel switch reads faces 6 and 3.
TEST(WidgetPictures, TheWorkBoxChatClipHasSevenFramesAState) {
    const standin::Picture* found = nullptr;
    for (const auto& description : standin::StandInCatalogue().Descriptions)
        for (const auto& picture : description.Pictures)
            if (picture.Name == "WorkBoxBtnChat") found = &picture;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Rows, 4);
    EXPECT_EQ(found->Cols, 7);
    // Frames cut as the clip cuts them: state x 7 + face.
    auto strip = test::MakeStrip(found->Cols, found->Rows, found->Width, found->Height);
    VBitmapClip clip(GetGraphicFactory(), strip.get());
    clip.SetGrid(found->Rows, found->Cols);
    ChatChannel = 0;
    VChatChannelChangeSprite channel(&clip, 6, 3, 0, 7, false);
    EXPECT_EQ(channel.GetWidth(), found->Width);
    EXPECT_EQ(channel.GetButton(0)->GetFrameIndex(), 6);
    channel.GetButton(0)->SetEnabled(false);
    EXPECT_EQ(test::FrameOf(strip->Pixels->GetPixel(clip.FrameRect(channel.GetButton(0)->GetFrameIndex()).Left,
                                                    clip.FrameRect(channel.GetButton(0)->GetFrameIndex()).Top)),
              27);
}

}  // namespace
}  // namespace morvek
