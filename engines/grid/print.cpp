// Printing a grid in MM_TWIPS: pages of cells in the print font, columns across each page until its width is
// used and rows down until its height is, pages across before pages down, with the headings and gridlines the
// print options ask for; a sheet's pages that hold no cell are left out. After every page the view window says
// whether to go on, print the page again or stop.
// Distances down the page are positive twips; everything is drawn at y = -distance.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engines/common/font_choice.h"
#include "engines/grid/engine.h"
#include "engines/grid/view.h"
#include "platform/kernel/atom.h"

namespace vistrel::grid {

namespace {

constexpr int kMaxPageColumns = 50;
constexpr int kCellMargin = 90;  // twips on each side of a cell's text
enum class Line { Thin, Thick };
enum CellFlags : BYTE { kEmptyCell = 1, kCrossed = 2 };

class GridPrinter {
public:
    GridPrinter(GridView& view, PrintRecord& record, HDC second)
        : v_(view),
          m_(view.model()),
          r_(record),
          measure_(record.dc),
          out_(second ? second : record.dc),
          second_(second),
          fonts_(faceOf(record)) {}
    ~GridPrinter();
    GridPrinter(const GridPrinter&) = delete;
    GridPrinter& operator=(const GridPrinter&) = delete;

    // 1 when aborted.
    LRESULT print(const Extent& extent);

private:
    static std::string faceOf(const PrintRecord& r) {
        const std::string face(r.font.face, strnlen(r.font.face, sizeof r.font.face));
        return face.empty() ? std::string("Arial") : face;
    }
    void setUpDevices();
    const FontMetrics& select(WORD attributes);
    int extent(const std::string& text) const;
    long long columnWidth(WORD column) const;
    void gridLine(Line kind, long long x1, long long y1, long long x2, long long y2);
    void patternRect(long long x1, long long y1, long long x2, long long y2, WORD style, WORD pattern);
    void headingCell(const std::string& text, long long x1, long long x2, long long y1, long long y2, long long yText);
    void cell(const GridCell& c, int k, long long yText);
    int measureColumns(const Extent& e, DWORD firstColumn, DWORD& lastColumn);

    // A band of rows down a page (indexes into the extent's rows) with the distance of its top, and a group of
    // columns across one.
    struct RowBand {
        DWORD firstRow, lastRow;
        long long top;
    };
    struct ColumnGroup {
        DWORD firstColumn, lastColumn;
    };
    void planPages(const Extent& e);
    bool pageHoldsACell(const Extent& e, const RowBand& band, const ColumnGroup& group);
    std::vector<std::size_t> pagesToPrint(const Extent& e);
    void printPage(const Extent& e, const RowBand& band, const ColumnGroup& group, bool firstBand);

