// Drawing and text: each call maps its logical coordinates to the device, sets the clip and hands the device
// the shapes in pixels. One-pixel lines along an axis become filled rectangles, so that they land on exactly
// the pixels they name and an inverting pen restores what it crosses when drawn again.
#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_device.h"
#include "platform/gdi/objects.h"

namespace vistrel {

using gdi::Context;
using gdi::findContext;
using gdi::findObject;
using gdi::MetaFunction;
using gdi::MetaParams;
using gdi::Object;
using gdi::ObjectKind;
using gdi::Recorded;

namespace gdi {

// A handle that names no pen gives a default-built Pen rather than a failure, so callers need no
// null test. The colour comes back resolved for this context and the width is at least one pixel.
Pen devicePen(const Context& c) {
    Object* pen = findObject(c.state.pen, ObjectKind::Pen);
    Pen p = pen ? pen->pen : Pen{};
    // Only widths above 1 follow the mapping, by its horizontal scale; 0 and 1 stay one pixel at
    // any scale. A width of 3 at scale 2.5 gives 7.5 and so 8 pixels; a width of 2 at scale 0.2
    // rounds to 0 and is raised to 1.
    if (p.width > 1) p.width = std::max(1, static_cast<int>(std::lround(p.width * std::fabs(scaleX(c.state.map)))));
    if (p.width == 0) p.width = 1;
    p.colour = resolveColour(c, p.colour);
    return p;
}

// A pattern brush's set bits are its light pixels: they take the background colour and the clear bits the
// text colour, as a monochrome bitmap does in a colour context. A hatch's gaps take the background colour in
// opaque mode and are left alone in transparent mode.
Brush deviceBrush(const Context& c, WORD handle) {
    Object* brush = findObject(handle, ObjectKind::Brush);
    // A handle that names no brush becomes a Null brush, so the shape functions that test the
    // style skip the inside instead of failing.
    Brush b = brush ? brushOf(*brush) : Brush{Brush::Style::Null};
    b.colour = resolveColour(c, b.colour);
    // Text and background colours are read from the context now, so a brush built here must not be
    // kept across a change of either.
    b.foreground = resolveColour(c, c.state.text);
    b.background = resolveColour(c, c.state.background);
    b.transparentGaps = c.state.backgroundMode == TRANSPARENT;
    return b;
}

}  // namespace gdi

namespace {

gdi::Pen currentPen(const Context& c) {
    return gdi::devicePen(c);
}

gdi::Brush brushOf(const Context& c, WORD handle) {
    return gdi::deviceBrush(c, handle);
}

gdi::Brush solid(gdi::Colour colour) {
    return gdi::Brush{gdi::Brush::Style::Solid, colour};
}

// The pattern is anchored to the context's brush origin shifted by c.origin. Fills and mixes pass
// this same point, so that patterns drawn by separate calls line up.
POINT brushOrigin(const Context& c) {
    return POINT{c.state.brushOrg.x + c.origin.x, c.state.brushOrg.y + c.origin.y};
}

// A binary raster operation other than copying mixes the pen with what is there, pixel by pixel.
bool inverting(const Context& c) {
    return c.state.rop2 != R2_COPYPEN;
}

// The ternary operation that mixes the pattern (the pen's colour or the brush) with the destination as the
// context's binary one does: bit pattern x 2 + destination of the binary code less one.
DWORD mixOf(const Context& c) {
    // The clamp keeps table within 0 to 15, four bits indexed by pattern x 2 + destination.
    // R2_XORPEN is 7, so table is 6, binary 0110: set where exactly one of the two is set.
    const int table = std::clamp(c.state.rop2, R2_BLACK, R2_WHITE) - 1;
    DWORD index = 0;
    for (int k = 0; k < 8; ++k) {
        // Bit 1 of k is the source's and is left out, so the result cannot depend on a source. For
        // R2_XORPEN the bits k = 1, 3, 4 and 6 are set, which gives 0x5A, the operation index of
        // PATINVERT.
        const int pattern = (k >> 2) & 1, destination = k & 1;
        if (table & (1 << (pattern * 2 + destination))) index |= 1u << k;
    }
    return index << 16;
}

// The null source device and empty source corner and extent fit because mixOf yields only
// operations without a source.
void mixRect(Context& c, const RECT& r, const gdi::Brush& brush) {
    c.device->blit(r, nullptr, {}, {}, mixOf(c), brush, brushOrigin(c), {});
}

// The one place where a straight edge chooses between mixing and plain filling; deviceLine and
// Rectangle both rely on it to follow the context's binary operation.
void paintRect(Context& c, const RECT& r, const gdi::Pen& pen) {
    if (inverting(c)) {
        mixRect(c, r, solid(pen.colour));
    } else {
        c.device->fill(r, solid(pen.colour), brushOrigin(c));
    }
}

// The device's pixels: all that a mixing pen can reach.
RECT deviceArea(const Context& c) {
    const gdi::DeviceInfo info = c.device->info();
    return RECT{0, 0, info.width, info.height};
}

// C++ division rounds towards zero, while mixLine needs rounding down for negative numerators too:
// -7 / 2 is -3 in C++ and -4 here. b must not be zero.
long long floorDivide(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Mixes each pixel of the line from a to b (b not drawn) once, stepping along its long axis and taking a step
// along the short one as the error term says. Only the steps whose pixel lies across the device are taken, from
// the error term worked out at the first of them: it stays within a window one step wide, which fixes how many
// short steps came before. A damaged picture may ask for a line billions of pixels long.
void mixLine(Context& c, POINT a, POINT b, const gdi::Brush& colour) {
    // The 0LL makes the subtraction 64-bit, since two int coordinates can lie further apart than
    // an int holds. dy is kept negative, so that one error term serves both axes.
    const long long dx = std::llabs(0LL + b.x - a.x), dy = -std::llabs(0LL + b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const bool alongX = dx >= -dy;
    const long long steps = alongX ? dx : -dy;
    const RECT area = deviceArea(c);
    const long long start = alongX ? a.x : a.y, low = alongX ? area.left : area.top;
    const long long high = alongX ? area.right : area.bottom;
    const int forward = alongX ? sx : sy;
    // The number of steps before the long coordinate reaches the device. Going left from 105 on a
    // device 100 pixels wide gives 105 - 99 = 6; a line that starts on the device gives 0 or less,
    // raised to 0.
    const long long first = std::max(0LL, forward > 0 ? low - start : start - (high - 1));
    // One past the last step to draw. Being at most steps, it leaves b itself out.
    const long long last = std::min(steps, forward > 0 ? high - start : start - low + 1);
    // This also catches a equal to b, where steps is 0; dx and dy are then both 0 and the
    // divisions below would divide by zero.
    if (first >= last) return;
    long long err = dx + dy, across;
    if (alongX) {
        // The smallest count of short steps that brings the error term above dx / 2 + dy, the
        // lower end of its window. From (-3,0) to (7,4), dx is 10, dy is -4, err is 6 and first is
        // 3: floorDivide(7, 10) + 1 = 1, so drawing starts at (0,1) with err = 6 - 12 + 10 = 4,
        // just as three single steps would leave it.
        across = floorDivide(dx / 2 + dy - err - first * dy, dx) + 1;
        err += first * dy + across * dx;
    } else {
        // The same with the axes exchanged. dy is negative, so the window is bounded from above,
        // and -dy is the positive divisor.
        across = floorDivide(err + first * dx - (dy / 2 + dx), -dy) + 1;
        err += first * dx + across * dy;
    }
    long long x = a.x + sx * (alongX ? first : across), y = a.y + sy * (alongX ? across : first);
    for (long long k = first; k < last; ++k) {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        mixRect(c, RECT{px, py, px + 1, py + 1}, colour);
        // Both tests use the error from before either change, so e2 must be taken first. When both
        // hold, the step is diagonal.
        const long long e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// A line in device pixels from a to b, b not drawn.
void deviceLine(Context& c, POINT a, POINT b, const gdi::Pen& pen) {
    // Chooses among three ways: a filled rectangle for a solid one-pixel line along an axis,
    // mixLine for the rest when the context mixes, and the device's own stroke otherwise. mixLine
    // takes only the colour, so the pen's width and style have no part there.
    if (pen.style == gdi::Pen::Style::Null) return;
    if (pen.width <= 1 && pen.style == gdi::Pen::Style::Solid && (a.y == b.y || a.x == b.x)) {
        if (a.y == b.y && a.x != b.x) {
            // Leaving b out shifts the rectangle when the line runs backwards: from x = 10 to x =
            // 4 it covers 5 to 10, so a is drawn and b is not. The vertical case below does the
            // same with rows.
            paintRect(c, a.x < b.x ? RECT{a.x, a.y, b.x, a.y + 1} : RECT{b.x + 1, a.y, a.x + 1, a.y + 1}, pen);
        } else if (a.x == b.x && a.y != b.y) {
            paintRect(c, a.y < b.y ? RECT{a.x, a.y, a.x + 1, b.y} : RECT{a.x, b.y + 1, a.x + 1, a.y + 1}, pen);
        }
        // With a equal to b neither branch above applies, and a line without length draws nothing.
        return;
    }
    if (inverting(c)) {
        mixLine(c, a, b, solid(pen.colour));
        return;
    }
    const POINT points[] = {a, b};
    c.device->polyline(points, pen);
}

// Null means there is nothing to draw on: either the handle names no context or prepare refuses
// it. Calls that can be recorded must try Recorded first, since they return before reaching this.
Context* drawable(HDC dc) {
    Context* c = findContext(dc);
    return c && gdi::prepare(*c) ? c : nullptr;
}

}  // namespace

DWORD MoveTo(HDC dc, int x, int y) {
    // The result is not tested: recorded or not, the position below is kept up to date, because
    // LineTo and text with TA_UPDATECP start from it.
    Recorded(dc, MetaFunction::MoveTo, MetaParams().point({x, y}));
    Context* c = findContext(dc);
    if (!c) return 0;
    const POINT old = c->state.position;
    c->state.position = {x, y};
    // Each coordinate is cut to 16 bits, so -1 comes back as 0xFFFF. A result of 0 can mean either
    // no context or an old position of (0,0).
    return MAKELONG(static_cast<WORD>(old.x), static_cast<WORD>(old.y));
}

BOOL LineTo(HDC dc, int x, int y) {
    Recorded(dc, MetaFunction::LineTo, MetaParams().point({x, y}));
    Context* c = findContext(dc);
    if (!c) return false;
    // The old position must be saved before it is overwritten, being the start of the line.
    const POINT from = c->state.position;
    c->state.position = {x, y};
    // The position has already moved by now, so a context that cannot be drawn on still keeps
    // track of it, and the call succeeds.
    if (!gdi::prepare(*c)) return true;
    // Both ends are mapped separately and the pixel at (x, y) is left out, so a following LineTo
    // inks the joint once.
    deviceLine(*c, gdi::toDevice(*c, from), gdi::toDevice(*c, {x, y}), currentPen(*c));
    return true;
}

namespace {

// Device points through the context's mapping.
std::vector<POINT> devicePoints(const Context& c, const POINT* points, std::size_t count) {
    // The caller must give count readable points; the result has one device point for each, in the
    // same order.
    std::vector<POINT> device(count);
    for (std::size_t i = 0; i < count; ++i) device[i] = gdi::toDevice(c, points[i]);
    return device;
}

// A one-pixel line is drawn segment by segment, each without its last pixel, so that the joints are inked once
// (an inverting pen drawn twice then restores everything); a wide pen strokes the whole line with its joins.
void devicePolyline(Context& c, std::span<const POINT> points, const gdi::Pen& pen) {
    // A single point makes no segment, and a Null pen has no ink.
    if (points.size() < 2 || pen.style == gdi::Pen::Style::Null) return;
    if (pen.width > 1 && !inverting(c)) {
        c.device->polyline(points, pen);
        return;
    }
    // Mixing contexts come here with wide pens too, since mixing is done pixel by pixel in
    // deviceLine.
    for (std::size_t i = 1; i < points.size(); ++i) deviceLine(c, points[i - 1], points[i], pen);
}

gdi::FillMode fillMode(const Context& c) {
    // Whatever is not WINDING counts as alternate.
    return c.state.fillMode == WINDING ? gdi::FillMode::Winding : gdi::FillMode::Alternate;
}

// counts gives the number of points of each outline, and their sum must not exceed points.size().
// Empty counts mean one outline made of all the points, which is how the single shapes call it.
void devicePolygon(Context& c, std::span<const POINT> points, std::span<const int> counts) {
    const gdi::Pen pen = currentPen(c);
    const gdi::Brush brush = brushOf(c, c.state.brush);
    if (!inverting(c)) {
        c.device->polygon(points, counts, fillMode(c), pen, brush, brushOrigin(c));
        return;
    }
    // Mixing: the pixels of the inside (those a fill covers) and then each outline, closed, pixel by pixel.
    if (brush.style != gdi::Brush::Style::Null) {
        // Only rows on the device are worked out, so a shape with far-off coordinates costs no
        // more than the device is high.
        const RECT area = deviceArea(c);
        const Region inside = Region::fromOutlines(points, counts, fillMode(c) == gdi::FillMode::Winding,
                                                   PixelRows{area.top, area.bottom});
        for (const RECT& r : inside.rects()) mixRect(c, r, brush);
    }
    std::size_t at = 0;
    // The max makes the loop run once when counts is empty. With counts {3, 4} the outlines start
    // at points 0 and 3.
    for (std::size_t k = 0; k < std::max<std::size_t>(counts.size(), 1); ++k) {
        const std::size_t n = counts.empty() ? points.size() : static_cast<std::size_t>(counts[k]);
        std::vector<POINT> outline(points.begin() + at, points.begin() + at + n);
        // The first point is repeated only when the outline is not closed already. Since segments
        // leave out their last pixel, the closing one stops just short of the pixel the first
        // segment inked.
        if (!outline.empty() && outline.front() != outline.back()) outline.push_back(outline.front());
        devicePolyline(c, outline, pen);
        at += n;
    }
}

// The device box of a shape, kept inside by half an inside-frame pen so that the whole pen lies within it.
RECT shapeBox(const Context& c, int left, int top, int right, int bottom, const gdi::Pen& pen) {
    // The result is in device pixels, so the pen given must already have its width in pixels, as
    // devicePen returns it.
    RECT r = gdi::toDeviceRect(c, RECT{left, top, right, bottom});
    if (pen.style == gdi::Pen::Style::InsideFrame && pen.width > 1) {
        const int half = pen.width / 2;
        // Capping at half of each side keeps the box from turning inside out. A pen of 5 gives
        // half = 2; in a box 3 pixels wide only 1 is taken from each side, leaving one pixel.
        InflateRect(&r, -std::min(half, (r.right - r.left) / 2), -std::min(half, (r.bottom - r.top) / 2));
    }
    return r;
}

// The outline of a box's ellipse runs through the centres of its edge pixels.
struct EllipseGeometry {
    // A box's right and bottom lie one past its last pixels, hence the - 1 in the sums. A box from
    // 0 to 10 has its centre at 4.5 and a radius of 4.5, so the curve reaches pixels 0 and 9.
    // Boxes without extent get radius 0, not a negative one.
    double cx, cy, rx, ry;
    explicit EllipseGeometry(const RECT& box)
        : cx((box.left + box.right - 1) / 2.0),
          cy((box.top + box.bottom - 1) / 2.0),
          rx(std::max(0.0, (box.right - box.left - 1) / 2.0)),
          ry(std::max(0.0, (box.bottom - box.top - 1) / 2.0)) {}
    // The parameter of the point where the radial through p meets the ellipse, counter-clockwise as seen.
    double parameter(POINT p) const { return std::atan2(-(p.y - cy) * rx, (p.x - cx) * ry); }
    // Device rows grow downwards, so the sine is subtracted: t = 0 is the rightmost point and t =
    // pi / 2 the top one.
    POINT at(double t) const {
        return POINT{static_cast<int>(std::lround(cx + rx * std::cos(t))),
                     static_cast<int>(std::lround(cy - ry * std::sin(t)))};
    }
};

// About one point for every two pixels of the curve.
int curveSteps(double sweep, double radius) {
    // A whole turn of radius 50 gives 157.08, so 158 steps. The floor of 4 keeps tiny curves
    // closed shapes, and the ceiling bounds the work for huge ones.
    return std::clamp(static_cast<int>(std::ceil(sweep * radius / 2)), 4, 4096);
}

// Adds both ends of the arc to what out already holds. A point equal to the one before it is
// dropped, which also merges the joint when one arc starts where the last one ended.
void appendArc(std::vector<POINT>& out, const EllipseGeometry& e, double from, double sweep) {
    const int steps = curveSteps(sweep, std::max(e.rx, e.ry));
    for (int i = 0; i <= steps; ++i) {
        const POINT p = e.at(from + sweep * i / steps);
        if (out.empty() || out.back() != p) out.push_back(p);
    }
}

// The points of the arc of box's ellipse from the radial through start counter-clockwise to the radial
// through end, all in device pixels; equal radials give the whole turn.
std::vector<POINT> arcPoints(const RECT& box, POINT start, POINT end) {
    const EllipseGeometry e(box);
    const double from = e.parameter(start);
    // The difference of two angles can be negative or zero, and whole turns are added until it is
    // positive. From 90 degrees to 0 gives -90 and so a sweep of 270 degrees; the small tolerance
    // makes equal radials a whole turn despite rounding.
    double sweep = e.parameter(end) - from;
    while (sweep <= 1e-9) sweep += 2 * M_PI;
    std::vector<POINT> points;
    appendArc(points, e, from, sweep);
    return points;
}

// Arc strokes an open curve without filling. Chord and Pie are closed and filled, Chord straight
// from end to start and Pie by way of the centre.
enum class ArcKind { Arc, Chord, Pie };

// The corners and the two radial points come in logical units. Recording is the caller's business
// and must be done before this.
BOOL drawArc(HDC dc, ArcKind kind, int left, int top, int right, int bottom, POINT start, POINT end) {
    Context* c = drawable(dc);
    if (!c) return false;
    const gdi::Pen pen = currentPen(*c);
    const RECT box = shapeBox(*c, left, top, right, bottom, pen);
    // An empty box has no ellipse to walk, and drawing nothing counts as success.
    if (IsRectEmpty(box)) return true;
    std::vector<POINT> points = arcPoints(box, gdi::toDevice(*c, start), gdi::toDevice(*c, end));
    if (kind == ArcKind::Arc) {
        devicePolyline(*c, points, pen);
        return true;
    }
    if (kind == ArcKind::Pie) {
        const EllipseGeometry e(box);
        // With the centre put first, the polygon runs from the centre to the arc's start, along
        // the arc, and closes back from its end to the centre.
        points.insert(points.begin(), POINT{static_cast<int>(std::lround(e.cx)), static_cast<int>(std::lround(e.cy))});
    }
    // For a chord nothing is added: closing the outline draws the straight side.
    devicePolygon(*c, points, {});
    return true;
}

}  // namespace

namespace {

// Lays out the count and then x and y of each point in turn, the form that Polyline and Polygon
// records share. points must hold count entries.
MetaParams pointList(const POINT* points, int count) {
    MetaParams p{count};
    for (int i = 0; i < count; ++i) p.word(points[i].x).word(points[i].y);
    return p;
}

}  // namespace

BOOL Polyline(HDC dc, const POINT* points, int count) {
    // The null and count tests come first because pointList reads the points.
    if (points && count > 0 && Recorded(dc, MetaFunction::Polyline, pointList(points, count))) return true;
    Context* c = drawable(dc);
    // Too few points draw nothing, and the result then says only whether the context could be
    // drawn on.
    if (!c || !points || count < 2) return c != nullptr;
    devicePolyline(*c, devicePoints(*c, points, count), currentPen(*c));
    return true;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    if (points && count > 0 && Recorded(dc, MetaFunction::Polygon, pointList(points, count))) return true;
    Context* c = drawable(dc);
    // Two points are let through: they make an outline that runs there and back.
    if (!c || !points || count < 2) return c != nullptr;
    devicePolygon(*c, devicePoints(*c, points, count), {});
    return true;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
    if (!points || !counts || polygons <= 0) return findContext(dc) != nullptr;
    std::size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        // One outline of fewer than two points refuses the whole call, before anything is recorded
        // or drawn. It also keeps negative counts out of total.
        if (counts[i] < 2) return false;
        total += counts[i];
    }
    // The record holds the number of polygons, then the counts, then the points of all outlines
    // one after another. Polygons of 3 and 4 points take 1 + 2 + 14 = 17 words.
    MetaParams recorded{polygons};
    for (int i = 0; i < polygons; ++i) recorded.word(counts[i]);
    for (std::size_t i = 0; i < total; ++i) recorded.word(points[i].x).word(points[i].y);
    if (Recorded(dc, MetaFunction::PolyPolygon, recorded)) return true;
    Context* c = drawable(dc);
    if (!c) return false;
    // The points go over as one run and counts divides it, so that outlines lying within each
    // other are filled together by the fill mode, holes included.
    devicePolygon(*c, devicePoints(*c, points, total), std::span<const int>(counts, polygons));
    return true;
}

// Returns the mode that was in force, or 0, which is neither mode, when there is no context or the
// mode is unknown; the context then stays as it was.
int SetPolyFillMode(HDC dc, int mode) {
    Recorded(dc, MetaFunction::SetPolyFillMode, {mode});
    Context* c = findContext(dc);
    if (!c || (mode != ALTERNATE && mode != WINDING)) return 0;
    const int old = c->state.fillMode;
    c->state.fillMode = mode;
    return old;
}

int GetPolyFillMode(HDC dc) {
    Context* c = findContext(dc);
    return c ? c->state.fillMode : 0;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (Recorded(dc, MetaFunction::Rectangle, MetaParams().rect({left, top, right, bottom}))) return true;
    Context* c = drawable(dc);
    if (!c) return false;
    const RECT r = gdi::toDeviceRect(*c, RECT{left, top, right, bottom});
    if (IsRectEmpty(r)) return true;
    const gdi::Pen pen = currentPen(*c);
    // The edge is at most half of each side, rounded up: a pen of 5 on a rectangle 3 pixels high
    // gives 2. A Null pen gives 0, so the brush then covers the whole rectangle.
    const int w = pen.style == gdi::Pen::Style::Null
                      ? 0
                      : std::min({pen.width, (r.right - r.left + 1) / 2, (r.bottom - r.top + 1) / 2});
    const gdi::Brush brush = brushOf(*c, c->state.brush);
    // The brush stops where the pen's edge begins. Under a mixing operation an overlap would
    // combine those pixels twice.
    const RECT inside{r.left + w, r.top + w, r.right - w, r.bottom - w};
    if (brush.style != gdi::Brush::Style::Null && !IsRectEmpty(inside)) {
        inverting(*c) ? mixRect(*c, inside, brush) : c->device->fill(inside, brush, brushOrigin(*c));
    }
    if (w > 0) {
        // The top and bottom edges take the corners, and the sides run only between them. With w =
        // 1, a rectangle of 10 by 6 gets two rows of 10 pixels and two columns of 4.
        paintRect(*c, RECT{r.left, r.top, r.right, r.top + w}, pen);
        paintRect(*c, RECT{r.left, r.bottom - w, r.right, r.bottom}, pen);
        paintRect(*c, RECT{r.left, r.top + w, r.left + w, r.bottom - w}, pen);
        paintRect(*c, RECT{r.right - w, r.top + w, r.right, r.bottom - w}, pen);
    }
    return true;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    if (Recorded(dc, MetaFunction::Ellipse, MetaParams().rect({left, top, right, bottom}))) return true;
    Context* c = drawable(dc);
    if (!c) return false;
    const gdi::Pen pen = currentPen(*c);
    const RECT box = shapeBox(*c, left, top, right, bottom, pen);
    // In copying mode the device draws the shape itself, outline and inside in one call.
    if (!inverting(*c)) {
        c->device->ellipse(box, pen, brushOf(*c, c->state.brush), brushOrigin(*c));
        return true;
    }
    // An inverting outline is walked point by point, like every other inverting line.
    std::vector<POINT> outline = arcPoints(box, POINT{box.right, 0}, POINT{box.right, 0});
    // Without counts the walk is one outline. devicePolygon mixes the brush into its inside first
    // and then the pen along it.
    devicePolygon(*c, outline, {});
    return true;
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    // The end point goes into the record before the start point, since metafile records list
    // parameters in reverse of the call. Chord and Pie do the same.
    if (Recorded(dc, MetaFunction::Arc,
                 MetaParams().point({xEnd, yEnd}).point({xStart, yStart}).rect({left, top, right, bottom})))
        return true;
    return drawArc(dc, ArcKind::Arc, left, top, right, bottom, {xStart, yStart}, {xEnd, yEnd});
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    if (Recorded(dc, MetaFunction::Chord,
                 MetaParams().point({xEnd, yEnd}).point({xStart, yStart}).rect({left, top, right, bottom})))
        return true;
    // Only the kind differs from Arc: the ends are joined by a straight line and the inside is
    // filled.
    return drawArc(dc, ArcKind::Chord, left, top, right, bottom, {xStart, yStart}, {xEnd, yEnd});
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    if (Recorded(dc, MetaFunction::Pie,
                 MetaParams().point({xEnd, yEnd}).point({xStart, yStart}).rect({left, top, right, bottom})))
        return true;
    // The two points need not lie on the ellipse; only the directions from its centre count, here
    // as for Arc and Chord.
    return drawArc(dc, ArcKind::Pie, left, top, right, bottom, {xStart, yStart}, {xEnd, yEnd});
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    if (Recorded(dc, MetaFunction::RoundRect, MetaParams{cornerHeight, cornerWidth}.rect({left, top, right, bottom})))
        return true;
    Context* c = drawable(dc);
    if (!c) return false;
    const gdi::Pen pen = currentPen(*c);
    const RECT box = shapeBox(*c, left, top, right, bottom, pen);
    // Past this test w and h are at least 1, which the clamps below need: their upper bound must
    // not fall under 1.
    if (IsRectEmpty(box)) return true;
    // The corners are quarters of an ellipse of the corner size, at most the box's size.
    const int w = box.right - box.left, h = box.bottom - box.top;
    // The corner size is the whole ellipse's, so it is halved, and the 0.5 moves the curve to
    // pixel centres. A corner 8 pixels wide gives a = 3.5, and a size of 0 or 1 gives a = 0, a
    // square corner.
    const double a = std::clamp(std::fabs(cornerWidth * gdi::scaleX(c->state.map)), 1.0, double(w)) / 2 - 0.5;
    const double b = std::clamp(std::fabs(cornerHeight * gdi::scaleY(c->state.map)), 1.0, double(h)) / 2 - 0.5;
    // The centres of the four corner ellipses. In a box from 0 to 20 with a = 3.5 they lie at x =
    // 3.5 and 15.5, so the curves reach pixels 0 and 19.
    const double xl = box.left + a, xr = box.right - 1 - a, yt = box.top + b, yb = box.bottom - 1 - b;
    std::vector<POINT> outline;
    // The order is top right, top left, bottom left, bottom right, because quarter q starts at q x
    // 90 degrees counter-clockwise from the right. Another order would make the outline cross
    // itself.
    const struct { double cx, cy; } corners[] = {{xr, yt}, {xl, yt}, {xl, yb}, {xr, yb}};
    for (int q = 0; q < 4; ++q) {
        // The empty box only serves to build the object; all four of its fields are set on the
        // next line.
        EllipseGeometry e(RECT{});
        e.cx = corners[q].cx, e.cy = corners[q].cy, e.rx = a, e.ry = b;
        // The straight sides are not added anywhere: they arise as the polygon joins the end of
        // one quarter to the start of the next.
        appendArc(outline, e, q * M_PI / 2, M_PI / 2);
    }
    devicePolygon(*c, outline, {});
    return true;
}

namespace {

// The brush of a pattern operation: the selected one.
BOOL rasterOperation(Context& c, const RECT& destination, Context* from, const RECT& source, DWORD rop,
                     gdi::Device::BlitOptions options) {
    // from may be null for operations that use only pattern and destination; the source rectangle
    // is then empty. Both rectangles are in device pixels, each of its own device.
    return c.device->blit(destination, from ? from->device : nullptr, {source.left, source.top},
                          {source.right - source.left, source.bottom - source.top}, rop, brushOf(c, c.state.brush),
                          brushOrigin(c), options);
}

}  // namespace

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (Recorded(dc, MetaFunction::PatBlt, MetaParams().dword(rop).word(height).word(width).point({x, y}))) return true;
    Context* c = drawable(dc);
    // An operation that needs a source cannot be done here: SRCCOPY fails, while PATCOPY and
    // DSTINVERT pass.
    if (!c || gdi::RopUsesSource(gdi::RopIndex(rop))) return false;
    return rasterOperation(*c, gdi::toDeviceRect(*c, RECT{x, y, x + width, y + height}), nullptr, RECT{}, rop, {});
}

namespace {

// A blit from a bitmap into a metafile: the source's part as a 24-bit DIB behind the record.
bool recordBlit(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
    // True means that the call was for a metafile and is dealt with; false means that dc does not
    // record and the caller must draw.
    Context* c = findContext(dc);
    gdi::Recorder* r = c ? gdi::recorderOf(*c) : nullptr;
    if (!r) return false;
    Context* from = findContext(source);
    // Without a usable source, or when the operation ignores it, a pattern record with the
    // destination alone is written.
    if (!from || !from->device || !gdi::RopUsesSource(gdi::RopIndex(rop))) {
        r->record(MetaFunction::PatBlt, MetaParams().dword(rop).word(height).word(width).point({x, y}));
        return true;
    }
    const RECT part = gdi::toDeviceRect(*from, RECT{sx, sy, sx + sw, sy + sh});
    const int w = part.right - part.left, h = part.bottom - part.top;
    // Negative extents are raised to 0 before the multiplication, as they would otherwise turn
    // into an enormous unsigned size.
    std::vector<gdi::Colour> pixels(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0));
    // An empty part or unreadable pixels add no record, yet the call still counts as handled, so
    // the caller does not go on to draw.
    if (w <= 0 || h <= 0 || !from->device->readPixels({part.left, part.top}, w, h, pixels)) return true;
    BITMAPINFOHEADER header;
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 24;
    // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and so a row of 16.
    // The vector starts zeroed, so the padding is zero.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<BYTE> dib(sizeof header + rowBytes * h);
    std::memcpy(dib.data(), &header, sizeof header);
    for (int row = 0; row < h; ++row) {
        // A positive biHeight means that the bottom row is stored first, so row 0, the top one,
        // goes to the end of the block.
        BYTE* line = dib.data() + sizeof header + static_cast<std::size_t>(h - 1 - row) * rowBytes;
        for (int col = 0; col < w; ++col) {
            const gdi::Colour p = pixels[static_cast<std::size_t>(row) * w + col];
            // A 24-bit DIB stores blue, green, red.
            line[3 * col] = GetBValue(p), line[3 * col + 1] = GetGValue(p), line[3 * col + 2] = GetRValue(p);
        }
    }
    // The source extent is w by h and its corner 0, 0, because the DIB holds just the part that
    // was read. The destination stays in logical units, to be mapped when the metafile is played.
    r->record(
        MetaFunction::DibStretchBlt,
        MetaParams().dword(rop).word(h).word(w).word(0).word(0).word(height).word(width).point({x, y}).bytes(dib));
    return true;
}

}  // namespace

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
    if (recordBlit(dc, x, y, width, height, source, sx, sy, sw, sh, rop)) return true;
    Context* c = drawable(dc);
    if (!c) return false;
    // Opposite corners are mapped rather than an extent, so a negative size or a reversed axis
    // shows as d1 lying before d0. The rectangles are then put in order, and the directions are
    // kept for the mirroring.
    const POINT d0 = gdi::toDevice(*c, {x, y}), d1 = gdi::toDevice(*c, {x + width, y + height});
    const RECT destination{std::min(d0.x, d1.x), std::min(d0.y, d1.y), std::max(d0.x, d1.x), std::max(d0.y, d1.y)};
    if (!gdi::RopUsesSource(gdi::RopIndex(rop))) return rasterOperation(*c, destination, nullptr, RECT{}, rop, {});
    Context* from = findContext(source);
    if (!from || !from->device) return false;
    const POINT s0 = gdi::toDevice(*from, {sx, sy}), s1 = gdi::toDevice(*from, {sx + sw, sy + sh});
    const RECT sourceRect{std::min(s0.x, s1.x), std::min(s0.y, s1.y), std::max(s0.x, s1.x), std::max(s0.y, s1.y)};
    gdi::Device::BlitOptions options;
    // A one-bit source on a deeper device is coloured from the destination context: black pixels
    // take the text colour and white ones the background colour.
    options.map = from->device->info().bitsPerPixel == 1 && c->device->info().bitsPerPixel != 1;
    options.black = gdi::resolveColour(*c, c->state.text);
    options.white = gdi::resolveColour(*c, c->state.background);
    // The picture turns over where the two sides run in opposite directions.
    options.mirrorX = (d1.x < d0.x) != (s1.x < s0.x);
    // Each axis is compared by itself. A destination and a source that both run upwards cancel
    // out, and the picture stays upright.
    options.mirrorY = (d1.y < d0.y) != (s1.y < s0.y);
    const int sw0 = sourceRect.right - sourceRect.left, sh0 = sourceRect.bottom - sourceRect.top;
    const bool shrinks = destination.right - destination.left < sw0 || destination.bottom - destination.top < sh0;
    constexpr int64_t kMostCombined = int64_t{1} << 24;  // pixels read back; a larger source only drops
    // Shrinking along one axis is enough to come here. The limit of 2 to the 24th is a source of
    // 4096 by 4096 pixels; the product is taken in 64 bits, so it cannot overflow before the test.
    if (shrinks && c->state.stretchMode != COLORONCOLOR && sw0 > 0 && sh0 > 0 && int64_t{sw0} * sh0 <= kMostCombined) {
        // The pixels that shrinking loses are combined as the stretch mode says, from the source's own pixels.
        gdi::Pixels pixels{sw0, sh0, std::vector<gdi::Colour>(static_cast<std::size_t>(sw0) * sh0)};
        if (from->device->readPixels({sourceRect.left, sourceRect.top}, sw0, sh0, pixels.colours)) {
            if (options.map) {
                // The two-colour mapping must be done before pixels are combined, since afterwards
                // there would be mixtures that are neither black nor white. It is done here
                // because StretchPixels is not given the options.
                for (gdi::Colour& p : pixels.colours) p = (p & 0x00FFFFFF) ? options.white : options.black;
            }
            // The pixels were read upright, so a source that ran backwards is expressed by
            // exchanging the ends of this rectangle. The destination goes over in logical units
            // and carries its own direction.
            const RECT whole{s0.x <= s1.x ? 0 : sw0, s0.y <= s1.y ? 0 : sh0, s0.x <= s1.x ? sw0 : 0,
                             s0.y <= s1.y ? sh0 : 0};
            return gdi::StretchPixels(*c, x, y, width, height, pixels, whole, rop);
        }
    }
    // Also reached when the source's pixels could not be read: the device then stretches by
    // itself.
    return rasterOperation(*c, destination, from, sourceRect, rop, options);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    if (recordBlit(dc, x, y, width, height, source, sx, sy, width, height, rop)) return true;
    Context* from = findContext(source);
    // Without a source context this becomes a PatBlt, which in turn refuses operations that need a
    // source.
    if (!from || !gdi::RopUsesSource(gdi::RopIndex(rop))) return PatBlt(dc, x, y, width, height, rop);
    // The source extent is the destination's in device units, measured back in the source's own units.
    Context* c = findContext(dc);
    if (!c) return false;
    // With a destination scale of 2 and a source scale of 1, a width of 10 covers 20 device
    // pixels, so 20 source units are asked for. The copy thus stays one pixel to one pixel though
    // the two mappings differ.
    const RECT d = gdi::toDeviceRect(*c, RECT{x, y, x + width, y + height});
    const POINT s0 = gdi::toDevice(*from, {sx, sy});
    const POINT s1 = gdi::toLogical(*from, {s0.x + d.right - d.left, s0.y + d.bottom - d.top});
    // StretchBlt tries to record once more, which has no effect: a dc that records has returned
    // above.
    return StretchBlt(dc, x, y, width, height, source, sx, sy, s1.x - sx, s1.y - sy, rop);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    // A metafile has no pixels to resolve the colour against, so the caller gets its own value
    // back.
    if (Recorded(dc, MetaFunction::SetPixel, MetaParams().dword(colour).point({x, y}))) return colour;
    Context* c = drawable(dc);
    if (!c) return static_cast<COLORREF>(-1);
    const gdi::Colour rgb = gdi::resolveColour(*c, colour);
    // The result is the resolved colour asked for, not one read back from the device.
    c->device->setPixel(gdi::toDevice(*c, {x, y}), rgb);
    return rgb;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Context* c = findContext(dc);
    if (!c || !c->device) return static_cast<COLORREF>(-1);
    const POINT p = gdi::toDevice(*c, {x, y});
    // A point outside the drawable region gives the same -1 as a failure, so covered or clipped
    // pixels are not reported.
    if (!gdi::drawableRegion(*c).contains(p)) return static_cast<COLORREF>(-1);
    return static_cast<COLORREF>(c->device->pixel(p));
}

namespace {

// Region calls on a metafile: the region and the brush by their slots.
bool recordRegion(HDC dc, MetaFunction function, HRGN region, HBRUSH brush, const MetaParams& extra = {}) {
    Context* c = findContext(dc);
    gdi::Recorder* r = c ? gdi::recorderOf(*c) : nullptr;
    if (!r) return false;
    // The order is region slot, brush slot, then the extra words. The brush word is left out
    // altogether for a null brush, as InvertRgn and PaintRgn pass it.
    MetaParams p{r->slotOf(region.value())};
    if (brush) p.word(r->slotOf(brush.value()));
    for (WORD w : extra.words()) p.word(w);
    r->record(function, p);
    return true;
}

}  // namespace

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    if (Context* m = findContext(dc); m && gdi::recorderOf(*m) && r) {
        // The brush for one pattern copy, then the context's own brush again.
        gdi::recorderOf(*m)->select(brush.value());
        // The pattern copy paints with whichever brush is selected at that point of playback, so
        // the record must stand between the two selections.
        Recorded(
            dc, MetaFunction::PatBlt,
            MetaParams().dword(PATCOPY).word(r->bottom - r->top).word(r->right - r->left).point({r->left, r->top}));
        gdi::recorderOf(*m)->select(m->state.brush);
        return 1;
    }
    Context* c = drawable(dc);
    // The brush is checked here because brushOf would turn a bad handle into a Null brush and the
    // call would seem to succeed.
    if (!c || !r || !findObject(brush.value(), ObjectKind::Brush)) return 0;
    // The fill does not look at the binary raster operation, unlike Rectangle: the rectangle is
    // covered even when the pen mixes.
    c->device->fill(gdi::toDeviceRect(*c, *r), brushOf(*c, brush.value()), brushOrigin(*c));
    return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH brush) {
    Context* c = drawable(dc);
    if (!c || !r || !findObject(brush.value(), ObjectKind::Brush)) return 0;
    // The edges are built after mapping, so the frame is one device pixel thick at any scale.
    const RECT d = gdi::toDeviceRect(*c, *r);
    if (IsRectEmpty(d)) return 1;
    const gdi::Brush b = brushOf(*c, brush.value());
    for (const RECT& edge :
         {RECT{d.left, d.top, d.right, d.top + 1}, RECT{d.left, d.bottom - 1, d.right, d.bottom},
          RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}}) {
        // In a box one or two pixels high the side strips have no rows left and are skipped. A box
        // of 5 by 4 gives strips of 5, 5, 2 and 2 pixels, 14 in all.
        if (!IsRectEmpty(edge)) c->device->fill(edge, b, brushOrigin(*c));
    }
    return 1;
}

