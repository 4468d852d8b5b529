// The grid view's section, geometry, scrolling, keys and search.
#include "engines/grid/view.h"

#include <algorithm>
#include <cstring>

#include "engines/common/pattern_search.h"
#include "engines/common/read_to_end.h"
#include "services/background/background.h"
#include "services/utility/utility.h"

namespace vistrel::grid {

namespace {

// Shows a section of a grid in a child window and moves about in it while the model may still be
// reading. start() makes and opens the model, then works out font metrics, column offsets and
// thumbs; the scrolling, key and search methods change firstRow_, firstColumn_ or the selection
// and have the window repainted. Geometry rests on offsets_, the running sum of column widths,
// which must be rebuilt when the font or the number of columns changes. For more data the parent
// is notified, and moreData() then takes in what has arrived.
constexpr int kThumbRange = 4096;
// Widths past this many pixels are taken as this: no screen or page is near it, and sums stay in range.
constexpr std::int64_t kWidestColumn = 1 << 24;

// Row and column distances are summed in 64 bits and cut to 2^30 either way here, so a far-off
// cell keeps its side of the window and the result can be negated without overflow.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
}

}  // namespace

// The product is taken in 64 bits, as row * 4096 would overflow a DWORD from row 2^20 on. Row 50
// with last row 200 gives 50 * 4096 / 200 = 1024; a section with last row 0 gives 0.
DWORD thumbForRow(DWORD row, DWORD lastRow) {
    return lastRow ? static_cast<DWORD>(std::uint64_t{row} * kThumbRange / lastRow) : 0;
}

// The inverse of thumbForRow: 1024 with last row 200 gives row 50 again. Positions past 4096 are
// cut, so the result never passes lastRow. Both divisions round down, so a round trip can land a
// row early: row 1 of 300 gives 13, and 13 gives row 0.
DWORD rowForThumb(WORD position, DWORD lastRow) {
    const std::uint64_t p = std::min<WORD>(position, kThumbRange);
    return static_cast<DWORD>(p * lastRow / kThumbRange);
}

// A model exists from construction on, but it is opened only in start(), which replaces it with a
// new one.
GridView::GridView(const GridPolicy& policy, EngineInstanceHeader& header) : policy_(policy), header_(header) {
    model_ = makeModel(policy, header.filterBlock, header.currentSection);
}

// The brush outlives release(), since it is made once and kept over restarts; it is deleted only
// here.
GridView::~GridView() {
    release();
    if (gridBrush_) DeleteObject(gridBrush_);
}

// SendMessage returns after the parent has handled the message, so readToEnd can look for new data
// straight after notifying it.
LRESULT GridView::notifyParent(UINT message, WPARAM wParam, LPARAM lParam) const {
    const HWND parent = GetParent(header_.displayChild);
    return parent ? SendMessage(parent, message, wParam, lParam) : 0;
}

void GridView::start() {
    if (!gridBrush_) {
        // Pixels alternate in both directions, so that the lines drawn with it are dotted.
        static const BYTE kChecker[16] = {0x55, 0x55, 0xAA, 0xAA, 0x55, 0x55, 0xAA, 0xAA,
                                          0x55, 0x55, 0xAA, 0xAA, 0x55, 0x55, 0xAA, 0xAA};
        // Scan lines of a bitmap made this way are padded to 16 bits, so eight lines of eight
        // pixels take 16 bytes and each pattern byte stands twice.
        const HBITMAP bits = CreateBitmap(8, 8, 1, 1, kChecker);
        gridBrush_ = CreatePatternBrush(bits);
        DeleteObject(bits);
    }
    // The range is the same for any section, so it stays put while the section grows; setThumbs
    // only moves the positions. Either bar may be missing.
    for (const HWND bar : {header_.horizontalScrollBar, header_.verticalScrollBar}) {
        if (!bar) continue;
        EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
        SetScrollRange(bar, SB_CTL, 0, kThumbRange, 1);
    }
    const int dpi = header_.screenIC ? GetDeviceCaps(header_.screenIC, LOGPIXELSY) : 96;
    // An inch has 1440 twips: 96 dpi gives 15 to the pixel and 120 dpi gives 12. The lower bound
    // keeps a reported 0 from dividing by zero.
    twipsPerPixel_ = 1440 / std::max(1, dpi);
    textColour_ = GetSysColor(COLOR_WINDOWTEXT);
    GridOptions o = options();
    fontcombos::fontInfo(HDC{}, o.face, o.points, &o.font);

    // The section shown is the one the header names now: a view that moves to another section starts again.
    model_ = makeModel(policy_, header_.filterBlock, header_.currentSection);
    open_ = true;
    // Row and column numbers of the section shown before mean nothing in the new one, so position
    // and selection start afresh.
    firstRow_ = 0;
    firstColumn_ = 0;
    sel_ = Selection{};
    // The order matters: buildOffsets multiplies by the averageWidth_ set here and needs the
    // columns of the opened model, and setThumbs needs its last row.
    computeMetrics();
    model_->open();
    buildOffsets();
    RECT client{};
    GetClientRect(header_.displayChild, &client);
    clientWidth_ = client.right;
    clientHeight_ = client.bottom;
    setThumbs();
    // Sent last, so that a parent that calls back finds the view complete.
    notifyParent(kNoticeSelectionChanged, 1, 0);
}

