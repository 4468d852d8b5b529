// The records of a vector section, written from shapes, point lists and text.
#include "filters/common/vector/vector_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vistrel::vector {

namespace transform {

// Turns attributes, shapes, point lists and text into vector records and hands them to the frame's
// Output. An attribute setter stores its value in the shared VectorState, marks its bit in present
// and sends the record; resend() replays the marked attributes later. Shapes and text leave the
// state alone. Records of varying length are put together in a local buffer of kLargestVectorData
// bytes, so their lists and text are cut to fit. The transform builders only fill entries, which
// reach the output through transforms(), beginGroup() or beginPath().
TransformEntry translation(SHORT dx, SHORT dy) {
    TransformEntry e;
    e.flags = kTransformOffsetX | kTransformOffsetY;
    e.offsetX = dx;
    e.offsetY = dy;
    return e;
}

// Each factor is a fraction of two integers: with origin.x 100, xMul 3 and xDiv 2, an x of 110
// lies 10 from the origin and moves to 115.
TransformEntry scaling(VectorPoint origin, SHORT xMul, SHORT xDiv, SHORT yMul, SHORT yDiv) {
    TransformEntry e;
    e.flags = kTransformXX | kTransformYY;
    e.originX = origin.x;
    e.originY = origin.y;
    e.xxMul = xMul;
    e.xxDiv = xDiv;
    e.yyMul = yMul;
    e.yyDiv = yDiv;
    return e;
}

// The angle is stored as given, so a quarter turn is 900.
TransformEntry rotation(VectorPoint origin, SHORT angle) {
    TransformEntry e;
    e.flags = kTransformRotation;
    e.originX = origin.x;
    e.originY = origin.y;
    e.angle = angle;
    return e;
}

// With xyMul 1 and xyDiv 2, a point whose y is 10 from the origin has its x moved by 5. Both
// directions are flagged, so both fractions have to be given.
TransformEntry shear(VectorPoint origin, SHORT xyMul, SHORT xyDiv, SHORT yxMul, SHORT yxDiv) {
    TransformEntry e;
    e.flags = kTransformXY | kTransformYX;
    e.originX = origin.x;
    e.originY = origin.y;
    e.xyMul = xyMul;
    e.xyDiv = xyDiv;
    e.yxMul = yxMul;
    e.yxDiv = yxDiv;
    return e;
}

}  // namespace transform

// Goes through attr() and not through the setters, so replaying leaves the state as it was. An
// attribute that was never set is skipped, and its default in VectorState is not sent.
void VectorWriter::resend() const {
    const VectorState& s = state_;
    const auto has = [&](DWORD bit) { return (s.present & bit) != 0; };
    if (has(VectorState::kFont)) attr(SOVA_FONT, s.font);
    if (has(VectorState::kPen)) attr(SOVA_PEN, s.pen);
    if (has(VectorState::kBrush)) attr(SOVA_BRUSH, s.brush);
    if (has(VectorState::kFillMode)) attr(SOVA_POLYFILLMODE, s.fillMode);
    if (has(VectorState::kCharExtra)) attr(SOVA_TEXTCHAREXTRA, s.charExtra);
    if (has(VectorState::kRop2)) attr(SOVA_ROP2, s.rop2);
    if (has(VectorState::kTextColour)) attr(SOVA_TEXTCOLOR, s.textColour);
    if (has(VectorState::kBkMode)) attr(SOVA_BKMODE, s.bkMode);
    if (has(VectorState::kBkColour)) attr(SOVA_BKCOLOR, s.bkColour);
    // Only the kept entries are replayed. A list that was set to empty is still marked and sends a
    // count of 0, so the removal is replayed too.
    if (has(VectorState::kTransforms)) sendTransforms({s.transforms, s.transformCount});
    if (has(VectorState::kClipMode)) attr(SOVA_CLIPMODE, s.clipMode);
    if (has(VectorState::kPointMode)) attr(SOVA_POINTMODE, s.pointMode);
    if (has(VectorState::kFrameIndents)) attr(SOVA_FRAMEINDENTS, s.indents);
    if (has(VectorState::kFrameAlign)) attr(SOVA_FRAMEALIGN, s.frameAlign);
    if (has(VectorState::kSpacing)) attr(SOVA_SPACING, s.spacing);
}

// The method can be const because state_ is a reference: the write changes the filter's state, not
// the writer. The other setters work the same way.
void VectorWriter::font(const VectorFont& font) const {
    state_.font = font;
    state_.present |= VectorState::kFont;
    attr(SOVA_FONT, font);
}

void VectorWriter::pen(const VectorPen& pen) const {
    state_.pen = pen;
    state_.present |= VectorState::kPen;
    attr(SOVA_PEN, pen);
}

// Uses the one width for both x and y, then goes through the full setter so that the state is
// kept.
void VectorWriter::pen(VectorPenStyle style, SHORT width, DWORD colour) const {
    pen(VectorPen{static_cast<WORD>(style), width, width, colour});
}