void InvertRect(HDC dc, const RECT* r) {
    Context* c = drawable(dc);
    // No pen, brush or raster operation is involved; inverting the same rectangle again brings the
    // pixels back.
    if (c && r) c->device->invert(gdi::toDeviceRect(*c, *r));
}

void DrawFocusRect(HDC dc, const RECT* r) {
    Context* c = drawable(dc);
    if (!c || !r) return;
    const RECT d = gdi::toDeviceRect(*c, *r);
    const int w = d.right - d.left, h = d.bottom - d.top;
    if (w <= 0 || h <= 0) return;
    // Every other pixel of one walk round the edge, so that no pixel is inverted twice.
    const int perimeter = w == 1 || h == 1 ? w * h : 2 * (w + h) - 4;
    // k counts pixels clockwise from the top left. For 5 by 4 the perimeter is 14: k = 0 to 4 is
    // the top row, 5 to 7 the right side, 8 to 11 the bottom row backwards and 12 to 13 the left
    // side upwards. A box one pixel wide or high is walked once along its length.
    for (int k = 0; k < perimeter; k += 2) {
        POINT p;
        if (k < w) {
            p = {d.left + k, d.top};
        } else if (k < w + h - 1) {
            p = {d.right - 1, d.top + (k - w + 1)};
        } else if (k < 2 * w + h - 2) {
            p = {d.right - 1 - (k - (w + h - 2)), d.bottom - 1};
        } else {
            p = {d.left, d.bottom - 1 - (k - (2 * w + h - 3))};
        }
        // Inverting makes the rectangle its own eraser: a second call with the same r walks the
        // same pixels.
        c->device->invert(RECT{p.x, p.y, p.x + 1, p.y + 1});
    }
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    if (recordRegion(dc, MetaFunction::FillRegion, region, brush)) return true;
    Context* c = drawable(dc);
    const Region* shape = RegionOf(region);
    if (!c || !shape || !findObject(brush.value(), ObjectKind::Brush)) return false;
    // The region is in logical units and is mapped as a whole, then filled one rectangle at a
    // time; the shared brush origin keeps a pattern continuous across them.
    const Region device = gdi::toDeviceRegion(*c, *shape);
    for (const RECT& r : device.rects()) c->device->fill(r, brushOf(*c, brush.value()), brushOrigin(*c));
    return true;
}

