// A chart's model, from its records. A chart is a part of its own, from a BOF of type 0x20 to its EOF: the
// chart's frame (CHART), its palette, one SERIES bracket per series with the series' name and colours, the type
// records that say how the data are drawn (BAR, LINE, PIE, ...), and at the end the chart's own copy of its data
// as cell records. BEGIN and END records bracket what belongs to the record before the BEGIN.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "filters/sheet/common/cells.h"
#include "filters/sheet/excel/chart.h"
#include "filters/sheet/excel/excel.h"

namespace vistrel::excel {
namespace {

enum class ChartRec : WORD {
    Palette = 0x0092,
    Units = 0x1001,
    Chart = 0x1002,
    Series = 0x1003,
    AreaFormat = 0x100A,
    LineFormat = 0x1007,
    MarkerFormat = 0x1009,
    AttachedLabel = 0x100C,
    SeriesText = 0x100D,
    Legend = 0x1015,
    Bar = 0x1017,
    Line = 0x1018,
    Pie = 0x1019,
    Area = 0x101A,
    Scatter = 0x101B,
    Begin = 0x1033,
    End = 0x1034,
    Chart3d = 0x103A,
    DropBar = 0x103D,
    Radar = 0x103E,
    Surface = 0x103F,
    RadarArea = 0x1040,
};

constexpr DWORD kPaletteRelative = 0x02000000;
constexpr std::size_t kMostNesting = 32;
constexpr std::size_t kSeriesNameLength = 15;
// A chart whose frame is given in 16.16 fixed point, or is larger than a page, is drawn at this size.
constexpr SHORT kDefaultWidth = 4000, kDefaultHeight = 3000;

constexpr BYTE kDefaultPalette[16][3] = {
    {0, 0, 0},     {255, 255, 255}, {255, 0, 0},     {0, 255, 0},     {0, 0, 255}, {255, 255, 0},
    {255, 0, 255}, {0, 255, 255},   {128, 0, 0},     {0, 128, 0},     {0, 0, 128}, {128, 128, 0},
    {128, 0, 128}, {0, 128, 128},   {192, 192, 192}, {128, 128, 128},
};

// The plot area: the chart less a fifth at the left and a seventh on the other sides, each of what remains.
VectorRect plotOf(const VectorRect& box) {
    VectorRect p = box;
    p.left = static_cast<SHORT>(p.left + (p.right - p.left) / 5);
    p.right = static_cast<SHORT>(p.right + (p.left - p.right) / 7);
    p.bottom = static_cast<SHORT>(p.bottom + (p.top - p.bottom) / 7);
    p.top = static_cast<SHORT>(p.top + (p.bottom - p.top) / 7);
    return p;
}

// A LINEFORMAT pattern: 1 dashes, 2 dots, 3 dash-dot, 4 dash-dot-dot, any other a solid line.
VectorPenStyle penStyleOf(WORD pattern) {
    switch (pattern) {
        case 1:
            return VectorPenStyle::Dash;
        case 2:
            return VectorPenStyle::Dot;
        case 3:
            return VectorPenStyle::DashDot;
        case 4:
            return VectorPenStyle::DashDotDot;
        default:
            return VectorPenStyle::Solid;
    }
}

DWORD rgb(BYTE red, BYTE green, BYTE blue) {
    return kPaletteRelative | red | static_cast<DWORD>(green) << 8 | static_cast<DWORD>(blue) << 16;
}

double doubleAt(const RecordBody& body, std::size_t at) {
    if (!body.has(at, 8)) return 0;
    double value = 0;
    std::memcpy(&value, body.bytes().data() + at, sizeof value);
    return std::isfinite(value) ? value : 0;
}

// A data cell of the chart: a number with its place, or a text.
struct DataPoint {
    WORD row = 0, column = 0;
    double value = 0;
    bool isLabel = false;
    std::string label;
};

class ModelReader {
public:
    ModelReader(sheet::RecordReader<compound::IoReader>& records, ChartModel& model) : records_(records), m_(model) {}

    void read(DWORD start) {
        for (const auto& c : kDefaultPalette) m_.palette.push_back(rgb(c[0], c[1], c[2]));
        records_.seek(start);
        if (!records_.next() || !isBof(records_.type())) return;
        v2_ = records_.type() == static_cast<WORD>(Rec::Bof2);
        while (records_.next() && records_.type() != static_cast<WORD>(Rec::Eof)) {
            handle(records_.type(), records_.body());
            previous_ = records_.type();
        }
        placeData();
    }

private:
    bool inside(ChartRec type) const { return !stack_.empty() && stack_.back() == static_cast<WORD>(type); }
    bool within(ChartRec type) const {
        return std::find(stack_.begin(), stack_.end(), static_cast<WORD>(type)) != stack_.end();
    }

