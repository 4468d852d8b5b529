// Whole-degree trigonometry and the point lists of curves. Products are taken in 64 bits where coordinates of
// a full 16-bit drawing can meet; the results are what 16-bit drawing units hold.
#include "engines/vector/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vistrel::vec {
namespace {

// cos(k degrees) x 10000 for k = 0..90. Entries 18, 19, 43, 49 and 82 are one off the rounded value, as the
// drawings were always drawn with them.
constexpr int kCosine[91] = {
    10000, 9998, 9994, 9986, 9976, 9962, 9945, 9925, 9903, 9877, 9848, 9816, 9781, 9744, 9703, 9659, 9613, 9563, 9510,
    9456,  9397, 9336, 9272, 9205, 9135, 9063, 8988, 8910, 8829, 8746, 8660, 8572, 8480, 8387, 8290, 8192, 8090, 7986,
    7880,  7771, 7660, 7547, 7431, 7313, 7193, 7071, 6947, 6820, 6691, 6560, 6428, 6293, 6157, 6018, 5878, 5736, 5592,
    5446,  5299, 5150, 5000, 4848, 4695, 4540, 4384, 4226, 4067, 3907, 3746, 3584, 3420, 3256, 3090, 2924, 2756, 2588,
    2419,  2250, 2079, 1908, 1736, 1564, 1391, 1219, 1045, 872,  698,  523,  349,  175,  0,
};

// Drops the tenths by truncating toward zero, then wraps into 0 to 359: 3605 gives 0, -5 gives 0
// and -15 gives 359.
int wholeDegrees(int angle) {
    int d = (angle / 10) % 360;
    return d < 0 ? d + 360 : d;
}

// Wraps into 0 to 3599 but keeps the tenths: 3600 gives 0 and -100 gives 3500.
int tenths(int angle) {
    int a = angle % 3600;
    return a < 0 ? a + 3600 : a;
}

// The floor of the square root, 0 for zero and negative input. The double result can be off by one
// for large values, so the two loops move it until r * r <= v < (r + 1) * (r + 1).
std::int64_t isqrt(std::int64_t v) {
    if (v <= 0) return 0;
    std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

POINT centreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The point at distance length and angle from centre.
POINT polar(POINT centre, int length, int angle, Signs s) {
    // With both signs +1, y grows downward, so the sine is subtracted: length 100 at angle 900
    // lands 100 above the centre. The product is taken in int, which limits length to about
    // 214000.
    return POINT{centre.x + length * cosTenths(angle) / 10000 * s.x,
                 centre.y - length * sinTenths(angle) / 10000 * s.y};
}

// A zero rotation returns p itself, because going through a whole-degree angle and back would move
// it by rounding. The centre has no direction and stays put.
POINT rotateAbout(POINT centre, POINT p, int rotation, Signs s) {
    if (rotation == 0 || p == centre) return p;
    return polar(centre, vectorLength(centre, p, s), vectorAngle(centre, p, s) + rotation, s);
}

bool fitsShort(std::int64_t v) {
    return v >= std::numeric_limits<SHORT>::min() && v <= std::numeric_limits<SHORT>::max();
}

}  // namespace

// Folds the angle into the table's 0 to 90 degrees: 1200 is 120 degrees and gives -kCosine[60],
// which is -5000.
int cosTenths(int angle) {
    const int d = wholeDegrees(angle);
    if (d <= 90) return kCosine[d];
    if (d <= 180) return -kCosine[180 - d];
    if (d <= 270) return -kCosine[d - 180];
    return kCosine[360 - d];
}

// Reads the cosine table from its other end, sin(d) being cos(90 - d): 300 gives kCosine[60],
// 5000.
int sinTenths(int angle) {
    const int d = wholeDegrees(angle);
    if (d <= 90) return kCosine[90 - d];
    if (d <= 180) return kCosine[d - 90];
    if (d <= 270) return -kCosine[270 - d];
    return -kCosine[d - 270];
}

// Finds the acute angle to the x axis first and then places it in its quadrant by the signs of dx
// and dy. The tangents are compared by cross-multiplying, so a vertical vector needs no division.
// The angle is rounded up: 100 across and 1 up already gives 10, one whole degree. Two equal
// points give 0.
int vectorAngle(POINT from, POINT to, Signs s) {
    const std::int64_t dx = std::int64_t{to.x - from.x} * s.x;
    const std::int64_t dy = std::int64_t{from.y - to.y} * s.y;
    int k = 0;
    // The smallest whole degree whose tangent reaches |dy| / |dx|.
    while (k < 90 && std::llabs(dx) * kCosine[90 - k] < std::llabs(dy) * kCosine[k]) ++k;
    const int a = 10 * k;
    if (dx >= 0 && dy >= 0) return a;
    if (dx < 0 && dy >= 0) return 1800 - a;
    if (dx < 0) return 1800 + a;
    return a == 0 ? 0 : 3600 - a;
}

// Divides the difference along the dominant axis by the sine or cosine of the rounded angle, which
// keeps the divisor far from 0. The result is therefore approximate: 30 across and 40 up has angle
// 540, and 400000 / 8090 gives 49, not 50.
int vectorLength(POINT from, POINT to, Signs s) {
    const int a = vectorAngle(from, to, s);
    const bool steep = (a > 450 && a < 1350) || (a > 2250 && a < 3150);
    const std::int64_t difference = steep ? to.y - from.y : to.x - from.x;
    const int divisor = steep ? sinTenths(a) : cosTenths(a);
    if (divisor == 0) return static_cast<int>(std::llabs(difference));
    return static_cast<int>(std::llabs(difference * 10000 / divisor));
}

POINT ellipsePoint(const RECT& box, int angle) {
    const POINT c = centreOf(box);
    return POINT{c.x + (box.right - c.x) * cosTenths(angle) / 10000,
                 c.y - (box.bottom - c.y) * sinTenths(angle) / 10000};
}

std::optional<ThreePointArc> threePointArc(POINT p1, POINT p2, POINT p3, Signs s) {
    using I = std::int64_t;
    // Four times the signed area of the triangle, so 0 also covers points that coincide. The same
    // value divides the centre's coordinates below.
    const I d = 2 * (I{p1.x} * (p2.y - p3.y) + I{p2.x} * (p3.y - p1.y) + I{p3.x} * (p1.y - p2.y));
    if (d == 0) return std::nullopt;
    const I q1 = I{p1.x} * p1.x + I{p1.y} * p1.y;
    const I q2 = I{p2.x} * p2.x + I{p2.y} * p2.y;
    const I q3 = I{p3.x} * p3.x + I{p3.y} * p3.y;
    const I cx = (q1 * (p2.y - p3.y) + q2 * (p3.y - p1.y) + q3 * (p1.y - p2.y)) / d;
    const I cy = (q1 * (p3.x - p2.x) + q2 * (p1.x - p3.x) + q3 * (p2.x - p1.x)) / d;
    const I r = isqrt((p1.x - cx) * (p1.x - cx) + (p1.y - cy) * (p1.y - cy));
    ThreePointArc out;
    // Points that are almost in line give a huge circle. The test is made in 64 bits, before
    // anything is narrowed to int, and a circle that fails it is returned without its arc filled
    // in.
    out.fits = fitsShort(cx - r) && fitsShort(cx + r) && fitsShort(cy - r) && fitsShort(cy + r);
    if (!out.fits) return out;
    const POINT c{static_cast<int>(cx), static_cast<int>(cy)};
    const int radius = static_cast<int>(r);
    // Multiplying by the signs keeps left and top the sides as seen: with x pointing left, the
    // left bound is the larger number.
    out.arc.bounds = RECT{c.x - radius * s.x, c.y - radius * s.y, c.x + radius * s.x, c.y + radius * s.y};
    out.arc.start = p1;
    out.arc.end = p3;
    const int a1 = vectorAngle(c, p1, s);
    // Both angles are counted counter-clockwise from the first point. If the second point comes
    // later than the third, the arc must run the other way: with points at 0, 2700 and 900, middle
    // is 2700, last is 900, and the arc is clockwise.
    const int middle = tenths(vectorAngle(c, p2, s) - a1);
    const int last = tenths(vectorAngle(c, p3, s) - a1);
    out.clockwise = middle > last;
    return out;
}

// A negative sweep moves the end point but does not exchange start and end, so the direction stays
// for the caller to handle: a start at 300 with sweep -600 ends at 3300.
ArcParams arcAroundCentre(POINT centre, POINT start, int sweep, Signs s) {
    const int radius = vectorLength(centre, start, s);
    const int end = tenths(vectorAngle(centre, start, s) + sweep);
    return ArcParams{
        RECT{centre.x - radius * s.x, centre.y - radius * s.y, centre.x + radius * s.x, centre.y + radius * s.y}, start,
        polar(centre, radius, end, s)};
}

// Scales the cosine and sine by separate radii, so on an uneven ellipse the radial does not lie at
// the angle itself: radii 200 and 100 at 450 give a point 141 across and 70 up.
ArcParams pieAround(POINT c, int rx, int ry, int startAngle, int sweep, Signs s) {
    const auto at = [&](int angle) {
        return POINT{c.x + rx * cosTenths(angle) / 10000 * s.x, c.y - ry * sinTenths(angle) / 10000 * s.y};
    };
    return ArcParams{RECT{c.x - rx * s.x, c.y - ry * s.y, c.x + rx * s.x, c.y + ry * s.y}, at(startAngle),
                     at(tenths(startAngle + sweep))};
}

AxisEllipse axisEllipse(POINT c, POINT firstAxis, POINT secondAxis, Signs s) {
    int a = vectorLength(c, firstAxis, s);
    int b = vectorLength(c, secondAxis, s);
    const int rotation = vectorAngle(c, firstAxis, s);
    // When the first axis runs vertically its length belongs to the box's height. After the swap
    // the box already has its right shape, which is why plain() counts 900 and 2700 as unrotated
    // and unrotate leaves the points alone.
    if (rotation == 900 || rotation == 2700) std::swap(a, b);
    return AxisEllipse{RECT{c.x - a * s.x, c.y - b * s.y, c.x + a * s.x, c.y + b * s.y}, rotation};
}

// Turns each point back by the ellipse's rotation at an unchanged distance from the centre, so
// that start and end match the upright box.
void unrotate(const AxisEllipse& e, POINT c, POINT& start, POINT& end, Signs s) {
    if (e.plain()) return;
    for (POINT* p : {&start, &end}) {
        const int d = vectorLength(c, *p, s);
        *p = polar(c, d, tenths(vectorAngle(c, *p, s) - e.rotation), s);
    }
}

void flattenBezier(POINT p0, POINT p1, POINT p2, POINT p3, std::vector<POINT>& out) {
    // Handles that sit on the end points describe a straight line, for which two points are
    // enough. roundRectToBezier writes its straight edges in this form.
    if (p0 == p1 && p2 == p3) {
        out.push_back(p0);
        out.push_back(p3);
        return;
    }
    // Sixteen points at parameter i / 15. The four weights add up to 3375, the divisor, so i = 0
    // and i = 15 give p0 and p3 exactly.
    constexpr std::int64_t m = 15;
    for (std::int64_t i = 0; i <= m; ++i) {
        const std::int64_t a = (m - i) * (m - i) * (m - i), b = 3 * i * (m - i) * (m - i), c = 3 * i * i * (m - i),
                           d = i * i * i;
        out.push_back(POINT{static_cast<int>((a * p0.x + b * p1.x + c * p2.x + d * p3.x) / (m * m * m)),
                            static_cast<int>((a * p0.y + b * p1.y + c * p2.y + d * p3.y) / (m * m * m))});
    }
}

// Neighbouring segments share a point, hence the step of 3: 13 points give segments at 0, 3, 6 and
// 9. Points left over after the last whole segment are ignored, and a shared point is written
// twice.
void flattenBezierChain(const std::vector<POINT>& chain, std::vector<POINT>& out) {
    for (std::size_t k = 0; k + 3 < chain.size(); k += 3)
        flattenBezier(chain[k], chain[k + 1], chain[k + 2], chain[k + 3], out);
}

void splineToBezier(std::vector<POINT>& points) {
    const std::size_t n = points.size();
    if (n < 3) return;
    // Each gap between knots gains two control points, so 4 knots become 10 points, with knot i at
    // index 3 * i.
    std::vector<POINT> out(3 * n - 2);
    for (std::size_t i = 0; i < n; ++i) out[3 * i] = points[i];
    const auto sixth = [](int v) { return v / 6; };
    const POINT p0 = points[0], p1 = points[1], p2 = points[2];
    // The first handle follows the parabola through the first three knots; the last one mirrors
    // this from the other end. For knots at 0, 60 and 120 it lies at 20, a third of the way to the
    // next knot.
    out[1] = POINT{p0.x - sixth(3 * p0.x - 4 * p1.x + p2.x), p0.y - sixth(3 * p0.y - 4 * p1.y + p2.y)};
    const POINT l = points[n - 1], l1 = points[n - 2], l2 = points[n - 3];
    out[3 * (n - 1) - 1] = POINT{l.x - sixth(3 * l.x - 4 * l1.x + l2.x), l.y - sixth(3 * l.y - 4 * l1.y + l2.y)};
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // An inner knot gets handles at equal distances on both sides, a sixth of the way between
        // its neighbours, so the curve passes through without a corner. For 0, 60 and 120 they are
        // 40 and 80.
        const POINT m{sixth(points[i + 1].x - points[i - 1].x), sixth(points[i + 1].y - points[i - 1].y)};
        out[3 * i - 1] = POINT{points[i].x - m.x, points[i].y - m.y};
        out[3 * i + 1] = POINT{points[i].x + m.x, points[i].y + m.y};
    }
    points = std::move(out);
}

