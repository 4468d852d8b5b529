// The sheets of a WKS-family file and the walk over their cells: a section per sheet with its column widths
// and names, then the cells of the columns a chunk asks for, row by row, with empty cells in the gaps.
#include <algorithm>

#include "filters/frame/exports.h"
#include "filters/sheet/wks/wks_filter.h"

namespace vistrel::wks {

using frame::Flow;

void WksFilter::section() {
    out.putSectionType(SectionType::Cells);
    if (variant_ == Variant::Quattro5) {
        if (saved.sheet != indexedSheet_) {
            sheetName_.clear();
            buildPageIndex();
            indexedSheet_ = saved.sheet;
        }
        if (sheetName_.empty()) sheetName_ = lotus::columnLetters(static_cast<unsigned>(saved.sheet));
        out.putSectionName(sheetName_.c_str());
    } else {
        saved.lastColumn = lastColumnOf(saved.sheet);
    }
    if (columnOrder()) {
        out.setDateBase(2415019, 0);
    } else {
        out.setDateBase(2415020, variant_ == Variant::Paged ? 0 : 1);
    }
    highestStarted_ = std::max(highestStarted_, saved.sheet);
    const long resume = here();
    declareColumns();
    goTo(resume);
}

void WksFilter::declareColumns() {
    out.startCellInfo();
    for (WORD j = 0; j <= static_cast<WORD>(std::max<SHORT>(saved.lastColumn, 0)); ++j) {
        const DWORD width = variant_ == Variant::Quattro5 ? nextQuattro5Width(j) : nextWidth(absoluteColumn_);
        std::string name = nextFieldName(j);
        if (name.empty()) name = lotus::columnLetters(j);
        lotus::putColumn(out, width, name);
        ++absoluteColumn_;
    }
    if (saved.sheet < highestSheet_) {
        // A width record read ahead belongs to a later sheet: it is read again there.
        if (widths_ >= 0 && widthColumn_ >= static_cast<SHORT>(absoluteColumn_)) widths_ -= widthRecordSize_;
        absoluteColumn_ = static_cast<WORD>((saved.sheet + 1) << sheetShift_);
    }
    out.endCellInfo();
}

// The width of the column of the column word from the width records (COLW1, or Symphony's), read in order.
DWORD WksFilter::nextWidth(WORD columnWord) {
    while (widths_ >= 0 && widthColumn_ < static_cast<SHORT>(columnWord)) {
        goTo(widths_);
        const RecordHead h = head();
        if (h.type == kColumnWidth && h.length == 3) {
            widthColumn_ = static_cast<SHORT>(word());
            width_ = static_cast<BYTE>(byte());
            widths_ = h.bodyEnd();
            widthRecordSize_ = h.bodyEnd() - h.start;
        } else if (h.type == kSymphonyWidths && h.length == 4) {
            if (byte() == 8) {
                widthColumn_ = static_cast<SHORT>(word());
                width_ = static_cast<BYTE>(byte());
            }
            widths_ = h.bodyEnd();
            widthRecordSize_ = h.bodyEnd() - h.start;
        } else if (h.type == kColumnWidth || h.type == kSymphonyWidths || h.type == kHiddenColumn) {
            widths_ = h.bodyEnd();
        } else {
            widths_ = -1;
        }
    }
    return widthColumn_ == static_cast<SHORT>(columnWord) ? width_ : defaultWidth_;
}

// Quattro Pro 5 keeps a sheet's widths as a run of records {WORD column; BYTE width}.
DWORD WksFilter::nextQuattro5Width(WORD column) {
    if (widths_ >= 0 && widthColumn_ < static_cast<SHORT>(column)) {
        goTo(widths_);
        const RecordHead h = head();
        if (h.type == kQuattro5Width) {
            widthColumn_ = static_cast<SHORT>(word());
            width_ = static_cast<BYTE>(byte());
            widths_ = h.bodyEnd();
        } else {
            widthColumn_ = 257;
            widths_ = -1;
        }
    }
    return widthColumn_ == static_cast<SHORT>(column) ? width_ : defaultWidth_;
}

// A Works database names its fields by ranges that start at the field's column.
std::string WksFilter::nextFieldName(WORD column) {
    while (fieldNames_ >= 0 && fieldColumn_ < static_cast<SHORT>(column)) {
        goTo(fieldNames_);
        const RecordHead h = head();
        if (h.type == kName && h.length == 24 && !firstWas00FF_) {
            char name[17] = {};
            for (int k = 0; k < 16; ++k) name[k] = static_cast<char>(std::max(byte(), 0));
            fieldName_ = name;
            fieldColumn_ = static_cast<SHORT>(columnOf(word()));
            fieldNames_ = h.bodyEnd();
        } else if (h.type == kName) {
            fieldNames_ = h.bodyEnd();
        } else {
            fieldNames_ = -1;
        }
    }
    return fieldColumn_ == static_cast<SHORT>(column) ? fieldName_ : std::string();
}

void WksFilter::seek() {
    if (variant_ == Variant::Quattro5 && saved.sheet != indexedSheet_) {
        buildPageIndex();
        indexedSheet_ = saved.sheet;
    }
    goTo(saved.position);
}

// One column further, and to the range's first column of the next row after its last.
void WksFilter::advance(const lotus::ColumnRange& range) {
    if (++column_ > range.last) {
        column_ = range.first;
        ++saved.row;
    }
}

void WksFilter::read() {
    const lotus::ColumnRange range = lotus::wantedColumns(out, static_cast<WORD>(std::max<SHORT>(saved.lastColumn, 0)));
    const auto closing = saved.sheet < highestSheet_ ? BreakType::EndOfSection : BreakType::EndOfFile;
    if (range.empty()) {
        out.putBreak(closing);
        return;
    }
    column_ = range.first;
    while (findNextCell(range)) {
        while (saved.row < saved.nextCellRow || (saved.row == saved.nextCellRow && column_ < saved.nextCellColumn)) {
            lotus::putEmptyCell(out);
            advance(range);
            if (out.putBreak(BreakType::Cell) == Flow::Stop) return;
        }
        while (readCell()) {
        }
        advance(range);
        if (out.putBreak(BreakType::Cell) == Flow::Stop) return;
    }
    endSheet(static_cast<WORD>(closing));
}

// After a sheet's last cell: on to the next sheet (whose section the reader declares next), or the end.
void WksFilter::endSheet(WORD closingBreak) {
    auto closing = static_cast<BreakType>(closingBreak);
    if (saved.nextSheet < 0) closing = BreakType::EndOfFile;
    const SHORT next = columnOrder() ? saved.nextSheet : static_cast<SHORT>(saved.sheet + 1);
    if (next <= saved.sheet) closing = BreakType::EndOfFile;  // a damaged walk that names no later sheet ends
    if (closing == BreakType::EndOfSection) {
        saved.sheet = next;
        saved.row = 0;
        column_ = 0;
        if (!columnOrder() && saved.sheet > highestStarted_) {
            const long start = sheetStart_[static_cast<std::size_t>(saved.sheet / sheetsPerSlot_) & 0xFF];
            if (start >= 0) goTo(start);
            findNextCell({0, lotus::kLastColumn});
        }
    }
    out.putBreak(closing);
}

bool WksFilter::findNextCell(const lotus::ColumnRange& range) {
    return columnOrder() ? findNextCellInColumns(range) : findNextCellInRows(range);
}

// Cells standing row by row: the first cell record ahead in the range at or after the walk's place.
bool WksFilter::findNextCellInRows(const lotus::ColumnRange& range) {
    for (;;) {
        const RecordHead h = head();
        if (endsCells(h)) {
            if (h.type != kEnd) goTo(h.start);
            return false;
        }
        if (isCellRecord(h.type)) {
            const CellHead cell = cellHead();
            const auto column = static_cast<SHORT>(columnOf(cell.columnWord));
            const bool ahead = (cell.row == saved.row && column >= static_cast<SHORT>(column_)) ||
                               (cell.row > saved.row && column >= static_cast<SHORT>(range.first));
            if (sheetOf(cell.columnWord) == saved.sheet && ahead && column <= static_cast<SHORT>(range.last)) {
                // Only heads read whole are kept: a record cut short by the end of the file is read again.
                if (here() == h.start + 4 + cellHeadSize()) found_ = FoundCell{h, cell};
                goTo(h.start);
                saved.nextCellRow = cell.row;
                saved.nextCellColumn = column;
                return true;
            }
        }
        goTo(h.bodyEnd());
    }
}

// Whether a row and column lie at or after the walk's place.
static bool atOrAfter(SHORT row, WORD column, SHORT walkRow, WORD walkColumn) {
    return row > walkRow || (row == walkRow && column >= walkColumn);
}

// Cells standing column by column: each column's cursor finds its next cell at or after the walk's place, and
// the nearest of them is the next cell.
bool WksFilter::findNextCellInColumns(const lotus::ColumnRange& range) {
    for (WORD c = range.first; c <= range.last; ++c) {
        ColumnCursor& cursor = cursors_[c];
        // A cursor beyond the walk's place (after a seek back) starts again from the column's first cell.
        if (atOrAfter(cursor.previousRow, c, saved.row, column_)) {
            cursor = {sheetStart_[c], -1, -1};
        }
        if (cursor.next < 0) continue;
        if (cursor.nextRow < 0 || !atOrAfter(cursor.nextRow, c, saved.row, column_)) {
            goTo(cursor.next);
            scanColumn(c);
        }
    }
    SHORT best = -1;
    WORD bestColumn = 0;
    for (WORD c = range.first; c <= range.last; ++c) {
        const ColumnCursor& cursor = cursors_[c];
        if (cursor.next >= 0 && cursor.nextRow >= 0 && (best < 0 || cursor.nextRow < best)) {
            best = cursor.nextRow;
            bestColumn = c;
        }
    }
    if (best < 0) return false;
    saved.nextCellRow = best;
    saved.nextCellColumn = static_cast<SHORT>(bestColumn);
    goTo(cursors_[bestColumn].next);
    return true;
}

// Reads a column's records from the reader's place to its next cell at or after the walk's place.
void WksFilter::scanColumn(WORD c) {
    ColumnCursor& cursor = cursors_[c];
    for (;;) {
        const RecordHead h = head();
        const auto exhausted = [&] {
            cursor.previousRow = cursor.nextRow;
            cursor.next = -1;
            cursor.nextRow = -1;
        };
        if (endsCells(h)) {
            exhausted();
            return;
        }
        if (!isCellRecord(h.type)) {
            goTo(h.bodyEnd());
            continue;
        }
        const CellHead cell = cellHead();
        const WORD column = columnOf(cell.columnWord);
        if (column > c || sheetOf(cell.columnWord) != saved.sheet) {
            exhausted();
            return;
        }
        if (column == c && atOrAfter(cell.row, c, saved.row, column_)) {
            cursor.previousRow = cursor.nextRow;
            cursor.next = h.start;
            cursor.nextRow = cell.row;
            return;
        }
        if (h.length < 6) {
            exhausted();
            return;
        }
        cursor.previousRow = cursor.nextRow;
        cursor.nextRow = cell.row;
        goTo(h.bodyEnd());
    }
}

// Quattro Pro 5: the current sheet's first cell per column, its last row and column, its name and widths.
void WksFilter::buildPageIndex() {
    const SHORT s = saved.sheet;
    goTo(saved.sheetDataStart);
    saved.lastRow = 0;
    saved.lastColumn = 0;
    sheetStart_.fill(-1);
    cursors_.fill(ColumnCursor{});
    widths_ = -1;
    widthColumn_ = -1;
    saved.nextSheet = -1;
    SHORT lastSheetSeen = -1;
    SHORT firstColumn = -1;
    long widthRun = -1;
    for (;;) {
        const RecordHead h = head();
        if (h.type == kEof || h.type == kEnd) break;
        if (isCellRecord(h.type)) {
            const CellHead cell = cellHead();
            const SHORT sheet = sheetOf(cell.columnWord);
            const WORD column = columnOf(cell.columnWord);
            lastSheetSeen = sheet;
            if (sheet > s) {
                saved.nextSheet = sheet;
                break;
            }
            if (sheet == s) {
                saved.lastColumn = std::max(saved.lastColumn, static_cast<SHORT>(column));
                saved.lastRow = std::max(saved.lastRow, cell.row);
                if (sheetStart_[column] < 0) sheetStart_[column] = h.start;
                if (firstColumn < 0) firstColumn = static_cast<SHORT>(column);
            }
        } else if (h.type == kQuattro5SheetName && lastSheetSeen < s) {
            const int length = byte();
            std::string name;
            for (int k = 0; k < length; ++k) {
                const int c = byte();
                if (k < 23 && c >= 0) name.push_back(static_cast<char>(c));
            }
            sheetName_ = name.substr(0, name.find('\0'));
        } else if (h.type == kQuattro5Width) {
            if (widthRun < 0) widthRun = h.start;
        } else if (h.type == kQuattro5SheetEnd) {
            if (lastSheetSeen == s) widths_ = widthRun;
            widthRun = -1;
        }
        goTo(h.bodyEnd());
    }
    if (firstColumn >= 0) saved.sheetDataStart = sheetStart_[static_cast<std::size_t>(firstColumn)];
    for (std::size_t c = 0; c < cursors_.size(); ++c) cursors_[c].next = sheetStart_[c];
}

}  // namespace vistrel::wks

VISTREL_FILTER(vistrel::wks::WksFilter)
