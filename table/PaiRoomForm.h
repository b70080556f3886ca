#pragma once

// The card table's layout: every sprite of the 800 x 600 table, made on first use by its own
// operation and kept until it is removed. The table screen reaches the table's sprites only through
// this form. The form owns none of them (the engine or the background does); it watches each one,
// so a sprite the engine has freed meanwhile reads as missing.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/Method.h"
#include "platform/Rect.h"
#include "sprites/ControlSprites.h"
#include "sprites/PopupSprites.h"
#include "sprites/Sprites.h"
#include "table/CardSprite.h"

namespace morvek {

class TPaiShiData;
class VGameBase;
class VMorvekHandCardSprite;
class VMVHandCard_Liang;
class VDesktopCardsMgr;
class VPlayerScoreMgr;
class VNGCountDownSprite;
class VSvrReplace;
class VRoomPlayerInfoSprite;
class VLPSelectSprite;
class VShortcut_Base;
class VShortCut_Question;
class VShortCut_Answer;
class VprWorkBox;

// The play hint of the partner's turn: a picture that swings 40 pixels back and forth, one pixel
// per frame update, while it is not paused.
class VHitPaiHint : public AbstractSprite {
public:
    static constexpr int32_t kSwing = 40;

    explicit VHitPaiHint(VGameBase& GameBase);

    void SetPaused(bool Flag) {
        if (Paused && !Flag) NoteSpriteActivity();
        Paused = Flag;
    }
    bool GetPaused() const { return Paused; }
    bool GetMovingLeft() const { return MovingLeft; }
    VBitmapSprite* GetPicture() const { return Picture; }

    void Update(int32_t ElapsedMs) override;
    int32_t UpdateDueMs() const override { return Paused || Picture == nullptr ? kUpdateNeverDue : 0; }

private:
    VGameBase& GameBase;
    VBitmapSprite* Picture = nullptr;
    bool Paused = false;
    bool MovingLeft = true;
};

class VPaiRoomForm;
// Fired first by a click on a quick button (the form, the button).
using TQuickButtonEvent = Method<void(VPaiRoomForm* Form, AbstractSprite* Button)>;

class VPaiRoomForm {
public:
    static constexpr int32_t kScreenWidth = 800;
    static constexpr int32_t kScreenHeight = 600;
    static constexpr int32_t kPositions = 4;
    static constexpr int32_t kCardWidth = 71;
    static constexpr int32_t kCardHeight = 93;
    static constexpr int32_t kDeckCards = 16;
    static constexpr int32_t kSignTop = 195;
    static constexpr int32_t kPopupShowMs = 200;
    static constexpr int32_t kPopupHideMs = 200;
    static constexpr int32_t kPopupHoldMs = 800;
    static constexpr int32_t kTalkHoldMs = 1200;
    static constexpr int32_t kPopupNumberWidth = 50;
    static constexpr int32_t kPopupNumberHeight = 36;
    static constexpr int32_t kPopupNumberAdvance = 25;

    static constexpr TPoint kRulePlace{185, 125};
    static constexpr TPoint kStartButtonPlace{603, 307};
    static constexpr TPoint kPanelPlaces[kPositions] = {{372, 486}, {647, 78}, {278, -15}, {-7, 78}};
    static constexpr TPoint kWorkBoxPlace{0, 497};
    static constexpr TPoint kCountdownPlaces[kPositions] = {{315, 466}, {639, 153}, {247, 97}, {76, 153}};
    // Relative to the seat's panel.
    static constexpr TPoint kSeatSignPlaces[kPositions] = {{15, 46}, {68, 113}, {15, 46}, {15, 115}};
    static constexpr TPoint kDeckPlace{362, 207};
    static constexpr TRect kHandRects[kPositions] = {
        {0, 370, 800, 490}, {660, 210, 730, 340}, {50, -8, 750, 112}, {40, 210, 140, 340}};
    static constexpr TPoint kShownCardsPlaces[kPositions] = {{0, 0}, {718, 135}, {0, 0}, {12, 135}};
    // Area 0 is centred on x; its width is 0 until the table screen sizes it.
    static constexpr TRect kDunAreaRects[kPositions] = {
        {400, 325, 400, 325}, {550, 220, 730, 350}, {300, 120, 480, 250}, {80, 220, 260, 350}};
    static constexpr TRect kBaseCardRect{350, 200, 450, 330};
    static constexpr TPoint kPlayButtonPlace{360, 330};
    static constexpr TPoint kPassButtonPlace{565, 330};
    static constexpr TPoint kSmallPlayButtonPlace{367, 111};
    static constexpr TPoint kSmallPassButtonPlace{470, 111};
    static constexpr int32_t kDeskCardsWidth = 280;
    static constexpr int32_t kDeskCardsHeight = 190;
    static constexpr int32_t kDeskCardsTop = 155;
    static constexpr double kDeskCardsScale = 0.75;
    static constexpr TPoint kLPSelectPlace{143, 353};
    // The flag's centre x; position 0's y is 517 minus the flag's height.
    static constexpr int32_t kPlaceFlagCentres[kPositions] = {487, 738, 400, 60};
    static constexpr int32_t kPlaceFlagTops[kPositions] = {517, 254, 77, 254};
    static constexpr TPoint kQuestionButtonPlace{662, 512};
    static constexpr TPoint kQuestionPanelPlace{358, 501};
    static constexpr TPoint kAnswerButtonPlace{720, 512};
    static constexpr TPoint kAnswerPanelPlace{369, 510};