void GridView::setFont(const FontSpec& spec) {
    spec_ = spec;
    // The copied face is ended by force, because computeMetrics reads it as a C string. Before
    // start() the font is only stored; start() then measures it.
    spec_.face[sizeof spec_.face - 1] = 0;
    if (!open_) return;
    computeMetrics();
    // Column widths are multiples of the average character width, so new metrics make the old
    // offsets wrong.
    buildOffsets();
    InvalidateRect(header_.displayChild, nullptr, 1);
}

void GridView::computeMetrics() {
    // Replacing the cache destroys the old one, so a reference got from font() should not be held
    // across this call.
    fonts_ = std::make_unique<FontCache>(spec_.face[0] ? std::string(spec_.face) : std::string("Arial"));
    // The database draws in the display font's colours; the spreadsheet, and a view given no font, in the
    // window's.
    backColour_ = GetSysColor(COLOR_WINDOW);
    if (policy_.model == ModelKind::Fields && spec_.face[0]) {
        textColour_ = spec_.textColour;
        backColour_ = spec_.backgroundColour;
    }
    // A DC borrowed from the window must be given back below, while the header's own is left
    // alone. The old font is selected back first, so neither is left holding a font of the cache.
    const HDC ic = header_.screenIC ? header_.screenIC : GetDC(header_.displayChild);
    const FontMetrics& m = font(ic, 0);
    const HFONT old = SelectObject(ic, m.font);
    TEXTMETRIC tm{};
    GetTextMetrics(ic, &tm);
    SelectObject(ic, old);
    if (!header_.screenIC) ReleaseDC(header_.displayChild, ic);
    averageWidth_ = std::max<int>(1, tm.tmAveCharWidth);
    // Three pixels are added and the sum is rounded up to even: a font height of 16 gives 19, then
    // 20.
    rowHeight_ = m.height + 3;
    rowHeight_ += rowHeight_ & 1;
    headingWidth_ = 6 * averageWidth_;
}

// Cell attributes and run attributes are separate sets of bits, so they are translated one by one.
// A size of 0 half points stands for 20, that is 10 points. The cache is made here if
// computeMetrics has not yet run.
const FontMetrics& GridView::font(HDC dc, WORD attributes) {
    WORD attrs = 0;
    if (attributes & kCellBold) attrs |= kRunBold;
    if (attributes & kCellItalic) attrs |= kRunItalic;
    if (attributes & kCellUnderline) attrs |= kRunUnderline;
    if (!fonts_) fonts_ = std::make_unique<FontCache>();
    return fonts_->metrics(RunFont{ATOM{}, spec_.halfPoints ? spec_.halfPoints : WORD{20}, attrs, 0}, dc);
}

// --- Geometry ------------------------------------------------------------------------------------------------

int GridView::columnPixels(WORD column) const {
    // One and a half average widths are allowed for each character, rounded up to an even number.
    // Three characters at 7 pixels give 63 / 2 = 31, then 32. The 64-bit product is capped before
    // it is narrowed to int.
    std::int64_t w = std::int64_t{model_->screenChars(column)} * averageWidth_ * 3 / 2;
    w += w & 1;
    return static_cast<int>(std::min(w, kWidestColumn));
}

void GridView::buildOffsets() {
    // One entry more than there are columns: entry c is the left edge of column c counted from
    // column 0, and the last is the total width. Widths of 60 and 80 give 0, 60, 140.
    offsets_.assign(std::size_t{model_->columns()} + 1, 0);
    for (WORD c = 0; c < model_->columns(); ++c) offsets_[c + 1] = offsets_[c] + columnPixels(c);
}

