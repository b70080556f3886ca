#pragma once

// The small helpers of the player panels and the table screen: the guild grade stars, the slide of
// a side seat's panel, and a keeper of actions that lives as long as its owner.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/InServerType.h"
#include "sprites/Actions.h"
#include "sprites/ControlSprites.h"
#include "sprites/LabelSprites.h"
#include "sprites/MotiveFrames.h"
#include "sprites/Sprites.h"

namespace morvek {

class VGamePicRes;

// Ten stars of the clip "ConsortiaGradeXing" on a ring.
class VConsortiaGradeStarsSprite : public AbstractSprite {
public:
    static constexpr int32_t kStarCount = 10;
    static constexpr TPoint kRing[kStarCount] = {{26, 0},  {53, 0},  {70, 16}, {76, 38}, {70, 58},
                                                 {53, 71}, {27, 71}, {7, 58},  {-1, 38}, {6, 16}};

    explicit VConsortiaGradeStarsSprite(VGamePicRes& GameBase);

    // All hidden; 1..10 shows G stars of frame 0, 11..19 G - 9 of frame 1, 20..29 G - 19 of frame
    // 2; any other grade none.
    void SetGrade(int32_t Grade);
    VSpriteWithBitmapClip* Star(int32_t Index) const { return stars_[size_t(Index)]; }

private:
    std::vector<VSpriteWithBitmapClip*> stars_;
};

// Slides a sprite between its place and an offset from it. Made shown and idle; it stays on the
// sprite and runs only when a slide is started.
class TShowAndHideMoveAnimation : public AbstractAnimation {
public:
    // (X, Y) is the place plus the offset (DX, DY).
    TShowAndHideMoveAnimation(AbstractSprite* Target, int32_t X, int32_t Y, int32_t DX, int32_t DY, int32_t DurationMs);

    // Back to the place, when hidden.
    void SlideIn();
    // Out to the offset, when shown.
    void SlideOut();
    bool GetShown() const { return shown_; }
    bool GetRunning() const { return running_; }

    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

private:
    void Place(int32_t T);

    AbstractSprite* target_;
    int32_t x_, y_, dx_, dy_, duration_;
    int32_t elapsed_ = 0;
    bool shown_ = true;
    bool running_ = false;
};

// Keeps actions until it is destroyed, then cancels and frees them, last first.
class TAutoFreeActionManager {
public:
    TAutoFreeActionManager() = default;
    ~TAutoFreeActionManager();
    TAutoFreeActionManager(const TAutoFreeActionManager&) = delete;
    TAutoFreeActionManager& operator=(const TAutoFreeActionManager&) = delete;

    // Appends the action; executes it when Run is set, else cancels it at once.
    TAction* Add(TActionPtr Action, bool Run);
    int32_t Count() const { return int32_t(actions_.size()); }

private:
    std::vector<TActionPtr> actions_;
};

// Alternates the second line of a panel with its guild line: each hold ends in a change where the
// incoming line drops from 20 pixels above its base line while it fades in, and the outgoing one
// drops below its base line while it fades out. It never finishes by itself.
class TReplaceAnimation : public AbstractAnimation {
public:
    static constexpr int32_t kDrop = 20;

    // The guild grade background and number (either may be null) follow the guild label.
    TReplaceAnimation(VLabelSprite* Second, VLabelSprite* Guild, VBitmapSprite* GuildGradeBackground,
                      VBmpNumberSprite* GuildGradeNumber, int32_t ChangeMs, int32_t HoldMs);

    // Paused it resets: second line at its base and opaque, guild line 20 up and transparent.
    void SetPaused(bool Value);
    bool GetPaused() const { return paused_; }
    // 0 the second line is the one shown (or coming in), 1 the guild line.
    int32_t GetShowing() const { return showing_; }

    bool Step(AbstractSprite* Sprite, int32_t ElapsedMs) override;

private:
    // Opacity and offset of each line for a change at time T (0..ChangeMs), Incoming the line coming in.
    void Apply(int32_t Incoming, int32_t T);
    void Reset();
    void PlaceLine(int32_t Line, int32_t Offset, uint8_t Alpha);

