// A chart drawn from its model: the axes with their scale, the legend, then the data as columns, lines, areas
// or the slices of a pie, and last the chart's titles and other texts. Each column, line, area, slice and text
// is a shape of its own followed by a group break, so that a chunk ends after any of them and the next step
// goes on with the shape after it. 3-D columns and pies get their depth; lines and areas are drawn flat.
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
// The value scale's ends stay within this, so that its range and units are finite and normal: sums beyond it
// stand at its ends, and values closer together than its smallest range draw on a scale of 0 to 1.
constexpr double kScaleReach = 1e300;
constexpr double kSmallestRange = 1e-300;
constexpr std::size_t kMostCategoryMarks = 100;
constexpr std::size_t kMostLegendEntries = 60;
constexpr std::size_t kLineRun = 100;
// A section holds at most 65535 chunks and places: the columns beyond this many are not drawn.
constexpr std::size_t kMostColumns = 40000;

SHORT clampShort(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<SHORT>(std::clamp(v, -32768.0, 32767.0));
}

SHORT clampLong(long v) {
    return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767));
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

std::string chartNumber(double value, double unit) {
    char text[64];
    const double size = std::fabs(value);
    if (value != 0 && std::isfinite(value) && std::isnormal(unit) && (std::fabs(unit) < 1e-4 || size >= 1e10)) {
        // Digits and a power of ten: the power of the unit, or of the value when it is large.
        int power = static_cast<int>(std::floor(std::log10(size >= 1e10 ? size : std::fabs(unit))));
        double digits = std::round(value / std::pow(10.0, power));
        if (size >= 1e10) digits = std::round(value / std::pow(10.0, power - 3)) / 1000;
        std::snprintf(text, sizeof text, "%gE%+d", digits, power);
        return text;
    }
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string chartCurrency(double value) {
    const double cents = std::round(std::fabs(value) * 100);
    if (!std::isfinite(cents) || cents >= 1e17) return chartNumber(value);
    const auto whole = static_cast<std::uint64_t>(cents) / 100, part = static_cast<std::uint64_t>(cents) % 100;
    std::string digits = std::to_string(whole);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02u", static_cast<unsigned>(part));
    const std::string amount = "$" + digits + "." + fraction;
    return value < 0 && cents != 0 ? "(" + amount + ")" : amount;
}

// Day 1 is 1 January 1900, and 1900 counts as a leap year (day 60 is its 29 February), as the sheets count.
std::string chartDate(double day, bool date1904) {
    if (!std::isfinite(day)) return chartNumber(0);
    auto serial = static_cast<long>(std::trunc(day));
    if (date1904) serial += 1462;
    if (serial < 1 || serial > 73050 + (date1904 ? 1462 : 0)) return chartNumber(day);
    int year = 1900, month = 2, dayOfMonth = 29;
    if (serial != 60) {
        // The civil date of a count of days from 1 March of year 0, after the days from there to 31 December 1899.
        long d = (serial < 60 ? serial : serial - 1) + 693900;
        const long era = d / 146097, doe = d - era * 146097;
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long mp = (5 * doy + 2) / 153;
        dayOfMonth = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    }
    char text[24];
    if (year >= 1900 && year <= 1999) {
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, dayOfMonth, year - 1900);
    } else {
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, dayOfMonth, year);
    }
    return text;
}