    void handle(WORD type, const RecordBody& body) {
        if (isCellRecord(type) || type == static_cast<WORD>(Rec::Integer2) || type == static_cast<WORD>(Rec::Label2)) {
            cell(type, body);
            return;
        }
        switch (static_cast<Rec>(type)) {
            case Rec::Dimensions2:
            case Rec::Dimensions:
                m_.categories = std::min<std::size_t>(body.u16(2) / 2u, ChartModel::kMostCategories);
                return;
            default:
                break;
        }
        switch (static_cast<ChartRec>(type)) {
            case ChartRec::Palette:
                palette(body);
                break;
            case ChartRec::Chart:
                frame(body);
                break;
            case ChartRec::Series:
                seriesColour_ = m_.paletteColour(m_.series.size() + 2);
                seriesName_.clear();
                lineStyle_ = VectorPenStyle::Solid;
                markers_ = true;
                break;
            case ChartRec::LineFormat:
                if (within(ChartRec::Series)) lineStyle_ = penStyleOf(body.u16(4));
                break;
            case ChartRec::MarkerFormat:
                // Marker kinds 1 to 9 are drawn, as squares; any other is no marker.
                if (within(ChartRec::Series)) markers_ = body.u16(8) >= 1 && body.u16(8) <= 9;
                break;
            case ChartRec::AreaFormat:
                if ((body.u16(10) & 0x0100) == 0 && body.u16(8) != 0)
                    seriesColour_ = kPaletteRelative | (body.u32(0) & 0xFFFFFF);
                break;
            case ChartRec::AttachedLabel:
                m_.dataLabels = static_cast<WORD>((body.u16(0) & 15) | 0x1000);
                break;
            case ChartRec::SeriesText:
                if (inside(ChartRec::Series)) {
                    const std::size_t length = std::min<std::size_t>(body.u8(2), kSeriesNameLength);
                    seriesName_.clear();
                    for (std::size_t k = 0; k < length && body.has(3 + k); ++k) {
                        const BYTE c = body.u8(3 + k);
                        seriesName_ += static_cast<char>(c < 0x20 ? ' ' : c);
                    }
                }
                break;
            case ChartRec::Legend:
                m_.legend = true;
                break;
            case ChartRec::Bar:
                m_.gap = static_cast<WORD>(std::min<unsigned>(body.u16(2) * 2u, 0x7FFF));
                m_.kind = static_cast<ChartKind>(body.u16(4) & 3);
                break;
            case ChartRec::Line:
                m_.kind = m_.kind == ChartKind::Columns ? ChartKind::ColumnsAndLines : ChartKind::Line;
                break;
            case ChartRec::Pie:
                // A doughnut (a pie with a hole) is drawn as columns.
                m_.kind = !v2_ && body.size() > 2 && body.u16(2) > 0 ? ChartKind::Columns : ChartKind::Pie;
                break;
            case ChartRec::Area:
                m_.kind = ChartKind::Area;
                break;
            case ChartRec::Scatter:
                m_.kind = ChartKind::Scatter;
                break;
            case ChartRec::DropBar:
                m_.kind = ChartKind::DropBars;
                break;
            case ChartRec::Radar:
                m_.kind = ChartKind::Radar;
                break;
            case ChartRec::Surface:
                m_.kind = ChartKind::Surface;
                break;
            case ChartRec::RadarArea:
                m_.kind = ChartKind::FilledRadar;
                break;
            case ChartRec::Chart3d:
                m_.threeD = true;
                break;
            case ChartRec::Begin:
                if (stack_.size() < kMostNesting) {
                    stack_.push_back(previous_);
                } else {
                    ++unkept_;
                }
                break;
            case ChartRec::End:
                end();
                break;
            default:
                break;
        }
    }

    void end() {
        if (unkept_ > 0) {
            --unkept_;
            return;
        }
        if (stack_.empty()) return;
        const WORD closed = stack_.back();
        stack_.pop_back();
        if (closed == static_cast<WORD>(ChartRec::Series) && m_.series.size() < ChartModel::kMostSeries) {
            ChartSeries s;
            s.colour = seriesColour_;
            s.name = seriesName_;
            s.lineStyle = lineStyle_;
            s.markers = markers_;
            m_.series.push_back(std::move(s));
        }
    }

    // A PALETTE of no entries keeps the default palette.
    void palette(const RecordBody& body) {
        const WORD count = body.u16(0);
        if (count == 0 || !body.has(2, 4)) return;
        m_.palette.clear();
        for (std::size_t k = 0; k < count && body.has(2 + 4 * k, 4); ++k)
            m_.palette.push_back(rgb(body.u8(2 + 4 * k), body.u8(3 + 4 * k), body.u8(4 + 4 * k)));
        m_.paletteGiven = true;
    }

