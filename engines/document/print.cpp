#include "engines/document/print.h"

#include <cstring>

#include "engines/document/table_borders.h"
#include "platform/kernel/atom.h"

namespace vistrel::doc {

namespace {

constexpr int kMaxBandsPerPage = 256;

// The top of a line that a position token placed: down from the page's start, or down from where it would
// stand. y grows upwards on the page.
int placedTop(const Line& line, int y, int pageStartY) {
    if (line.flags & kPlacedOnPage) return pageStartY - line.y;
    if (line.flags & kPlacedFromHere) return y - line.y;
    return y;
}

class Printer {
public:
    Printer(View& view, PrintRecord& r) : view_(view), doc_(view.document()), r_(r) {}
    ~Printer() {
        doc_.setParams(saved_, savedWidest_);
        fonts_.clear();
        if (face_) GlobalDeleteAtom(face_);
    }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    LRESULT print();

private:
    LRESULT boundary(WPARAM last) {
        const LRESULT answer = view_.notify ? view_.notify(kEngineNextBand, last, reinterpret_cast<LPARAM>(&r_)) : 1;
        SetMapMode(r_.dc, MM_TWIPS);
        return answer;
    }
    void setUp();
    void closeCutTable(const DrawTarget& t, const Line& line, int y, WORD delta) const;
    bool inRange(const LineRef& ref, const Line& line) const;

    View& view_;
    Document& doc_;
    PrintRecord& r_;
    LayoutParams saved_ = doc_.params();
    int savedWidest_ = doc_.widest();
    FontCache fonts_;
    ATOM face_{};
    DocPos from_;
    DocPos to_;
    bool whole_ = true;
};

void Printer::setUp() {
    char face[33] = {};
    std::memcpy(face, r_.font.face, sizeof r_.font.face);
    if (face[0]) face_ = GlobalAddAtom(face);
    LayoutParams p = saved_;
    p.device = r_.dc;
    p.fonts = &fonts_;
    p.twipsPerUnit = 1;
    p.draft = false;
    p.leftMargin = r_.page.left;
    p.rightLimit = std::max<int>(r_.page.left + 1, r_.page.right);
    p.baseFont = RunFont{face_, r_.font.halfPoints ? r_.font.halfPoints : WORD{20}, 0, 0};
    SetMapMode(r_.dc, MM_TWIPS);
    doc_.setParams(p);
    whole_ = r_.wholeSection != 0 || !view_.hasSelection();
    if (!whole_) std::tie(from_, to_) = view_.selection();
}

bool Printer::inRange(const LineRef& ref, const Line& line) const {
    if (whole_) return true;
    return DocPos{ref.chunk, line.end} > from_ && DocPos{ref.chunk, line.start} < to_;
}

// A table cut by a page's end (delta 0, line the row that did not fit) or by the end of what is printed (delta 1,
// line the last row printed) is closed by the border between the row printed last and the one after it.
void Printer::closeCutTable(const DrawTarget& t, const Line& line, int y, WORD delta) const {
    if (!(line.flags & kTableRow) || !line.row) return;
    const DWORD table = line.state.table.table;
    const DWORD row = DWORD{line.state.table.row} + delta;
    if (row == 0) return;
    const std::optional<RowFormat>& previous = delta ? line.row : line.previousRow;
    if (!previous || previous->lastRow) return;
    const std::optional<RowFormat> next = delta ? doc_.rowFormat(table, row) : line.row;
    if (!next) return;
    const int previousX = delta ? line.x : line.previousRowX;
    const int nextX = delta ? rowLineX(*next, doc_.params()) : line.x;
    const BorderDevice d{t.dc, 1, 1, t.down};
    drawRowTopEdge(d, PlacedRow{&*next, nextX}, PlacedRow{&*previous, previousX}, y);
}

LRESULT Printer::print() {
    if (r_.wholeSection) view_.readToEnd();
    setUp();
    DrawTarget t = view_.drawTarget(r_.dc);
    t.fonts = &fonts_;
    t.measure = r_.dc;
    t.unitsPerPixel = 1;
    t.twipsPerUnit = 1;
    t.down = -1;
    t.draft = false;
    t.text = RGB(0, 0, 0);
    t.page = POINT{r_.page.left, -r_.page.top};

    const int pageTop = -r_.page.top;
    const int pageBottom = -r_.page.bottom;
    int y = pageTop - r_.startOffset;
    LineRef ref{};
    if (doc_.chunkCount() == 0 || !doc_.line(ref)) {
        const LRESULT answer = boundary(1);
        r_.heightUsed = 0;
        return answer < 0 ? 1 : 0;
    }
    LineRef pageStart = ref;
    int pageStartY = y;
    bool firstOnPage = true;
    bool pending = false;
    bool pageBegunAtLine = false;  // the page began at its first line: that line stands at its top
    int bands = 0;
    std::optional<LineRef> lastPrinted;
    int lastPrintedBottom = 0;
    for (;;) {
        const LaidOutChunk* c = doc_.chunk(ref.chunk);
        if (!c || ref.line >= c->layout.lines.size()) break;
        const Line line = c->layout.lines[ref.line];
        if (inRange(ref, line)) {
            if (!(pageBegunAtLine && ref == pageStart)) y = placedTop(line, y, pageStartY);
            const int below = y - line.height;
            if ((below < pageBottom || pending) && !firstOnPage) {
                closeCutTable(t, line, y, 0);
                const LRESULT answer = boundary(0);
                if (answer < 0) return 1;
                if (answer == 0 && ++bands < kMaxBandsPerPage) {
                    // The same page again, into the next band.
                    ref = pageStart;
                    y = pageStartY;
                    firstOnPage = true;
                    pending = false;
                    continue;
                }
                bands = 0;
                y = pageTop;
                pageStart = ref;
                pageStartY = y;
                pageBegunAtLine = true;
                pending = false;
                firstOnPage = true;
                continue;
            }
            // The chunk may have been laid out again while the view window answered; it is fetched afresh.
            c = doc_.chunk(ref.chunk);
            if (!c) break;
            t.chunk = ref.chunk;
            drawLine(t, c->bytes, line, 0, y, firstOnPage ? kDrawStartsPage : 0);
            firstOnPage = false;
            lastPrinted = ref;
            lastPrintedBottom = y - line.height;
            if ((line.flags & kBreakFollows) && !(line.flags & kTableRow)) pending = true;
            y -= line.height;
        }
        // A selection ends with the line that holds its end; the lines after it are not walked.
        const bool rangeEnds = !whole_ && DocPos{ref.chunk, line.end} >= to_;
        if (rangeEnds || !doc_.next(ref)) {
            if (const Line* last = lastPrinted ? doc_.line(*lastPrinted) : nullptr)
                closeCutTable(t, *last, lastPrintedBottom, 1);
            const LRESULT answer = boundary(1);
            if (answer < 0) return 1;
            if (answer == 0 && ++bands < kMaxBandsPerPage) {
                ref = pageStart;
                y = pageStartY;
                firstOnPage = true;
                continue;
            }
            break;
        }
    }
    r_.heightUsed = static_cast<WORD>(std::max(0, pageTop - y));
    return 0;
}

}  // namespace

LRESULT printDocument(View& view, PrintRecord* record) {
    if (!record || !record->dc) return 1;
    Printer printer(view, *record);
    return printer.print();
}

}  // namespace vistrel::doc
