// Rectangle and region arithmetic. A region stays a list of disjoint rectangles: uniting adds only the parts of a
// rectangle that are not covered yet, and subtracting splits each rectangle into at most four pieces.
#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

// Works on half-open rectangles and on regions built from them. This emptiness test underlies the
// rest: IntersectRect reports no overlap through it, and Region uses it to keep empty rectangles
// out of its list. appendDifference does the splitting for both uniting and subtracting, and
// equality is in turn built on subtraction. fromOutlines takes another path: outlines become
// edges, edges become spans for each pixel row, and equal neighbouring rows merge into taller
// rectangles.
BOOL IsRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    *r = RECT{left, top, right, bottom};
}

void SetRectEmpty(RECT* r) {
    *r = RECT{};
}

// The result is built in a local first, so out may be one of the inputs. Rectangles that only
// touch, such as 0 to 10 and 10 to 20, have no overlap and leave out zeroed.
BOOL IntersectRect(RECT* out, const RECT& a, const RECT& b) {
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) {
        *out = RECT{};
        return false;
    }
    *out = r;
    return true;
}

// Gives the bounding box, which may cover pixels in neither input. An empty input is ignored, so a
// zeroed rectangle doesn't stretch the box to the origin; Region::bounds starts from one and
// relies on this.
BOOL UnionRect(RECT* out, const RECT& a, const RECT& b) {
    if (IsRectEmpty(a)) {
        *out = IsRectEmpty(b) ? RECT{} : b;
    } else if (IsRectEmpty(b)) {
        *out = a;
    } else {
        *out = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
    }
    return !IsRectEmpty(*out);
}

void OffsetRect(RECT* r, int dx, int dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

// Negative amounts shrink and may turn the rectangle inside out: a width of 4 with dx -3 becomes
// -2, which IsRectEmpty counts as empty.
void InflateRect(RECT* r, int dx, int dy) {
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}

BOOL PtInRect(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

BOOL EqualRect(const RECT& a, const RECT& b) {
    return a == b;
}

namespace {

// Appends the parts of r outside cut: a band above, a band below, and the pieces left and right between them.
void appendDifference(std::vector<RECT>& out, const RECT& r, const RECT& cut) {
    RECT common;
    if (!IntersectRect(&common, r, cut)) {
        out.push_back(r);
        return;
    }
    // The bands take the full width and the side pieces only the common rows, so no two pieces
    // overlap. Cutting (3, 3, 6, 6) from (0, 0, 10, 10) gives (0, 0, 10, 3), (0, 6, 10, 10), (0,
    // 3, 3, 6) and (6, 3, 10, 6).
    if (r.top < common.top) out.push_back({r.left, r.top, r.right, common.top});
    if (common.bottom < r.bottom) out.push_back({r.left, common.bottom, r.right, r.bottom});
    if (r.left < common.left) out.push_back({r.left, common.top, common.left, common.bottom});
    if (common.right < r.right) out.push_back({common.right, common.top, r.right, common.bottom});
}

}  // namespace

// Overlaps are not checked for. Empty rectangles must go because empty() only looks at the length
// of the list.
Region Region::fromDisjoint(std::vector<RECT> rects) {
    Region r;
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const RECT& x) { return IsRectEmpty(x); }), rects.end());
    r.rects_ = std::move(rects);
    return r;
}

namespace {

// The ends are ordered so that y0 < y1, with the original sense kept in direction; rowSpans
// divides by y1 - y0.
struct Edge {
    double x0, y0, x1, y1;
    int direction;  // +1 downwards, -1 upwards
};

std::vector<Edge> edgesOf(std::span<const POINT> points, std::span<const int> counts) {
    std::vector<Edge> edges;
    auto addOutline = [&](std::span<const POINT> outline) {
        for (std::size_t i = 0; i < outline.size(); ++i) {
            // The modulo closes the outline by joining its last point to the first.
            const POINT a = outline[i], b = outline[(i + 1) % outline.size()];
            // A horizontal edge never crosses a row's centre line and would make the slope
            // division one by zero.
            if (a.y == b.y) continue;
            edges.push_back(a.y < b.y ? Edge{double(a.x), double(a.y), double(b.x), double(b.y), 1}
                                      : Edge{double(b.x), double(b.y), double(a.x), double(a.y), -1});
        }
    };
    if (counts.empty()) {
        addOutline(points);
        return edges;
    }
    std::size_t at = 0;
    for (int n : counts) {
        // A count that is not positive or runs past the points ends the list, keeping the outlines
        // before it. With 10 points, counts of 4 and 8 use only the first four.
        if (n <= 0 || static_cast<std::size_t>(n) > points.size() - at) break;
        addOutline(points.subspan(at, n));
        at += n;
    }
    return edges;
}

// The spans of one pixel row, sampled at its centre line.
void rowSpans(const std::vector<const Edge*>& active, double y, bool winding, std::vector<std::pair<int, int>>& out) {
    std::vector<std::pair<double, int>> crossings;
    for (const Edge* e : active) {
        if (y < e->y0 || y >= e->y1) continue;
        crossings.emplace_back(e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->direction);
    }
    std::sort(crossings.begin(), crossings.end());
    out.clear();
    int count = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        // The count after crossing i describes the gap up to crossing i + 1. For crossings 0, 3,
        // 7, 10 with directions 1, 1, -1, -1, winding counts 1, 2, 1 and fills 0 to 10; odd
        // crossings fill only 0 to 3 and 7 to 10.
        count += winding ? crossings[i].second : 1;
        const bool inside = winding ? count != 0 : (count % 2) != 0;
        if (!inside) continue;
        // Pixels whose centre x + 0.5 lies in [from, to).
        const int from = static_cast<int>(std::ceil(crossings[i].first - 0.5));
        // Crossings at 0.6 and 3.4 give 1 and 3, so pixels 1 and 2 are taken, with their centres
        // at 1.5 and 2.5.
        const int to = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
        if (from >= to) continue;
        // Spans that touch are joined, so the same coverage gives the same list and can match the
        // row above.
        if (!out.empty() && out.back().second >= from) {
            out.back().second = std::max(out.back().second, to);
        } else {
            out.emplace_back(from, to);
        }
    }
}

}  // namespace

