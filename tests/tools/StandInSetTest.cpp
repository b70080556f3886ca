#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "foundation/IniFiles.h"
#include "foundation/VirtualFileSystem.h"
#include "platform/Cursors.h"
#include "platform/DebugOutput.h"
#include "platform/Paths.h"
#include "sprites/BitmapClip.h"
#include "sprites/GameBase.h"
#include "sprites/IconChatFactory.h"
#include "sprites/RectUtil.h"
#include "table/DesktopCardsMgr.h"
#include "table/PaiRoomForm.h"
#include "table/ReplayControlSprite.h"
#include "tests/support/ScreenLook.h"
#include "tests/support/StandInSet.h"
#include "tests/support/TempFolder.h"
#include "tools/PackageBuilder.h"
#include "tools/StandInAssets/Catalogue.h"
#include "tools/StandInAssets/Painter.h"
#include "tools/StandInAssets/StandInAssets.h"

namespace morvek {
namespace {

using standin::Catalogue;
using standin::Look;
using standin::Picture;
using standin::StandInCatalogue;

const std::string kFolder = test::MountedStandInSet::Folder();

class StandInSetTest : public ::testing::Test {
protected:
    // A screen's picture set loaded from its descriptions, as its screen process loads it.
    std::unique_ptr<VGamePicRes> LoadScreen(const standin::ScreenSet& screen) {
        auto res = std::make_unique<VGamePicRes>(GetGraphicFactory(), 1);
        for (const std::string& file : screen.Descriptions) res->LoadXml(kFolder + file);
        return res;
    }

    const Picture& Find(const std::string& name) {
        for (const auto& d : StandInCatalogue().Descriptions)
            for (const Picture& p : d.Pictures)
                if (p.Name == name) return p;
        throw std::runtime_error("no picture " + name);
    }

