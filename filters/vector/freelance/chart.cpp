// Chart records read into the chart state, and the chart's course from its begin record to its last series.
//
// Record 501 gives the chart's type and rectangle. Records 502 come in pairs: sub-kind 20 announces an item
// {id, count}, and sub-kind 30 carries that item's data. Record 503 ends the chart, which is then laid out and
// drawn; the values and texts stay in the file and are read from their kept positions when drawn.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "filters/vector/freelance/chart_state.h"

namespace vistrel::freelance {
namespace {

enum ChartRecord : WORD { kChartBegin = 501, kChartData = 502, kChartEnd = 503 };
enum DataKind : BYTE { kAnnounce = 20, kItemData = 30 };

// Records that end the page or the file: a chart's records never run past them.
bool endsPage(WORD type) {
    return type == 3 || type == 4 || type == 14 || type == 0x7FFF;
}

enum Item : WORD {
    kFirstSeries = 1,
    kLastSeries = 26,
    kLineStyles = 68,
    kMarkerKinds = 69,
    kSeriesColours = 80,
    kSliceColours = 81,
    kBarFlags = 88,
    kTableFlags = 89,
    kValueAxis = 258,
    kMarkerCategoryLabels = 354,
    kValueLabels = 355,
    kTitles = 512,
    kList1OrPieTitles = 1025,
    kList2 = 1026,
    kLegendFont = 1095,
    kLegendOn = 1112,
    kLegendPlace = 1113,
    kBottomTitle = 1281,
    kSideTitle = 1282,
    kCategoryLabelsOrPieNames = 1537,
    kDataLabels = 1880,
    kAxisFlags = 2136,
    kPlotFrame = 2393,
};

// The file stores the lowest byte first; the bits are assembled as an integer and then copied, so
// no unaligned or aliased read is involved.
double readDouble(ChartInput& in) {
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= std::uint64_t{in.byte()} << (8 * k);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Starts from an empty list, so a repeated item replaces the earlier names. Reading stops after n
// names or at the record's end, whichever comes first, and longest is measured before makeSeries()
// cuts the names.
void readNameList(ChartInput& in, NameList& list, int n, long end) {
    list = NameList{};
    list.byteCount = static_cast<BYTE>(in.recordLength() - (n + 1) - 1);
    in.skip(1);
    for (int k = 0; k < n && in.tell() < end; ++k) {
        std::string name = readChartText(in, end);
        // A list names at most one entry per series; a longer one drops the rest.
        if (k >= static_cast<int>(kChartSeries)) continue;
        list.longest = std::max(list.longest, name.size());
        list.names[static_cast<std::size_t>(k)] = std::move(name);
        list.count = k + 1;
    }
}

// The legend's place as the file numbers it (1 right, 2 top, 3 bottom) in the layout's terms.
WORD legendPlace(WORD file) {
    switch (file) {
        case 2:
            return kLegendTop | kLegendHorizontal;
        case 3:
            return kLegendBottom | kLegendHorizontal;
        default:
            return kLegendRight;
    }
}

// A negative n reads nothing, and most keeps a large count from the file inside the colour array.
// Entries beyond the count keep the values they had.
void readColours(ChartInput& in, ChartProgress& progress, int n, std::size_t most) {
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), most);
    for (std::size_t k = 0; k < count; ++k) progress.colours[k] = in.word();
}

// The scale has to be chosen from the raw maximum before the first call of scaled(), which depends
// on it. A maximum of 50 selects Up and is stored as 6400; 200000 selects Down and is stored as
// 1562; 5000 stays as it is.
void readValueAxis(ChartInput& in, ChartState& c) {
    const double minimum = readDouble(in);
    const double maximum = readDouble(in);
    c.scale = maximum >= 100001 ? ValueScale::Down : maximum < 100 ? ValueScale::Up : ValueScale::One;
    c.minimum = c.scaled(minimum);
    c.maximum = c.scaled(maximum);
    c.majorStep = c.scaled(readDouble(in));
    c.minorStep = c.scaled(readDouble(in));
}

// One item's data, the input after the record's sub-kind byte.
void readItem(ChartInput& in, ChartState& c, ChartProgress& progress, long end) {
    const WORD id = c.itemId;
    // The announced count is one more than the number of entries, so a count of 5 means four. A
    // count of zero would make n -1, and the item is dropped before n is used.
    const int n = static_cast<int>(c.itemCount) - 1;
    if (c.itemCount == 0) return;
    const Kept at{in.tell(), end};
    const bool pie = isPieType(c.type);
    if (id >= kFirstSeries && id <= kLastSeries) {
        long& kept = c.seriesAt[id - kFirstSeries];
        // Series k goes to slot k - 1, and just the start of its record is kept. A slot still at
        // -1 has not been seen, so a repeated series replaces the position without being counted
        // again. The category count follows the longest series.
        if (kept < 0) ++c.seriesCount;
        kept = in.recordStart();
        c.categories = std::max(c.categories, n);
        return;
    }
    switch (id) {
        case kLineStyles:
        case kMarkerKinds:
            if (c.type != 4 && c.type != kMarkersOnly && c.type != kBarsAndLines) return;
            in.skip(1);
            // Line styles fill the low byte and marker kinds the high byte of the same word. Each
            // masks out its own half alone, so the two items may come in either order: line style
            // 2 and marker 5 give 0x0502.
            for (WORD& style : c.styles) {
                const WORD b = in.byte();
                style = id == kLineStyles ? static_cast<WORD>((style & 0xFF00) | b)
                                          : static_cast<WORD>((style & 0x00FF) | (b << 8));
            }
            return;
        case kSeriesColours:
            // Pies ignore this item and take their colours from kSliceColours; both items fill the
            // same progress.colours, so the chart type decides which of them counts.
            if (c.type == kValueTable) {
                if (c.itemCount <= 146) return;
                in.skip(242);
            } else if (pie) {
                return;
            } else {
                in.skip(2);
            }
            readColours(in, progress, n, kChartSeries);
            return;
        case kSliceColours:
            if (!pie) return;
            in.skip(2);
            readColours(in, progress, n, kPieSlices);
            return;
        case kBarFlags:
            progress.barFlags = in.dword();
            return;
        case kTableFlags:
            in.skip(10);
            c.pieLabels = in.word() != 0;
            in.skip(22);
            progress.dataTable = in.word() != 0;
            return;
        case kValueAxis:
            readValueAxis(in, c);
            return;
        case kMarkerCategoryLabels:
            if (c.type == kMarkersOnly) c.categoryLabels = at;
            return;
        case kValueLabels:
            c.valueLabels = at;
            return;
        case kTitles:
            c.titles = at;
            c.titleCount = std::max(n, 0);
            return;
        case kList1OrPieTitles:
            // The same id means titles for a pie and the first name list for other types, so the
            // type from the begin record must already be set. A pie's names arrive under
            // kCategoryLabelsOrPieNames instead.
            if (pie)
                c.pieTitles = at;
            else
                readNameList(in, c.lists[0], n, end);
            return;
        case kList2:
            readNameList(in, c.lists[1], n, end);
            return;
        case kLegendFont:
            in.skip(2);
            progress.legendSize = in.word();
            in.skip(6 + 2 + 6);
            progress.legendEffects = in.word();
            return;
        case kLegendOn:
            progress.legendOn = in.word() != 0;
            return;
        case kLegendPlace: {
            in.skip(4);
            progress.legendFrameColour = in.word();
            in.skip(6);
            // The position is assigned whole first and the outside flag is added after it; the
            // other order would lose the flag.
            c.legendPosition = legendPlace(in.word());
            if (in.word() != 0) c.legendPosition |= kLegendOutside;
            return;
        }
        case kBottomTitle:
            c.bottomTitle = at;
            return;
        case kSideTitle:
            c.sideTitle = at;
            return;
        case kCategoryLabelsOrPieNames:
            if (pie)
                readNameList(in, c.lists[0], n, end);
            else if (c.type != kMarkersOnly)
                c.categoryLabels = at;
            return;
        case kDataLabels:
            progress.dataLabels = in.word();
            return;
        case kAxisFlags:
            progress.axisFlags = in.dword();
            return;
        case kPlotFrame:
            in.skip(1);
            c.frame = in.byte() != 0;
            return;
        default:
            return;
    }
}

// One series record per series (per slice for pies), names cut and colours through the page's colour rule.
void makeSeries(ChartInput& in, ChartState& c, const ChartProgress& progress) {
    const bool pie = isPieType(c.type);
    // A pie gets the full number of slice records whatever the file held, while other charts get
    // one for each distinct series seen. The loop below still fills every series slot, and slots
    // without a name in the lists get an empty one.
    c.seriesRecords = pie ? static_cast<int>(kPieSlices) : c.seriesCount;
    for (std::size_t k = 0; k < kChartSeries; ++k) {
        Series& s = c.series[k];
        s.name1 = c.lists[0].names[k].substr(0, kSeriesName);
        s.name2 = c.lists[1].names[k].substr(0, kSeriesName);
        // The top bit of the stored colour word is cleared before the lookup.
        s.colour = in.colour(progress.colours[k] & 0x7FFF);
    }
}

}  // namespace

