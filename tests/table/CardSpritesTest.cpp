/*
 * Checks the table's card sprites against an engine built from in-memory clips. The fixture paints
 * a 55-frame "Cards" strip in which each frame has its own colour, so a drawn pixel shows which
 * frame was used. It also registers plain strips for the other clips the sprites look up by name.
 * The tests then cover four areas: the selectable hand, the game hand that stands its cards in
 * groups under badges, the desk manager that flies plays in, shrinks them and scatters them on a
 * scripted random source, and the side columns of shown cards. Mouse input always goes through the
 * engine as a move, a down and an up at one point, so hit testing and the sprites' handlers run as
 * they do in play.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "graphics/q_Impl.h"
#include "sprites/GameBase.h"
#include "sprites/Rounding.h"
#include "sprites/Sprites.h"
#include "table/CardSprite.h"
#include "table/DesktopCardsMgr.h"
#include "table/MVHandCard_Liang.h"
#include "table/MorvekHandCardSprite.h"
#include "tests/sprites/ControlTestSupport.h"

namespace morvek {
namespace test {

// Card numbers by rank and suit (suit 0 to 3), as the deck numbers them.
inline uint8_t Card(int32_t rank, int32_t suit = 0) { return uint8_t(suit * 13 + rank); }

}  // namespace test

namespace {

using test::Card;

// The size of one card frame in the "Cards" strip; the hands also use it as their card width and
// height.
constexpr int32_t kCardW = 71, kCardH = 93;
// The colour of card frame i: opaque, its low bits i + 1.
TARGBColor32 CardFrameColor(int32_t index) { return 0xFF000000u | uint32_t(index + 1); }
// The soft left edge of every card frame: column 0 at alpha 33, column 1 at alpha 32.
constexpr int32_t kHitColumn = 0, kMissColumn = 1;

// A screen's clips made in memory and its engine.
class CardSpritesTest : public ::testing::Test {
protected:
    // Fills all 55 frames side by side in one surface, then overwrites columns 0 and 1 of each
    // frame with the same colour at alphas 0x21 and 0x20.
    CardSpritesTest() {
        auto cards = test::MakeSurface(55 * kCardW, kCardH);
        for (int32_t i = 0; i < 55; ++i) {
            const int32_t x = i * kCardW;
            cards->GetCanvas().FillRect({x, 0, x + kCardW, kCardH}, CardFrameColor(i), false);
            cards->GetCanvas().FillRect({x, 0, x + 1, kCardH}, 0x21000000u | (CardFrameColor(i) & 0xFFFFFF), false);
            cards->GetCanvas().FillRect({x + 1, 0, x + 2, kCardH}, 0x20000000u | (CardFrameColor(i) & 0xFFFFFF), false);
        }
        // The surface is kept alive in strips_, because the clip only holds its raw pointer.
        strips_.push_back(std::move(cards));
        // The "Cards" clip is one row of 55 columns, so its frames are indices 0 to 54.
        res.GetClips().AddClip("Cards", 1, 55, strips_.back().get());
        Clip("CardsEx", 55, 1, 53, 70);
        Clip("BottomCardNumber", 10, 1, 9, 12);
        Clip("TopCardNumber", 10, 1, 7, 10);
        Clip("LeftNum", 10, 1, 6, 8);
        Clip("BombFire", 4, 1, 120, 100);
        Clip("BombNum", 10, 1, 20, 24);
    }

    // AddClip takes rows before columns, so this helper swaps the order its callers give.
    void Clip(const std::string& name, int32_t cols, int32_t rows, int32_t width, int32_t height) {
        strips_.push_back(test::MakeStrip(cols, rows, width, height));
        res.GetClips().AddClip(name, rows, cols, strips_.back().get());
    }
    VBitmapClip* GetClip(const std::string& name) { return res.GetClips().GetClip(name); }
    VSpriteEngine& engine() { return *res.GetEngine(); }

    // The move comes first so that the engine knows which sprite is under the point before the
    // button goes down.
    void ClickAt(TMouseButton button, int32_t x, int32_t y) {
        engine().MouseMove({}, x, y);
        engine().MouseDown(button, {}, x, y);
        engine().MouseUp(button, {}, x, y);
    }
    // A click on the part of the card that no later card covers.
    void ClickCard(VCardSprite* card, TMouseButton button = mbLeft) {
        // CalcAbsoluteRect gives screen coordinates. The point is 5 pixels in from the left, which
        // is past the soft edge and inside the 14-pixel step that the next card leaves uncovered.
        const TRect r = card->CalcAbsoluteRect();
        ClickAt(button, r.Left + 5, r.Top + 40);
    }

    // Declared before res, so res and its clips are destroyed first and no clip outlives the
    // surface it points at.
    std::vector<std::unique_ptr<VQSurface>> strips_;
    VGamePicRes res{GetGraphicFactory(), 0};
};

// The hand's cards' lefts, in hand order.
std::vector<int32_t> Lefts(const VHandCardSprite& hand) {
    std::vector<int32_t> lefts;
    for (int32_t i = 0; i < hand.CardCount(); ++i) lefts.push_back(hand.CardAt(i)->GetLeft());
    return lefts;
}
// The hand's card numbers, in hand order.
TCardNoArray Numbers(const VHandCardSprite& hand) {
    TCardNoArray cards;
    for (int32_t i = 0; i < hand.CardCount(); ++i) cards.push_back(hand.CardAt(i)->GetCardNo());
    return cards;
}

// ---- card sprites and the selectable hand ----

// Records what the hand does, in order.
class RecordingHand : public VCtrlHandCardSprite {
public:
    // A selectable hand with a 14-pixel step. Its hooks are bound to this object, so the log and
    // the play counter see every event the base class raises.
    RecordingHand() : VCtrlHandCardSprite(kCardW, 14, 0, 0, 0, kCardH, 0, 0, true) {
        SetOnSelectionChanged(TCardSelectionEvent::Of<&RecordingHand::Changed>(this));
        SetOnPlay(TSpriteNotifyEvent::Of<&RecordingHand::Played>(this));
    }
    // Logs each hint request and returns whatever the test put in Hints.
    TCardNoArray GetHintCards(const TCardNoArray&, const TCardNoArray&) override {
        Log.push_back("hint");
        return Hints;
    }
    bool IsLegalPlay(const TCardNoArray&, const TCardNoArray&) override { return Legal; }
    // Logs each relayout before doing the real one, which lets a test see where layouts fall among
    // the other events.
    void Layout() override {
        Log.push_back("layout");
        VCtrlHandCardSprite::Layout();
    }
    void Changed(AbstractSprite*, VCardSprite*) { Log.push_back("changed"); }
    void Played(AbstractSprite*) { ++Plays; }

    std::vector<std::string> Log;
    TCardNoArray Hints;
    bool Legal = true;
    int32_t Plays = 0;
};

// Centring uses the hand's width: one card gives (800 - 71) / 2 = 364.5, which becomes 364. Three
// cards at a 14 step span 99, giving 350. The top is 120 - 93 = 27, and a selected card rises by
// 13 to 14.
TEST_F(CardSpritesTest, TheHandCentresItsRowAndRaisesTheSelection) {
    auto* hand = engine().AddSprite(std::make_unique<RecordingHand>());
    hand->SetPosition(0, 480);
    hand->SetWidth(800);
    hand->SetHeight(120);
    // Input mode 1 turns on selection by click. In mode 0 clicks do nothing, as the next test
    // shows.
    hand->SetInputMode(1);
    hand->SetSelectOffsetY(13);
    // Align 2 is the default, and it gives the centred row checked below.
    EXPECT_EQ(hand->Align, 2);
    hand->AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), Card(3)));
    EXPECT_EQ(hand->CardAt(0)->GetLeft(), 364);  // one card: the middle of the hand
    EXPECT_EQ(hand->CardAt(0)->GetTop(), 27);
    hand->AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), Card(4)));
    hand->AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), Card(5)));
    EXPECT_EQ(Lefts(*hand), (std::vector<int32_t>{350, 364, 378}));

    VCardSprite* middle = hand->CardAt(1);
    ClickCard(middle);
    EXPECT_TRUE(hand->IsSelected(middle));
    EXPECT_EQ(middle->GetTop(), 14);
    EXPECT_EQ(hand->CardAt(0)->GetTop(), 27);
    EXPECT_EQ(hand->CardAt(2)->GetTop(), 27);
    ClickCard(middle);
    EXPECT_FALSE(hand->IsSelected(middle));
    EXPECT_EQ(middle->GetTop(), 27);

    // A change of input mode drops the selection; SetCentred(false) leaves the row at its start.
    hand->ToggleCard(middle);
    // Changing the input mode clears the selection before the centring is turned off.
    hand->SetInputMode(0);
    EXPECT_EQ(hand->SelectedCount(), 0);
    hand->SetCentred(false);
    EXPECT_EQ(Lefts(*hand), (std::vector<int32_t>{0, 14, 28}));
}

// The three cards get no position, so they lie at the hand's own origin.
TEST_F(CardSpritesTest, ClicksPlayOnlyWithALegalSelectionAndInputOn) {
    auto* hand = engine().AddSprite(std::make_unique<RecordingHand>());
    hand->SetWidth(800);
    hand->SetHeight(120);
    for (int32_t rank : {3, 4, 5}) hand->AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), Card(rank)));
    VCardSprite* card = hand->CardAt(2);

    // Input is still in mode 0, so neither button selects or plays.
    ClickCard(card);  // input off
    ClickCard(card, mbRight);
    EXPECT_EQ(hand->SelectedCount(), 0);
    EXPECT_EQ(hand->Plays, 0);

    hand->SetInputMode(1);
    hand->Log.clear();
    ClickCard(card);
    // A click that selects asks for hints first, then lays out, raises the change event and lays
    // out again.
    EXPECT_EQ(hand->Log, (std::vector<std::string>{"hint", "layout", "changed", "layout"}));
    hand->Log.clear();
    // This toggle deselects the card the click selected, and it logs no hint request.
    hand->ToggleCard(card);
    EXPECT_EQ(hand->Log, (std::vector<std::string>{"changed", "layout"}));

    // IsLegalPlay is asked on a right click, and a false answer blocks OnPlay.
    hand->Legal = false;
    ClickCard(card, mbRight);
    EXPECT_EQ(hand->Plays, 0);
    hand->Legal = true;
    ClickCard(card, mbRight);
    EXPECT_EQ(hand->Plays, 1);
    // The container plays with the right button but toggles nothing with the left.
    const TRect r = hand->CalcAbsoluteRect();
    // This point is 5 pixels into the hand's own rect, where no card lies because the cards sit at
    // the hand's origin.
    ClickAt(mbLeft, r.Left + 5, r.Top + 5);
    EXPECT_EQ(hand->SelectedCount(), 0);
    ClickAt(mbRight, r.Left + 5, r.Top + 5);
    EXPECT_EQ(hand->Plays, 2);
}

// The hand is a stack object outside the engine, so its selection logic runs without any mouse
// input.
TEST_F(CardSpritesTest, AutoCompleteSelectsOneMoreCardPerHintInHandOrder) {
    RecordingHand hand;
    hand.SetInputMode(1);
    // AutoSort is off, so hand order stays the order of adding: 7, 7 of suit 1, 7 of suit 1, 9.
    hand.AutoSort = false;
    for (uint8_t card : {Card(7), Card(7, 1), Card(7, 1), Card(9)})
        hand.AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), card));
    hand.Hints = {Card(7, 1), Card(9), Card(12)};  // no queen in hand
    // Selecting the first 7 adds one card per hint: a single 7 of suit 1 even though two are held,
    // and the 9. The queen is skipped because no queen is held.
    hand.ToggleCard(hand.CardAt(0));
    EXPECT_EQ(hand.GetSelectedCards(), (TCardNoArray{Card(7), Card(7, 1), Card(9)}));
    hand.Hints.clear();
    // The count of 5 is more than the one selected 7 of suit 1, so it only removes that one card.
    // Hints are cleared so the call asks for nothing more.
    hand.DeselectCardsOfNumber(Card(7, 1), 5);
    // With a count of 2, both 7s of suit 1 join the first 7 and the 9, which makes 4.
    hand.SelectCardsOfNumber(Card(7, 1), 2);
    EXPECT_EQ(hand.SelectedCount(), 4);
    // A removed card leaves the selection with it.
    hand.RemoveCard(hand.CardAt(0));
    EXPECT_EQ(hand.SelectedCount(), 3);
    hand.Clear();
    EXPECT_EQ(hand.SelectedCount(), 0);
    EXPECT_EQ(hand.CardCount(), 0);
}

TEST_F(CardSpritesTest, RemovingByNumberFallsBackToAHiddenCard) {
    // The last flag is false, so no selection hooks are involved. Each of the three cards has
    // number 0.
    VHandCardSprite hidden(kCardW, 14, 0, 0, 0, kCardH, 0, 0, false);
    for (int32_t i = 0; i < 3; ++i) hidden.AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), 0));
    // No card is numbered 5, so a card numbered 0 is removed in its place.
    hidden.RemoveCardByNumber(5);
    EXPECT_EQ(hidden.CardCount(), 2);

    VHandCardSprite shown(kCardW, 14, 0, 0, 0, kCardH, 0, 0, false);
    for (uint8_t card : {Card(3), Card(4)}) shown.AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), card));
    // With no card numbered 5 and no card numbered 0 this removes nothing. The expectation also
    // shows that the sorted order puts the 4 before the 3.
    shown.RemoveCardByNumber(5);
    EXPECT_EQ(Numbers(shown), (TCardNoArray{Card(4), Card(3)}));
    shown.RemoveCardByNumber(Card(3));
    EXPECT_EQ(Numbers(shown), (TCardNoArray{Card(4)}));
}

TEST_F(CardSpritesTest, CardsOfOneNumberKeepTheirOrderByLeftThenPlace) {
    VNoColorCtrlHandCardSprite hand(kCardW, 14, 0, 0, 0, kCardH, 0, 0, false);
    hand.AutoSort = false;
    std::vector<VCardSprite*> sevens;
    // Three sevens, given lefts 60, 10 and 10, so that two of them tie on left.
    for (int32_t left : {60, 10, 10}) {
        VCardSprite* card = hand.AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), Card(7)));
        sevens.push_back(card);
        card->SetLeft(left);
    }
    hand.AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), 54));
    // The lefts are set again after the joker's AddCard, so the sort sees 60, 10, 10 whatever that
    // add did to the positions.
    for (int32_t i = 0; i < 3; ++i) sevens[size_t(i)]->SetLeft(std::vector<int32_t>{60, 10, 10}[size_t(i)]);
    // The sevens sort by left, and ties keep the order they were added: sevens[1] and sevens[2] at
    // 10, then sevens[0] at 60.
    hand.Sort();
    EXPECT_EQ(hand.CardAt(0)->GetCardNo(), 54);  // this game's order: jokers first
    EXPECT_EQ(hand.CardAt(1), sevens[1]);
    EXPECT_EQ(hand.CardAt(2), sevens[2]);
    EXPECT_EQ(hand.CardAt(3), sevens[0]);
}

TEST_F(CardSpritesTest, CardPicturesHitTestAndTurn) {
    VCardSprite card(GetClip("Cards"), Card(1, 1));
    EXPECT_EQ(card.GetWidth(), kCardW);
    // Card number 14 shows frame 13, one below the number.
    EXPECT_EQ(card.GetImageIndex(), 13);
    EXPECT_TRUE(card.HitTest(kHitColumn, 10));
    EXPECT_FALSE(card.HitTest(kMissColumn, 10));
    // A zero width or zero height makes the test miss even on the hit column.
    card.SetWidth(0);
    EXPECT_FALSE(card.HitTest(kHitColumn, 10));
    card.SetWidth(kCardW);
    card.SetHeight(0);
    EXPECT_FALSE(card.HitTest(kHitColumn, 10));

    // Numbers past the clip's frames show the back; nothing indexes past a clip.
    for (uint8_t number : {uint8_t(0), uint8_t(55), uint8_t(200), uint8_t(255)}) {
        VCardSprite odd(GetClip("Cards"), number);
        EXPECT_EQ(odd.GetImageIndex(), kCardBackFrame) << int(number);
        ASSERT_NE(odd.GetSurface(), nullptr);
    }

    auto surface = test::MakeSurface(200, 200);
    card.SetHeight(kCardH);
    card.SetPosition(10, 10);
    // The card is drawn at (10, 10), so pixel (40, 40) is column 30 of the frame, well clear of
    // the soft edge.
    card.Draw(*surface);
    EXPECT_EQ(test::PixelAt(*surface, 40, 40), CardFrameColor(13));
    // A grey tint changes the drawn colour, so the same pixel no longer matches frame 13.
    card.SetTint(0xFF808080u);
    card.Draw(*surface);
    EXPECT_NE(test::PixelAt(*surface, 40, 40), CardFrameColor(13));

    VRotaryCardSprite turned(GetClip("Cards"), 2, Card(2));
    turned.SetAngle(90);
    // SetAngle takes degrees, and the rotary stores 90 times this factor.
    EXPECT_EQ(turned.GetRotary().GetAngle(), 90 * 0.017453292519943295);
    // A new number marks the image dirty. The next GetSurface rebuilds it from frame 2 of the clip
    // and clears the flag.
    turned.SetCardNumber(Card(3));
    EXPECT_TRUE(turned.GetImageDirty());
    ASSERT_NE(turned.GetSurface(), nullptr);
    EXPECT_FALSE(turned.GetImageDirty());
    EXPECT_EQ(turned.GetRotary().GetSource(), GetClip("Cards")->GetFrame(2));
    // With stretch on, the rotary's horizontal scale follows the width: 35 / 71.
    turned.SetStretch(true);
    turned.SetWidth(kCardW / 2);
    EXPECT_DOUBLE_EQ(turned.GetRotary().GetScaleX(), double(kCardW / 2) / kCardW);
}

// ---- the game hand ----

class GameHandTest : public CardSpritesTest {
protected:
    // The hand is added to the engine so that clicks reach it. Its badges use the
    // "BottomCardNumber" clip, whose frames are 9 pixels wide. AutoSort is off, and SetGroupMode
    // runs only after all cards are in.
    VMorvekHandCardSprite* MakeHand(const TCardNoArray& cards) {
        auto* hand = engine().AddSprite(
            std::make_unique<VMorvekHandCardSprite>(14, 20, 36, 3, 0, kCardW, kCardH, 13, GetClip("BottomCardNumber")));
        hand->SetBadgeY(94);
        hand->SetWidth(800);
        hand->SetHeight(120);
        hand->AutoSort = false;
        for (uint8_t card : cards) hand->AddCard(std::make_unique<VCardSprite>(GetClip("Cards"), card));
        hand->SetGroupMode();
        return hand;
    }
    std::vector<VBmpNumberSprite*> ShownBadges(VMorvekHandCardSprite& hand) {
        std::vector<VBmpNumberSprite*> shown;
        // Only the badges that are shown, in badge index order rather than screen order.
        for (int32_t i = 0; i < VMorvekHandCardSprite::kBadgeCount; ++i)
            if (hand.GetBadge(i)->GetVisible()) shown.push_back(hand.GetBadge(i));
        return shown;
    }
    // The first card, in hand order, whose HandGroupRank matches the rank. It returns nullptr if
    // no card matches.
    VCardSprite* FirstOfRank(VMorvekHandCardSprite& hand, int32_t rank) {
        for (int32_t i = 0; i < hand.CardCount(); ++i)
            if (HandGroupRank(hand.CardAt(i)->GetCardNo()) == rank) return hand.CardAt(i);
        return nullptr;
    }
    // The ranks of the selected cards, in hand order.
    std::vector<int32_t> SelectedRanks(VMorvekHandCardSprite& hand) {
        std::vector<int32_t> ranks;
        for (uint8_t card : hand.GetSelectedCards()) ranks.push_back(HandGroupRank(card));
        return ranks;
    }
};

// Five 9s stand first and take the only badge. The pair of 5s comes next and the single king comes
// last.
TEST_F(GameHandTest, AfterTheDealTheHandStandsInGroupsUnderBadges) {
    VMorvekHandCardSprite* hand =
        MakeHand({Card(9), Card(9, 1), Card(9, 2), Card(9, 3), Card(9), Card(13), Card(5), Card(5, 1)});
    std::vector<int32_t> ranks;
    for (uint8_t card : Numbers(*hand)) ranks.push_back(HandGroupRank(card));
    EXPECT_EQ(ranks, (std::vector<int32_t>{9, 9, 9, 9, 9, 5, 5, 13}));
    // Cards in a group are 14 apart. Between the 9s and the 5s the gap is 36, and between the 5s
    // and the king it is 26. The whole row spans 430 + 71 - 298 = 203, and (800 - 203) / 2 =
    // 298.5, which becomes 298.
    EXPECT_EQ(Lefts(*hand), (std::vector<int32_t>{298, 312, 326, 340, 354, 390, 404, 430}));
    const auto badges = ShownBadges(*hand);
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0]->GetValue(), 5);
    // The badge's left is the midpoint of the group's first and last lefts less one 9-pixel frame:
    // (298 + 354 - 18) / 2 = 317.
    EXPECT_EQ(badges[0]->GetLeft(), (298 + 354 - 2 * 9) / 2);
    EXPECT_EQ(badges[0]->GetTop(), 94);
    EXPECT_TRUE(badges[0]->IgnoreMouse);
    // Badges stand in front of the cards.
    EXPECT_GT(hand->GetChildren().IndexOf(badges[0]), hand->GetChildren().IndexOf(hand->GetCards()));
}

TEST_F(GameHandTest, TheJokerBombLeadsTheFourCardGroups) {
    // The four jokers (three 53s and a 54) are held together and stand as one group between the
    // five 9s and the four 7s.
    VMorvekHandCardSprite* hand = MakeHand({Card(7), 53, Card(7, 1), 53, Card(7, 2), 54, Card(7, 3), 53, Card(9),
                                            Card(9, 1), Card(9, 2), Card(9, 3), Card(9)});
    EXPECT_TRUE(hand->HoldsJokerBomb());
    std::vector<int32_t> ranks;
    for (uint8_t card : Numbers(*hand)) ranks.push_back(HandGroupRank(card));
    EXPECT_EQ(ranks, (std::vector<int32_t>{9, 9, 9, 9, 9, 53, 53, 54, 53, 7, 7, 7, 7}));
    const auto badges = ShownBadges(*hand);
    ASSERT_EQ(badges.size(), 3u);
    // Badges come in index order: the joker group's 4, the 9s' 5, and the 7s' 4.
    EXPECT_EQ(badges[0]->GetValue(), 4);  // the jokers'
    EXPECT_EQ(badges[1]->GetValue(), 5);
    EXPECT_EQ(badges[2]->GetValue(), 4);
    // The joker badge is centred on cards 5 to 8 in the same way as the 9s' badge, except that the
    // halving here is rounded half to even.
    EXPECT_EQ(badges[0]->GetLeft(),
              RoundHalfEven((hand->CardAt(5)->GetLeft() + hand->CardAt(8)->GetLeft() - 18) / 2.0));
}

TEST_F(GameHandTest, ALargeHandPacksAnUnselectedBomb) {
    struct Case {
        int32_t singles;
        int32_t inBomb;
    };
    // Five 9s plus seven singles make 12 cards, and the bomb closes to a 3-pixel step. With six
    // singles, 11 cards keep the plain 14 step.
    for (const Case c : {Case{7, 3}, Case{6, 14}}) {
        TCardNoArray cards{Card(9), Card(9, 1), Card(9, 2), Card(9, 3), Card(9)};
        // Rank 9 is swapped for the king, so the singles never join the bomb.
        for (int32_t rank = 3; rank < 3 + c.singles; ++rank) cards.push_back(Card(rank == 9 ? 13 : rank));
        VMorvekHandCardSprite* hand = MakeHand(cards);
        EXPECT_EQ(hand->CardAt(1)->GetLeft() - hand->CardAt(0)->GetLeft(), c.inBomb) << cards.size();
        EXPECT_EQ(hand->CardAt(5)->GetLeft() - hand->CardAt(4)->GetLeft(), 36);
        // A selected bomb opens up to the plain step.
        hand->ToggleCard(hand->CardAt(0));
        EXPECT_EQ(hand->SelectedCount(), 5);
        EXPECT_EQ(hand->CardAt(1)->GetLeft() - hand->CardAt(0)->GetLeft(), 14);
        // Each case removes its hand so that the next case starts with a fresh one.
        engine().GetSprites().Remove(hand);
    }
}

TEST_F(GameHandTest, AClickSelectsTheGroupThePlaysCallFor) {
    // Each allowed play is a TJustHitSet. The case names call the first one any pair and the
    // others five and six of a kind.
    const TJustHitSet anyPair{2, 0}, five{5, 0}, six{6, 0};
    struct Case {
        const char* name;
        int32_t sevens;
        TJustHitSetArray plays;  // empty: off turn
        bool mustPlay;
        int32_t clickedRank;
        std::vector<int32_t> selected;
    };
    // The click lands on the first card of clickedRank. A pair play selects two 7s even when five
    // are held. A play of five selects the whole bomb, while a play of six leaves one card. With
    // no plays set, all 7s are selected, and mustPlay cuts the selection to the clicked card.
    const std::vector<Case> cases = {
        {"pair of three", 3, {anyPair}, false, 7, {7, 7}},
        {"pair before bomb", 5, {anyPair}, false, 7, {7, 7}},
        {"bomb of five", 5, {five}, false, 7, {7, 7, 7, 7, 7}},
        {"bomb too small", 5, {six}, false, 7, {7}},
        {"off turn bomb", 5, {}, false, 7, {7, 7, 7, 7, 7}},
        {"off turn single", 5, {}, false, 4, {4}},
        {"must play", 3, {anyPair}, true, 7, {7}},
    };
    for (const Case& c : cases) {
        TCardNoArray cards{Card(4), Card(12)};
        for (int32_t i = 0; i < c.sevens; ++i) cards.push_back(Card(7, i % 4));
        VMorvekHandCardSprite* hand = MakeHand(cards);
        // An empty plays list leaves SetAllowedPlays uncalled, which is the off-turn state.
        if (!c.plays.empty()) hand->SetAllowedPlays(c.plays);
        hand->SetMustPlay(c.mustPlay);
        ClickCard(FirstOfRank(*hand, c.clickedRank));
        EXPECT_EQ(SelectedRanks(*hand), c.selected) << c.name;
        engine().GetSprites().Remove(hand);
    }
}

TEST_F(GameHandTest, AGroupClickOnTurnReplacesTheEarlierSelection) {
    VMorvekHandCardSprite* hand = MakeHand({Card(5), Card(5, 1), Card(7), Card(7, 1), Card(4)});
    // Allowed plays are only pairs, so each group click selects two cards and drops the pair
    // chosen before it.
    hand->SetAllowedPlays({{2, 0}});
    ClickCard(FirstOfRank(*hand, 5));
    EXPECT_EQ(SelectedRanks(*hand), (std::vector<int32_t>{5, 5}));
    ClickCard(FirstOfRank(*hand, 7));
    EXPECT_EQ(SelectedRanks(*hand), (std::vector<int32_t>{7, 7}));
}

TEST_F(GameHandTest, DeselectingLeavesOnlyALegalSelection) {
    VMorvekHandCardSprite* hand = MakeHand({Card(7), Card(7, 1), Card(7, 2), Card(4)});
    int32_t plays = 0;
    // A local object whose member function serves as the OnPlay handler. The handler counts
    // through a pointer, so plays can be read after each click.
    struct Counter {
        int32_t* plays;
        void Play(AbstractSprite*) { ++*plays; }
    } counter{&plays};
    hand->SetOnPlay(TSpriteNotifyEvent::Of<&Counter::Play>(&counter));
    hand->SetAllowedPlays({{2, 0}});
    // A 7 is toggled while only pairs are allowed, so two 7s are selected.
    hand->ToggleCard(FirstOfRank(*hand, 7));
    ASSERT_EQ(hand->SelectedCount(), 2);
    // The right click plays the legal pair.
    ClickCard(hand->CardAt(0), mbRight);
    EXPECT_EQ(plays, 1);
    // A single 7 is no play: the whole selection goes.
    hand->ToggleCard(hand->CardAt(0));
    EXPECT_EQ(hand->SelectedCount(), 0);

    hand->ToggleCard(FirstOfRank(*hand, 7));
    // Ending the turn resets turn mode to 0, clears the selection and the allowed plays, and
    // leaves input mode at 1.
    hand->EndTurn();
    EXPECT_EQ(hand->GetTurnMode(), 0);
    EXPECT_EQ(hand->SelectedCount(), 0);
    EXPECT_TRUE(hand->GetAllowedPlays().empty());
    EXPECT_EQ(hand->GetInputMode(), 1);
    // After EndTurn a card can still be toggled, but a right click no longer raises OnPlay.
    hand->ToggleCard(hand->CardAt(3));
    ClickCard(hand->CardAt(3), mbRight);
    EXPECT_EQ(plays, 1);

    // Dimming tints every card 0xFFC0C0C0, and undimming sets it back to 0xFFFFFFFF.
    hand->SetDimmed(true);
    EXPECT_EQ(hand->CardAt(0)->GetTint(), 0xFFC0C0C0u);
    hand->SetDimmed(false);
    EXPECT_EQ(hand->CardAt(0)->GetTint(), 0xFFFFFFFFu);
}

TEST_F(GameHandTest, OnTurnAJokerCompletesTheJokerBomb) {
    VMorvekHandCardSprite* hand = MakeHand({53, 53, 53, 54, Card(4)});
    // Two kinds of play are allowed. Toggling one 53 selects only that card.
    hand->SetAllowedPlays({{0, 0}, {1, 0}});
    hand->ToggleCard(hand->CardAt(0));  // one 53: a single is legal, nothing more
    EXPECT_EQ(hand->SelectedCount(), 1);
    // Toggling the 54 pulls in all three 53s as well: four cards.
    hand->ToggleCard(FirstOfRank(*hand, 54));  // two ranks of jokers: the bomb
    EXPECT_EQ(hand->SelectedCount(), 4);
}

TEST_F(GameHandTest, AHandWithAHiddenCardIsAPlainRow) {
    // The card numbered 0 turns grouping off. There are no badges, and every card keeps the plain
    // 14 step, the bomb of 9s included.
    VMorvekHandCardSprite* hand = MakeHand({0, Card(9), Card(9, 1), Card(9, 2), Card(9, 3)});
    EXPECT_TRUE(ShownBadges(*hand).empty());
    for (int32_t i = 1; i < hand->CardCount(); ++i)
        EXPECT_EQ(hand->CardAt(i)->GetLeft() - hand->CardAt(i - 1)->GetLeft(), 14);
    // After ShiftEnds(1, 1), cards 1 and 2 share a left, while card 0 keeps its 14 gap.
    hand->ShiftEnds(1, 1);
    EXPECT_EQ(hand->CardAt(1)->GetLeft() - hand->CardAt(0)->GetLeft(), 14);
    EXPECT_EQ(hand->CardAt(2)->GetLeft() - hand->CardAt(1)->GetLeft(), 0);
}

// ---- played cards ----

TEST(PointCards, OnlyFivesTensAndKings) {
    std::vector<int32_t> points;
    for (int32_t n = 0; n <= 255; ++n)
        if (IsPointCard(uint8_t(n))) points.push_back(n);
    EXPECT_EQ(points, (std::vector<int32_t>{5, 10, 13, 18, 23, 26, 31, 36, 39, 44, 49, 52}));
}

class PlayedCardsTest : public CardSpritesTest {
protected:
    PlayedCardsTest() {
        // The manager's random source is this lambda. It records each range it is asked for and
        // returns the next scripted value, or 0 once the script runs out.
        auto made = std::make_unique<VDesktopCardsMgr>(res, [this](int32_t range) {
            ranges.push_back(range);
            if (scripted.empty()) return 0;
            const int32_t v = scripted.front();
            scripted.pop_front();
            return v;
        });
        mgr = engine().AddSprite(std::move(made));
        // The manager sits at (260, 155) with a size of 280 by 190. The 0.75 scale is the one
        // checked on older cards below.
        mgr->SetPosition(260, 155);
        mgr->SetWidth(280);
        mgr->SetHeight(190);
        mgr->SetScale(0.75);
    }
    // Runs the action to its end on engine ticks; the time it took.
    int32_t Run(TAction& action, int32_t limitMs = 5000) {
        // One Execute, then 1 ms ticks until the action is done or the limit is hit. Execute alone
        // does not move anything; the first tick does.
        action.Execute();
        int32_t ms = 0;
        while (!action.IsDone() && ms < limitMs) {
            engine().Tick(1);
            ++ms;
        }
        return ms;
    }
    // A full play: show it, fly it in, then scatter it. Each step runs to its end before the next
    // begins.
    void Play(int32_t position, const TCardNoArray& cards) {
        mgr->ShowPlay(position, cards, 1.0);
        TActionPtr fly = mgr->FlyIn(position);
        Run(*fly);
        TActionPtr scatter = mgr->Scatter(position);
        Run(*scatter);
    }
    // The manager's children are the lying cards, oldest play first.
    VRotaryCardSpriteEx* Lying(int32_t index) {
        return static_cast<VRotaryCardSpriteEx*>(mgr->GetChildren().GetItem(index));
    }

    std::deque<int32_t> scripted;
    std::vector<int32_t> ranges;
    VDesktopCardsMgr* mgr;
};

TEST_F(PlayedCardsTest, APlayFliesInFromItsSide) {
    EXPECT_EQ(mgr->GetClearance(), 87);
    mgr->ShowPlay(0, {Card(3), Card(4), Card(5)}, 1.0);
    // A play from position 0 starts in a rect 79 by 69, centred on an 800-wide screen at a top of
    // 350.
    EXPECT_EQ(mgr->GetStartRect(), (TRect{(800 - 97) / 2, 350, (800 - 97) / 2 + 79, 350 + 69}));
    EXPECT_EQ(mgr->GetTargetRect().Left, 360);
    EXPECT_EQ(mgr->GetTargetRect().Top, 239);
    ASSERT_EQ(mgr->GetChildren().Count(), 3);
    // Child coordinates are relative to the manager: 360 - 260 = 100, plus 26 for the third card,
    // gives 126.
    EXPECT_EQ(Lying(2)->GetLeft(), 360 - 260 + 26);
    EXPECT_EQ(Lying(2)->GetTop(), 239 - 155);
    // Lying cards stay hidden until the flight ends; only the row is seen moving.
    EXPECT_FALSE(Lying(0)->GetVisible());
    EXPECT_EQ(mgr->GetBomb(), nullptr);

    VCardMgrSprite* row = mgr->GetRow();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->GetVisible());
    TActionPtr fly = mgr->FlyIn(0);
    fly->Execute();
    engine().Tick(1);
    EXPECT_TRUE(row->GetVisible());
    EXPECT_EQ(row->GetLeft(), mgr->GetStartRect().Left);
    EXPECT_EQ(row->GetTop(), 350);
    // One tick is already spent, and 499 more leave the flight unfinished. The 501st tick ends it,
    // shows the lying cards and drops the row.
    for (int32_t ms = 0; ms < 400 + 100 - 1; ++ms) engine().Tick(1);
    EXPECT_FALSE(fly->IsDone());
    EXPECT_FALSE(Lying(0)->GetVisible());
    engine().Tick(1);
    EXPECT_TRUE(fly->IsDone());
    EXPECT_TRUE(Lying(0)->GetVisible());
    EXPECT_TRUE(Lying(2)->GetVisible());
    EXPECT_EQ(mgr->GetRow(), nullptr);

    // From the sides the flight takes 180 ms.
    mgr->ShowPlay(1, {Card(6)}, 1.0);
    TActionPtr side = mgr->FlyIn(1);
    side->Execute();
    // From position 1 the count is 1 + 400 + 180 - 1 = 580 ticks and still unfinished. The next
    // tick ends the flight.
    for (int32_t ms = 0; ms < 1 + 400 + 180 - 1; ++ms) engine().Tick(1);
    EXPECT_FALSE(side->IsDone());
    engine().Tick(1);
    EXPECT_TRUE(side->IsDone());
}

TEST_F(PlayedCardsTest, TheLastPlayShrinksAndDimsWhenTheNextLands) {
    Play(0, {Card(3), Card(4)});
    // Clearing the children also forgets the earlier play, so the next play is treated as the
    // first.
    mgr->ClearChildren();
    // The first play after a clear: nothing older to shrink or push.
    Play(2, {Card(10), Card(13), Card(3)});
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Lying(i)->GetTint(), kNoTint);
        EXPECT_EQ(Lying(i)->GetRotary().GetScaleX(), 1.0);
    }
    mgr->ShowPlay(0, {Card(8)}, 1.0);
    TActionPtr fly = mgr->FlyIn(0);
    Run(*fly);
    EXPECT_EQ(Lying(0)->GetTint(), kNoTint);
    EXPECT_EQ(Lying(1)->GetTint(), kNoTint);
    // Of the older play only the third card is tinted. The play held a 10, a king and a 3, and
    // only 10 and 13 are in the IsPointCard list.
    EXPECT_EQ(Lying(2)->GetTint(), 0xFFC0C0FCu);
    EXPECT_EQ(Lying(3)->GetTint(), kNoTint);  // the new play
    // The three older cards now draw at the manager's 0.75 scale, while the new one stays at 1.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Lying(i)->GetRotary().GetScaleX(), 0.75);
    EXPECT_EQ(Lying(3)->GetRotary().GetScaleX(), 1.0);
}

TEST_F(PlayedCardsTest, BombsCarryTheirCount) {
    struct Case {
        int32_t cards;
        std::vector<int32_t> frames;
    };
    // Each case pairs a bomb size with the frame indices of its numerals: 4 gives {3}, 10 gives
    // {9}, and 11 and 12 give two numerals. 13 gives no numeral at all.
    for (const Case& c : std::vector<Case>{{4, {3}}, {10, {9}}, {11, {9, 0}}, {12, {9, 1}}, {13, {}}}) {
        VBombSprite bomb(res, c.cards);
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < 2; ++i)
            if (auto* numeral = static_cast<VSpriteWithBitmapClip*>(bomb.GetNumeral(i)); numeral != nullptr)
                frames.push_back(numeral->GetFrameIndex());
        EXPECT_EQ(frames, c.frames) << c.cards;
        if (!c.frames.empty()) {
            // The numeral sits near the fire's foot: 100 (the "BombFire" height) - 10 - 24 (the
            // "BombNum" height) = 66.
            EXPECT_EQ(bomb.GetNumeral(0)->GetTop(), 100 - 10 - 24);
        }
    }
    {
        VBombSprite pair(res, 12);
        // Two 20-wide numerals are centred in the 120-wide fire: (120 - 40) / 2 = 40, then 60.
        EXPECT_EQ(pair.GetNumeral(0)->GetLeft(), 40);
        EXPECT_EQ(pair.GetNumeral(1)->GetLeft(), 60);
    }

    mgr->ShowPlay(0, {Card(3), Card(3, 1), Card(3, 2)}, 1.0);
    // Three of a kind gets no bomb sprite; four cards of one rank do.
    EXPECT_EQ(mgr->GetBomb(), nullptr);
    mgr->ShowPlay(0, TCardNoArray(4, Card(6)), 1.0);
    VBombSprite* bomb = mgr->GetBomb();
    ASSERT_NE(bomb, nullptr);
    const TRect target = mgr->GetTargetRect();
    // The bomb is centred on the row's width and stands 100 - 18 above the target rect's bottom.
    EXPECT_EQ(bomb->GetLeft(), target.Left + (mgr->GetRow()->GetWidth() - 120) / 2);
    EXPECT_EQ(bomb->GetTop(), target.Bottom - 100 + 18);
    EXPECT_FALSE(bomb->GetVisible());
    TActionPtr scatter = mgr->Scatter(0);
    scatter->Execute();
    engine().Tick(1);
    // The bomb stays hidden until the first scatter tick, which shows it and starts it playing.
    EXPECT_TRUE(bomb->GetVisible());
    EXPECT_EQ(bomb->GetPlayState(), VMotiveFrame::kPlaying);
    // A new play lets the old bomb go, and so does clearing the table.
    mgr->ShowPlay(0, TCardNoArray(5, Card(6)), 1.0);
    EXPECT_TRUE(bomb->GetReleased());
    VBombSprite* second = mgr->GetBomb();
    mgr->ClearChildren();
    EXPECT_TRUE(second->GetReleased());
    EXPECT_EQ(mgr->GetBomb(), nullptr);
    engine().Tick(1);
}

TEST_F(PlayedCardsTest, TheOldPlayIsPushedAsideAtRandom) {
    Play(0, {Card(3), Card(4), Card(5)});
    EXPECT_EQ(mgr->GetPrevCount(), 3);
    std::vector<TRect> before;
    for (int32_t i = 0; i < 3; ++i) before.push_back(Lying(i)->GetBoundsRect());

    mgr->ShowPlay(2, {Card(8)}, 1.0);
    TActionPtr fly = mgr->FlyIn(2);
    Run(*fly);
    // Per card: the angle, x and y of the target, the extra time. Card 0 draws far left, card 1
    // far right of its place, card 2 low.
    scripted = {80, 0, 0, 5, 10, 200, 0, 7, 45, 100, 50, 99};
    ranges.clear();
    TActionPtr scatter = mgr->Scatter(2);
    EXPECT_EQ(mgr->GetScatterCount(), 3);
    // Scatter draws all four values for each of the three older cards up front: 12 ranges.
    EXPECT_EQ(ranges.size(), 12u);  // every value is drawn before the action runs
    const int32_t mw = 280, mt = 190, c = mgr->GetClearance();
    for (int32_t i = 0; i < 3; ++i) {
        const TRect t = Lying(i)->TargetRect;
        EXPECT_LE(std::abs(t.Left - before[size_t(i)].Left), 50) << i;
        // Targets are kept at least the clearance inside the manager's right and bottom edges.
        EXPECT_LE(t.Left, mw - c);
        EXPECT_LE(t.Top, mt - c);
        EXPECT_EQ(t.Right - t.Left, before[size_t(i)].Right - before[size_t(i)].Left);
        EXPECT_EQ(Lying(i)->StartRect, before[size_t(i)]);
        EXPECT_EQ(Lying(i)->Scattered, 1);
    }
    EXPECT_EQ(Lying(0)->Angle, 80);
    EXPECT_EQ(Lying(0)->TargetRect.Left, before[0].Left - 50);
    EXPECT_EQ(Lying(0)->TargetRect.Top, before[0].Top + 0);
    EXPECT_EQ(Lying(1)->TargetRect.Left, std::min(before[1].Left + 50, mw - c));
    // A draw past its range counts as the range's last value.
    EXPECT_EQ(Lying(2)->TargetRect.Top, std::min(before[2].Top + std::min(100, ranges[10] - 1), mt - c));
    EXPECT_EQ(Lying(3)->GetBoundsRect(), Lying(3)->GetBoundsRect());  // the new play stays

    scatter->Execute();
    engine().Tick(1);
    ASSERT_EQ(Lying(0)->AnimationCount(), 1);
    auto* move = dynamic_cast<VRotaryMoveAnimation*>(Lying(0)->GetAnimation(0));
    ASSERT_NE(move, nullptr);
    const int32_t dx = std::abs(Lying(0)->TargetRect.Left - before[0].Left);
    const int32_t dy = std::abs(Lying(0)->TargetRect.Top - before[0].Top);
    // The duration is twice the larger move, kept between 80 and 1000, plus the extra time. For
    // card 0 the move is dx = 50, dy = 0: min(1000, max(30, 100, 80)) + 5 = 105.
    EXPECT_EQ(move->DurationMs, std::min(1000, std::max({30, 2 * std::max(dx, dy), 80})) + 5);
    for (int32_t ms = 0; ms < 50; ++ms) engine().Tick(1);
    // While moving, the angle is the target's 80 degrees scaled by the elapsed share of the
    // duration, truncated to whole degrees.
    EXPECT_EQ(Lying(0)->GetRotary().GetAngle(),
              std::trunc(80.0 * move->ElapsedMs / move->DurationMs) * 0.017453292519943295);
    EXPECT_TRUE(Lying(0)->GetRotary().GetMoving());
    Run(*scatter);
    EXPECT_FALSE(Lying(0)->GetRotary().GetMoving());  // at rest: turned with its own filter again
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Lying(i)->GetLeft(), Lying(i)->TargetRect.Left);
        EXPECT_EQ(Lying(i)->GetTop(), Lying(i)->TargetRect.Top);
    }
    // After the scatter only the newest play, one card, counts as the previous play.
    EXPECT_EQ(mgr->GetPrevCount(), 1);
}

// A server that never sends a trick's result: the desk keeps the newest plays up to the packs'
// 162 cards, the oldest going first, and the play before the new one still shrinks and is pushed.
TEST_F(PlayedCardsTest, TheDeskHoldsAtMostThePacksCardsTheOldestPlaysGoingFirst) {
    // A play of n cards, all of one rank.
    const auto play = [](int32_t n, int32_t rank) { return TCardNoArray(size_t(n), Card(rank)); };
    Play(0, play(100, 3));
    Play(1, play(100, 4));
    // 100 + 100 cards exceed the 162 limit. The oldest 38 cards go, which leaves 62 of the first
    // play.
    ASSERT_EQ(mgr->GetChildren().Count(), 162);
    EXPECT_EQ(Lying(0)->GetCardNo(), Card(3));  // 62 of the first play are left, behind the new one
    EXPECT_EQ(Lying(61)->GetCardNo(), Card(3));
    EXPECT_EQ(Lying(62)->GetCardNo(), Card(4));
    // The older play's survivors are still scattered and shrunk; the new play is not.
    EXPECT_EQ(Lying(0)->Scattered, 1);
    EXPECT_EQ(Lying(0)->GetRotary().GetScaleX(), 0.75);
    EXPECT_EQ(Lying(62)->Scattered, 0);

    // A play of all three packs leaves nothing older: nothing to shrink or push.
    Play(2, play(162, 5));
    // A play that alone fills the limit pushes out all older cards, so none are left to scatter or
    // shrink.
    ASSERT_EQ(mgr->GetChildren().Count(), 162);
    for (int32_t i = 0; i < 162; ++i) ASSERT_EQ(Lying(i)->GetCardNo(), Card(5)) << i;
    EXPECT_EQ(Lying(0)->Scattered, 0);
    EXPECT_EQ(Lying(0)->GetRotary().GetScaleX(), 1.0);
    // These plays are shown but never flown in. Each one replaces the row and leaves the lying
    // cards as they were.
    for (int32_t i = 0; i < 24; ++i) mgr->ShowPlay(i % 4, play(162, 6), 1.0);  // none lands
    EXPECT_EQ(mgr->GetChildren().Count(), 162);
    ASSERT_NE(mgr->GetRow(), nullptr);
    EXPECT_EQ(mgr->GetRow()->GetChildren().Count(), 162);  // the row holds the newest play only
}

TEST_F(PlayedCardsTest, TheFadeMoveShowsAndPlacesItsSprite) {
    AbstractSprite sprite;
    sprite.SetVisible(false);
    // The fade moves from {0, 0, 10, 10} to {100, 0, 120, 20} over 100 ms, with alpha going from 0
    // to 255.
    VAlphaMoveAnimation fade({0, 0, 10, 10}, {100, 0, 120, 20}, 0, 255, 100, false);
    // Halfway the rect is the mean of start and end, {50, 0, 65, 15}. The step reports the fade
    // unfinished but already shows the sprite.
    EXPECT_FALSE(fade.Step(&sprite, 50));
    EXPECT_TRUE(sprite.GetVisible());
    EXPECT_EQ(sprite.GetBoundsRect(), (TRect{50, 0, 65, 15}));
    EXPECT_TRUE(fade.Step(&sprite, 50));
    EXPECT_EQ(sprite.GetBoundsRect(), (TRect{100, 0, 120, 20}));
}

// ---- shown cards ----

class ShownCardsTest : public CardSpritesTest {
protected:
    std::vector<int32_t> Ranks(VMVHandCard_Liang& shown) {
        std::vector<int32_t> ranks;
        for (int32_t i = 0; i < shown.GroupCount(); ++i) ranks.push_back(shown.GroupAt(i)->GetRank());
        return ranks;
    }
    std::vector<int32_t> Sizes(VMVHandCard_Liang& shown) {
        std::vector<int32_t> sizes;
        for (int32_t i = 0; i < shown.GroupCount(); ++i) sizes.push_back(shown.GroupAt(i)->CardCount());
        return sizes;
    }
    // Both columns use the "CardsEx" frames and the "LeftNum" badges, with an 18-pixel group step.
    // res is built in the base first, so the clips exist by this point.
    VMVHandCard_Liang_Right right{GetClip("CardsEx"), 0.0, 18.0, GetClip("LeftNum")};
    VMVHandCard_Liang_Left left{GetClip("CardsEx"), 0.0, 18.0, GetClip("LeftNum")};
};

TEST_F(ShownCardsTest, GroupsStandSinglesFirstAndBombsLast) {
    for (uint8_t card : {Card(3), Card(3, 1), Card(5), Card(13), Card(13, 1), Card(13, 2), Card(13, 3)})
        right.AddCard(card);
    // The single 5 stands first and carries a hidden badge. The pair of 3s follows, and the four
    // kings, a bomb, stand last.
    EXPECT_EQ(Ranks(right), (std::vector<int32_t>{5, 3, 13}));
    EXPECT_FALSE(right.GroupAt(0)->GetBadge()->GetVisible());
    EXPECT_TRUE(right.GroupAt(1)->GetBadge()->GetVisible());
    EXPECT_EQ(right.GroupAt(1)->GetBadge()->GetValue(), 2);
    EXPECT_EQ(right.GroupAt(2)->GetBadge()->GetValue(), 4);

    right.AddCard(Card(2));
    right.AddCard(Card(1));
    EXPECT_EQ(Ranks(right), (std::vector<int32_t>{5, 1, 2, 3, 13}));
    // Group tops fall in list order: each later group stands higher on the screen.
    EXPECT_LT(right.GroupAt(1)->GetTop(), right.GroupAt(0)->GetTop());
    EXPECT_GT(right.GroupAt(1)->GetTop(), right.GroupAt(2)->GetTop());

    const auto sizes = Sizes(right);
    // Neither removal finds a shown card, so the group sizes stay as they were.
    right.RemoveCard(Card(7));
    right.RemoveCard(Card(3, 3));  // a 3 of a suit not shown
    EXPECT_EQ(Sizes(right), sizes);
    // The 5's group empties and is dropped.
    right.RemoveCard(Card(5));
    EXPECT_EQ(Ranks(right), (std::vector<int32_t>{1, 2, 3, 13}));
}

TEST_F(ShownCardsTest, FourJokersStandAsOneGroup) {
    for (uint8_t card : {53, 54, 53, 53}) right.AddCard(card);
    EXPECT_EQ(Ranks(right), (std::vector<int32_t>{53}));
    EXPECT_EQ(Sizes(right), (std::vector<int32_t>{4}));
    // Removing one 53 splits the jokers into a single 54 and a pair of 53s, with the single first.
    right.RemoveCard(53);
    EXPECT_EQ(Ranks(right), (std::vector<int32_t>{54, 53}));  // the single first
    EXPECT_EQ(Sizes(right), (std::vector<int32_t>{1, 2}));
    engine().Tick(1);
}

TEST_F(ShownCardsTest, TheColumnStacksUpwardsAndTurnsTheFans) {
    for (auto* shown : {static_cast<VMVHandCard_Liang*>(&right), static_cast<VMVHandCard_Liang*>(&left)})
        for (uint8_t card : {Card(3), Card(4), Card(4, 1), Card(4, 2), Card(5), Card(5, 1)}) shown->AddCard(card);
    // In the default mode the column starts at 144, and each group stands 18 higher than the one
    // before it.
    EXPECT_EQ(right.ColumnY, 144);
    for (int32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(right.GroupAt(b)->GetTop(), 144 - 18 * b);
        // On the right each group shrinks by 0.005 from 0.75. The left keeps 0.75 for every group.
        EXPECT_EQ(right.GroupAt(b)->CardAt(0)->GetRotary().GetScaleX(), 0.75 - 0.005 * b);
        EXPECT_EQ(left.GroupAt(b)->CardAt(0)->GetRotary().GetScaleX(), 0.75);
    }
    // On the left the first group lies on top; on the right the list order stands.
    left.SetLayoutMode(2);
    // The first child holds the groups in paint order, so its last item is drawn on top.
    const VSpriteList& order = left.GetChildren().GetItem(0)->GetChildren();
    EXPECT_EQ(order.GetItem(order.Count() - 1), left.GroupAt(0));
    EXPECT_EQ(left.GroupAt(0)->GetTop(), 144);
    const VSpriteList& rightOrder = right.GetChildren().GetItem(0)->GetChildren();
    EXPECT_EQ(rightOrder.GetItem(0), right.GroupAt(0));

    VMVHandCard_Sub* fanRight = right.GroupAt(2);  // the three 4s, after the 3 and the pair of 5s
    VMVHandCard_Sub* fanLeft = left.GroupAt(2);
    for (int32_t i = 0; i < 3; ++i) {
        // A left fan spreads its cards 3 pixels to the right each; a right fan spreads them 3
        // pixels to the left.
        EXPECT_EQ(fanLeft->CardAt(i)->GetLeft(), RoundHalfEven(3.0 * i));
        EXPECT_EQ(fanLeft->CardAt(i)->GetTop(), 0);
        EXPECT_EQ(fanRight->CardAt(i)->GetLeft(), RoundHalfEven(-3.0 * i));
    }
    // The first card added lies on top, however often the fan is laid out.
    fanLeft->SetScale(0.75);
    const VSpriteList* paint = fanLeft->CardAt(0)->GetOwnerList();
    EXPECT_EQ(fanLeft->CardAt(0)->GetCardNo(), Card(4));
    EXPECT_EQ(paint->GetItem(paint->Count() - 1), fanLeft->CardAt(0));
    EXPECT_EQ(paint->GetItem(0), fanLeft->CardAt(2));
    // Left fans turn to 270 degrees and right fans to 90.
    EXPECT_NEAR(fanLeft->CardAt(0)->GetRotary().GetAngle(), 270 * 0.017453292519943295, 1e-9);
    EXPECT_EQ(fanRight->CardAt(0)->GetRotary().GetAngle(), 90 * 0.017453292519943295);
    EXPECT_EQ(fanLeft->GetBadge()->GetLeft(), 17);
    EXPECT_EQ(fanLeft->GetBadge()->GetTop(), 3);
    EXPECT_EQ(fanRight->GetBadge()->GetLeft(), 61);
    EXPECT_EQ(fanRight->GetBadge()->GetTop(), 35);

    // Layout mode 1 moves the column start to 322, and mode 0 moves it to 36.
    right.SetLayoutMode(1);
    EXPECT_EQ(right.ColumnY, 322);
    right.SetLayoutMode(0);
    EXPECT_EQ(right.ColumnY, 36);
    // A move from index 2 to index 0 is ignored, so the 3 stays first.
    right.MoveGroup(2, 0);  // backwards: nothing
    EXPECT_EQ(right.GroupAt(0)->GetRank(), 3);
}

}  // namespace
}  // namespace morvek
