// A chart drawn from its model: the axes with their scale, the legend, then the data as columns, lines or the
// slices of a pie. Each column, line and slice is a shape of its own followed by a group break, so that a chunk
// ends after any of them and the next step goes on with the shape after it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "filters/sheet/excel/chart.h"

namespace vistrel::excel {
namespace {

constexpr DWORD kBlack = 0x02000000;
constexpr WORD kCentreTop = 6, kCentreBottom = 14, kLeftBaseline = 24, kRightBaseline = 26;
// Each shape stays well within a chunk: the axes mark and label at most so many categories (every k-th of
// more), the legend shows at most so many entries, and a line is drawn in runs of so many categories.
constexpr std::size_t kMostTicks = 50;
constexpr std::size_t kMostCategoryMarks = 100;
constexpr std::size_t kMostLegendEntries = 60;
constexpr std::size_t kLineRun = 100;
// A section holds at most 65535 chunks and places: the columns beyond this many are not drawn.
constexpr std::size_t kMostColumns = 40000;

SHORT clampShort(double v) {
    return static_cast<SHORT>(std::clamp(v, -32768.0, 32767.0));
}

bool isColumns(ChartKind k) {
    switch (k) {
        case ChartKind::Columns:
        case ChartKind::Bars:
        case ChartKind::StackedColumns:
        case ChartKind::StackedBars:
        case ChartKind::DropBars:
        case ChartKind::ColumnsAndLines:
            return true;
        default:
            return false;
    }
}

bool isStacked(ChartKind k) {
    return k == ChartKind::StackedColumns || k == ChartKind::StackedBars;
}

bool isLines(ChartKind k) {
    switch (k) {
        case ChartKind::Line:
        case ChartKind::Scatter:
        case ChartKind::Area:
        case ChartKind::Radar:
        case ChartKind::Surface:
        case ChartKind::FilledRadar:
        case ChartKind::ColumnsAndLines:
            return true;
        default:
            return false;
    }
}

// Lines place their categories at points from the left to the right edge; columns in the middle of slots.
bool atPoints(ChartKind k) {
    return isLines(k) && k != ChartKind::ColumnsAndLines;
}

}  // namespace

std::string chartNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

ChartDrawing::ChartDrawing(ChartModel model) : m_(std::move(model)), plot_(m_.plot) {
    const std::size_t n = m_.categories;
    const bool pie = m_.kind == ChartKind::Pie;
    // The value scale: from the values of the series drawn (a pie draws only its first).
    double maximum = 0, minimum = 0;
    const std::size_t drawn = pie ? std::min<std::size_t>(m_.series.size(), 1) : m_.series.size();
    for (std::size_t c = 0; c < n; ++c) {
        double above = 0, below = 0;
        for (std::size_t s = 0; s < drawn; ++s) {
            const double v = m_.series[s].values[c];
            if (isStacked(m_.kind)) {
                (v > 0 ? above : below) += v;
            } else {
                above = std::max(above, v);
                below = std::min(below, v);
            }
        }
        maximum = std::max(maximum, above);
        minimum = std::min(minimum, below);
    }
    const double d = maximum - minimum;
    double unit = 1;
    if (d > 0) {
        unit = std::pow(10.0, std::floor(std::log10(d)));
        const double q = maximum / unit;
        unit /= q < 2 ? 5 : q < 5 ? 2 : 1;
        const auto round = [&] {
            if (maximum != 0) maximum = (std::trunc(maximum / unit + 1e-9) + 1) * unit;
            if (minimum != 0) minimum = (std::trunc(minimum / unit - 1e-9) - 1) * unit;
        };
        round();
        if ((maximum - minimum) / unit > 10) {
            unit *= 2;
            round();
        }
    } else {
        maximum = 1;
    }
    maximum_ = maximum;
    minimum_ = minimum;
    unit_ = unit;
    fontHeight_ = static_cast<SHORT>(std::clamp((plot_.top - plot_.bottom) / 22, 1, 200));

    placeLegend();
    plan_.push_back({Part::Axes});
    if (m_.legend) plan_.push_back({Part::Legend});
    if (n == 0) return;
    if (pie) {
        if (m_.series.empty()) return;
        for (std::size_t c = 0; c < n; ++c)
            if (m_.series[0].values[c] != 0) plan_.push_back({Part::Slice, 0, static_cast<WORD>(c)});
        return;
    }
    if (isColumns(m_.kind)) {
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t s = 0; s < m_.columnSeries(); ++s)
                if (m_.series[s].values[c] != 0 && plan_.size() < kMostColumns)
                    plan_.push_back({Part::Column, static_cast<WORD>(s), static_cast<WORD>(c)});
    }
    if (isLines(m_.kind)) {
        const std::size_t first = m_.kind == ChartKind::ColumnsAndLines ? m_.columnSeries() : 0;
        for (std::size_t s = first; s < m_.series.size(); ++s)
            for (std::size_t c = 0; c < n; c += kLineRun)
                plan_.push_back({Part::Line, static_cast<WORD>(s), static_cast<WORD>(c)});
    }
}

