/*
 * Scrolls a guild notice through a fixed-width label, one byte per step. RollFrame maps a counter
 * to the visible slice and its alignment, and NextRollCounter advances and wraps that counter.
 * VRollShowSprite turns elapsed time into counter steps and pushes each new frame to its label.
 * TConsortiaAffiche lays out the picture and label and restarts the roll whenever the text
 * changes.
 */
#include "lobby/ConsortiaAffiche.h"

#include <algorithm>
#include <vector>

#include "lobby/HallPictures.h"
#include "platform/TextCase.h"

namespace morvek {
namespace {

// True at the second byte of each double-byte character.
std::vector<bool> TrailBytes(const std::string& text) {
    // A lead byte in the last position has no partner and marks nothing; the ++i steps over the
    // trail byte so it is never tested as a lead itself.
    std::vector<bool> trail(text.size(), false);
    for (size_t i = 0; i < text.size(); ++i)
        if (platform::IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) trail[++i] = true;
    return trail;
}

}  // namespace

TRollFrame RollFrame(const std::string& text, int32_t window, int32_t counter) {
    const int64_t length = static_cast<int64_t>(text.size());
    if (length <= window) return {text, kRollLeft};
    const std::vector<bool> trail = TrailBytes(text);
    // With 64-bit clamping, start and end stay within 0..length. Example: 30 bytes, window 25,
    // counter 40 gives start 15 and end 30, left-aligned because 40 > 30, so the last 15 bytes
    // show.
    const int64_t c = std::clamp<int64_t>(counter, 0, length + window);
    int64_t start = c > window ? c - window : 0;
    int64_t end = std::min<int64_t>(c, length);
    if (start < length && trail[static_cast<size_t>(start)]) ++start;
    if (end > 0 && end < length && trail[static_cast<size_t>(end)]) --end;
    TRollFrame frame;
    frame.Alignment = c > length ? kRollLeft : kRollRight;
    if (end > start) frame.Text = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    return frame;
}

int32_t NextRollCounter(int32_t counter, int32_t length, int32_t window) {
    const int64_t next = int64_t(counter) + 1;
    // One cycle is length + window + 1 steps (0..length+window); the 64-bit sum cannot overflow.
    return next > int64_t(length) + window ? 0 : static_cast<int32_t>(next);
}

// ---- VRollShowSprite ---------------------------------------------------------------------------

VRollShowSprite::VRollShowSprite(std::string text, int32_t window, int32_t stepMs)
    : Text(std::move(text)), Window(window), StepMs(stepMs) {}

bool VRollShowSprite::Step(AbstractSprite* sprite, int32_t elapsedMs) {
    const int32_t length = static_cast<int32_t>(std::min<size_t>(Text.size(), INT32_MAX / 2));
    if (length <= Window) return false;
    // Negative elapsed time counts as zero, and leftover milliseconds carry over: a 450 ms tick at
    // StepMs 200 advances two steps and keeps 50.
    accumMs_ = static_cast<int32_t>(std::min<int64_t>(int64_t(accumMs_) + std::max(elapsedMs, 0), INT32_MAX));
    const int32_t step = std::max(StepMs, 1);
    bool moved = false;
    while (accumMs_ >= step) {
        accumMs_ -= step;
        counter_ = NextRollCounter(counter_, length, Window);
        moved = true;
    }
    if (moved) Apply(sprite);
    return false;
}

void VRollShowSprite::Apply(AbstractSprite* sprite) const {
    auto* label = dynamic_cast<VLabelSprite*>(sprite);
    if (label == nullptr) return;
    const TRollFrame frame = RollFrame(Text, Window, counter_);
    label->SetAlignment(frame.Alignment);
    label->SetCaption(frame.Text);
}

// ---- TConsortiaAffiche -------------------------------------------------------------------------

TConsortiaAffiche::TConsortiaAffiche(VGamePicRes& res) {
    Background = AddHallPicture(*this, res, "AfficheBC", 0, 0);
    Label = AddChild(std::make_unique<VLabelSprite>());
    Label->SetPosition(Background->GetWidth() + 5, 4);
    Label->SetWidth(kAfficheLabelWidth);
    Label->SetHeight(kAfficheLabelHeight);
    Label->SetFontStyle(1);
    Label->SetAlignment(kRollRight);
    SetWidth(Background->GetWidth() + 5 + kAfficheLabelWidth);
    SetHeight(std::max(Background->GetHeight(), 4 + kAfficheLabelHeight));
}

void TConsortiaAffiche::SetText(const std::string& text) {
    if (text == shown_) return;
    shown_ = text;
    if (Roll != nullptr) Label->RemoveAnimation(Roll);
    auto roll = std::make_unique<VRollShowSprite>(text, kAfficheWindow, kAfficheStepMs);
    // Shows frame 0 at once: the whole text when it fits, otherwise an empty right-aligned
    // caption.
    roll->Apply(Label);
    Roll = static_cast<VRollShowSprite*>(Label->AddAnimation(std::move(roll)));
}

}  // namespace morvek