    // One speech bubble of a position: its picture, where it stands and where its items fly out.
    struct TBubbleLayout {
        const char* Picture;
        TPoint Place;
        TPoint Origin;
    };
    static constexpr TBubbleLayout kBubbles[kPositions] = {{"BottomPopBack", {403, 402}, {45, 94}},
                                                           {"RightPopBack", {630, 250}, {95, 3}},
                                                           {"RightPopBack", {222, 92}, {95, 3}},
                                                           {"LeftPopBack", {26, 250}, {45, 3}}};
    static constexpr TBubbleLayout kSmallBubbles[kPositions] = {{"smallBottomPopBack", {413, 425}, {34, 71}},
                                                                {"smallRightPopBack", {653, 250}, {73, 1}},
                                                                {"smallRightPopBack", {244, 92}, {73, 1}},
                                                                {"smallLeftPopBack", {37, 250}, {34, 2}}};
    // Show-card bubble frames of kinds 1, 2, 3 and 9; the question and answer frames by item.
    static constexpr int32_t kQuestionFrames[9] = {0, 1, 3, 4, 5, 7, 8, 9, 2};
    static constexpr int32_t kOtherQuestionFrame = 6;
    static constexpr int32_t kAnswerItems = 10;
    static constexpr int32_t kOtherAnswerFrame = 10;

    // The background with the "Rule" picture on the engine, then the score board.
    VPaiRoomForm(VGameBase& GameBase, TPaiShiData* Data);
    // The play hint hides and pauses; every sprite stays with its owner.
    ~VPaiRoomForm();
    VPaiRoomForm(const VPaiRoomForm&) = delete;
    VPaiRoomForm& operator=(const VPaiRoomForm&) = delete;

    // ---- Signs and buttons of the engine --------------------------------------------------------------
    VBitmapSprite* ShowBeginSign();
    void RemoveBeginSign();
    VBitmapSprite* ShowQueueWaiting();
    void RemoveQueueWaiting();
    VButtonSprite* ShowStartButton();
    void RemoveStartButton();

    // ---- Seats ------------------------------------------------------------------------------------------
    // The seat panel of a view position (0 own, 1 right, 2 partner, 3 left); null for any other.
    VRoomPlayerInfoSprite* CreatePanel(int32_t Position);
    VNGCountDownSprite* CreateCountdown(int32_t Position);
    // Made on the position's panel, hidden; null while the panel is missing.
    VBitmapSprite* BreakLineSign(int32_t Position);
    VBitmapSprite* RunAwaySign(int32_t Position);
    VBitmapSprite* LeaveSign(int32_t Position);

    // ---- Cards ------------------------------------------------------------------------------------------
    // Sixteen backs stacked 2 pixels apart, kept by the form until PutDeckOnBackground.
    VHandCardSprite* CreateDeck();
    void RemoveDeck();
    // The deck becomes the background's topmost child (the deal's first step).
    void PutDeckOnBackground();
    // The position's hand, made anew (its old hand and shown cards go first).
    VHandCardSprite* CreateHand(int32_t Position);
    // Releases the position's hand and its shown cards.
    void RemoveHand(int32_t Position);
    // Positions 1 and 3 only; the old hand and shown cards go first.
    VMVHandCard_Liang* CreateShownCards(int32_t Position);
    VHandCardSprite* DunArea(int32_t Position);
    bool DunAreaHasCards(int32_t Position) const;
    VHandCardSprite* BaseCardArea();
    void RemoveBaseCardArea();
    VDesktopCardsMgr* DeskCards();
    // A face card on "Cards", 71 x 93, for the caller to place.
    std::unique_ptr<VCardSprite> MakeCard(uint8_t Card);
    // A turnable card on "Cards" (rotation mode 2), 71 x 93, stretched.
    std::unique_ptr<VRotaryCardSprite> MakeRotaryCard(uint8_t Card);
    // The deck and the "Rule" picture go to the back of their parent.
    void SendDeckToBack();

