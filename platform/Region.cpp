#include "platform/Region.h"

#include <algorithm>

namespace morvek::platform {
namespace {

bool IsEmptyRect(const TRect& rect) { return rect.Right <= rect.Left || rect.Bottom <= rect.Top; }

struct Span {
    int32_t Left;
    int32_t Right;
    bool operator==(const Span&) const = default;
};

}  // namespace

TRect Region::Bounds() const {
    if (rects_.empty()) return TRect{};
    TRect bounds = rects_.front();
    for (const TRect& rect : rects_) {
        bounds.Left = std::min(bounds.Left, rect.Left);
        bounds.Top = std::min(bounds.Top, rect.Top);
        bounds.Right = std::max(bounds.Right, rect.Right);
        bounds.Bottom = std::max(bounds.Bottom, rect.Bottom);
    }
    return bounds;
}

void Region::AddRect(const TRect& rect) {
    if (IsEmptyRect(rect)) return;
    std::vector<TRect> all = rects_;
    all.push_back(rect);
    Normalise(std::move(all));
}

void Region::AddRects(const std::vector<TRect>& rects) {
    if (std::all_of(rects.begin(), rects.end(), IsEmptyRect)) return;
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
    for (TRect rect : rects_) {
        rect.Left = std::max(rect.Left, clip.Left);
        rect.Top = std::max(rect.Top, clip.Top);
        rect.Right = std::min(rect.Right, clip.Right);
        rect.Bottom = std::min(rect.Bottom, clip.Bottom);
        if (!IsEmptyRect(rect)) kept.push_back(rect);
    }
    Normalise(std::move(kept));
}

bool Region::Contains(int32_t x, int32_t y) const {
    return std::any_of(rects_.begin(), rects_.end(), [x, y](const TRect& rect) {
        return x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
    });
}

void Region::Normalise(std::vector<TRect> rects) {
    std::erase_if(rects, IsEmptyRect);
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
    for (size_t band = 0; band + 1 < edges.size(); ++band) {
        const int32_t top = edges[band];
        const int32_t bottom = edges[band + 1];
        std::vector<Span> spans;
        for (const TRect& rect : rects)
            if (rect.Top <= top && rect.Bottom >= bottom) spans.push_back(Span{rect.Left, rect.Right});
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.Left < b.Left; });
        std::vector<Span> merged;
        for (const Span& span : spans) {
            if (!merged.empty() && span.Left <= merged.back().Right)
                merged.back().Right = std::max(merged.back().Right, span.Right);
            else
                merged.push_back(span);
        }
        if (merged.empty()) {
            previousSpans.clear();
            continue;
        }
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
