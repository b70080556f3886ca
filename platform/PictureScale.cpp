/*
 * Fits a picture centred into a client area at its aspect ratio, maps points and changed
 * rectangles between the two, and names the bars left around it. Drawing goes through
 * PictureScaler::Draw, which clips to the target and picks one of three routes. Where the fit is
 * not Smooth, DrawWhole repeats pixels. Where SSE2 is available and the picture is at least 2x2,
 * the smooth route uses tables that Prepare builds once per fit, filtering each needed picture row
 * across into 16-bit channels and then blending two such rows down. Otherwise DrawPictureReference
 * does the same bilinear arithmetic one pixel at a time.
 */
#include "platform/PictureScale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace morvek::platform {
namespace {

// C++ division truncates toward zero; this rounds toward minus infinity (-3/2 gives -2, not -1),
// so client pixels left of or above the target map consistently.
int64_t FitFloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// ceil(a/b) is -floor(-a/b): for 3/2, -floor(-1.5) = 2.
int64_t FitCeilDiv(int64_t a, int64_t b) { return -FitFloorDiv(-a, b); }

TRect FitIntersection(const TRect& a, const TRect& b) {
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    // Every empty overlap becomes the all-zero rectangle.
    return (r.Right <= r.Left || r.Bottom <= r.Top) ? TRect{} : r;
}

bool FitEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// The two picture pixels a target pixel at index d of span target blends, and the second one's
// weight out of 256: the target pixel's centre mapped into the picture, less half a pixel.
void SmoothTap(int32_t d, int32_t picture, int32_t target, int32_t& first, uint16_t& weight) {
    // The position is in 1/256 picture pixels. Picture 2, target 4: d=0 gives 64-128 = -64 (first
    // 0, weight 0); d=1 gives 192-128 = 64 (first 0, weight 64); d=3 gives 448-128 = 320, whole 1,
    // which clamps to first 0, weight 256.
    const int64_t position = FitFloorDiv((2 * int64_t{d} + 1) * picture * 256, 2 * int64_t{target}) - 128;
    // Left of the first pixel's centre, the first pixel alone counts.
    if (position <= 0) {
        first = 0;
        weight = 0;
        return;
    }
    const int64_t whole = position >> 8;
    // At or past the last pixel's centre, first = picture-2 with full weight reads the last pixel
    // while first+1 stays inside the picture; callers pass picture at least 2.
    if (whole >= picture - 1) {
        first = picture - 2;
        weight = 256;
        return;
    }
    first = static_cast<int32_t>(whole);
    weight = static_cast<uint16_t>(position & 0xFF);
}

// Each of the four 8-bit channels is blended as (ca*(256-w) + cb*w) >> 8. Weight 0 gives a, 256
// gives b, and ca=0, cb=255, w=64 gives 63.
uint32_t FitBlend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        result |= ((ca * (256 - weight) + cb * weight) >> 8) << shift;
    }
    return result;
}

#if defined(__SSE2__)
// Two rows filtered across blended down into pixels, eight a step where the processor has AVX2;
// returns how many pixels it wrote (the rest is the SSE2 loop's).
__attribute__((target("avx2"))) int32_t BlendRowsAvx2(const uint16_t* a, const uint16_t* b, uint16_t weight,
                                                      uint8_t* out, int32_t count) {
    // The channels stay in 16-bit lanes: top*w0 + bottom*w1 is at most 255*256 = 65280, which fits
    // unsigned, and the logical shift reads it as unsigned.
    const __m256i w1 = _mm256_set1_epi16(static_cast<int16_t>(weight));
    const __m256i w0 = _mm256_set1_epi16(static_cast<int16_t>(256 - weight));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i blended[2];
        for (int half = 0; half < 2; ++half) {
            // Each half is four pixels, sixteen channels, at four uint16 per pixel.
            const size_t at = static_cast<size_t>(i + 4 * half) * 4;
            const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
            const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
            blended[half] =
                _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(top, w0), _mm256_mullo_epi16(bottom, w1)), 8);
        }
        // The pack works within each half: pixels 0 1 4 5 2 3 6 7, put back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(blended[0], blended[1]), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + static_cast<size_t>(i) * 4), packed);
    }
    return i;
}
#endif

}  // namespace

// ---- the fit ----