BOOL InvertRgn(HDC dc, HRGN region) {
    if (recordRegion(dc, MetaFunction::InvertRegion, region, HBRUSH{})) return true;
    Context* c = drawable(dc);
    const Region* shape = RegionOf(region);
    if (!c || !shape) return false;
    // The mapped copy is drawn from, so the caller's region is not changed.
    const Region device = gdi::toDeviceRegion(*c, *shape);
    for (const RECT& r : device.rects()) c->device->invert(r);
    return true;
}

BOOL PaintRgn(HDC dc, HRGN region) {
    if (recordRegion(dc, MetaFunction::PaintRegion, region, HBRUSH{})) return true;
    Context* c = findContext(dc);
    // FillRgn does the drawing with the selected brush. A metafile has returned above, so the call
    // is not recorded a second time as a fill.
    return c && FillRgn(dc, region, HBRUSH{c->state.brush});
}

// The frame is the region less the region eroded by width and height on every side.
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
    if (recordRegion(dc, MetaFunction::FrameRegion, region, brush, MetaParams{height, width})) return true;
    Context* c = drawable(dc);
    const Region* shape = RegionOf(region);
    if (!c || !shape || !findObject(brush.value(), ObjectKind::Brush) || width < 0 || height < 0) return false;
    // The frame's width and height are logical too.
    const Region device = gdi::toDeviceRegion(*c, *shape);
    // Subtracting the mapped origin leaves just the scaled size, without the mapping's offset; the
    // absolute values allow for reversed axes.
    const POINT a = gdi::toDevice(*c, {0, 0}), b = gdi::toDevice(*c, {width, height});
    const int w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
    Region inner = device;
    // A pixel stays in inner only if the pixels w to its left and right and h above and below are
    // in the region too. A rectangle of 10 by 8 with w = 2 and h = 1 leaves 6 by 6, so the frame
    // has 80 - 36 = 44 pixels. With both 0, inner is the whole region and the frame is empty.
    for (const POINT shift : {POINT{w, 0}, POINT{-w, 0}, POINT{0, h}, POINT{0, -h}}) {
        // Each copy starts from device, not from inner; shifting the shrinking result would wear
        // the region away further at every turn.
        Region moved = device;
        moved.offset(shift.x, shift.y);
        inner.intersect(moved);
    }
    Region frame = device;
    frame.subtract(inner);
    for (const RECT& r : frame.rects()) c->device->fill(r, brushOf(*c, brush.value()), brushOrigin(*c));
    return true;
}

