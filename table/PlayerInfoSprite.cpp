#include "table/PlayerInfoSprite.h"

#include "sprites/GameBase.h"
#include "sprites/Rounding.h"

namespace morvek {

// ---- Guild grade stars ---------------------------------------------------------------------------

VConsortiaGradeStarsSprite::VConsortiaGradeStarsSprite(VGamePicRes& GameBase) {
    VBitmapClip* clip = GameBase.GetClips().GetClip("ConsortiaGradeXing");
    for (const TPoint& point : kRing) {
        auto star = std::make_unique<VSpriteWithBitmapClip>(clip, 0);
        star->AutoSize();
        star->SetPosition(point.X, point.Y);
        star->SetVisible(false);
        stars_.push_back(AddChild(std::move(star)));
    }
}

void VConsortiaGradeStarsSprite::SetGrade(int32_t Grade) {
    for (VSpriteWithBitmapClip* star : stars_) star->SetVisible(false);
    int32_t count = 0;
    int32_t frame = 0;
    if (Grade >= 1 && Grade <= 10) {
        count = Grade;
    } else if (Grade >= 11 && Grade <= 19) {
        count = Grade - 9;
        frame = 1;
    } else if (Grade >= 20 && Grade <= 29) {
        count = Grade - 19;
        frame = 2;
    }
    for (int32_t i = 0; i < count; ++i) {
        stars_[size_t(i)]->SetFrameIndex(frame);
        stars_[size_t(i)]->SetVisible(true);
    }
}

// ---- Slide -----------------------------------------------------------------------------------

TShowAndHideMoveAnimation::TShowAndHideMoveAnimation(AbstractSprite* Target, int32_t X, int32_t Y, int32_t DX,
                                                     int32_t DY, int32_t DurationMs)
    : target_(Target), x_(X), y_(Y), dx_(DX), dy_(DY), duration_(DurationMs > 0 ? DurationMs : 1) {}

void TShowAndHideMoveAnimation::SlideIn() {
    if (shown_) return;
    target_->SetPosition(x_, y_);
    target_->SetEnabled(false);
    shown_ = true;
    running_ = true;
    elapsed_ = 0;
}

void TShowAndHideMoveAnimation::SlideOut() {
    if (!shown_) return;
    target_->SetPosition(x_ - dx_, y_ - dy_);
    target_->SetEnabled(false);
    shown_ = false;
    running_ = true;
    elapsed_ = 0;
}

void TShowAndHideMoveAnimation::Place(int32_t T) {
    // Halves to the even pixel; at the end T = D gives the offset exactly.
    const int32_t px = RoundHalfEven(double(T) * dx_ / duration_);
    const int32_t py = RoundHalfEven(double(T) * dy_ / duration_);
    if (shown_)
        target_->SetPosition(int32_t(x_ - px), int32_t(y_ - py));
    else
        target_->SetPosition(int32_t(px + x_ - dx_), int32_t(py + y_ - dy_));
}

bool TShowAndHideMoveAnimation::Step(AbstractSprite*, int32_t ElapsedMs) {
    if (!running_) return false;
    elapsed_ += ElapsedMs;
    if (elapsed_ >= duration_) {
        Place(duration_);
        target_->SetEnabled(true);
        running_ = false;
    } else {
        Place(elapsed_);
    }
    return false;
}

// ---- Action keeper ----------------------------------------------------------------------------

TAutoFreeActionManager::~TAutoFreeActionManager() {
    while (!actions_.empty()) {
        TActionPtr action = std::move(actions_.back());
        actions_.pop_back();
        if (action) action->Cancel();
    }
}

TAction* TAutoFreeActionManager::Add(TActionPtr Action, bool Run) {
    TAction* raw = Action.get();
    if (!raw) return nullptr;
    actions_.push_back(std::move(Action));
    if (Run)
        raw->Execute();
    else
        raw->Cancel();
    return raw;
}

}  // namespace morvek
