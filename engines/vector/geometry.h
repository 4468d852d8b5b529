// The integer geometry of drawings: whole-degree sines and cosines scaled by 10000, angles and lengths of
// vectors, and the point lists that curves, rounded shapes and arcs become when no plain primitive can draw
// them. Coordinates are drawing units; the axis signs of the drawing turn "counter-clockwise as seen" into the
// drawing's own sense.
#pragma once

#include <optional>
#include <vector>

#include "platform/gdi/region.h"

namespace vistrel::vec {

// +1 or -1: the x axis points left, the y axis points up.
struct Signs {
    int x = 1;
    int y = 1;
};

// cos and sin of an angle in tenths of a degree, at whole degrees, times 10000.
int cosTenths(int angle);
int sinTenths(int angle);

// The angle of the vector from -> to, in tenths of a degree (a multiple of 10), counter-clockwise as seen.
int vectorAngle(POINT from, POINT to, Signs s);
// Its length, from its angle.
int vectorLength(POINT from, POINT to, Signs s);

// The eight parameters of Arc, Chord and Pie: the ellipse's box and the points the two radials pass through.
struct ArcParams {
    RECT bounds;
    POINT start;
    POINT end;
};

enum class ArcKind { Arc, Chord, Pie, ArcClockwise };

// The point of the ellipse in box at an angle.
POINT ellipsePoint(const RECT& box, int angle);

// The circle through three points, drawn from the first to the third past the second. None for collinear
// points. With fits false the circle does not fit 16-bit coordinates, and the caller draws the three points as
// a polyline instead.
struct ThreePointArc {
    ArcParams arc;
    bool clockwise = false;
    bool fits = true;
};
std::optional<ThreePointArc> threePointArc(POINT first, POINT second, POINT third, Signs s);

// The arc around centre that starts at start and sweeps by sweep (negative: clockwise).
ArcParams arcAroundCentre(POINT centre, POINT start, int sweep, Signs s);
// The pie around centre with the two radii, from the start angle through the sweep.
ArcParams pieAround(POINT centre, int radiusX, int radiusY, int startAngle, int sweep, Signs s);

// An ellipse given by its centre and the ends of its two axes: the box, and the rotation of its first axis.
struct AxisEllipse {
    RECT bounds;
    int rotation = 0;  // tenths of a degree
    // The axes run along x and y, or were given the other way round (at 90 or 270 degrees).
    bool plain() const { return rotation % 900 == 0; }
};
AxisEllipse axisEllipse(POINT centre, POINT firstAxis, POINT secondAxis, Signs s);
// start and end moved into the unrotated ellipse of e.
void unrotate(const AxisEllipse& e, POINT centre, POINT& start, POINT& end, Signs s);

// Point lists. Each appends to out.
void flattenBezier(POINT p0, POINT p1, POINT p2, POINT p3, std::vector<POINT>& out);
// Knots become Bezier control points: three or more knots; fewer are left as they are.
void splineToBezier(std::vector<POINT>& points);
// The four cubic segments of an ellipse, as 13 points, turned about the centre by rotation.
void ellipseToBezier(const RECT& box, int rotation, Signs s, std::vector<POINT>& out);
void roundRectToBezier(const RECT& box, int cornerWidth, int cornerHeight, std::vector<POINT>& out);
// An arc, chord or pie as a point list at whole degrees, turned about the centre by rotation. Answers whether
// the list is closed (chord and pie).
bool arcToPoints(const ArcParams& arc, ArcKind kind, int rotation, Signs s, std::vector<POINT>& out);
// A Bezier chain (points 0-3, then three more per segment) flattened.
void flattenBezierChain(const std::vector<POINT>& chain, std::vector<POINT>& out);

}  // namespace vistrel::vec