namespace {

// Finds the pixels connected to the start that the test accepts, row spans at a time, inside the drawable
// area, before any is painted. The area's pixels are read once; a device without pixels fills nothing.
template <class Accept>
std::vector<RECT> floodSpans(const gdi::Device& device, const Region& area, POINT start, Accept accept) {
    std::vector<RECT> spans;
    RECT bounds = area.bounds();
    const gdi::DeviceInfo info = device.info();
    // Cutting the bounds to the device limits the pixel buffer to the device's size and keeps the
    // read on it.
    IntersectRect(&bounds, bounds, RECT{0, 0, info.width, info.height});
    if (IsRectEmpty(bounds) || !area.contains(start) || !PtInRect(bounds, start)) return spans;
    const int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    std::vector<gdi::Colour> pixels(static_cast<std::size_t>(w) * h);
    if (!device.readPixels({bounds.left, bounds.top}, w, h, pixels)) return spans;
    // Open: inside the area and not yet taken.
    std::vector<bool> open(pixels.size());
    // The area may be made of several rectangles, so its bounds can hold pixels that are not part
    // of it; these stay closed and stop the fill like a border.
    for (const RECT& r : area.rects()) {
        RECT part;
        if (!IntersectRect(&part, r, bounds)) continue;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x)
                open[static_cast<std::size_t>(y - bounds.top) * w + (x - bounds.left)] = true;
    }
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y - bounds.top) * w + (x - bounds.left); };
    // The bounds are tested before the index is formed, so asking for x - 1 or a neighbouring row
    // at the edge is allowed.
    auto fits = [&](int x, int y) {
        return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom && open[at(x, y)] &&
               accept(pixels[at(x, y)]);
    };
    // An explicit stack takes the place of recursion, so a winding shape uses heap memory rather
    // than call depth.
    std::vector<POINT> todo{start};
    while (!todo.empty()) {
        const POINT p = todo.back();
        todo.pop_back();
        // A pixel may have been taken by another span since it was pushed, so each seed is tested
        // again here. This also makes duplicate seeds harmless.
        if (!fits(p.x, p.y)) continue;
        int left = p.x, right = p.x + 1;
        while (fits(left - 1, p.y)) --left;
        while (fits(right, p.y)) ++right;
        // Closing the pixels must come before the neighbouring rows are searched. Each pixel is
        // taken at most once, so the spans do not overlap and the loop ends.
        for (int x = left; x < right; ++x) open[at(x, p.y)] = false;
        spans.push_back(RECT{left, p.y, right, p.y + 1});
        for (const int row : {p.y - 1, p.y + 1}) {
            for (int x = left; x < right; ++x) {
                // One seed for each run of fitting pixels.
                if (fits(x, row) && !fits(x - 1, row)) todo.push_back({x, row});
            }
            // A run that begins left of this span has no start within it, and the loop above
            // misses it. With a span from 4 to 9 and a neighbouring run from 2 to 6, x = 4 fits
            // but so does x = 3; this seed at 4 finds the run.
            if (fits(left, row)) todo.push_back({left, row});
        }
    }
    return spans;
}

}  // namespace

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type) {
    if (Recorded(dc, MetaFunction::ExtFloodFill, MetaParams{static_cast<int>(type)}.dword(colour).point({x, y})))
        return true;
    Context* c = drawable(dc);
    if (!c) return false;
    // The colour is resolved first because it is compared for equality with pixels read from the
    // device.
    const gdi::Colour rgb = gdi::resolveColour(*c, colour);
    const Region area = gdi::drawableRegion(*c);
    const POINT start = gdi::toDevice(*c, {x, y});
    // A surface fill spreads over pixels of exactly this colour; any other type spreads over all
    // colours until it meets this one.
    const std::vector<RECT> spans =
        type == FLOODFILLSURFACE ? floodSpans(*c->device, area, start, [rgb](gdi::Colour p) { return p == rgb; })
                                 : floodSpans(*c->device, area, start, [rgb](gdi::Colour p) { return p != rgb; });
    // No spans means that the start is outside the drawable area, is itself refused by the test,
    // or the pixels could not be read.
    if (spans.empty()) return false;
    const gdi::Brush brush = brushOf(*c, c->state.brush);
    for (const RECT& r : spans) c->device->fill(r, brush, brushOrigin(*c));
    return true;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) {
    return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}