PictureFit::PictureFit(int32_t pictureWidth, int32_t pictureHeight, int32_t clientWidth, int32_t clientHeight)
    : pictureWidth_(std::max(pictureWidth, 0)), pictureHeight_(std::max(pictureHeight, 0)),
      clientWidth_(std::max(clientWidth, 0)), clientHeight_(std::max(clientHeight, 0)) {
    // Any zero size leaves target_ and wholeFactor_ at their member defaults.
    if (pictureWidth_ == 0 || pictureHeight_ == 0 || clientWidth_ == 0 || clientHeight_ == 0) return;
    const int64_t pw = pictureWidth_, ph = pictureHeight_, cw = clientWidth_, ch = clientHeight_;
    int64_t tw = cw, th = ch;
    // Compares aspect ratios without dividing. For 640x480 in 1920x1080, 921600 > 691200, so the
    // height fills: tw = (640*1080+240)/480 = 1440, left = 240, top = 0. Sizes round to nearest
    // and are at least 1.
    if (cw * ph <= ch * pw)
        th = std::max<int64_t>(1, (ph * cw + pw / 2) / pw);
    else
        tw = std::max<int64_t>(1, (pw * ch + ph / 2) / ph);
    const auto left = static_cast<int32_t>((cw - tw) / 2), top = static_cast<int32_t>((ch - th) / 2);
    target_ = TRect{left, top, left + static_cast<int32_t>(tw), top + static_cast<int32_t>(th)};
    // 640x480 into 1280x960 gives 2; into 1440x1080 it gives 0, since 1440 is no multiple of 640.
    wholeFactor_ = (tw % pw == 0 && th == (tw / pw) * ph) ? static_cast<int32_t>(tw / pw) : 0;
}

bool PictureFit::Identity() const {
    return clientWidth_ == pictureWidth_ && clientHeight_ == pictureHeight_ &&
           target_ == TRect{0, 0, pictureWidth_, pictureHeight_};
}

double PictureFit::Scale() const {
    // The horizontal ratio only; 1.0 when the picture is empty.
    return pictureWidth_ == 0 ? 1.0 : static_cast<double>(target_.Width()) / pictureWidth_;
}

TPoint PictureFit::ClientToPicture(TPoint client) const {
    if (Identity() || FitEmpty(target_)) return client;
    // The picture pixel nearest the client pixel's centre.
    return TPoint{static_cast<int32_t>(FitFloorDiv((2 * int64_t{client.X - target_.Left} + 1) * pictureWidth_,
                                                   2 * int64_t{target_.Width()})),
                  static_cast<int32_t>(FitFloorDiv((2 * int64_t{client.Y - target_.Top} + 1) * pictureHeight_,
                                                   2 * int64_t{target_.Height()}))};
}

TPoint PictureFit::PictureToClient(TPoint picture) const {
    if (Identity() || FitEmpty(target_)) return picture;
    // The first client pixel whose centre lies in the picture pixel.
    return TPoint{
        target_.Left + static_cast<int32_t>(FitCeilDiv(2 * int64_t{picture.X} * target_.Width() - pictureWidth_,
                                                       2 * int64_t{pictureWidth_})),
        target_.Top + static_cast<int32_t>(FitCeilDiv(2 * int64_t{picture.Y} * target_.Height() - pictureHeight_,
                                                      2 * int64_t{pictureHeight_}))};
}

TRect PictureFit::ChangedClientRect(const TRect& picture) const {
    if (Identity()) return FitIntersection(picture, TRect{0, 0, pictureWidth_, pictureHeight_});
    // A smoothed client pixel reads neighbouring picture pixels, so the change is grown by the
    // filter's reach before mapping; edges are floored and ceiled outward so partly covered client
    // pixels are redrawn.
    const int32_t reach = FilterReach();
    const TRect grown =
        FitIntersection(TRect{picture.Left - reach, picture.Top - reach, picture.Right + reach, picture.Bottom + reach},
                        TRect{0, 0, pictureWidth_, pictureHeight_});
    if (FitEmpty(grown) || FitEmpty(target_)) return TRect{};
    const int64_t tw = target_.Width(), th = target_.Height();
    const TRect client{target_.Left + static_cast<int32_t>(FitFloorDiv(grown.Left * tw, pictureWidth_)),
                       target_.Top + static_cast<int32_t>(FitFloorDiv(grown.Top * th, pictureHeight_)),
                       target_.Left + static_cast<int32_t>(FitCeilDiv(grown.Right * tw, pictureWidth_)),
                       target_.Top + static_cast<int32_t>(FitCeilDiv(grown.Bottom * th, pictureHeight_))};
    return FitIntersection(client, target_);
}

