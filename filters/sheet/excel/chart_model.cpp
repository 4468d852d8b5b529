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
    ExternSheet = 0x0017,
    Font2 = 0x0031,
    Font3 = 0x0231,
    Palette = 0x0092,
    Units = 0x1001,
    Chart = 0x1002,
    Series = 0x1003,
    AreaFormat = 0x100A,
    LineFormat = 0x1007,
    MarkerFormat = 0x1009,
    AttachedLabel = 0x100C,
    SeriesText = 0x100D,
    Ai2 = 0x1004,
    Legend = 0x1015,
    Bar = 0x1017,
    Line = 0x1018,
    Pie = 0x1019,
    Area = 0x101A,
    Scatter = 0x101B,
    Axis = 0x101D,
    Tick = 0x101E,
    ValueRange = 0x101F,
    CatSerRange = 0x1020,
    AxisLineFormat = 0x1021,
    Text = 0x1025,
    FontX = 0x1026,
    ObjectLink = 0x1027,
    Frame = 0x1032,
    Begin = 0x1033,
    End = 0x1034,
    Chart3d = 0x103A,
    DropBar = 0x103D,
    Radar = 0x103E,
    Surface = 0x103F,
    RadarArea = 0x1040,
    Ai = 0x1051,
};

constexpr DWORD kPaletteRelative = 0x02000000;
constexpr std::size_t kMostNesting = 32;
constexpr std::size_t kSeriesNameLength = 15;
constexpr std::size_t kMostFonts = 512;
constexpr std::size_t kMostTexts = 64;
constexpr std::size_t kTextLength = 255;
// The fonts are read from the records ahead of the stream's first EOF, at most this many of them.
constexpr std::size_t kMostFontWalk = 100000;
// The records of a sheet walked for a chart's data, at most.
constexpr std::size_t kMostSheetRecords = 4000000;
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

// A rectangle given as x, y, width and height (32-bit each), y up.
VectorRect rectOf(const RecordBody& body, std::size_t at) {
    const auto clamp = [](std::int64_t v) { return static_cast<SHORT>(std::clamp<std::int64_t>(v, -32768, 32767)); };
    const auto x = static_cast<std::int32_t>(body.u32(at)), y = static_cast<std::int32_t>(body.u32(at + 4));
    const auto width = static_cast<std::int32_t>(body.u32(at + 8)),
               height = static_cast<std::int32_t>(body.u32(at + 12));
    return VectorRect{clamp(x), clamp(std::int64_t{y} + height), clamp(std::int64_t{x} + width), clamp(y)};
}

// A text of a record: a length byte, then the characters; control characters become spaces.
std::string textOf(const RecordBody& body, std::size_t at, std::size_t most) {
    std::string text;
    const std::size_t length = std::min<std::size_t>(body.u8(at), most);
    for (std::size_t k = 0; k < length && body.has(at + 1 + k); ++k) {
        const BYTE c = body.u8(at + 1 + k);
        text += static_cast<char>(c < 0x20 ? ' ' : c);
    }
    return text;
}

// Cells of a sheet that an AI record refers to: a row or a column of them.
struct CellRange {
    WORD firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    bool given = false;