void ellipseToBezier(const RECT& r, int rotation, Signs s, std::vector<POINT>& out) {
    const int l = r.left, t = r.top, ri = r.right, b = r.bottom;
    const int cx = (l + ri) / 2, cy = (t + b) / 2;
    // Runs from the top through left, bottom and right back to the top. Each handle lies halfway
    // between an axis end and the box corner, so the curve passes slightly inside a true ellipse
    // between the axis ends.
    const POINT pts[13] = {
        {cx, t}, {(cx + l) / 2, t},  {l, (cy + t) / 2},  {l, cy},  {l, (cy + b) / 2},  {(cx + l) / 2, b},
        {cx, b}, {(cx + ri) / 2, b}, {ri, (cy + b) / 2}, {ri, cy}, {ri, (cy + t) / 2}, {(cx + ri) / 2, t},
        {cx, t}};
    for (const POINT& p : pts) out.push_back(rotateAbout(POINT{cx, cy}, p, rotation, s));
}

void roundRectToBezier(const RECT& r, int w, int h, std::vector<POINT>& out) {
    const int l = r.left, t = r.top, ri = r.right, b = r.bottom;
    const int xl = l + w / 2, xr = ri - w / 2, yt = t + h / 2, yb = b - h / 2;
    // Eight segments, a corner and a straight edge in turn, in 25 points. The doubled points make
    // the edges degenerate curves, so the whole outline stays one Bezier chain.
    const POINT pts[25] = {{xl, t},  {(xl + l) / 2, t},  {l, (yt + t) / 2},  {l, yt},  {l, yt},  {l, yb},
                           {l, yb},  {l, (yb + b) / 2},  {(xl + l) / 2, b},  {xl, b},  {xl, b},  {xr, b},
                           {xr, b},  {(xr + ri) / 2, b}, {ri, (yb + b) / 2}, {ri, yb}, {ri, yb}, {ri, yt},
                           {ri, yt}, {ri, (yt + t) / 2}, {(xr + ri) / 2, t}, {xr, t},  {xr, t},  {xl, t},
                           {xl, t}};
    out.insert(out.end(), std::begin(pts), std::end(pts));
}

