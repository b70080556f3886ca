#pragma once

// The quick question and quick answer panels: a row of item buttons, each with a hint bubble, that
// fade in and out as one layer.

#include <array>
#include <cstdint>
#include <vector>

#include "sprites/ControlSprites.h"
#include "sprites/Grid9BackBox.h"
#include "sprites/Sprites.h"

namespace morvek {

class VGamePicRes;

using TItemChosenEvent = Method<void(int32_t Index)>;
using TItemHoverEvent = Method<void(AbstractSprite* Item)>;

namespace ShortCutSprite {

// A hint bubble: the hint picture on a nine-patch box, with the bubble's two ends beside it.
class VHintSprite : public AbstractSprite {
public:
    VHintSprite(VGamePicRes& GameBase, VBitmapClip* HintClip, int32_t HintFrame);

    VGrid9BackBoxBitmapSprite* GetBox() const { return Box; }
    VSpriteWithBitmapClip* GetPicture() const { return Picture; }

private:
    VGrid9BackBoxBitmapSprite* Box = nullptr;
    VSpriteWithBitmapClip* Picture = nullptr;
};

}  // namespace ShortCutSprite

// One item: its button, its hint, the handlers its panel gives it.
class VItemBtn : public AbstractSprite {
public:
    VItemBtn(VGamePicRes& GameBase, VBitmapClip* ButtonClip, int32_t Index);

    // Makes the hint of that picture so that it shows at HintAt of the panel (ItemAt: the item's place).
    void BuildHint(VBitmapClip* HintClip, int32_t HintFrame, TPoint HintAt, TPoint ItemAt);
    int32_t GetIndex() const { return Index; }
    VButtonSprite* GetButton() const { return Button; }
    ShortCutSprite::VHintSprite* GetHint() const { return Hint; }

    TItemHoverEvent OnHover;
    TItemChosenEvent OnChosen;
    TSpriteNotifyEvent OnItemEnter;

protected:
    virtual void ItemClicked(AbstractSprite* Sender);
    void ButtonEnter(AbstractSprite* Sender);
    void ButtonLeave(AbstractSprite* Sender);

    VGamePicRes& GameBase;
    VButtonSprite* Button = nullptr;
    ShortCutSprite::VHintSprite* Hint = nullptr;
    int32_t Index;
};

// A quick panel: fades in and out over 300 ms, taking no input meanwhile.
class VShortcut_Base : public VLayerSprite {
public:
    static constexpr int32_t kFadeMs = 300;

    explicit VShortcut_Base(VGamePicRes& GameBase);

    void FadeIn();
    void FadeOut();
    bool GetFading() const { return Fading; }
    void Update(int32_t ElapsedMs) override;
    void SetOnChosen(TItemChosenEvent Handler);
    void SetOnHover(TItemHoverEvent Handler);
    int32_t ItemCount() const { return int32_t(Items.size()); }
    VItemBtn* Item(int32_t Index) const { return Items[size_t(Index)]; }

protected:
    // Builds the panel picture and its items.
    virtual void BuildPanel() = 0;
    void Build(const char* Panel, const char* ButtonPrefix, const char* HintClip, const TPoint* Places, int32_t Count,
               const int32_t* HintFrames, TPoint HintAt);

    VGamePicRes& GameBase;
    VBitmapSprite* PanelPicture = nullptr;
    std::vector<VItemBtn*> Items;
    int32_t Elapsed = 0;
    bool Fading = false;
    bool FadingOut = false;
};

class VShortCut_Question : public VShortcut_Base {
public:
    static constexpr int32_t kItems = 10;
    explicit VShortCut_Question(VGamePicRes& GameBase);

protected:
    void BuildPanel() override;
};

class VShortCut_Answer : public VShortcut_Base {
public:
    static constexpr int32_t kItems = 11;
    explicit VShortCut_Answer(VGamePicRes& GameBase);

protected:
    void BuildPanel() override;
};

}  // namespace morvek
