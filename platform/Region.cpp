/*
 * Keeps a region in banded form by rebuilding it after every change: each add or clip gathers the
 * rectangles and hands them to Normalise. Normalise cuts the plane into horizontal bands at every
 * distinct Top and Bottom and merges the spans that cover each band. It then joins a band to the
 * one above when their spans match.
 */
#include "platform/Region.h"

#include <algorithm>

namespace morvek::platform {
namespace {

struct Span {
    int32_t Left;
    int32_t Right;
    bool operator==(const Span&) const = default;
};

}  // namespace

TRect Region::Bounds() const {
    if (rects_.empty()) return TRect{};
    TRect bounds = rects_.front();
    // Starting from the first rectangle rather than the zero rectangle keeps a region away from
    // the origin from stretching to (0, 0).
    for (const TRect& rect : rects_) bounds = bounds.United(rect);
    return bounds;
}

void Region::AddRect(const TRect& rect) {
    if (rect.IsEmpty()) return;
    std::vector<TRect> all = rects_;
    all.push_back(rect);
    Normalise(std::move(all));
}

void Region::AddRects(const std::vector<TRect>& rects) {
    // A list of only empty rectangles, or no rectangles at all, changes nothing and skips the
    // rebuild.
    if (std::all_of(rects.begin(), rects.end(), [](const TRect& rect) { return rect.IsEmpty(); })) return;
    std::vector<TRect> all = rects_;
    all.insert(all.end(), rects.begin(), rects.end());
    Normalise(std::move(all));
}

void Region::AddRegion(const Region& other) {
    if (other.IsEmpty()) return;
    std::vector<TRect> all = rects_;
    all.insert(all.end(), other.rects_.begin(), other.rects_.end());
    Normalise(std::move(all));
}

void Region::Intersect(const TRect& clip) {
    std::vector<TRect> kept;
    for (const TRect& rect : rects_)
        if (const TRect part = rect.Intersected(clip); !part.IsEmpty()) kept.push_back(part);
    Normalise(std::move(kept));
}

bool Region::Contains(int32_t x, int32_t y) const {
    return std::any_of(rects_.begin(), rects_.end(), [x, y](const TRect& rect) { return rect.Contains({x, y}); });
}

void Region::Normalise(std::vector<TRect> rects) {
    std::erase_if(rects, [](const TRect& rect) { return rect.IsEmpty(); });
    std::vector<int32_t> edges;
    for (const TRect& rect : rects) {
        edges.push_back(rect.Top);
        edges.push_back(rect.Bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<TRect> result;
    std::vector<Span> previousSpans;
    size_t previousStart = 0;  // first rectangle of the band before, in result
    int32_t previousBottom = 0;
    // For (0,0,10,10) and (5,5,15,15) the edges are 0, 5, 10 and 15. Band [0,5) has span 0–10.
    // Band [5,10) has spans 0–10 and 5–15, which merge to 0–15. Band [10,15) has span 5–15. That
    // gives three rectangles.
    for (size_t band = 0; band + 1 < edges.size(); ++band) {
        const int32_t top = edges[band];
        const int32_t bottom = edges[band + 1];
        std::vector<Span> spans;
        for (const TRect& rect : rects)
            if (rect.Top <= top && rect.Bottom >= bottom) spans.push_back(Span{rect.Left, rect.Right});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.Left < b.Left; });
        std::vector<Span> merged;
        for (const Span& span : spans) {
            // Spans that overlap or just touch (a Left equal to the last Right) become one, so the
            // rectangles of a band never touch.
            if (!merged.empty() && span.Left <= merged.back().Right)
                merged.back().Right = std::max(merged.back().Right, span.Right);
            else
                merged.push_back(span);
        }
        if (merged.empty()) {
            previousSpans.clear();
            continue;
        }
        // A band with no spans clears previousSpans, so equal spans on both sides of a gap start a
        // new band instead of joining across it.
        if (!previousSpans.empty() && previousBottom == top && merged == previousSpans) {
            // The same spans right below: the band grows instead of starting a new one.
            for (size_t i = previousStart; i < result.size(); ++i) result[i].Bottom = bottom;
        } else {
            previousStart = result.size();
            for (const Span& span : merged) result.push_back(TRect{span.Left, top, span.Right, bottom});
            previousSpans = std::move(merged);
        }
        previousBottom = bottom;
    }
    rects_ = std::move(result);
}

}  // namespace morvek::platform