// A cell above or left of the first one shown gets coordinates before the headings, possibly
// negative. A column past the end is taken as the closing entry of offsets_ and gets width 0.
RECT GridView::cellRect(WORD column, DWORD row) const {
    const std::size_t c = std::min<std::size_t>(column, offsets_.size() - 1);
    const std::int64_t left =
        offsets_[c] - offsets_[std::min<std::size_t>(firstColumn_, offsets_.size() - 1)] + headingWidth_;
    const std::int64_t top = (std::int64_t{row} - firstRow_) * rowHeight_ + headingHeight();
    const std::int64_t width = c + 1 < offsets_.size() ? offsets_[c + 1] - offsets_[c] : 0;
    return RECT{clampToInt(left), clampToInt(top), clampToInt(left + width), clampToInt(top + rowHeight_)};
}

// Finds the cell under a point, walking from the first one shown. A point in the headings is moved
// to the nearest edge of the cells and flagged in the result, with both flags in the corner; a
// point beyond the last row or column gives the last one.
WORD GridView::cellFromPoint(int x, int y, WORD& column, DWORD& row) const {
    WORD zone = 0;
    if (x < headingWidth_) {
        x = headingWidth_;
        zone |= kInRowHeadings;
    }
    if (y < headingHeight()) {
        y = headingHeight();
        zone |= kInColumnHeadings;
    }
    row = firstRow_;
    std::int64_t bottom = headingHeight() + rowHeight_;
    // A cell's bottom edge belongs to the next row: with headings and rows 20 high, y = 39 is
    // still the first row and y = 40 the second.
    while (bottom <= y && row < model_->lastRow()) {
        bottom += rowHeight_;
        ++row;
    }
    column = firstColumn_;
    std::int64_t right = headingWidth_ + (column < model_->columns() ? columnPixels(column) : 0);
    while (right <= x && column < model_->lastColumn()) {
        ++column;
        right += columnPixels(column);
    }
    return zone;
}

DWORD GridView::visibleRows() const {
    if (rowHeight_ <= 0 || clientHeight_ <= headingHeight()) return 0;
    // The 1 taken off leaves out a row that ends exactly on the window's edge: with 100 pixels,
    // headings of 20 and rows of 20, 79 / 20 gives 3.
    const DWORD fit = static_cast<DWORD>((clientHeight_ - headingHeight() - 1) / rowHeight_);
    const DWORD exist = model_->lastRow() >= firstRow_ ? model_->lastRow() - firstRow_ + 1 : 0;
    return std::min(fit, exist);
}

WORD GridView::visibleColumns() const {
    WORD n = 0;
    std::int64_t right = headingWidth_;
    for (DWORD c = firstColumn_; c < model_->columns(); ++c) {
        right += columnPixels(static_cast<WORD>(c));
        if (right >= clientWidth_) break;
        ++n;
    }
    // At least one, even if the first column is wider than the window; otherwise pageRight could
    // not get past it.
    return std::max<WORD>(n, 1);
}

// The width for output, in twips: it takes the model's print characters and the font of the
// options, not the screen font. Ten characters of 7 pixels at 15 twips give 1575, made even as
// 1576.
LONG GridView::writerWidth(WORD column) const {
    const GridOptions o = options();
    const std::int64_t w = std::int64_t{model_->printChars(column)} * twipsPerPixel_ *
                           std::max<int>(1, o.font.metrics.aveCharWidth) * 3 / 2;
    return static_cast<LONG>(std::min<std::int64_t>(w + (w & 1), 1 << 30));
}

void GridView::resize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

// --- Reading -------------------------------------------------------------------------------------------------

void GridView::moreData() {
    if (!open_ || model_->complete()) return;
    // Both are noted before refresh(), which may raise them.
    const DWORD oldLast = model_->lastRow();
    const WORD oldColumns = model_->columns();
    // Only rows that reach the window need painting. With last row 9, nothing scrolled and room
    // for 20 rows, the band from row 9 down is repainted; with last row 100 nothing is. The old
    // last row is included.
    if (model_->refresh() && firstRow_ + visibleRows() > oldLast) {
        const RECT band{0, cellRect(0, std::max(firstRow_, oldLast)).top, clientWidth_, clientHeight_};
        InvalidateRect(header_.displayChild, &band, 1);
    }
    if (model_->columns() != oldColumns) {
        // Until this is done, cellRect gives the new columns no width.
        buildOffsets();
        InvalidateRect(header_.displayChild, nullptr, 1);
    }
    // The thumb shows a share of the last row, so it moves back as the section grows even though
    // firstRow_ stays.
    setThumbs();
}