    // ---- Buttons of the turn ----------------------------------------------------------------------------
    // Each comes to the front on every call.
    VButtonSprite* PlayButton();
    void RemovePlayButton();
    VButtonSprite* PassButton();
    void RemovePassButton();
    VButtonSprite* SmallPlayButton();
    VButtonSprite* SmallPassButton();

    // ---- The rest of the table --------------------------------------------------------------------------
    VprWorkBox* WorkBox();
    // Sent to the back of the background on every call.
    VPlayerScoreMgr* ScoreBoard();
    // To the front on every call.
    VLPSelectSprite* LPSelect();
    VSvrReplace* ServerReplace();
    void RemoveServerReplace();
    // Frame Value of "FlagYouJi"; the position's old flag goes first.
    VSpriteWithBitmapClip* ShowPlaceFlag(int32_t Position, int32_t Value);
    void RemovePlaceFlag(int32_t Position);
    // Every flag but the position's.
    void ClearOtherPlaceFlags(int32_t Position);
    // The two quick buttons and their panels, all hidden.
    void CreateQuickButtons();
    // The click handler of both quick buttons: the handler first, then the panels, then both buttons
    // to the front.
    void QuickButtonClick(AbstractSprite* Button);
    void SetOnQuickButton(TQuickButtonEvent Handler) { OnQuickButton = Handler; }
    VHitPaiHint* CreatePlayHint();
    // The hint to the front, shown and running.
    void ShowPlayHint();
    // Hidden and paused.
    void HidePlayHint();

    // ---- Speech bubbles ---------------------------------------------------------------------------------
    // A bubble of the position on the engine: 200 ms out, HoldMs held, 200 ms back, hidden until its
    // action runs. Null for a position outside 0..3. With AutoFree it goes with its hide.
    VPopupSprite* MakePopup(int32_t Position, int32_t HoldMs, bool Small, bool AutoFree = false);
    VPopupSprite* PassPopup(int32_t Position);
    VPopupSprite* CardsLeftPopup(int32_t Position);
    // Kinds 1, 2, 3 and 9 show their text; any other kind pops an empty bubble.
    VPopupSprite* ShowLiangPaiPopup(int32_t Position, int32_t Kind);
    VPopupSprite* ShowCardCountPopup(int32_t Position, int64_t Count);
    VPopupSprite* ShowFeePopup(int32_t Position, int64_t Fee);
    VPopupSprite* ShowQuestionPopup(int32_t Position, int32_t Item);
    VPopupSprite* ShowAnswerPopup(int32_t Position, int32_t Item);
    // The position's one dun bubble (held 800 ms): the old one is released first; it stays until
    // removed, replaced or the form goes.
    VPopupSprite* CreateDunPopup(int32_t Position, bool Small);
    // A normal dun bubble with the count and frame 0 of "DunZhang".
    VPopupSprite* ShowDunPopup(int32_t Position, int64_t Count);
    void RemoveDunPopup(int32_t Position);

    // The number drawn once, centred, into a new 50 x 36 picture that the returned sprite owns.
    std::unique_ptr<VBitmapSprite> PopupNumber(int64_t Value);
    // Decimal digits of the magnitude, one more for a minus sign or a plus; 0 counts one digit.
    static int32_t DigitCount(int64_t Value, bool WithPlus);

    // ---- Getters (null when missing) --------------------------------------------------------------------
    AbstractSprite* Background() const;
    VBitmapSprite* RulePicture() const;
    TPaiShiData* Data() const { return data_; }
    VGameBase& GetGameBase() const { return gameBase_; }
    VRoomPlayerInfoSprite* SeatPanel(int32_t Position) const;
    VHandCardSprite* Hand(int32_t Position) const;
    VMorvekHandCardSprite* OwnHand() const;
    VMorvekHandCardSprite* PartnerHand() const;
    VMVHandCard_Liang* ShownCards(int32_t Position) const;
    VNGCountDownSprite* Countdown(int32_t Position) const;
    VHandCardSprite* Deck() const;
    VButtonSprite* StartButton() const;
    VShortCut_Answer* AnswerPanel() const;
    VShortCut_Question* QuestionPanel() const;
    VButtonSprite* AnswerButton() const;
    VButtonSprite* QuestionButton() const;
    VPopupSprite* DunPopup(int32_t Position) const;
    VSpriteWithBitmapClip* PlaceFlag(int32_t Position) const;
    VHitPaiHint* PlayHint() const;
    VBitmapSprite* BeginSign() const;
    VBitmapSprite* QueueWaitingSign() const;

private:
    // A sprite the form made and someone else owns: missing once freed or released.
    template <typename T>
    class TKept {
    public:
        T* Get() const { return sprite_ != nullptr && !life_.expired() && !sprite_->GetReleased() ? sprite_ : nullptr; }
        T* Set(T* Sprite) {
            sprite_ = Sprite;
            life_ = Sprite != nullptr ? static_cast<AbstractSprite*>(Sprite)->Alive() : std::weak_ptr<void>();
            return Sprite;
        }
        // Released (freed by the engine's next tick) and forgotten.
        void Release() {
            if (T* sprite = Get()) sprite->Release();
            Set(nullptr);
        }

