/*
 * Joins three effect checks into one line, each built on its own local objects. The first is an
 * action chain on a sprite engine driven in 10 ms ticks. The second is a colour flash stepped one
 * millisecond at a time over a clipped bitmap. The third is a brightness change applied to a
 * one-pixel surface.
 */
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphicFactoryInter.h"
#include "graphics/q_Impl.h"
#include "lobby/SmokeLine.h"
#include "sprites/Actions.h"
#include "sprites/Animations.h"
#include "sprites/BitmapClip.h"
#include "sprites/ColorAdjust.h"
#include "sprites/Particles.h"

namespace morvek {
namespace {

// A card flies in, then waits; a functor given its text at creation says when the chain ended.
std::string SequenceText() {
    VSpriteEngine engine;
    auto* card = engine.AddSprite(std::make_unique<AbstractSprite>());
    card->SetWidth(10);
    card->SetHeight(14);
    struct Note {
        int ticks = 0;
        std::string text;
        void Ran(const std::string& what) { text = what + " after " + std::to_string(ticks) + " ticks of 10 ms"; }
    } note;
    auto move = MakeAction<TMoveAction>(&engine.GetRoot(), card, 0, 0, 200, 50, 200, false);
    ActionThen(*move, MakeAction<TAnimationAction>(card, std::make_unique<VSleepAnimation>(100)));
    move->AddListener(MakeFunctor(Method<void(const std::string&)>::Of<&Note::Ran>(&note),
                                  "a 200 ms flight then a 100 ms pause ended"));
    move->Execute();
    // Stops when the move reports done, or after 100 ticks (1000 ms of engine time), so a chain
    // that never finishes still returns; note.text stays empty if the listener never ran.
    while (!move->IsDone() && note.ticks < 100) {
        ++note.ticks;
        engine.Tick(10);
    }
    return note.text + " with the card at (" + std::to_string(card->GetLeft()) + "," + std::to_string(card->GetTop()) +
           ")";
}

// An 8-frame flash of 2 cycles over 500 ms: how many frames showed and when it ended.
std::string FlashText() {
    auto picture = std::make_unique<VQSurface>();
    // A 32 x 4 picture gives room for eight 4 x 4 frames side by side, matching the eight cells of
    // the grid set below.
    picture->Pixels->SetSize(8 * 4, 4);
    picture->GetCanvas().FillRect({0, 0, 32, 4}, 0xFF204080u, false);
    VBitmapClip clip(GetGraphicFactory(), picture.get());
    clip.SetGrid(1, 8);
    VColorFlash flash(&clip, 500, 2, 0xFFFFFFFFu, 1.0);
    int changes = 0, endedAt = 0;
    // Starts at -1, so the first non-negative frame index counts as a change; negative indices are
    // tracked but never counted.
    int32_t last = -1;
    // Runs until the first millisecond at which GetCycles reaches 0, capped at 1200 ms; if the
    // flash never ends, endedAt stays 0.
    for (int ms = 1; ms <= 1200 && endedAt == 0; ++ms) {
        flash.Update(1);
        if (flash.GetFrameIndex() != last) {
            last = flash.GetFrameIndex();
            if (last >= 0) ++changes;
        }
        if (flash.GetCycles() == 0) endedAt = ms;
    }
    return "a colour flash showed " + std::to_string(changes) + " frames and ended at " + std::to_string(endedAt) +
           " ms";
}

std::string DarkenText() {
    auto surface = std::make_unique<VQSurface>();
    surface->Pixels->SetSize(1, 1);
    surface->Pixels->SetPixel(0, 0, 0xFFC86432u);
    TBrightRGB dark(0.6);
    TARGBColor32BufRef view;
    surface->GetCanvas().GetBufRef(view);
    dark.Apply(view);
    const TARGBColor32 p = surface->Pixels->GetPixel(0, 0);
    // Red is bits 16-23, green bits 8-15 and blue bits 0-7; in the 0xFFC86432 set above these are
    // the bytes C8, 64 and 32, that is 200, 100 and 50.
    return "(200,100,50) darkened by 0.6 is (" + std::to_string((p >> 16) & 0xFF) + "," +
           std::to_string((p >> 8) & 0xFF) + "," + std::to_string(p & 0xFF) + ")";
}

std::string EffectsLine() { return "effects: " + SequenceText() + "; " + FlashText() + "; " + DarkenText(); }

}  // namespace

MORVEK_SMOKE_LINE(48, EffectsLine);

}  // namespace morvek
