// The walk of a read step over the cell grid.
#include "filters/sheet/common/grid_walk.h"

#include <algorithm>

#include "filters/sheet/common/cells.h"

namespace vistrel::sheet {

GridWalk::GridWalk(const frame::Output& out, GridCursor& cursor, WORD lastColumn) : out_(out), cursor_(cursor) {
    takeRange(lastColumn);
}

void GridWalk::widen(WORD lastColumn) {
    takeRange(lastColumn);
}

void GridWalk::takeRange(WORD lastColumn) {
    WORD first = 0, last = lastColumn;
    if (!out_.columnRange(first, last)) {
        first = 0;
        last = lastColumn;
    }
    range_.last = std::min(last, lastColumn);
    // Holding first to the capped last keeps at least one column in the range: a request for 10 to
    // 20 on a sheet ending at column 5 becomes 5 to 5.
    range_.first = std::min(first, range_.last);
    cursor_.column = range_.first;
}

bool GridWalk::reachable(DWORD row, WORD column) const {
    if (!range_.contains(column)) return false;
    return row > cursor_.row || (row == cursor_.row && column >= cursor_.column);
}

Flow GridWalk::cellWritten() {
    if (cursor_.column >= range_.last) {
        cursor_.column = range_.first;
        ++cursor_.row;
    } else {
        ++cursor_.column;
    }
    // The cursor has already moved when the break goes out, so after a Stop the next step resumes
    // at the following cell.
    return out_.putBreak(BreakType::Cell);
}

Flow GridWalk::emptyCell() {
    putEmptyCell(out_);
    return cellWritten();
}

Flow GridWalk::emptyUntil(DWORD row, WORD column) {
    // A target that is behind the cursor or outside the range writes nothing and yields Continue.
    // With columns 0 to 2, cursor (0, 1) and target (1, 1), the cells written are (0, 1), (0, 2)
    // and (1, 0).
    while (reachable(row, column) && !at(row, column)) {
        if (emptyCell() == Flow::Stop) return Flow::Stop;
    }
    return Flow::Continue;
}

Flow GridWalk::completeRow() {
    // The loop ends because cellWritten wraps the cursor to the first column after the last one.
    while (cursor_.column != range_.first) {
        if (emptyCell() == Flow::Stop) return Flow::Stop;
    }
    return Flow::Continue;
}

}  // namespace vistrel::sheet
