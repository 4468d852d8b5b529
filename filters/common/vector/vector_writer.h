// What a filter of drawings writes through: the records of a vector section, built from points, shapes and
// text in the drawing's own units. The writer keeps the attributes in force in a VectorState that the filter
// holds in its save data, so that a read step can begin by sending the whole state again (resend), and a chunk
// made again from a saved position plays exactly as it did the first time.
#pragma once

#include <span>
#include <string_view>

#include "contracts/vector_records.h"
#include "filters/frame/output.h"

namespace vistrel::vector {

// Attribute transforms kept in the state; a filter with longer lists sends them itself.
inline constexpr std::size_t kStateTransforms = 4;
// The most transform entries one bracket record can carry.
inline constexpr std::size_t kMostBracketTransforms =
    (kLargestVectorData - sizeof(VectorBracketHead)) / sizeof(TransformEntry);

// The attributes in force, as the last records sent them. Trivially copyable: it lives in save data.
struct VectorState {
    enum Present : DWORD {
        kFont = 1u << 0,
        kPen = 1u << 1,
        kBrush = 1u << 2,
        kFillMode = 1u << 3,
        kCharExtra = 1u << 4,
        kRop2 = 1u << 5,
        kTextColour = 1u << 6,
        kBkMode = 1u << 7,
        kBkColour = 1u << 8,
        kTransforms = 1u << 9,
        kClipMode = 1u << 10,
        kPointMode = 1u << 11,
        kFrameIndents = 1u << 12,
        kFrameAlign = 1u << 13,
        kSpacing = 1u << 14,
    };
    DWORD present = 0;  // Present: the attributes sent at least once
    VectorFont font;
    VectorPen pen;
    VectorBrush brush;
    WORD fillMode = 1;
    SHORT charExtra = 0;
    WORD rop2 = 13;
    DWORD textColour = 0;
    WORD bkMode = 1;
    DWORD bkColour = 0x00FFFFFF;
    WORD clipMode = 0;
    WORD pointMode = 0;
    VectorFrameIndents indents;
    WORD frameAlign = 1;
    VectorSpacing spacing;
    WORD transformCount = 0;
    TransformEntry transforms[kStateTransforms] = {};
};

// Builders of single transform entries; compose a list of them for a group, a path or the attributes.
namespace transform {
TransformEntry translation(SHORT dx, SHORT dy);
// x scaled by xMul / xDiv and y by yMul / yDiv about the origin.
TransformEntry scaling(VectorPoint origin, SHORT xMul, SHORT xDiv, SHORT yMul, SHORT yDiv);
// A turn counter-clockwise as seen, in tenths of a degree, about the origin.
TransformEntry rotation(VectorPoint origin, SHORT angle);
// x moved by y * xyMul / xyDiv and y by x * yxMul / yxDiv about the origin.
TransformEntry shear(VectorPoint origin, SHORT xyMul, SHORT xyDiv, SHORT yxMul, SHORT yxDiv);
}  // namespace transform

class VectorWriter {
public:
    VectorWriter(const frame::Output& out, VectorState& state) : out_(out), state_(state) {}

    // The section's declaration: its header, then an optional fixed palette.
    void header(const VectorHeader& header) const { out_.putVectorHeader(&header); }
    void startPalette() const { out_.startPalette(); }
    void paletteEntry(BYTE red, BYTE green, BYTE blue) const { out_.putPaletteEntry(red, green, blue); }

    // Sends every attribute the state holds; a read step begins with it.
    void resend() const;

    // Attributes: sent and kept in the state.
    void font(const VectorFont& font) const;
    void pen(const VectorPen& pen) const;
    void pen(VectorPenStyle style, SHORT width, DWORD colour) const;
    void brush(const VectorBrush& brush) const;
    void brush(VectorBrushStyle style, DWORD colour, VectorHatch hatch = VectorHatch::Horizontal) const;
    // For filters that choose a pen and brush for each shape: sent only when they differ from the ones in force
    // (a pen's y width, which no player reads, aside).
    void select(const VectorPen& pen) const;
    void select(const VectorBrush& brush) const;
    void fillMode(VectorFillMode mode) const;
    void charExtra(SHORT extra) const;
    void rop2(WORD rop) const;
    void textColour(DWORD colour) const;
    void bkMode(VectorBkMode mode) const;
    void bkColour(DWORD colour) const;
    void clipMode(WORD mode) const;
    void pointMode(WORD mode) const;
    void frameIndents(const VectorFrameIndents& indents) const;
    void frameAlign(VectorFrameAlign align) const;
    void spacing(SHORT line, SHORT paragraph) const;
    // Replaces the attribute transforms; an empty list removes them. Lists longer than the state holds are
    // sent but kept only as far as they fit, so a filter that uses them sends them again itself.
    void transforms(std::span<const TransformEntry> list) const;