// Text.

namespace {

// Advance of each character in logical units: the device font's width table measured back through the mapping.
int logicalAdvance(const Context& c, const gdi::FontMetricsInfo& m, BYTE ch) {
    // Each character is rounded by itself: 7 pixels at scale 2 are 3.5 and so 4 logical units. The
    // absolute scale keeps widths positive when the axis is reversed.
    return static_cast<int>(std::lround(m.advances[ch] / std::fabs(gdi::scaleX(c.state.map))));
}

int logicalHeight(const Context& c, int pixels) {
    return static_cast<int>(std::lround(pixels / std::fabs(gdi::scaleY(c.state.map))));
}

int logicalWidth(const Context& c, int pixels) {
    return static_cast<int>(std::lround(pixels / std::fabs(gdi::scaleX(c.state.map))));
}

// The code page of a double-byte character set, whose lead bytes take the byte after them into one character;
// 0 for the sets of one byte a character.
int doubleByteCodePage(BYTE charSet) {
    switch (charSet) {
        case SHIFTJIS_CHARSET:
            return 932;
        case GB2312_CHARSET:
            return 936;
        case HANGEUL_CHARSET:
            return 949;
        case CHINESEBIG5_CHARSET:
            return 950;
        default:
            return 0;
    }
}

BYTE selectedCharSet(const Context& c) {
    const Object* font = findObject(c.state.font, ObjectKind::Font);
    // Without a selected font object the text is treated as one byte a character.
    return font ? font->font.lfCharSet : ANSI_CHARSET;
}

bool isLeadByte(int codePage, BYTE b) {
    // Code page 932 has single-byte characters between its two lead ranges, so 0xB1 stands alone
    // there but leads a pair in the other three. Only the first byte is judged; the byte after it
    // is not checked.
    return codePage == 932 ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0x81 && b <= 0xFE;
}

// A line's characters: for a double-byte font, the byte each starts at (and the end) and what each is; for a
// font of one byte a character, just its bytes.
struct LineCharacters {
    UINT bytes = 0;
    // In the double-byte case this has one entry more than codes, the end of the line, so
    // start(size()) is valid. In the single-byte case both vectors stay empty and a character's
    // index is its byte offset.
    std::vector<UINT> starts;
    std::vector<char32_t> codes;
    std::size_t size() const { return codes.empty() ? bytes : codes.size(); }
    UINT start(std::size_t i) const { return codes.empty() ? static_cast<UINT>(i) : starts[i]; }
};

LineCharacters splitCharacters(const BYTE* bytes, UINT count, BYTE charSet) {
    LineCharacters line;
    line.bytes = count;
    const int codePage = doubleByteCodePage(charSet);
    // Returning without codes is what marks the line as one byte a character to size(), start()
    // and the measuring code.
    if (!codePage) return line;
    const std::string name = "CP" + std::to_string(codePage);
    // One converter serves the whole line and is closed at the end. Should it fail to open, ASCII
    // still comes through and the other characters become U+FFFD.
    const iconv_t convert = iconv_open("UTF-32LE", name.c_str());
    for (UINT i = 0; i < count;) {
        // A lead byte at the very end of the line has no partner and counts as one character, so
        // nothing past count is read.
        const UINT length = isLeadByte(codePage, bytes[i]) && i + 1 < count ? 2 : 1;
        char32_t code = bytes[i] < 0x80 ? bytes[i] : U'\uFFFD';
        if (convert != reinterpret_cast<iconv_t>(-1) && bytes[i] >= 0x80) {
            char in[2] = {static_cast<char>(bytes[i]), static_cast<char>(length > 1 ? bytes[i + 1] : 0)};
            BYTE out[8];
            char* from = in;
            char* to = reinterpret_cast<char*>(out);
            std::size_t left = length, room = sizeof out;
            // The call with null buffers resets the converter, so that a character which failed
            // does not disturb the next.
            iconv(convert, nullptr, nullptr, nullptr, nullptr);
            // room starts at 8, so 4 or less means that at least one whole UTF-32 code was
            // written.
            if (iconv(convert, &from, &left, &to, &room) != static_cast<std::size_t>(-1) && room <= 4)
                code = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
        }
        line.starts.push_back(i);
        line.codes.push_back(code);
        i += length;
    }
    // The Shift-JIS bytes 41 82 A0 42 give the starts 0, 1, 3 and this final 4, with three codes.
    line.starts.push_back(count);
    if (convert != reinterpret_cast<iconv_t>(-1)) iconv_close(convert);
    return line;
}

// The justification's share of each break character in turn: the extra over the breaks, the first breaks
// taking what does not divide evenly.
class BreakShares {
public:
    // Division rounds towards zero, so each_ and rest_ have the sign of the extra. 7 over 3 breaks
    // gives 2 and rest 1, shared as 3, 2, 2; -7 gives -3, -2, -2. Without breaks nothing is
    // divided.
    explicit BreakShares(const gdi::ContextState& s)
        : breaks_(s.breakCount),
          each_(breaks_ ? s.breakExtra / breaks_ : 0),
          rest_(breaks_ ? s.breakExtra % breaks_ : 0) {}
    // The count of breaks seen is kept between calls, so it must be called once for each character
    // in line order, with a fresh object for each line.
    int next(BYTE ch) {
        if (!breaks_ || ch != ' ') return 0;
        return each_ + (seen_++ < std::abs(rest_) ? (rest_ < 0 ? -1 : 1) : 0);
    }

private:
    int breaks_, each_, rest_;
    int seen_ = 0;
};

// Logical x of each character of a line and of its end: the widths given for its bytes, or else the font's
// advances with the character extra and the justification's share for each break character.
std::vector<int> characterPositions(const Context& c, const gdi::DeviceFont& font, const BYTE* bytes,
                                    const LineCharacters& line, const int* dx) {
    const gdi::FontMetricsInfo& m = font.metrics();
    // One entry more than there are characters: at[0] is 0 and the last is the whole width.
    std::vector<int> at(line.size() + 1);
    BreakShares shares(c.state);
    for (std::size_t i = 0; i < line.size(); ++i) {
        int advance = 0;
        if (dx) {
            // The caller's widths are given per byte, so a two-byte character takes the sum of
            // both. They replace the character extra and the justification altogether.
            for (UINT b = line.start(i); b < line.start(i + 1); ++b) advance += dx[b];
        } else {
            // The first byte is enough to recognise a space, as no lead byte equals it.
            const BYTE first = bytes[line.start(i)];
            advance =
                (line.codes.empty() ? logicalAdvance(c, m, first) : logicalWidth(c, font.advance(line.codes[i]))) +
                c.state.charExtra + shares.next(first);
        }
        at[i + 1] = at[i] + advance;
    }
    return at;
}

// Serves both TextOut and ExtTextOut. It first works out positions in logical units and updates
// the current position, and only then turns to the device.
BOOL drawText(HDC dc, int x, int y, UINT options, const RECT* box, const char* text, UINT count, const int* dx) {
    Context* c = findContext(dc);
    if (!c) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    const gdi::FontMetricsInfo& m = font->metrics();
    const auto* bytes = reinterpret_cast<const BYTE*>(text ? text : "");
    const LineCharacters line = splitCharacters(bytes, count, selectedCharSet(*c));
    // Logical x of every character and of the end.
    const std::vector<int> at = characterPositions(*c, *font, bytes, line, dx);
    // From here on count is in characters, not bytes; line.bytes keeps the byte count for the
    // device.
    count = static_cast<UINT>(line.size());
    const UINT align = c->state.align;
    // The point given by the caller is ignored in this mode, and the current position takes its
    // place.
    if (align & TA_UPDATECP) x = c->state.position.x, y = c->state.position.y;
    int start = x;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value must be compared, and before
    // TA_RIGHT is tested. TA_BASELINE and TA_BOTTOM below are related in the same way.
    if ((align & TA_CENTER) == TA_CENTER) {
        start = x - at[count] / 2;
    } else if (align & TA_RIGHT) {
        start = x - at[count];
    }
    // Left-aligned text leaves the position at its end and right-aligned text at its start, so
    // that the next run goes on from there.
    if (align & TA_UPDATECP) c->state.position.x = (align & TA_RIGHT) ? start : start + at[count];
    // This comes after the position is updated, so a context that only gives information tracks
    // text as a drawing one would.
    if (!c->device || c->informationOnly) return true;

    const Object* fontObject = findObject(c->state.font, ObjectKind::Font);
    // Escapement is in tenths of a degree; the remainder makes a full turn of 3600 the same as
    // none, which takes the simpler path.
    const int escapement = fontObject ? fontObject->font.lfEscapement % 3600 : 0;
    gdi::TextRun run;
    // The buffer is kept for each thread to save an allocation for each text. run.offsets only
    // points into it, so the run must not outlive this call.
    thread_local std::vector<double> offsets;
    offsets.assign(count, 0.0);
    if (escapement == 0) {
        const POINT origin = gdi::toDevice(*c, {start, y});
        double baseline = origin.y;
        // y names the baseline, the bottom or, by default, the top of the text. With y at pixel
        // 100, an ascent of 12 and a descent of 3, the baseline falls on 100, 97 or 112.
        if ((align & TA_BASELINE) == TA_BASELINE) {
            baseline = origin.y;
        } else if (align & TA_BOTTOM) {
            baseline = origin.y - m.descent;
        } else {
            baseline = origin.y + m.ascent;
        }
        // Each position is mapped from the start of the line instead of adding up rounded widths,
        // so rounding does not build up along the text.
        for (UINT i = 0; i < count; ++i) offsets[i] = gdi::toDevice(*c, {start + at[i], y}).x - origin.x;
        const int end = gdi::toDevice(*c, {start + at[count], y}).x;
        run.x = origin.x;
        run.baseline = baseline;
        const int top = static_cast<int>(std::lround(baseline)) - m.ascent;
        // The mapping may run leftwards, so that end lies before origin; min and max keep the box
        // in order.
        run.opaqueBox = RECT{std::min(origin.x, end), top, std::max(origin.x, end), top + m.height};
    } else {
        // The baseline turns counter-clockwise as seen by the escapement, from the device's x axis whatever the
        // mapping's signs; the alignment moves the start along it and across it.
        run.angle = escapement * M_PI / 1800;
        const double sx = std::fabs(gdi::scaleX(c->state.map));
        const double along = (start - x) * sx;
        // The distance from the reference point to the baseline, at right angles to the text and
        // positive downwards as for level text.
        const double across = (align & TA_BASELINE) == TA_BASELINE ? 0 : (align & TA_BOTTOM) ? -m.descent : m.ascent;
        const POINT reference = gdi::toDevice(*c, {x, y});
        const double cosA = std::cos(run.angle), sinA = std::sin(run.angle);
        // Turns the pair (along, across) by the angle, with rows growing downwards. At 90 degrees
        // the cosine is 0 and the sine 1, so the baseline lies across pixels to the right of the
        // point and the text runs upwards.
        run.x = reference.x + along * cosA + across * sinA;
        run.baseline = reference.y - along * sinA + across * cosA;
        // These are distances along the turned baseline, left unrounded for the device to place.
        for (UINT i = 0; i < count; ++i) offsets[i] = at[i] * sx;
    }

    // The clip is given to the device once: the drawable area, and the box when the text is clipped to it.
    Region clip = gdi::drawableRegion(*c);
    // The box narrows the drawable area and cannot widen it.
    if (box && (options & ETO_CLIPPED)) clip.intersect(gdi::toDeviceRect(*c, *box));
    c->device->setClip(clip);
    const gdi::Colour background = gdi::resolveColour(*c, c->state.background);
    // The box is painted after the clip is set and before the text, which would otherwise be
    // covered.
    if (box && (options & ETO_OPAQUE)) c->device->fill(gdi::toDeviceRect(*c, *box), solid(background), {});
    // The run holds views of the caller's bytes and of the local line, which stay alive until the
    // device has drawn. characters is empty for a font of one byte a character.
    run.text = std::span<const BYTE>(bytes, line.bytes);
    run.characters = line.codes;
    run.offsets = offsets;
    run.colour = gdi::resolveColour(*c, c->state.text);
    // Once the opaque box has been filled, the run does not paint its own background as well.
    run.opaque = c->state.backgroundMode == OPAQUE && !(box && (options & ETO_OPAQUE));
    run.background = background;
    c->device->text(run, *font);
    return true;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
    if (count >= 0 && (text || count == 0) &&
        Recorded(dc, MetaFunction::TextOut,
                 MetaParams{count}.bytes({reinterpret_cast<const BYTE*>(text), std::size_t(count)}).point({x, y}))) {
        return true;
    }
    // A negative count must be refused before the cast, which would turn it into a huge length.
    return count >= 0 && drawText(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* r, const char* text, UINT count, const int* dx) {
    if (Context* c = findContext(dc); c && gdi::recorderOf(*c) && (text || count == 0)) {
        // Without a rectangle the options are written as 0, since they only concern the rectangle.
        MetaParams p = MetaParams().point({x, y}).word(static_cast<int>(count)).word(static_cast<int>(r ? options : 0));
        // The four words are present only when one of these options is set, so a reader can tell
        // from the options word whether they follow.
        if (r && (options & (ETO_OPAQUE | ETO_CLIPPED))) p.word(r->left).word(r->top).word(r->right).word(r->bottom);
        p.bytes({reinterpret_cast<const BYTE*>(text), count});
        // The widths come last, one for each byte of the text, and are left out when dx is null.
        for (UINT i = 0; dx && i < count; ++i) p.word(dx[i]);
        gdi::recorderOf(*c)->record(MetaFunction::ExtTextOut, p);
        return true;
    }
    return drawText(dc, x, y, options, r, text, count, dx);
}

BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size) {
    Context* c = findContext(dc);
    // A null text is accepted only with a count of 0, which measures as width 0 and the font's
    // height.
    if (!c || !size || count < 0 || (count > 0 && !text)) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    const gdi::FontMetricsInfo& m = font->metrics();
    const auto* bytes = reinterpret_cast<const BYTE*>(text ? text : "");
    int width = 0;
    if (doubleByteCodePage(selectedCharSet(*c))) {
        const LineCharacters line = splitCharacters(bytes, static_cast<UINT>(count), selectedCharSet(*c));
        // The last position is the end of the line, so the result agrees with where drawText puts
        // it.
        width = characterPositions(*c, *font, bytes, line, nullptr).back();
    } else {
        // The same sum as characterPositions makes for single-byte text, without building the
        // vectors. The two must be changed together, or measured and drawn widths would differ.
        // The character extra is also counted after the last character.
        BreakShares shares(c->state);
        for (int i = 0; i < count; ++i)
            width += logicalAdvance(*c, m, bytes[i]) + c->state.charExtra + shares.next(bytes[i]);
    }
    *size = SIZE{width, logicalHeight(*c, m.height)};
    return true;
}

DWORD GetTextExtent(HDC dc, const char* text, int count) {
    SIZE s;
    if (!GetTextExtentPoint(dc, text, count, &s)) return 0;
    // The width is in the low word and the height in the high one, each cut to 16 bits: 120 by 16
    // gives 0x00100078.
    return MAKELONG(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy));
}

