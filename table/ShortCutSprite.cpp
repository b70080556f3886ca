/*
 * Builds the quick question and answer panels as sprite trees and animates their opacity. Build
 * loads the panel picture, then makes one VItemBtn per entry of a place table, each holding a
 * hidden VHintSprite placed in panel coordinates. An item shows its hint while the mouse is over
 * its button and reports a click through OnChosen with its index. SetOnChosen and SetOnHover copy
 * one handler into the items already built. FadeIn and FadeOut only start a timed alpha ramp:
 * Update moves it on and turns input back on when it ends.
 */
#include "table/ShortCutSprite.h"

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/Exception.h"
#include "sprites/GameBase.h"
#include "sprites/Rounding.h"
#include "sprites/SurfaceList.h"
#include "table/GamePicLookup.h"

namespace morvek {

namespace {

// Entry i is item i's top-left inside the panel; both this table and the hint frames below need
// VShortCut_Question::kItems entries, because Build indexes them up to Count.
constexpr TPoint kQuestionPlaces[VShortCut_Question::kItems] = {{282, 37}, {249, 51}, {214, 62}, {113, 62}, {88, 55},
                                                                {65, 44},  {39, 31},  {13, 12},  {177, 69}, {136, 68}};
// Maps item index to the frame of the hint clip that item shows, e.g. item 2 uses frame 3.
constexpr int32_t kQuestionHintFrames[VShortCut_Question::kItems] = {0, 1, 3, 4, 5, 7, 8, 9, 2, 6};
constexpr TPoint kQuestionHintAt{115, 15};
constexpr TPoint kAnswerPlaces[VShortCut_Answer::kItems] = {{17, 14},  {38, 22},  {64, 32},  {88, 41},
                                                            {113, 47}, {139, 52}, {165, 55}, {193, 55},
                                                            {238, 50}, {281, 39}, {322, 22}};
constexpr int32_t kAnswerHintFrames[VShortCut_Answer::kItems] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr TPoint kAnswerHintAt{178, 0};

// When the picture lookup fails, an empty VBitmapSprite is still added, so callers always get a
// child to size and place.
VBitmapSprite* AddHintPicture(AbstractSprite& Owner, VGamePicRes& GameBase, const std::string& Name) {
    AbstractSurface* picture = LookUpGamePicture(GameBase, Name);
    return Owner.AddChild(picture ? std::make_unique<VBitmapSprite>(picture) : std::make_unique<VBitmapSprite>());
}

}  // namespace

// ---- Hint bubble ------------------------------------------------------------------------------

namespace ShortCutSprite {

// The picture sits at (3, 7) and the box is 6 wider and 14 taller than it, which leaves 3 pixels
// on each side and 7 above and below.
VHintSprite::VHintSprite(VGamePicRes& GameBase, VBitmapClip* HintClip, int32_t HintFrame) {
    Box = AddChild(std::make_unique<VGrid9BackBoxBitmapSprite>(LookUpGameClip(GameBase, "ItemBtnHintBc"), 0));
    Picture = Box->AddChild(std::make_unique<VSpriteWithBitmapClip>(HintClip, HintFrame));
    Picture->AutoSize();
    Picture->SetPosition(3, 7);
    Box->SetWidth(Picture->GetWidth() + 6);
    Box->SetHeight(Picture->GetHeight() + 14);
    VBitmapSprite* left = AddHintPicture(*this, GameBase, "ItemHintBG_Left");
    VBitmapSprite* right = AddHintPicture(*this, GameBase, "ItemHintBG_Right");
    // Both ends sit just outside the box, one to each side, centred on the box's height.
    left->SetPosition(-left->GetWidth(), (Box->GetHeight() - left->GetHeight()) / 2);
    right->SetPosition(Box->GetWidth(), (Box->GetHeight() - right->GetHeight()) / 2);
    SetWidth(Box->GetWidth());
    SetHeight(Box->GetHeight());
    // The bubble is turned off for input, so it is only drawn.
    SetEnabled(false);
}

}  // namespace ShortCutSprite

// ---- Item -------------------------------------------------------------------------------------

VItemBtn::VItemBtn(VGamePicRes& GameBase, VBitmapClip* ButtonClip, int32_t Index) : GameBase(GameBase), Index(Index) {
    Button = AddChild(std::make_unique<VButtonSprite>(ButtonClip, 0, 1));
    Button->AutoSize();
    SetWidth(Button->GetWidth());
    SetHeight(Button->GetHeight());
    Button->OnMouseEnter = TSpriteNotifyEvent::Of<&VItemBtn::ButtonEnter>(this);
    Button->OnMouseLeave = TSpriteNotifyEvent::Of<&VItemBtn::ButtonLeave>(this);
    Button->OnClick = TSpriteNotifyEvent::Of<&VItemBtn::ItemClicked>(this);
}

// Calling this again deletes the old hint first. The offset turns panel coordinates into item
// coordinates: question item 0 at (282, 37) with its hint at (115, 15) gets the offset (-167,
// -22).
void VItemBtn::BuildHint(VBitmapClip* HintClip, int32_t HintFrame, TPoint HintAt, TPoint ItemAt) {
    if (Hint) DeleteChild(Hint);
    Hint = AddChild(std::make_unique<ShortCutSprite::VHintSprite>(GameBase, HintClip, HintFrame));
    Hint->SetPosition(HintAt.X - ItemAt.X, HintAt.Y - ItemAt.Y);
    Hint->SetVisible(false);
}

void VItemBtn::ItemClicked(AbstractSprite*) {
    if (OnChosen) OnChosen(Index);
}

void VItemBtn::ButtonEnter(AbstractSprite*) {
    // Each handler may change the tree: the item checks it still lives before the next step.
    const auto life = Alive();
    if (OnHover) OnHover(this);
    if (life.expired()) return;
    if (Hint) Hint->SetVisible(true);
    if (OnItemEnter) OnItemEnter(this);
    if (life.expired()) return;
    // Bringing the item to the front also lifts its child hint above neighbouring items it
    // overlaps.
    BringToFront();
}

void VItemBtn::ButtonLeave(AbstractSprite*) {
    if (Hint) Hint->SetVisible(false);
}

// ---- Panels -----------------------------------------------------------------------------------

VShortcut_Base::VShortcut_Base(VGamePicRes& GameBase) : GameBase(GameBase) {}

// Button clips are named by prefix plus index, e.g. "ItemBtn_Q_0". Places and HintFrames must each
// hold Count entries.
void VShortcut_Base::Build(const char* Panel, const char* ButtonPrefix, const char* HintClip, const TPoint* Places,
                           int32_t Count, const int32_t* HintFrames, TPoint HintAt) {
    PanelPicture = AddHintPicture(*this, GameBase, Panel);
    SetWidth(PanelPicture->GetWidth());
    SetHeight(PanelPicture->GetHeight());
    VBitmapClip* hints = LookUpGameClip(GameBase, HintClip);
    for (int32_t i = 0; i < Count; ++i) {
        auto* item = AddChild(
            std::make_unique<VItemBtn>(GameBase, LookUpGameClip(GameBase, ButtonPrefix + std::to_string(i)), i));
        item->SetPosition(Places[i].X, Places[i].Y);
        item->BuildHint(hints, HintFrames[i], HintAt, Places[i]);
        Items.push_back(item);
    }
}

// Only items already in Items get the handler, so this must follow Build.
void VShortcut_Base::SetOnChosen(TItemChosenEvent Handler) {
    for (VItemBtn* item : Items) item->OnChosen = Handler;
}

void VShortcut_Base::SetOnHover(TItemHoverEvent Handler) {
    for (VItemBtn* item : Items) item->OnHover = Handler;
}

// The panel becomes visible at once but fully transparent, and takes no input until Update ends
// the fade.
void VShortcut_Base::FadeIn() {
    Elapsed = 0;
    Fading = true;
    FadingOut = false;
    SetEnabled(false);
    SetVisible(true);
    SetLayerAlpha(0);
}

// The panel stays visible while it fades and is hidden only when Update ends the fade.
void VShortcut_Base::FadeOut() {
    Elapsed = 0;
    Fading = true;
    FadingOut = true;
    SetEnabled(false);
    SetLayerAlpha(255);
}

void VShortcut_Base::Update(int32_t ElapsedMs) {
    VLayerSprite::Update(ElapsedMs);
    if (!Fading) return;
    // Negative steps are ignored, so the ramp never goes backwards.
    Elapsed += ElapsedMs > 0 ? ElapsedMs : 0;
    if (Elapsed >= kFadeMs) {
        Fading = false;
        Elapsed = 0;
        // Input comes back at the end of both fades, including a fade-out that leaves the panel
        // hidden.
        SetEnabled(true);
        SetVisible(!FadingOut);
        // A panel faded in ends opaque; the last fading frame alone would leave it translucent.
        if (!FadingOut) SetLayerAlpha(255);
        return;
    }
    // 76500 is 255 × 300, so with kFadeMs at 300 fading out runs from 255 toward 0. At Elapsed
    // 150, both directions compute 127.5 before rounding.
    const int32_t alpha = FadingOut ? RoundHalfEven((76500.0 - Elapsed * 255.0) / kFadeMs)
                                    : RoundHalfEven(double(Elapsed) / kFadeMs * 255.0);
    SetLayerAlpha(uint8_t(std::clamp(alpha, 0, 255)));
}

VShortCut_Question::VShortCut_Question(VGamePicRes& GameBase) : VShortcut_Base(GameBase) { BuildPanel(); }

void VShortCut_Question::BuildPanel() {
    Build("ItemPanel_Q", "ItemBtn_Q_", "ItemBtnHintText_Q", kQuestionPlaces, kItems, kQuestionHintFrames,
          kQuestionHintAt);
}

VShortCut_Answer::VShortCut_Answer(VGamePicRes& GameBase) : VShortcut_Base(GameBase) { BuildPanel(); }

void VShortCut_Answer::BuildPanel() {
    Build("ItemPanel_A", "ItemBtn_A_", "ItemBtnHintText_A", kAnswerPlaces, kItems, kAnswerHintFrames, kAnswerHintAt);
}

}  // namespace morvek
