// The chart state between its records and its drawing: what the chart items set, the series made at the chart's
// end, the plot area and table geometry of the layout, and the small drawing helpers the layout and the plots
// share (fonts, legend keys, markers, chart texts, numbers).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "filters/vector/freelance/chart.h"

namespace vistrel::freelance {

// Chart types as the drawing knows them (the file's code less one).
enum ChartType : int {
    kPies = 5,
    kMarkersOnly = 6,
    kStackedAreas = 8,
    kBarsAndLines = 9,
    kValueTable = 10,
    kSinglePie = 12,
};

bool isPieType(int type);
// Lines with markers where the series asks for them (6: markers only).
bool isLineType(int type);

// Every chart text is built in one buffer of this many characters.
inline constexpr std::size_t kChartText = 41;
// Series names are cut to this many characters.
inline constexpr std::size_t kSeriesName = 23;
inline constexpr std::size_t kPieSlices = 16;
// No drawing shows more value-axis positions than this; a step far below the range would else write
// billions of lines.
inline constexpr long kMostAxisPositions = 1000;

struct NameList {
    std::array<std::string, kChartSeries> names;
    std::size_t longest = 0;
    BYTE byteCount = 0;
    int count = 0;  // names read
    bool hasNames() const { return count > 0; }
};

// The value scale that keeps a value axis in integers: x128 for small maxima, /128 for large ones.
enum class ValueScale { One, Up, Down };

// Where a list of texts starts in the file, and the end of its record.
struct Kept {
    long at = -1;
    long end = 0;
    bool known() const { return at >= 0; }
};

// Reads the texts of a kept list one after the other; past the list's record every text is empty.
class TextCursor {
public:
    TextCursor(ChartInput& in, const Kept& kept) : in_(in), kept_(kept), at_(kept.at) {}
    std::string next();
    // Passes over count texts.
    void pass(long count);

private:
    ChartInput& in_;
    Kept kept_;
    long at_;
};

struct Series {
    std::string name1, name2;
    DWORD colour = 0;
};

struct ChartLayout {
    VectorRect plot;  // y up: top > bottom
    SHORT fontHeight = 0;
    // The data table under the plot, when there is one.
    bool table = false;
    long tableTop = 0;
    long firstColumnEnd = 0;
    long columnWidth = 0;
    long rowHeight = 0;  // of a value row
};

struct ChartState {
    // Record 501.
    int type = 0;
    VectorRect rect;
    // Items.
    WORD itemId = 0;
    WORD itemCount = 0;
    int categories = 0;
    int seriesCount = 0;
    std::array<long, kChartSeries> seriesAt{};  // the head of the record of each series' values; -1 none
    ValueScale scale = ValueScale::One;
    long minimum = 0, maximum = 0, majorStep = 0, minorStep = 0;
    std::array<WORD, kChartSeries> styles{};  // low byte line style code, high byte marker kind
    BYTE pieLabels = 0;
    BYTE frame = 0;
    WORD legendPosition = 0;  // low four bits the place; kLegendHorizontal, kLegendOutside
    Kept categoryLabels, valueLabels, titles, bottomTitle, sideTitle, pieTitles;
    int titleCount = 0;
    std::array<NameList, 2> lists;
    // Made at the chart's end.
    std::array<Series, kChartSeries> series;
    int seriesRecords = 0;
    ChartLayout layout;

    void reset();
    long scaled(double v) const;  // a value as the integer the drawing computes with
    bool hasCategoryLabels() const { return categoryLabels.known(); }
    bool bothLists() const { return lists[0].hasNames() && lists[1].hasNames(); }
    std::size_t longestName() const;
};

inline constexpr WORD kLegendHorizontal = 1u << 5;
inline constexpr WORD kLegendOutside = 1u << 4;
inline constexpr WORD kLegendTop = 8, kLegendBottom = 9, kLegendRight = 10;

// Windows text alignments used by the chart.
enum TextAlign : WORD {
    kTopLeft = 0,
    kTopRight = 2,
    kTopCentre = 6,
    kBottomRight = 10,
    kBottomCentre = 14,
    kBaselineLeft = 24,
    kBaselineRight = 26,
};

SHORT clampShort(long v);
VectorPoint pt(long x, long y);
VectorRect box(long left, long top, long right, long bottom);

// A value as its label: at most two decimals, trailing zeros dropped.
std::string valueText(double v);

// A string of a list in the file: read to its NUL within the record, kept up to the text buffer.
std::string readChartText(ChartInput& in, long end);

// The pen style of a line style code, for a series' line and its legend key alike.
VectorPenStyle lineStyle(WORD code);

// What draws: the writer, the font height of the chart, the chart state; the file for the kept positions.
struct Painter {
    ChartInput& in;
    const vector::VectorWriter& w;
    const vector::VectorState& attrs;
    ChartState& chart;
    ChartProgress& progress;

    long h() const { return chart.layout.fontHeight; }
    void text(long x, long y, WORD align, const std::string& s) const;
    void plainPen() const;
    void hollowBrush() const { w.brush(VectorBrushStyle::Hollow, 0); }
    void solidBrush(DWORD colour) const { w.brush(VectorBrushStyle::Solid, colour); }
    void chartFont(long height) const;
    void frameRect(const VectorRect& r) const;
    // The marker of the kind in the square (x1, y1) top left to (x2, y2) bottom right, in the current pen.
    void marker(int kind, long x1, long y1, long x2, long y2, DWORD colour) const;
    // The key of series i at (x, y); x moves past it.
    void legendKey(int i, long& x, long y) const;
};

// The layout: the plot area with the data table or the legend, then the titles.
void layOut(const Painter& p, SHORT currentFontHeight);
void writeTitles(const Painter& p);
// The drawing step of the chart's type; Stop when a break asked to stop.
frame::Flow drawPlot(const Painter& p);

}  // namespace vistrel::freelance