    VLabelSprite* second_;
    VLabelSprite* guild_;
    VBitmapSprite* gradeBackground_;
    VBmpNumberSprite* gradeNumber_;
    int32_t secondBase_, guildBase_, backgroundBase_ = 0, numberBase_ = 0;
    int32_t change_, hold_;
    int32_t elapsed_ = 0;
    bool changing_ = false;
    int32_t showing_ = 0;
    bool paused_ = false;
};

// Positions of one panel class's parts, relative to the panel.
struct TPanelLayout {
    TPoint Back, Name, Second, ExperienceBackground, GradeLabel, GradeNumber, Money, GuildBackground,
        GuildGradeBackground, GuildLabel, Stars;
};

class VPlayerInfoBaseSprite;

// A panel of any class, built: construction, then the part-making virtuals in their order.
template <typename Panel, typename... Args>
std::unique_ptr<Panel> MakePlayerInfo(Args&&... args) {
    auto panel = std::make_unique<Panel>(std::forward<Args>(args)...);
    panel->Create();
    return panel;
}

// A player's panel: portrait, name, a second line alternating with the guild line, grade, money,
// experience bar and badges. The part-making operations are virtual; Create calls them in order.
class VPlayerInfoBaseSprite : public AbstractSprite {
public:
    explicit VPlayerInfoBaseSprite(VGamePicRes& GameBase);
    ~VPlayerInfoBaseSprite() override;

    // Back layer, portrait, cover layer, the labels, experience, grade and money; then the layout.
    void Create();

    void SetNickName(const std::string& Name);
    void SetTitleText(const std::string& Text);
    void SetGrade(int32_t Grade);
    void SetMoney(int64_t Money);
    // The name goes green when set, light yellow when not (only on panels with the badge).
    void SetAssociator(bool Flag);
    // Renders only when the record differs from what the portrait shows.
    void SetVisualize(const TAvatar& Record);
    // Shows the prop picture "Prop_" + Name; renders only when that is not already shown.
    void SetPropPortrait(const std::string& Name);
    void SetConsortiaName(const std::string& Name);
    bool HasConsortia() const;

    virtual void SetConsortiaGrade(int32_t Grade);
    virtual void SetExperienceMax(int32_t Max);
    virtual void SetExperience(int32_t Position);

    AbstractSprite* GetBackLayer() const { return BackLayer; }
    AbstractSprite* GetCoverLayer() const { return CoverLayer; }
    VBitmapSprite* GetPortrait() const { return Portrait; }
    VLabelSprite* GetNameLabel() const { return NameLabel; }
    VLabelSprite* GetSecondLabel() const { return SecondLabel; }
    VBitmapSprite* GetExperienceBackground() const { return ExperienceBackground; }
    VProgressBarSprite* GetExperienceBar() const { return ExperienceBar; }
    VBitmapSprite* GetGradeLabel() const { return GradeLabel; }
    VBmpNumberSprite* GetGradeNumber() const { return GradeNumber; }
    VBmpNumberSprite* GetMoneyNumber() const { return MoneyNumber; }
    VBitmapSprite* GetGuildGradeBackground() const { return GuildGradeBackground; }
    VLabelSprite* GetGuildLabel() const { return GuildLabel; }
    VBmpNumberSprite* GetGuildGradeNumber() const { return GuildGradeNumber; }
    TReplaceAnimation* GetGuildAnimation() const { return GuildAnimation; }
    VStrMotiveFrame* GetAssociatorBadge() const { return AssociatorBadge; }
    const std::string& GetPropPicture() const { return PropPicture; }
    const TAvatar& GetRecord() const { return Record; }
    bool GetAssociator() const { return Associator; }
    // How many times the portrait was drawn anew (avatar or prop).
    int32_t GetPortraitRenders() const { return portraitRenders_; }

protected:
    virtual void CreateBackLayer();
    virtual void CreateCoverLayer();
    virtual void CreateExperienceBackground();
    virtual void CreateExperienceBar();
    virtual void ArrangeLayout() {}
    virtual void CreatePortrait() {}
    virtual void ShowAvatar() {}
    virtual void ShowPropPortrait() {}
    virtual void ConsortiaChanged() {}

    // Parts placed by a layout table; the badge at the name's right edge - 100, BadgeRise above it.
    void ApplyLayout(const TPanelLayout& Layout, int32_t BadgeRise = 2);
    // The named picture (null when the screen lacks it) as a sprite on Owner at (X, Y).
    VBitmapSprite* AddPicture(AbstractSprite& Owner, const std::string& Name, int32_t X = 0, int32_t Y = 0);
    VBitmapClip* FindClip(const std::string& Name) const;
    AbstractSurface* FindPicture(const std::string& Name) const;
    // "Associator": 300 ms frames, endless, hidden.
    void AddAssociatorBadge(AbstractSprite& Owner);
    // "TransferVisualize": 80 ms frames, one cycle, at (-5, -5), no input, in front.
    VStrMotiveFrame* AddTransferEffect();
    // The guild grade background with its number, and the guild label, all transparent.
    void AddGuildGroup(AbstractSprite& Owner, int32_t NumberWidth, int32_t NumberHeight, TPoint NumberAt,
                       int32_t Advance, TARGBColor32 LabelColor);
    VLabelSprite* NewLabel(AbstractSprite& Owner, int32_t FontSize);
    // The portrait shows a surface of its own.
    void ShowOnPortrait(std::unique_ptr<AbstractSurface> Surface, bool AutoSize);