ChartDrawing::ChartDrawing(ChartModel model) : m_(std::move(model)), plot_(m_.plot) {
    const std::size_t n = m_.categories;
    const bool pie = m_.kind == ChartKind::Pie;
    // Lines and areas are drawn flat.
    if (isLines(m_.kind) && m_.kind != ChartKind::ColumnsAndLines) m_.threeD = false;
    // The value scale: from the values of the series drawn (a pie draws only its first).
    double maximum = 0, minimum = 0;
    const bool sums = isStacked(m_.kind) || m_.kind == ChartKind::Area;
    const std::size_t drawn = pie ? std::min<std::size_t>(m_.series.size(), 1) : m_.series.size();
    for (std::size_t c = 0; c < n; ++c) {
        double above = 0, below = 0, total = 0;
        for (std::size_t s = 0; s < drawn; ++s) {
            const double v = m_.series[s].values[c];
            if (m_.kind == ChartKind::Area) {
                // Areas stack each series on the one before, whatever its sign.
                total += v;
                above = std::max(above, total);
                below = std::min(below, total);
            } else if (sums) {
                (v > 0 ? above : below) += v;
            } else {
                above = std::max(above, v);
                below = std::min(below, v);
            }
        }
        maximum = std::max(maximum, above);
        minimum = std::min(minimum, below);
    }
    maximum = std::min(maximum, kScaleReach);
    minimum = std::max(minimum, -kScaleReach);
    const double d = maximum - minimum;
    double unit = 1;
    if (d >= kSmallestRange) {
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
    fontHeight_ = m_.font(0, static_cast<SHORT>(std::max((plot_.top - plot_.bottom) / 22, 1))).height;

    // The plot keeps clear of the texts, then of the legend; 3-D columns lower it by their depth.
    for (const ChartText& t : m_.texts) lowerPlotForText(t);
    placeLegend();
    if (m_.threeD && isColumns(m_.kind) && n > 0) plot_.top = static_cast<SHORT>(plot_.top - depth());
    if (plot_.top <= plot_.bottom) plot_.top = static_cast<SHORT>(plot_.bottom + 1);

    plan_.push_back({Part::Axes});
    if (m_.legend) plan_.push_back({Part::Legend});
    const auto texts = [this] {
        for (std::size_t k = 0; k < m_.texts.size(); ++k) plan_.push_back({Part::Text, 0, static_cast<WORD>(k)});
    };
    if (n == 0) {
        texts();
        return;
    }
    if (pie) {
        if (!m_.series.empty()) {
            for (std::size_t c = 0; c < n; ++c)
                if (m_.series[0].values[c] != 0) plan_.push_back({Part::Slice, 0, static_cast<WORD>(c)});
        }
        texts();
        return;
    }
    if (m_.kind == ChartKind::Area) {
        for (std::size_t s = 0; s < m_.series.size(); ++s)
            for (std::size_t c = 0; c + 1 < n || c == 0; c += kLineRun)
                plan_.push_back({Part::Area, static_cast<WORD>(s), static_cast<WORD>(c)});
        texts();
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
    texts();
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
        case Part::Area:
            area(step.series, step.category);
            break;
        case Part::Text:
            text(step.category);
            break;
    }
}

SHORT ChartDrawing::yOf(double value) const {
    const VectorRect& p = plot_;
    return clampShort(p.bottom + (value - minimum_) * (p.top - p.bottom) / (maximum_ - minimum_));
}

// The depth of 3-D columns: a sixth of a category's width.
long ChartDrawing::depth() const {
    if (m_.categories == 0) return 0;
    return (plot_.right - plot_.left) / static_cast<long>(m_.categories) / 6;
}

std::string ChartDrawing::valueLabel(double value) const {
    return m_.currency ? chartCurrency(value) : chartNumber(value, unit_);
}

std::string ChartDrawing::categoryLabel(std::size_t category) const {
    if (category < m_.categoryLabels.size() && !m_.categoryLabels[category].empty() && m_.axes[0].rangeFlags == 0)
        return m_.categoryLabels[category];
    return std::to_string(category + 1);
}

namespace {

// Where a tick of that kind runs across an axis at position at: 1 inside, 2 outside, others across it.
std::pair<SHORT, SHORT> tickSpan(WORD kind, SHORT at, SHORT t) {
    switch (kind) {
        case 1:
            return {at, static_cast<SHORT>(at + t)};
        case 2:
            return {static_cast<SHORT>(at - t), at};
        default:
            return {static_cast<SHORT>(at - t / 2), static_cast<SHORT>(at - t / 2 + t)};
    }
}

}  // namespace

void ChartDrawing::axes() const {
    const VectorRect& p = plot_;
    const SHORT h = static_cast<SHORT>(p.top - p.bottom);
    w().font(m_.font(0, static_cast<SHORT>(std::max(h / 22, 1))));
    w().textColour(kBlack);
    w().bkMode(VectorBkMode::Transparent);
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Hollow, kBlack);
    if (m_.kind == ChartKind::Pie) return;
    const SHORT y0 = m_.kind == ChartKind::Area ? p.bottom : yOf(0), t = static_cast<SHORT>(h / 20);
    const std::size_t n = m_.categories;
    const bool points = atPoints(m_.kind);
    const double width =
        n == 0 ? 0 : static_cast<double>(p.right - p.left) / static_cast<double>(points && n > 1 ? n - 1 : n);
    // 3-D columns stand on a floor before a back wall, both set back by the depth.
    if (m_.threeD && isColumns(m_.kind)) {
        const auto d = static_cast<SHORT>(depth());
        const auto back = [d](SHORT v) { return static_cast<SHORT>(v + d); };
        const VectorPoint floor[] = {
            {p.left, p.bottom}, {p.right, p.bottom}, {back(p.right), back(p.bottom)}, {back(p.left), back(p.bottom)}};
        w().poly(PolyType::Polygon, floor);
        w().line({back(p.left), back(p.bottom)}, {back(p.left), back(p.top)});
        w().line({p.left, p.top}, {back(p.left), back(p.top)});
        w().line({back(p.left), back(p.top)}, {back(p.right), back(p.top)});
        w().line({back(p.right), back(p.bottom)}, {back(p.right), back(p.top)});
    }
    w().line({p.left, y0}, {p.right, y0});
    w().line({p.left, p.bottom}, {p.left, p.top});
    // The value axis: a tick, a gridline and a label at every unit.
    const ChartAxis& values = m_.axes[1];
    const WORD valueTicks = values.tick & 15;
    const std::size_t steps =
        std::min<std::size_t>(static_cast<std::size_t>(std::llround((maximum_ - minimum_) / unit_)), kMostTicks);
    for (std::size_t i = 0; i <= steps; ++i) {
        const double value = minimum_ + static_cast<double>(i) * unit_;
        const SHORT y = yOf(value);
        if (valueTicks != 0 || (values.rangeFlags & 4) != 0) {
            const auto [from, to] = tickSpan(valueTicks, p.left, t);
            w().line({from, y}, {to, y});
        }
        if (values.gridlines && i > 0) w().line({p.left, y}, {p.right, y});
    }
    w().font(m_.font(values.font, static_cast<SHORT>(std::max(h / 22, 1))));
    w().textColour(values.colour);
    for (std::size_t i = 0; i <= steps; ++i) {
        const double value = minimum_ + static_cast<double>(i) * unit_;
        w().textOut({static_cast<SHORT>(p.left - t), static_cast<SHORT>(yOf(value) - t / 5)}, kRightBaseline,
                    valueLabel(value));
    }
    // The category axis: ticks between the categories (or at their points), a label at each.
    if (n == 0 || (points && n == 1)) return;
    const ChartAxis& categories = m_.axes[0];
    const WORD categoryTicks = categories.tick & 15;
    const std::size_t every = std::max<std::size_t>((n + kMostCategoryMarks - 1) / kMostCategoryMarks, 1);
    const auto [tickFrom, tickTo] = tickSpan(categoryTicks, y0, t);
    for (std::size_t i = 0; i <= (points ? n - 1 : n); i += every) {
        const SHORT x = clampShort(p.left + static_cast<double>(i) * width);
        if (categoryTicks != 0 || m_.tickFrequency != 0) w().line({x, tickFrom}, {x, tickTo});
        if (categories.gridlines && i > 0) w().line({x, p.bottom}, {x, p.top});
    }
    if ((categories.tick >> 8 & 15) == 0 && m_.labelFrequency == 0) return;
    VectorFont font = m_.font(categories.font, static_cast<SHORT>(std::max(h / 22, 1)));
    // Labels from the data turn on their side when they would not fit across.
    const bool fromData = !m_.categoryLabels.empty() && categories.rangeFlags == 0;
    const bool turned = fromData && width < 4.0 * font.height;
    if (turned) font.escapement = font.orientation = 2700;
    w().font(font);
    w().textColour(categories.colour);
    const SHORT top = static_cast<SHORT>(std::min(tickFrom, tickTo) - (turned ? 3 * t : t) / 2);
    const std::size_t labelEvery = std::max<std::size_t>(every, m_.labelFrequency);
    for (std::size_t i = 0; i < n; i += labelEvery) {
        const SHORT x = clampShort(p.left + static_cast<double>(i) * width + (points ? 0 : width / 2));
        w().textOut({x, top}, kCentreTop, categoryLabel(i));
    }
}

