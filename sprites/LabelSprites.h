#pragma once

// Sprites that show text and numbers: a label with its own font, optionally rotated and cached; a
// label with a glow; a 64-bit number drawn from a clip's digit images; a count-down.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Method.h"
#include "foundation/Q_Types.h"
#include "graphics/GraphicInter.h"
#include "graphics/Q_DrawText.h"
#include "sprites/BitmapClip.h"
#include "sprites/ControlSprites.h"
#include "sprites/Sprites.h"

namespace morvek {

// The label's one property reached by name (the count is not raised for it).
inline const std::string kFontSizePropertyName = "FontSize";

// Text drawing flags of the label (bit 0 and bit 1 are the alignment the renderer honours).
inline constexpr int32_t kTextCenter = 1;
inline constexpr int32_t kTextRight = 2;
inline constexpr int32_t kTextWordBreak = 16;
inline constexpr int32_t kTextSingleLine = 36;

class VLabelSprite : public AbstractSprite {
public:
    VLabelSprite();
    ~VLabelSprite() override;

    // Each invalidates the cache when the value differs.
    void SetCaption(const std::string& Value);
    void SetAlignment(uint8_t Value);  // 0 left, 1 right, 2 centre
    void SetWordWrap(bool Value);
    void SetTextAlpha(uint8_t Value);
    void SetAngle(int32_t Value);  // degrees; quarter turns only
    void SetLineSpacing(int32_t Value);
    void SetAlwaysCache(bool Value);
    void SetMargin(int32_t Value);
    const std::string& GetCaption() const { return Caption; }
    uint8_t GetAlignment() const { return Alignment; }
    bool GetWordWrap() const { return WordWrap; }
    uint8_t GetTextAlpha() const { return TextAlpha; }
    int32_t GetAngle() const { return Angle; }
    int32_t GetLineSpacing() const { return LineSpacing; }
    bool GetAlwaysCache() const { return AlwaysCache; }
    int32_t GetMargin() const { return Margin; }

    // These go to the font, whose change invalidates the cache.
    void SetFontColor(TARGBColor32 Value) { Font.SetColor(Value); }
    void SetFontSize(int32_t Value) { Font.SetSize(Value); }
    void SetFontStyle(uint8_t Value) { Font.SetStyle(Value); }  // bit 0 bold
    int32_t GetFontSize() const { return Font.Size(); }
    uint8_t GetFontStyle() const { return Font.Style(); }
    TQFont& GetFont() { return Font; }

    // The text flags, and the cache rebuilt when it was invalidated.
    virtual void PrepareCache(AbstractSurface& Surface, int32_t& Flags);
    // Work on a freshly rendered cache; nothing here.
    virtual void PostProcessCache(AbstractSurface& Surface);

    // The rendered text, or null when the label draws straight into its target.
    AbstractSurface* GetCache() const { return Cache.get(); }
    // True when the text goes through the cache: AlwaysCache, a TextAlpha below 255 or an angle.
    bool CachingApplies() const;
    // CacheDirty, Changed and Touch.
    void InvalidateCache();

    void Draw(AbstractSurface& Surface) override;
    // A new size lays the text out again.
    void Resize() override;

    // "FontSize" as decimal text (a text that is no integer is ignored); other names as the base.
    std::string GetPropertyValue(const std::string& property) const override;
    void SetPropertyValue(const std::string& property, const std::string& value) override;

protected:
    // Draws the caption into Rect of the surface with the label's font.
    void DrawCaption(AbstractSurface& Surface, const TRect& Rect, int32_t Flags);

    std::string Caption;
    int32_t Angle = 0;
    uint8_t Alignment = 0;
    bool WordWrap = false;
    TQFont Font;
    int32_t LineSpacing = 0;
    bool CacheDirty = true;
    std::unique_ptr<AbstractSurface> Cache;
    uint8_t TextAlpha = 255;
    bool AlwaysCache = true;
    int32_t Margin = 0;

private:
    void FontChanged(TQFont*) { InvalidateCache(); }
    void RebuildCache(AbstractSurface& Surface, int32_t Flags);
};

// A label with a glow of GlowWidth rings around the text (the cache's margin is GlowWidth + 1).
class VBlareLabelSprite : public VLabelSprite {
public:
    VBlareLabelSprite();
    ~VBlareLabelSprite() override;

    // Each invalidates the cache when different.
    void SetGlowColor(TARGBColor32 Value);
    void SetGlowWidth(int32_t Value);
    void SetOuterAlpha(uint8_t Value);
    void SetInnerAlpha(uint8_t Value);
    // Above 0: a pixel glows only with more than that many non-zero neighbours.
    void SetNeighbourThreshold(int32_t Value);
    TARGBColor32 GetGlowColor() const { return GlowColor; }
    int32_t GetGlowWidth() const { return Margin - 1; }
    uint8_t GetOuterAlpha() const { return OuterAlpha; }
    uint8_t GetInnerAlpha() const { return InnerAlpha; }
    int32_t GetNeighbourThreshold() const { return NeighbourThreshold; }

