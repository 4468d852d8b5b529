// The charts of a Freelance page. A page keeps a chart as its settings and data (records 501 to 503), not as
// drawing objects, so the presentation reader hands those three records here and this code draws the chart
// itself: it reads the chart items into the chart state, lays out the plot area with a legend or a data table,
// writes the titles, and then draws the data series by series, so that a large chart spreads over chunks.
//
// How the reader uses it:
// - it implements ChartInput over its record layer;
// - it keeps one ChartProgress in its save data (trivially copyable, fixed size), and calls its newPage() where
//   a page's defaults are set;
// - it keeps one Chart in the instance and calls, with the input at the start of the record's data:
//     begin() on record 501, data() on 502, end() on 503 (each leaves the input at the end of its record);
//     step() first thing in a read step while progress.pending();
//     rebuild() from its seek while progress.rebuildOnSeek(), after the stream position is restored: a
//     pending chart, or one whose records are still being read (a break between records 501 and 503).
// - end() and step() answer Flow::Stop when a break asked the read step to end: the reader then returns at
//   once. Whether the chart is still pending is progress.pending(), which is final before every break.
// - The chart writes no break while it lays out and writes the legend, the table and the titles; the first
//   break it sends is the one after series 0, and before every break the input is back at the position the
//   draw step started from (the end of record 503, or the resumed position).
//
// Added after the first version of this seam: ChartProgress::open, rebuildOnSeek() and newPage(), and end()
// skipping a record 503 that ends no open chart.
//
// Build: chart.cmake declares the static library vistrel_freelance_chart; link it.
#pragma once

#include <array>
#include <memory>

#include "filters/common/vector/vector_writer.h"
#include "filters/frame/output.h"

namespace vistrel::freelance {

// The reader's record layer as the chart reads it. Past the end of the file every missing byte reads as
// 0xFF (so a word reads 0xFFFF).
class ChartInput {
public:
    virtual ~ChartInput() = default;

    virtual BYTE byte() = 0;
    virtual WORD word() = 0;    // low byte first
    virtual DWORD dword() = 0;  // low word + high word x 65536, both unsigned
    virtual void skip(long count) = 0;
    virtual long tell() = 0;
    virtual void seek(long position) = 0;

    // The record now being read: where its head starts, its type (low 15 bits), its data length and whether
    // its data goes on in the next record.
    virtual long recordStart() = 0;
    virtual WORD recordType() = 0;
    virtual WORD recordLength() = 0;
    virtual bool continued() = 0;
    // Reads the record head at the current position and makes that record the current one (at the end of the
    // file its type is 0x7FFF). Used by rebuild() to read the chart's records again.
    virtual void nextRecord() = 0;

    // A colour number from the file as the COLORREF the page draws with (0x01000000 + palette index), by the
    // page's colour rule and colour map.
    virtual DWORD colour(DWORD number) = 0;
};

// Where the chart writes: the page's writer, and the attributes in force (the chart takes the current font's
// height when it writes no font of its own).
struct ChartOutput {
    const vector::VectorWriter& writer;
    const vector::VectorState& state;
};

inline constexpr std::size_t kChartSeries = 26;

// What a chunk start needs of the chart, kept in the reader's save data. The chart's other state (series,
// scale, plot area, name lists, kept positions) is made again from the chart's records by rebuild().
struct ChartProgress {
    SHORT nextSeries = -1;  // the next series to draw; -1 when no chart is pending
    SHORT fontHeight = 0;   // the current font's height when the chart ended, for a chart without legend or table
    DWORD begin = 0;        // where the head of the pending chart's record 501 starts

    // Carried over from one chart to the next when a chart does not set them.
    std::array<WORD, kChartSeries> colours{};  // colour numbers of the series; pie slices take the first 16
    WORD legendFrameColour = 0;                // colour number
    WORD legendSize = 2;                       // size code of the legend and table font
    WORD legendEffects = 0;                    // bit 0 italic, bit 1 or 5 underline, bit 4 strikeout
    DWORD barFlags = 0;                        // bit 31: 3-D bars
    DWORD axisFlags = 0;                       // ChartAxisFlags
    WORD dataLabels = 0;                       // bit 0 values at bars and points, bit 1 values at pie slices
    BYTE dataTable = 0;                        // a table of the values under the plot
    BYTE legendOn = 0;
    BYTE open = 0;  // between the chart's records 501 and 503

    bool pending() const { return nextSeries >= 0; }
    bool rebuildOnSeek() const { return pending() || open != 0; }
    // A new page starts with no chart; the carried-over colours and flags stay.
    void newPage() {
        nextSeries = -1;
        open = 0;
    }
};

enum ChartAxisFlags : DWORD {
    kCategoryTicks = 1u << 1,
    kMajorTicks = 1u << 2,
    kMinorTicks = 1u << 8,
    kMajorGrid = 1u << 14,
    kMinorGrid = 1u << 19,
};

struct ChartState;

class Chart {
public:
    Chart();
    ~Chart();
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    // Record 501: a new chart; its state starts afresh but for what ChartProgress carries over.
    void begin(ChartInput& in, ChartProgress& progress);
    // Record 502: one chart item.
    void data(ChartInput& in, ChartProgress& progress);
    // Record 503 (skipped when no chart is open): the series are made, the plot area laid out, the legend or table and
    // the titles written, and the drawing begins.
    frame::Flow end(ChartInput& in, const ChartOutput& out, ChartProgress& progress);
    // A pending chart draws on from progress.nextSeries.
    frame::Flow step(ChartInput& in, const ChartOutput& out, ChartProgress& progress);
    // One chart item of the count and id that record 502 announced, read at the input's position inside the
    // current record.
    void item(ChartInput& in, ChartProgress& progress, WORD count, WORD id);
    // The plot area laid out with the data table or the legend, as the chart's end lays it out.
    void layOutArea(ChartInput& in, const ChartOutput& out, ChartProgress& progress);
    // Makes the pending chart's state again from its records 501 to 503, laying it out without writing; for a
    // chart still open, from its records up to the input's position. The input's position is left as it was.
    void rebuild(ChartInput& in, ChartProgress& progress);

private:
    std::unique_ptr<ChartState> state_;
};

}  // namespace vistrel::freelance