    std::set<uint32_t> Colours(AbstractSurface& surface) {
        std::set<uint32_t> colours;
        auto& pixels = *static_cast<VQSurface&>(surface).Pixels;
        for (int32_t y = 0; y < surface.GetHeight(); ++y)
            for (int32_t x = 0; x < surface.GetWidth(); ++x) colours.insert(pixels.GetPixel(x, y));
        return colours;
    }

private:
    test::MountedStandInSet set_;
};

TEST_F(StandInSetTest, EveryScreenFindsEverySurfaceAndClipAtItsCatalogueSize) {
    for (const auto& screen : StandInCatalogue().Screens) {
        SCOPED_TRACE(screen.Screen);
        auto res = LoadScreen(screen);
        int pictures = 0;
        for (const auto& file : screen.Descriptions)
            for (const auto& d : StandInCatalogue().Descriptions) {
                if (d.File != file) continue;
                for (const Picture& p : d.Pictures) {
                    SCOPED_TRACE(p.Name);
                    AbstractSurface* surface = res->GetSurfaces().GetSurface(p.Name, p.Rows, p.Cols, true);
                    EXPECT_EQ(surface->GetWidth(), p.Width * p.Cols);
                    EXPECT_EQ(surface->GetHeight(), p.Height * p.Rows);
                    VBitmapClip* clip = res->GetClips().GetClip(p.Name);
                    EXPECT_EQ(clip->GetFrameWidth(), p.Width);
                    EXPECT_EQ(clip->GetFrameHeight(), p.Height);
                    ++pictures;
                }
            }
        EXPECT_EQ(res->GetSurfaces().Count(), pictures);
        EXPECT_EQ(res->GetClips().Count(), pictures);
    }
}

TEST_F(StandInSetTest, CardFacesDifferShowRedOrBlackSuitsAndHaveSoftCorners) {
    auto res = LoadScreen(StandInCatalogue().Screens[3]);
    VBitmapClip* cards = res->GetClips().GetClip("Cards");
    ASSERT_EQ(cards->FrameCount(), 55);
    auto& pixels = *static_cast<VQSurface&>(*cards->GetSurface()).Pixels;
    const auto frame = [&](int index) {
        const TRect r = cards->FrameRect(index);
        std::vector<uint32_t> out;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) out.push_back(pixels.GetPixel(x, y));
        return out;
    };
    const auto hasRed = [](const std::vector<uint32_t>& px) {
        for (const uint32_t p : px)
            if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) return true;
        return false;
    };
    std::set<std::vector<uint32_t>> faces;
    for (int i = 0; i < 55; ++i) faces.insert(frame(i));
    EXPECT_EQ(faces.size(), 55u);
    // Card numbers 1-13 and 40-52 are black, 14-39 red; 54 (frame 53) is the red joker.
    for (const auto& [index, red] :
         {std::pair{0, false}, std::pair{12, false}, std::pair{13, true}, std::pair{38, true}, std::pair{39, false},
          std::pair{52, false}, std::pair{53, true}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(hasRed(frame(index)), red);
    }
    const std::vector<uint32_t> ace = frame(0);
    EXPECT_EQ(ace.front() >> 24, 0u);  // the rounded corner is clear
    bool soft = false;
    for (const uint32_t p : ace) soft |= (p >> 24) > 0 && (p >> 24) < 255;
    EXPECT_TRUE(soft);
}

TEST_F(StandInSetTest, ScreenBackgroundsAreRichAndButtonsShowFourStates) {
    for (const auto& [screen, background] :
         {std::pair{3, "BackGround"}, std::pair{2, "HallBG"}, std::pair{1, "ServerBackGround"}}) {
        SCOPED_TRACE(background);
        auto res = LoadScreen(StandInCatalogue().Screens[screen]);
        EXPECT_GE(Colours(*res->GetSurfaces().GetSurface(background)).size(), 64u);
    }
    auto box = LoadScreen(StandInCatalogue().Screens[0]);
    VBitmapClip* ok = box->GetClips().GetClip("BtnOk");
    ASSERT_EQ(ok->FrameCount(), 4);
    std::set<uint32_t> centres;
    auto& pixels = *static_cast<VQSurface&>(*ok->GetSurface()).Pixels;
    for (int state = 0; state < 4; ++state) centres.insert(pixels.GetPixel(5, ok->FrameRect(state).Top + 5));
    EXPECT_EQ(centres.size(), 4u);
}

// The pictures that lie over a screen for long keep clear of what the player must see there, at the
// places the screens give them: the rule panel of the own hand, the queue panel of the hall's room
// cells, the new-player guide of the server screen's tool buttons (and it stays inside the window).
TEST_F(StandInSetTest, LongLyingPanelsKeepClearOfTheHandTheRoomCellsAndTheToolButtons) {
    const auto at = [&](const char* name, int32_t x, int32_t y) {
        const Picture& p = Find(name);
        return TRect{x, y, x + p.Width, y + p.Height};
    };
    const auto overlap = [](const TRect& a, const TRect& b) {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    };
    // The table: the rule panel at (185, 125), the own hand 800 x 120 at (0, 370). The panel lies
    // behind the whole round: see-through.
    EXPECT_FALSE(overlap(at("Rule", 185, 125), TRect{0, 370, 800, 490}));
    EXPECT_LT(Find("Rule").Alpha, 128);
    // The hall: the queue panel at (378, 168); the room grid at (243, 60) of cells 130 x 110, each
    // drawn as its "BattleBG" button at (9, -3), rows 0-3 and columns 0-3 but row 1 columns 1 and 2.
    const TRect queue = at("QueuePaiDuiBG", 378, 168);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) {
            if (row == 1 && (column == 1 || column == 2)) continue;
            SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
            EXPECT_FALSE(overlap(queue, at("BattleBG", 243 + column * 130 + 9, 60 + row * 110 - 3)));
        }
    // The server screen: the guide at (336, 494) of the 800 x 600 window; the tool buttons of
    // "BtnTools" at x 310, 465 and 620, y 25 in the work tool at (0, 436); the guide button
    // "btnXinSouZiNan" at (329, 140) in the work box at y 436.
    const TRect guide = at("XinShouZhiLanBG", 336, 494);
    EXPECT_LE(guide.Right, 800);
    EXPECT_LE(guide.Bottom, 600);
    for (const int32_t x : {310, 465, 620}) EXPECT_FALSE(overlap(guide, at("BtnTools", x, 436 + 25))) << x;
    EXPECT_FALSE(overlap(guide, at("btnXinSouZiNan", 329, 436 + 140)));
}