    private:
        T* sprite_ = nullptr;
        std::weak_ptr<void> life_;
    };

    static bool ValidPosition(int32_t Position) { return Position >= 0 && Position < kPositions; }
    VSpriteEngine& Engine() const;
    VBitmapClip* FindClip(const char* Name) const;
    AbstractSurface* FindPicture(const char* Name) const;
    // The engine's top-level sprite, or the background's child.
    template <typename T>
    T* AddToEngine(std::unique_ptr<T> Sprite);
    template <typename T>
    T* AddToBackground(std::unique_ptr<T> Sprite);
    // A picture sprite centred on the screen's x at y 195, taking no input.
    VBitmapSprite* ShowCentredSign(TKept<VBitmapSprite>& Kept, const char* Name);
    VButtonSprite* MakeButton(const char* Clip, TPoint Place, bool OnBackground);
    VBitmapSprite* SeatSign(std::array<TKept<VBitmapSprite>, kPositions>& Signs, int32_t Position, const char* Name);
    VHandCardSprite* MakeHandSprite(int32_t Position);
    // A frame of a text clip as a bubble item at (X, Y).
    void AddFrameItem(VPopupSprite& Popup, const char* Clip, int32_t Frame, int32_t X, int32_t Y);
    // The number and the "DunZhang" frame of a count bubble.
    void AddCountItems(VPopupSprite& Popup, int32_t Position, int64_t Count, int32_t DunFrame);

    VGameBase& gameBase_;
    TKept<AbstractSprite> background_;
    TKept<VBitmapSprite> rule_;
    TPaiShiData* data_;
    TKept<VHitPaiHint> playHint_;
    TKept<VButtonSprite> startButton_;
    std::array<TKept<VRoomPlayerInfoSprite>, kPositions> panels_;
    TKept<VBitmapSprite> beginSign_;
    TKept<VprWorkBox> workBox_;
    // Owned while no parent holds it.
    std::unique_ptr<VHandCardSprite> deckOwned_;
    TKept<VHandCardSprite> deck_;
    TKept<VButtonSprite> playButton_;
    TKept<VButtonSprite> passButton_;
    TKept<VButtonSprite> smallPlayButton_;
    TKept<VButtonSprite> smallPassButton_;
    std::array<TKept<VHandCardSprite>, kPositions> hands_;
    std::array<TKept<VMVHandCard_Liang>, kPositions> shownCards_;
    std::array<TKept<VHandCardSprite>, kPositions> dunAreas_;
    TKept<VHandCardSprite> baseCards_;
    TKept<VDesktopCardsMgr> deskCards_;
    TKept<VPlayerScoreMgr> scoreBoard_;
    std::array<TKept<VNGCountDownSprite>, kPositions> countdowns_;
    TKept<VSvrReplace> serverReplace_;
    std::array<TKept<VBitmapSprite>, kPositions> runAwaySigns_;
    std::array<TKept<VBitmapSprite>, kPositions> breakLineSigns_;
    std::array<TKept<VBitmapSprite>, kPositions> leaveSigns_;
    std::array<TKept<VSpriteWithBitmapClip>, kPositions> placeFlags_;
    std::array<TKept<VPopupSprite>, kPositions> dunPopups_;
    TKept<VLPSelectSprite> lpSelect_;
    TQuickButtonEvent OnQuickButton;
    TKept<VBitmapSprite> queueWaiting_;
    TKept<VButtonSprite> questionButton_;
    TKept<VButtonSprite> answerButton_;
    TKept<VShortCut_Question> questionPanel_;
    TKept<VShortCut_Answer> answerPanel_;
};

}  // namespace morvek