    VGamePicRes& GameBase;
    AbstractSprite* BackLayer = nullptr;
    AbstractSprite* CoverLayer = nullptr;
    TAvatar Record;
    VLabelSprite* NameLabel = nullptr;
    VLabelSprite* SecondLabel = nullptr;
    VBitmapSprite* ExperienceBackground = nullptr;
    VProgressBarSprite* ExperienceBar = nullptr;
    VBitmapSprite* GradeLabel = nullptr;
    VBmpNumberSprite* GradeNumber = nullptr;
    VBitmapSprite* GuildGradeBackground = nullptr;
    VLabelSprite* GuildLabel = nullptr;
    VBmpNumberSprite* GuildGradeNumber = nullptr;
    TReplaceAnimation* GuildAnimation = nullptr;
    std::string PropPicture;
    bool Associator = false;
    VStrMotiveFrame* AssociatorBadge = nullptr;
    VBmpNumberSprite* MoneyNumber = nullptr;
    VBitmapSprite* Portrait = nullptr;

private:
    // What the portrait shows, so that an unchanged refresh renders nothing.
    enum class TShown { Nothing, Avatar, Prop };
    TShown shown_ = TShown::Nothing;
    TAvatar shownRecord_;
    std::string shownProp_;
    int32_t portraitRenders_ = 0;
};

// The full-size avatar on the back layer.
class VBigPlayerInfoSprite : public VPlayerInfoBaseSprite {
public:
    using VPlayerInfoBaseSprite::VPlayerInfoBaseSprite;

protected:
    void CreatePortrait() override;
    void ShowAvatar() override;
    void ShowPropPortrait() override;
};

// The server-selection screen's panel.
class VServerPlayerInfoSprite : public VBigPlayerInfoSprite {
public:
    using VBigPlayerInfoSprite::VBigPlayerInfoSprite;

protected:
    void CreateBackLayer() override;
    void ArrangeLayout() override;
};

// The hall's panel.
class VHallPlayerInfoSprite : public VBigPlayerInfoSprite {
public:
    using VBigPlayerInfoSprite::VBigPlayerInfoSprite;
    VStrMotiveFrame* GetTransferEffect() const { return Transfer; }
    VBitmapSprite* GetGuildBackground() const { return GuildBackground; }

protected:
    void CreateBackLayer() override;
    void CreateCoverLayer() override;
    void CreateExperienceBackground() override;
    void CreateExperienceBar() override;
    void ArrangeLayout() override;

    VBitmapSprite* GuildBackground = nullptr;
    VStrMotiveFrame* Transfer = nullptr;
};

// The settlement's winner panel.
class VWinnerPlayerInfoSprite : public VBigPlayerInfoSprite {
public:
    VWinnerPlayerInfoSprite(VGamePicRes& GameBase, bool OwnTeam, bool OwnSeat);
    VBitmapSprite* GetGuildBackground() const { return GuildBackground; }

protected:
    void CreateBackLayer() override;
    void CreateCoverLayer() override;
    void CreateExperienceBackground() override;
    void CreateExperienceBar() override;
    void ArrangeLayout() override;

    bool OwnTeam;
    bool OwnSeat;
    VBitmapSprite* GuildBackground = nullptr;
};

// A round 64 x 64 head on frame 0 of "HittingPlayer".
class VSmallPlayerInfoSprite : public VPlayerInfoBaseSprite {
public:
    using VPlayerInfoBaseSprite::VPlayerInfoBaseSprite;

protected:
    void CreateBackLayer() override;
    void CreatePortrait() override;
    void ShowAvatar() override;
    void ShowPropPortrait() override;
    virtual void PropPortraitShown(const std::string&) {}
    virtual void ResetTurnMark() {}
};

// A seat panel at the table.
class VRoomPlayerInfoSprite : public VSmallPlayerInfoSprite {
public:
    struct TCoverNames {
        const char* Cover;
        const char* Shadow;
        const char* GuildBackground;
    };

    VRoomPlayerInfoSprite(VGamePicRes& GameBase, bool WithoutSigns, bool ShowExperience);

    void SetConsortiaGrade(int32_t Grade) override;
    void SetShadowHidden(bool Hidden);
    // The right, left and top seats make their slide at the first call, from where they stand.
    virtual void StartSlide() {}
    void SlideIn();
    void SlideOut();
    void ResetTurnMark() override;

