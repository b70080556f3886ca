#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/VirtualFileSystem.h"
#include "platform/Paths.h"
#include "sprites/GameBase.h"
#include "sprites/MotiveFrames.h"
#include "table/LeadTask.h"
#include "table/TaskStateSprite.h"
#include "tools/PackageBuilder.h"
#include "tools/StandInAssets/Catalogue.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

const std::string kStandInFolder = MORVEK_STANDIN_FOLDER;

// The mission panels built on the hall's and the table's stand-in picture sets: every picture and
// clip they name is in the set, so no sprite of theirs is left without one.
class MissionPicturesTest : public ::testing::Test {
protected:
    // The member initialiser runs before the constructor body, so the program folder is already
    // set when the package is mounted.
    MissionPicturesTest() : programFolder_(kStandInFolder) { MountPackage(kStandInFolder + kStandInPackage); }
    ~MissionPicturesTest() override { UnmountPackages(); }

    std::unique_ptr<VGamePicRes> LoadScreen(const std::string& name) {
        // A name no screen matches yields an empty set. When a screen matches, its descriptions
        // load in catalogue order.
        auto res = std::make_unique<VGamePicRes>(GetGraphicFactory(), 1);
        for (const auto& screen : standin::StandInCatalogue().Screens)
            if (screen.Screen == name)
                for (const std::string& file : screen.Descriptions) res->LoadXml(kStandInFolder + file);
        return res;
    }

    // The class names of the sprites below that draw from nothing.
    static void Missing(AbstractSprite& sprite, std::vector<std::string>& out) {
        for (int32_t i = 0; i < sprite.GetChildren().Count(); ++i) {
            AbstractSprite* child = sprite.GetChildren()[i];
            bool empty = false;
            // The casts run in turn and a later match overwrites `empty`, so a sprite that is also
            // a clipped sprite is judged by its clip.
            if (auto* bitmap = dynamic_cast<VBitmapSprite*>(child)) empty = bitmap->GetSurface() == nullptr;
            if (auto* clipped = dynamic_cast<VBaseSpriteWithBitmapClip*>(child))
                empty = clipped->GetClip() == nullptr || clipped->GetClip()->GetSurface() == nullptr;
            if (auto* frames = dynamic_cast<VStrMotiveFrame*>(child)) empty = frames->GetClip() == nullptr;
            if (empty)
                out.push_back(child->ClassName() + " at " + std::to_string(child->GetLeft()) + "," +
                              std::to_string(child->GetTop()));
            // The walk is depth first and descends into empty sprites too. The root sprite itself
            // is never checked.
            Missing(*child, out);
        }
    }
    static std::vector<std::string> Missing(AbstractSprite& sprite) {
        std::vector<std::string> out;
        Missing(sprite, out);
        return out;
    }

private:
    platform::Paths::ScopedProgramFolder programFolder_;
};

TEST_F(MissionPicturesTest, TheHallsPanelsFindEveryPicture) {
    auto res = LoadScreen("hall");
    VLeadTask_UnStart offered(*res);
    EXPECT_EQ(Missing(offered), std::vector<std::string>{});
    VLeadTask_Start running(*res);
    EXPECT_EQ(Missing(running), std::vector<std::string>{});
    VLeadTask_Prize prize(*res);
    // One prize panel is reused for both codes. The streamed code names the prize that failed.
    for (const char* code : {"01_500", "03_12"}) {
        prize.SetPrize(code);
        EXPECT_EQ(Missing(prize), std::vector<std::string>{}) << code;
    }
    for (const char* banner : {"TaskSucc", "TaskFail"}) {
        TTaskStateSprite state(res->GetClips().GetClip(banner), false, res->GetClips().GetClip("TaskSuccBgLight"));
        EXPECT_EQ(Missing(state), std::vector<std::string>{}) << banner;
    }
}

TEST_F(MissionPicturesTest, TheTablesPanelsFindEveryPicture) {
    auto res = LoadScreen("table");
    VLeadTask_Evolve progress(*res, 250, 307);
    EXPECT_EQ(Missing(progress), std::vector<std::string>{});
    VLeadTask_BtnEvolve button(*res);
    EXPECT_EQ(Missing(button), std::vector<std::string>{});
    EXPECT_GT(button.GetWidth(), 0);
}

}  // namespace
}  // namespace morvek