void VectorWriter::brush(const VectorBrush& brush) const {
    state_.brush = brush;
    state_.present |= VectorState::kBrush;
    attr(SOVA_BRUSH, brush);
}

void VectorWriter::brush(VectorBrushStyle style, DWORD colour, VectorHatch hatch) const {
    brush(VectorBrush{static_cast<WORD>(style), colour, static_cast<WORD>(hatch)});
}

void VectorWriter::select(const VectorPen& wanted) const {
    const VectorPen& has = state_.pen;
    // The present bit is tested first: until a pen has been sent, the state holds only a default,
    // and a wanted pen equal to that default must still go out.
    if ((state_.present & VectorState::kPen) && has.style == wanted.style && has.widthX == wanted.widthX &&
        has.colour == wanted.colour)
        return;
    pen(wanted);
}

void VectorWriter::select(const VectorBrush& wanted) const {
    // The state stands for what the output last received. A brush sent directly through attr()
    // would not be seen here, and a needed change could be skipped.
    const VectorBrush& has = state_.brush;
    if ((state_.present & VectorState::kBrush) && has.style == wanted.style && has.colour == wanted.colour &&
        has.hatch == wanted.hatch)
        return;
    brush(wanted);
}

void VectorWriter::fillMode(VectorFillMode mode) const {
    // The mode is narrowed to a WORD and the record is sent from that stored field, so its size
    // does not depend on the enum's own type. bkMode() and frameAlign() do the same.
    state_.fillMode = static_cast<WORD>(mode);
    state_.present |= VectorState::kFillMode;
    attr(SOVA_POLYFILLMODE, state_.fillMode);
}

void VectorWriter::charExtra(SHORT extra) const {
    state_.charExtra = extra;
    state_.present |= VectorState::kCharExtra;
    attr(SOVA_TEXTCHAREXTRA, extra);
}

void VectorWriter::rop2(WORD rop) const {
    state_.rop2 = rop;
    state_.present |= VectorState::kRop2;
    attr(SOVA_ROP2, rop);
}

void VectorWriter::textColour(DWORD colour) const {
    state_.textColour = colour;
    state_.present |= VectorState::kTextColour;
    attr(SOVA_TEXTCOLOR, colour);
}

void VectorWriter::bkMode(VectorBkMode mode) const {
    state_.bkMode = static_cast<WORD>(mode);
    state_.present |= VectorState::kBkMode;
    attr(SOVA_BKMODE, state_.bkMode);
}

void VectorWriter::bkColour(DWORD colour) const {
    state_.bkColour = colour;
    state_.present |= VectorState::kBkColour;
    attr(SOVA_BKCOLOR, colour);
}

void VectorWriter::clipMode(WORD mode) const {
    state_.clipMode = mode;
    state_.present |= VectorState::kClipMode;
    attr(SOVA_CLIPMODE, mode);
}

void VectorWriter::pointMode(WORD mode) const {
    state_.pointMode = mode;
    state_.present |= VectorState::kPointMode;
    attr(SOVA_POINTMODE, mode);
}

void VectorWriter::frameIndents(const VectorFrameIndents& indents) const {
    state_.indents = indents;
    state_.present |= VectorState::kFrameIndents;
    attr(SOVA_FRAMEINDENTS, indents);
}

void VectorWriter::frameAlign(VectorFrameAlign align) const {
    state_.frameAlign = static_cast<WORD>(align);
    state_.present |= VectorState::kFrameAlign;
    attr(SOVA_FRAMEALIGN, state_.frameAlign);
}

// Both distances travel in one record, so a caller changing one has to pass the other again.
void VectorWriter::spacing(SHORT line, SHORT paragraph) const {
    state_.spacing = VectorSpacing{line, paragraph};
    state_.present |= VectorState::kSpacing;
    attr(SOVA_SPACING, state_.spacing);
}

void VectorWriter::transforms(std::span<const TransformEntry> list) const {
    // A list of six entries is sent whole, but only four are kept, so a later resend() plays the
    // first four.
    const std::size_t kept = std::min(list.size(), kStateTransforms);
    std::copy_n(list.begin(), kept, state_.transforms);
    state_.transformCount = static_cast<WORD>(kept);
    state_.present |= VectorState::kTransforms;
    sendTransforms(list);
}

void VectorWriter::sendTransforms(std::span<const TransformEntry> list) const {
    // The record is a WORD count followed by the entries. The division rounds down, so an entry is
    // never cut in the middle.
    constexpr std::size_t kMost = (kLargestVectorData - sizeof(WORD)) / sizeof(TransformEntry);
    std::array<BYTE, kLargestVectorData> data{};
    const WORD n = static_cast<WORD>(std::min(list.size(), kMost));
    std::memcpy(data.data(), &n, sizeof n);
    // An empty list may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n) std::memcpy(data.data() + sizeof n, list.data(), n * sizeof(TransformEntry));
    out_.vectorAttr(SOVA_TRANSFORMS, static_cast<WORD>(sizeof n + n * sizeof(TransformEntry)), data.data());
}