    GridView& v_;
    GridModel& m_;
    PrintRecord& r_;
    HDC measure_;
    HDC out_;
    HDC second_;
    FontCache fonts_;
    HPEN thick_{}, thin_{}, previousPen_{};
    bool pattern_ = false;
    bool gridlines_ = false;
    bool headings_ = false;
    bool rowHeadings_ = false;
    int tmHeight_ = 0, aveWidth_ = 1, rowGap_ = 0;
    long long headingWidth_ = 0;
    std::array<long long, kMaxPageColumns + 2> x_{};
    std::array<BYTE, kMaxPageColumns + 1> flags_{};
    int pageColumns_ = 0;
    std::vector<RowBand> bands_;
    std::vector<ColumnGroup> groups_;
    long long heightUsed_ = 0;
};

GridPrinter::~GridPrinter() {
    if (previousPen_) SelectObject(out_, previousPen_);
    if (thick_) DeleteObject(thick_);
    if (thin_) DeleteObject(thin_);
    fonts_.clear();
}

void GridPrinter::setUpDevices() {
    SetMapMode(measure_, MM_TWIPS);
    if (second_) SetMapMode(out_, MM_TWIPS);
    SetBkMode(out_, TRANSPARENT);  // heading texts stand on their shading
    const FontMetrics& m = select(0);
    (void)m;
    TEXTMETRIC tm{};
    GetTextMetrics(measure_, &tm);
    tmHeight_ = std::max<int>(1, tm.tmHeight);
    aveWidth_ = std::max<int>(1, tm.tmAveCharWidth);
    rowGap_ = tmHeight_ / 3;
}

const FontMetrics& GridPrinter::select(WORD attributes) {
    WORD attrs = 0;
    if (attributes & kCellBold) attrs |= kRunBold;
    if (attributes & kCellItalic) attrs |= kRunItalic;
    if (attributes & kCellUnderline) attrs |= kRunUnderline;
    const RunFont font{ATOM{}, r_.font.halfPoints ? r_.font.halfPoints : WORD{20}, attrs, 0};
    const FontMetrics& m = fonts_.metrics(font, measure_);
    SelectObject(measure_, m.font);
    if (second_) SelectObject(out_, m.font);
    return m;
}

int GridPrinter::extent(const std::string& text) const {
    SIZE size{};
    GetTextExtentPoint(measure_, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// In 32 bits and more: a field of 254 characters is wider than 16 bits of twips.
long long GridPrinter::columnWidth(WORD column) const {
    return static_cast<long long>(m_.printChars(column)) * aveWidth_ * 3 / 2;
}

void GridPrinter::patternRect(long long x1, long long y1, long long x2, long long y2, WORD style, WORD pattern) {
    const int dpiX = std::max(1, GetDeviceCaps(out_, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(out_, LOGPIXELSY));
    const auto device = [](long long twips, int dpi) { return static_cast<LONG>(twips * dpi / 1440); };
    DRAWPATRECT rect;
    rect.ptPosition = POINT{device(std::min(x1, x2), dpiX), device(std::min(y1, y2), dpiY)};
    rect.ptSize =
        POINT{device(std::max(x1, x2) - std::min(x1, x2), dpiX), device(std::max(y1, y2) - std::min(y1, y2), dpiY)};
    rect.wStyle = style;
    rect.wPattern = pattern;
    Escape(out_, DRAWPATTERNRECT, sizeof rect, &rect, nullptr);
}

void GridPrinter::gridLine(Line kind, long long x1, long long y1, long long x2, long long y2) {
    if (pattern_) {
        const int half = kind == Line::Thick ? 16 : 3;
        const int dpiX = std::max(1, GetDeviceCaps(out_, LOGPIXELSX));
        const int dpiY = std::max(1, GetDeviceCaps(out_, LOGPIXELSY));
        long long left = std::min(x1, x2) - half, right = std::max(x1, x2) + half;
        long long top = std::min(y1, y2) - half, bottom = std::max(y1, y2) + half;
        DRAWPATRECT rect;
        rect.ptPosition = POINT{static_cast<LONG>(left * dpiX / 1440), static_cast<LONG>(top * dpiY / 1440)};
        rect.ptSize = POINT{std::max<LONG>(1, static_cast<LONG>((right - left) * dpiX / 1440)),
                            std::max<LONG>(1, static_cast<LONG>((bottom - top) * dpiY / 1440))};
        Escape(out_, DRAWPATTERNRECT, sizeof rect, &rect, nullptr);
        return;
    }
    const HPEN pen = kind == Line::Thick ? thick_ : thin_;
    if (pen) {
        const HPEN old = SelectObject(out_, pen);
        if (!previousPen_) previousPen_ = old;
    }
    MoveTo(out_, static_cast<int>(x1), static_cast<int>(-y1));
    LineTo(out_, static_cast<int>(x2), static_cast<int>(-y2));
}

void GridPrinter::headingCell(const std::string& text, long long x1, long long x2, long long y1, long long y2,
                              long long yText) {
    if (pattern_) patternRect(x1, y1, x2, y2, 2, 15);
    select(0);
    const int e = extent(text);
    const long long x = e < x2 - x1 ? x1 + (x2 - x1 - e) / 2 : x1;
    TextOut(out_, static_cast<int>(x), static_cast<int>(-yText), text.data(), static_cast<int>(text.size()));
}

// One cell in page column k, with the marks of the column edges its text crosses.
void GridPrinter::cell(const GridCell& c, int k, long long yText) {
    if (c.kind != CellKind::Text && c.kind != CellKind::Value) return;
    if (c.text.empty()) return;
    const long long w = x_[k + 1] - x_[k] - 2 * kCellMargin;
    long long x = x_[k] + kCellMargin;
    select(c.attributes);
    const int e = extent(c.text);
    if (c.alignment == kAlignRight) x += w - e;
    if (c.alignment == kAlignCentre) x += (w - e) / 2;
    for (int j = k; j > 0 && x_[j] >= x && flags_[j - 1] == kEmptyCell; --j) flags_[j - 1] += kCrossed;
    for (int j = k; j + 1 < pageColumns_ && x + e >= x_[j + 1] && flags_[j + 1] == kEmptyCell; ++j)
        flags_[j] += kCrossed;
    TextOut(out_, static_cast<int>(x), static_cast<int>(-yText), c.text.data(), static_cast<int>(c.text.size()));
}

// The columns of a page from its first: as many as fit its width (the first always), at most 50.
int GridPrinter::measureColumns(const Extent& e, DWORD firstColumn, DWORD& lastColumn) {
    x_.fill(0);
    const long long width = r_.page.right - r_.page.left;
    int n = 0;
    for (DWORD c = firstColumn; c < e.columns.size(); ++c, ++n) {
        if (n >= kMaxPageColumns) break;
        const long long next = x_[n] + columnWidth(static_cast<WORD>(e.columns.at(c))) + 2 * kCellMargin;
        if (n > 0 && width < next + headingWidth_) break;
        x_[n + 1] = next;
    }
    lastColumn = firstColumn + n - 1;
    for (int k = 0; k <= n; ++k) x_[k] += r_.page.left + headingWidth_;
    return n;
}

// What a page shows depends on its band of rows down and its group of columns across alone.
void GridPrinter::planPages(const Extent& e) {
    bands_.clear();
    groups_.clear();
    const DWORD lastRow = e.rows.size() - 1, lastColumn = e.columns.size() - 1;
    for (DWORD first = 0;;) {
        DWORD last = lastColumn;
        measureColumns(e, first, last);
        groups_.push_back(ColumnGroup{first, last});
        if (last >= lastColumn) break;
        first = last + 1;
    }
    const long long rowStep = tmHeight_ + rowGap_;
    long long top = r_.page.top + r_.startOffset;
    for (DWORD first = 0;;) {
        // The rows of a page until it is full, as the page itself lays them out.
        long long rowTop = top + (headings_ ? rowStep : 0);
        DWORD row = first;
        while (row < lastRow && rowTop + 2 * rowStep < r_.page.bottom) {
            ++row;
            rowTop += rowStep;
        }
        bands_.push_back(RowBand{first, row, top});
        if (row >= lastRow) break;
        first = row + 1;
        top = r_.page.top;
    }
}

// Whether any cell of the section stands on a page.
bool GridPrinter::pageHoldsACell(const Extent& e, const RowBand& band, const ColumnGroup& group) {
    for (DWORD row = band.firstRow; row <= band.lastRow; ++row) {
        for (DWORD column = group.firstColumn; column <= group.lastColumn; ++column) {
            if (m_.cell(e.rows.at(row), static_cast<WORD>(e.columns.at(column))).exists()) return true;
        }
    }
    return false;
}

// The pages to print, as indexes in the order pages across come before pages down. A sheet leaves out the pages
// that hold no cell: a damaged file can place one cell tens of thousands of rows down, and the blank pages up
// to it are of no use to anyone. A database page always holds the records of its band, so it prints every page.
// With nothing to show anywhere, the first page stands for the section.
std::vector<std::size_t> GridPrinter::pagesToPrint(const Extent& e) {
    std::vector<std::size_t> pages;
    const bool leaveOutBlank = v_.policy().model == ModelKind::Cells;
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            if (!leaveOutBlank || pageHoldsACell(e, bands_[b], groups_[g])) pages.push_back(b * groups_.size() + g);
        }
    }
    if (pages.empty()) pages.push_back(0);
    return pages;
}

// One page: its column headings, its rows and its gridlines.
void GridPrinter::printPage(const Extent& e, const RowBand& band, const ColumnGroup& group, bool firstBand) {
    const DWORD lastRow = e.rows.size() - 1, lastColumn = e.columns.size() - 1;
    const long long rowStep = tmHeight_ + rowGap_;
    DWORD pageLastColumn = lastColumn;
    pageColumns_ = measureColumns(e, group.firstColumn, pageLastColumn);
    const int n = pageColumns_;
    const long long pageTop = band.top;
    long long y = pageTop, pendingTop = pageTop;
    const long long pageLeft = r_.page.left;
    if (headings_) {
        for (int k = 0; k < n; ++k)
            headingCell(m_.columnName(static_cast<WORD>(e.columns.at(group.firstColumn + k))), x_[k], x_[k + 1], y,
                        y + rowStep, y + rowGap_ / 2);
        y += rowStep;
        if (gridlines_) gridLine(Line::Thin, pageLeft, y, x_[n], y);
    }
    for (DWORD row = band.firstRow; row <= band.lastRow; ++row) {
        flags_.fill(0);
        const DWORD realRow = e.rows.at(row);
        std::vector<GridCell> cells;
        for (int k = 0; k < n; ++k) {
            cells.push_back(m_.cell(realRow, static_cast<WORD>(e.columns.at(group.firstColumn + k))));
            if (!cells.back().exists()) flags_[k] = kEmptyCell;
        }
        if (rowHeadings_)
            headingCell(std::to_string(std::uint64_t{realRow} + 1), pageLeft, x_[0], y, y + rowStep, y + rowGap_ / 2);
        for (int k = 0; k < n; ++k) cell(cells[k], k, y + rowGap_ / 2);
        const long long rowTop = y;
        y += rowStep;
        const bool full = row == band.lastRow;
        if (gridlines_) {
            if (!full) gridLine(Line::Thin, pageLeft, y, x_[n], y);
            const bool crossed = std::any_of(flags_.begin(), flags_.begin() + n, [](BYTE f) { return f & kCrossed; });
            if (crossed || full) {
                for (int k = 1; k < n; ++k)
                    gridLine(Line::Thin, x_[k], pendingTop, x_[k], (flags_[k - 1] & kCrossed) ? rowTop : y);
                pendingTop = y;
            }
        }
    }
    if (gridlines_) {
        gridLine(firstBand ? Line::Thick : Line::Thin, pageLeft, pageTop, x_[n], pageTop);
        gridLine(pageLastColumn == lastColumn ? Line::Thick : Line::Thin, x_[n], pageTop, x_[n], y);
        gridLine(band.lastRow == lastRow ? Line::Thick : Line::Thin, pageLeft, y, x_[n], y);
        gridLine(group.firstColumn == 0 ? Line::Thick : Line::Thin, pageLeft, pageTop, pageLeft, y);
        if (rowHeadings_) gridLine(Line::Thin, x_[0], pageTop, x_[0], y);
    }
    heightUsed_ = y - pageTop + 1;
    if (previousPen_) {
        SelectObject(out_, previousPen_);
        previousPen_ = {};
    }
}

LRESULT GridPrinter::print(const Extent& e) {
    if (!e.rows.size() || !e.columns.size()) return 0;
    setUpDevices();
    const GridOptions o = v_.options();
    gridlines_ = o.printFlags & kPrintGridlines;
    headings_ = o.printFlags & kPrintHeadings;
    rowHeadings_ = headings_ && v_.policy().rowHeadingsInPrint;
    pattern_ = gridlines_ && r_.patternRects && !second_;
    if (gridlines_ && !pattern_) {
        thick_ = CreatePen(PS_SOLID, 32, RGB(0, 0, 0));
        thin_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    }
    headingWidth_ = rowHeadings_ ? aveWidth_ * 15 / 2 : 0;
    planPages(e);
    const std::vector<std::size_t> pages = pagesToPrint(e);
    // A page keeps the number it has among all the pages, those left out included.
    const std::size_t firstNumber = r_.pageNumber;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::size_t b = pages[k] / groups_.size(), g = pages[k] % groups_.size();
        const bool lastPage = k + 1 == pages.size();
        r_.pageNumber = static_cast<WORD>(std::min<std::size_t>(firstNumber + pages[k], 0xFFFF));
        for (;;) {
            printPage(e, bands_[b], groups_[g], b == 0);
            if (lastPage) r_.heightUsed = static_cast<WORD>(std::clamp<long long>(heightUsed_, 0, 0xFFFF));
            const LRESULT answer = v_.notifyParent(kEngineNextBand, lastPage ? 1 : 0, reinterpret_cast<LPARAM>(&r_));
            if (answer < 0) return 1;
            setUpDevices();
            if (answer != 0) break;  // 0: the same page again, into its next band
        }
    }
    return 0;
}

}  // namespace

LRESULT printGrid(GridView& view, PrintRecord& record, HDC secondDC) {
    std::optional<Extent> extent;
    GridModel& m = view.model();
    if (record.wholeSection) {
        view.readToEnd();
        if (m.columns()) extent = Extent{Axis::span(0, m.lastRow()), Axis::span(0, m.lastColumn())};
    } else {
        extent = selectedExtent(view.selection(), m.lastRow(), m.lastColumn());
    }
    if (!extent || !m.columns()) return 0;
    if (m.rowless()) extent->rows = emptyAxis();
    return GridPrinter(view, record, secondDC).print(*extent);
}

}  // namespace vistrel::grid
