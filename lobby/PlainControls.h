#pragma once

// Controls drawn in the desktop's own colours, for the small windows that are not game screens
// (the login dialog, the developer forms): a push button, a check box and a flat panel.

#include <cstdint>
#include <string>

#include "graphics/Q_DrawText.h"
#include "sprites/Sprites.h"

namespace morvek {

// The desktop colour numbers these controls draw with.
constexpr int32_t kColorWindow = 5;
constexpr int32_t kColorWindowText = 8;
constexpr int32_t kColorHighlight = 13;
constexpr int32_t kColorBtnFace = 15;
constexpr int32_t kColorBtnShadow = 16;
constexpr int32_t kColorBtnText = 18;
constexpr int32_t kColorBtnHighlight = 20;
constexpr int32_t kColor3DDkShadow = 21;

constexpr char kPlainFontName[] = "宋体";
constexpr int32_t kPlainFontSize = 9;

TARGBColor32 SystemColor32(int32_t Index);
// The plain controls' font in one of the desktop colours.
void SetPlainFont(TQFont& Font, int32_t ColorIndex);

// A push button: a face, a raised (pressed: sunken) edge and its caption; a dark frame and a dotted
// focus rectangle inside the edge while it has the focus.
class VPlainButtonSprite : public AbstractSprite {
public:
    explicit VPlainButtonSprite(const std::string& Caption);
    void Draw(AbstractSurface& Surface) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    // Space clicks the focused button.
    void KeyPress(char& Key) override;

    std::string Caption;
    TQFont Font;

private:
    bool Down = false;
};

// A check box: a sunken square, a tick while checked, the caption to its right. A click or Space
// toggles it and then runs OnClick.
class VPlainCheckSprite : public AbstractSprite {
public:
    explicit VPlainCheckSprite(const std::string& Caption);
    void Draw(AbstractSurface& Surface) override;
    void DoClick() override;
    void KeyPress(char& Key) override;

    std::string Caption;
    TQFont Font;
    bool Checked = false;
};

// A plain rectangle of one colour: a form's face and the edits' frames.
class VPanelSprite : public AbstractSprite {
public:
    explicit VPanelSprite(TARGBColor32 Color) : Color(Color) {}
    void Draw(AbstractSurface& Surface) override;
    TARGBColor32 Color;
};

}  // namespace morvek
