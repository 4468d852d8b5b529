// The chart's layout: the plot area with a data table under it or a legend beside it, the titles, and the
// drawing rules that the plots share (fonts, legend keys, markers, texts and numbers).
//
// The y axis points up, so a rectangle's top is greater than its bottom. The layout writes no break: the first
// place where a chunk may end is after the first series.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "filters/vector/freelance/chart_state.h"

namespace vistrel::freelance {

// Positions are worked out as long and cut to the 16-bit range only here, so 40000 becomes 32767
// rather than wrapping to a negative coordinate on the far side of the page.
SHORT clampShort(long v) {
    return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
}

VectorPoint pt(long x, long y) {
    return {clampShort(x), clampShort(y)};
}

VectorRect box(long left, long top, long right, long bottom) {
    return {clampShort(left), clampShort(top), clampShort(right), clampShort(bottom)};
}

std::string valueText(double v) {
    if (!std::isfinite(v)) return "0";
    char buffer[400];  // the largest double in full, and its two decimals
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    // The point stops the trimming, so 100.00 loses the two zeros behind it and keeps those of the
    // 100.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s.substr(0, kChartText);
}

// The text ends at a zero byte or at end, whichever comes first. Bytes beyond kChartText are still
// read but dropped, which leaves the input behind the terminator, where TextCursor::next() expects
// the following text.
std::string readChartText(ChartInput& in, long end) {
    std::string s;
    while (in.tell() < end) {
        const BYTE b = in.byte();
        if (b == 0) break;
        if (s.size() < kChartText) s.push_back(static_cast<char>(b));
    }
    return s;
}

// Only the low byte is the line style; the high byte of the same word is the marker kind that
// legendKey() and the plots take with style >> 8. So 0x0305 is a dashed line with marker 3. Codes
// without a case are drawn solid.
VectorPenStyle lineStyle(WORD code) {
    switch (code & 0xFF) {
        case 2:
            return VectorPenStyle::Dot;
        case 3:
        case 4:
            return VectorPenStyle::DashDot;
        case 5:
            return VectorPenStyle::Dash;
        case 6:
            return VectorPenStyle::DashDotDot;
        case 8:
            return VectorPenStyle::None;
        default:
            return VectorPenStyle::Solid;
    }
}

// The cursor keeps its own position and seeks to it on each call, so a caller may read other data
// between two texts. It leaves the input behind the text it read; whoever needs the old position
// must restore it. An unknown or used-up list gives empty texts.
std::string TextCursor::next() {
    if (!kept_.known() || at_ >= kept_.end) return {};
    in_.seek(at_);
    std::string s = readChartText(in_, kept_.end);
    at_ = in_.tell();
    return s;
}

// The texts differ in length, so the way to a later one is to read those before it.
void TextCursor::pass(long count) {
    for (long k = 0; k < count && at_ < kept_.end; ++k) next();
}

void Painter::text(long x, long y, WORD align, const std::string& s) const {
    if (!s.empty()) w.textOut(pt(x, y), align, s.substr(0, kChartText));
}

void Painter::plainPen() const {
    w.pen(VectorPenStyle::Solid, 5, 0x02000000);
}

// The font in force supplies the face and whatever is not set here. Its width is cleared because
// it belonged to another height, and a negative height is raised to 0. The mask 0x22 covers both
// underline bits, 1 and 5.
void Painter::chartFont(long height) const {
    VectorFont font = attrs.font;
    font.height = clampShort(std::max(height, 0L));
    font.width = 0;
    font.weight = 400;
    font.italic = (progress.legendEffects & 0x01) != 0;
    font.underline = (progress.legendEffects & 0x22) != 0;
    font.strikeOut = (progress.legendEffects & 0x10) != 0;
    if (font.faceName[0] == 0) std::snprintf(font.faceName, sizeof font.faceName, "Arial");
    w.font(font);
}

// The hollow brush matters: lineAxes() draws the frame after the series, and a filled rectangle
// would cover them. The brush stays hollow afterwards, so a filled shape that follows needs its
// own brush.
void Painter::frameRect(const VectorRect& r) const {
    hollowBrush();
    w.rectangle(r);
}

// The box runs from (x1, y1) at the top left to (x2, y2) at the bottom right. Kinds 3 and 7, and 4
// and 8, are the same shape hollow and solid; the stroked kinds and the outlines use the pen the
// caller has set. Kind 0 and unknown kinds end in the solid disc, which the markers-only chart
// relies on.
void Painter::marker(int kind, long x1, long y1, long x2, long y2, DWORD colour) const {
    const long mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    const auto diamond = [&] {
        const VectorPoint points[] = {pt(mx, y1), pt(x2, my), pt(mx, y2), pt(x1, my)};
        w.poly(PolyType::Polygon, points);
    };
    switch (kind) {
        case 1:
            w.line(pt(x1, y1), pt(x2, y2));
            w.line(pt(x2, y1), pt(x1, y2));
            return;
        case 2:
            w.line(pt(mx, y1), pt(mx, y2));
            return;
        case 3:
        case 7:
            w.brush(kind == 3 ? VectorBrushStyle::Hollow : VectorBrushStyle::Solid, colour);
            diamond();
            return;
        case 4:
        case 8:
            w.brush(kind == 4 ? VectorBrushStyle::Hollow : VectorBrushStyle::Solid, colour);
            w.rectangle(box(x1, y1, x2, y2));
            return;
        case 5: {
            // A six-pointed star: d is a third of the height and is used across as well as down,
            // which fits the nearly square boxes the callers pass. For a box 30 high, d is 10, the
            // side tips lie 10 in from top and bottom, and the side notches 5 in from the edge.
            const long d = (y1 - y2) / 3;
            const VectorPoint star[] = {pt(mx, y1),     pt(x2 - d, y1 - d), pt(x2, y1 - d), pt(x2 - d / 2, my),
                                        pt(x2, y2 + d), pt(x2 - d, y2 + d), pt(mx, y2),     pt(x1 + d, y2 + d),
                                        pt(x1, y2 + d), pt(x1 + d / 2, my), pt(x1, y1 - d), pt(x1 + d, y1 - d)};
            solidBrush(colour);
            w.poly(PolyType::Polygon, star);
            return;
        }
        case 6:
            w.line(pt(mx, y1), pt(mx, y2));
            w.line(pt(x1, y1), pt(x2, y2));
            w.line(pt(x2, y1), pt(x1, y2));
            return;
        case 9: {
            // Inset by a quarter of the half-size on every side.
            const long inset = (x2 - x1) / 2 / 4;
            solidBrush(colour);
            w.rectangle(box(x1 + inset, y1 - inset, x2 - inset, y2 + inset));
            return;
        }
        case 10:
            hollowBrush();
            w.ellipse(box(x1, y1, x2, y2));
            return;
        default:
            solidBrush(colour);
            w.ellipse(box(x1, y1, x2, y2));
            return;
    }
}

// Draws the key of entry i in a row whose top is y, and moves x to where the entry's text begins.
// With a font height of 100 the box spans x + 25 to x + 75 and y - 10 to y - 60; the line of a
// line chart lies at y - 35, through the middle of its marker. A value table gets no key, but x
// still moves.
void Painter::legendKey(int i, long& x, long y) const {
    const long hh = h();
    const Series& s = chart.series[static_cast<std::size_t>(i)];
    const WORD style = chart.styles[static_cast<std::size_t>(i)];
    const int markerKind = style >> 8;
    const long x1 = x + hh / 4, y1 = y - hh / 10, x2 = x + 3 * hh / 4, y2 = y - 6 * hh / 10;
    if (isLineType(chart.type)) {
        w.pen(lineStyle(style), 10, s.colour);
        const long ly = y - 7 * hh / 20;
        w.line(pt(x + hh / 10, ly), pt(x + hh / 10 + hh, ly));
        if (markerKind != 0) marker(markerKind, x1, y1, x2, y2, s.colour);
    } else if (chart.type != kValueTable) {
        solidBrush(s.colour);
        w.rectangle(box(x1, y1, x2, y2));
    }
    x += 3 * hh / 2;
}

namespace {

// The font is a fraction of the chart's height. For a height of 1000, codes 0 to 4 give 20, 30,
// 40, 66 and 100; code 2, the initial legendSize, and unknown codes share the default.
long chartFontHeight(long chartHeight, WORD sizeCode) {
    switch (sizeCode) {
        case 0:
            return chartHeight / 50;
        case 1:
            return chartHeight / 33;
        case 3:
            return chartHeight / 15;
        case 4:
            return chartHeight / 10;
        default:
            return chartHeight / 25;
    }
}

// Shrinks the font by a quarter while the block it sizes is too large; never below 1.
template <class TooLarge>
void shrink(long& h, TooLarge tooLarge) {
    while (h > 1 && tooLarge()) h = h * 3 / 4;
}

// Sizes the table from the font, sets the plot above it, then writes the grid, keys and names. The
// values and category labels come later from the plots, which find their cells through tableTop,
// rowHeight, firstColumnEnd and columnWidth. For a height of 1000, size code 2 and three series
// with one name list and category labels, h is 40, e is 50, and the table is 50 + 4 x 40 = 210
// high.
void layOutTable(const Painter& p) {
    ChartState& c = p.chart;
    ChartLayout& l = c.layout;
    const VectorRect& r = c.rect;
    const long height = r.top - r.bottom;
    long h = chartFontHeight(height, p.progress.legendSize);
    long rows = c.seriesCount * (c.bothLists() ? 2 : 1);
    const long e = height / 20;
    long f = e + rows * h;
    l.rowHeight = c.seriesCount > 0 ? f / c.seriesCount : 0;
    if (c.hasCategoryLabels()) {
        ++rows;
        f = e + rows * h;
    }
    // The table may take less than half of the chart's height; the font gives way until it does or
    // is down to 1.
    shrink(h, [&] {
        f = e + rows * h;
        return f >= height / 2;
    });
    // shrink() tests h before it calls the lambda, so once h reaches 1 the last f still belongs to
    // the larger font and has to be worked out again.
    f = e + rows * h;
    l.fontHeight = clampShort(h);
    p.chartFont(h);
    const long nameRow = rows > 0 ? f / rows : 0;

    // The bottom is a placeholder until tableTop is known.
    l.plot = box(r.left + height / 10, r.top - e, r.right - e, 0);
    const long tableLeft = r.left, tableRight = r.right - height / 15, tableBottom = r.bottom + e;
    l.tableTop = tableBottom + f;
    // The plot ends one text row above the table, or two when there is a bottom title, which
    // writeTitles() puts one font height below the plot's bottom.
    l.plot.bottom = clampShort(l.tableTop + (c.bottomTitle.known() ? 2 * h : h));
    l.table = true;

    p.hollowBrush();
    p.w.pen(VectorPenStyle::Solid, 5, p.in.colour(p.progress.legendFrameColour & 0x7FFF));
    p.w.rectangle(box(tableLeft, l.tableTop, tableRight, tableBottom));
    // A character counts as half a font height, with two more for spacing. With h = 40, e = 50 and
    // a longest name of 8 characters the column is 50 + 10 x 40 / 2 = 250 wide.
    l.firstColumnEnd = tableLeft + e + static_cast<long>(c.longestName() + 2) * h / 2;
    l.columnWidth = c.categories > 0 ? (tableRight - l.firstColumnEnd) / c.categories : 0;
    p.w.line(pt(l.firstColumnEnd, l.tableTop), pt(l.firstColumnEnd, tableBottom));

    long y = l.tableTop - h / 5;
    const long labelRows = c.hasCategoryLabels() ? 1 : 0;
    if (labelRows) {
        p.w.line(pt(tableLeft, l.tableTop - nameRow), pt(tableRight, l.tableTop - nameRow));
        y -= nameRow;
    }
    for (int i = 0; i < c.seriesCount; ++i) {
        const Series& s = c.series[static_cast<std::size_t>(i)];
        // The key takes the last one and a half font heights of the name column. legendKey() moves
        // the x it is given, so each series starts from a fresh copy.
        long keyX = l.firstColumnEnd - 3 * h / 2;
        p.legendKey(i, keyX, y);
        // The first name's row is also passed when neither list has names, so that y still goes
        // down for every series and the keys do not land on top of each other.
        if (c.lists[0].hasNames() || !c.lists[1].hasNames()) {
            p.text(tableLeft, y, kTopLeft, s.name1);
            y -= nameRow;
        }
        if (c.lists[1].hasNames()) {
            p.text(tableLeft, y, kTopLeft, s.name2);
            y -= nameRow;
        }
        if (i + 1 < c.seriesCount) {
            const long lineY = l.tableTop - (i + 1 + labelRows) * l.rowHeight;
            p.w.line(pt(tableLeft, lineY), pt(tableRight, lineY));
        }
    }
    // One line more than there are categories, to close the last column. The width is zero without
    // categories and can be negative when the names fill the table; no column lines are drawn
    // then.
    for (long k = 0; k <= c.categories && l.columnWidth > 0; ++k) {
        const long x = l.firstColumnEnd + k * l.columnWidth;
        p.w.line(pt(x, l.tableTop), pt(x, tableBottom));
    }
}

// The edges stay long while the box is moved about; box() clamps them when the frame is drawn.
struct LegendBox {
    long left, top, right, bottom;
};

// Puts a legend of the given size at its place and writes its entries. An outside legend pulls in
// the plot edge next to it; an inside one leaves the plot alone and is shifted instead. The caller
// must have set the plot and the font before.
void placeLegend(const Painter& p, long width, long height, long h, long e) {
    ChartState& c = p.chart;
    const VectorRect& r = c.rect;
    const long chartHeight = r.top - r.bottom;
    VectorRect& plot = c.layout.plot;
    const bool outside = (c.legendPosition & kLegendOutside) != 0;
    const WORD place = c.legendPosition & 0x0F;
    LegendBox b{};
    const long centredLeft = r.left + ((r.right - r.left) - width) / 2;
    if (place <= 2) {
        b = {r.left + e, r.top - e, 0, 0};
    } else if (place == kLegendTop) {
        b = {centredLeft, r.top - e, 0, 0};
    } else if (place == kLegendBottom) {
        b = {centredLeft, r.bottom + e + height, 0, 0};
    } else {
        b = {r.right - chartHeight / 40 - width, r.top - e, 0, 0};
    }
    b.right = b.left + width;
    b.bottom = b.top - height;
    const auto move = [&b](long dx, long dy) { b.left += dx, b.right += dx, b.top += dy, b.bottom += dy; };
    if (place <= 2) {
        if (outside)
            plot.left = clampShort(b.right + h / 2);
        else
            move(3 * (h / 2), h / 2);
    } else if (place == kLegendTop) {
        if (outside) {
            // The plot's edge is taken from the box before the box goes up to the chart's top,
            // which leaves h + e between them. Raising the bottom by e keeps the box's height, as
            // its top goes up by e too.
            plot.top = clampShort(b.bottom - h);
            b.top = r.top;
            b.bottom += e;
        } else {
            move(0, -2 * h);
        }
    } else if (place == kLegendBottom) {
        if (outside) {
            // As at the top, the plot's edge is set first; the box then goes down by e onto the
            // chart's bottom edge.
            plot.bottom = clampShort(b.top + h);
            move(0, -e);
        } else {
            move(0, 2 * h);
        }
    } else {
        if (outside)
            plot.right = clampShort(b.left - h / 2);
        else
            move(-3 * h / 2, -(h / 2));
    }

    p.hollowBrush();
    p.w.pen(VectorPenStyle::Solid, 5, p.in.colour(p.progress.legendFrameColour & 0x7FFF));
    p.w.rectangle(box(b.left, b.top, b.right, b.bottom));

    const bool horizontal = (c.legendPosition & kLegendHorizontal) != 0;
    // In a pie chart the entries are slices, whose names and colours are kept in the series array
    // by slice number, so the categories are counted and not the series.
    const int entries = isPieType(c.type) ? std::min(c.categories, static_cast<int>(kPieSlices)) : c.seriesCount;
    long x = b.left, y = b.top - chartHeight / 40;
    for (int i = 0; i < entries; ++i) {
        const Series& s = c.series[static_cast<std::size_t>(i)];
        p.legendKey(i, x, y);
        p.text(x, y, kTopLeft, s.name1);
        std::size_t longest = s.name1.size();
        long rows = 1;
        if (c.bothLists()) {
            p.text(x, y - h, kTopLeft, s.name2);
            longest = std::max(longest, s.name2.size());
            rows = 2;
        }
        if (horizontal) {
            // legendKey() has already added the key's three half font heights, which matches the
            // longest + 3 that layOutLegend() reckons for each entry.
            x += static_cast<long>(longest) * h / 2;
        } else {
            x = b.left;
            y -= rows * h;
        }
    }
}

void layOutLegend(const Painter& p) {
    ChartState& c = p.chart;
    ChartLayout& l = c.layout;
    const VectorRect& r = c.rect;
    const long height = r.top - r.bottom, width = r.right - r.left;
    long h = chartFontHeight(height, p.progress.legendSize);
    // With pie labels the names are written at the slices, so there is no legend and the plot
    // keeps the whole chart; the font is still needed for those labels.
    if (isPieType(c.type) && c.pieLabels) {
        l.fontHeight = clampShort(h);
        p.chartFont(h);
        return;
    }
    const long entries = isPieType(c.type) ? std::min(c.categories, static_cast<int>(kPieSlices)) : c.seriesCount;
    const long perEntry = c.bothLists() ? 2 : 1;
    const long e = height / 20;
    const long longest = static_cast<long>(c.longestName());
    long m = 0, legendWidth = 0;
    if (c.legendPosition & kLegendHorizontal) {
        m = e + perEntry * h;
        legendWidth = entries * (h / 2) * (longest + 3);
        // Each halving of the width adds a font height to the box: 2400 in a chart 1000 wide goes
        // to 1200 and then 600, and the box becomes 2h higher.
        while (legendWidth > width && legendWidth > 1) {
            legendWidth /= 2;
            m += h;
        }
    } else {
        // Thirty entries at h = 40 in a chart 1000 high need 50 + 1200; at h = 30 they need 950,
        // which fits.
        shrink(h, [&] { return e + entries * perEntry * h >= height; });
        m = e + entries * perEntry * h;
        legendWidth = e + h / 2 * (longest + 2);
    }
    l.fontHeight = clampShort(h);
    p.chartFont(h);
    l.plot = box(r.left + height / 10, r.top - e, r.right - e, r.bottom + height / 10);
    placeLegend(p, legendWidth, m, h, e);
}

}  // namespace

// Starts from a fresh layout in which the plot is the whole chart and the font is the one in
// force; both stay so without a table or legend. A data table takes precedence over a legend, and
// a value table gets no legend. This must run before writeTitles(), which changes the plot it
// sets.
void layOut(const Painter& p, SHORT currentFontHeight) {
    ChartState& c = p.chart;
    ChartLayout& l = c.layout;
    l = ChartLayout{};
    l.plot = c.rect;
    l.fontHeight = currentFontHeight;
    // A chart without height or width has no room for a table or a legend.
    const bool empty = c.rect.top <= c.rect.bottom || c.rect.right <= c.rect.left;
    if (empty) return;
    if (p.progress.dataTable)
        layOutTable(p);
    else if (p.progress.legendOn && c.type != kValueTable)
        layOutLegend(p);
}

// Each title line lowers the plot's top by the font height, even when its text is empty: from 950
// with two lines of 40 it goes to 870. The data must therefore be drawn after this call.
void writeTitles(const Painter& p) {
    ChartState& c = p.chart;
    VectorRect& plot = c.layout.plot;
    const long h = p.h();
    const long middle = (static_cast<long>(plot.left) + plot.right) / 2;
    if (c.titles.known()) {
        TextCursor lines(p.in, c.titles);
        long y = plot.top;
        for (int k = 0; k < c.titleCount; ++k) {
            p.text(middle, y, kTopCentre, lines.next());
            y -= h;
        }
        plot.top = clampShort(y);
    }
    if (c.bottomTitle.known()) p.text(middle, plot.bottom - h, kTopCentre, TextCursor(p.in, c.bottomTitle).next());
    // Read after the titles have lowered the plot's top, so the side title stands above the final
    // top of the value axis.
    if (c.sideTitle.known()) p.text(plot.left, plot.top + h, kBottomRight, TextCursor(p.in, c.sideTitle).next());
}

}  // namespace vistrel::freelance
