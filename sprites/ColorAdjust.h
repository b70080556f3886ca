#pragma once

// Recolouring what lies under a sprite: an adjuster changes pixels in place, the overlay sprite
// hands it the part of the target under itself each time it is drawn.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "sprites/Sprites.h"

namespace morvek {

class TColorAdjust;
using TColorAdjustEvent = Method<void(TColorAdjust* Sender)>;

class TColorAdjust {
public:
    virtual ~TColorAdjust() = default;
    // Recolours the pixels in place; nothing here.
    virtual void Apply(const TARGBColor32BufRef& Pixels);

    TColorAdjustEvent OnChange;  // what Apply does has changed
};

// Blue, green and red through a table each (identity at creation).
class TMapRGB : public TColorAdjust {
public:
    TMapRGB();
    virtual uint8_t MapRed(uint8_t V) { return V; }
    virtual uint8_t MapGreen(uint8_t V) { return V; }
    virtual uint8_t MapBlue(uint8_t V) { return V; }
    void Apply(const TARGBColor32BufRef& Pixels) override;
    // Refills the tables from the map operations, then OnChange.
    void RebuildTables();

    const std::array<uint8_t, 256>& RedTable() const { return Red; }
    const std::array<uint8_t, 256>& GreenTable() const { return Green; }
    const std::array<uint8_t, 256>& BlueTable() const { return Blue; }

protected:
    std::array<uint8_t, 256> Red{};
    std::array<uint8_t, 256> Green{};
    std::array<uint8_t, 256> Blue{};
};

// Brightens or darkens by a factor per channel. Darkening (no factor above 1) modulates, which is
// cheaper and also scales alpha by 255/256; brightening goes through the tables and keeps alpha.
class TBrightRGB : public TMapRGB {
public:
    explicit TBrightRGB(double Factor);
    uint8_t MapRed(uint8_t V) override { return Scaled(V, RedFactor); }
    uint8_t MapGreen(uint8_t V) override { return Scaled(V, GreenFactor); }
    uint8_t MapBlue(uint8_t V) override { return Scaled(V, BlueFactor); }
    void Apply(const TARGBColor32BufRef& Pixels) override;
    // All three; the tables are rebuilt (and OnChange fires) when any differs. NaN or infinity
    // changes nothing; a negative factor counts as 0.
    void SetFactor(double Factor);

    double GetRedFactor() const { return RedFactor; }
    double GetGreenFactor() const { return GreenFactor; }
    double GetBlueFactor() const { return BlueFactor; }

protected:
    static uint8_t Scaled(uint8_t V, double Factor);

    double BlueFactor = 1;
    double GreenFactor = 1;
    double RedFactor = 1;
};

// Recolours the target under its rectangle with its adjuster, owned or borrowed.
class VColorAdjustSprite : public AbstractSprite {
public:
    explicit VColorAdjustSprite(std::unique_ptr<TColorAdjust> Adjuster);
    // Borrowed: it must outlive the sprite, whose death unbinds its OnChange.
    explicit VColorAdjustSprite(TColorAdjust* Adjuster);
    ~VColorAdjustSprite() override;

    void Draw(AbstractSurface& Surface) override;
    TColorAdjust* GetAdjuster() const { return Adjuster; }
    bool GetOwnsAdjuster() const { return Owned != nullptr; }

private:
    void AdjusterChanged(TColorAdjust*) { Touch(); }
    void Bind();

    std::unique_ptr<TColorAdjust> Owned;
    TColorAdjust* Adjuster;
};

}  // namespace morvek