void ChartDrawing::shape(std::size_t k, const vector::VectorWriter& w) {
    writer_ = &w;
    const Step& step = plan_[k];
    switch (step.part) {
        case Part::Axes:
            axes();
            break;
        case Part::Legend:
            legend();
            break;
        case Part::Column:
            column(step.series, step.category);
            break;
        case Part::Line:
            line(step.series, step.category);
            break;
        case Part::Slice:
            slice(step.category);
            break;
    }
}

SHORT ChartDrawing::yOf(double value) const {
    const VectorRect& p = plot_;
    return clampShort(p.bottom + (value - minimum_) * (p.top - p.bottom) / (maximum_ - minimum_));
}

void ChartDrawing::axes() const {
    VectorFont font;
    font.height = fontHeight_;
    font.weight = 400;
    font.pitchAndFamily = 0x10;
    std::strcpy(font.faceName, "Arial");
    w().font(font);
    w().textColour(kBlack);
    w().bkMode(VectorBkMode::Transparent);
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Hollow, kBlack);
    if (m_.kind == ChartKind::Pie) return;
    const VectorRect& p = plot_;
    const SHORT y0 = yOf(0), t = static_cast<SHORT>((p.top - p.bottom) / 20);
    w().line({p.left, y0}, {p.right, y0});
    w().line({p.left, p.bottom}, {p.left, p.top});
    // The value axis: a tick and a label at every unit.
    const std::size_t steps =
        std::min<std::size_t>(static_cast<std::size_t>(std::llround((maximum_ - minimum_) / unit_)), kMostTicks);
    for (std::size_t i = 0; i <= steps; ++i) {
        const double value = minimum_ + static_cast<double>(i) * unit_;
        const SHORT y = yOf(value);
        w().line({static_cast<SHORT>(p.left - t / 2), y}, {static_cast<SHORT>(p.left - t / 2 + t), y});
        w().textOut({static_cast<SHORT>(p.left - t), static_cast<SHORT>(y - t / 5)}, kRightBaseline,
                    chartNumber(value));
    }
    // The category axis: ticks between the categories (or at their points), a label at each.
    const std::size_t n = m_.categories;
    if (n == 0) return;
    const bool points = atPoints(m_.kind);
    if (points && n == 1) return;
    const double width = static_cast<double>(p.right - p.left) / static_cast<double>(points ? n - 1 : n);
    const std::size_t every = (n + kMostCategoryMarks - 1) / kMostCategoryMarks;
    for (std::size_t i = 0; i <= (points ? n - 1 : n); i += every) {
        const SHORT x = clampShort(p.left + static_cast<double>(i) * width);
        w().line({x, static_cast<SHORT>(y0 - t / 2)}, {x, static_cast<SHORT>(y0 - t / 2 + t)});
    }
    for (std::size_t i = 0; i < n; ++i) {
        const SHORT x = clampShort(p.left + static_cast<double>(i) * width + (points ? 0 : width / 2));
        const std::string label = i < m_.categoryLabels.size() ? m_.categoryLabels[i] : std::to_string(i + 1);
        w().textOut({x, static_cast<SHORT>(p.bottom - t)}, kCentreTop, label);
    }
}

// The legend stands at the right of the chart, centred on the plot, which keeps clear of it.
void ChartDrawing::placeLegend() {
    const VectorRect& b = m_.box;
    const std::size_t entries = legendEntries();
    if (!m_.legend || entries == 0) return;
    const SHORT width = static_cast<SHORT>(b.right - b.left), height = static_cast<SHORT>(b.top - b.bottom);
    entryHeight_ =
        static_cast<SHORT>(std::clamp<long>(height * 4 / 5 / static_cast<long>(entries), 1, fontHeight_ * 2));
    VectorRect& r = legendBox_;
    r.right = static_cast<SHORT>(b.right - width / 40);
    r.left = static_cast<SHORT>(r.right - std::max(width / 8, fontHeight_ * 6));
    const SHORT middle = static_cast<SHORT>((plot_.top + plot_.bottom) / 2);
    const long total = entryHeight_ * static_cast<long>(entries) + entryHeight_ / 2;
    r.top = clampShort(middle + total / 2.0);
    r.bottom = clampShort(middle - total / 2.0);
    plot_.right = std::min(plot_.right, static_cast<SHORT>(r.left - width / 20));
    if (plot_.right <= plot_.left) plot_.right = static_cast<SHORT>(plot_.left + 1);
}