// Walks the ellipse quadrant by quadrant in whole degrees, starts writing at the start radial and
// stops at the end radial. Points are tested unrotated and turned only as they are written.
bool arcToPoints(const ArcParams& arc, ArcKind kind, int rotation, Signs s, std::vector<POINT>& out) {
    const POINT c = centreOf(arc.bounds);
    const int rx = (c.x - arc.bounds.left) * s.x;
    const int ry = (c.y - arc.bounds.top) * s.y;
    const auto at = [&](int a) {
        return POINT{c.x + cosTenths(a) * rx / 10000 * s.x, c.y - sinTenths(a) * ry / 10000 * s.y};
    };
    const auto fromCentre = [&](POINT p) {
        return std::pair<std::int64_t, std::int64_t>{std::int64_t{p.x - c.x} * s.x, std::int64_t{p.y - c.y} * s.y};
    };
    const int sa = vectorAngle(c, arc.start, s), ea = vectorAngle(c, arc.end, s);
    const int qs = sa / 900, qe = ea / 900;
    const auto [xs, ys] = fromCentre(arc.start);
    const auto [xe, ye] = fromCentre(arc.end);
    const bool clockwise = kind == ArcKind::ArcClockwise;
    // The number of quadrants touched, counting those of both ends. From 300 to 2000
    // counter-clockwise it is 2 - 0 + 1 = 3; from 2000 to 300 it is 0 - 2 + 5 = 3. Equal angles
    // give 5, a full turn.
    const int quadrants = clockwise ? (ea < sa ? qs - qe + 1 : qs - qe + 5) : (sa < ea ? qe - qs + 1 : qe - qs + 5);
    const std::size_t first = out.size();
    bool writing = false;
    for (int k = 0; k < quadrants; ++k) {
        const int q = ((clockwise ? qs - k : qs + k) % 4 + 4) % 4;
        const bool last = k == quadrants - 1;
        for (int step = 0; step < 90; ++step) {
            const int a = clockwise ? (q + 1) * 900 - 10 * step : q * 900 + 10 * step;
            const POINT p = at(a);
            const auto [xp, yp] = fromCentre(p);
            // The sign of the cross product tells whether p has reached the radial through the
            // start point. It uses the point itself, not its rounded angle, and holds here because
            // both lie in or at the edge of the same quadrant.
            if (!writing) writing = clockwise ? yp * xs >= xp * ys : xp * ys >= yp * xs;
            if (!writing) continue;
            out.push_back(rotateAbout(c, p, rotation, s));
            // The end is tested in the last quadrant alone. An arc that wraps round to its
            // starting quadrant may meet the end radial there first, and must not stop.
            if (last && (clockwise ? yp * xe >= xp * ye : xp * ye >= yp * xe)) break;
        }
    }
    if (out.size() == first) return false;
    if (kind == ArcKind::Chord) out.push_back(out[first]);
    if (kind == ArcKind::Pie) {
        // The list may already have held points, so the shape is closed on out[first], not on the
        // front of the list. A pie goes through the centre on the way back.
        out.push_back(c);
        out.push_back(out[first]);
    }
    return kind == ArcKind::Chord || kind == ArcKind::Pie;
}

}  // namespace vistrel::vec
