/*
 * Checks TGameProcess against a screen. Building a process sets the screen's frame rate from
 * GamePublic and gives the screen the process's sprite engine, and freeing the process detaches
 * that engine. LoadUI replaces clips, surfaces and sprites from a mounted package.
 * RecordingGameProcess makes Start do nothing, and CountingSprite counts updates so a test sees
 * which engine the frames reach. The fixture sets FrameRate to 60 and restores the old value.
 * Frames are driven by advancing the fake clock, firing the screen's timer by hand and draining
 * the loop.
 */
#include "net/GameProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/GamePublic.h"
#include "foundation/VirtualFileSystem.h"
#include "graphics/GraphicInter.h"
#include "platform/FakeClock.h"
#include "platform/ManualMultimediaTimer.h"
#include "platform/MessageLoop.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "sprites/BitmapClip.h"
#include "sprites/ScreenInter.h"
#include "sprites/Sprites.h"
#include "sprites/SurfaceList.h"
#include "sprites/q_Impl.h"
#include "tests/support/HeadlessScreen.h"
#include "tests/support/TempFolder.h"
#include "tools/KqeEncoder.h"
#include "tools/PackageBuilder.h"

namespace morvek {
namespace {

class RecordingGameProcess final : public TGameProcess {
public:
    using TGameProcess::TGameProcess;
    // Start does nothing, so building a process runs only the base class's setup.
    void Start() override {}
};

// Counts its updates, so a test sees which engine the frames reach.
class CountingSprite final : public AbstractSprite {
public:
    explicit CountingSprite(int& updates) : updates_(updates) {}
    void Update(int32_t) override { ++updates_; }

private:
    int& updates_;
};

// Packages hold pictures in their own format, under the ".png" name's ".kqe".
std::string Picture(int width, int height) {
    // The size is computed in size_t before the vector is built; every pixel gets one fixed
    // colour.
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFF204080u);
    const std::vector<uint8_t> bytes = EncodeKqe(pixels.data(), width, height);
    return std::string(bytes.begin(), bytes.end());
}

class GameProcessTest : public ::testing::Test {
protected:
    // savedRate_ is initialised before this body sets 60, so the destructor puts back the rate the
    // test found.
    GameProcessTest() { GamePublic().FrameRate = 60; }
    ~GameProcessTest() override { GamePublic().FrameRate = savedRate_; }

    // The clock moves a frame's time, the timer fires and the loop runs the frame.
    void Frame() {
        clock.Advance(20);
        timers.Fire(screen.GetTimer().TimerId());
        loop.ProcessMessages();
    }