// The legend stands where its record puts it, kept inside the chart and clear of the plot; without a place of
// its own, at the right of the chart, centred on the plot.
void ChartDrawing::placeLegend() {
    const VectorRect& b = m_.box;
    const std::size_t entries = legendEntries();
    if (!m_.legend || entries == 0) return;
    const long width = b.right - b.left, height = b.top - b.bottom;
    VectorRect& r = legendBox_;
    r = m_.legendBox;
    if (m_.kind == ChartKind::Pie) {
        // A pie needs no room for its axis labels at the left.
        const auto half = static_cast<SHORT>((plot_.left - b.left) / 2);
        plot_.left = static_cast<SHORT>(plot_.left - half);
        plot_.right = static_cast<SHORT>(plot_.right - half);
        if (r.right > r.left) r.left = static_cast<SHORT>(r.left - half);
    }
    if (r.right <= r.left || r.top <= r.bottom) {
        entryHeight_ =
            static_cast<SHORT>(std::clamp<long>(height * 4 / 5 / static_cast<long>(entries), 1, fontHeight_ * 2));
        r.right = static_cast<SHORT>(b.right - width / 40);
        r.left = static_cast<SHORT>(r.right - std::max<long>(width / 8, fontHeight_ * 6));
        const SHORT middle = static_cast<SHORT>((plot_.top + plot_.bottom) / 2);
        const long total = entryHeight_ * static_cast<long>(entries) + entryHeight_ / 2;
        r.top = clampShort(middle + total / 2.0);
        r.bottom = clampShort(middle - total / 2.0);
        plot_.right = std::min(plot_.right, static_cast<SHORT>(r.left - width / 20));
    } else {
        if (r.right - r.left < width / 15) {
            r.right = static_cast<SHORT>(b.right - width / 10);
            r.left = static_cast<SHORT>(r.right - width / 15);
            plot_.right = std::min(plot_.right, r.left);
        }
        const long l = (r.top - r.bottom) / 10;
        const auto shift = [&r](long by) {
            r.top = clampLong(r.top + by);
            r.bottom = clampLong(r.bottom + by);
        };
        if ((m_.legendPlacement & 1) != 0 && r.top >= plot_.bottom) {
            shift(b.bottom + l - r.bottom);
            plot_.bottom = std::max(plot_.bottom, clampLong(r.top + l));
        }
        if ((m_.legendPlacement & 4) != 0) {
            const long gap = m_.threeD && m_.categories > 0
                                 ? (plot_.right - plot_.left) / (4 * static_cast<long>(m_.categories))
                                 : (r.right - r.left) / 10;
            if (plot_.right + gap >= r.left) {
                const long legendWidth = r.right - r.left;
                r.right = static_cast<SHORT>(b.right - legendWidth / 10);
                r.left = static_cast<SHORT>(r.right - legendWidth);
                plot_.right = std::min(plot_.right, clampLong(r.left - gap));
            }
        }
        if (r.top < b.top && r.bottom <= b.bottom) shift(b.bottom + l - r.bottom);
        if (r.top >= b.top) shift(b.top - l - r.top);
        entryHeight_ = static_cast<SHORT>(std::max<long>((r.top - r.bottom) / static_cast<long>(entries), 1));
    }
    if (plot_.right <= plot_.left) plot_.right = static_cast<SHORT>(plot_.left + 1);
    if (plot_.top <= plot_.bottom) plot_.top = static_cast<SHORT>(plot_.bottom + 1);
    // Names fit across and entries fit above each other.
    legendFont_ = static_cast<SHORT>(std::clamp<long>(
        std::min<long>(2 * (r.right - r.left) / static_cast<long>(std::max<std::size_t>(m_.longestName, 6)),
                       entryHeight_ / 2 + entryHeight_ / 4),
        1, fontHeight_ * 3 / 2));
}

