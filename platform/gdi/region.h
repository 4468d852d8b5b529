// Regions: sets of pixels held as disjoint rectangles, for clipping and update areas.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel {

struct POINT {
    int x = 0;
    int y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
};

// Right and bottom are outside the rectangle.
struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const RECT&, const RECT&) = default;
};

VISTREL_EXPORT BOOL IsRectEmpty(const RECT& r);
VISTREL_EXPORT void SetRect(RECT* r, int left, int top, int right, int bottom);
VISTREL_EXPORT void SetRectEmpty(RECT* r);
VISTREL_EXPORT BOOL IntersectRect(RECT* out, const RECT& a, const RECT& b);
VISTREL_EXPORT BOOL UnionRect(RECT* out, const RECT& a, const RECT& b);
VISTREL_EXPORT void OffsetRect(RECT* r, int dx, int dy);
VISTREL_EXPORT void InflateRect(RECT* r, int dx, int dy);
VISTREL_EXPORT BOOL PtInRect(const RECT& r, POINT p);
VISTREL_EXPORT BOOL EqualRect(const RECT& a, const RECT& b);

// A band of pixel rows, from top up to bottom.
struct PixelRows {
    int top = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::max();
};

// A region as disjoint, non-empty rectangles. Every operation keeps them disjoint, so that painting each
// rectangle once touches each pixel once (which an inversion relies on).
class VISTREL_EXPORT Region {
public:
    Region() = default;
    explicit Region(const RECT& r) { unite(r); }
    // A region of rectangles that the caller knows to be disjoint (empty ones are dropped).
    static Region fromDisjoint(std::vector<RECT> rects);
    // The pixels whose centres lie inside the outlines (counts gives the points of each; empty: one outline),
    // by odd crossings or, with winding set, by a nonzero winding number: the pixels a polygon fill covers.
    // Only the rows within `within` are taken, so that an outline far larger than the device costs its rows.
    static Region fromOutlines(std::span<const POINT> points, std::span<const int> counts, bool winding,
                               PixelRows within = {});

    bool empty() const { return rects_.empty(); }
    std::span<const RECT> rects() const { return rects_; }
    RECT bounds() const;
    bool contains(POINT p) const;
    bool intersects(const RECT& r) const;

    void clear() { rects_.clear(); }
    void unite(const RECT& r);
    void unite(const Region& other);
    void subtract(const RECT& r);
    void subtract(const Region& other);
    void intersect(const RECT& r);
    void intersect(const Region& other);
    void offset(int dx, int dy);
    friend bool operator==(const Region& a, const Region& b);

private:
    std::vector<RECT> rects_;
};

}  // namespace vistrel