    platform::FakeClock clock;
    platform::MessageLoop loop{clock};
    platform::ManualMultimediaTimer timers;
    test::HeadlessScreen screen{clock, timers, &loop};

private:
    int32_t savedRate_ = GamePublic().FrameRate;
};

TEST_F(GameProcessTest, TheScreenKeepsTheConfiguredRateAndLosesTheFreedEngine) {
    screen.SetForceFullRepaint(true);
    // Before any process exists the screen runs at 33 fps. Building the process sets the
    // configured 60 and turns off forced full repaint.
    EXPECT_EQ(screen.GetFps(), 33);
    auto process = std::make_unique<RecordingGameProcess>(nullptr, &screen);
    EXPECT_EQ(screen.GetFps(), 60);
    EXPECT_FALSE(screen.GetForceFullRepaint());
    EXPECT_EQ(screen.GetSpriteEngine(), process->GetGameBase().GetEngine());
    int updates = 0;
    process->AddSprite(std::make_unique<CountingSprite>(updates));
    Frame();
    EXPECT_EQ(updates, 1);
    // Freeing the process keeps the rate at 60 but clears the screen's engine, so later frames
    // update nothing.
    process.reset();
    EXPECT_EQ(screen.GetFps(), 60);
    EXPECT_EQ(screen.GetSpriteEngine(), nullptr);
    // Frames after the free reach nothing that has gone.
    Frame();
    Frame();
    EXPECT_EQ(updates, 1);
}

TEST_F(GameProcessTest, OnTheScreenOverTheNullWindow) {
    platform::NullWindow window{loop, 800, 600};
    VQScreen shared{window, clock, timers};
    auto process = std::make_unique<RecordingGameProcess>(nullptr, &shared);
    EXPECT_EQ(shared.GetFps(), 60);
    int updates = 0;
    process->AddSprite(std::make_unique<CountingSprite>(updates));
    shared.RunFrame();  // the first call only starts the frame clock
    // After the first RunFrame starts the clock, 17 ms of time lets the second call run one
    // update.
    clock.Advance(17);
    shared.RunFrame();
    EXPECT_EQ(updates, 1);
    process.reset();
    // The screen outlives the process: it paints on without the freed engine, at the same rate.
    clock.Advance(17);
    shared.RunFrame();
    shared.Redraw();
    loop.ProcessMessages();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(shared.GetFps(), 60);
    EXPECT_EQ(shared.GetSpriteEngine(), nullptr);
}

TEST_F(GameProcessTest, TheNextScreensEngineStaysWhenTheOldProcessGoes) {
    auto first = std::make_unique<RecordingGameProcess>(nullptr, &screen);
    auto next = std::make_unique<RecordingGameProcess>(nullptr, &screen);
    int updates = 0;
    next->AddSprite(std::make_unique<CountingSprite>(updates));
    // The second process's engine replaced the first on the screen, and freeing the first leaves
    // it in place.
    first.reset();
    EXPECT_EQ(screen.GetSpriteEngine(), next->GetGameBase().GetEngine());
    Frame();
    EXPECT_EQ(updates, 1);
    // Clearing the sprites empties the engine, so the next frame updates nothing.
    next->ClearSprites();
    EXPECT_EQ(next->GetGameBase().GetEngine()->GetSprites().Count(), 0);
    Frame();
    EXPECT_EQ(updates, 1);
}

TEST_F(GameProcessTest, LoadUIReplacesClipsSurfacesAndSpritesFromAPackage) {
    test::TempFolder folder;
    platform::Paths::ScopedProgramFolder programFolder(folder.Path());
    // Paths inside the package use backslashes, and each picture is stored as ".kqe" while the XML
    // names it ".png".
    WritePackageFile(folder.Path() + "ui.pak",
                     {{"ui\\first.xml", R"(<ui><surfacelist><surface name="bg" filename="bg.png" transparent="0"/>)"
                                        R"(<surface name="pic" filename="pic.png" transparent="1"/></surfacelist>)"
                                        R"(<bitmapcliplist><c name="cards" surface="bg" rows="2" cols="4"/>)"
                                        R"(</bitmapcliplist></ui>)"},
                      {"ui\\second.xml", R"(<ui><surfacelist><surface name="pic" filename="pic.png" transparent="1"/>)"
                                         R"(</surfacelist></ui>)"},
                      {"ui\\bg.kqe", Picture(40, 20)},
                      {"ui\\pic.kqe", Picture(6, 3)}});
    MountPackage(folder.Path() + "ui.pak");
    RecordingGameProcess process(nullptr, &screen);
    int updates = 0;
    process.AddSprite(std::make_unique<CountingSprite>(updates));
    // The path and "PIC" differ in case from the stored names, so both lookups ignore case.
    // Loading also removes the sprite added before it.
    process.LoadUI(folder.Path() + "UI\\First.xml");
    EXPECT_EQ(process.GetGameBase().GetEngine()->GetSprites().Count(), 0);
    VBitmapClip* cards = process.GetClip("cards");
    // Two rows by four columns give 8 frames, and 40 pixels across 4 columns give a frame width of
    // 10.
    EXPECT_EQ(cards->FrameCount(), 8);
    EXPECT_EQ(cards->GetFrameWidth(), 10);
    // A surface that nothing has drawn yet is loaded by the call.
    AbstractSurface* pic = process.GetSurface("PIC");
    EXPECT_FALSE(pic->IsEmpty());
    EXPECT_EQ(pic->GetWidth(), 6);
    process.LoadUI(folder.Path() + "UI\\Second.xml");
    // The second load replaces the first one's lists, so "cards" and "bg" are gone and asking for
    // them throws.
    EXPECT_ANY_THROW(process.GetClip("cards"));
    EXPECT_ANY_THROW(process.GetSurface("bg"));
    EXPECT_EQ(process.GetSurface("pic")->GetHeight(), 3);
    // Unmounting keeps the package from reaching later tests.
    UnmountPackages();
}

}  // namespace
}  // namespace morvek