    bool holds(WORD row, WORD column) const {
        return given && row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    // The place of a cell along the range: along its row when it is one row, else down its column.
    std::size_t offset(WORD row, WORD column) const {
        return firstRow == lastRow ? column - firstColumn : row - firstRow;
    }
    std::size_t length() const { return firstRow == lastRow ? lastColumn - firstColumn + 1u : lastRow - firstRow + 1u; }
};

// The range of an AI record's formula: a reference or an area, on this sheet or by sheet number.
CellRange rangeOf(const RecordBody& body) {
    CellRange r;
    const std::size_t length = body.u16(6);
    constexpr std::size_t at = 8;
    if (length == 0 || !body.has(at)) return r;
    BYTE token = body.u8(at);
    if ((token & 0x60) != 0) token = static_cast<BYTE>((token & 0x1F) | 0x20);
    // Row words carry the relative flags in their two high bits.
    const auto row = [&body](std::size_t from) { return static_cast<WORD>(body.u16(from) & 0x3FFF); };
    switch (token) {
        case 0x24:  // a cell
            r = {row(at + 1), row(at + 1), body.u8(at + 3), body.u8(at + 3), body.has(at + 3)};
            break;
        case 0x25:  // an area
            r = {row(at + 1), row(at + 3), body.u8(at + 5), body.u8(at + 6), body.has(at + 6)};
            break;
        case 0x3A:  // a cell of a sheet named by number
            r = {row(at + 15), row(at + 15), body.u8(at + 17), body.u8(at + 17), body.has(at + 17)};
            break;
        case 0x3B:  // an area of a sheet named by number
            r = {row(at + 15), row(at + 17), body.u8(at + 19), body.u8(at + 20), body.has(at + 20)};
            break;
        default:
            break;
    }
    if (r.firstRow > r.lastRow || r.firstColumn > r.lastColumn) r.given = false;
    return r;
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
    ModelReader(sheet::RecordReader<compound::IoReader>& records, ChartModel& model, DWORD hostCells)
        : records_(records), m_(model), hostCells_(hostCells) {}

    void read(DWORD start) {
        for (const auto& c : kDefaultPalette) m_.palette.push_back(rgb(c[0], c[1], c[2]));
        readFonts();
        records_.seek(start);
        if (!records_.next() || !isBof(records_.type())) return;
        v2_ = records_.type() == static_cast<WORD>(Rec::Bof2);
        v5_ = records_.type() == static_cast<WORD>(Rec::Bof5);
        v23_ = v2_ || records_.type() == static_cast<WORD>(Rec::Bof3);
        while (records_.next() && records_.type() != static_cast<WORD>(Rec::Eof)) {
            handle(records_.type(), records_.body());
            previous_ = records_.type();
        }
        if (sheetData_ && hostCells_ != 0 &&
            std::any_of(ranges_.begin(), ranges_.end(), [](const SeriesRanges& r) { return r.values.given; })) {
            placeSheetData();
        } else {
            placeData();
        }
    }

private:
    // The fonts stand ahead of the first EOF: in a workbook's globals, in a chart file's own records. FONTX
    // numbers them as the cells' XF records do, with no font 4; Excel 5 heights are drawn at half size, as
    // its charts are drawn at about half their size here.
    void readFonts() {
        records_.seek(0);
        bool v5 = false;
        for (std::size_t k = 0; k < kMostFontWalk && records_.next(); ++k) {
            const WORD type = records_.type();
            if (type == static_cast<WORD>(Rec::Eof)) break;
            if (k == 0) v5 = type == static_cast<WORD>(Rec::Bof5);
            const RecordBody body = records_.body();
            std::size_t name = 0;
            if (type == static_cast<WORD>(ChartRec::Font3)) {
                name = 6;
            } else if (type == static_cast<WORD>(ChartRec::Font2)) {
                name = v5 ? 14 : 4;
            } else {
                continue;
            }
            if (m_.fonts.size() >= kMostFonts) break;
            VectorFont font;
            const WORD height = body.u16(0), flags = body.u16(2);
            font.height = static_cast<SHORT>(std::clamp<int>(v5 ? height / 2 : height, 1, 0x7FFF));
            font.weight = (flags & 1) != 0 ? 700 : 400;
            font.italic = (flags & 2) != 0 ? 1 : 0;
            font.underline = (flags & 4) != 0 ? 1 : 0;
            font.strikeOut = (flags & 8) != 0 ? 1 : 0;
            font.pitchAndFamily = 0x10;
            std::string face = textOf(body, name, sizeof font.faceName - 1);
            if (face.empty() || face == "MS Sans Serif") face = "Arial";
            std::memcpy(font.faceName, face.data(), face.size());
            m_.fonts.push_back(font);
        }
    }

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
            case ChartRec::ExternSheet:
                // The data are the cells of the sheet the chart stands on.
                if (body.u8(1) == 2) sheetData_ = true;
                break;
            case ChartRec::Palette:
                palette(body);
                break;
            case ChartRec::Chart:
                frame(body);
                break;
            case ChartRec::Series:
                seriesColour_ = m_.paletteColour(m_.series.size() + 2);
                passOver_ = body.u16(6);
                seriesRanges_ = SeriesRanges{};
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
                if (within(ChartRec::Text)) {
                    text_.background = kPaletteRelative | (body.u32(0) & 0xFFFFFF);
                } else if ((body.u16(10) & 0x0100) == 0 && body.u16(8) != 0)
                    seriesColour_ = kPaletteRelative | (body.u32(0) & 0xFFFFFF);
                break;
            case ChartRec::AttachedLabel:
                m_.dataLabels = static_cast<WORD>((body.u16(0) & 15) | 0x1000);
                break;
            case ChartRec::SeriesText:
                if (inside(ChartRec::Text)) {
                    text_.text = textOf(body, 2, kTextLength);
                } else if (inside(ChartRec::Series)) {
                    // A name that is a reference (#...) is taken from the data.
                    if (body.u8(3) == '#') break;
                    seriesName_ = textOf(body, 2, kSeriesNameLength);
                    if (seriesName_.empty()) seriesName_ = " ";
                    m_.longestName = std::max<std::size_t>(m_.longestName, body.u8(2) + 5u);
                }
                break;
            case ChartRec::Legend:
                legend(body);
                break;
            case ChartRec::Ai2:
            case ChartRec::Ai:
                // Excel 5 numbers the record anew.
                if ((type == static_cast<WORD>(ChartRec::Ai)) != v5_) break;
                linkedData(body);
                break;
            case ChartRec::Axis:
                axis_ = body.u16(0);
                colour_ = kChartBlack;
                font_ = 0;
                break;
            case ChartRec::Tick:
                colour_ = kPaletteRelative | (body.u32(4) & 0xFFFFFF);
                if (within(ChartRec::Axis) && axis_ < 2)
                    m_.axes[axis_].tick =
                        static_cast<WORD>((body.u8(0) & 15) | (body.u8(1) & 15) << 4 | (body.u8(2) & 15) << 8);
                break;
            case ChartRec::ValueRange:
                if (within(ChartRec::Axis) && axis_ < 2) m_.axes[axis_].rangeFlags = body.u16(40);
                break;
            case ChartRec::CatSerRange:
                m_.labelFrequency = body.u16(2);
                m_.tickFrequency = body.u16(4);
                break;
            case ChartRec::AxisLineFormat:
                if (within(ChartRec::Axis) && axis_ < 2 && (body.u16(0) == 1 || body.u16(0) == 2))
                    m_.axes[axis_].gridlines = true;
                break;
            case ChartRec::Text:
                text_ = ChartText{};
                text_.rect = rectOf(body, 8);
                text_.colour = kPaletteRelative | (body.u32(4) & 0xFFFFFF);
                switch ((body.size() >= 2 ? body.u16(body.size() - 2) : 0) >> 8 & 7) {
                    case 2:
                        text_.rotation = 900;
                        break;
                    case 3:
                        text_.rotation = 2700;
                        break;
                    default:
                        break;
                }
                break;
            case ChartRec::FontX: {
                // The fonts are numbered as the cells' XF records number them: there is no font 4.
                WORD index = body.u16(0);
                if (index > 4) --index;
                font_ = index;
                if (within(ChartRec::Text)) text_.font = index;
                break;
            }
            case ChartRec::ObjectLink:
                if (within(ChartRec::Text)) text_.link = static_cast<TextLink>(body.u16(0));
                break;
            case ChartRec::Frame:
                if (within(ChartRec::Text)) text_.framed = true;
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
        switch (static_cast<ChartRec>(closed)) {
            case ChartRec::Series:
                if (m_.series.size() < ChartModel::kMostSeries) {
                    ChartSeries s;
                    s.colour = seriesColour_;
                    s.name = seriesName_;
                    s.lineStyle = lineStyle_;
                    s.markers = markers_;
                    s.passOver = passOver_;
                    m_.series.push_back(std::move(s));
                    ranges_.push_back(seriesRanges_);
                }
                break;
            case ChartRec::Legend:
                m_.legendColour = colour_;
                break;
            case ChartRec::Axis:
                if (axis_ < 2) {
                    m_.axes[axis_].colour = colour_;
                    m_.axes[axis_].font = font_;
                }
                break;
            case ChartRec::Text:
                if (!text_.text.empty() && !within(ChartRec::Series) && m_.texts.size() < kMostTexts)
                    m_.texts.push_back(text_);
                break;
            default:
                break;
        }
    }