namespace {

TEXTMETRIC textMetrics(const Context& c, const gdi::FontMetricsInfo& m) {
    TEXTMETRIC tm;
    tm.tmHeight = logicalHeight(c, m.height);
    tm.tmAscent = logicalHeight(c, m.ascent);
    // Taken as the difference so that ascent and descent add up to the height after rounding. With
    // 14 = 11 + 3 pixels at scale 2, height is 7 and ascent 6, so descent is 1; rounding 1.5 by
    // itself would give 2 and a sum of 8.
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = logicalHeight(c, m.internalLeading);
    tm.tmExternalLeading = logicalHeight(c, m.externalLeading);
    tm.tmAveCharWidth = logicalWidth(c, m.averageWidth);
    tm.tmMaxCharWidth = logicalWidth(c, m.maxWidth);
    tm.tmWeight = m.weight;
    tm.tmItalic = m.italic;
    tm.tmUnderlined = m.underline;
    tm.tmStruckOut = m.strikeOut;
    tm.tmPitchAndFamily = m.pitchAndFamily;
    tm.tmOverhang = logicalWidth(c, m.overhang);
    tm.tmCharSet = ANSI_CHARSET;
    return tm;
}

}  // namespace

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    Context* c = findContext(dc);
    if (!c || !metrics) return false;
    // The metrics come from the font made for the device, measured back into logical units, and
    // not from the sizes asked for in the LOGFONT.
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    *metrics = textMetrics(*c, font->metrics());
    return true;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int* widths) {
    Context* c = findContext(dc);
    // The advance table is looked up by a single byte, hence the limit of 255. widths must have
    // room for last - first + 1 entries.
    if (!c || !widths || first > last || last > 255) return false;
    const gdi::DeviceFont* font = gdi::selectedFont(*c);
    if (!font) return false;
    // These are bare advances; the character extra and justification that drawText adds are not
    // included.
    for (UINT ch = first; ch <= last; ++ch)
        widths[ch - first] = logicalAdvance(*c, font->metrics(), static_cast<BYTE>(ch));
    return true;
}