std::size_t ChartDrawing::legendEntries() const {
    return std::min(m_.kind == ChartKind::Pie ? m_.categories : m_.series.size(), kMostLegendEntries);
}

void ChartDrawing::legend() const {
    const bool pie = m_.kind == ChartKind::Pie;
    const std::size_t entries = legendEntries();
    if (entries == 0) return;
    const VectorRect& r = legendBox_;
    const SHORT h = entryHeight_, f = legendFont_;
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Hollow, kBlack);
    w().rectangle(r);
    VectorFont font = m_.font(0);
    font.height = f;
    w().font(font);
    w().textColour(m_.legendColour);
    const SHORT key = static_cast<SHORT>(std::max(f * 3 / 4, 1));
    bool numbered = true;  // entries without names are numbered when no name is a long one
    for (std::size_t i = 0; i < entries && !pie; ++i)
        if (m_.series[i].name.size() > 3) numbered = false;
    for (std::size_t i = 0; i < entries; ++i) {
        const SHORT x = static_cast<SHORT>(r.left + h / 6 + f / 10);
        const SHORT top = static_cast<SHORT>(r.top - h / 4 - h * static_cast<long>(i));
        // Columns show their fill; pie slices and lines their palette colour.
        const bool line = isLines(m_.kind) && m_.kind != ChartKind::Area &&
                          (m_.kind != ChartKind::ColumnsAndLines || i >= m_.columnSeries());
        w().brush(VectorBrushStyle::Solid, pie || line ? m_.paletteColour(i + 2) : m_.series[i].colour);
        w().rectangle({x, top, static_cast<SHORT>(x + key), static_cast<SHORT>(top - key)});
        std::string name = pie ? (i < m_.categoryLabels.size() ? m_.categoryLabels[i] : "") : m_.series[i].name;
        if (name.empty() || name == " ") name = pie || numbered ? std::to_string(i + 1) : std::string();
        w().textOut({static_cast<SHORT>(x + f * 4 / 3), static_cast<SHORT>(top - key)}, kLeftBaseline, name);
    }
}

