/*
 * Draws three kinds of sprite. VLabelSprite draws its caption directly, or through a cached
 * surface that is grown by Margin on every side. It uses the cache when alpha, angle or
 * AlwaysCache asks for it, and rebuilds it only after a setter or a resize marks it dirty.
 * VBlareLabelSprite hooks that cache to add a glow made of one-pixel passes. VBmpNumberSprite
 * turns a 64-bit value into clip frames on each draw. VCountDownSprite counts down from its start
 * value by elapsed time and checks after each callback whether it still exists.
 */
#include "sprites/LabelSprites.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/Convert.h"
#include "graphics/Q_Draw.h"
#include "graphics/graphicFactoryInter.h"

namespace morvek {
namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int32_t ClampToInt32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Ceil(value x scale) kept inside int32.
int32_t CeilScaled(double value, double scale) {
    const double scaled = std::ceil(value * scale);
    // The negated comparisons also send NaN to the minimum. The range is checked before the cast
    // because converting an out-of-range double to int is undefined.
    if (!(scaled > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (!(scaled < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    return int32_t(scaled);
}

void SizeSurface(AbstractSurface& surface, int32_t width, int32_t height) {
    // Negative sizes become zero.
    surface.SetWidth(std::max(width, 0));
    surface.SetHeight(std::max(height, 0));
}

TARGBColor32* Row(const TARGBColor32BufRef& view, int32_t y) {
    // Row y starts y * Pitch past Bits. Widening to ptrdiff_t keeps the product from overflowing
    // 32 bits.
    return reinterpret_cast<TARGBColor32*>(view.Bits + ptrdiff_t{y} * view.Pitch);
}

}  // namespace

// ---- VLabelSprite ------------------------------------------------------------------------------------

VLabelSprite::VLabelSprite() {
    Font.SetColor(ColorToColor32(0x00A5B0));
    Font.OnChange = TQFont::ChangeEvent::Of<&VLabelSprite::FontChanged>(this);
}

// The hook is cleared first, so the font member, destroyed after this body, cannot call back into
// the sprite.
VLabelSprite::~VLabelSprite() { Font.OnChange = {}; }

void VLabelSprite::InvalidateCache() {
    // The cache itself is rebuilt lazily by PrepareCache on the next draw.
    CacheDirty = true;
    Changed();
    Touch();
}

void VLabelSprite::SetCaption(const std::string& Value) {
    // Each setter returns early on an unchanged value, so repeating a value costs no rebuild.
    if (Value == Caption) return;
    Caption = Value;
    InvalidateCache();
}

void VLabelSprite::SetAlignment(uint8_t Value) {
    if (Value == Alignment) return;
    Alignment = Value;
    InvalidateCache();
}

void VLabelSprite::SetWordWrap(bool Value) {
    if (Value == WordWrap) return;
    WordWrap = Value;
    InvalidateCache();
}

void VLabelSprite::SetTextAlpha(uint8_t Value) {
    if (Value == TextAlpha) return;
    TextAlpha = Value;
    InvalidateCache();
}

void VLabelSprite::SetAngle(int32_t Value) {
    if (Value == Angle) return;
    Angle = Value;
    InvalidateCache();
}

void VLabelSprite::SetLineSpacing(int32_t Value) {
    if (Value == LineSpacing) return;
    LineSpacing = Value;
    InvalidateCache();
}

void VLabelSprite::SetAlwaysCache(bool Value) {
    if (Value == AlwaysCache) return;
    AlwaysCache = Value;
    InvalidateCache();
}

void VLabelSprite::SetMargin(int32_t Value) {
    if (Value == Margin) return;
    Margin = Value;
    InvalidateCache();
}

// In C++ the remainder keeps the sign of Angle, so -360 and 720 count as unrotated while -90 does
// not.
bool VLabelSprite::CachingApplies() const { return AlwaysCache || TextAlpha < 255 || Angle % 360 != 0; }

void VLabelSprite::Resize() {
    // Only marks the cache. Unlike InvalidateCache, this does not call Changed or Touch itself.
    CacheDirty = true;
    AbstractSprite::Resize();
}

void VLabelSprite::PrepareCache(AbstractSurface& Surface, int32_t& Flags) {
    // With a line spacing set, DrawCaption lays out the lines itself, so the canvas gets
    // single-line flags. Alignment 2 centres, 1 aligns right and any other value aligns left.
    Flags = WordWrap && LineSpacing == 0 ? kTextWordBreak : kTextSingleLine;
    if (Alignment == 2)
        Flags += kTextCenter;
    else if (Alignment == 1)
        Flags += kTextRight;
    // The flags are set even when the cache is fresh, because Draw passes them to the uncached
    // path.
    if (!CacheDirty) return;
    CacheDirty = false;
    // The old cache is dropped even when caching no longer applies. Draw then draws directly.
    Cache.reset();
    if (CachingApplies()) RebuildCache(Surface, Flags);
}

void VLabelSprite::RebuildCache(AbstractSurface&, int32_t Flags) {
    AbstractGraphicFactory& factory = GetGraphicFactory();
    // A negative Width or Height counts as zero, and Margin is added on both sides: a 100x20 label
    // with Margin 2 caches 104x24.
    const int32_t wide = ClampToInt32(int64_t(std::max(Width, 0)) + 2 * int64_t(Margin));
    const int32_t high = ClampToInt32(int64_t(std::max(Height, 0)) + 2 * int64_t(Margin));
    if (Angle % 360 != 0) {
        // turns is taken from Angle itself, not from Angle % 360: 270 gives 3 and -90 gives -1.
        const int32_t turns = Angle / 90;
        const bool quarter = turns == 1 || turns == 3;
        std::unique_ptr<AbstractSurface> text = factory.CreateSurface();
        std::unique_ptr<AbstractSurface> target = factory.CreateSurface();
        text->SetTransparent(true);
        // For a quarter turn, the text is drawn with width and height swapped, so the rotated
        // result spans wide by high.
        const int32_t textWidth = quarter ? high : wide, textHeight = quarter ? wide : high;
        SizeSurface(*text, textWidth, textHeight);
        // The caption is inset by Margin on each side. VBlareLabelSprite uses that band for its
        // glow.
        DrawCaption(*text, {Margin, Margin, textWidth - Margin, textHeight - Margin}, Flags);
        // 90, 180 and 270 degrees clockwise; any other quotient leaves the target empty.
        if (turns == 1)
            text->GetCanvas().RotateRightTo(*target);
        else if (turns == 2)
            text->GetCanvas().Rotate180To(*target);
        else if (turns == 3)
            text->GetCanvas().RotateLeftTo(*target);
        // Post processing runs on the rotated surface that becomes the cache.
        PostProcessCache(*target);
        target->SetTransparent(true);
        Cache = std::move(target);
        return;
    }
    std::unique_ptr<AbstractSurface> surface = factory.CreateSurface();
    surface->SetTransparent(true);
    SizeSurface(*surface, wide, high);
    DrawCaption(*surface, {Margin, Margin, wide - Margin, high - Margin}, Flags);
    PostProcessCache(*surface);
    Cache = std::move(surface);
}

// No post processing by default; VBlareLabelSprite overrides this.
void VLabelSprite::PostProcessCache(AbstractSurface&) {}

void VLabelSprite::DrawCaption(AbstractSurface& Surface, const TRect& Rect, int32_t Flags) {
    AbstractCanvas& canvas = Surface.GetCanvas();
    canvas.SetFont(Font);
    // Without wrapping, or with zero spacing, the canvas lays out the whole text from Flags.
    if (!(WordWrap && LineSpacing != 0)) {
        canvas.DrawText(Rect, Flags, Caption, Font.Color());
        return;
    }
    int32_t width = 0, height = 0;
    // Only the height is used: each line steps down by the caption's text height plus LineSpacing.
    canvas.TextExtent(Caption, width, height);
    size_t start = 0;
    for (int64_t line = 0;; ++line) {
        // Lines split on carriage returns. A caption without one is drawn as a single line.
        const size_t end = Caption.find('\r', start);
        const std::string text = Caption.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Example: Top 10, height 14 and LineSpacing 4 put the lines at 10, 28 and 46. The 64-bit
        // product cannot wrap.
        const int64_t y = Rect.Top + line * (int64_t(LineSpacing) + height);
        // Stops once a line would start at or below Bottom, but only for a non-negative step. With
        // a negative step, later lines move upward and are still drawn.
        if (y >= Rect.Bottom && LineSpacing + height >= 0) break;
        canvas.TextOutClipped(Rect.Left, ClampToInt32(y), Rect, text, Font.Color());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void VLabelSprite::Draw(AbstractSurface& Surface) {
    int32_t flags = 0;
    PrepareCache(Surface, flags);
    const TRect rect = GetAbsoluteRect();
    if (CachingApplies()) {
        // The cache includes the margin, so it is placed Margin up and left of the sprite's
        // rectangle, and TextAlpha is passed to the draw.
        if (Cache) Surface.GetCanvas().Draw(*Cache, rect.Left - Margin, rect.Top - Margin, TextAlpha);
    } else {
        DrawCaption(Surface, rect, flags);
    }
    AbstractSprite::Draw(Surface);
}

std::string VLabelSprite::GetPropertyValue(const std::string& property) const {
    // Only the font size property is handled here; every other property goes to the base class.
    if (property == kFontSizePropertyName) return std::to_string(Font.Size());
    return AbstractSprite::GetPropertyValue(property);
}

void VLabelSprite::SetPropertyValue(const std::string& property, const std::string& value) {
    if (property != kFontSizePropertyName) return AbstractSprite::SetPropertyValue(property, value);
    int32_t size = 0;
    try {
        size = StrToInt(value);
    } catch (const EConvertError&) {
        return;  // a text that is no integer is ignored
    }
    SetFontSize(size);
}

// ---- VBlareLabelSprite -------------------------------------------------------------------------------

VBlareLabelSprite::VBlareLabelSprite() : Work(GetGraphicFactory().CreateSurface()) {
    Work->SetTransparent(true);
    // AlwaysCache forces the cache path, where the glow is added. Margin 2 means one glow pass.
    AlwaysCache = true;
    Margin = 2;
    // Hard glyph edges: the glow grows from every non-zero pixel.
    Font.SetAntialias(false);
}

VBlareLabelSprite::~VBlareLabelSprite() = default;

void VBlareLabelSprite::SetGlowColor(TARGBColor32 Value) {
    if (Value == GlowColor) return;
    GlowColor = Value;
    InvalidateCache();
}

void VBlareLabelSprite::SetGlowWidth(int32_t Value) {
    // The cap keeps Value + 1 from overflowing. Margin becomes GlowWidth + 1, which gives
    // GlowWidth glow passes.
    if (Value >= std::numeric_limits<int32_t>::max()) Value = std::numeric_limits<int32_t>::max() - 1;
    SetMargin(Value + 1);
}

void VBlareLabelSprite::SetOuterAlpha(uint8_t Value) {
    if (Value == OuterAlpha) return;
    OuterAlpha = Value;
    InvalidateCache();
}

void VBlareLabelSprite::SetInnerAlpha(uint8_t Value) {
    if (Value == InnerAlpha) return;
    InnerAlpha = Value;
    InvalidateCache();
}

void VBlareLabelSprite::SetNeighbourThreshold(int32_t Value) {
    if (Value == NeighbourThreshold) return;
    NeighbourThreshold = Value;
    InvalidateCache();
}

void VBlareLabelSprite::GlowPass(const TARGBColor32BufRef& Source, const TARGBColor32BufRef& Dest,
                                 uint8_t Alpha) const {
    // The glow keeps GlowColor's colour channels and takes Alpha as its top byte.
    const TARGBColor32 glow = (GlowColor & 0x00FFFFFF) | (TARGBColor32(Alpha) << 24);
    // The outermost rows and columns are never written, so Dest's border keeps whatever it held
    // before.
    const int32_t width = std::min(Source.Width, Dest.Width), height = std::min(Source.Height, Dest.Height);
    for (int32_t y = 1; y < height - 1; ++y) {
        const TARGBColor32* above = Row(Source, y - 1);
        const TARGBColor32* here = Row(Source, y);
        const TARGBColor32* below = Row(Source, y + 1);
        TARGBColor32* out = Row(Dest, y);
        for (int32_t x = 1; x < width - 1; ++x) {
            // A non-zero source pixel is text or earlier glow, and it is copied unchanged.
            if (here[x] != 0) {
                out[x] = here[x];
                continue;
            }
            const int neighbours = (above[x - 1] != 0) + (above[x] != 0) + (above[x + 1] != 0) + (here[x - 1] != 0) +
                                   (here[x + 1] != 0) + (below[x - 1] != 0) + (below[x] != 0) + (below[x + 1] != 0);
            // With a positive threshold, a blank pixel needs more than that many of its eight
            // neighbours set; otherwise one neighbour is enough. With threshold 2, three lit
            // neighbours light it and two do not.
            const bool lit = NeighbourThreshold > 0 ? neighbours > NeighbourThreshold : neighbours > 0;
            out[x] = lit ? glow : 0;
        }
    }
}

void VBlareLabelSprite::PostProcessCache(AbstractSurface& Surface) {
    // A Margin of 1 or less means no glow.
    const int32_t passes = Margin - 1;
    if (passes <= 0) return;
    const TARGBColor32BufRef cache = ViewOf(Surface);
    if (cache.Bits == nullptr || cache.Width <= 0 || cache.Height <= 0) return;
    // Work is scratch space, resized to the cache on each call.
    SizeSurface(*Work, cache.Width, cache.Height);
    const TARGBColor32BufRef work = ViewOf(*Work);
    if (passes == 1) {
        // A single pass uses the mean of the two alphas: outer 64 and inner 192 give 128. A zero
        // result leaves the cache as drawn.
        const int alpha = (int(OuterAlpha) + int(InnerAlpha)) / 2;
        if (alpha == 0) return;
        // The cache is copied to Work so the pass can read the unchanged text while it writes the
        // cache.
        BlitImage(work, 0, 0, cache);
        GlowPass(work, cache, uint8_t(alpha));
        return;
    }
    // The last pass always writes the cache: an odd count starts from a copy in Work, an even one
    // from the cache itself into a cleared Work, whose border then holds no older pixels.
    TARGBColor32BufRef source = cache, dest = work;
    if (passes % 2 != 0) {
        BlitImage(work, 0, 0, cache);
        std::swap(source, dest);
    } else {
        FillRect32(work, 0);
    }
    for (int32_t k = 0; k < passes; ++k) {
        // Alpha runs from InnerAlpha on the first pass to OuterAlpha on the last. Three passes
        // with inner 200 and outer 50 give 200, 125 and 50. Glow only fills blank pixels, so each
        // ring keeps the alpha of the pass that made it.
        const int alpha = int(InnerAlpha) + int(int64_t(k) * (int(OuterAlpha) - int(InnerAlpha)) / (passes - 1));
        GlowPass(source, dest, uint8_t(alpha));
        // Each pass reads the previous pass's output, so the glow grows by one pixel per pass.
        std::swap(source, dest);
    }
}

// ---- VBmpNumberSprite --------------------------------------------------------------------------------

VBmpNumberSprite::VBmpNumberSprite(VBitmapClip* Clip, int64_t Value)
    : Value(Value), DigitAdvance(Clip ? Clip->GetFrameWidth() : 0), Clip(Clip) {}

void VBmpNumberSprite::SetValue(int64_t NewValue) {
    if (NewValue == Value) return;
    const int64_t old = Value;
    Value = NewValue;
    Touch();
    if (OnValueChange) OnValueChange(this, NewValue, old);
}

void VBmpNumberSprite::SetAlignment(uint8_t NewValue) {
    if (NewValue == Alignment) return;
    Alignment = NewValue;
    Touch();
}

void VBmpNumberSprite::SetShowPlus(bool NewValue) {
    if (NewValue == ShowPlus) return;
    ShowPlus = NewValue;
    Touch();
}

void VBmpNumberSprite::SetDigitAdvance(int32_t NewValue) {
    if (NewValue == DigitAdvance) return;
    DigitAdvance = NewValue;
    Touch();
}

void VBmpNumberSprite::SetDigitYStep(int32_t NewValue) {
    if (NewValue == DigitYStep) return;
    DigitYStep = NewValue;
    Touch();
}

void VBmpNumberSprite::SetGrouping(bool NewValue) {
    if (NewValue == Grouping) return;
    Grouping = NewValue;
    Touch();
}

void VBmpNumberSprite::SetGroupGap(int32_t NewValue) {
    if (NewValue == GroupGap) return;
    GroupGap = NewValue;
    Touch();
}

void VBmpNumberSprite::SetByteAlpha(uint8_t NewValue) {
    if (NewValue == ByteAlpha) return;
    ByteAlpha = NewValue;
    Touch();
}

void VBmpNumberSprite::SetScale(double NewValue) {
    if (NewValue == Scale) return;
    Scale = NewValue;
    Touch();
}

void VBmpNumberSprite::BuildDigits() {
    Digits.clear();
    const int32_t cols = Clip ? Clip->GetCols() : 0, rows = Clip ? Clip->GetRows() : 0;
    // Unsigned: the magnitude of INT64_MIN does not fit an Int64.
    uint64_t magnitude = Value < 0 ? 0 - uint64_t(Value) : uint64_t(Value);
    // Zero draws frame 0, and adds frame 10 for ShowPlus only when the clip has at least 11
    // columns.
    if (magnitude == 0) {
        Digits.push_back({0, DigitAdvance});
        if (ShowPlus && cols >= 11) Digits.push_back({10, DigitAdvance});
        return;
    }
    while (magnitude != 0) {
        // Digits are stored least significant first. Example: -305 gives 5, 0, 3, then 11 when the
        // clip has 12 columns or rows.
        Digits.push_back({int32_t(magnitude % 10), DigitAdvance});
        magnitude /= 10;
    }
    // A sign frame is added only when the clip reaches index 11 or 10 along its columns or rows;
    // otherwise the sign is left out.
    if (Value < 0 && (cols >= 12 || rows >= 12)) Digits.push_back({11, DigitAdvance});
    if (Value > 0 && ShowPlus && (cols >= 11 || rows >= 11)) Digits.push_back({10, DigitAdvance});
}

int32_t VBmpNumberSprite::TotalWidth() const {
    int64_t width = 0;
    for (const TNumberDrawPicIndex& digit : Digits) width += CeilScaled(digit.Advance, Scale);
    // Adds one gap per full three entries after the first, sign frames included: 7 entries give
    // (7-1)/3 = 2 gaps.
    if (Grouping && !Digits.empty()) width += int64_t(CeilScaled(GroupGap, Scale)) * ((int64_t(Digits.size()) - 1) / 3);
    return ClampToInt32(width);
}

TPoint VBmpNumberSprite::Origin() const {
    const TRect rect = GetAbsoluteRect();
    const int64_t width = TotalWidth();
    // Alignment 1 puts the number's right end at Right, 2 centres it, and any other value starts
    // at Left.
    int64_t x = rect.Left;
    if (Alignment == 1)
        x = int64_t(rect.Right) - width;
    else if (Alignment == 2)
        x = rect.Left + (int64_t(rect.Right) - rect.Left - width) / 2;
    int64_t y = rect.Top;
    // With a vertical step, the start moves by the whole scaled drop: up by it for alignment 1, or
    // centred in the height for alignment 2.
    if (DigitYStep != 0) {
        const int64_t drop = CeilScaled(double(Digits.size()) * DigitYStep, Scale);
        if (Alignment == 1)
            y = rect.Top - drop;
        else if (Alignment == 2)
            y = rect.Top + (int64_t(rect.Bottom) - rect.Top - drop) / 2;
    }
    return {ClampToInt32(x), ClampToInt32(y)};
}

void VBmpNumberSprite::Draw(AbstractSurface& Surface) {
    // The digits are rebuilt on every draw, so a changed Value needs no separate rebuild.
    BuildDigits();
    if (Digits.empty() || Clip == nullptr) return;
    const TPoint origin = Origin();
    const int32_t frameWidth = CeilScaled(Clip->GetFrameWidth(), Scale);
    const int32_t frameHeight = CeilScaled(Clip->GetFrameHeight(), Scale);
    const int32_t gap = CeilScaled(GroupGap, Scale);
    int64_t x = origin.X, y = origin.Y;
    // Walks from the last entry, so the sign and the most significant digit come first, left to
    // right.
    for (size_t i = Digits.size(); i-- > 0;) {
        const TNumberDrawPicIndex& digit = Digits[i];
        const int32_t left = ClampToInt32(x), top = ClampToInt32(y);
        Clip->DrawFrameRect(
            Surface, digit.FrameIndex,
            {left, top, ClampToInt32(int64_t(left) + frameWidth), ClampToInt32(int64_t(top) + frameHeight)}, ByteAlpha);
        x += CeilScaled(digit.Advance, Scale);
        y += DigitYStep;
        // A gap follows indices 6, 3, ... counted from the units, so 1234567 is spaced as 1 234
        // 567.
        if (Grouping && i > 0 && i % 3 == 0) x += gap;
    }
    AbstractSprite::Draw(Surface);
}

void VBmpNumberSprite::DrawAt(AbstractSurface& Surface, int32_t X, int32_t Y) {
    BuildDigits();
    if (Clip == nullptr) return;
    // Unlike Draw, this ignores Scale, grouping and alignment, and draws unscaled frames from the
    // given point.
    int64_t x = X, y = Y;
    for (size_t i = Digits.size(); i-- > 0;) {
        Clip->DrawFrame(Surface, Digits[i].FrameIndex, ClampToInt32(x), ClampToInt32(y), ByteAlpha);
        x += Digits[i].Advance;
        y += DigitYStep;
    }
}

// ---- VCountDownSprite --------------------------------------------------------------------------------

VCountDownSprite::VCountDownSprite(VBitmapClip* Clip)
    : VBaseSpriteWithBitmapClip(Clip), DigitWidth(Clip ? Clip->GetFrameWidth() : 0) {
    // Hidden until Start.
    Visible = false;
}

void VCountDownSprite::Start(int32_t NewStartValue, int32_t NewWarnAt, int32_t NewDigitCount, int32_t NewStepMs) {
    // Each call that may run outside code is followed by a check of alive. If a handler destroyed
    // the sprite, the method returns without touching members.
    const std::weak_ptr<void> alive = Alive();
    SetVisible(true);
    if (alive.expired()) return;
    StartValue = NewStartValue;
    WarnAt = NewWarnAt;
    DigitCount = NewDigitCount;
    // A step of zero or less falls back to 1000 ms, which also keeps Update from dividing by zero.
    StepMs = NewStepMs > 0 ? NewStepMs : 1000;
    SetWidth(ClampToInt32(int64_t(DigitCount) * DigitWidth));
    if (alive.expired()) return;
    SetHeight(Clip ? Clip->GetFrameHeight() : 0);
    if (alive.expired()) return;
    Elapsed = 0;
    // When the start value differs from the current one, this may fire OnWarning or OnTimeout at
    // once: it fires on WarnAt or on 0.
    SetValue(StartValue);
    if (alive.expired()) return;
    Touch();
}

void VCountDownSprite::Stop() {
    const std::weak_ptr<void> alive = Alive();
    SetVisible(false);
    if (alive.expired()) return;
    OnWarning = {};
    OnTimeout = {};
    // Value is set directly rather than through SetValue, so stopping fires no callback. The
    // handlers are cleared, so a later Start needs them set again.
    Value = 0;
    Touch();
}

void VCountDownSprite::SetValue(int32_t NewValue) {
    // Negative values are held at zero, so overshooting the end still lands on 0.
    if (NewValue < 0) NewValue = 0;
    if (NewValue == Value) return;
    Value = NewValue;
    Changed();
    const std::weak_ptr<void> alive = Alive();
    if (Value == WarnAt && OnWarning) {
        OnWarning(this);
        if (alive.expired()) return;
    }
    // Update returns early while Value is 0, so OnTimeout fires once per run down.
    if (Value == 0 && OnTimeout) OnTimeout(this);
}

void VCountDownSprite::Update(int32_t ElapsedMs) {
    VBaseSpriteWithBitmapClip::Update(ElapsedMs);
    // While paused, no time is counted and the value does not change.
    if (Paused) return;
    Elapsed += ElapsedMs;
    if (Value == 0) return;
    const std::weak_ptr<void> alive = Alive();
    // Example: start 10, step 1000 and 3500 ms elapsed give 10 - 3 = 7. The value comes from the
    // total elapsed time, so uneven frame times do not drift.
    SetValue(ClampToInt32(int64_t(StartValue) - Elapsed / StepMs));
    if (alive.expired() || !OnTick) return;
    // OnTick gets the milliseconds left, 10 * 1000 - 3500 = 6500 in that example, never below 0.
    OnTick(this, ClampToInt32(std::max<int64_t>(int64_t(StartValue) * StepMs - Elapsed, 0)));
}

void VCountDownSprite::Draw(AbstractSurface& Surface) {
    if (Value >= 0 && Clip != nullptr) {
        const TPoint origin = GetAbsolutePos();
        int64_t divisor = 1;
        for (int32_t i = 0; i < DigitCount; ++i) {
            // Value is below 10^10: every higher place is a leading zero.
            const int32_t digit = divisor > Value ? 0 : int32_t((Value / divisor) % 10);
            // The divisor stops growing once it passes Value, which keeps it from overflowing for
            // a large DigitCount.
            if (divisor <= Value) divisor *= 10;
            // Place i counts from the units at the right, so Value 7 with three 16-wide digits
            // draws 0, 0, 7 at X, X+16 and X+32.
            const int64_t x = origin.X + int64_t(DigitWidth) * (int64_t(DigitCount) - 1 - i);
            Clip->DrawFrame(Surface, digit, ClampToInt32(x), origin.Y, 255);
        }
    }
    VBaseSpriteWithBitmapClip::Draw(Surface);
}

}  // namespace morvek