int GetTextFace(HDC dc, int count, char* face) {
    Context* c = findContext(dc);
    Object* font = c ? findObject(c->state.font, ObjectKind::Font) : nullptr;
    if (!font || !face || count <= 0) return 0;
    // count includes the terminating zero: "Courier" with a count of 5 gives "Cour" and returns 4.
    const std::size_t n = std::min<std::size_t>(std::strlen(font->font.lfFaceName), count - 1);
    std::memcpy(face, font->font.lfFaceName, n);
    face[n] = 0;
    return static_cast<int>(n);
}

int EnumFonts(HDC dc, const char* face, FONTENUMPROC proc, LPARAM data) {
    Context* c = findContext(dc);
    // A context without a device of its own asks its maker for the fonts.
    gdi::Device* device = c ? (c->device ? c->device : c->maker) : nullptr;
    if (!device || !proc) return 0;
    // Stays 1 when no face matches, so 0 comes back from here on only if the callback returned it.
    int result = 1;
    for (const gdi::FaceInfo& info : device->faces()) {
        // A null or empty name lists all faces; otherwise the name is compared without regard to
        // case.
        if (face && *face && strcasecmp(face, info.face.c_str()) != 0) continue;
        LOGFONT lf;
        // Faces are shown at a sample height of 16 device pixels, given in logical units here and
        // in pixels in the request below.
        lf.lfHeight = logicalHeight(*c, 16);
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = info.pitchAndFamily;
        lf.lfCharSet = ANSI_CHARSET;
        std::strncpy(lf.lfFaceName, info.face.c_str(), LF_FACESIZE - 1);
        gdi::FontRequest request;
        request.height = 16;
        request.face = info.face;
        request.pitchAndFamily = info.pitchAndFamily;
        // The font is made only to fill in the metrics and is released at the end of this turn. If
        // it cannot be made, the callback still gets the face, with tm left as constructed.
        const auto made = device->makeFont(request);
        TEXTMETRIC tm;
        if (made) tm = textMetrics(*c, made->metrics());
        // lf and tm are locals of this turn of the loop, so the callback must copy what it wants
        // to keep.
        result = proc(&lf, &tm, info.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
        if (!result) break;
    }
    return result;
}

}  // namespace vistrel