std::size_t ChartDrawing::legendEntries() const {
    return std::min(m_.kind == ChartKind::Pie ? m_.categories : m_.series.size(), kMostLegendEntries);
}

void ChartDrawing::legend() const {
    const bool pie = m_.kind == ChartKind::Pie;
    const std::size_t entries = legendEntries();
    if (entries == 0) return;
    const VectorRect& r = legendBox_;
    const SHORT h = entryHeight_;
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Hollow, kBlack);
    w().rectangle(r);
    const SHORT key = static_cast<SHORT>(h * 3 / 5);
    for (std::size_t i = 0; i < entries; ++i) {
        const SHORT x = static_cast<SHORT>(r.left + h / 4);
        const SHORT top = static_cast<SHORT>(r.top - h / 4 - h * static_cast<long>(i));
        // Columns show their fill; pie slices and lines their palette colour.
        const bool line = isLines(m_.kind) && (m_.kind != ChartKind::ColumnsAndLines || i >= m_.columnSeries());
        w().brush(VectorBrushStyle::Solid, pie || line ? m_.paletteColour(i + 2) : m_.series[i].colour);
        w().rectangle({x, top, static_cast<SHORT>(x + key), static_cast<SHORT>(top - key)});
        std::string name = pie ? (i < m_.categoryLabels.size() ? m_.categoryLabels[i] : "") : m_.series[i].name;
        if (name.empty()) name = std::to_string(i + 1);
        w().textOut({static_cast<SHORT>(x + key + h / 4), static_cast<SHORT>(top - key)}, kLeftBaseline, name);
    }
}

void ChartDrawing::column(std::size_t series, std::size_t category) const {
    const VectorRect& p = plot_;
    const bool stacked = isStacked(m_.kind);
    const std::size_t count = stacked ? 1 : m_.columnSeries();
    const long slot = (p.right - p.left) / static_cast<long>(m_.categories);
    long gap = m_.gap;
    if (gap > slot / 3) gap = slot / 3;
    long bar = (slot - gap) / static_cast<long>(count), stride = slot;
    if (bar <= 0) {
        bar = 1;
        stride = static_cast<long>(count);
    }
    const long offset = (stride - bar * static_cast<long>(count)) / 2;
    const double value = m_.series[series].values[category];
    double base = 0;
    if (stacked) {
        for (std::size_t s = 0; s < series; ++s) {
            const double v = m_.series[s].values[category];
            if ((v > 0) == (value > 0)) base += v;
        }
    }
    const long left =
        p.left + static_cast<long>(category) * stride + (stacked ? 0 : static_cast<long>(series) * bar) + offset;
    const SHORT from = yOf(base), to = yOf(base + value);
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Solid, m_.series[series].colour);
    w().rectangle({clampShort(static_cast<double>(left)), std::max(from, to),
                   clampShort(static_cast<double>(left + bar)), std::min(from, to)});
    if ((m_.dataLabels & 1) != 0)
        w().textOut({clampShort(left + bar / 2.0), to}, value > 0 ? kCentreBottom : kCentreTop, chartNumber(value));
}

VectorPoint ChartDrawing::linePoint(std::size_t category, double value) const {
    const VectorRect& p = plot_;
    const double n = static_cast<double>(m_.categories);
    double x = 0;
    if (atPoints(m_.kind)) {
        const double width = m_.categories > 1 ? (p.right - p.left) / (n - 1) : p.right - p.left;
        x = p.left + static_cast<double>(category) * width;
    } else {
        const double width = (p.right - p.left) / n;
        x = p.left + static_cast<double>(category) * width + width / 2;
    }
    return {clampShort(x), yOf(value)};
}

// A line without markers in the series' line style and palette colour; with markers, a thin black line and
// squares filled in that colour. Scatter charts draw only the markers.
void ChartDrawing::line(std::size_t series, std::size_t from) const {
    const ChartSeries& s = m_.series[series];
    const bool scatter = m_.kind == ChartKind::Scatter;
    const bool markers = s.markers || scatter;
    const DWORD colour = m_.paletteColour(series + 2);
    if (markers) {
        w().pen(VectorPenStyle::Solid, 1, kBlack);
    } else {
        w().pen(s.lineStyle, 2, colour);
    }
    const std::size_t to = std::min(m_.categories, from + kLineRun);
    for (std::size_t c = std::max<std::size_t>(from, 1); c < to && !scatter; ++c)
        w().line(linePoint(c - 1, s.values[c - 1]), linePoint(c, s.values[c]));
    // A marker: a filled square of half the font height about each point.
    const SHORT half = static_cast<SHORT>(std::max(fontHeight_ / 4, 1));
    if (markers) w().brush(VectorBrushStyle::Solid, colour);
    for (std::size_t c = from; c < to; ++c) {
        const VectorPoint at = linePoint(c, s.values[c]);
        if (markers)
            w().rectangle({static_cast<SHORT>(at.x - half), static_cast<SHORT>(at.y + half),
                           static_cast<SHORT>(at.x + half), static_cast<SHORT>(at.y - half)});
        if ((m_.dataLabels & 1) != 0)
            w().textOut({at.x, static_cast<SHORT>(at.y + half)}, kCentreBottom, chartNumber(s.values[c]));
    }
}