// Each round asks the parent to read ahead and then takes in the result through moreData(). An
// empty afterStep lets the reading go on; one that returns false asks for it to stop. A view that
// is not open returns false at once.
bool GridView::readToEnd(const std::function<bool()>& afterStep) {
    if (!open_) return false;
    return vistrel::readToEnd([this] { notifyParent(kEngineReadAhead); },
                              [&] {
                                  moreData();
                                  const bool goOn = !afterStep || afterStep();
                                  return ReadProgress{model_->complete(), model_->progress(), !goOn};
                              });
}

void GridView::selectAll() {
    UTBUSYCURSOR(2);
    // lastRow() tells only how far the section has been read, so selecting first would leave out
    // the rows still to come.
    readToEnd();
    selectBlock(0, 0, model_->lastRow(), model_->lastColumn());
    UTBUSYCURSOR(1);
}

// --- Scrolling -----------------------------------------------------------------------------------------------

void GridView::setThumbs() {
    if (header_.verticalScrollBar)
        SetScrollPos(header_.verticalScrollBar, SB_CTL, static_cast<int>(thumbForRow(firstRow_, model_->lastRow())), 1);
    if (header_.horizontalScrollBar)
        SetScrollPos(header_.horizontalScrollBar, SB_CTL,
                     static_cast<int>(thumbForRow(firstColumn_, model_->lastColumn())), 1);
}

void GridView::scrollUp(DWORD n) {
    // Cut to the rows that exist above, as the unsigned firstRow_ would wrap below 0.
    n = std::min(n, firstRow_);
    if (!n) return;
    const RECT r{0, headingHeight(), clientWidth_, clientHeight_};
    // The window's pixels are moved and only the strip uncovered is left to paint. The rectangle
    // begins below the column headings, so these stay in place.
    ScrollWindow(header_.displayChild, 0, clampToInt(std::int64_t{n} * rowHeight_), &r, &r);
    firstRow_ -= n;
    setThumbs();
}

void GridView::scrollDown(DWORD n) {
    // The inner minimum keeps the unsigned difference from wrapping if firstRow_ is past the last
    // row. The last row itself may become the top one.
    n = std::min(n, model_->lastRow() - std::min(firstRow_, model_->lastRow()));
    if (!n) return;
    const RECT r{0, headingHeight(), clientWidth_, clientHeight_};
    ScrollWindow(header_.displayChild, 0, -clampToInt(std::int64_t{n} * rowHeight_), &r, &r);
    firstRow_ += n;
    setThumbs();
}

void GridView::scrollLeft(WORD n) {
    n = std::min(n, firstColumn_);
    if (!n) return;
    const std::int64_t distance = offsets_[firstColumn_] - offsets_[firstColumn_ - n];
    // The rectangle leaves out the row headings but starts at the top, so the column headings move
    // along with their columns.
    const RECT r{headingWidth_, 0, clientWidth_, clientHeight_};
    ScrollWindow(header_.displayChild, clampToInt(distance), 0, &r, &r);
    firstColumn_ = static_cast<WORD>(firstColumn_ - n);
    setThumbs();
}

void GridView::scrollRight(WORD n) {
    n = std::min<WORD>(n, static_cast<WORD>(model_->lastColumn() - std::min(firstColumn_, model_->lastColumn())));
    if (!n) return;
    const std::int64_t distance = offsets_[firstColumn_ + n] - offsets_[firstColumn_];
    const RECT r{headingWidth_, 0, clientWidth_, clientHeight_};
    ScrollWindow(header_.displayChild, -clampToInt(distance), 0, &r, &r);
    firstColumn_ = static_cast<WORD>(firstColumn_ + n);
    setThumbs();
}

// A page moves by the rows (columns) wholly shown below (right of) the headings, so that every row is seen
// wholly at some page.
void GridView::pageDown() {
    if (model_->lastRow() <= firstRow_) return;
    // At least one row, so that a window too low for a whole row still moves. From row 95 with
    // last row 100, six rows are visible but only five remain, and row 100 comes to the top.
    const DWORD n = std::min<DWORD>(std::max<DWORD>(visibleRows(), 1), model_->lastRow() - firstRow_);
    firstRow_ += n;
    InvalidateRect(header_.displayChild, nullptr, 1);
    setThumbs();
}

