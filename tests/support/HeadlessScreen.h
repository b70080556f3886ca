#pragma once

#include <cstdint>

#include "sprites/ScreenInter.h"

namespace morvek::test {

// The frame driver without a window or a drawing side: a screen on the clock, frame timer and loop
// it is given, that counts its renders and has no size, cursor or paint box.
class HeadlessScreen final : public AbstractScreen {
public:
    using AbstractScreen::AbstractScreen;

    TAlign GetAlign() override { return alNone; }
    void SetAlign(TAlign) override {}
    void Render() override { ++Renders; }
    void SetHeight(int32_t) override {}
    void SetLeft(int32_t) override {}
    void SetTop(int32_t) override {}
    void SetWidth(int32_t) override {}
    int32_t GetHeight() override { return 0; }
    int32_t GetLeft() override { return 0; }
    int32_t GetTop() override { return 0; }
    int32_t GetWidth() override { return 0; }
    int16_t GetCursor() override { return 0; }
    void SetCursor(int16_t) override {}
    void SetOnAfterPaint(TScreenNotifyEvent) override {}
    TScreenNotifyEvent GetOnAfterPaint() override { return {}; }
    platform::WindowHandle GetHandle() override { return 0; }
    void Redraw() override {}
    void InvalidateRect(const TRect&) override {}
    VQFastPaintBox* GetPaintControl() override { return nullptr; }

    int Renders = 0;
};

}  // namespace morvek::test
