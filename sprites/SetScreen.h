#pragma once

#include <cstdint>

#include "platform/DisplayModes.h"

namespace morvek {

namespace platform {
class Window;
}

// The mode ScreenSetFindMode settles on: depth 16 at refresh 0 when no mode qualifies.
struct TScreenSetChoice {
    int32_t BitsPerPixel = 16;
    int32_t Refresh = 0;
    bool operator==(const TScreenSetChoice&) const = default;
};

constexpr int32_t kMinBitsPerPixel = 16;
constexpr int32_t kMinRefresh = 60;
constexpr int32_t kPreferredRefresh = 72;
constexpr int32_t kHighestPreferredRefresh = 85;

// Chooses depth and refresh among the modes of exactly width x height. windows9x keeps the old
// systems' rule (the last mode of at least 16 bits, refresh 0); this build always passes false.
TScreenSetChoice ScreenSetFindMode(platform::DisplayModes& modes, int32_t width, int32_t height,
                                   bool windows9x = false);

// The first mode of exactly this size and depth, its refresh set to refresh; true only when it
// exists and its size differs from the desktop's.
bool FindExact(platform::DisplayModes& modes, int32_t width, int32_t height, int32_t refresh, int32_t bits,
               platform::DisplayMode& mode);

// Switches the desktop to a mode of the game's screen size and back.
class TScreenSet {
public:
    TScreenSet(platform::DisplayModes& modes, int32_t width, int32_t height, bool windows9x = false);
    virtual ~TScreenSet() = default;

    virtual void Apply();
    virtual void Restore();
    virtual bool NeedsChange();
    virtual bool DiffersFromCurrent();
    // Whether the display lists a mode of exactly the requested size.
    bool OffersMode();

    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t Refresh = 0;
    int32_t CurrentWidth = 0;
    int32_t CurrentHeight = 0;
    int32_t CurrentBitsPerPixel = 0;
    int32_t CurrentRefresh = 0;

protected:
    platform::DisplayModes& modes_;
};

// The switch the main form uses: the form's window taken full screen at the requested mode, at 16
// bits when that is refused. Where the display has no mode of that size, or will not switch to
// it, the window covers the display in the desktop's own mode instead (the picture scaled to it).
// Failures leave the desktop and the window as they are. While a switch is in effect it is the one
// the process gives back on a way out that skips Restore.
class TScreenSetDX : public TScreenSet {
public:
    TScreenSetDX(platform::DisplayModes& modes, platform::Window& window, int32_t width, int32_t height,
                 bool windows9x = false);
    ~TScreenSetDX() override;
    TScreenSetDX(const TScreenSetDX&) = delete;
    TScreenSetDX& operator=(const TScreenSetDX&) = delete;

    void Apply() override;
    void Restore() override;
    // Whether the last Apply took effect (and no Restore came since).
    bool FullScreen() const { return fullScreen_; }
    // It took effect in the desktop's own mode, without a switch.
    bool OverDesktop() const { return fullScreen_ && overDesktop_; }

private:
    platform::Window& window_;
    bool fullScreen_ = false;
    bool overDesktop_ = false;
};

}  // namespace morvek
