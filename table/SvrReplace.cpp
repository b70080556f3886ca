/*
 * Builds the notice that covers the whole 800x600 screen: a dimming overlay, a blinking picture
 * centred at a fixed height and a cancel button centred below it. Create hands the sprite to the
 * engine and raises it. Each update raises it again if anything now lies above it, and SetOnCancel
 * wires the caller's handler to the button.
 */
#include "table/SvrReplace.h"

#include <memory>

#include "sprites/ColorAdjust.h"
#include "sprites/GameBase.h"
#include "table/BlinkAnimation.h"
#include "table/GamePicLookup.h"

namespace morvek {

namespace {

// Passed to TBrightRGB for the overlay that dims the screen behind the notice.
constexpr double kDimFactor = 0.6;
constexpr int32_t kPictureTop = 200;
constexpr int32_t kButtonTop = 260;

}  // namespace

VSvrReplace* VSvrReplace::Create(VGamePicRes& GameBase) {
    VSvrReplace* notice = GameBase.GetEngine()->AddSprite(std::make_unique<VSvrReplace>(GameBase));
    notice->BringToFront();
    return notice;
}

VSvrReplace::VSvrReplace(VGamePicRes& GameBase) {
    SetWidth(kScreenWidth);
    SetHeight(kScreenHeight);
    Overlay = AddChild(std::make_unique<VColorAdjustSprite>(std::make_unique<TBrightRGB>(kDimFactor)));
    Overlay->SetWidth(kScreenWidth);
    Overlay->SetHeight(kScreenHeight);

    Picture = AddChild(std::make_unique<VSpriteWithBitmapClip>(LookUpGameClip(GameBase, "BowknotReplace"), 0));
    Picture->AutoSize();
    Picture->SetPosition((kScreenWidth - Picture->GetWidth()) / 2, kPictureTop);
    Picture->AddAnimation(std::make_unique<TBlinkAnimation>(kBlinkMs));

    CancelButton = AddChild(std::make_unique<VButtonSprite>(LookUpGameClip(GameBase, "CancelSvrReplaceBtn"), 0, 1));
    CancelButton->AutoSize();
    CancelButton->SetPosition((kScreenWidth - CancelButton->GetWidth()) / 2, kButtonTop);
}

void VSvrReplace::SetOnCancel(TSpriteNotifyEvent Handler) { CancelButton->OnClick = Handler; }

void VSvrReplace::Update(int32_t ElapsedMs) {
    AbstractSprite::Update(ElapsedMs);
    // Raises it only when it is not the last entry of its owner's list, so a notice already in
    // front is not moved every frame; a notice with no owner list is left alone.
    if (GetOwnerList() && GetOwnerList()->IndexOf(this) != GetOwnerList()->Count() - 1) BringToFront();
}

}  // namespace morvek
