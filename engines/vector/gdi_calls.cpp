// Arcs and rounded shapes drawn as the point lists of the engine's own geometry, counter-clockwise as seen
// whatever the signs of the mapping's extents.
#include "engines/vector/gdi_calls.h"

#include <vector>

#include "engines/vector/geometry.h"

namespace vistrel::vec::gdi {
namespace {

// The axis signs of the context's mapping: counter-clockwise as seen is counter-clockwise on the device.
Signs deviceSigns(HDC dc) {
    const POINT window = MAKEPOINT(GetWindowExt(dc)), viewport = MAKEPOINT(GetViewportExt(dc));
    const auto sign = [](int w, int v) { return (w < 0) != (v < 0) ? -1 : 1; };
    return Signs{sign(window.x, viewport.x), sign(window.y, viewport.y)};
}

BOOL arcShape(HDC dc, ArcKind kind, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    const Signs s = deviceSigns(dc);
    // The box as the signs see it: its left on the left as seen, its top on top.
    const auto order = [](int a, int b, int sign) {
        return sign > 0 ? std::pair{std::min(a, b), std::max(a, b)} : std::pair{std::max(a, b), std::min(a, b)};
    };
    const auto [l, r] = order(left, right, s.x);
    const auto [t, b] = order(top, bottom, s.y);
    std::vector<POINT> points;
    const bool closed = arcToPoints(ArcParams{RECT{l, t, r, b}, POINT{x1, y1}, POINT{x2, y2}}, kind, 0, s, points);
    if (points.empty()) return 0;
    const int n = static_cast<int>(points.size());
    return closed ? Polygon(dc, points.data(), n) : Polyline(dc, points.data(), n);
}

}  // namespace

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    return arcShape(dc, ArcKind::Arc, left, top, right, bottom, x1, y1, x2, y2);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    return arcShape(dc, ArcKind::Chord, left, top, right, bottom, x1, y1, x2, y2);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    return arcShape(dc, ArcKind::Pie, left, top, right, bottom, x1, y1, x2, y2);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    std::vector<POINT> chain, points;
    roundRectToBezier(RECT{left, top, right, bottom}, cornerWidth, cornerHeight, chain);
    flattenBezierChain(chain, points);
    return Polygon(dc, points.data(), static_cast<int>(points.size()));
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
    BOOL drawn = 1;
    for (int k = 0; k < polygons; ++k) {
        if (counts[k] > 0) drawn = Polygon(dc, points, counts[k]) && drawn;
        points += counts[k] > 0 ? counts[k] : 0;
    }
    return drawn;
}

int SetPolyFillMode(HDC, int mode) {
    return mode == WINDING ? ALTERNATE : WINDING;
}

HRGN CreatePolygonRgn(const POINT*, int, int) {
    return HRGN{};
}

HRGN CreatePolyPolygonRgn(const POINT*, const int*, int, int) {
    return HRGN{};
}

BOOL FloodFill(HDC, int, int, COLORREF) {
    return 0;
}

BOOL PlayMetaFileBits(HDC, std::span<const BYTE>) {
    return 0;
}

}  // namespace vistrel::vec::gdi