void GridView::pageUp() {
    if (firstRow_ == 0) return;
    // The rows that fit below the headings, whether or not the section has rows that far.
    const DWORD fit = rowHeight_ > 0 && clientHeight_ > headingHeight()
                          ? static_cast<DWORD>((clientHeight_ - headingHeight() - 1) / rowHeight_)
                          : 0;
    // visibleRows() would be too small here, because it counts only rows that exist: at the last
    // row it gives 1 even when 20 fit.
    const DWORD n = std::min<DWORD>(std::max<DWORD>(fit, 1), firstRow_);
    firstRow_ -= n;
    InvalidateRect(header_.displayChild, nullptr, 1);
    setThumbs();
}

void GridView::pageRight() {
    if (firstColumn_ >= model_->lastColumn()) return;
    const WORD n = std::min<WORD>(visibleColumns(), static_cast<WORD>(model_->lastColumn() - firstColumn_));
    firstColumn_ = static_cast<WORD>(firstColumn_ + n);
    InvalidateRect(header_.displayChild, nullptr, 1);
    setThumbs();
}

void GridView::pageLeft() {
    if (firstColumn_ == 0) return;
    // The columns left of the first that fit wholly beside the headings, at least one.
    WORD n = 0;
    // Widths are added leftwards from the first column shown. With headings of 40, a window of 200
    // and columns of 60, the sums are 100, 160 and 220, so the page is two columns. The second
    // break accepts a single column that is too wide by itself.
    std::int64_t used = headingWidth_;
    while (n < firstColumn_) {
        used += columnPixels(static_cast<WORD>(firstColumn_ - n - 1));
        if (used >= clientWidth_ && n > 0) break;
        ++n;
        if (used >= clientWidth_) break;
    }
    firstColumn_ = static_cast<WORD>(firstColumn_ - n);
    InvalidateRect(header_.displayChild, nullptr, 1);
    setThumbs();
}

void GridView::verticalThumb(WORD position) {
    // There are only 4097 thumb positions, so in a long section one step skips rows: with 100000
    // rows, about 24. setThumbs then puts the thumb where the chosen row belongs.
    firstRow_ = rowForThumb(position, model_->lastRow());
    InvalidateRect(header_.displayChild, nullptr, 1);
    setThumbs();
}

void GridView::horizontalThumb(WORD position) {
    firstColumn_ = static_cast<WORD>(rowForThumb(position, model_->lastColumn()));
    InvalidateRect(header_.displayChild, nullptr, 1);
    setThumbs();
}

void GridView::verticalScroll(WPARAM code, WORD position) {
    switch (code) {
        case SB_LINEUP:
            scrollUp(1);
            // Paints the uncovered strip at once, so that repeated line steps do not wait for the
            // next paint message.
            UpdateWindow(header_.displayChild);
            return;
        case SB_LINEDOWN:
            scrollDown(1);
            UpdateWindow(header_.displayChild);
            return;
        case SB_PAGEUP:
            return pageUp();
        case SB_PAGEDOWN:
            return pageDown();
        case SB_THUMBPOSITION:
            return verticalThumb(position);
        // Tracking messages end up here too, so the view follows the thumb only when it is let go.
        default:
            return;
    }
}

void GridView::horizontalScroll(WPARAM code, WORD position) {
    switch (code) {
        // The horizontal left and right codes of Windows have the same values as the up and down
        // ones used here.
        case SB_LINEUP:
            scrollLeft(1);
            UpdateWindow(header_.displayChild);
            return;
        case SB_LINEDOWN:
            scrollRight(1);
            UpdateWindow(header_.displayChild);
            return;
        case SB_PAGEUP:
            return pageLeft();
        case SB_PAGEDOWN:
            return pageRight();
        case SB_THUMBPOSITION:
            return horizontalThumb(position);
        default:
            return;
    }
}

void GridView::withDC(const std::function<void(HDC)>& draw) {
    const HDC dc = GetDC(header_.displayChild);
    if (!dc) return;
    // The destructor gives the DC back even if the drawing throws.
    struct Release {
        HWND window;
        HDC dc;
        ~Release() { ReleaseDC(window, dc); }
    } release{header_.displayChild, dc};
    // Areas still waiting for a paint message are clipped out; that paint draws them in their new
    // state.
    ExcludeUpdateRgn(dc, header_.displayChild);
    draw(dc);
}