std::vector<TRect> PictureFit::Bars() const {
    std::vector<TRect> bars;
    // Top and bottom bars span the full width, side bars only the target's rows, so the four never
    // overlap.
    const TRect candidates[] = {
        TRect{0, 0, clientWidth_, target_.Top},
        TRect{0, target_.Bottom, clientWidth_, clientHeight_},
        TRect{0, target_.Top, target_.Left, target_.Bottom},
        TRect{target_.Right, target_.Top, clientWidth_, target_.Bottom},
    };
    // With no target, the whole client is one bar, unless it too is empty.
    if (FitEmpty(target_)) {
        if (clientWidth_ > 0 && clientHeight_ > 0) bars.push_back(TRect{0, 0, clientWidth_, clientHeight_});
        return bars;
    }
    for (const TRect& bar : candidates)
        if (!FitEmpty(bar)) bars.push_back(bar);
    return bars;
}

// ---- the reference ----

void DrawPictureReference(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                          int32_t clientPitch, const TRect& area) {
    const TRect target = fit.Target();
    const TRect r = FitIntersection(area, target);
    if (FitEmpty(r)) return;
    const int32_t pw = fit.PictureWidth(), ph = fit.PictureHeight();
    const int32_t k = fit.WholeFactor();
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        uint32_t* out = client + static_cast<size_t>(y) * clientPitch;
        if (k != 0) {
            // Whole factor: each picture pixel fills a k-by-k block by integer division.
            const uint32_t* row = picture + static_cast<size_t>((y - target.Top) / k) * picturePitch;
            for (int32_t x = r.Left; x < r.Right; ++x) out[x] = row[(x - target.Left) / k];
            continue;
        }
        int32_t y0 = 0;
        uint16_t wy = 0;
        // A picture one row (or column) tall blends a pixel with itself at weight 0.
        if (ph >= 2) SmoothTap(y - target.Top, ph, target.Height(), y0, wy);
        const uint32_t* row0 = picture + static_cast<size_t>(y0) * picturePitch;
        const uint32_t* row1 = ph >= 2 ? row0 + picturePitch : row0;
        for (int32_t x = r.Left; x < r.Right; ++x) {
            int32_t x0 = 0;
            uint16_t wx = 0;
            if (pw >= 2) SmoothTap(x - target.Left, pw, target.Width(), x0, wx);
            const int32_t x1 = pw >= 2 ? x0 + 1 : x0;
            // Blends across in each of the two rows, then down between them.
            out[x] = FitBlend(FitBlend(row0[x0], row0[x1], wx), FitBlend(row1[x0], row1[x1], wx), wy);
        }
    }
}

// ---- the scaler ----

void PictureScaler::Prepare(const PictureFit& fit) {
    // The tables are rebuilt only when the fit differs from the last one prepared.
    if (ready_ && fit == prepared_) return;
    prepared_ = fit;
    ready_ = true;
    const TRect target = fit.Target();
    columnSource_.assign(static_cast<size_t>(target.Width()), 0);
    columnWeight_.assign(static_cast<size_t>(target.Width()), 0);
    rowSource_.assign(static_cast<size_t>(target.Height()), 0);
    rowWeight_.assign(static_cast<size_t>(target.Height()), 0);
    // Without smoothing or with a picture under 2x2, the tables are only sized and zeroed; Draw
    // never reads them then.
    if (!fit.Smooth() || fit.PictureWidth() < 2 || fit.PictureHeight() < 2) return;
    // Eight uint16 per target column: four copies of the first pixel's weight, then four of the
    // second, matching the two source pixels' channels as filterAcross loads them side by side.
    columnTaps_.assign(static_cast<size_t>(target.Width()) * 8, 0);
    for (int32_t d = 0; d < target.Width(); ++d) {
        SmoothTap(d, fit.PictureWidth(), target.Width(), columnSource_[d], columnWeight_[d]);
        for (int i = 0; i < 4; ++i) {
            columnTaps_[static_cast<size_t>(d) * 8 + i] = static_cast<uint16_t>(256 - columnWeight_[d]);
            columnTaps_[static_cast<size_t>(d) * 8 + 4 + i] = columnWeight_[d];
        }
    }
    for (int32_t d = 0; d < target.Height(); ++d)
        SmoothTap(d, fit.PictureHeight(), target.Height(), rowSource_[d], rowWeight_[d]);
}

