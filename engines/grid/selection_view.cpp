// The selection on screen and its changes by keys and mouse. Every change inverts exactly the cells whose state
// changes, so that showing the selection twice leaves the window as it was.
#include <algorithm>

#include "engines/grid/view.h"
#include "services/background/background.h"

namespace vistrel::grid {

namespace {

// Button state kept between messages. A right press outside a drag sets kIgnoreLeft, and left
// presses then start nothing until the right button is released.
enum MouseState : BYTE {
    kLeftDown = 0x01,
    kRightDown = 0x02,
    kLeftDouble = 0x04,
    kRightDouble = 0x08,
    kDragging = 0x10,
    kIgnoreLeft = 0x20,
};

// How the rectangle of an inverted strip is cut where it meets the rest of the block.
enum StripEdges : WORD { kBelowAnchor = 1, kAboveAnchor = 2, kRightOfAnchor = 4, kLeftOfAnchor = 8, kExact = 16 };

// DSTINVERT undoes itself when repeated over the same pixels, and all showing and hiding here
// rests on that. Rectangles left empty or reversed by clamping to the headings are skipped.
void invert(HDC dc, int left, int top, int right, int bottom) {
    if (right > left && bottom > top) PatBlt(dc, left, top, right - left, bottom - top, DSTINVERT);
}

// Takes a strip from rangeChange(), which lies wholly on one side of the anchor.
WORD rowEdges(const Range& strip, DWORD anchor) {
    return strip.first > anchor ? kBelowAnchor : strip.last < anchor ? kAboveAnchor : 0;
}

WORD columnEdges(const Range& strip, DWORD anchor) {
    return strip.first > anchor ? kRightOfAnchor : strip.last < anchor ? kLeftOfAnchor : 0;
}

}  // namespace

// Without edge bits the rectangle reaches 2 pixels before the first cell and 1 past the last, the
// outer bounds of the anchor frame. The edge bits pull in the side facing the anchor so that
// neighbours meet without overlapping. If row 5 spans 100 to 120 and row 6 starts at 120, row 5 is
// inverted up to 121 and a strip below begins at 121; a strip above row 5 ends at 98, where row 5
// begins.
void GridView::invertCells(HDC dc, DWORD row1, WORD column1, DWORD row2, WORD column2, WORD edges) {
    const RECT a = cellRect(column1, row1), b = cellRect(column2, row2);
    if (edges & kExact) {
        // Crossings keep to the cell rectangles, because neighbouring crossings are inverted
        // separately and would cancel out wherever they overlapped.
        invert(dc, std::max(a.left, headingWidth_), std::max(a.top, headingHeight()), b.right, b.bottom);
        return;
    }
    int left = a.left - 2, top = a.top - 2, right = b.right + 1, bottom = b.bottom + 1;
    // The first row shown has no visible row above it to reach into, so the strip starts at the
    // cell's own top, even when the anchor is scrolled off above.
    if (row1 == firstRow_) {
        top = a.top;
    } else if (edges & kBelowAnchor) {
        top = a.top + 1;
    }
    if (column1 == firstColumn_) {
        left = a.left;
    } else if (edges & kRightOfAnchor) {
        left = a.left + 1;
    }
    if (edges & kLeftOfAnchor) right = b.right - 2;
    if (edges & kAboveAnchor) bottom = b.bottom - 2;
    invert(dc, left, top, right, bottom);
}

// Draws the anchor cell as a frame and leaves its inside alone. The side bars run only between the
// top and bottom bars, so no corner is inverted twice. Against the first visible row or column the
// bar is 1 pixel wide instead of 3.
void GridView::paintAnchorFrame(HDC dc) {
    if (sel_.anchorRow < firstRow_ || sel_.anchorColumn < firstColumn_) return;
    const RECT r = cellRect(sel_.anchorColumn, sel_.anchorRow);
    const bool firstColumn = sel_.anchorColumn == firstColumn_;
    const bool firstRow = sel_.anchorRow == firstRow_;
    const int barTop = r.top + 1, barBottom = r.bottom - 2;
    const int leftX = firstColumn ? r.left : r.left - 2;
    invert(dc, leftX, barTop, leftX + (firstColumn ? 1 : 3), barBottom);
    invert(dc, r.right - 2, barTop, r.right + 1, barBottom);
    const int spanRight = r.right + 1;
    invert(dc, leftX, firstRow ? r.top : r.top - 2, spanRight, r.top + 1);
    invert(dc, leftX, r.bottom - 2, spanRight, r.bottom + 1);
}

// Needs sel_ to hold the old end still; the caller stores the new one afterwards. Old and new
// block differ in up to four strips that share no cell: column strips cover the kept rows, row
// strips the full old or new width. With the anchor at row 5, column 5 and the end going from row
// 7, column 7 to row 8, column 6, column 7 leaves over rows 5-7 and row 8 joins over columns 5-6.
// The anchor cell itself is in no strip.
void GridView::invertBlockChange(HDC dc, DWORD newRow, WORD newColumn) {
    const RangeChange rows = rangeChange(newRow, sel_.endRow, sel_.anchorRow);
    const RangeChange columns = rangeChange(newColumn, sel_.endColumn, sel_.anchorColumn);
    const DWORD lastVisibleRow = firstRow_ + visibleRows();
    const DWORD lastVisibleColumn = DWORD{firstColumn_} + visibleColumns();
    // The ranges come in by value, since rows.kept serves two calls and clipping must not shorten
    // it for the second.
    const auto cells = [&](std::optional<Range> r, std::optional<Range> c, WORD edges) {
        if (!r || !c) return;
        if (!clipRange(*r, firstRow_, lastVisibleRow) || !clipRange(*c, firstColumn_, lastVisibleColumn)) return;
        invertCells(dc, r->first, static_cast<WORD>(c->first), r->last, static_cast<WORD>(c->last), edges);
    };
    if (columns.leaving) cells(rows.kept, columns.leaving, columnEdges(*columns.leaving, sel_.anchorColumn));
    if (rows.leaving) cells(rows.leaving, columns.before, rowEdges(*rows.leaving, sel_.anchorRow));
    if (columns.joining) cells(rows.kept, columns.joining, columnEdges(*columns.joining, sel_.anchorColumn));
    if (rows.joining) cells(rows.joining, columns.after, rowEdges(*rows.joining, sel_.anchorRow));
}

void GridView::invertCrossings(HDC dc, Range rows, Range columns) {
    if (!clipRange(rows, firstRow_, firstRow_ + visibleRows())) return;
    if (!clipRange(columns, firstColumn_, DWORD{firstColumn_} + visibleColumns())) return;
    invertCells(dc, rows.first, static_cast<WORD>(columns.first), rows.last, static_cast<WORD>(columns.last), kExact);
}

// Flips the look of columns whose state in the list has just been toggled, whether they were
// picked or dropped. In a combined selection only the heading cells and the crossings with picked
// rows change; otherwise the whole column does, from the heading down to the last row or the
// window's edge.
void GridView::invertColumnStrip(HDC dc, Range c) {
    if (!clipRange(c, firstColumn_, DWORD{firstColumn_} + visibleColumns())) return;
    const int left = cellRect(static_cast<WORD>(c.first), firstRow_).left;
    const int right = cellRect(static_cast<WORD>(c.last), firstRow_).right;
    if (sel_.has(kCombinedBit)) {
        invert(dc, std::max(left, headingWidth_), 0, right, headingHeight());
        for (const Range& r : sel_.rows.ranges()) invertCrossings(dc, r, c);
        return;
    }
    const int bottom = std::min(clientHeight_, cellRect(0, model_->lastRow()).bottom);
    invert(dc, std::max(left, headingWidth_), 0, right, bottom);
}

void GridView::invertRowStrip(HDC dc, Range r) {
    if (!clipRange(r, firstRow_, firstRow_ + visibleRows())) return;
    const int top = cellRect(firstColumn_, r.first).top;
    const int bottom = cellRect(firstColumn_, r.last).bottom;
    if (sel_.has(kCombinedBit)) {
        invert(dc, 0, std::max(top, headingHeight()), headingWidth_, bottom);
        for (const Range& c : sel_.columns.ranges()) invertCrossings(dc, r, c);
        return;
    }
    const int right = std::min(clientWidth_, cellRect(model_->lastColumn(), firstRow_).right);
    invert(dc, 0, std::max(top, headingHeight()), right, bottom);
}

// Shows a hidden selection and hides a shown one, so callers run it once before changing sel_ and
// once after. Both runs must see the selection that is on screen at that moment, or inverted cells
// stay behind.
void GridView::paintSelection(HDC dc) {
    if (!open_ || !model_->columns()) return;
    if (sel_.kind == SelectionKind::Block) {
        paintAnchorFrame(dc);
        const DWORD endRow = sel_.endRow;
        const WORD endColumn = sel_.endColumn;
        // With the end moved to the anchor for a moment, the whole block counts as joining, and
        // invertBlockChange() draws it around the frame.
        sel_.endRow = sel_.anchorRow;
        sel_.endColumn = sel_.anchorColumn;
        invertBlockChange(dc, endRow, endColumn);
        sel_.endRow = endRow;
        sel_.endColumn = endColumn;
    } else if (sel_.has(kCombinedBit)) {
        // Heading cells of both lists, then every crossing once.
        for (Range c : sel_.columns.ranges()) {
            if (!clipRange(c, firstColumn_, DWORD{firstColumn_} + visibleColumns())) continue;
            invert(dc, std::max(cellRect(static_cast<WORD>(c.first), firstRow_).left, headingWidth_), 0,
                   cellRect(static_cast<WORD>(c.last), firstRow_).right, headingHeight());
        }
        for (Range r : sel_.rows.ranges()) {
            if (!clipRange(r, firstRow_, firstRow_ + visibleRows())) continue;
            invert(dc, 0, std::max(cellRect(firstColumn_, r.first).top, headingHeight()), headingWidth_,
                   cellRect(firstColumn_, r.last).bottom);
        }
        // Drawn separately from the headings: a call of invertColumnStrip() for each column and
        // invertRowStrip() for each row would invert every crossing twice and so show none.
        for (const Range& r : sel_.rows.ranges())
            for (const Range& c : sel_.columns.ranges()) invertCrossings(dc, r, c);
    } else if (sel_.has(kColumnsBit)) {
        for (const Range& c : sel_.columns.ranges()) invertColumnStrip(dc, c);
    } else {
        for (const Range& r : sel_.rows.ranges()) invertRowStrip(dc, r);
    }
}

// The range lists keep their contents but are not in use for a block; startSelection() and
// extendSelection() clear a list before it comes into use again.
void GridView::selectBlock(DWORD anchorRow, WORD anchorColumn, DWORD endRow, WORD endColumn) {
    withDC([&](HDC dc) {
        paintSelection(dc);
        sel_.kind = SelectionKind::Block;
        sel_.anchorRow = anchorRow;
        sel_.anchorColumn = anchorColumn;
        sel_.endRow = endRow;
        sel_.endColumn = endColumn;
        paintSelection(dc);
    });
}

void GridView::scrollToAnchor() {
    if (sel_.anchorRow < firstRow_) scrollUp(firstRow_ - sel_.anchorRow);
    if (sel_.anchorColumn < firstColumn_) scrollLeft(static_cast<WORD>(firstColumn_ - sel_.anchorColumn));
    // Scrolls just far enough to make the anchor the last fully counted row: with first row 10, 20
    // visible rows and the anchor at 35, by 6 to first row 16. Counting at least one visible row
    // keeps a very low window from scrolling past the anchor.
    if (sel_.anchorRow >= firstRow_ + std::max<DWORD>(visibleRows(), 1))
        scrollDown(sel_.anchorRow - firstRow_ - std::max<DWORD>(visibleRows(), 1) + 1);
    // Goes column by column, as widths differ and the visible count changes with each step. It
    // stops when the anchor is the first column, even if that column is wider than the window.
    while (sel_.anchorColumn >= DWORD{firstColumn_} + visibleColumns() && firstColumn_ < sel_.anchorColumn)
        scrollRight(1);
}

// --- Keys ----------------------------------------------------------------------------------------------------

void GridView::moveAnchor(HDC dc, UINT key) {
    // Hidden first, while sel_ and the scroll position still match the screen. The end then joins
    // the anchor, so an arrow reduces a block to one cell even at the sheet's edge, where the
    // anchor cannot move.
    paintSelection(dc);
    sel_.endRow = sel_.anchorRow;
    sel_.endColumn = sel_.anchorColumn;
    switch (key) {
        case VK_LEFT:
            if (sel_.anchorColumn == 0) break;
            --sel_.anchorColumn;
            if (sel_.anchorColumn < firstColumn_) scrollLeft(1);
            break;
        case VK_UP:
            if (sel_.anchorRow == 0) break;
            --sel_.anchorRow;
            if (sel_.anchorRow < firstRow_) scrollUp(1);
            break;
        case VK_RIGHT: {
            if (sel_.anchorColumn >= model_->lastColumn()) break;
            ++sel_.anchorColumn;
            const int right = cellRect(sel_.anchorColumn, sel_.anchorRow).right;
            WORD n = 0;
            std::int64_t gone = 0;
            // Counts the columns to drop on the left until the new cell's right edge fits, so that
            // one scroll does it. With a client width of 600, a right edge at 690 and leading
            // columns of 40 and 70, the edge goes to 650 and then 580, giving n = 2.
            while (right - gone > clientWidth_ && firstColumn_ + n < sel_.anchorColumn) {
                gone += columnPixels(static_cast<WORD>(firstColumn_ + n));
                ++n;
            }
            scrollRight(n);
            break;
        }
        case VK_DOWN:
            if (sel_.anchorRow >= model_->lastRow()) break;
            ++sel_.anchorRow;
            if (sel_.anchorRow >= firstRow_ + visibleRows()) scrollDown(1);
            break;
        default:
            break;
    }
    sel_.endRow = sel_.anchorRow;
    sel_.endColumn = sel_.anchorColumn;
    // The area uncovered by scrolling is cut out of the DC, so only pixels already drawn are
    // inverted. UpdateWindow() has the rest painted after sel_ holds the new cell.
    ExcludeUpdateRgn(dc, header_.displayChild);
    paintSelection(dc);
    UpdateWindow(header_.displayChild);
}

// Shift with an arrow moves the end of a block. With rows or columns selected it changes nothing: there is no
// end cell to move, and inverting a block change over whole rows or columns would leave cells shown selected
// that are not.
void GridView::extendByKey(HDC dc, UINT key) {
    if (sel_.kind != SelectionKind::Block) return;
    DWORD row = sel_.endRow;
    WORD column = sel_.endColumn;
    switch (key) {
        case VK_LEFT:
            // At the edge the end stays where it is and there is nothing to invert, so the method
            // leaves at once.
            if (column == 0) return;
            --column;
            if (column < firstColumn_) scrollLeft(1);
            break;
        case VK_UP:
            if (row == 0) return;
            --row;
            if (row < firstRow_) scrollUp(1);
            break;
        case VK_RIGHT:
            if (column >= model_->lastColumn()) return;
            ++column;
            while (column >= DWORD{firstColumn_} + visibleColumns() && firstColumn_ < column) scrollRight(1);
            break;
        case VK_DOWN:
            if (row >= model_->lastRow()) return;
            ++row;
            if (row >= firstRow_ + visibleRows()) scrollDown(1);
            break;
        default:
            return;
    }
    // The block was not hidden before scrolling, so only the strip that changed is inverted, and
    // not in the area still waiting to be painted.
    ExcludeUpdateRgn(dc, header_.displayChild);
    invertBlockChange(dc, row, column);
    sel_.endRow = row;
    sel_.endColumn = column;
}

// --- Mouse ---------------------------------------------------------------------------------------------------

void GridView::toggleColumns(HDC dc, WORD column, bool fresh) {
    // When the list is full the walk stops early, and only the columns really toggled are
    // inverted. Ten columns wanted and four done inverts the first four; with none done, first +
    // done - 1 would lie before the strip.
    const auto toggle = [&](Range strip) {
        bool full = false;
        const DWORD done = sel_.columns.toggle(strip.first, strip.last, full);
        if (done) invertColumnStrip(dc, Range{strip.first, strip.first + done - 1});
    };
    if (fresh) {
        sel_.anchorColumn = sel_.endColumn = column;
        toggle(Range{column, column});
        return;
    }
    // Leaving columns are toggled as well, which gives them back the state they had before the
    // drag reached them. With anchor 3, a drag to 6 and back to 4 toggles 5-6 a second time.
    const RangeChange change = rangeChange(column, sel_.endColumn, sel_.anchorColumn);
    if (change.leaving) toggle(*change.leaving);
    if (change.joining) toggle(*change.joining);
    sel_.endColumn = column;
}

// Works on rows as toggleColumns() does on columns: fresh sets a new anchor and toggles one row,
// otherwise the end moves and the strips between old and new end are toggled.
void GridView::toggleRows(HDC dc, DWORD row, bool fresh) {
    const auto toggle = [&](Range strip) {
        bool full = false;
        const DWORD done = sel_.rows.toggle(strip.first, strip.last, full);
        if (done) invertRowStrip(dc, Range{strip.first, strip.first + done - 1});
    };
    if (fresh) {
        sel_.anchorRow = sel_.endRow = row;
        toggle(Range{row, row});
        return;
    }
    const RangeChange change = rangeChange(row, sel_.endRow, sel_.anchorRow);
    if (change.leaving) toggle(*change.leaving);
    if (change.joining) toggle(*change.joining);
    sel_.endRow = row;
}

void GridView::startSelection(HDC dc, int x, int y) {
    // The old selection is hidden before the kind or a list changes. The kind is set before
    // toggling, because the strip drawing looks at it to tell whole columns from crossings.
    paintSelection(dc);
    WORD column = 0;
    DWORD row = 0;
    const WORD zone = cellFromPoint(x, y, column, row);
    if (zone & kInColumnHeadings) {
        sel_.kind = SelectionKind::Columns;
        sel_.columns.clear();
        toggleColumns(dc, column, true);
    } else if (zone & kInRowHeadings) {
        sel_.kind = SelectionKind::Rows;
        sel_.rows.clear();
        toggleRows(dc, row, true);
    } else {
        sel_.kind = SelectionKind::Block;
        sel_.anchorRow = sel_.endRow = row;
        sel_.anchorColumn = sel_.endColumn = column;
        paintSelection(dc);
    }
}

// Moves the end of the current selection to the point, or with add toggles the row or column there
// as a new start. The cell is looked up after dragAutoScroll(), which may scroll and pulls the
// point back to the window's edge.
void GridView::extendSelection(HDC dc, int x, int y, bool add) {
    POINT p{x, y};
    dragAutoScroll(p);
    WORD column = 0;
    DWORD row = 0;
    const WORD zone = cellFromPoint(p.x, p.y, column, row);
    // Whole columns or rows become crossings, so everything is hidden, the other list emptied and
    // the rest drawn again, at first only as headings. The new kind also steers the drag: Columns
    // turned into RowsWithColumns sends the next moves to the row branch.
    const auto combine = [&](SelectionKind kind, RangeList& emptied) {
        if (sel_.has(kCombinedBit)) return;
        paintSelection(dc);
        emptied.clear();
        sel_.kind = kind;
        paintSelection(dc);
    };
    if (sel_.has(kBlockBit)) {
        invertBlockChange(dc, row, column);
        sel_.endRow = row;
        sel_.endColumn = column;
    } else if (sel_.has(kColumnsBit)) {
        if (add && (zone & kInRowHeadings)) {
            combine(SelectionKind::RowsWithColumns, sel_.rows);
            toggleRows(dc, row, add);
        } else {
            toggleColumns(dc, column, add);
        }
    } else if (sel_.has(kRowsBit)) {
        if (add && (zone & kInColumnHeadings)) {
            combine(SelectionKind::ColumnsWithRows, sel_.columns);
            toggleColumns(dc, column, add);
        } else {
            toggleRows(dc, row, add);
        }
    }
}

void GridView::dragAutoScroll(POINT& p) {
    autoScrolling_ = false;
    bool scrolled = false;
    if (p.y > clientHeight_) {
        // The further out the pointer, the more rows go by: 45 pixels below the window with rows
        // of 20 scrolls 3. Columns go one at a time.
        scrollDown(static_cast<DWORD>((p.y - clientHeight_) / std::max(1, rowHeight_) + 1));
        p.y = clientHeight_;
        scrolled = true;
    } else if (p.y < 0) {
        scrollUp(static_cast<DWORD>(-p.y / std::max(1, rowHeight_) + 1));
        p.y = 0;
        scrolled = true;
    }
    if (p.x > clientWidth_) {
        scrollRight(1);
        p.x = clientWidth_;
        scrolled = true;
    } else if (p.x < 0) {
        scrollLeft(1);
        p.x = 0;
        scrolled = true;
    }
    if (!scrolled) return;
    // Paints the uncovered area now, with the old end still in sel_, so that the caller's
    // inversion starts from a screen that matches it.
    UpdateWindow(header_.displayChild);
    autoScrolling_ = true;
    if (!registered_) {
        registered_ = true;
        BKREGISTER(header_.displayChild, 2);
    }
}

void GridView::endDrag() {
    // Only the flag is cleared; the next tick() finds it off and ends the registration.
    autoScrolling_ = false;
}

void GridView::tick() {
    if (!autoScrolling_) {
        if (registered_) {
            registered_ = false;
            BKUNREGISTER(header_.displayChild);
        }
        return;
    }
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(header_.displayChild, &p);
    // Repeats the move at the pointer's present place, so the selection keeps growing while the
    // mouse is held still outside the window. Once the pointer is back inside, dragAutoScroll()
    // leaves the flag off and the following tick unregisters.
    SendMessage(header_.displayChild, WM_MOUSEMOVE, 0, MAKELONG(p.x, p.y));
}

void GridView::mouse(UINT message, WPARAM keys, int x, int y) {
    if (!open_) return;
    const HWND display = header_.displayChild;
    switch (message) {
        case WM_LBUTTONDOWN:
            mouse_ = static_cast<BYTE>((mouse_ | kLeftDown) & ~kLeftDouble);
            if (mouse_ & kIgnoreLeft) return;
            mouse_ |= kDragging;
            if (GetFocus() != display) SetFocus(display);
            SetCapture(display);
            captured_ = true;
            withDC([&](HDC dc) {
                if (keys & MK_SHIFT) {
                    extendSelection(dc, x, y, false);
                } else if ((keys & MK_CONTROL) && !sel_.has(kBlockBit)) {
                    extendSelection(dc, x, y, true);
                } else {
                    startSelection(dc, x, y);
                }
            });
            return;
        case WM_MOUSEMOVE:
            if (mouse_ & kDragging) withDC([&](HDC dc) { extendSelection(dc, x, y, false); });
            return;
        case WM_LBUTTONUP:
            if (mouse_ & kDragging) {
                withDC([&](HDC dc) { extendSelection(dc, x, y, false); });
                // Comes after the last extendSelection(), which may have switched scrolling on
                // again for a release outside the window.
                endDrag();
                if (captured_) {
                    captured_ = false;
                    ReleaseCapture();
                }
            }
            mouse_ = static_cast<BYTE>(mouse_ & ~(kLeftDown | kLeftDouble | kDragging));
            return;
        case WM_LBUTTONDBLCLK:
            // A second press arrives as this message instead of a button down. It starts no new
            // selection and takes no capture, so moves extend from the existing anchor, and the
            // button-up relies on captured_ to know whether there is a capture to release.
            mouse_ = static_cast<BYTE>((mouse_ | kLeftDouble) & ~kLeftDown);
            if (!(mouse_ & kIgnoreLeft)) mouse_ |= kDragging;
            return;
        case WM_RBUTTONDOWN:
            mouse_ = static_cast<BYTE>((mouse_ | kRightDown) & ~kRightDouble);
            // A right press during a left drag does not disturb the drag.
            if (!(mouse_ & kDragging)) mouse_ |= kIgnoreLeft;
            return;
        case WM_RBUTTONUP:
            mouse_ = static_cast<BYTE>(mouse_ & ~(kRightDown | kRightDouble | kIgnoreLeft));
            return;
        case WM_RBUTTONDBLCLK:
            mouse_ = static_cast<BYTE>((mouse_ | kRightDouble) & ~kRightDown);
            if (!(mouse_ & kDragging)) mouse_ |= kIgnoreLeft;
            return;
        default:
            return;
    }
}

}  // namespace vistrel::grid
