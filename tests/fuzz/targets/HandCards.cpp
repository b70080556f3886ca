// Card lists and allowed plays from the server as the table's card sprites take them: the game
// hand sorts, groups, selects and plays them; a side seat's shown column adds and removes them;
// the played-cards area shows, lands and pushes aside plays of them. Any byte and any list must
// give a defined result.

#include <cstdint>
#include <memory>

#include "graphics/q_Impl.h"
#include "sprites/GameBase.h"
#include "table/DesktopCardsMgr.h"
#include "table/MVHandCard_Liang.h"
#include "table/MorvekHandCardSprite.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace morvek;

namespace {

// As many cards as the table's handlers pass on: all three packs.
constexpr int32_t kMaxCards = int32_t(kTableCardLimit);
constexpr int32_t kMaxPlays = 8;
constexpr int32_t kMaxClicks = 16;

// Lays the frames side by side on one grey surface, so Strip(55, 6, 8) is 330 by 8 pixels.
std::unique_ptr<VQSurface> Strip(int32_t frames, int32_t width, int32_t height) {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(frames * width, height);
    surface->GetCanvas().FillRect({0, 0, frames * width, height}, 0xFF808080u, false);
    return surface;
}

// The three surfaces are declared before res, so they exist when the constructor registers them.
// "BombNum" and "Digits" share one surface.
struct Clips {
    Clips() {
        res.GetClips().AddClip("Cards", 1, 55, cards.get());
        res.GetClips().AddClip("BombFire", 1, 2, fire.get());
        res.GetClips().AddClip("BombNum", 1, 10, digits.get());
        res.GetClips().AddClip("Digits", 1, 10, digits.get());
    }
    std::unique_ptr<VQSurface> cards = Strip(55, 6, 8);
    std::unique_ptr<VQSurface> fire = Strip(2, 10, 10);
    std::unique_ptr<VQSurface> digits = Strip(10, 3, 4);
    VGamePicRes res{GetGraphicFactory(), 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // This is built once per process and reused for every input.
    static Clips clips;
    test::FuzzInput input(data, size);
    TCardNoArray cards;
    // The count is a byte modulo kMaxCards + 1, so it lies in 0..kMaxCards, and each card number
    // is any byte.
    for (int32_t n = input.Byte() % (kMaxCards + 1); n > 0; --n) cards.push_back(input.Byte());
    TJustHitSetArray plays;
    for (int32_t n = input.Byte() % (kMaxPlays + 1); n > 0; --n) {
        const uint8_t count = input.Byte();
        // The second byte is read as signed, so 0xFF becomes -1 and negative values reach the
        // allowed plays.
        plays.push_back({count, int32_t(int8_t(input.Byte()))});
    }
    const uint8_t flags = input.Byte();
    VBitmapClip* cardClip = clips.res.GetClips().GetClip("Cards");
    VBitmapClip* digits = clips.res.GetClips().GetClip("Digits");

    auto* hand =
        clips.res.GetEngine()->AddSprite(std::make_unique<VMorvekHandCardSprite>(14, 20, 36, 3, 0, 6, 8, 13, digits));
    hand->SetWidth(200);
    hand->SetHeight(30);
    hand->AutoSort = false;
    for (uint8_t card : cards) hand->AddCard(std::make_unique<VCardSprite>(cardClip, card));
    hand->SetGroupMode();
    if (flags & 1) hand->SetAllowedPlays(plays);
    hand->SetMustPlay((flags & 2) != 0);
    // A click loop runs at most 16 times and ends when input or cards run out. The CardCount check
    // keeps the modulo below from dividing by zero.
    for (int32_t n = 0; n < kMaxClicks && input.Left() > 0 && hand->CardCount() > 0; ++n) {
        const uint8_t click = input.Byte();
        // If the high bit is set, the card is removed by the number in the low seven bits
        // (0..127). Otherwise the card at click modulo the count is toggled.
        if (click & 0x80) {
            hand->RemoveCardByNumber(uint8_t(click & 0x7F));
        } else {
            hand->ToggleCard(hand->CardAt(click % hand->CardCount()));
        }
        hand->IsSelectionLegal();
    }
    hand->PlayRequested();
    hand->EndTurn();

    VMVHandCard_Liang_Left left(cardClip, 0.0, 18.0, digits);
    VMVHandCard_Liang_Right right(cardClip, 0.0, 18.0, digits);
    for (uint8_t card : cards) {
        left.AddCard(card);
        right.AddCard(card);
    }
    for (size_t i = 0; i < cards.size(); i += 2) {
        left.RemoveCard(cards[i]);
        // The XOR with flags can name a card the right column never got.
        right.RemoveCard(uint8_t(cards[i] ^ flags));
    }
    // This picks layout mode 0, 1 or 2.
    left.SetLayoutMode(flags % 3);

    auto* played = clips.res.GetEngine()->AddSprite(
        std::make_unique<VDesktopCardsMgr>(clips.res, [flags](int32_t range) { return (flags * 7) % range; }));
    // Both sizes range over 0..63, since 255 / 4 is 63, so a zero-sized area is possible.
    played->SetWidth(flags % 64);
    played->SetHeight(flags / 4);
    for (int32_t round = 0; round < 3; ++round) {
        played->ShowPlay(flags + round, cards, 1.0);
        TActionPtr fly = played->FlyIn(flags + round);
        fly->Execute();
        // Each action gets at most four ticks, and the loop stops early once it is done.
        for (int32_t tick = 0; tick < 4 && !fly->IsDone(); ++tick) clips.res.GetEngine()->Tick(400);
        TActionPtr scatter = played->Scatter(flags + round);
        scatter->Execute();
        for (int32_t tick = 0; tick < 4 && !scatter->IsDone(); ++tick) clips.res.GetEngine()->Tick(600);
        // After the second round the area is emptied, so the third round starts from nothing.
        if (round == 1) played->ClearChildren();
    }
    // Because the engine lives in the static clips, its sprites are cleared so the next input
    // starts empty.
    clips.res.GetEngine()->GetSprites().Clear();
    return 0;
}