bool isPieType(int type) {
    return type == kPies || type == kSinglePie;
}

bool isLineType(int type) {
    return type == 4 || type == kMarkersOnly || type == 11 || type == 13 || type == 14;
}

// Type and rectangle survive because begin() sets them before it calls this. The -1 fill marks
// each series as not yet seen, which readItem() relies on for its count; zero could not serve,
// being a possible file offset.
void ChartState::reset() {
    const int keepType = type;
    const VectorRect keepRect = rect;
    *this = ChartState{};
    type = keepType;
    rect = keepRect;
    seriesAt.fill(-1);
}

// Converts to the stored integer with the fraction cut towards zero, after applying the current
// scale: 0.5 under Up gives 64. NaN gives 0, and large values stop at plus or minus 2147483647
// before the cast, since converting a double outside the range of long is undefined.
long ChartState::scaled(double v) const {
    if (std::isnan(v)) return 0;
    if (scale == ValueScale::Up) v *= 128;
    if (scale == ValueScale::Down) v /= 128;
    constexpr double kMost = 2147483647.0;
    if (v >= kMost) return 0x7FFFFFFF;
    if (v <= -kMost) return -0x7FFFFFFF;
    return static_cast<long>(std::trunc(v));
}

std::size_t ChartState::longestName() const {
    return std::min(std::max(lists[0].longest, lists[1].longest), kChartText);
}