void VectorWriter::roundRect(const VectorRect& r, WORD cornerWidth, WORD cornerHeight) const {
    object(SOVO_ROUNDRECT, VectorRoundRect{r, cornerWidth, cornerHeight});
}

// The begin record announces the point count before the points follow. An empty list still sends
// its begin, with a count of 0, and its end.
void VectorWriter::poly(PolyType type, std::span<const VectorPoint> points) const {
    object(SOVO_BEGINPOLY, VectorBeginPoly{type, static_cast<WORD>(std::min<std::size_t>(points.size(), 0xFFFF))});
    while (!points.empty()) {
        // Two and a half batches of points make three SOVO_POINTS records, the last one half full.
        // Each record points directly into the caller's list, without a copy.
        const std::size_t n = std::min(points.size(), kVectorBatchPoints);
        out_.vectorObject(SOVO_POINTS, static_cast<WORD>(n * sizeof(VectorPoint)), points.data());
        points = points.subspan(n);
    }
    empty(SOVO_ENDPOLY);
}

void VectorWriter::arcAround(VectorPoint centre, SHORT sweep) const {
    object(SOVO_ARCCENTERCP, VectorArcCentreCp{centre, sweep});
}

void VectorWriter::pieAt(SHORT radiusX, SHORT radiusY, SHORT startAngle, SHORT sweep) const {
    object(SOVO_PIECP, VectorPieCp{VectorRadii{radiusX, radiusY}, startAngle, sweep});
}

template <class Head>
void VectorWriter::text(WORD id, Head head, std::string_view chars) const {
    std::array<BYTE, kLargestVectorData> data{};
    // The limit depends on the head: the larger it is, the fewer characters fit. The rest is
    // dropped, so a caller with longer text has to split it into several calls.
    const std::size_t n = std::min(chars.size(), data.size() - sizeof head);
    head.count = static_cast<WORD>(n);
    std::memcpy(data.data(), &head, sizeof head);
    if (n) std::memcpy(data.data() + sizeof head, chars.data(), n);
    out_.vectorObject(id, static_cast<WORD>(sizeof head + n), data.data());
}

void VectorWriter::textOut(VectorPoint at, WORD align, std::string_view chars) const {
    // The count is left at 0 here and filled in by text(), as in the other text methods.
    const VectorTextOutHead head{at, align, 0};
    text(SOVO_TEXTOUT, head, chars);
}

void VectorWriter::textAtCurrent(WORD align, std::string_view chars) const {
    const VectorTextCpHead head{align, 0};
    text(SOVO_TEXTCP, head, chars);
}

void VectorWriter::drawText(const VectorRect& box, WORD format, std::string_view chars) const {
    const VectorDrawTextHead head{box, format, 0};
    text(SOVO_DRAWTEXT, head, chars);
}

void VectorWriter::textAtAngle(const VectorRect& ellipse, SHORT angle, WORD align, std::string_view chars) const {
    const VectorTextAtAngleHead head{ellipse, angle, 0, align, 0};
    text(SOVO_TEXTATANGLE, head, chars);
}

void VectorWriter::textRun(std::string_view chars) const {
    // The head carries only the count: a run has no position or alignment of its own in the
    // record.
    const VectorTextRunHead head{0};
    text(SOVO_TEXTRUN, head, chars);
}

void VectorWriter::bracket(WORD id, const VectorRect& bounds, std::span<const TransformEntry> list) const {
    std::array<BYTE, kLargestVectorData> data{};
    // The count is limited to what fits behind the head, and the copy and the record size below
    // both use that limited count, so the three agree. Entries beyond it are dropped.
    const VectorBracketHead head{12, bounds, static_cast<WORD>(std::min(list.size(), kMostBracketTransforms))};
    std::memcpy(data.data(), &head, sizeof head);
    if (head.count) std::memcpy(data.data() + sizeof head, list.data(), head.count * sizeof(TransformEntry));
    out_.vectorObject(id, static_cast<WORD>(sizeof head + head.count * sizeof(TransformEntry)), data.data());
}

// Sends only the opening record; the caller closes the group with endGroup(). The list goes into
// the bracket itself and is not kept in the state, so resend() does not repeat it.
void VectorWriter::beginGroup(const VectorRect& bounds, std::span<const TransformEntry> list) const {
    bracket(SOVO_BEGINGROUP, bounds, list);
}

// Has the same layout as a group and differs only in the record id; endPath() closes it.
void VectorWriter::beginPath(const VectorRect& bounds, std::span<const TransformEntry> list) const {
    bracket(SOVO_BEGINPATH, bounds, list);
}

}  // namespace vistrel::vector
