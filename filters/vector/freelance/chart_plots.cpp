// The chart's data drawn by chart type: bars, lines and markers, stacked areas, bars with lines, a table of the
// values, and pies, with their frames, ticks, grid lines and labels.
//
// A series is the unit of resumption: after each one the next series to draw is final and a break follows,
// and a later read step starts again at that series. What belongs to no series (frames, axes, table lines) is
// drawn on every call. Whatever would divide by zero (no categories, an empty value range, a zero step or pie
// sum) is left out, and a single category stands at the first x.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "filters/vector/freelance/chart_state.h"

namespace vistrel::freelance {
namespace {

using frame::Flow;

constexpr DWORD k3dBars = 0x80000000u;

struct Value {
    double raw = 0;  // as the file gives it, for labels
    long v = 0;      // scaled, for geometry
};

// The values of series i, at most limit of them, as far as the series' record holds them.
std::vector<Value> seriesValues(const Painter& p, int i, long limit) {
    std::vector<Value> values;
    // The kept position is that of the record's head; a series without a record has a negative one
    // and gives no values. The input stays where the reading ends, so callers seek back before a
    // break.
    const long head = p.chart.seriesAt[static_cast<std::size_t>(i)];
    if (head < 0 || limit <= 0) return values;
    p.in.seek(head + 2);
    const long length = p.in.word();
    // The length word follows the type word. Nine bytes of the data come before the values and
    // each value takes eight, so a length of 49 holds (49 - 9) / 8 = 5. The values begin at 13:
    // the head's four bytes and those nine.
    const long count = std::min(limit, length >= 9 ? (length - 9) / 8 : 0L);
    p.in.seek(head + 13);
    values.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) {
        std::uint64_t bits = 0;
        // Put together low byte first, so the host's byte order does not matter. Past the end of
        // the file the bytes read 0xFF and give a NaN, which valueText() writes as "0".
        for (int b = 0; b < 8; ++b) bits |= std::uint64_t{p.in.byte()} << (8 * b);
        double raw = 0;
        std::memcpy(&raw, &bits, sizeof raw);
        values.push_back({raw, p.chart.scaled(raw)});
    }
    return values;
}

// The plot area with its extents, taken once at the start of a plot, when the titles and the
// legend or table have already cut it down.
struct Plot {
    long left, top, right, bottom, width, height;
};

Plot plotOf(const Painter& p) {
    const VectorRect& r = p.chart.layout.plot;
    return {r.left, r.top, r.right, r.bottom, static_cast<long>(r.right) - r.left, static_cast<long>(r.top) - r.bottom};
}

// The series from the next to draw up to last, each followed by its break; Stop as soon as a break says so.
template <class DrawSeries>
Flow eachSeries(const Painter& p, int first, int last, DrawSeries draw) {
    const long back = p.in.tell();
    // nextSeries counts through the whole chart. In a chart of bars and lines it may still lie
    // below the first line series, or already beyond the last bar series, in which case the loop
    // draws nothing.
    for (int i = std::max<int>(p.progress.nextSeries, first); i < last; ++i) {
        draw(i);
        // The position and nextSeries must both be final before the break, because a chunk may end
        // there and resume from them. Counting up after the break would draw series i twice.
        p.in.seek(back);
        p.progress.nextSeries = static_cast<SHORT>(i + 1);
        if (p.w.groupBreak() == Flow::Stop) return Flow::Stop;
    }
    return Flow::Continue;
}

// The step's last break. When it closes the chart the chart is no longer pending, whatever the break answers,
// so that a chunk cut there does not draw the chart's last parts again.
Flow lastBreak(const Painter& p, long back, bool closesChart) {
    p.in.seek(back);
    if (closesChart) p.progress.nextSeries = -1;
    return p.w.groupBreak();
}

// A value label: at the point, or in the data table's cell of series i and category j.
void valueLabel(const Painter& p, int i, long j, long x, long y, double raw) {
    const ChartLayout& l = p.chart.layout;
    // Labels at the points win over the table: when bit 0 is set, the table's cells get no values.
    if (p.progress.dataLabels & 1) {
        p.text(x, y, kBottomCentre, valueText(raw));
    } else if (l.table) {
        // The header row moves the series down by one, so with category labels series 1 starts two
        // row heights below the table's top.
        const long row = i + (p.chart.hasCategoryLabels() ? 1 : 0);
        p.text(l.firstColumnEnd + l.columnWidth * j + l.columnWidth / 2, l.tableTop - row * l.rowHeight, kTopRight,
               valueText(raw));
    }
}

// A category label under its category, or in the data table's header.
void categoryLabel(const Painter& p, TextCursor& labels, long j, long x, long y) {
    const ChartLayout& l = p.chart.layout;
    // The cursor, not j, decides which label comes next, so this has to be called once for every
    // category, in order, starting from the first.
    const std::string label = labels.next();
    if (l.table)
        p.text(l.firstColumnEnd + l.columnWidth * j + l.columnWidth / 2, l.tableTop, kTopCentre, label);
    else
        p.text(x, y, kTopCentre, label);
}

// The value axis: a line at every step position, labels at the multiples of the major step.
template <class YOf>
void valueAxis(const Painter& p, const Plot& a, YOf yOf) {
    const ChartState& c = p.chart;
    const DWORD flags = p.progress.axisFlags;
    // The smaller step sets the positions, so that both kinds are met on one walk. If either step
    // is zero or less, the whole axis is left out.
    const long step = std::min(c.majorStep, c.minorStep);
    if (step <= 0 || c.maximum < c.minimum) return;
    // For 0 to 100 in steps of 10 this is 11 positions, both ends included. The cap keeps a huge
    // range with a tiny step from writing lines without end.
    const long positions = std::min((c.maximum - c.minimum) / step + 1, kMostAxisPositions);
    TextCursor labels(p.in, c.valueLabels);
    for (long k = 0; k < positions; ++k) {
        const long value = c.minimum + k * step;
        const std::optional<long> y = yOf(value);
        if (!y) return;
        // The value is tested, not the position's number: with a minimum of 5, a major step of 10
        // and a minor step of 5, the first position is a minor one and 10 is the first major one.
        // Only major positions take a label from the list.
        if (c.majorStep > 0 && value % c.majorStep == 0) {
            // A grid line replaces the tick. With neither flag the line has no length, but the
            // label is still written.
            const long endX = (flags & kMajorGrid) ? a.right : (flags & kMajorTicks) ? a.left + a.height / 50 : a.left;
            p.w.line(pt(a.left, *y), pt(endX, *y));
            // The text hangs from its top, so half a font height upwards centres it on the
            // position.
            p.text(a.left, *y + p.h() / 2, kTopRight, labels.next());
        } else if (flags & kMinorTicks) {
            p.w.line(pt(a.left, *y), pt((flags & kMinorGrid) ? a.right : a.left + a.height / 50, *y));
        }
    }
}

// Maps the minimum to the plot's bottom and the maximum to its top: with a range of 100 to 300 and
// a height of 1000, 150 lies 250 above the bottom. Values outside the range are not clamped. An
// empty range gives no position, and callers must test for that.
std::optional<long> overRange(const ChartState& c, const Plot& a, long value) {
    const long range = c.maximum - c.minimum;
    if (range == 0) return std::nullopt;
    return (value - c.minimum) * a.height / range + a.bottom;
}

// Draws the first seriesCount series as bars side by side in each category, then the category and
// value axes. closesChart is false when lines follow in the same chart, which keeps the chart
// pending past the last break here.
Flow bars(const Painter& p, int seriesCount, bool closesChart) {
    const ChartState& c = p.chart;
    const Plot a = plotOf(p);
    const long back = p.in.tell();
    const long cats = c.categories;
    const long group = cats > 0 ? a.width / cats : 0;
    // The group is shared by the bars and one bar width of space. A group of 300 with two series
    // gives bars of 100 at 50 and 150, with 50 free on both sides. In 3-D the depth is 20, the
    // front faces are 80 wide and the first starts at 60.
    const long barWidth = group / (seriesCount + 1);
    const bool deep = (p.progress.barFlags & k3dBars) != 0;
    const long depth = deep ? barWidth / 5 : 0;
    const long firstOffset = deep ? 3 * barWidth / 5 : barWidth / 2;
    // Bars are measured from zero and not from the minimum, so a value equal to the maximum
    // reaches the plot's top. The value axis is given the same function, which keeps its positions
    // in line with the bars.
    const auto barTop = [&](long v) -> std::optional<long> {
        if (c.maximum == 0) return std::nullopt;
        return v * a.height / c.maximum + a.bottom;
    };

    p.plainPen();
    if (c.frame) p.frameRect(c.layout.plot);
    const Flow flow = eachSeries(p, 0, seriesCount, [&](int i) {
        const Series& s = c.series[static_cast<std::size_t>(i)];
        p.solidBrush(s.colour);
        const long offset = firstOffset + i * barWidth;
        const std::vector<Value> values = seriesValues(p, i, cats);
        for (long j = 0; j < static_cast<long>(values.size()); ++j) {
            const std::optional<long> top = barTop(values[static_cast<std::size_t>(j)].v);
            if (!top) break;
            const long left = a.left + offset + j * group, right = left + barWidth - depth;
            p.w.rectangle(box(left, *top, right, a.bottom));
            // Raised by the depth, so that the label of a 3-D bar stands above its top face; for
            // flat bars the depth is 0.
            valueLabel(p, i, j, (left + right) / 2, *top + depth, values[static_cast<std::size_t>(j)].raw);
            if (deep) {
                // The front's top edge and right edge, each joined to a copy shifted right and up
                // by the depth. Both faces use the brush of the front.
                const VectorPoint topFace[] = {pt(left, *top), pt(right, *top), pt(right + depth, *top + depth),
                                               pt(left + depth, *top + depth)};
                const VectorPoint side[] = {pt(right, a.bottom), pt(right, *top), pt(right + depth, *top + depth),
                                            pt(right + depth, a.bottom + depth)};
                p.w.poly(PolyType::Polygon, topFace);
                p.w.poly(PolyType::Polygon, side);
            }
        }
    });
    // On a stop the axes are left to the step that gets through the last series.
    if (flow == Flow::Stop) return flow;

    TextCursor labels(p.in, c.categoryLabels);
    for (long j = 0; j < cats; ++j) {
        const long x = a.left + j * group + group / 2;
        if (p.progress.axisFlags & kCategoryTicks) p.w.line(pt(x, a.bottom), pt(x, a.bottom + depth / 2));
        if (c.hasCategoryLabels()) categoryLabel(p, labels, j, x, a.bottom);
    }
    valueAxis(p, a, barTop);
    return lastBreak(p, back, closesChart);
}

struct LineGeometry {
    long firstX = 0, stepX = 0;
};

// Keeps the points a fortieth of the height away from both sides. With a width of 1600, a height
// of 1000 and four categories the first point is at 25 and the step is 1550 / 3 = 516.
LineGeometry lineGeometry(const ChartState& c, const Plot& a) {
    return {a.left + a.height / 40, c.categories > 1 ? (a.width - a.height / 20) / (c.categories - 1) : 0};
}

// Called after the series, so grid lines and ticks lie over the data. The pen has to be set again
// because the last series left its own colour and width.
void lineAxes(const Painter& p, const Plot& a, long firstX, long stepX, long tick, long labelDrop) {
    const ChartState& c = p.chart;
    p.plainPen();
    if (c.frame) p.frameRect(c.layout.plot);
    TextCursor labels(p.in, c.categoryLabels);
    for (long j = 0; j < c.categories; ++j) {
        const long x = firstX + j * stepX;
        if (p.progress.axisFlags & kCategoryTicks) p.w.line(pt(x, a.bottom), pt(x, a.bottom + tick));
        if (c.hasCategoryLabels()) categoryLabel(p, labels, j, x, a.bottom - labelDrop);
    }
    valueAxis(p, a, [&](long value) { return overRange(c, a, value); });
}

// Draws the series from first on as lines or markers. In a chart of bars and lines, first skips
// the series drawn as bars, and withAxes is false because bars() has drawn the axes. These are the
// chart's last series in either case, so the last break closes it.
Flow lines(const Painter& p, int first, bool withAxes) {
    const ChartState& c = p.chart;
    const Plot a = plotOf(p);
    const long back = p.in.tell();
    const LineGeometry g = lineGeometry(c, a);
    const bool markersOnly = c.type == kMarkersOnly;
    // Half the marker's size: markers are half a font height across.
    const long half = p.h() / 4;
    const Flow flow = eachSeries(p, first, c.seriesCount, [&](int i) {
        const Series& s = c.series[static_cast<std::size_t>(i)];
        const WORD style = c.styles[static_cast<std::size_t>(i)];
        const int markerKind = style >> 8;
        // A markers-only chart ignores the line style, because its markers are drawn with this pen
        // and a style of None would take their strokes away.
        p.w.pen(markersOnly ? VectorPenStyle::Solid : lineStyle(style), 10, s.colour);
        const std::vector<Value> values = seriesValues(p, i, c.categories);
        // Starts empty for each series, so that the first point is not joined to the end of the
        // series before.
        std::optional<VectorPoint> previous;
        for (long j = 0; j < static_cast<long>(values.size()); ++j) {
            const Value& value = values[static_cast<std::size_t>(j)];
            const std::optional<long> y = overRange(c, a, value.v);
            if (!y) break;
            const long x = g.firstX + j * g.stepX;
            if (previous && !markersOnly) p.w.line(*previous, pt(x, *y));
            previous = pt(x, *y);
            // In a markers-only chart kind 0 is drawn too and comes out as the solid disc; in the
            // other types it means no marker.
            if (markersOnly || markerKind != 0)
                p.marker(markerKind, x - half, *y + half, x + half, *y - half, s.colour);
            valueLabel(p, i, j, x, *y, value.raw);
        }
    });
    if (flow == Flow::Stop) return flow;
    if (withAxes) lineAxes(p, a, g.firstX, g.stepX, a.height / 20, p.h() / 4);
    return lastBreak(p, back, true);
}

// The tops of series i over the tops of the series before it (base: the plot bottom).
std::vector<long> stackedTops(const Painter& p, int i, const std::vector<long>& base, const Plot& a,
                              std::vector<Value>* values) {
    const ChartState& c = p.chart;
    std::vector<Value> own = seriesValues(p, i, c.categories);
    // Starting from a copy of the base gives a category without a value in this series a thickness
    // of zero, so the series above still rest on the right height.
    std::vector<long> tops(base);
    // Adds the value's height above the plot's bottom to the base: with the bottom at 100, a base
    // of 400 and a value that alone would reach 350, the top is 650. overRange() has a result here
    // because stackedAreas() hands over a non-empty base only when the value range is not empty.
    for (std::size_t j = 0; j < tops.size() && j < own.size(); ++j)
        tops[j] = base[j] + *overRange(c, a, own[j].v) - a.bottom;
    if (values) *values = std::move(own);
    return tops;
}

Flow stackedAreas(const Painter& p) {
    const ChartState& c = p.chart;
    const Plot a = plotOf(p);
    const long back = p.in.tell();
    // Unlike the line plots, the areas run from edge to edge of the plot without an inset.
    const long stepX = c.categories > 1 ? a.width / (c.categories - 1) : 0;
    const bool drawable = c.categories > 0 && c.maximum != c.minimum;
    // The tops of the series before the first one this step draws, read again from the file.
    std::vector<long> below(static_cast<std::size_t>(drawable ? c.categories : 0), a.bottom);
    for (int k = 0; drawable && k < p.progress.nextSeries && k < c.seriesCount; ++k)
        below = stackedTops(p, k, below, a, nullptr);
    // The tops were read from the series' records, and eachSeries() takes the current position as
    // the one to restore before each break, so the step's starting position must be back first.
    p.in.seek(back);

    const Flow flow = eachSeries(p, 0, c.seriesCount, [&](int i) {
        // With nothing to draw the series are still counted off, each with its break, so that the
        // chart comes to its end.
        if (!drawable) return;
        const Series& s = c.series[static_cast<std::size_t>(i)];
        p.w.pen(VectorPenStyle::Solid, 10, s.colour);
        p.solidBrush(s.colour);
        std::vector<Value> values;
        const std::vector<long> tops = stackedTops(p, i, below, a, &values);
        std::vector<VectorPoint> outline;
        outline.reserve(tops.size() * 2);
        for (std::size_t j = 0; j < tops.size(); ++j) {
            const long x = a.left + static_cast<long>(j) * stepX;
            outline.push_back(pt(x, tops[j]));
            if (j < values.size()) valueLabel(p, i, static_cast<long>(j), x, tops[j], values[j].raw);
        }
        // The outline runs along the tops from left to right and has to come back along the lower
        // edge: the plot's bottom for the first series, the tops of the series below in reverse
        // order for the others.
        if (i == 0) {
            outline.push_back(pt(a.right, a.bottom));
            outline.push_back(pt(a.left, a.bottom));
        } else {
            for (std::size_t j = below.size(); j-- > 0;)
                outline.push_back(pt(a.left + static_cast<long>(j) * stepX, below[j]));
        }
        p.w.poly(PolyType::Polygon, outline);
        // Only now, since the outline above still needed the old tops.
        below = tops;
    });
    if (flow == Flow::Stop) return flow;
    lineAxes(p, a, a.left, stepX, a.height / 20, p.h() / 4);
    return lastBreak(p, back, true);
}

Flow valueTable(const Painter& p) {
    const ChartState& c = p.chart;
    const Plot a = plotOf(p);
    const long back = p.in.tell();
    p.plainPen();
    p.frameRect(c.layout.plot);
    // The name lists that are present each take a header row above the categories, and every row
    // position below counts them.
    const long headerRows = (c.lists[0].byteCount != 0 ? 1 : 0) + (c.lists[1].byteCount != 0 ? 1 : 0);
    const long rows = c.categories + headerRows;
    const long rowHeight = rows > 0 ? a.height / rows : 0;
    // One column more than there are series; the first one holds the category labels. With a width
    // of 1000 and four series a column is 200, and the middle of series 0 lies at 300.
    const long column = a.width / (c.seriesCount + 1);
    // With both name lists the two header rows stay together, so the first line comes below the
    // second row.
    for (long k = c.bothLists() ? 2 : 1; k < rows; ++k)
        p.w.line(pt(a.left, a.top - rowHeight * k), pt(a.right, a.top - rowHeight * k));
    for (long k = 1; k <= c.seriesCount; ++k)
        p.w.line(pt(a.left + column * k, a.top), pt(a.left + column * k, a.bottom));
    // The font follows the column width here, not the legend's size code: a column of 200 gives a
    // height of 40.
    p.chartFont(column / 5);
    const auto columnMiddle = [&](long i) { return a.left + column * (i + 1) + column / 2; };
    for (int i = 0; i < c.seriesCount; ++i) {
        const Series& s = c.series[static_cast<std::size_t>(i)];
        if (c.lists[0].byteCount != 0) p.text(columnMiddle(i), a.top - rowHeight / 3, kTopCentre, s.name1);
        if (c.lists[1].byteCount != 0) p.text(columnMiddle(i), a.top - rowHeight - rowHeight / 3, kTopCentre, s.name2);
    }
    if (c.hasCategoryLabels()) {
        TextCursor labels(p.in, c.categoryLabels);
        for (long j = 0; j < c.categories; ++j)
            p.text(a.left + column / 10, a.top - (headerRows + j) * rowHeight - rowHeight / 3, kTopLeft, labels.next());
    }
    const Flow flow = eachSeries(p, 0, c.seriesCount, [&](int i) {
        p.w.textColour(c.series[static_cast<std::size_t>(i)].colour);
        const std::vector<Value> values = seriesValues(p, i, c.categories);
        // The row is the header rows plus j, with the same drop of a third of a row as the
        // category labels, so that both stand on one level.
        for (long j = 0; j < static_cast<long>(values.size()); ++j)
            p.text(columnMiddle(i), a.top - rowHeight / 3 - (headerRows + j) * rowHeight, kTopCentre,
                   valueText(values[static_cast<std::size_t>(j)].raw));
    });
    if (flow == Flow::Stop) return flow;
    return lastBreak(p, back, true);
}

// Chooses the side of the text that touches the pie from the slice's middle in tenths of a degree.
// At 900 the text stands on its point above the pie, around 1800 it ends there, and at 2700 it
// hangs below. The right-hand side, which includes 450, starts its text at the point.
WORD pieLabelAlign(long middle) {
    if (middle >= 451 && middle <= 1349) return kBottomCentre;
    if (middle >= 1351 && middle <= 2249) return kBaselineRight;
    if (middle >= 2251 && middle <= 3149) return kTopCentre;
    return kBaselineLeft;
}

// The square of pie k of count: one place for one pie and for five or more, else two, three or four places.
VectorRect pieSquare(const Plot& a, int count, int k) {
    long r = 0, left = 0, top = a.top;
    const long centredLeft = [&] { return a.left + a.width / 2; }();
    if (count == 2) {
        // The two pies touch the plot's left and right edges: with a height of 800, r is 300 and
        // the second starts 600 before the right edge.
        r = 3 * a.height / 8;
        left = k == 0 ? a.left : a.right - 2 * r;
    } else if (count == 3 || count == 4) {
        r = a.height / 5;
        const bool lower = k >= 2;
        const bool rightSide = count == 3 ? k == 1 : (k == 1 || k == 3);
        // The third of three pies stands alone in the lower row and is centred there.
        if (count == 3 && k == 2)
            left = centredLeft - r;
        else
            left = rightSide ? a.right - a.height / 6 - 2 * r : a.left + a.height / 6;
        // Puts the square's bottom on the plot's bottom: with a height of 1000, r is 200 and the
        // top lies 400 above it.
        if (lower) top = a.bottom + 2 * r;
    } else {
        r = 3 * a.height / 7;
        left = centredLeft - r;
    }
    return box(left, top, left + 2 * r, top - 2 * r);
}

// Each series is a pie here, and its values are the slices. Slice j takes its colour and name from
// entry j of the series array, the same in every pie, as the legend shows them.
Flow pies(const Painter& p) {
    const ChartState& c = p.chart;
    const Plot a = plotOf(p);
    const long back = p.in.tell();
    const int count = c.type == kSinglePie ? 1 : c.seriesCount;
    const bool names = c.pieLabels != 0, values = (p.progress.dataLabels & 2) != 0;
    p.plainPen();
    const Flow flow = eachSeries(p, 0, count, [&](int k) {
        const VectorRect square = pieSquare(a, count, k);
        const std::vector<Value> slices = seriesValues(p, k, static_cast<long>(kPieSlices));
        long sum = 0;
        for (const Value& v : slices) sum += v.v;
        long start = 0;
        // A sum of zero would be divided by below, so such a pie has no slices; its title is still
        // written.
        for (std::size_t j = 0; j < slices.size() && sum != 0; ++j) {
            // The last slice closes the circle and takes up what the divisions lost: values 3, 2
            // and 2 end at 1542 and 2570, and the last goes on to 3600 instead of 3598.
            const long end = j + 1 == slices.size() ? 3600 : start + slices[j].v * 3600 / sum;
            p.solidBrush(c.series[j].colour);
            p.w.arcAngle(SOVO_PIEANGLE, VectorArcAngle{square, clampShort(start), clampShort(end)});
            if (names || values) {
                std::string text = names ? c.series[j].name1 + " " : std::string();
                if (values) text += valueText(slices[j].raw);
                // The labels sit on an ellipse a tenth of the pie's size further out on every
                // side: a square of 400 gives one of 480.
                const long dx = (static_cast<long>(square.right) - square.left) / 10;
                const long dy = (static_cast<long>(square.top) - square.bottom) / 10;
                const VectorRect around = box(square.left - dx, square.top + dy, square.right + dx, square.bottom - dy);
                const long middle = (start + end) / 2;
                if (!text.empty())
                    p.w.textAtAngle(around, clampShort(middle), pieLabelAlign(middle), text.substr(0, 34));
            }
            start = end;
        }
        if (c.pieTitles.known()) {
            // A fresh cursor for each pie, passed on to title k, because a resumed step may begin
            // at any pie.
            TextCursor titles(p.in, c.pieTitles);
            titles.pass(k);
            p.text((static_cast<long>(square.left) + square.right) / 2, square.bottom - a.height / 10, kTopCentre,
                   titles.next());
        }
    });
    if (flow == Flow::Stop) return flow;
    return lastBreak(p, back, true);
}

}  // namespace

// Draws from progress.nextSeries on, both for the first step of a chart and for resumed ones. Stop
// means that the read step has to end at once. Types without a case are drawn as bars.
Flow drawPlot(const Painter& p) {
    ChartState& c = p.chart;
    // Without series there is no break to close the chart, so it stops being pending here.
    if (c.seriesCount == 0) {
        p.progress.nextSeries = -1;
        return Flow::Continue;
    }
    switch (c.type) {
        case 4:
        case kMarkersOnly:
        case 11:
        case 13:
        case 14:
            return lines(p, 0, true);
        case kStackedAreas:
            return stackedAreas(p);
        case kBarsAndLines: {
            // The first two series at most are bars and the rest are lines. A step that resumes
            // among the lines passes through bars() as well, which then draws only the frame and
            // the axes, as nextSeries is already past its series.
            const int barSeries = std::min(c.seriesCount, 2);
            if (bars(p, barSeries, false) == Flow::Stop) return Flow::Stop;
            return lines(p, barSeries, false);
        }
        case kValueTable:
            return valueTable(p);
        case kPies:
        case kSinglePie:
            return pies(p);
        default:
            return bars(p, c.seriesCount, true);
    }
}

}  // namespace vistrel::freelance