Chart::Chart() : state_(std::make_unique<ChartState>()) {
    state_->reset();
}
Chart::~Chart() = default;

// Notes where the record starts so that rebuild() can come back to it, and clears what an earlier
// chart left in the state. The closing seek puts the input at the record's end however many bytes
// were read.
void Chart::begin(ChartInput& in, ChartProgress& progress) {
    const long start = in.tell();
    const long end = start + in.recordLength();
    progress.begin = static_cast<DWORD>(in.recordStart());
    progress.nextSeries = -1;
    progress.open = 1;
    ChartState& c = *state_;
    in.skip(2);
    const int code = in.byte();
    // File codes 2 to 15 become types 1 to 14, so code 5 is type 4; other codes become type 0.
    c.type = code >= 2 && code <= 15 ? code - 1 : 0;
    c.rect.left = static_cast<SHORT>(in.word());
    c.rect.top = static_cast<SHORT>(in.word());
    c.rect.right = static_cast<SHORT>(in.word());
    c.rect.bottom = static_cast<SHORT>(in.word());
    c.reset();
    in.seek(end);
}

// An announcement leaves its id and count in the state, and the item data that follows is read by
// them, so the pair must arrive in that order. An empty record changes nothing, and the input ends
// up at the record's end either way.
void Chart::data(ChartInput& in, ChartProgress& progress) {
    const long end = in.tell() + in.recordLength();
    ChartState& c = *state_;
    if (in.recordLength() > 0) {
        const BYTE kind = in.byte();
        if (kind == kAnnounce) {
            c.itemId = in.word();
            in.skip(2);
            c.itemCount = in.word();
        } else if (kind == kItemData) {
            readItem(in, c, progress, end);
        }
    }
    in.seek(end);
}