    // The legend's rectangle is kept inside the chart, on the side its type names.
    void legend(const RecordBody& body) {
        m_.legend = true;
        VectorRect r = rectOf(body, 0);
        if (r.right <= r.left || r.top <= r.bottom) return;  // placed when drawn
        const VectorRect& b = m_.box;
        const int width = b.right - b.left, height = b.top - b.bottom;
        const auto move = [](SHORT& edge, SHORT& other, int to) {
            const int by = to - edge;
            edge = static_cast<SHORT>(to);
            other = static_cast<SHORT>(std::clamp(other + by, -32768, 32767));
        };
        switch (body.u8(16)) {
            case 0:  // below the plot
                m_.legendPlacement = 57;
                if (r.bottom < b.bottom + height / 20) move(r.bottom, r.top, b.bottom + height / 20);
                break;
            case 1:  // in a corner
                m_.legendPlacement = 50;
                if (r.left < b.left + width / 20) move(r.left, r.right, b.left + width / 20);
                break;
            case 2:  // above the plot
                m_.legendPlacement = 56;
                if (r.top > b.top - height / 40) move(r.top, r.bottom, b.top - height / 40);
                break;
            default:  // beside it
                m_.legendPlacement = 22;
                if (r.right > b.right - 1) move(r.right, r.left, b.right - 1);
                break;
        }
        m_.legendBox = r;
    }