    // The glow: rings from InnerAlpha (next to the text) to OuterAlpha; the border is never written.
    void PostProcessCache(AbstractSurface& Surface) override;

protected:
    TARGBColor32 GlowColor = 0xFFFFFFFF;
    uint8_t OuterAlpha = 224;
    uint8_t InnerAlpha = 224;
    std::unique_ptr<AbstractSurface> Work;
    int32_t NeighbourThreshold = 0;

private:
    void GlowPass(const TARGBColor32BufRef& Source, const TARGBColor32BufRef& Dest, uint8_t Alpha) const;
};

struct TNumberDrawPicIndex {
    int32_t FrameIndex = 0;
    int32_t Advance = 0;
    bool operator==(const TNumberDrawPicIndex&) const = default;
};
// Least significant image first.
using TNumberDrawPicIndexList = std::vector<TNumberDrawPicIndex>;

using TValueChangeEvent = Method<void(AbstractSprite* Sender, int64_t NewValue, int64_t OldValue)>;

// An Int64 drawn with a clip's frames: 0-9 the digits, 10 a plus sign, 11 a minus sign.
class VBmpNumberSprite : public AbstractSprite, public IScaled, public IByteAlpha {
public:
    VBmpNumberSprite(VBitmapClip* Clip, int64_t Value);

    // Nothing when equal; else stored, Touch, OnValueChange(Self, new, old).
    void SetValue(int64_t Value);
    int64_t GetValue() const { return Value; }
    // Each Touch when the value differs.
    void SetAlignment(uint8_t Value);  // 0 left, 1 right, 2 centre
    void SetShowPlus(bool Value);
    void SetDigitAdvance(int32_t Value);
    void SetDigitYStep(int32_t Value);
    void SetGrouping(bool Value);
    void SetGroupGap(int32_t Value);
    void SetByteAlpha(uint8_t Value) override;
    void SetScale(double Value) override;
    double GetScale() const override { return Scale; }
    uint8_t GetAlignment() const { return Alignment; }
    int32_t GetDigitAdvance() const { return DigitAdvance; }
    VBitmapClip* GetClip() const { return Clip; }

    virtual void BuildDigits();
    const TNumberDrawPicIndexList& GetDigits() const { return Digits; }
    // The scaled width of the images and the gaps (after BuildDigits).
    int32_t TotalWidth() const;
    // Where the most significant image goes, for the sprite's rectangle (after BuildDigits).
    TPoint Origin() const;

    void Draw(AbstractSurface& Surface) override;
    // Unscaled, most significant first, from (X, Y).
    void DrawAt(AbstractSurface& Surface, int32_t X, int32_t Y);

    // May free the sprite.
    TValueChangeEvent OnValueChange;

protected:
    int64_t Value;
    int32_t DigitAdvance;
    bool ShowPlus = false;
    uint8_t Alignment = 1;
    int32_t DigitYStep = 0;
    uint8_t ByteAlpha = 255;
    bool Grouping = false;
    int32_t GroupGap = 0;
    double Scale = 1.0;
    VBitmapClip* Clip;  // not owned
    TNumberDrawPicIndexList Digits;
};

using TCountDownTickEvent = Method<void(AbstractSprite* Sender, int32_t RemainingMs)>;

// Counts whole steps down from a start value, drawn with a clip's digit frames 0-9 as a fixed number
// of digits with leading zeros. Hidden until Start.
class VCountDownSprite : public VBaseSpriteWithBitmapClip {
public:
    explicit VCountDownSprite(VBitmapClip* Clip);

    // A StepMs of 0 or less counts in steps of 1000 ms.
    void Start(int32_t StartValue, int32_t WarnAt, int32_t DigitCount, int32_t StepMs);
    // Hidden; OnWarning and OnTimeout cleared (OnTick kept); Value 0.
    void Stop();
    void SetPaused(bool Value) {
        if (Paused && !Value) NoteSpriteActivity();
        Paused = Value;
    }
    bool GetPaused() const { return Paused; }
    // Below 0 is 0; nothing when equal; Changed; OnWarning at WarnAt, OnTimeout at 0.
    virtual void SetValue(int32_t Value);
    int32_t GetValue() const { return Value; }
    int64_t GetElapsed() const { return Elapsed; }
    int32_t GetDigitCount() const { return DigitCount; }
    int32_t GetStepMs() const { return StepMs; }
    int32_t GetDigitWidth() const { return DigitWidth; }

    void Draw(AbstractSurface& Surface) override;
    void Update(int32_t ElapsedMs) override;
    // OnTick comes every update while it counts.
    int32_t UpdateDueMs() const override { return Paused || Value == 0 ? kUpdateNeverDue : 0; }

    // Handlers may free the sprite.
    TSpriteNotifyEvent OnTimeout;
    TSpriteNotifyEvent OnWarning;
    TCountDownTickEvent OnTick;

protected:
    int64_t Elapsed = 0;  // keeps counting after Stop; 32 bits would overflow in 24.8 days
    int32_t StartValue = 0;
    int32_t WarnAt = 0;
    int32_t DigitCount = 1;
    int32_t StepMs = 1000;
    int32_t DigitWidth;
    bool Paused = false;
    int32_t Value = 0;
};

}  // namespace morvek