    // Shapes.
    void rectangle(const VectorRect& r) const { object(SOVO_RECTANGLE, r); }
    void ellipse(const VectorRect& r) const { object(SOVO_ELLIPSE, r); }
    void roundRect(const VectorRect& r, WORD cornerWidth, WORD cornerHeight) const;
    // id is SOVO_ARC, SOVO_CHORD, SOVO_PIE or SOVO_ARCREVERSE.
    void arc(WORD id, const VectorArc& arc) const { object(id, arc); }
    // id is SOVO_ARCANGLE, SOVO_CHORDANGLE, SOVO_PIEANGLE or SOVO_ARCANGLEREVERSE.
    void arcAngle(WORD id, const VectorArcAngle& arc) const { object(id, arc); }
    // id is one of SOVO_ARC3PT to SOVO_ELLIPSE3PT.
    void threePoints(WORD id, const VectorThreePoints& points) const { object(id, points); }
    // id is SOVO_ELLIPTICARC, SOVO_ELLIPTICPIE or SOVO_ELLIPTICCHORD.
    void ellipticArc(WORD id, const VectorEllipticArc& arc) const { object(id, arc); }
    void line(VectorPoint from, VectorPoint to) const { object(SOVO_LINE, VectorLine{from, to}); }
    void pixel(VectorPoint at, DWORD colour) const { object(SOVO_SETPIXEL, VectorPixel{at, colour}); }
    void floodFill(VectorPoint at, DWORD boundary) const { object(SOVO_FLOODFILL, VectorFloodFill{at, boundary}); }
    // A whole point list: its begin, the points in batches, its end.
    void poly(PolyType type, std::span<const VectorPoint> points) const;

    // The current position.
    void moveTo(VectorPoint p) const { object(SOVO_MOVETO, p); }
    void lineTo(VectorPoint p) const { object(SOVO_LINETO, p); }
    void rectangleTo(VectorPoint corner) const { object(SOVO_RECTCP, corner); }
    void ellipseAt(SHORT radiusX, SHORT radiusY) const { object(SOVO_ELLIPSECP, VectorRadii{radiusX, radiusY}); }
    void arcThrough(VectorPoint through, VectorPoint end) const { object(SOVO_ARCCP, VectorArcCp{through, end}); }
    void arcAround(VectorPoint centre, SHORT sweep) const;
    void pieAt(SHORT radiusX, SHORT radiusY, SHORT startAngle, SHORT sweep) const;

    // Text, cut to what one record can carry.
    void textOut(VectorPoint at, WORD align, std::string_view text) const;
    void textAtCurrent(WORD align, std::string_view text) const;
    void drawText(const VectorRect& box, WORD format, std::string_view text) const;
    void textAtAngle(const VectorRect& ellipse, SHORT angle, WORD align, std::string_view text) const;

    // Brackets. A group's bounds let a redraw of another area skip it.
    void beginGroup(const VectorRect& bounds, std::span<const TransformEntry> list = {}) const;
    void endGroup() const { empty(SOVO_ENDGROUP); }
    void beginPath(const VectorRect& bounds, std::span<const TransformEntry> list = {}) const;
    void closeSubpath() const { empty(SOVO_CLOSESUBPATH); }
    void endPath() const { empty(SOVO_ENDPATH); }
    void drawPath(WORD flags) const { object(SOVO_DRAWPATH, flags); }

    // Text frames.
    void beginTextFrame(const VectorTextFrame& frame) const { object(SOVO_BEGINTEXTFRAME, frame); }
    void endTextFrame() const { empty(SOVO_ENDTEXTFRAME); }
    void textRun(std::string_view text) const;
    void frameBox(const VectorRect& box) const { object(SOVO_FRAMEBOX, box); }
    void frameNextLine() const { empty(SOVO_FRAMENEXTLINE); }
    void endParagraph() const { empty(SOVO_ENDPARA); }

    // A place where a chunk may end; Stop when the read step must end now.
    frame::Flow groupBreak() const { return out_.putBreak(BreakType::VectorGroup); }

    // Any record, for what the builders above do not cover.
    template <class T>
    void object(WORD id, const T& data) const {
        static_assert(sizeof(T) <= kLargestVectorData);
        out_.vectorObject(id, static_cast<WORD>(sizeof data), &data);
    }
    template <class T>
    void attr(WORD id, const T& data) const {
        static_assert(sizeof(T) <= kLargestVectorData);
        out_.vectorAttr(id, static_cast<WORD>(sizeof data), &data);
    }
    void empty(WORD id) const { out_.vectorObject(id, 0, nullptr); }

private:
    template <class Head>
    void text(WORD id, Head head, std::string_view chars) const;
    void bracket(WORD id, const VectorRect& bounds, std::span<const TransformEntry> list) const;
    void sendTransforms(std::span<const TransformEntry> list) const;

    const frame::Output& out_;
    VectorState& state_;
};

}  // namespace vistrel::vector