void GridView::key(UINT virtualKey, bool shift) {
    if (!open_) return;
    switch (virtualKey) {
        case VK_PRIOR:
            return pageUp();
        case VK_NEXT:
            return pageDown();
        case VK_TAB:
            if (const HWND parent = GetParent(header_.displayChild)) SetFocus(parent);
            return;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // With Shift the selection is extended, without it the anchor moves; both draw
            // straight into the window, outside a paint message.
            withDC([&](HDC dc) { shift ? extendByKey(dc, virtualKey) : moveAnchor(dc, virtualKey); });
            return;
        default:
            return;
    }
}

// --- Search --------------------------------------------------------------------------------------------------

LRESULT GridView::find(const SearchRecord* search) {
    if (!search || search->length == 0) return -1;
    // Kept as a copy, so that findAgain works after the caller's record is gone. An empty search
    // returns before this and leaves the earlier one in force.
    search_ = *search;
    return findAgain(search_.direction);
}

// Returns 0 for a hit, 1 for none and -1 if there is nothing to search with or the view is not
// open. Direction 1 is forward, 2 backward, and 0 repeats the stored one.
LRESULT GridView::findAgain(WPARAM direction) {
    if (direction == 0) direction = search_.direction;
    if (direction != 1 && direction != 2) return -1;
    if (!open_ || search_.length == 0) return -1;
    return (direction == 1 ? findForward() : findBackward()) ? 0 : 1;
}

bool GridView::matches(DWORD row, WORD column) {
    const GridCell c = model_->cell(row, column);
    if (!c.searchable()) return false;
    // The pattern is at most the record's 80 bytes, and ends at its first NUL.
    const std::size_t n = std::min<std::size_t>(search_.length, sizeof search_.text);
    const PatternSearch pattern(std::string(search_.text, strnlen(search_.text, n)), search_.matchCase != 2);
    const auto* bytes = reinterpret_cast<const BYTE*>(c.text.data());
    return pattern.findForward(std::span<const BYTE>(bytes, c.text.size()), 0).has_value();
}

bool GridView::findForward() {
    if (!model_->columns()) return false;
    DWORD row = sel_.anchorRow;
    // The search starts after the anchor, so that repeating it moves on from the last hit; from
    // the last column it goes to the next row.
    WORD column = static_cast<WORD>(sel_.anchorColumn + 1);
    if (sel_.anchorColumn >= model_->lastColumn()) {
        ++row;
        column = 0;
    }
    // Only the first row starts in mid-row; the step sets the column back to 0 for the others. The
    // loop neither asks for more data nor wraps round to the top.
    for (; row <= model_->lastRow(); ++row, column = 0) {
        for (; column < model_->columns(); ++column) {
            if (matches(row, column)) {
                selectBlock(row, column, row, column);
                scrollToAnchor();
                return true;
            }
        }
    }
    return false;
}

bool GridView::findBackward() {
    if (!model_->columns()) return false;
    DWORD row = sel_.anchorRow;
    // A signed int, because the inner loop ends by going below 0, which a WORD cannot.
    int column = sel_.anchorColumn - 1;
    if (sel_.anchorColumn == 0) {
        if (row == 0) return false;
        --row;
        column = model_->lastColumn();
    }
    for (;; column = model_->lastColumn()) {
        for (; column >= 0; --column) {
            if (matches(row, static_cast<WORD>(column))) {
                selectBlock(row, static_cast<WORD>(column), row, static_cast<WORD>(column));
                scrollToAnchor();
                return true;
            }
        }
        // Tested before the step down, as an unsigned row would wrap from 0 to the largest number.
        if (row == 0) return false;
        --row;
    }
}

void GridView::release() {
    if (captured_) {
        // The flag is cleared first, because ReleaseCapture sends the window a message before it
        // returns, and a handler that looks must find the capture gone. The flags also make a
        // second call harmless, such as the destructor's.
        captured_ = false;
        ReleaseCapture();
    }
    autoScrolling_ = false;
    if (registered_) {
        registered_ = false;
        BKUNREGISTER(header_.displayChild);
    }
    mouse_ = 0;
}

}  // namespace vistrel::grid