// What the series below this one add on the same side of the zero line.
double ChartDrawing::stackBase(std::size_t series, std::size_t category, double value) const {
    double base = 0;
    for (std::size_t s = 0; s < series; ++s) {
        const double v = m_.series[s].values[category];
        if ((v > 0) == (value > 0)) base += v;
    }
    return base;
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
    if (m_.threeD) bar -= bar / static_cast<long>(2 * std::max<std::size_t>(m_.columnSeries(), 1));
    bar = std::max(bar, 1L);
    const double value = m_.series[series].values[category];
    const double base = stacked ? stackBase(series, category, value) : 0;
    const long left =
        p.left + static_cast<long>(category) * stride + (stacked ? 0 : static_cast<long>(series) * bar) + offset;
    const SHORT from = yOf(base), to = yOf(base + value);
    const SHORT x0 = clampLong(left), x1 = clampLong(left + bar);
    const DWORD colour = m_.series[series].colour;
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Solid, colour);
    w().rectangle({x0, std::max(from, to), x1, std::min(from, to)});
    const auto d = static_cast<SHORT>(m_.threeD ? depth() : 0);
    if (d > 0) {
        // The side of the column, set back by the depth; its top where nothing stands on it.
        const auto back = [d](SHORT v) { return static_cast<SHORT>(v + d); };
        const VectorPoint side[] = {{x1, from}, {x1, to}, {back(x1), back(to)}, {back(x1), back(from)}};
        w().poly(PolyType::Polygon, side);
        bool covered = false;
        for (std::size_t s = series + 1; stacked && s < m_.series.size(); ++s)
            if ((m_.series[s].values[category] > 0) == (value > 0) && m_.series[s].values[category] != 0)
                covered = true;
        if (!covered && value > 0) {
            const VectorPoint top[] = {{x0, to}, {x1, to}, {back(x1), back(to)}, {back(x0), back(to)}};
            w().poly(PolyType::Polygon, top);
        }
    }
    if ((m_.dataLabels & 1) != 0)
        w().textOut({clampShort(left + bar / 2.0), static_cast<SHORT>(to + (value > 0 ? d : 0))},
                    value > 0 ? kCentreBottom : kCentreTop, valueLabel(value));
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
            w().textOut({at.x, static_cast<SHORT>(at.y + half)}, kCentreBottom, valueLabel(s.values[c]));
    }
}

