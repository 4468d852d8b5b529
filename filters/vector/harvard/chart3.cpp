// Version 3 charts: groups of drawing objects, each drawn with the attributes that the records before it set,
// and texts in frames. A break follows every whole object, so that a chunk starts between two records.
#include <algorithm>

#include "filters/vector/harvard/harvard.h"

namespace vistrel::harvard {
namespace {

using frame::Flow;

// read3 looks for these between groups and drops other types by length. kEndOfGroup is the
// exception: groupContents looks for it, and types inside a group are those of Object.
enum Record3 : WORD {
    kEndOfChart = 1,
    kEndOfPage = 517,
    kNextPage = 516,
    kEndOfPages = 513,
    kGroup = 612,
    kGroupTransform = 616,
    kEndOfGroup = 0x1FFF,
};

// A shape's low four bits carry its fill variant, which applyFill takes from the type: 0x1061 is a
// polygon of variant 1. New values must keep clear of base + 0 to 2, 7 and 8 of the shapes, as
// object3 tests those first.
enum Object : WORD {
    kNothing = 0x0266,
    kEllipse = 0x1020,
    kArc = 0x1030,
    kPieSide = 0x1040,
    kPolyline = 0x1050,
    kPolygon = 0x1060,
    kBox = 0x1070,
    kCurve = 0x1080,
    kCurvedPolygon = 0x1090,
    kMarkerLine = 0x10A0,
    kMarkerLine2 = 0x10A1,
    kText = 0x10B0,
    kPenColour = 0x1100,
    kBrushColour = 0x110B,
    kSecondColour = 0x110C,
    kKind8Colour = 0x1110,
    kPenWidth = 0x1120,
    kPenStyle = 0x112B,
    kOutline = 0x112D,
    kFillPattern = 0x112E,
    kTransform = 0x1160,
};

// The shapes come in variants 0-2, 7 and 8 of their fill kind.
bool shapeOf(WORD type, WORD base) {
    const WORD variant = static_cast<WORD>(type - base);
    // 0x1068 against base 0x1060 gives variant 8 and is accepted; 0x1063 gives 3 and is not, so
    // such an object falls through object3 without drawing.
    return type >= base && (variant <= 2 || variant == 7 || variant == 8);
}

SHORT s(long v) {
    return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
}

// The box runs left, top, right, bottom, and top is the larger y.
VectorRect around(SHORT x, SHORT y, SHORT rx, SHORT ry) {
    return {s(x - rx), s(y + ry), s(x + rx), s(y - ry)};
}

}  // namespace

// Four bytes are read whatever the kind, so the fields behind the colour stay in step. Kind 255 is
// a direct colour with red in the lowest byte: 255, 128, 0 gives 0x020080FF. Kinds 1 to 254 are
// palette entries counted from one and wrapped to the palette's size: kind 18 with 16 entries
// gives entry 1. The max with 1 prevents a division by zero when the palette is empty.
DWORD HarvardFilter::colour(Fields& f) const {
    const BYTE k = f.u8();
    const BYTE r = f.u8(), g = f.u8(), b = f.u8();
    if (k == 0) return 0x02000000;
    if (k == 255) return 0x02000000u | r | g << 8 | b << 16;
    return 0x01000000u | static_cast<DWORD>((k - 1) % std::max<WORD>(saved.paletteCount, 1));
}

// The four factors are numerators over 128, so 128 stands for one and 192 for 1.5. Parts equal to
// the identity get no flag; a full identity therefore has flags 0, which read3 takes as no
// transform at all.
TransformEntry HarvardFilter::transform(Fields& f) const {
    const LONG a = floatValue(f.u32(), 7), b = floatValue(f.u32(), 7), c = floatValue(f.u32(), 7),
               d = floatValue(f.u32(), 7), e = floatValue(f.u32()), g = floatValue(f.u32());
    TransformEntry t;
    // The entry is a packed record: its fields are assigned, never bound to references.
    if (a != 128) {
        t.xxDiv = 128;
        t.xxMul = s(a);
        t.flags |= kTransformXX;
    }
    if (b != 0) {
        t.yxDiv = 128;
        t.yxMul = s(b);
        t.flags |= kTransformYX;
    }
    if (c != 0) {
        t.xyDiv = 128;
        t.xyMul = s(c);
        t.flags |= kTransformXY;
    }
    if (d != 128) {
        t.yyDiv = 128;
        t.yyMul = s(d);
        t.flags |= kTransformYY;
    }
    if (e != 0) {
        t.offsetX = s(e);
        t.flags |= kTransformOffsetX;
    }
    if (g != 0) {
        t.offsetY = s(g);
        t.flags |= kTransformOffsetY;
    }
    return t;
}

void HarvardFilter::read3(const vector::VectorWriter& w) {
    Attributes& a = saved.attrs;
    // A break may have ended the last call inside a group, whose remaining objects must be read
    // before another chart record is looked for.
    if (saved.inGroup && groupContents(w) == Flow::Stop) return;
    for (;;) {
        bool end = false;
        const RecordHead h = readHead(reader_, end);
        if (end || h.type == kEndOfChart) {
            endChart();
            return;
        }
        // In other kinds of chart this record is dropped like an unknown one and reading goes on.
        if (h.type == kEndOfPage && saved.kind == Kind::Chart3Pages) {
            reader_.skip(h.length);
            for (;;) {
                const RecordHead next = readHead(reader_, end);
                if (end || next.type == kEndOfChart || next.type == kEndOfPages) break;
                if (next.type == kNextPage) {
                    // Steps back over the head just read, so the next call starts on the page
                    // record itself. The page number and the section break belong to this step,
                    // and without a further page the chart is ended below instead.
                    reader_.skip(-4);
                    ++saved.page;
                    out.putBreak(BreakType::EndOfSection);
                    return;
                }
                reader_.skip(next.length);
            }
            endChart();
            return;
        }
        const std::vector<BYTE> body = reader_.take(h.length);
        Fields f(body);
        if (h.type == kGroupTransform) {
            a.pending = transform(f);
            // The transform waits for the next group. An identity cancels one that was still
            // waiting.
            a.transformPending = a.pending.flags != 0;
        } else if (h.type == kGroup) {
            // The file's order is left, bottom, right, top, and the rectangle is built as left,
            // top, right, bottom.
            const SHORT left = f.s16(), bottom = f.s16(), right = f.s16(), top = f.s16();
            w.pen(a.pen);
            const VectorRect bounds{left, top, right, bottom};
            if (a.transformPending)
                w.beginGroup(bounds, {&a.pending, 1});
            else
                w.beginGroup(bounds);
            // A waiting transform serves one group; without this the next group would be
            // transformed as well.
            a.transformPending = false;
            a.groupTransformSent = false;
            // Set before the contents are read, because a Stop inside them returns at once and the
            // next call finds its way back by this flag.
            saved.inGroup = true;
            if (groupContents(w) == Flow::Stop) return;
        }
    }
}

// The objects of a group up to its end; Stop when a break ends the step inside it.
Flow HarvardFilter::groupContents(const vector::VectorWriter& w) {
    for (;;) {
        bool end = false;
        const RecordHead h = readHead(reader_, end);
        // The end of the data closes the group just as its end record does, so an opened group
        // still gets its endGroup.
        if (end || h.type == kEndOfGroup) {
            // A transform sent among the objects is replaced by one marked as no operation before
            // the group is closed.
            if (saved.attrs.groupTransformSent) {
                TransformEntry inert;
                inert.flags = kTransformNoOp;
                w.transforms({&inert, 1});
                saved.attrs.groupTransformSent = false;
            }
            w.endGroup();
            saved.inGroup = false;
            return Flow::Continue;
        }
        // The body is taken whole before it is drawn, so after a Stop the reader already stands at
        // the next record.
        const std::vector<BYTE> body = reader_.take(h.length);
        Fields f(body);
        if (object3(w, h.type, f) == Flow::Stop) return Flow::Stop;
    }
}

// Variants 0, 1 and 8 overwrite the saved brush, and 2 and 7 use it as it stands. The change
// lasts: a variant 2 shape after a variant 0 one is hollow too, until a pattern record or another
// variant sets the style.
void HarvardFilter::applyFill(const vector::VectorWriter& w, WORD type) {
    VectorBrush& b = saved.attrs.brush;
    switch (type & 0x0F) {
        case 0:
            b.style = static_cast<WORD>(VectorBrushStyle::Hollow);
            break;
        case 1:
            b.style = static_cast<WORD>(VectorBrushStyle::Solid);
            break;
        case 8:
            b.style = static_cast<WORD>(VectorBrushStyle::Solid);
            b.colour = saved.attrs.kind8Colour;
            break;
        default:
            break;
    }
    // For a hatch the brush colour becomes the background and the second colour goes to the hatch
    // lines. The swap is made on a copy, so the saved brush keeps its own colour for the next
    // shape.
    VectorBrush sent = b;
    if (b.style == static_cast<WORD>(VectorBrushStyle::Hatched)) {
        w.bkMode(VectorBkMode::Opaque);
        w.bkColour(b.colour);
        sent.colour = saved.attrs.secondColour;
    } else {
        w.bkMode(VectorBkMode::Transparent);
    }
    w.brush(sent);
}

// Shapes, markers and texts draw and end in a break. Attribute records change the saved state, in
// some cases send the pen or transform, and return Continue, so no break comes between them and
// the object they prepare.
Flow HarvardFilter::object3(const vector::VectorWriter& w, WORD type, Fields& f) {
    Attributes& a = saved.attrs;
    // A pen that was switched off comes back when its colour, width or outline is set; dots and
    // dashes are left as they are.
    const auto penOn = [&a] {
        if (a.pen.style == static_cast<WORD>(VectorPenStyle::None)) a.pen.style = 0;
    };
    if (shapeOf(type, kEllipse)) {
        const SHORT x = f.s16(), y = f.s16(), rx = f.s16(), ry = f.s16();
        applyFill(w, type);
        w.ellipse(around(x, y, rx, ry));
        return w.groupBreak();
    }
    if (shapeOf(type, kArc)) {
        const SHORT x = f.s16(), y = f.s16(), rx = f.s16(), ry = f.s16(), pie = f.s16(), a1 = f.s16(), a2 = f.s16();
        applyFill(w, type);
        w.arcAngle(pie ? SOVO_PIEANGLE : SOVO_ARCANGLE, {around(x, y, rx, ry), a1, a2});
        return w.groupBreak();
    }
    // The side of a disc is a closed band: the arc from a1 to a2, then the same arc lowered by t
    // and run backwards from a2 to a1. With y 1000, ry 200 and t 100 the upper box spans 1200 to
    // 800 and the lower one 1100 to 700. Both arcs must run in opposite senses, or the outline
    // would cross itself.
    if (shapeOf(type, kPieSide)) {
        const SHORT x = f.s16(), y = f.s16(), rx = f.s16(), ry = f.s16(), a1 = f.s16(), a2 = f.s16(), t = f.s16();
        applyFill(w, type);
        w.beginPath({s(x - rx), y, s(x + rx), s(y - ry - t)});
        const VectorRect top = around(x, y, rx, ry);
        w.arcAngle(SOVO_ARCANGLE, {top, a1, a2});
        const VectorRect down{top.left, s(top.top - t), top.right, s(top.bottom - t)};
        w.arcAngle(SOVO_ARCANGLEREVERSE, {down, a2, a1});
        w.endPath();
        w.drawPath(kPathOutline | kPathFill);
        return w.groupBreak();
    }
    if (type == kPolyline || type == kCurve || shapeOf(type, kPolygon) || shapeOf(type, kCurvedPolygon)) {
        polyParts(w, type, f);
        return w.groupBreak();
    }
    if (shapeOf(type, kBox)) {
        applyFill(w, type);
        box(w, f);
        return w.groupBreak();
    }
    switch (type) {
        case kMarkerLine:
        case kMarkerLine2:
            markerLine(w, f);
            return w.groupBreak();
        case kText:
            text3(w, f);
            return w.groupBreak();
        case kPenColour:
            a.pen.colour = colour(f);
            penOn();
            w.pen(a.pen);
            break;
        case kBrushColour:
            a.brush.colour = colour(f);
            break;
        case kSecondColour:
            a.secondColour = colour(f);
            break;
        case kKind8Colour:
            f.skip(4);
            a.kind8Colour = colour(f);
            break;
        case kPenWidth:
            a.pen.widthX = a.pen.widthY = f.s16();
            penOn();
            w.pen(a.pen);
            break;
        case kPenStyle: {
            const WORD v = f.u16();
            // No penOn is needed, as the style is overwritten in any case; values other than 1 and
            // 2 give a solid line.
            a.pen.style = static_cast<WORD>(v == 1   ? VectorPenStyle::Dot
                                            : v == 2 ? VectorPenStyle::Dash
                                                     : VectorPenStyle::Solid);
            w.pen(a.pen);
            break;
        }
        case kOutline:
            // Read by polyParts alone, where it decides whether a closed shape is stroked as well
            // as filled.
            a.outline = f.u16() != 0;
            penOn();
            break;
        case kFillPattern: {
            const WORD q = f.u16();
            // Patterns 1 to 10 index the hatch table, 11 means hollow, and anything else is solid.
            // The brush is not sent here: applyFill does that with the next shape.
            if (q < 1 || q > 11) {
                a.brush.style = static_cast<WORD>(VectorBrushStyle::Solid);
            } else if (q == 11) {
                a.brush.style = static_cast<WORD>(VectorBrushStyle::Hollow);
            } else {
                static constexpr WORD kHatches[11] = {0, 3, 4, 2, 4, 1, 5, 0, 4, 2, 3};
                a.brush.style = static_cast<WORD>(VectorBrushStyle::Hatched);
                a.brush.hatch = kHatches[q];
            }
            break;
        }
        case kTransform: {
            const TransformEntry t = transform(f);
            w.transforms({&t, 1});
            a.groupTransformSent = true;
            break;
        }
        default:
            break;
    }
    return Flow::Continue;
}

// Polylines, curves and polygons of several parts: a count of parts, their point counts, then the points.
void HarvardFilter::polyParts(const vector::VectorWriter& w, WORD type, Fields& f) {
    const bool closed = type != kPolyline && type != kCurve;
    const bool curved = type == kCurve || shapeOf(type, kCurvedPolygon);
    f.skip(2);
    const WORD parts = f.u16();
    std::vector<WORD> counts;
    // A part count larger than the record can hold ends with the data.
    for (WORD k = 0; k < parts && f.left() >= 2; ++k) counts.push_back(f.u16());
    if (closed) {
        applyFill(w, type);
        // The closed parts share one path and are filled by a single drawPath. The points are not
        // read yet, so the page's box serves as the bounds.
        w.beginPath(saved.box);
    }
    for (const WORD count : counts) {
        // The stated count is limited by the bytes left, four to a point: 100 points with 40 bytes
        // left give 10. This also bounds the allocation.
        std::vector<VectorPoint> points(std::min<std::size_t>(count, f.left() / 4));
        // Braces fix the order of the two reads, x before y; as arguments of an ordinary call they
        // could be read either way round.
        for (VectorPoint& p : points) p = {f.s16(), f.s16()};
        // A closed part must end where it began, so a triangle of 3 points becomes 4. A part that
        // already repeats its first point is left alone.
        if (closed && !points.empty() && (points.back().x != points[0].x || points.back().y != points[0].y))
            points.push_back(points[0]);
        if (closed)
            w.poly(curved ? PolyType::ClosedBezier : PolyType::Polygon, points);
        else
            w.poly(curved ? PolyType::Bezier : PolyType::Polyline, points);
        if (closed) w.closeSubpath();
    }
    if (closed) {
        w.endPath();
        w.drawPath(saved.attrs.outline ? kPathOutline | kPathFill : kPathFill);
    }
}

// A box: plain, rounded, or in depth with two faces towards one corner.
void HarvardFilter::box(const vector::VectorWriter& w, Fields& f) {
    const WORD style = f.u16();
    // c is the corner rounding in style 3 and the depth in styles 5 to 8; other styles ignore it.
    const SHORT c = f.s16(), x1 = f.s16(), y1 = f.s16(), x2 = f.s16(), y2 = f.s16();
    if (style == 3) {
        w.roundRect({x1, y1, x2, y2}, static_cast<WORD>(c), static_cast<WORD>(c));
        return;
    }
    // The y values may come in either order and are sorted, because the faces below are built from
    // a true top and bottom.
    const SHORT t = std::max(y1, y2), b = std::min(y1, y2);
    w.rectangle({x1, t, x2, b});
    if (style < 5 || style > 8) return;
    const auto p = [](long x, long y) { return VectorPoint{s(x), s(y)}; };
    std::vector<VectorPoint> side, face;
    // The depth runs right and down for 5, right and up for 6, left and up for 7, left and down
    // for 8. Each face shares an edge with the front: in style 6 with x2 1000, t 800 and c 100,
    // both meet at the far corner 1100, 900.
    switch (style) {
        case 5:
            side = {p(x2, t), p(x2, b), p(x2 + c, b - c), p(x2 + c, t - c)};
            face = {p(x1, b), p(x2, b), p(x2 + c, b - c), p(x1 + c, b - c)};
            break;
        case 6:
            side = {p(x2, t), p(x2, b), p(x2 + c, b + c), p(x2 + c, t + c)};
            face = {p(x1, t), p(x2, t), p(x2 + c, t + c), p(x1 + c, t + c)};
            break;
        case 7:
            side = {p(x1, t), p(x1, b), p(x1 - c, b + c), p(x1 - c, t + c)};
            face = {p(x1, t), p(x2, t), p(x2 - c, t + c), p(x1 - c, t + c)};
            break;
        default:
            side = {p(x1, t), p(x1, b), p(x1 - c, b - c), p(x1 - c, t - c)};
            face = {p(x2, b), p(x1, b), p(x1 - c, b - c), p(x2 - c, b - c)};
            break;
    }
    w.poly(PolyType::Polygon, side);
    w.poly(PolyType::Polygon, face);
}

// Markers of one type and size at each point, optionally joined by a line.
void HarvardFilter::markerLine(const vector::VectorWriter& w, Fields& f) {
    Attributes& a = saved.attrs;
    const WORD n = f.u16();
    std::vector<VectorPoint> points(std::min<std::size_t>(n, f.left() / 4));
    for (VectorPoint& p : points) p = {f.s16(), f.s16()};
    const WORD m = f.u16(), k = f.u16(), joined = f.u16();
    // Markers are drawn with a solid line even if the chart's pen is dotted or dashed, so the pen
    // is kept to be put back before the joining line.
    const VectorPen restore = a.pen;
    VectorPen solid = a.pen;
    solid.style = 0;
    w.pen(solid);
    VectorBrush brush = a.brush;
    // Kind 12 is a box with its diagonals and stays unfilled whatever the current fill is.
    if (k == 12) brush.style = static_cast<WORD>(VectorBrushStyle::Hollow);
    w.brush(brush);
    // Whole division drops the remainder: sizes 100 and 101 both give a half of 50 and a quarter
    // of 25.
    const long h = m / 2, q = m / 4;
    for (const VectorPoint& pt : points) {
        const long x = pt.x, y = pt.y;
        const auto line = [&w](long ax, long ay, long bx, long by) { w.line({s(ax), s(ay)}, {s(bx), s(by)}); };
        const auto rect = [&w](long l, long t, long r, long b) { w.rectangle({s(l), s(t), s(r), s(b)}); };
        // A kind outside 1 to 13 draws no marker, but the points can still be joined below.
        switch (k) {
            case 1:
                rect(x - q, y + q, x + q, y - q);
                break;
            case 2:
            case 3:
                line(x - h, y, x + h, y);
                line(x, y + h, x, y - h);
                // Kind 3 is the upright cross of kind 2 with both diagonals added.
                if (k == 3) {
                    line(x - h, y - h, x + h, y + h);
                    line(x - h, y + h, x + h, y - h);
                }
                break;
            case 4:
                rect(x - h, y + h, x + h, y - h);
                break;
            case 5:
                line(x - h, y - h, x + h, y + h);
                line(x - h, y + h, x + h, y - h);
                break;
            case 6:
                line(x, y - h, x + h, y);
                line(x, y + h, x + h, y);
                line(x, y + h, x - h, y);
                line(x, y - h, x - h, y);
                break;
            // With y growing upwards this triangle points up; kind 10 is the same one pointing
            // down. Both are built from lines and so have no fill.
            case 7:
                line(x, y + h, x + h, y - h);
                line(x - h, y - h, x + h, y - h);
                line(x - h, y - h, x, y + h);
                break;
            case 8:
                line(x - h, y - h, x + h, y + h);
                line(x - h, y + h, x + h, y + h);
                line(x - h, y + h, x + h, y - h);
                line(x - h, y - h, x + h, y - h);
                break;
            case 9:
                w.ellipse({s(x - h), s(y - h), s(x + h), s(y + h)});
                break;
            case 10:
                line(x, y - h, x + h, y + h);
                line(x - h, y + h, x + h, y + h);
                line(x - h, y + h, x, y - h);
                break;
            // Five strokes between the points of a five-pointed star, crossing inside it.
            case 11:
                line(x, y + h, x + q, y - h);
                line(x - h, y + q, x + q, y - h);
                line(x - h, y + q, x + h, y + q);
                line(x - q, y - h, x + h, y + q);
                line(x, y + h, x - q, y - h);
                break;
            case 12:
                rect(x - h, y + h, x + h, y - h);
                line(x - h, y + h, x + h, y - h);
                line(x - h, y - h, x + h, y + h);
                break;
            // Two filled bars, the level one drawn over the upright one.
            case 13:
                rect(x - q, y + h, x + q, y - h);
                rect(x - h, y + q, x + h, y - q);
                break;
            default:
                break;
        }
    }
    // The pen must be back before the joining line, which shows the chart's own dots or dashes.
    // The brush was altered for kind 12 alone.
    w.pen(restore);
    if (k == 12) w.brush(a.brush);
    if (joined) w.poly(PolyType::Polyline, points);
}

void HarvardFilter::bullet(const vector::VectorWriter& w, WORD kind, SHORT size, VectorPoint at, DWORD colour) {
    w.brush(VectorBrushStyle::Solid, colour);
    VectorPen pen = saved.attrs.pen;
    pen.colour = colour;
    w.pen(pen);
    // The shapes lie in the square from x to x + d and from y down to y - d. With d 1000, kind 254
    // covers x + 250 to x + 750 and y - 250 to y - 750.
    const long x = at.x, y = at.y, d = size;
    const auto p = [](long px, long py) { return VectorPoint{s(px), s(py)}; };
    switch (kind) {
        case 249: {
            const VectorPoint triangle[] = {p(x, y - d / 4), p(x + d / 2, y - d / 2), p(x, y - 3 * d / 4)};
            w.poly(PolyType::Polygon, triangle);
            break;
        }
        case 250:
            w.ellipse({s(x + d / 2), s(y - d / 2), s(x + 3 * d / 4), s(y - 3 * d / 4)});
            break;
        case 251:
            w.line(p(x + d / 4, y - d / 2), p(x + d / 2, y - d));
            w.line(p(x + d, y), p(x + d / 2, y - d));
            break;
        case 253:
            w.rectangle({s(x + d / 8), s(y - 3 * d / 8), s(x + 7 * d / 8), s(y - 5 * d / 8)});
            break;
        case 254:
            w.rectangle({s(x + d / 4), s(y - d / 4), s(x + 3 * d / 4), s(y - 3 * d / 4)});
            break;
        default:
            break;
    }
    // The bullet's colour was sent without touching the saved attributes, so sending those again
    // is enough to restore them, also after an unknown kind that drew nothing.
    w.brush(saved.attrs.brush);
    w.pen(saved.attrs.pen);
}

// A text in a frame: its header names where the characters start and end; the size is a share of the page.
void HarvardFilter::text3(const vector::VectorWriter& w, Fields& f) {
    w.bkMode(VectorBkMode::Transparent);
    const WORD headerLength = f.u16(), textEnd = f.u16();
    f.skip(58);
    const SHORT x1 = f.s16(), y1 = f.s16(), x2 = f.s16(), y2 = f.s16();
    // headerLength is a position counted from the start of the record, so the characters are found
    // whatever the length of the header before them.
    f.to(headerLength);
    std::string chars;
    while (f.left() > 0) {
        BYTE c = f.u8();
        if (c == 0) break;
        // Byte 253 becomes a hyphen here, which is why it is missing from the bullet test below:
        // such a text is written as characters.
        if (c == 253) c = '-';
        if (c == 252) c = '*';
        if (c == 10) c = ' ';
        chars += static_cast<char>(c);
    }
    // Moves on to the stated end when a zero byte stopped the text early, but does not go back if
    // that end lies before the current position.
    f.to(std::max<std::size_t>(f.at(), textEnd));
    f.skip(2);
    const DWORD textColour = colour(f);
    w.textColour(textColour);
    f.skip(4);
    const LONG size = floatValue(f.u32());
    const long side = std::min<long>(saved.box.right - saved.box.left, saved.box.top - saved.box.bottom);
    VectorFont font = saved.state.font;
    // The size is a percentage of the page's shorter side: 5 on a side of 19000 gives a height of
    // 950.
    font.height = s(size * side / 100);
    const WORD flags = f.u16();
    // The cast to BYTE matters where char is signed, as 249 would otherwise compare as -7. An
    // empty text gives 0 and goes into a frame.
    const auto first = static_cast<BYTE>(chars.empty() ? 0 : chars[0]);
    if (first == 249 || first == 250 || first == 251 || first == 254) {
        bullet(w, first, font.height, {x1, y1}, textColour);
    } else {
        VectorRect frame{x1, y1, x2, y2};
        VectorFrameAlign align = VectorFrameAlign::Centre;
        // The low three bits choose the alignment, and values other than 1 and 3 are centred. A
        // left-aligned frame is widened by two font heights, so a right edge of 5000 with height
        // 900 moves to 6800.
        if ((flags & 7) == 1) {
            align = VectorFrameAlign::Left;
            frame.right = s(frame.right + 2L * font.height);
        } else if ((flags & 7) == 3) {
            align = VectorFrameAlign::Right;
        }
        w.beginTextFrame(VectorTextFrame{frame, 0, 0, 0, {}});
        w.frameAlign(align);
        w.frameIndents({});
        // The style bits differ from those of the version 2 texts: 0x2000 is bold, 0x0200 italic
        // and 0x4000 underlined.
        font.weight = static_cast<SHORT>(flags & 0x2000 ? 700 : 400);
        font.italic = flags & 0x0200 ? 1 : 0;
        font.underline = flags & 0x4000 ? 1 : 0;
        w.font(font);
        w.textRun(chars);
        w.endParagraph();
        w.endTextFrame();
    }
    w.bkMode(VectorBkMode::Opaque);  // before the break: the position is taken inside it
}

}  // namespace vistrel::harvard
