/*
 * Sets up a 20 x 20 sprite at (10, 10) with half alpha and a click handler. It sends two presses,
 * only one released inside, paints the engine over a blue 40 x 40 surface, and reports the click
 * count and the red and blue of the centre pixel.
 */
#include <memory>
#include <string>

#include "graphics/q_Impl.h"
#include "lobby/SmokeLine.h"
#include "sprites/Sprites.h"

namespace morvek {
namespace {

// A button that counts its clicks and a red square at half opacity over blue, worked by the engine.
struct ClickCounter {
    int clicks = 0;
    // Counts every OnClick call; the sprite argument is ignored.
    void Clicked(AbstractSprite*) { ++clicks; }
};

class Square : public AbstractSprite {
public:
    void Draw(AbstractSurface& surface) override { surface.GetCanvas().FillRect(GetAbsoluteRect(), 0xFFFF0000, true); }
};

std::string SpriteLine() {
    VSpriteEngine engine;
    ClickCounter counter;
    auto* button = engine.AddSprite(std::make_unique<Square>());
    button->SetPosition(10, 10);
    button->SetWidth(20);
    button->SetHeight(20);
    // Half alpha is what makes the painted centre a mix of the red square and the blue background.
    button->SetAlpha(0.5f);
    button->OnClick = TSpriteNotifyEvent::Of<&ClickCounter::Clicked>(&counter);
    // The first press and release both land at (15, 15), inside the 10-30 square, and produce the
    // one counted click.
    engine.MouseDown(mbLeft, {}, 15, 15);
    engine.MouseUp(mbLeft, {}, 15, 15);
    engine.MouseDown(mbLeft, {}, 15, 15);
    engine.MouseUp(mbLeft, {}, 50, 50);  // released outside: no click

    VQSurface surface;
    surface.Pixels->SetSize(40, 40);
    surface.GetCanvas().FillRect({0, 0, 40, 40}, 0xFF0000FF, false);
    // Paints the whole 40 x 40 area; (20, 20) below lies inside the square.
    engine.PaintRect(surface, {0, 0, 40, 40}, nullptr);
    TARGBColor32BufRef view;
    surface.GetCanvas().GetBufRef(view);
    const TARGBColor32 pixel = GetPixel32(view, 20, 20);
    return "sprite engine: " + std::to_string(counter.clicks) +
           " click of 2 presses, a half-opaque red over blue paints R " + std::to_string((pixel >> 16) & 0xFF) + " B " +
           std::to_string(pixel & 0xFF);
}

}  // namespace

MORVEK_SMOKE_LINE(90, SpriteLine);

}  // namespace morvek
