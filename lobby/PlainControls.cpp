/*
 * Paints the plain controls in the desktop's own colours: a push button, a check box and a flat
 * panel. SystemColor32 turns a platform colour number into a 32-bit colour, and SetPlainFont gives
 * each control its font. The button keeps Down from a left press to its release. Space in either
 * control clears the key and clicks. Each Draw paints its control and then calls the base Draw.
 */
#include "lobby/PlainControls.h"

#include "foundation/Q_Types.h"
#include "platform/SystemInfo.h"

namespace morvek {
namespace {

// The desktop's focus rectangle: every other pixel of the frame's edge, starting at its corner.
void DrawFocusRect(AbstractCanvas& Canvas, const TRect& R, TARGBColor32 Color) {
    // An empty or inverted rectangle draws nothing.
    if (R.Width() <= 0 || R.Height() <= 0) return;
    const auto dot = [&](int32_t x, int32_t y) {
        // Dots follow a checkerboard measured from the corner, so (Left, Top) is always lit; on a
        // 5-wide frame the top row lights offsets 0, 2 and 4.
        if (((x - R.Left) + (y - R.Top)) % 2 == 0) Canvas.FillRect(TRect{x, y, x + 1, y + 1}, Color, false);
    };
    for (int32_t x = R.Left; x < R.Right; ++x) {
        dot(x, R.Top);
        dot(x, R.Bottom - 1);
    }
    // Starts and ends one pixel in, because the horizontal rows already drew the corners.
    for (int32_t y = R.Top + 1; y < R.Bottom - 1; ++y) {
        dot(R.Left, y);
        dot(R.Right - 1, y);
    }
}

}  // namespace

TARGBColor32 SystemColor32(int32_t Index) { return ColorToColor32(TColor(platform::SystemInfo::SystemColor(Index))); }

void SetPlainFont(TQFont& Font, int32_t ColorIndex) {
    Font.SetName(kPlainFontName);
    Font.SetSize(kPlainFontSize);
    Font.SetColor(SystemColor32(ColorIndex));
}

VPlainButtonSprite::VPlainButtonSprite(const std::string& caption) : Caption(caption) {
    SetPlainFont(Font, kColorBtnText);
    TabStop = true;
}

void VPlainButtonSprite::Draw(AbstractSurface& Surface) {
    AbstractCanvas& canvas = Surface.GetCanvas();
    TRect r = GetAbsoluteRect();
    // With the focus, a one-pixel dark frame takes the outer edge and the bevel is drawn inside
    // it.
    if (GetFocused()) {
        canvas.FillRect(r, SystemColor32(kColor3DDkShadow), false);
        r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    // The button looks pressed only while it is held and the pointer is still over it, so dragging
    // off raises it again.
    const bool sunken = Down && GetHovered();
    const TARGBColor32 light = SystemColor32(sunken ? kColorBtnShadow : kColorBtnHighlight);
    const TARGBColor32 dark = SystemColor32(sunken ? kColorBtnHighlight : kColor3DDkShadow);
    // The order of the fills matters, since each covers the last: dark everywhere, light on all
    // but the bottom and right pixel, then shadow and face inset. What shows is a light top-left,
    // a dark bottom-right and an inner shadow; the colours swap when sunken.
    canvas.FillRect(r, dark, false);
    canvas.FillRect(TRect{r.Left, r.Top, r.Right - 1, r.Bottom - 1}, light, false);
    canvas.FillRect(TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, SystemColor32(kColorBtnShadow), false);
    canvas.FillRect(TRect{r.Left + 1, r.Top + 1, r.Right - 2, r.Bottom - 2}, SystemColor32(kColorBtnFace), false);
    // The caption and the focus dots move one pixel down and right while sunken.
    const int32_t shift = sunken ? 1 : 0;
    canvas.SetFont(Font);
    canvas.DrawText(TRect{r.Left + shift, r.Top + shift, r.Right + shift, r.Bottom + shift}, kAlignCenter, Caption,
                    Font.Color());
    if (GetFocused())
        DrawFocusRect(canvas, TRect{r.Left + 3 + shift, r.Top + 3 + shift, r.Right - 3 + shift, r.Bottom - 3 + shift},
                      SystemColor32(kColorBtnText));
    AbstractSprite::Draw(Surface);
}

void VPlainButtonSprite::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // The base sees every button; only the left one presses.
    AbstractSprite::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    Down = true;
    SetFocus();
    Changed();
}

void VPlainButtonSprite::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == mbLeft && Down) {
        Down = false;
        Changed();
    }
    // The base clicks when the release is on the button.
    AbstractSprite::MouseUp(Button, Shift, X, Y);
}

void VPlainButtonSprite::KeyPress(char& Key) {
    if (Key != ' ') return;
    // Clearing the key stops anything else from handling it.
    Key = 0;
    DoClick();
}

VPlainCheckSprite::VPlainCheckSprite(const std::string& caption) : Caption(caption) {
    SetPlainFont(Font, kColorWindowText);
    TabStop = true;
}

void VPlainCheckSprite::Draw(AbstractSurface& Surface) {
    constexpr int32_t kBox = 13;
    AbstractCanvas& canvas = Surface.GetCanvas();
    const TRect r = GetAbsoluteRect();
    // The box is centred vertically: a height of 17 gives (17 - 13) / 2 = 2 pixels above it.
    const int32_t top = r.Top + (r.Height() - kBox) / 2;
    const TRect box{r.Left, top, r.Left + kBox, top + kBox};
    canvas.FillRect(box, SystemColor32(kColorBtnHighlight), false);
    canvas.FillRect(TRect{box.Left, box.Top, box.Right - 1, box.Bottom - 1}, SystemColor32(kColorBtnShadow), false);
    canvas.FillRect(TRect{box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}, SystemColor32(kColorWindow),
                    false);
    if (Checked) {
        // A tick of three-pixel strokes: down to the bottom third, then up to the right.
        const TARGBColor32 ink = SystemColor32(kColorWindowText);
        // Three strokes, each one pixel lower, make the tick three pixels thick.
        for (int32_t i = 0; i < 3; ++i) {
            canvas.Line(box.Left + 3, box.Top + 5 + i, box.Left + 5, box.Top + 7 + i, ink);
            canvas.Line(box.Left + 5, box.Top + 7 + i, box.Left + 9, box.Top + 3 + i, ink);
        }
    }
    // The focus shows as a one-pixel underline from the caption's left edge to the right edge.
    if (GetFocused())
        canvas.FillRect(TRect{r.Left + kBox + 2, r.Bottom - 1, r.Right, r.Bottom}, SystemColor32(kColorWindowText),
                        false);
    canvas.SetFont(Font);
    canvas.DrawText(TRect{r.Left + kBox + 4, r.Top, r.Right, r.Bottom}, 0, Caption, Font.Color());
    AbstractSprite::Draw(Surface);
}

void VPlainCheckSprite::DoClick() {
    // The state toggles before the base DoClick, so OnClick already sees the new value.
    Checked = !Checked;
    Changed();
    AbstractSprite::DoClick();
}

void VPlainCheckSprite::KeyPress(char& Key) {
    if (Key != ' ') return;
    Key = 0;
    DoClick();
}

void VPanelSprite::Draw(AbstractSurface& Surface) {
    Surface.GetCanvas().FillRect(GetAbsoluteRect(), Color, false);
    AbstractSprite::Draw(Surface);
}

}  // namespace morvek