Region Region::fromOutlines(std::span<const POINT> points, std::span<const int> counts, bool winding,
                            PixelRows within) {
    std::vector<Edge> edges = edgesOf(points, counts);
    if (edges.empty()) return Region();
    // Ordered by upper end, edges can enter the active list through one advancing index. The
    // active list points into this vector, so it must not change after this.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    constexpr int kLimit = 1 << 24;  // rows beyond any device
    int top = kLimit, bottom = -kLimit;
    for (const Edge& e : edges) {
        top = std::min(top, static_cast<int>(std::floor(e.y0)));
        bottom = std::max(bottom, static_cast<int>(std::ceil(e.y1)));
    }
    top = std::max({top, -kLimit, within.top});
    bottom = std::min({bottom, kLimit, within.bottom});
    // Rows with the same spans as the row above extend its rectangles downwards.
    std::vector<RECT> rects;
    std::vector<std::pair<int, int>> spans, previous;
    std::vector<std::size_t> open;  // rects of the previous row
    std::vector<const Edge*> active;
    std::size_t next = 0;
    for (int y = top; y < bottom; ++y) {
        const double centre = y + 0.5;
        while (next < edges.size() && edges[next].y0 <= centre) active.push_back(&edges[next++]);
        // Edges that end above the first row wanted are also dropped here, right after being
        // added.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= centre; }),
                     active.end());
        rowSpans(active, centre, winding, spans);
        // An outline of a plain rectangle thus ends as one rectangle, not one per row. An empty
        // row doesn't continue: it clears open and previous, so the same spans below a gap start
        // new rectangles.
        if (spans == previous && !spans.empty()) {
            for (std::size_t k : open) rects[k].bottom = y + 1;
            continue;
        }
        open.clear();
        for (const auto& [from, to] : spans) {
            open.push_back(rects.size());
            rects.push_back(RECT{from, y, to, y + 1});
        }
        previous = spans;
    }
    return fromDisjoint(std::move(rects));
}

RECT Region::bounds() const {
    RECT b{};
    for (const RECT& r : rects_) UnionRect(&b, b, r);
    return b;
}

bool Region::contains(POINT p) const {
    return std::any_of(rects_.begin(), rects_.end(), [p](const RECT& r) { return PtInRect(r, p); });
}

bool Region::intersects(const RECT& other) const {
    RECT scratch;
    return std::any_of(rects_.begin(), rects_.end(), [&](const RECT& r) { return IntersectRect(&scratch, r, other); });
}

// pieces holds what is still uncovered and is cut by each existing rectangle in turn. Adding (5,
// 0, 15, 10) to (0, 0, 10, 10) appends only (10, 0, 15, 10); if nothing is left, the region is
// unchanged.
void Region::unite(const RECT& r) {
    if (IsRectEmpty(r)) return;
    std::vector<RECT> pieces{r};
    for (const RECT& have : rects_) {
        std::vector<RECT> rest;
        for (const RECT& piece : pieces) appendDifference(rest, piece, have);
        pieces.swap(rest);
        if (pieces.empty()) return;
    }
    rects_.insert(rects_.end(), pieces.begin(), pieces.end());
}

void Region::unite(const Region& other) {
    for (const RECT& r : other.rects_) unite(r);
}

void Region::subtract(const RECT& cut) {
    if (IsRectEmpty(cut)) return;
    std::vector<RECT> rest;
    for (const RECT& r : rects_) appendDifference(rest, r, cut);
    rects_.swap(rest);
}

void Region::subtract(const Region& other) {
    for (const RECT& r : other.rects_) subtract(r);
}

void Region::intersect(const RECT& clip) {
    std::vector<RECT> kept;
    for (const RECT& r : rects_) {
        RECT common;
        if (IntersectRect(&common, r, clip)) kept.push_back(common);
    }
    rects_.swap(kept);
}

// Both lists are disjoint, so the overlaps of their pairs are too and need no further splitting.
void Region::intersect(const Region& other) {
    std::vector<RECT> kept;
    for (const RECT& a : rects_) {
        for (const RECT& b : other.rects_) {
            RECT common;
            if (IntersectRect(&common, a, b)) kept.push_back(common);
        }
    }
    rects_.swap(kept);
}

void Region::offset(int dx, int dy) {
    for (RECT& r : rects_) OffsetRect(&r, dx, dy);
}

// Compares covered pixels, not lists, so one rectangle equals its two halves. Both differences are
// needed, as a region inside a larger one leaves nothing in one direction.
bool operator==(const Region& a, const Region& b) {
    Region onlyA = a;
    onlyA.subtract(b);
    Region onlyB = b;
    onlyB.subtract(a);
    return onlyA.empty() && onlyB.empty();
}

}  // namespace vistrel