// An area: the series' values stacked on the series before it, filled down to that series' top edge (the
// first series down to the category axis). A long area is filled in runs of categories.
void ChartDrawing::area(std::size_t series, std::size_t from) const {
    const std::size_t n = m_.categories;
    w().pen(VectorPenStyle::Solid, 1, kBlack);
    w().brush(VectorBrushStyle::Solid, m_.series[series].colour);
    const VectorRect& p = plot_;
    const double width = n > 1 ? static_cast<double>(p.right - p.left) / static_cast<double>(n - 1) : p.right - p.left;
    const auto top = [&](std::size_t s, std::size_t c) {
        double sum = 0;
        for (std::size_t k = 0; k <= s; ++k) sum += m_.series[k].values[c];
        return sum;
    };
    const auto x = [&](std::size_t c) { return clampShort(p.left + static_cast<double>(c) * width); };
    {
        const std::size_t first = from, last = std::min(n - 1, first + kLineRun);
        std::vector<VectorPoint> points;
        for (std::size_t c = first; c <= last; ++c) points.push_back({x(c), yOf(top(series, c))});
        if (n == 1) points.push_back({p.right, yOf(top(series, 0))});
        if (series == 0) {
            const SHORT y0 = p.bottom;
            points.push_back({points.back().x, y0});
            points.push_back({points.front().x, y0});
        } else {
            for (std::size_t c = last + 1; c-- > first;) points.push_back({x(c), yOf(top(series - 1, c))});
            if (n == 1) points.insert(points.begin() + 2, {p.right, yOf(top(series - 1, 0))});
        }
        w().poly(PolyType::Polygon, points);
        if ((m_.dataLabels & 1) != 0)
            for (std::size_t c = first; c <= last; ++c)
                w().textOut({x(c), yOf(top(series, c))}, kCentreBottom, valueLabel(m_.series[series].values[c]));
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
    const std::string name = categoryLabel(category);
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
    if ((flags & 1) != 0) return valueLabel(values[category]);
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
    // A 3-D pie is a disc seen from above: half as high, with its rim below.
    const SHORT h = static_cast<SHORT>(p.top - p.bottom), cx = static_cast<SHORT>((p.left + p.right) / 2),
                cy = static_cast<SHORT>((p.top + p.bottom) / 2), half = static_cast<SHORT>(h / 3),
                halfHeight = static_cast<SHORT>(m_.threeD ? h / 6 : h / 3),
                rim = static_cast<SHORT>(m_.threeD ? h / 15 : 0);
    const VectorRect ellipse{static_cast<SHORT>(cx - half), static_cast<SHORT>(cy + halfHeight),
                             static_cast<SHORT>(cx + half), static_cast<SHORT>(cy - halfHeight)};
    w().pen(VectorPenStyle::Solid, 5, kBlack);
    w().brush(VectorBrushStyle::Solid, m_.paletteColour(category + 2));
    // Drawn counter-clockwise from the slice's end to its start.
    w().arcAngle(SOVO_PIEANGLE, VectorArcAngle{ellipse, end, start});
    if (rim > 0) {
        // The rim of the part of the slice below the horizontal: its arc, then the same arc lowered.
        const long from = end, to = start >= end ? start : start + 3600;
        const VectorRect lowered{ellipse.left, static_cast<SHORT>(ellipse.top - rim), ellipse.right,
                                 static_cast<SHORT>(ellipse.bottom - rim)};
        for (const long lower : {1800L, 5400L}) {
            const long a = std::max(from, lower), b = std::min(to, lower + 1800);
            if (a >= b) continue;
            const auto sa = static_cast<SHORT>(a % 3600), sb = static_cast<SHORT>(b % 3600 == 0 ? 3600 : b % 3600);
            w().beginPath({ellipse.left, ellipse.top, ellipse.right, lowered.bottom});
            w().arcAngle(SOVO_ARCANGLE, VectorArcAngle{ellipse, sa, sb});
            w().arcAngle(SOVO_ARCANGLEREVERSE, VectorArcAngle{lowered, sb, sa});
            w().endPath();
            w().drawPath(kPathOutline | kPathFill);
        }
    }
    if (m_.dataLabels == 0) return;
    long middle = start + end;
    if (start < end) middle += 3600;
    middle /= 2;
    if (middle > 3600) middle -= 3600;
    const WORD align = middle >= 451 && middle <= 1349    ? kCentreBottom
                       : middle >= 1351 && middle <= 2249 ? kRightBaseline
                       : middle >= 2251 && middle <= 3149 ? kCentreTop
                                                          : kLeftBaseline;
    const SHORT grow = static_cast<SHORT>(2 * half / 15), growHeight = static_cast<SHORT>(2 * halfHeight / 15);
    const SHORT drop = static_cast<SHORT>(middle > 1900 && middle < 3500 ? rim : 0);
    const VectorRect around{
        static_cast<SHORT>(ellipse.left - grow), static_cast<SHORT>(ellipse.top + growHeight - drop),
        static_cast<SHORT>(ellipse.right + grow), static_cast<SHORT>(ellipse.bottom - growHeight - drop)};
    w().textAtAngle(around, static_cast<SHORT>(middle), align, sliceLabel(category));
}

// Where a text stands: a text without a size of its own is sized to its characters and set in the middle of
// its side of the chart; a text with one goes where its record puts it, moved to the chart's edge on its
// side when it would reach into the plot. The box returned is the one the text covers, turned or not.
VectorRect ChartDrawing::placeText(const ChartText& t, const VectorFont& font) const {
    const VectorRect& b = m_.box;
    const VectorRect& p = m_.plot;
    const long fh = font.height;
    VectorRect r = t.rect;
    const auto shift = [&r](long dx, long dy) {
        r = VectorRect{clampLong(r.left + dx), clampLong(r.top + dy), clampLong(r.right + dx),
                       clampLong(r.bottom + dy)};
    };
    const bool turned = t.rotation != 0;
    if (r.right <= r.left || r.top <= r.bottom) {
        const long across = std::min<long>(static_cast<long>(t.text.size()) * fh * 11 / 20 + fh, 30000);
        const long high = fh * 3 / 2;
        const long wide = turned ? high : across, tall = turned ? across : high;
        long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        switch (t.link) {
            case TextLink::Title:
                cx = (b.left + b.right) / 2;
                cy = b.top - fh / 2 - tall / 2;
                break;
            case TextLink::ValueAxis:
                cx = b.left + fh / 2 + wide / 2;
                cy = (p.top + p.bottom) / 2;
                break;
            case TextLink::CategoryAxis:
                cx = (p.left + p.right) / 2;
                cy = b.bottom + fh / 4 + tall / 2;
                break;
            default:
                break;
        }
        r = VectorRect{clampLong(cx - wide / 2), clampLong(cy + tall / 2), clampLong(cx - wide / 2 + wide),
                       clampLong(cy + tall / 2 - tall)};
        return r;
    }
    switch (t.link) {
        case TextLink::Title:
            if (r.bottom < p.top) shift(0, b.top - r.top);
            break;
        case TextLink::ValueAxis: {
            const long d = r.left - b.left;
            if (p.left < r.right + d / 2) shift(-d, 0);
            break;
        }
        case TextLink::CategoryAxis: {
            const long d = r.bottom - b.bottom;
            if (p.bottom < r.top + d) shift(0, -d);
            break;
        }
        case TextLink::Other: {
            const long d = b.right - r.right;
            if (r.left + d / 4 < p.right) shift(d / 2, 0);
            break;
        }
        default:
            break;
    }
    return r;
}

// The plot gives way to a title above it, an axis title beside or below it (with room for the axis labels
// between them), another text at its right.
void ChartDrawing::lowerPlotForText(const ChartText& t) {
    const VectorFont font = m_.font(t.font);
    const VectorRect r = placeText(t, font);
    const long gap = font.height / 3;
    VectorRect& p = plot_;
    // The axis labels take a tick's length and about two label heights below the plot, three label heights
    // across at its left.
    const long labels = (p.top - p.bottom) / 20 + 2 * static_cast<long>(fontHeight_);
    switch (t.link) {
        case TextLink::Title:
            if (r.bottom - gap < p.top) p.top = clampLong(std::max<long>(r.bottom - gap, m_.box.top / 2));
            break;
        case TextLink::ValueAxis:
            if (r.right + gap + labels > p.left) p.left = clampLong(r.right + gap + labels);
            break;
        case TextLink::CategoryAxis:
            if (r.top + gap + labels > p.bottom) p.bottom = clampLong(r.top + gap + labels);
            break;
        case TextLink::Other:
            if (r.left - gap < p.right) p.right = clampLong(r.left - gap);
            break;
        default:
            break;
    }
    if (p.right <= p.left) p.right = static_cast<SHORT>(p.left + 1);
    if (p.top <= p.bottom) p.top = static_cast<SHORT>(p.bottom + 1);
}

// A text in a frame of its box: centred, in its own colour and font, turned about its centre when the record
// turns it; a framed text on its frame's fill, white text on black.
void ChartDrawing::text(std::size_t index) const {
    const ChartText& t = m_.texts[index];
    const VectorFont font = m_.font(t.font);
    const VectorRect r = placeText(t, font);
    const SHORT cx = static_cast<SHORT>((r.left + r.right) / 2), cy = static_cast<SHORT>((r.top + r.bottom) / 2);
    VectorRect frame = r;
    if (t.rotation != 0) {
        // The frame as it stands before it is turned: as wide as the box is high.
        const SHORT halfWidth = static_cast<SHORT>((r.top - r.bottom) / 2),
                    halfHeight = static_cast<SHORT>((r.right - r.left) / 2);
        frame = VectorRect{static_cast<SHORT>(cx - halfWidth), static_cast<SHORT>(cy + halfHeight),
                           static_cast<SHORT>(cx + halfWidth), static_cast<SHORT>(cy - halfHeight)};
        const TransformEntry turn = vector::transform::rotation({cx, cy}, t.rotation);
        w().beginGroup(r, std::span<const TransformEntry>(&turn, 1));
    }
    const bool white = (t.colour & 0xFFFFFF) == 0xFFFFFF;
    if (t.framed) {
        w().pen(VectorPenStyle::Solid, 1, kBlack);
        w().brush(VectorBrushStyle::Solid, t.background);
        w().rectangle(frame);
    }
    if (white) w().bkColour(kBlack);
    w().bkMode(white ? VectorBkMode::Opaque : VectorBkMode::Transparent);
    w().font(font);
    w().textColour(t.colour);
    w().frameAlign(VectorFrameAlign::Centre);
    w().beginTextFrame(VectorTextFrame{frame, 0, 0, 0, {}});
    w().textRun(t.text);
    w().endParagraph();
    w().endTextFrame();
    if (t.rotation != 0) w().endGroup();
    w().bkMode(VectorBkMode::Transparent);
}

}  // namespace vistrel::excel