    // An AI record: where a series' values, its categories or its name come from. Categories from the sheet
    // label their places; dates and money are told by the number format.
    void linkedData(const RecordBody& body) {
        const BYTE id = body.u8(0), reference = body.u8(1);
        const unsigned format = body.u8(4) + (v23_ ? 4u : 0u);
        if (reference != 2) return;
        if (v5_ && within(ChartRec::Series)) {
            const CellRange range = rangeOf(body);
            if (id == 0) seriesRanges_.name = range;
            if (id == 1) seriesRanges_.values = range;
            if (id == 2 && !categoryRange_.given) categoryRange_ = range;
        }
        if (id == 2) {
            categoriesByReference_ = true;
            if (format >= 12 && format <= 20) m_.categoryDates = true;
        } else if (id == 1 && format >= 6 && format <= 11) {
            m_.currency = true;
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
    // cell. When the categories are labelled, each series' first cells (as many as its SERIES record counts
    // values) are the labels of the categories, and its values follow them.
    void placeData() {
        const std::size_t n = m_.categories;
        for (ChartSeries& s : m_.series) s.values.assign(n, 0.0);
        if (cells_.empty()) return;
        const WORD firstRow = cells_.front().row, firstColumn = cells_.front().column;
        const bool labelled = labels_ || categoriesByReference_;
        // A series whose cells do not reach past its labels has none: its cells are values.
        std::vector<std::size_t> deepest(m_.series.size(), 0);
        for (const DataPoint& p : cells_) {
            if (p.row < firstRow || p.column < firstColumn) continue;
            const std::size_t series = p.column - firstColumn;
            if (series < deepest.size())
                deepest[series] = std::max<std::size_t>(deepest[series], p.row - firstRow + 1u);
        }
        for (std::size_t k = 0; k < m_.series.size(); ++k) {
            ChartSeries& s = m_.series[k];
            if (!labelled || deepest[k] <= s.passOver) s.passOver = 0;
        }
        if (labelled) m_.categoryLabels.assign(n, std::string());
        for (const DataPoint& p : cells_) {
            if (p.row < firstRow || p.column < firstColumn) continue;
            const std::size_t series = p.column - firstColumn, row = p.row - firstRow;
            if (series >= m_.series.size()) continue;
            ChartSeries& s = m_.series[series];
            if (row < s.passOver) {
                if (series == 0 && row < n) {
                    m_.categoryLabels[row] = p.isLabel          ? p.label
                                             : m_.categoryDates ? chartDate(p.value, m_.date1904)
                                                                : chartNumber(p.value);
                }
                continue;
            }
            const std::size_t category = row - s.passOver;
            if (category < n && !p.isLabel) s.values[category] = p.value;
        }
    }

    // The data on the sheet the chart stands on: each series' values, name and the categories' labels from
    // the cells their AI records refer to. The walk passes over the sheet's other embedded charts.
    void placeSheetData() {
        std::vector<DataPoint> chartCells;
        chartCells.swap(cells_);
        records_.seek(hostCells_);
        std::size_t depth = 0;
        for (std::size_t k = 0; k < kMostSheetRecords && records_.next(); ++k) {
            const WORD type = records_.type();
            if (isBof(type)) {
                ++depth;
            } else if (type == static_cast<WORD>(Rec::Eof)) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && (isCellRecord(type) || type == static_cast<WORD>(Rec::Integer2) ||
                                      type == static_cast<WORD>(Rec::Label2))) {
                cell(type, records_.body());
            }
        }
        std::size_t n = m_.categories;
        if (n == 0) {
            for (const SeriesRanges& r : ranges_)
                if (r.values.given) n = std::max(n, r.values.length());
            n = std::min(n, ChartModel::kMostCategories);
            m_.categories = n;
        }
        for (ChartSeries& s : m_.series) s.values.assign(n, 0.0);
        if (categoryRange_.given) m_.categoryLabels.assign(n, std::string());
        for (const DataPoint& p : cells_) {
            if (categoryRange_.holds(p.row, p.column)) {
                const std::size_t c = categoryRange_.offset(p.row, p.column);
                if (c < n)
                    m_.categoryLabels[c] = p.isLabel          ? p.label
                                           : m_.categoryDates ? chartDate(p.value, m_.date1904)
                                                              : chartNumber(p.value);
            }
            for (std::size_t s = 0; s < ranges_.size(); ++s) {
                const SeriesRanges& r = ranges_[s];
                if (r.name.holds(p.row, p.column) && p.isLabel && m_.series[s].name.empty())
                    m_.series[s].name = p.label.substr(0, kSeriesNameLength);
                if (!r.values.holds(p.row, p.column) || p.isLabel) continue;
                const std::size_t c = r.values.offset(p.row, p.column);
                if (c < n) m_.series[s].values[c] = p.value;
            }
        }
        cells_.swap(chartCells);
    }

    sheet::RecordReader<compound::IoReader>& records_;
    ChartModel& m_;
    DWORD hostCells_ = 0;  // the first cell record of the sheet the chart stands on, 0 none
    bool sheetData_ = false;
    struct SeriesRanges {
        CellRange name, values;
    };
    SeriesRanges seriesRanges_;
    std::vector<SeriesRanges> ranges_;  // one per series
    CellRange categoryRange_;
    bool v2_ = false;
    bool v5_ = false;
    bool v23_ = false;
    bool labels_ = false;
    bool categoriesByReference_ = false;
    std::size_t passOver_ = 0;
    WORD axis_ = 0xFFFF;  // the AXIS bracket's kind: 0 categories, 1 values
    DWORD colour_ = kChartBlack;
    WORD font_ = 0;
    ChartText text_;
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

VectorFont ChartModel::font(WORD index, SHORT cap) const {
    VectorFont f;
    if (index < fonts.size()) {
        f = fonts[index];
    } else {
        f.height = 200;
        f.weight = 400;
        f.pitchAndFamily = 0x10;
        std::strcpy(f.faceName, "Arial");
    }
    f.height = std::clamp<SHORT>(f.height, 1, std::max<SHORT>(cap, 1));
    return f;
}

ChartModel readChartModel(sheet::RecordReader<compound::IoReader>& records, DWORD start, bool date1904,
                          DWORD hostCells) {
    ChartModel model;
    model.date1904 = date1904;
    model.box = VectorRect{0, kDefaultHeight, kDefaultWidth, 0};
    model.plot = plotOf(model.box);
    ModelReader(records, model, hostCells).read(start);
    return model;
}

}  // namespace vistrel::excel