// The picture of a name in one description (several screens have a picture of the same name).
const Picture& FindIn(const std::string& description, const std::string& name) {
    for (const auto& d : StandInCatalogue().Descriptions)
        if (d.File == description)
            for (const Picture& p : d.Pictures)
                if (p.Name == name) return p;
    throw std::runtime_error("no picture " + name + " in " + description);
}

// A picture's rectangle where a screen places it.
TRect PlacedAt(const Picture& p, int32_t x, int32_t y) { return TRect{x, y, x + p.Width, y + p.Height}; }

constexpr TRect kWindow{0, 0, 800, 600};
TRect Sized(int32_t x, int32_t y, int32_t width, int32_t height) { return TRect{x, y, x + width, y + height}; }
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
bool Inside(const TRect& inner, const TRect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}
std::string Text(const TRect& r) {
    return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom) + ")";
}

// The server list's 2 x 4 cells of 178 x 122 at (72, 158): each card ("GameServerBack" at (5, 0))
// holds its multiple, load bar and name; the new-player sign at (-33, 0) and the last-login mark at
// (-13, -17) stand outside it, in the gaps, and touch nothing of another cell, of each other, of
// the game sign or of the page buttons at (298, 385) and (428, 385).
TEST_F(StandInSetTest, TheServerCardsSignsAndMarksKeepToTheirOwnCell) {
    struct Parts {
        TRect card, multiple, bar, name, sign, mark;
    };
    const auto cell = [&](int32_t index) {
        const int32_t x = 72 + index % 4 * 178, y = 158 + index / 4 * 122;
        return Parts{
            PlacedAt(Find("GameServerBack"), x + 5, y),    Sized(x + 28, y + 9, 100, Find("MultipleNumber").Height),
            PlacedAt(Find("PeopleCount"), x + 15, y + 36), Sized(x + 24, y + 56, 95, 20),
            PlacedAt(Find("NewPlayerSign"), x - 33, y),    PlacedAt(Find("LastLoginMotive"), x - 13, y - 17)};
    };
    std::vector<TRect> others{PlacedAt(Find("GameSign"), 74, 34), PlacedAt(Find("BtnPages"), 298, 385),
                              PlacedAt(Find("BtnPages"), 428, 385)};
    for (int32_t a = 0; a < 8; ++a) {
        SCOPED_TRACE("cell " + std::to_string(a));
        const Parts own = cell(a);
        for (const TRect& part : {own.multiple, own.bar, own.name}) EXPECT_TRUE(Inside(part, own.card)) << Text(part);
        EXPECT_FALSE(Overlap(own.sign, own.mark));
        std::vector<TRect> foreign = others;
        for (int32_t b = 0; b < 8; ++b) {
            if (b == a) continue;
            const Parts other = cell(b);
            foreign.insert(foreign.end(), {other.card, other.multiple, other.bar, other.name, other.sign, other.mark});
        }
        for (const TRect& badge : {own.sign, own.mark})
            for (const TRect& r : foreign) EXPECT_FALSE(Overlap(badge, r)) << Text(badge) << " over " << Text(r);
        for (const TRect& r : {own.card, own.multiple, own.bar, own.name})
            for (const TRect& page : {others[1], others[2]}) EXPECT_FALSE(Overlap(r, page)) << Text(r);
    }
}

