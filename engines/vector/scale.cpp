// The extents of the size modes.
#include "engines/vector/scale.h"

#include <algorithm>
#include <cstdlib>

namespace vistrel::vec {

// Works out extents as whole-number ratios in 64 bits, so that a product of two ints cannot
// overflow before its division. What baseExtents, metafilePictureExtents and zoomOntoSelection
// compute passes through cutExtents last; 40000 by 20000 comes out as 32767 by 16383. Division
// truncates, so a very thin side can reach 0, which ScaleState::empty() takes as nothing to show.
// No state is kept between calls.
POINT cutExtents(long long x, long long y) {
    const long long larger = std::max(std::llabs(x), std::llabs(y));
    if (larger > 32766) {
        x = x * 32767 / larger;
        y = y * 32767 / larger;
    }
    return POINT{static_cast<int>(x), static_cast<int>(y)};
}

POINT baseExtents(const ScaleInput& in) {
    const long long w = in.width, h = in.height, cw = in.clientWidth, ch = in.clientHeight;
    if (w <= 0 || h <= 0) return POINT{};
    switch (in.sizeMode) {
        case 3:
            // Cross-multiplying compares the two shapes without rounding. A 1000 x 500 drawing in
            // a 400 x 400 client fails the test, so the width limits it: 400 x 200.
            if (w * ch <= h * cw) return cutExtents(w * ch / h, ch);
            return cutExtents(cw, h * cw / w);
        case 4:
            return cutExtents(cw, h * cw / w);
        case 5:
            return cutExtents(w * ch / h, ch);
        case 6:
            return cutExtents(cw, ch);
        default: {
            // No usable units per inch: one unit to a screen pixel.
            const long long ux = in.unitsX > 0 ? in.unitsX : in.pixelsPerInchX;
            const long long uy = in.unitsY > 0 ? in.unitsY : in.pixelsPerInchY;
            return cutExtents(w * in.pixelsPerInchX / ux, h * in.pixelsPerInchY / uy);
        }
    }
}

POINT metafilePictureExtents(int width, int height, int unitsX, int unitsY) {
    if (unitsX <= 0 || unitsY <= 0) return POINT{};
    return cutExtents(static_cast<long long>(width) * 2540 / unitsX, static_cast<long long>(height) * 2540 / unitsY);
}

POINT zoomOntoSelection(POINT v, int sw, int sh, int cw, int ch) {
    if (sw <= 0 || sh <= 0) return v;
    // The tighter side of the selection decides one factor for both extents, which keeps the
    // proportions: 100 x 50 in a 400 x 400 client multiplies them by 4.
    if (static_cast<long long>(sw) * ch <= static_cast<long long>(sh) * cw)
        return cutExtents(static_cast<long long>(ch) * v.x / sh, static_cast<long long>(ch) * v.y / sh);
    return cutExtents(static_cast<long long>(cw) * v.x / sw, static_cast<long long>(cw) * v.y / sw);
}

}  // namespace vistrel::vec