void PictureScaler::Draw(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                         int32_t clientPitch, const TRect& area) {
    const TRect r = FitIntersection(area, fit.Target());
    if (FitEmpty(r)) return;
    if (!fit.Smooth()) {
        DrawWhole(fit, picture, picturePitch, client, clientPitch, r);
        return;
    }
#if defined(__SSE2__)
    // The smooth route always reads pixel and row first+1, so it needs a picture at least 2x2.
    if (fit.PictureWidth() >= 2 && fit.PictureHeight() >= 2) {
        Prepare(fit);
        DrawSmooth(fit, picture, picturePitch, client, clientPitch, r);
        return;
    }
#endif
    DrawPictureReference(fit, picture, picturePitch, client, clientPitch, r);
}

void PictureScaler::DrawWhole(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                              int32_t clientPitch, const TRect& r) {
    const TRect target = fit.Target();
    const int32_t k = fit.WholeFactor();
    const size_t width = static_cast<size_t>(r.Width());
    // lastRow points into the client, so a repeated picture row is copied from the row already
    // drawn.
    int32_t lastSource = -1;
    const uint32_t* lastRow = nullptr;
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        uint32_t* out = client + static_cast<size_t>(y) * clientPitch + r.Left;
        const int32_t source = (y - target.Top) / k;
        // The rows a picture row makes are copies of the first.
        if (source == lastSource) {
            std::memcpy(out, lastRow, width * 4);
            continue;
        }
        lastSource = source;
        lastRow = out;
        const uint32_t* row = picture + static_cast<size_t>(source) * picturePitch;
        if (k == 1) {
            std::memcpy(out, row + (r.Left - target.Left), width * 4);
            continue;
        }
        int32_t x = r.Left;
#if defined(__SSE2__)
        // unpacklo/unpackhi duplicate each 32-bit pixel, eight output pixels from four input. An
        // odd starting column first writes the second copy of its pixel alone.
        if (k == 2) {
            // Each pixel twice, four source pixels a step, from an even column of the target on.
            if ((x - target.Left) % 2 != 0) {
                *out++ = row[(x - target.Left) / 2];
                ++x;
            }
            for (; x + 8 <= r.Right; x += 8, out += 8) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + (x - target.Left) / 2));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(four, four));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(four, four));
            }
            for (; x < r.Right; ++x) *out++ = row[(x - target.Left) / 2];
            continue;
        }
#endif
        int32_t column = (x - target.Left) / k;
        // With k=3 and x 4 into the target, column 1 still owes 2 copies (target columns 4 and 5).
        int32_t left = k - (x - target.Left) % k;  // copies of this column still to write
        while (x < r.Right) {
            const uint32_t value = row[column];
            const int32_t end = std::min(r.Right, x + left);
            for (; x < end; ++x) *out++ = value;
            ++column;
            left = k;
        }
    }
}