// On every player panel the money's digits end above the grade row: the grade number and its
// label at the places of each panel's layout.
TEST_F(StandInSetTest, TheMoneyOfEveryPlayerPanelKeepsClearOfTheGrade) {
    struct Case {
        const char* panel;
        TPoint money, gradeNumber, gradeLabel;
    };
    const Case cases[] = {
        {"server", {150, 68}, {125, 83}, {155, 82}}, {"hall", {36, 247}, {1, 194}, {33, 193}},
        {"winner", {32, 248}, {25, 196}, {45, 195}}, {"bottom", {94, 77}, {76, 25}, {104, 24}},
        {"right", {38, 65}, {22, 14}, {50, 13}},     {"left", {18, 65}, {2, 14}, {30, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const TRect money = Sized(c.money.X, c.money.Y, 100, Find("MoneyNumber").Height);
        EXPECT_FALSE(Overlap(money, Sized(c.gradeNumber.X, c.gradeNumber.Y, 100, Find("GradeNumber").Height)));
        EXPECT_FALSE(Overlap(money, PlacedAt(Find("GradeLabel"), c.gradeLabel.X, c.gradeLabel.Y)));
    }
}

// The seat panels' shadow lies over the whole panel, its labels included: over their rectangles
// (name, second line, grade label and number, money) it is at most a faint tint, and they lie
// inside the cover the panel takes its size from.
TEST_F(StandInSetTest, TheSeatPanelsLabelsLieInsideTheCoverAndShowThroughTheShadow) {
    struct Case {
        const char* cover;
        const char* shadow;
        TPoint name, second, gradeLabel, gradeNumber, money;
    };
    const Case cases[] = {
        {"BottomCover", "BottomShadow", {94, 37}, {94, 56}, {104, 24}, {76, 25}, {94, 77}},
        {"RightCover", "RightShadow", {40, 26}, {40, 45}, {50, 13}, {22, 14}, {38, 65}},
        {"LeftCover", "LeftShadow", {20, 26}, {20, 45}, {30, 13}, {2, 14}, {18, 65}},
    };
    auto table = LoadScreen(StandInCatalogue().Screens[3]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover);
        const TRect cover = PlacedAt(Find(c.cover), 0, 0);
        auto& shadow = *static_cast<VQSurface&>(*table->GetSurfaces().GetSurface(c.shadow)).Pixels;
        const TRect labels[] = {Sized(c.name.X, c.name.Y, 100, 20), Sized(c.second.X, c.second.Y, 100, 20),
                                PlacedAt(Find("GradeLabel"), c.gradeLabel.X, c.gradeLabel.Y),
                                Sized(c.gradeNumber.X, c.gradeNumber.Y, 100, Find("GradeNumber").Height),
                                Sized(c.money.X, c.money.Y, 100, Find("MoneyNumber").Height)};
        for (const TRect& label : labels) {
            SCOPED_TRACE(Text(label));
            EXPECT_TRUE(Inside(label, cover));
            uint32_t densest = 0;
            for (int32_t y = label.Top; y < std::min(label.Bottom, shadow.GetHeight()); ++y)
                for (int32_t x = label.Left; x < std::min(label.Right, shadow.GetWidth()); ++x)
                    densest = std::max(densest, shadow.GetPixel(x, y) >> 24);
            EXPECT_LE(densest, 64u);
        }
    }
}

// Every button caption of words reads at its button's size: none is drawn in the smallest text (a
// two-character caption on an arrow-sized button was); a button that small shows one sign.
TEST_F(StandInSetTest, EveryButtonCaptionOfWordsReadsAtItsButtonsSize) {
    const auto characters = [](const std::string& text) {
        int count = 0;
        for (size_t i = 0; i < text.size(); ++i, ++count)
            if (static_cast<uint8_t>(text[i]) >= 0x81) ++i;  // a double-byte character
        return count;
    };
    for (const auto& d : StandInCatalogue().Descriptions)
        for (const Picture& p : d.Pictures) {
            if (p.Draw != Look::Button) continue;
            for (const std::string& caption : p.Captions) {
                if (characters(caption) < 2) continue;
                SCOPED_TRACE(p.Name);
                EXPECT_GE(standin::FittedTextSize(caption, standin::ButtonCaptionSize(p.Height), p.Width), 10);
            }
        }
}

TEST_F(StandInSetTest, EverySoundKeyAndVoiceNamesAFileOnDisk) {
    const Catalogue& c = StandInCatalogue();
    TIniFile settings(kFolder + "SoundCfg.vol");
    const std::string soundFolder = kFolder + settings.ReadString("general", "Sound", "");
    const auto exists = [](std::string base) {
        std::replace(base.begin(), base.end(), '\\', '/');
        for (const char* ext : {".ogg", ".mp3", ".wav", ".mid"})
            if (std::filesystem::exists(base + ext)) return true;
        return false;
    };
    for (const auto& s : c.Sounds) {
        SCOPED_TRACE(s.Path);
        if (!s.Key.empty()) {
            EXPECT_TRUE(exists(soundFolder + settings.ReadString("general", s.Key, "")));
        }
    }
    for (const char* voice : {"1\\1", "1\\3", "7\\22", "GuoPai\\3", "baopai\\14", "wen\\25", "LiangPai\\4"})
        for (const char* sex : {"Man", "Woman", ""}) {
            SCOPED_TRACE(voice);
            const std::string sexFolder = *sex ? settings.ReadString("general", sex, "") : "";
            EXPECT_TRUE(exists(soundFolder + c.RegionFolder + sexFolder + voice));
        }
    EXPECT_TRUE(exists(soundFolder + c.RegionFolder + "Man\\" + settings.ReadString("general", "XianHua", "") + "103"));
}

TEST_F(StandInSetTest, TheChatIconsLieInTheSharedFolderBesideTheProgram) {
    VIconChatFactory icons;
    icons.LoadXml(kFolder + "../Common/IconChat/IconChat.xml");
    for (const std::string& name : StandInCatalogue().Emoticons) {
        SCOPED_TRACE(name);
        EXPECT_EQ(icons.GetIconWidth(name), 24);
    }
}

// The buttons at a screen's edge lie whole inside the 800 x 600 window: the continue buttons of the
// settlement and of the table, the server screen's guide button at the foot of its work box.
TEST_F(StandInSetTest, TheButtonsAtTheEdgesLieWholeInsideTheWindow) {
    struct Case {
        const char* what;
        int screen;
        std::function<TRect(VGamePicRes&)> place;
    };
    const Case cases[] = {
        {"settlement continue", 4,
         [](VGamePicRes& res) { return VContinuePlaySprite::Create(res, 1000)->GetPicture()->CalcAbsoluteRect(); }},
        {"table continue", 3,
         [](VGamePicRes& res) {
             return VContinuePlaySprite::Create<VZMContinuePlaySprite>(res, 1000)->GetPicture()->CalcAbsoluteRect();
         }},
        // In the work box at (0, 436), at (329, 140) of it.
        {"guide", 1, [](VGamePicRes&) { return PlacedAt(FindIn("Server.xml", "btnXinSouZiNan"), 329, 436 + 140); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = LoadScreen(StandInCatalogue().Screens[size_t(c.screen)]);
        const TRect placed = c.place(*res);
        EXPECT_GT(placed.Width(), 0);
        EXPECT_TRUE(Inside(placed, kWindow)) << Text(placed);
    }
}

// The settlement's result title ("BlueWinBG" or "RedWinBG" at (0, 0)) shows beside what lies on it:
// none of its pixels under the winners' panels (their covers at x 155 and 480, y 25, once slid
// in) nor under the bet's label at (4, 6) and number (126 x 24 at (62, 8)).
TEST_F(StandInSetTest, TheSettlementsResultTitleShowsBesideTheWinnersPanelsAndTheBet) {
    auto res = LoadScreen(StandInCatalogue().Screens[4]);
    const Picture& cover = FindIn("Balance.xml", "WinnerVisualizeCover");
    const TRect covering[] = {PlacedAt(cover, 155, 25), PlacedAt(cover, 480, 25),
                              PlacedAt(FindIn("Balance.xml", "BetLabel"), 4, 6), Sized(62, 8, 126, 24)};
    for (const char* title : {"BlueWinBG", "RedWinBG"}) {
        SCOPED_TRACE(title);
        auto& pixels = *static_cast<VQSurface&>(*res->GetSurfaces().GetSurface(title)).Pixels;
        int shown = 0, covered = 0;
        for (int32_t y = 0; y < pixels.GetHeight(); ++y)
            for (int32_t x = 0; x < pixels.GetWidth(); ++x) {
                if (pixels.GetPixel(x, y) >> 24 == 0) continue;
                ++shown;
                for (const TRect& r : covering)
                    if (VRectUtil::PtInRect(r, TPoint{x, y})) ++covered;
            }
        EXPECT_GT(shown, 0);
        EXPECT_EQ(covered, 0);
    }
}

// At the table the chat's blacklist button ("WorkBoxBtnChat" at (329, 73) of the box at (0, 497))
// and its add-friend button (at (312, 43)) lie clear of the own seat's panel at (372, 486).
TEST_F(StandInSetTest, TheTablesChatButtonsLieClearOfTheOwnSeatsPanel) {
    const TRect panel = PlacedAt(FindIn("PaiRoom.xml", "BottomCover"), 372, 486);
    const Picture& buttons = FindIn("PaiRoom.xml", "WorkBoxBtnChat");
    for (const TPoint at : {TPoint{329, 497 + 73}, TPoint{312, 497 + 43}}) {
        const TRect button = PlacedAt(buttons, at.X, at.Y);
        EXPECT_FALSE(Overlap(button, panel)) << Text(button) << " under " << Text(panel);
    }
}

// A bomb's flames leave every card of its play in sight: for plays of four cards up to a whole
// hand from each seat, laid out as the table lays them, no pixel of any "BombFire" frame is drawn
// over the play's cards.
TEST_F(StandInSetTest, ABombsFlamesLeaveEveryCardOfItsPlayInSight) {
    auto res = LoadScreen(StandInCatalogue().Screens[3]);
    VBitmapClip* fire = res->GetClips().GetClip("BombFire");
    auto& pixels = *static_cast<VQSurface&>(*fire->GetSurface()).Pixels;
    for (int32_t position = 0; position < 4; ++position)
        for (const int32_t count : {4, 5, 8, 12, 27}) {
            SCOPED_TRACE("position " + std::to_string(position) + ", " + std::to_string(count) + " cards");
            auto* desk = res->GetEngine()->AddSprite(std::make_unique<VDesktopCardsMgr>(*res));
            desk->SetScale(VPaiRoomForm::kDeskCardsScale);
            desk->SetWidth(VPaiRoomForm::kDeskCardsWidth);
            desk->SetHeight(VPaiRoomForm::kDeskCardsHeight);
            desk->SetPosition((800 - VPaiRoomForm::kDeskCardsWidth) / 2, VPaiRoomForm::kDeskCardsTop);
            desk->ShowPlay(position, TCardNoArray(size_t(count), 7), 1.0);
            const VBombSprite* bomb = desk->GetBomb();
            ASSERT_NE(bomb, nullptr);
            const TRect cards = desk->GetTargetRect();
            const TRect at = bomb->CalcAbsoluteRect();
            int covered = 0;
            for (int32_t frame = 0; frame < fire->FrameCount(); ++frame) {
                const TRect f = fire->FrameRect(frame);
                for (int32_t y = 0; y < f.Height(); ++y)
                    for (int32_t x = 0; x < f.Width(); ++x)
                        if (pixels.GetPixel(f.Left + x, f.Top + y) >> 24 != 0 &&
                            VRectUtil::PtInRect(cards, TPoint{at.Left + x, at.Top + y}))
                            ++covered;
            }
            EXPECT_EQ(covered, 0) << "cards " << Text(cards) << ", bomb " << Text(at);
            res->GetEngine()->GetSprites().Remove(desk);
        }
}

// The bomb's numeral reads as the count of its cards: the "BombNum" frames the bomb shows for four
// to twelve cards, read as the catalogue draws them, write the number (frames 0-9 stand for one to
// ten; eleven and twelve are ten and one or two).
TEST_F(StandInSetTest, TheBombsNumeralIsTheCountOfItsCards) {
    auto res = LoadScreen(StandInCatalogue().Screens[3]);
    const Picture& numerals = FindIn("PaiRoom.xml", "BombNum");
    const std::vector<std::string> expected = {"四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    for (int32_t count = 4; count <= 12; ++count) {
        SCOPED_TRACE(count);
        VBombSprite bomb(*res, count);
        std::string shown;
        for (int32_t i = 0; i < 2; ++i) {
            auto* numeral = dynamic_cast<VSpriteWithBitmapClip*>(bomb.GetNumeral(i));
            if (numeral == nullptr) continue;
            const size_t frame = size_t(numeral->GetFrameIndex());
            shown +=
                frame < numerals.Captions.size() ? numerals.Captions[frame] : "(digit " + std::to_string(frame) + ")";
        }
        EXPECT_EQ(shown, expected[size_t(count - 4)]);
    }
}

// A caption wider than its button is drawn smaller, never cut: the columns just inside the frame
// stay as the button without a caption has them.
TEST(StandInPainter, ACaptionTooWideForItsButtonShrinksInsideIt) {
    const auto paint = [](const std::string& caption) {
        standin::Canvas canvas(40, 24);
        standin::PaintButton(canvas, 0, 0, 40, 24, "workboxbtnsystem", caption, 0);
        return canvas;
    };
    const standin::Canvas bare = paint("");
    for (const char* caption : {"最小化", "黑名单", "W"}) {
        SCOPED_TRACE(caption);
        const standin::Canvas shown = paint(caption);
        EXPECT_NE(shown.Pixels(), bare.Pixels());
        for (int y = 0; y < 24; ++y)
            for (int x : {0, 1, 38, 39}) ASSERT_EQ(shown.At(x, y), bare.At(x, y)) << x << "," << y;
    }
}

// The texts the loaders give for a name the set lacks, as they give them, are the ones the screen
// checks count; other lines are not.
TEST(StandInScreenLook, TheLoadersTextsForAMissingNameAreCounted) {
    test::TempFolder folder;
    folder.Write("broken.cur", "not a cursor");
    std::vector<std::string> lines;
    const auto raised = [&](const std::function<void()>& load) {
        try {
            load();
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& error) {
            lines.push_back(std::string("Unhandled exception: ") + error.what());
        }
    };
    VGamePicRes res(GetGraphicFactory(), 1);
    raised([&] { res.GetSurfaces().GetSurface("NoSuchSurface"); });
    raised([&] { res.GetClips().GetClip("NoSuchClip"); });
    raised([&] { res.LoadXml(folder.Path() + "NoSuch.xml"); });
    VSurfaceList eager(GetGraphicFactory(), false);
    raised([&] { eager.AddSurface("Gone", folder.Path() + "Gone.png", true, false); });
    {
        platform::ScopedDebugOutputCapture capture;
        EXPECT_EQ(platform::LoadCursorFile(folder.Path() + "broken.cur"), 0u);
        for (const std::string& line : capture.Lines()) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines) EXPECT_TRUE(test::IsMissingNameLine(line)) << line;
    EXPECT_EQ(test::CountMissingNameLines(lines), 5);
    EXPECT_EQ(test::CountMissingNameLines({"Login: no login dialog installed", "Region sound folder not probed: x"}),
              0);
}

TEST(StandInScreenLook, AFlatFillIsToldFromAPaintedScreen) {
    struct Case {
        const char* what;
        std::vector<uint32_t> pixels;
        bool flat;
        int colours;
    };
    std::vector<uint32_t> flat(800 * 600, 0xFF336699);
    std::vector<uint32_t> captioned = flat;
    for (int i = 0; i < 2000; ++i) captioned[static_cast<size_t>(i) * 7] = 0xFF000000u | static_cast<uint32_t>(i);
    std::vector<uint32_t> gradient(800 * 600);
    for (size_t i = 0; i < gradient.size(); ++i) gradient[i] = 0xFF000000u | static_cast<uint32_t>(i % 800 / 4 * 3);
    // The unused top byte is no colour of its own.
    std::vector<uint32_t> topBytes = flat;
    for (size_t i = 0; i < topBytes.size(); i += 2) topBytes[i] &= 0x00FFFFFFu;
    const Case cases[] = {
        {"one colour", flat, true, 1},        {"a caption on one colour", captioned, true, 2001},
        {"a gradient", gradient, false, 200}, {"top bytes differ", topBytes, true, 1},
        {"nothing shown", {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScreenLook look = test::LookOf(c.pixels);
        EXPECT_EQ(look.FlatFill(), c.flat) << look.LargestShare;
        EXPECT_EQ(look.DistinctColours, c.colours);
    }
}

TEST(StandInCatalogue, FaultyRowsStopTheGeneratorNamingTheRow) {
    struct Case {
        const char* what;
        void (*spoil)(Catalogue&);
    };
    const Case cases[] = {
        {"zero size", [](Catalogue& c) { c.Descriptions[0].Pictures[0].Width = 0; }},
        {"unknown format", [](Catalogue& c) { c.Descriptions[0].Pictures[0].File = "Pic\\MessageBox\\MessageBG.gif"; }},
        {"twice", [](Catalogue& c) { c.Descriptions[0].Pictures.push_back(c.Descriptions[0].Pictures[0]); }},
        {"twice in the hall",
         [](Catalogue& c) {
             c.Descriptions[3].Pictures.push_back(c.Descriptions[2].Pictures[0]);
             c.Descriptions[3].Pictures.back().File = "Pic\\Consortia\\x.png";
         }},
    };
    standin::CheckCatalogue(StandInCatalogue());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Catalogue spoilt = StandInCatalogue();
        test.spoil(spoilt);
        const std::string first = test.what == std::string("twice in the hall")
                                      ? spoilt.Descriptions[2].Pictures[0].Name
                                      : spoilt.Descriptions[0].Pictures[0].Name;
        try {
            standin::CheckCatalogue(spoilt);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(first), std::string::npos) << error.what();
        }
    }
}

TEST(StandInSet, AnotherPackageAndOthersSettingsAreLeftAloneItsOwnAreRewritten) {
    test::TempFolder folder;
    WritePackageFile(folder.Path() + kStandInPackage, {{"pic\\real.kqe", "real"}});
    const std::string package = folder.Read(kStandInPackage);
    folder.Write("SoundCfg.vol", "[general]\r\nSound=Mine\\\r\n");
    const StandInSummary summary = WriteStandInSet(folder.Path());
    EXPECT_TRUE(summary.PackageKept);
    EXPECT_EQ(folder.Read(kStandInPackage), package);
    EXPECT_EQ(folder.Read("SoundCfg.vol"), "[general]\r\nSound=Mine\\\r\n");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "pic/hand.cur"));
    // Its own files it rewrites on the next run.
    const std::string region = folder.Read("RegionCfg.vol");
    folder.Write("RegionCfg.vol", region + "4403=Mine\\\r\n");
    WriteStandInSet(folder.Path());
    EXPECT_EQ(folder.Read("RegionCfg.vol"), region);
}

}  // namespace
}  // namespace morvek
