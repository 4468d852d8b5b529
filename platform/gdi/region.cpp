// Rectangle and region arithmetic. A region stays a list of disjoint rectangles: uniting adds only the parts of a
// rectangle that are not covered yet, and subtracting splits each rectangle into at most four pieces.
#include "platform/gdi/region.h"

#include <algorithm>

namespace vistrel {

BOOL IsRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    *r = RECT{left, top, right, bottom};
}

void SetRectEmpty(RECT* r) {
    *r = RECT{};
}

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
    if (r.top < common.top) out.push_back({r.left, r.top, r.right, common.top});
    if (common.bottom < r.bottom) out.push_back({r.left, common.bottom, r.right, r.bottom});
    if (r.left < common.left) out.push_back({r.left, common.top, common.left, common.bottom});
    if (common.right < r.right) out.push_back({common.right, common.top, r.right, common.bottom});
}

}  // namespace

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

bool operator==(const Region& a, const Region& b) {
    Region onlyA = a;
    onlyA.subtract(b);
    Region onlyB = b;
    onlyB.subtract(a);
    return onlyA.empty() && onlyB.empty();
}

}  // namespace vistrel