void PictureScaler::DrawSmooth(const PictureFit& fit, const uint32_t* picture, int32_t picturePitch, uint32_t* client,
                               int32_t clientPitch, const TRect& r) {
#if defined(__SSE2__)
    const TRect target = fit.Target();
    const int32_t first = r.Left - target.Left;
    const int32_t count = r.Width();
    // The eight spare channels cover vector loads past the last column.
    for (auto& across : across_) across.resize(static_cast<size_t>(count) * 4 + 8);
    // Both slots are forgotten on each call, since the area's columns can differ from the last
    // call.
    acrossRow_[0] = acrossRow_[1] = -1;
    const __m128i zero = _mm_setzero_si128();

    // One picture row filtered across the area's columns into 16-bit channels, two columns a step:
    // each column's two picture pixels weighted, then the two taps added.
    const auto filterAcross = [&](int32_t sourceRow, uint16_t* into) {
        const uint32_t* row = picture + static_cast<size_t>(sourceRow) * picturePitch;
        const int32_t* sources = columnSource_.data() + first;
        const auto* taps = reinterpret_cast<const __m128i*>(columnTaps_.data()) + first;
        int32_t i = 0;
        for (; i + 2 <= count; i += 2) {
            // Each 8-byte load is a source pixel and its right neighbour; SmoothTap keeps the
            // source at most width-2, so the neighbour is inside the row.
            const __m128i pairs =
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + sources[i])),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + sources[i + 1])));
            const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(pairs, zero), _mm_loadu_si128(taps + i));
            const __m128i b = _mm_mullo_epi16(_mm_unpackhi_epi8(pairs, zero), _mm_loadu_si128(taps + i + 1));
            // The low halves hold the first-pixel products of both columns and the high halves the
            // second, so one add gives both columns' sums before the shift.
            const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(into + static_cast<size_t>(i) * 4), _mm_srli_epi16(sum, 8));
        }
        for (; i < count; ++i) {
            const __m128i products = _mm_mullo_epi16(
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + sources[i])), zero),
                _mm_loadu_si128(taps + i));
            // For a single column, the second pixel's products are shifted down onto the first's.
            const __m128i sum = _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(into + static_cast<size_t>(i) * 4), sum);
        }
    };
    // The filtered row of a picture row, kept while consecutive target rows need it.
    const auto acrossOf = [&](int32_t sourceRow) -> const uint16_t* {
        for (int slot = 0; slot < 2; ++slot)
            if (acrossRow_[slot] == sourceRow) return across_[slot].data();
        // The slot of the row furthest behind: the target rows go down the picture.
        const int slot = acrossRow_[0] < acrossRow_[1] ? 0 : 1;
        filterAcross(sourceRow, across_[slot].data());
        acrossRow_[slot] = sourceRow;
        return across_[slot].data();
    };

    // CPU support is tested once, at the first smooth draw.
    static const bool haveAvx2 = __builtin_cpu_supports("avx2");
    for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const int32_t d = y - target.Top;
        const int32_t y0 = rowSource_[d];
        const uint16_t wy = rowWeight_[d];
        const uint16_t* a = acrossOf(y0);
        const uint16_t* b = acrossOf(y0 + 1);
        auto* out = reinterpret_cast<uint8_t*>(client + static_cast<size_t>(y) * clientPitch + r.Left);
        const __m128i w1 = _mm_set1_epi16(static_cast<int16_t>(wy));
        const __m128i w0 = _mm_set1_epi16(static_cast<int16_t>(256 - wy));
        const auto down = [&](int32_t i) {
            const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + static_cast<size_t>(i) * 4));
            const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + static_cast<size_t>(i) * 4));
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, w0), _mm_mullo_epi16(bottom, w1)), 8);
        };
        // AVX2 takes multiples of eight, SSE2 then four at a time, and the last one to three go
        // one by one through memcpy, so nothing is written past the area.
        int32_t i = haveAvx2 ? BlendRowsAvx2(a, b, wy, out, count) : 0;
        for (; i + 4 <= count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<size_t>(i) * 4),
                             _mm_packus_epi16(down(i), down(i + 2)));
        for (; i < count; ++i) {
            const __m128i one = _mm_packus_epi16(down(i), zero);
            // The low four bytes are the one packed pixel.
            const auto value = static_cast<uint32_t>(_mm_cvtsi128_si32(one));
            std::memcpy(out + static_cast<size_t>(i) * 4, &value, 4);
        }
    }
#else
    DrawPictureReference(fit, picture, picturePitch, client, clientPitch, r);
#endif
}

std::vector<uint32_t> ScaleImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t toWidth,
                                 int32_t toHeight) {
    // Pixels outside the target, the bars, stay zero; the picture's pitch is its width and the
    // output's is toWidth.
    std::vector<uint32_t> scaled(static_cast<size_t>(std::max(toWidth, 0)) * std::max(toHeight, 0), 0);
    const PictureFit fit(width, height, toWidth, toHeight);
    PictureScaler scaler;
    scaler.Draw(fit, pixels, width, scaled.data(), toWidth, TRect{0, 0, toWidth, toHeight});
    return scaled;
}

}  // namespace morvek::platform