void Chart::item(ChartInput& in, ChartProgress& progress, WORD count, WORD id) {
    ChartState& c = *state_;
    c.itemId = id;
    c.itemCount = count;
    // The end is worked out from the record's start, its 4-byte header and its length, because the
    // input may already stand inside the record. Unlike data(), this does not move the input on to
    // that end afterwards.
    readItem(in, c, progress, in.recordStart() + 4 + in.recordLength());
}

void Chart::layOutArea(ChartInput& in, const ChartOutput& out, ChartProgress& progress) {
    // Layout may read texts from elsewhere in the file, so the input's place is put back
    // afterwards. It uses the font height that end() stored.
    const long at = in.tell();
    layOut(Painter{in, out.writer, out.state, *state_, progress}, progress.fontHeight);
    in.seek(at);
}

frame::Flow Chart::end(ChartInput& in, const ChartOutput& out, ChartProgress& progress) {
    // The record's body is passed over first, so the place saved below is the start of the next
    // record. A chart that is not open stops here, which makes a second end record harmless to the
    // drawing.
    in.skip(in.recordLength());
    if (!progress.open) return frame::Flow::Continue;
    progress.open = 0;
    ChartState& c = *state_;
    makeSeries(in, c, progress);
    // With no font sent, the height falls back to 400. The result is kept in progress because
    // layOutArea() and rebuild() lay out with it again, the latter against a fresh scratch state.
    const bool fontSent = (out.state.present & vector::VectorState::kFont) != 0;
    // A font may give its height negated (the character's height rather than the cell's): the size is the same.
    progress.fontHeight = fontSent ? clampShort(std::labs(out.state.font.height)) : SHORT{400};
    const Painter p{in, out.writer, out.state, c, progress};
    const long at = in.tell();
    layOut(p, progress.fontHeight);
    writeTitles(p);
    in.seek(at);
    // Drawing starts at the first series; if drawPlot() stops early, step() carries on from what
    // progress holds.
    progress.nextSeries = 0;
    return drawPlot(p);
}

frame::Flow Chart::step(ChartInput& in, const ChartOutput& out, ChartProgress& progress) {
    if (!progress.pending()) return frame::Flow::Continue;
    // The painter is made anew for each call, so nothing but the chart state and progress has to
    // last between steps.
    return drawPlot(Painter{in, out.writer, out.state, *state_, progress});
}

// Restores the chart state by reading its records again from the begin record. begin() overwrites
// nextSeries and open on the way, so both are saved first and put back at the end together with
// the input's place.
void Chart::rebuild(ChartInput& in, ChartProgress& progress) {
    const long back = in.tell();
    const SHORT next = progress.nextSeries;
    const BYTE open = progress.open;
    in.seek(static_cast<long>(progress.begin));
    for (;;) {
        const long head = in.tell();
        // A chart still open is replayed just up to the place already reached, since later records
        // have yet to be handled in the normal course. A closed one runs on to its end record.
        if (open && head >= back) break;
        in.nextRecord();
        const WORD type = in.recordType();
        if (type == kChartBegin) {
            begin(in, progress);
        } else if (type == kChartData) {
            data(in, progress);
        } else if (type == kChartEnd) {
            // Laid out as at the chart's end, into nothing: only the geometry is kept.
            const SOSlotTable none;
            const frame::Output silent(none);
            vector::VectorState scratch;
            const vector::VectorWriter writer(silent, scratch);
            // The series records are derived from the lists and colours, so they must be made
            // again before the layout, as in end().
            makeSeries(in, *state_, progress);
            const Painter p{in, writer, scratch, *state_, progress};
            layOut(p, progress.fontHeight);
            writeTitles(p);
            break;
        } else if (endsPage(type)) {
            break;
        } else {
            in.skip(in.recordLength());
        }
        // A pass that did not move the input forward ends the loop, which would otherwise repeat
        // on the same spot for ever.
        if (in.tell() <= head) break;
    }
    progress.nextSeries = next;
    progress.open = open;
    in.seek(back);
}

}  // namespace vistrel::freelance