    VStrMotiveFrame* GetTurnMark() const { return TurnMark; }
    VStrMotiveFrame* GetTransferEffect() const { return Transfer; }
    VBitmapSprite* GetCover() const { return Cover; }
    AbstractSprite* GetGuildCover() const { return GuildCover; }
    VBitmapSprite* GetShadow() const { return Shadow; }
    VConsortiaGradeStarsSprite* GetStars() const { return Stars; }
    VBitmapSprite* GetLiangPaiFlag() const { return LiangPaiFlag; }
    VBitmapSprite* GetDunFlag() const { return DunFlag; }
    VBitmapSprite* GetPKCupSign() const { return PKCupSign; }
    VBitmapSprite* GetGeneralCupSign() const { return GeneralCupSign; }
    VBlareLabelSprite* GetGlowLabel() const { return GlowLabel; }
    TShowAndHideMoveAnimation* GetSlide() const { return Slide; }
    // The seat's ready sign (a panel with its signs only): shown while its player has started.
    VBitmapSprite* GetReadySign() const { return ReadySign; }
    void SetReadyShown(bool Shown) {
        if (ReadySign) ReadySign->SetVisible(Shown);
    }
    // The detail layer (the cover with names, money, grade and guild) hidden or shown again.
    void SetDetailShown(bool Shown) {
        if (CoverLayer) CoverLayer->SetVisible(Shown);
    }

protected:
    virtual TCoverNames CoverNames() const = 0;
    virtual const TPanelLayout& Layout() const = 0;
    // Positions of the flags, the two cups, the glow label and the ready sign.
    struct TSignPlaces {
        TPoint LiangPai, Dun, PKCup, GeneralCup, Glow, Ready;
    };
    virtual const TSignPlaces& SignPlaces() const = 0;

    void CreateBackLayer() override;
    void CreateCoverLayer() override;
    void CreateExperienceBackground() override;
    void ArrangeLayout() override;
    void ConsortiaChanged() override;
    // Makes the slide (once) with that offset from the panel's place.
    void MakeSlide(int32_t DX, int32_t DY);

    bool WithoutSigns;
    bool ShowExperience;
    VStrMotiveFrame* TurnMark = nullptr;
    VStrMotiveFrame* Transfer = nullptr;
    VBitmapSprite* Cover = nullptr;
    AbstractSprite* GuildCover = nullptr;
    VBitmapSprite* GuildBackground = nullptr;
    VBitmapSprite* Shadow = nullptr;
    VConsortiaGradeStarsSprite* Stars = nullptr;
    VBitmapSprite* LiangPaiFlag = nullptr;
    VBitmapSprite* DunFlag = nullptr;
    VBitmapSprite* PKCupSign = nullptr;
    VBitmapSprite* GeneralCupSign = nullptr;
    VBlareLabelSprite* GlowLabel = nullptr;
    VBitmapSprite* ReadySign = nullptr;
    TShowAndHideMoveAnimation* Slide = nullptr;
};

// The own seat.
class VBottomPlayerInfoSprite : public VRoomPlayerInfoSprite {
public:
    using VRoomPlayerInfoSprite::VRoomPlayerInfoSprite;

protected:
    TCoverNames CoverNames() const override;
    const TPanelLayout& Layout() const override;
    const TSignPlaces& SignPlaces() const override;
};

// The partner's seat; slides 60 pixels up.
class VTopPlayerInfoSprite : public VBottomPlayerInfoSprite {
public:
    using VBottomPlayerInfoSprite::VBottomPlayerInfoSprite;
    void StartSlide() override { MakeSlide(0, -60); }
};

// The settlement's loser panel: always without signs, the experience on the own seat only.
class VBalanceSmallPlayerInfoSprite : public VBottomPlayerInfoSprite {
public:
    VBalanceSmallPlayerInfoSprite(VGamePicRes& GameBase, bool OwnTeam, bool OwnSeat);

protected:
    TCoverNames CoverNames() const override;

    bool OwnTeam;
};

class VRightPlayerInfoSprite : public VRoomPlayerInfoSprite {
public:
    VRightPlayerInfoSprite(VGamePicRes& GameBase, bool WithoutSigns)
        : VRoomPlayerInfoSprite(GameBase, WithoutSigns, false) {}
    void StartSlide() override { MakeSlide(114, 0); }

protected:
    TCoverNames CoverNames() const override;
    const TPanelLayout& Layout() const override;
    const TSignPlaces& SignPlaces() const override;
};

class VLeftPlayerInfoSprite : public VRoomPlayerInfoSprite {
public:
    VLeftPlayerInfoSprite(VGamePicRes& GameBase, bool WithoutSigns)
        : VRoomPlayerInfoSprite(GameBase, WithoutSigns, false) {}
    void StartSlide() override { MakeSlide(-114, 0); }

protected:
    TCoverNames CoverNames() const override;
    const TPanelLayout& Layout() const override;
    const TSignPlaces& SignPlaces() const override;
};

}  // namespace morvek