    void frame(const RecordBody& body) {
        const std::uint64_t x = body.u32(0), y = body.u32(4);
        std::uint64_t right = x + body.u32(8), top = y + body.u32(12);
        if (right == 0) right = 500;
        if (top == 0) top = 500;
        VectorRect& b = m_.box;
        if (right > 0x7FFF || top > 0x7FFF) {
            b = VectorRect{0, kDefaultHeight, kDefaultWidth, 0};
        } else {
            b = VectorRect{static_cast<SHORT>(x), static_cast<SHORT>(top), static_cast<SHORT>(right),
                           static_cast<SHORT>(y)};
        }
        m_.plot = plotOf(b);
    }

    void cell(WORD type, const RecordBody& body) {
        DataPoint point;
        point.row = body.u16(0);
        point.column = body.u16(2);
        const std::size_t value = v2_ ? 7 : 6;  // after the place: three attribute bytes or an XF index
        switch (static_cast<Rec>(type)) {
            case Rec::Integer2:
                point.value = body.u16(7);
                break;
            case Rec::Number2:
            case Rec::Number:
            case Rec::Formula3:
            case Rec::Formula4:
                point.value = doubleAt(body, type == static_cast<WORD>(Rec::Number2) ? 7 : 6);
                break;
            case Rec::Formula:
                point.value = doubleAt(body, value);
                break;
            case Rec::Rk:
                point.value = sheet::decodeRk(body.u32(6)).value();
                break;
            case Rec::MulRk:
                for (std::size_t at = 4; body.has(at + 6, 2); at += 6) {
                    DataPoint entry = point;
                    entry.column = static_cast<WORD>(point.column + (at - 4) / 6);
                    entry.value = sheet::decodeRk(body.u32(at + 2)).value();
                    cells_.push_back(entry);
                }
                return;
            case Rec::Label2:
            case Rec::Label: {
                const bool wide = type == static_cast<WORD>(Rec::Label);
                const std::size_t length = wide ? body.u16(6) : body.u8(7);
                constexpr std::size_t at = 8;  // after the place, the look and the length
                for (std::size_t k = 0; k < length && body.has(at + k); ++k) {
                    const BYTE c = body.u8(at + k);
                    point.label += static_cast<char>(c < 0x20 ? ' ' : c);
                }
                point.isLabel = true;
                labels_ = true;
                break;
            }
            default:
                return;  // blanks and errors give no value
        }
        if (cells_.size() < ChartModel::kMostSeries * ChartModel::kMostCategories) cells_.push_back(point);
    }

    // The data cells by series (a column of their own each) and category (their row), counted from the first
    // cell. With text cells among them, each series' first cell is its name.
    void placeData() {
        for (ChartSeries& s : m_.series) s.values.assign(m_.categories, 0.0);
        if (cells_.empty()) return;
        const WORD firstRow = cells_.front().row, firstColumn = cells_.front().column;
        const std::size_t skip = labels_ ? 1 : 0;
        for (const DataPoint& p : cells_) {
            if (p.row < firstRow || p.column < firstColumn) continue;
            const std::size_t series = p.column - firstColumn, row = p.row - firstRow;
            if (series >= m_.series.size()) continue;
            ChartSeries& s = m_.series[series];
            if (row < skip) {
                if (p.isLabel && s.name.empty()) s.name = p.label.substr(0, kSeriesNameLength);
                continue;
            }
            const std::size_t category = row - skip;
            if (category < m_.categories && !p.isLabel) s.values[category] = p.value;
        }
    }

    sheet::RecordReader<compound::IoReader>& records_;
    ChartModel& m_;
    bool v2_ = false;
    bool labels_ = false;
    WORD previous_ = 0;
    std::vector<WORD> stack_;
    std::size_t unkept_ = 0;
    DWORD seriesColour_ = 0;
    VectorPenStyle lineStyle_ = VectorPenStyle::Solid;
    bool markers_ = true;
    std::string seriesName_;
    std::vector<DataPoint> cells_;
};

}  // namespace

DWORD ChartModel::paletteColour(std::size_t index) const {
    return palette.empty() ? kPaletteRelative : palette[index % palette.size()];
}

std::size_t ChartModel::columnSeries() const {
    return kind == ChartKind::ColumnsAndLines ? (series.size() + 1) / 2 : series.size();
}

ChartModel readChartModel(sheet::RecordReader<compound::IoReader>& records, DWORD start) {
    ChartModel model;
    model.box = VectorRect{0, kDefaultHeight, kDefaultWidth, 0};
    model.plot = plotOf(model.box);
    ModelReader(records, model).read(start);
    return model;
}

}  // namespace vistrel::excel
