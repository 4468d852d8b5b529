// An Excel chart: its model, read from the chart's records, and its drawing as shapes of a vector section.
#pragma once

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

struct ChartSeries {
    DWORD colour = 0;  // COLORREF, palette-relative
    std::string name;
    std::vector<double> values;  // one per category; a category without a cell is 0
    VectorPenStyle lineStyle = VectorPenStyle::Solid;
    bool markers = true;  // false: a line without markers (MARKERFORMAT of no marker)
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
    bool threeD = false;

    // The colour of palette entry index, counted round the palette.
    DWORD paletteColour(std::size_t index) const;
    // The series drawn as columns, before those drawn as lines.
    std::size_t columnSeries() const;
};

ChartModel readChartModel(sheet::RecordReader<compound::IoReader>& records, DWORD start);

// The chart as a list of shapes, each ended by a group break; shape(k) draws the k-th.
class ChartDrawing {
public:
    explicit ChartDrawing(ChartModel model);
    std::size_t shapes() const { return plan_.size(); }
    void shape(std::size_t k, const vector::VectorWriter& w);

private:
    enum class Part : BYTE { Axes, Legend, Column, Line, Slice };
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
    SHORT yOf(double value) const;
    VectorPoint linePoint(std::size_t category, double value) const;
    std::string sliceLabel(std::size_t category) const;

    ChartModel m_;
    const vector::VectorWriter* writer_ = nullptr;  // the step's, while a shape is drawn
    std::vector<Step> plan_;
    VectorRect plot_;  // the model's plot area, clear of the legend
    VectorRect legendBox_;
    SHORT entryHeight_ = 0;
    double maximum_ = 0, minimum_ = 0, unit_ = 1;
    SHORT fontHeight_ = 200;
};

// A value as an axis or data label: up to four decimals, trailing zeros dropped.
std::string chartNumber(double value);

}  // namespace vistrel::excel
