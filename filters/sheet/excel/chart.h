// An Excel chart: its model, read from the chart's records, and its drawing as shapes of a vector section.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "filters/common/storage/storage_reader.h"
#include "filters/common/vector/vector_writer.h"
#include "filters/sheet/common/record_reader.h"

namespace vistrel::excel {

// How the chart's data are drawn, as the chart's type records set it.
enum class ChartKind : WORD {
    Columns = 0,
    Bars = 1,
    StackedColumns = 2,
    StackedBars = 3,
    Line = 4,
    Scatter = 6,
    Area = 8,
    ColumnsAndLines = 9,
    Pie = 12,
    Radar = 13,
    Surface = 15,
    DropBars = 16,
    FilledRadar = 17,
    None = 18,
};

inline constexpr DWORD kChartBlack = 0x02000000;  // palette-relative black

// An axis as its AXIS bracket describes it: the colour and font of its labels, its ticks, its gridlines.
struct ChartAxis {
    DWORD colour = kChartBlack;
    WORD font = 0;       // index into the file's fonts
    WORD tick = 0x0203;  // bits 0-3 major tick kind, 4-7 minor, 8-11 label position: ticks across, labels
    bool gridlines = false;
    WORD rangeFlags = 0;  // the VALUERANGE flag word
};

// What a text of the chart is linked to: where it belongs and how it keeps clear of the plot.
enum class TextLink : WORD { None = 0, Title = 1, ValueAxis = 2, CategoryAxis = 3, Other = 7 };

// A title or other text of the chart, from its TEXT bracket.
struct ChartText {
    VectorRect rect;  // as the TEXT record gives it, y up; empty when the text is sized to fit
    TextLink link = TextLink::None;
    std::string text;
    DWORD colour = kChartBlack;
    WORD font = 0;
    SHORT rotation = 0;  // 0, 900 or 2700 tenths of a degree
    bool framed = false;
    DWORD background = 0x02FFFFFF;  // the frame's fill
};

struct ChartSeries {
    DWORD colour = 0;  // COLORREF, palette-relative
    std::string name;
    std::vector<double> values;  // one per category; a category without a cell is 0
    VectorPenStyle lineStyle = VectorPenStyle::Solid;
    bool markers = true;       // false: a line without markers (MARKERFORMAT of no marker)
    std::size_t passOver = 0;  // the leading cells of the series that label the categories, not values
};

// Everything the drawing needs, from the records between the chart's BOF and its EOF.
struct ChartModel {
    // The most series and categories a chart is drawn with: beyond that the shapes would be too small to see.
    static constexpr std::size_t kMostSeries = 128;
    static constexpr std::size_t kMostCategories = 4000;

    ChartKind kind = ChartKind::None;
    VectorRect box;              // the chart, y up: top above bottom
    VectorRect plot;             // the plot area within it
    std::vector<DWORD> palette;  // COLORREF of each palette entry
    bool paletteGiven = false;   // a PALETTE record declared the palette
    std::size_t categories = 0;  // half the DIMENSIONS row limit
    std::vector<ChartSeries> series;
    std::vector<std::string> categoryLabels;  // from the data's label cells, empty when none
    WORD gap = 50;                            // between the column groups of two categories
    WORD dataLabels = 0;                      // ATTACHEDLABEL: bit 0 values, bit 1 percentages, bit 2 category first
    bool legend = false;
    VectorRect legendBox;       // the LEGEND record's, kept inside the chart box; empty: placed at the right
    BYTE legendPlacement = 22;  // bit 0 below the plot, bit 2 beside it
    DWORD legendColour = kChartBlack;
    std::size_t longestName = 6;  // for the legend's font: the longest name, in characters
    bool threeD = false;
    std::array<ChartAxis, 2> axes;  // the category axis, then the value axis
    WORD labelFrequency = 0;        // CATSERRANGE: every how many categories a label, a tick mark
    WORD tickFrequency = 0;
    bool categoryDates = false;     // the categories' cells are day numbers, labelled as dates
    bool currency = false;          // the values are amounts of money
    bool date1904 = false;          // day numbers count from 1904
    std::vector<VectorFont> fonts;  // the file's fonts, in the order of their records
    std::vector<ChartText> texts;

    // Font number index of the file at most cap high; the chart's default font when there is none.
    VectorFont font(WORD index, SHORT cap = 0x7FFF) const;
    // The colour of palette entry index, counted round the palette.
    DWORD paletteColour(std::size_t index) const;
    // The series drawn as columns, before those drawn as lines.
    std::size_t columnSeries() const;
};

// The model of the chart whose BOF stands at start; fonts are those ahead of the stream's first EOF. A chart
// whose data are on the sheet it stands on finds them from hostCells, the sheet's first cell record (0 none).
ChartModel readChartModel(sheet::RecordReader<compound::IoReader>& records, DWORD start, bool date1904,
                          DWORD hostCells);

// The chart as a list of shapes, each ended by a group break; shape(k) draws the k-th.
class ChartDrawing {
public:
    explicit ChartDrawing(ChartModel model);
    std::size_t shapes() const { return plan_.size(); }
    void shape(std::size_t k, const vector::VectorWriter& w);

private:
    enum class Part : BYTE { Axes, Legend, Column, Line, Slice, Area, Text };
    struct Step {
        Part part;
        WORD series = 0;
        WORD category = 0;
    };

    const vector::VectorWriter& w() const { return *writer_; }
    void axes() const;
    void placeLegend();
    std::size_t legendEntries() const;
    void legend() const;
    void column(std::size_t series, std::size_t category) const;
    void line(std::size_t series, std::size_t from) const;
    void slice(std::size_t category) const;
    void area(std::size_t series, std::size_t from) const;
    void text(std::size_t index) const;
    VectorRect placeText(const ChartText& t, const VectorFont& font) const;
    void lowerPlotForText(const ChartText& t);
    std::string valueLabel(double value) const;
    std::string categoryLabel(std::size_t category) const;
    long depth() const;
    double stackBase(std::size_t series, std::size_t category, double value) const;
    SHORT yOf(double value) const;
    VectorPoint linePoint(std::size_t category, double value) const;
    std::string sliceLabel(std::size_t category) const;

    ChartModel m_;
    const vector::VectorWriter* writer_ = nullptr;  // the step's, while a shape is drawn
    std::vector<Step> plan_;
    VectorRect plot_;  // the model's plot area, clear of the legend
    VectorRect legendBox_;
    SHORT entryHeight_ = 0;
    SHORT legendFont_ = 0;
    double maximum_ = 0, minimum_ = 0, unit_ = 1;
    SHORT fontHeight_ = 200;
};

// A value as an axis or data label: up to four decimals, trailing zeros dropped; with a unit too small for
// that (or a value too large), as digits and a power of ten, such as 25E-6.
std::string chartNumber(double value, double unit = 1);
// An amount of money: $1,234.50, a negative one in parentheses.
std::string chartCurrency(double value);
// A day number as mm/dd/yy, the year in four digits outside 1900-1999; other numbers as numbers.
std::string chartDate(double day, bool date1904);

}  // namespace vistrel::excel
