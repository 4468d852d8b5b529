// The walk of a read step over the cell grid, as every spreadsheet filter makes it: the columns the reader asks
// for, exactly one cell for each of them in every row (an empty cell where the sheet has none), a cell break
// after each, and a stop as soon as a break asks for one.
//
//     GridWalk walk(out, saved.cursor, sheet.lastColumn);   // a step always begins at a row start
//     for each cell (row, column) of the file, in row order:
//         if (!walk.reachable(row, column)) continue;        // outside the columns asked for, or behind
//         if (walk.emptyUntil(row, column) == Flow::Stop) return;   // the cell waits for the next step
//         writeCell();
//         if (walk.cellWritten() == Flow::Stop) return;
//     at the end of the sheet:
//         if (walk.completeRow() == Flow::Stop) return;
//         out.putBreak(BreakType::EndOfSection);
//
// The cursor lives in the filter's save data, and the filter makes the rest of its save data final before it
// calls cellWritten or emptyUntil, since the reader may take a position inside their breaks.
#pragma once

#include "filters/frame/output.h"
#include "platform/kernel/types.h"

namespace vistrel::sheet {

using frame::Flow;

// The grid position of the next cell to write.
struct GridCursor {
    DWORD row = 0;
    WORD column = 0;
};

// The columns a read step writes.
struct ColumnRange {
    WORD first = 0;
    WORD last = 0;
    bool contains(WORD column) const { return column >= first && column <= last; }
};

class GridWalk {
public:
    // Asks the reader for the columns of the chunk being made (all of them when it does not say), within the
    // sheet's columns 0 to lastColumn, and puts the cursor at the first of them.
    GridWalk(const frame::Output& out, GridCursor& cursor, WORD lastColumn);

    // The sheet's columns now reach lastColumn: at a row start, the reader is asked for the columns again and
    // the cursor goes to the first of them.
    void widen(WORD lastColumn);

    const ColumnRange& range() const { return range_; }
    // Whether the cursor stands before the first cell of its row.
    bool atRowStart() const { return cursor_.column == range_.first; }
    const GridCursor& cursor() const { return cursor_; }
    // Whether the cell can still be written in this step: in the range, and not behind the cursor.
    bool reachable(DWORD row, WORD column) const;
    bool at(DWORD row, WORD column) const { return cursor_.row == row && cursor_.column == column; }

    // The cell at the cursor has been written: the cursor moves on and the cell break is sent.
    Flow cellWritten();
    // Writes an empty cell at the cursor and moves on.
    Flow emptyCell();
    // Writes empty cells from the cursor up to the cell at (row, column), which it leaves unwritten.
    Flow emptyUntil(DWORD row, WORD column);
    // Completes the cursor's row with empty cells; nothing when the cursor stands at a row start.
    Flow completeRow();

private:
    void takeRange(WORD lastColumn);

    const frame::Output& out_;
    GridCursor& cursor_;
    ColumnRange range_;
};

}  // namespace vistrel::sheet