namespace {

// A share of the whole in whole percent, from tenths rounded half up.
long percentOf(double part, double whole) {
    const auto tenths = static_cast<long>(part * 1000 / whole);
    return tenths / 10 + (tenths % 10 > 4 ? 1 : 0);
}

}  // namespace

// A slice's percentage, raised or lowered by one so that the percentages written so far add up to the share
// of the slices so far: three equal slices read 33%, 34%, 33%.
std::string ChartDrawing::sliceLabel(std::size_t category) const {
    const std::vector<double>& values = m_.series[0].values;
    double sum = 0;
    for (const double v : values) sum += std::fabs(v);
    const WORD flags = m_.dataLabels;
    const std::string name =
        category < m_.categoryLabels.size() ? m_.categoryLabels[category] : std::to_string(category + 1);
    if ((flags & 2) != 0 || flags == 0x1004) {
        double running = 0;
        long written = 0, share = 0;
        for (std::size_t c = 0; c <= category; ++c) {
            if (values[c] == 0) continue;
            running += std::fabs(values[c]);
            share = percentOf(std::fabs(values[c]), sum);
            written += share;
            const long target = percentOf(running, sum);
            if (written < target) {
                ++share;
                ++written;
            } else if (written > target) {
                --share;
                --written;
            }
        }
        return ((flags & 4) != 0 ? name + "-" : std::string()) + std::to_string(share) + "%";
    }
    if ((flags & 1) != 0) return chartNumber(values[category]);
    return name;
}

void ChartDrawing::slice(std::size_t category) const {
    const std::vector<double>& values = m_.series[0].values;
    double sum = 0, before = 0;
    for (std::size_t c = 0; c < values.size(); ++c) {
        sum += std::fabs(values[c]);
        if (c < category) before += std::fabs(values[c]);
    }
    if (sum == 0) return;
    // Slices run clockwise from the top, in tenths of a degree.
    const auto angle = [&](double share) {
        long a = 900 - static_cast<long>(share * 3600 / sum);
        while (a < 0) a += 3600;
        return static_cast<SHORT>(a);
    };
    const SHORT start = angle(before), end = angle(before + std::fabs(values[category]));
    const VectorRect& p = plot_;
    const SHORT h = static_cast<SHORT>(p.top - p.bottom), cx = static_cast<SHORT>((p.left + p.right) / 2),
                cy = static_cast<SHORT>((p.top + p.bottom) / 2), half = static_cast<SHORT>(h / 3);
    const VectorRect ellipse{static_cast<SHORT>(cx - half), static_cast<SHORT>(cy + half),
                             static_cast<SHORT>(cx + half), static_cast<SHORT>(cy - half)};
    w().pen(VectorPenStyle::Solid, 5, kBlack);
    w().brush(VectorBrushStyle::Solid, m_.paletteColour(category + 2));
    // Drawn counter-clockwise from the slice's end to its start.
    w().arcAngle(SOVO_PIEANGLE, VectorArcAngle{ellipse, end, start});
    if (m_.dataLabels == 0) return;
    long middle = start + end;
    if (start < end) middle += 3600;
    middle /= 2;
    if (middle > 3600) middle -= 3600;
    const WORD align = middle >= 451 && middle <= 1349    ? kCentreBottom
                       : middle >= 1351 && middle <= 2249 ? kRightBaseline
                       : middle >= 2251 && middle <= 3149 ? kCentreTop
                                                          : kLeftBaseline;
    const SHORT grow = static_cast<SHORT>(2 * half / 15);
    const VectorRect around{static_cast<SHORT>(ellipse.left - grow), static_cast<SHORT>(ellipse.top + grow),
                            static_cast<SHORT>(ellipse.right + grow), static_cast<SHORT>(ellipse.bottom - grow)};
    w().textAtAngle(around, static_cast<SHORT>(middle), align, sliceLabel(category));
}

}  // namespace vistrel::excel
