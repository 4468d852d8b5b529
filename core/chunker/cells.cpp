// Cell sections: spreadsheet cells row by row, each a text or data record with an index WORD from offset 4094
// down (0x8000 for an empty cell). A sheet of up to 24 columns is stored as it is read, a chunk holding whole
// rows; the row that does not fit is read again into the next chunk. A wider sheet is cut into column groups
// of 24 with chunks of their own: while it is read ahead every group's chunks are only measured, the step
// ends every 10 rows, and a chunk is made when an engine asks for it, from the position at the start of its
// first row, the filter giving the columns that SOGETINFO names. A row too large for an empty chunk has its
// texts shortened so that it fits, the same way whether the chunk is stored, measured or made again. A filter
// may add columns at a row start; the chunks from that row on are laid out with them.
//
// At the end of a sheet a last row given only in part is completed with empty cells, so that the index covers
// the chunk's whole rectangle; when that fills the chunk the row is read again into the next one. A last chunk
// that holds no cell with content is dropped, and the section is marked so that the read step does not keep
// its buffer.
#include <algorithm>
#include <cstring>

#include "core/chunker/grid.h"
#include "core/chunker/text.h"

namespace vistrel::chunker {

void putGridInfo(ChunkerState& s, const void* record, std::size_t size, std::size_t nameOffset);
void appendGridInfo(ChunkerState& s, const void* record, std::size_t size, std::size_t nameOffset);
void installFieldDeclarationSlots(ChunkerState& s);

namespace routines {

constexpr std::size_t kDataCellBytes = sizeof(DataCellRecord);
constexpr WORD kGroupColumns = 24;
constexpr WORD kRowsPerStep = 10;

WORD columns(ChunkerState& s) {
    return std::max<WORD>(s.info().grid.count, 1);
}

// Groups of 24 columns; when the last would be narrow (1 to 11 columns) the last two share their columns.
std::vector<ColumnGroup> divideColumns(WORD count) {
    std::vector<ColumnGroup> groups;
    const WORD n = static_cast<WORD>((count + kGroupColumns - 1) / kGroupColumns);
    for (WORD g = 0; g < n; ++g) {
        ColumnGroup group;
        group.first = static_cast<WORD>(g * kGroupColumns);
        group.last = static_cast<WORD>(std::min<int>(count, (g + 1) * kGroupColumns) - 1);
        groups.push_back(group);
    }
    const WORD rest = count % kGroupColumns;
    if (n > 1 && rest >= 1 && rest <= 11) {
        ColumnGroup& before = groups[n - 2];
        const WORD shared = static_cast<WORD>(kGroupColumns + rest);
        before.last = static_cast<WORD>(before.first + shared / 2);
        groups[n - 1].first = static_cast<WORD>(before.last + 1);
    }
    return groups;
}

bool measured(ChunkerState& s) {
    return s.newData && s.section().groups.size() > 1;
}

// The groups lie in column order, so a binary search finds a cell's group: every cell of a wide sheet asks.
ColumnGroup& groupOf(ChunkerState& s, WORD column) {
    auto& groups = s.section().groups;
    const auto found =
        std::partition_point(groups.begin(), groups.end(), [column](const ColumnGroup& g) { return g.last < column; });
    return found == groups.end() ? groups.back() : *found;
}

// The least that the cells after the current one in the chunk's row need: their index WORDs, and room for a
// data cell each while that leaves half the chunk.
std::size_t restOfRow(WORD column, WORD lastColumn) {
    const std::size_t after = lastColumn > column ? std::size_t{lastColumn} - column : 0;
    return after * (after * (kDataCellBytes + 2) < kChunkLimit / 2 ? kDataCellBytes + 2 : 2);
}

// How much of a cell of `bytes` (of which `fixed` cannot be cut) goes into a chunk with `free` bytes left,
// in its first row; throws 2 when even the fixed part and the rest of the row cannot fit.
std::size_t cutToFit(std::size_t bytes, std::size_t fixed, std::size_t free, std::size_t rest, bool cuttable) {
    if (!cuttable || free < rest + fixed) fail(ThrowCode::CorruptFile);
    return std::min(bytes, free - rest);
}

// --- Storing ---------------------------------------------------------------------------------------------

bool inChunkRange(ChunkerState& s) {
    const ChunkEntry& e = s.entry();
    return s.cells.column >= e.cells.firstColumn && s.cells.column <= e.cells.lastColumn;
}

// The step stores nothing more: the filter's cells and breaks from here on end it.
void stopCells(ChunkerState& s) {
    s.stop = true;
    s.clearSlot(Slot::PutDataCell);
    s.clearSlot(Slot::PutTextCell);
    s.clearSlot(Slot::PutMoreText);
}

void closeCellChunk(ChunkerState& s) {
    stopCells(s);
    if (!s.newData) return;
    s.markComplete(s.entry());
    const WORD next = s.newEntry();
    ChunkEntry& n = s.entry(next);
    n.cells.firstRow = n.cells.lastRow = s.cells.row;
    n.cells.firstColumn = 0;
    n.cells.lastColumn = static_cast<WORD>(columns(s) - 1);
    std::memcpy(s.staging.data(), s.cells.rowStart.data(), s.staging.size());
    n.position = s.storePosition();
}

// Room for `bytes` of a stored cell; answers the bytes that may be stored, or -1 after closing the chunk.
long cellRoom(ChunkerState& s, std::size_t bytes, bool cuttable, std::size_t fixed) {
    if (gridRoom(s, s.cells.index, bytes)) return static_cast<long>(bytes);
    if (s.cells.row != s.entry().cells.firstRow) {
        closeCellChunk(s);
        return -1;
    }
    const std::size_t rest = restOfRow(s.cells.column, s.entry().cells.lastColumn);
    return static_cast<long>(cutToFit(bytes, fixed, gridFree(s, s.cells.index), rest, cuttable));
}

// Whether a cell given while a chunk is made again belongs to it. A filter that did not ask for the chunk's
// columns gives them all, from column 0.
bool storesThisCell(ChunkerState& s) {
    if (s.stop) return false;
    if (s.newData) return true;
    if (!s.cells.rangeAsked && !s.cells.allColumns) {
        s.cells.allColumns = true;
        s.cells.column = 0;
    }
    return inChunkRange(s);
}

void mapText(ChunkerState& s, BYTE* to, const BYTE* from, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) to[k] = s.ansi ? from[k] : s.map[from[k]];
}

void putDataCell(const DataCell* cell, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!storesThisCell(s)) return;
    if (!cell || cell->storage == StorageType::Empty) {
        if (cellRoom(s, 0, false, 0) < 0) return;
        s.put<WORD>(s.cells.index, kEmptyIndex);
        s.cells.index -= 2;
        return;
    }
    if (cellRoom(s, kDataCellBytes, false, kDataCellBytes) < 0) return;
    s.put<WORD>(s.cells.index, static_cast<WORD>(s.offset));
    DataCellRecord record;
    std::memcpy(&record.cell, cell, sizeof record.cell);
    s.put(s.offset, record);
    s.offset += kDataCellBytes;
    s.cells.content = true;
    s.cells.index -= 2;
}

void appendText(ChunkerState& s, const BYTE* chars, WORD count, bool more) {
    const long room = cellRoom(s, count, true, 0);
    if (room < 0) return;
    const std::size_t n = chars ? static_cast<std::size_t>(room) : 0;
    mapText(s, s.out + s.offset, chars, n);
    s.offset += n;
    TextCellRecord head;
    std::memcpy(&head, s.out + s.cells.openRecord, sizeof head);
    head.count = static_cast<WORD>(head.count + n);
    s.put(s.cells.openRecord, head);
    s.cells.textOpen = more;
    if (!more) s.cells.index -= 2;
}

void putTextCell(const TextCellHeader* header, WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!storesThisCell(s)) return;
    if (cellRoom(s, sizeof(TextCellRecord) + count, true, sizeof(TextCellRecord)) < 0) return;
    s.put<WORD>(s.cells.index, static_cast<WORD>(s.offset));
    TextCellRecord head;
    if (header) std::memcpy(&head.header, header, sizeof head.header);
    head.count = 0;
    s.cells.openRecord = s.offset;
    s.put(s.offset, head);
    s.offset += sizeof head;
    s.cells.content = true;
    appendText(s, chars, chars ? count : 0, more);
}

void putMoreText(WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop || !s.cells.textOpen) return;
    appendText(s, chars, chars ? count : 0, more);
}

// --- Measuring ---------------------------------------------------------------------------------------------

WORD groupChunk(ChunkerState& s, ColumnGroup& g) {
    const WORD k = s.newEntry();
    ChunkEntry& e = s.entry(k);
    e.cells.firstRow = e.cells.lastRow = s.cells.row;
    e.cells.firstColumn = g.first;
    e.cells.lastColumn = g.last;
    std::memcpy(s.staging.data(), s.cells.rowStart.data(), s.staging.size());
    e.position = s.storePosition();
    g.chunk = k;
    g.chunkFirstRow = s.cells.row;
    return k;
}

// The group's chunk is full: the next begins with the row's cells so far. Its entry is made at the first row
// end that finds content in the group, so that no chunk of only empty cells is left at the end of the sheet.
void closeGroupChunk(ChunkerState& s, ColumnGroup& g) {
    if (g.chunk >= 0) s.markComplete(s.entry(static_cast<WORD>(g.chunk)));
    g.chunk = -1;
    g.chunkFirstRow = s.cells.row;
    g.offset = g.rowBytes;
    g.index = kChunkLimit - 2 * std::size_t{g.rowCells};
}

// Measures `bytes` of the current cell; answers the bytes it may take.
std::size_t measure(ChunkerState& s, std::size_t bytes, bool cuttable, std::size_t fixed) {
    ColumnGroup& g = groupOf(s, s.cells.column);
    const auto fits = [&](std::size_t n) { return indexFits(g.index) && g.offset + n <= g.index; };
    if (!fits(bytes) && g.chunkFirstRow != s.cells.row) closeGroupChunk(s, g);
    if (!fits(bytes)) {
        const std::size_t free = indexFits(g.index) && g.index > g.offset ? g.index - g.offset : 0;
        bytes = cutToFit(bytes, fixed, free, restOfRow(s.cells.column, g.last), cuttable);
    }
    g.offset += bytes;
    g.rowBytes += bytes;
    return bytes;
}

void cellMeasured(ChunkerState& s, bool content) {
    ColumnGroup& g = groupOf(s, s.cells.column);
    g.index -= 2;
    ++g.rowCells;
    g.content = g.content || content;
}

void putDataCellNot(const DataCell* cell, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
    const bool empty = !cell || cell->storage == StorageType::Empty;
    measure(s, empty ? 0 : kDataCellBytes, false, empty ? 0 : kDataCellBytes);
    cellMeasured(s, !empty);
}

void putTextCellNot(const TextCellHeader*, WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
    measure(s, sizeof(TextCellRecord), false, sizeof(TextCellRecord));
    measure(s, chars ? count : 0, true, 0);
    s.cells.textOpen = more;
    if (!more) cellMeasured(s, true);
}

void putMoreTextNot(WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop || !s.cells.textOpen) return;
    measure(s, chars ? count : 0, true, 0);
    s.cells.textOpen = more;
    if (!more) cellMeasured(s, true);
}

// The new data has gone past another row, which an engine reading to the end counts as progress even when the
// row was empty and no chunk grew.
void notePassedRow(ChunkerState& s) {
    if (!s.newData) return;
    WORD& passed = s.info().grid.rowsPassed;
    passed = std::max(passed, s.cells.row);
}

// A row of a wide sheet is complete: every group with content has a chunk that now reaches this row.
WORD measuredRowEnd(ChunkerState& s) {
    for (ColumnGroup& g : s.section().groups) {
        if (g.content) {
            if (g.chunk < 0) groupChunk(s, g);
            s.entry(static_cast<WORD>(g.chunk)).cells.lastRow = s.cells.row;
            s.clearNoData();
        } else if (g.chunk < 0) {
            g.offset = 0;
            g.index = kChunkLimit;
            g.chunkFirstRow = static_cast<WORD>(s.cells.row + 1);
        }
        g.content = false;
        g.rowBytes = 0;
        g.rowCells = 0;
    }
    if (s.cells.row == 0xFFFF) fail(ThrowCode::CorruptFile);  // rows are counted in a WORD
    ++s.cells.row;
    notePassedRow(s);
    s.cells.column = 0;
    s.takePosition();
    s.cells.rowStart = s.staging;
    if (++s.cells.rowsThisStep < kRowsPerStep) return 0;
    s.stop = true;  // the host gets its turn every ten rows
    return 1;
}

// --- Declaration -----------------------------------------------------------------------------------------

void startCellInfo(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.defining()) return;
    freeBlock(s.info().grid.records);
    s.info().grid.count = 0;
}

void putColumnInfo(const ColumnInfo* info, SOUser u, SOUser) {
    putGridInfo(stateOf(u), info, sizeof(ColumnInfo), offsetof(ColumnInfo, name));
}

void startGrownColumns(SOUser u, SOUser);
void putGrownColumn(const ColumnInfo* info, SOUser u, SOUser);
void endGrownColumns(SOUser u, SOUser);

void setCellSlots(ChunkerState& s, bool measuring) {
    if (s.newData) {
        s.setSlot(Slot::StartCellInfo, slotRoutine<Slot::StartCellInfo>(&startGrownColumns));
        s.setSlot(Slot::PutColumnInfo, slotRoutine<Slot::PutColumnInfo>(&putGrownColumn));
        s.setSlot(Slot::EndCellInfo, slotRoutine<Slot::EndCellInfo>(&endGrownColumns));
    } else {
        s.clearSlot(Slot::StartCellInfo);
        s.clearSlot(Slot::PutColumnInfo);
        s.clearSlot(Slot::EndCellInfo);
    }
    if (measuring) {
        s.setSlot(Slot::PutDataCell, slotRoutine<Slot::PutDataCell>(&putDataCellNot));
        s.setSlot(Slot::PutTextCell, slotRoutine<Slot::PutTextCell>(&putTextCellNot));
        s.setSlot(Slot::PutMoreText, slotRoutine<Slot::PutMoreText>(&putMoreTextNot));
    } else {
        s.setSlot(Slot::PutDataCell, slotRoutine<Slot::PutDataCell>(&putDataCell));
        s.setSlot(Slot::PutTextCell, slotRoutine<Slot::PutTextCell>(&putTextCell));
        s.setSlot(Slot::PutMoreText, slotRoutine<Slot::PutMoreText>(&putMoreText));
    }
}

// --- Columns that grow -------------------------------------------------------------------------------------
//
// While new data is read, a filter may declare its columns again, all of them, at a row start before the row's
// first cell, when that row reaches past the columns declared; the section takes the columns past those it has.
// Every chunk keeps the rectangle it was made with: the chunk in progress ends before the row (or, holding no
// row yet, takes the new columns itself), and the chunks after it are laid out with the new columns. A chunk
// made again is given its own columns, so a declaration is passed over then.

// The column groups for the section's columns, whose chunks begin at the current row.
std::vector<ColumnGroup> groupsFromHere(ChunkerState& s) {
    std::vector<ColumnGroup> groups = divideColumns(columns(s));
    for (ColumnGroup& g : groups) g.chunkFirstRow = s.cells.row;
    return groups;
}

// A wide sheet grows: the chunks of the groups close before this row. The one chunk that may hold no row yet,
// the first group's at the section's start, belongs to the new first group.
void regroupColumns(ChunkerState& s) {
    std::vector<ColumnGroup> groups = groupsFromHere(s);
    for (const ColumnGroup& g : s.section().groups) {
        if (g.chunk < 0) continue;
        ChunkEntry& e = s.entry(static_cast<WORD>(g.chunk));
        if (g.chunkFirstRow == s.cells.row) {
            e.cells.lastColumn = groups[0].last;
            groups[0].chunk = g.chunk;
        } else {
            s.markComplete(e);
        }
    }
    s.section().groups = std::move(groups);
}

// A sheet of one group grows past it: from this row on its chunks are measured in column groups. A chunk that
// holds rows ends the step, which is stored as it is; the next step goes on measuring from this row.
void beginGroups(ChunkerState& s, bool rowsHeld) {
    s.section().groups = groupsFromHere(s);
    if (rowsHeld) {
        s.markComplete(s.entry());
        stopCells(s);
        return;
    }
    ColumnGroup& first = s.section().groups[0];
    s.entry().cells.lastColumn = first.last;
    first.chunk = s.chunk;
    s.chunkStored = false;
    s.haveWriteChunk = false;
    setCellSlots(s, true);
}

void layOutGrownColumns(ChunkerState& s) {
    if (measured(s)) return regroupColumns(s);
    const bool rowsHeld = s.cells.row != s.entry().cells.firstRow;
    if (columns(s) > kGroupColumns) return beginGroups(s, rowsHeld);
    s.section().groups = divideColumns(columns(s));
    if (rowsHeld) return closeCellChunk(s);  // the next chunk begins at this row, with the new columns
    s.entry().cells.lastColumn = static_cast<WORD>(columns(s) - 1);
}

void startGrownColumns(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    CellWriting& c = s.cells;
    c.declaring = s.newData && s.info().type == SectionType::Cells && !s.stop && c.column == 0 && !c.textOpen;
    c.declared = 0;
    c.countBefore = s.info().grid.count;
}

void putGrownColumn(const ColumnInfo* info, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.cells.declaring || !info) return;
    if (s.cells.declared++ < s.cells.countBefore) return;
    appendGridInfo(s, info, sizeof(ColumnInfo), offsetof(ColumnInfo, name));
}

void endGrownColumns(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.cells.declaring) return;
    s.cells.declaring = false;
    if (s.info().grid.count > std::max<WORD>(s.cells.countBefore, 1)) layOutGrownColumns(s);
}

}  // namespace routines

using namespace routines;

void installGridDeclarationSlots(ChunkerState& s, SectionType type) {
    if (type == SectionType::Fields) return installFieldDeclarationSlots(s);
    s.setSlot(Slot::StartCellInfo, slotRoutine<Slot::StartCellInfo>(&startCellInfo));
    s.setSlot(Slot::PutColumnInfo, slotRoutine<Slot::PutColumnInfo>(&putColumnInfo));
    s.clearSlot(Slot::EndCellInfo);
}

void freeGridSection(Section& section) {
    freeBlock(section.info.grid.records);
    section.groups.clear();
}

void beginCells(ChunkerState& s) {
    s.cells = CellWriting{};
    ChunkEntry& e = s.entry();
    Section& section = s.section();
    if (s.newData && s.defining() && s.chunk == 0) {
        section.groups = divideColumns(columns(s));
        e.flagsA |= kChunkFirstOfSection;
        e.cells = CellChunkFields{};
        e.cells.lastColumn = section.groups.size() > 1 ? section.groups[0].last : static_cast<WORD>(columns(s) - 1);
        if (section.groups.size() > 1) section.groups[0].chunk = 0;
    }
    s.cells.row = e.cells.firstRow;
    s.cells.column = e.cells.firstColumn;
    s.cells.rowStart.assign(s.staging.size(), 0);
    if (s.newData) {
        s.takePosition();
        s.cells.rowStart = s.staging;
    }
    const bool measuring = measured(s);
    if (measuring) s.chunkStored = false;
    setCellSlots(s, measuring);
}

bool resumeMeasuredCells(ChunkerState& s) {
    if (s.info().type != SectionType::Cells || s.defining() || !measured(s)) return false;
    s.stop = false;
    s.chunkStored = false;
    s.cells.rowsThisStep = 0;
    s.restoreGiven(s.cells.rowStart);
    setCellSlots(s, true);
    s.setSlot(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&routines::putBreak));
    return true;
}

namespace routines {

// A text cell whose filter announced more text and then ended the cell is complete as it stands.
void endOpenText(ChunkerState& s) {
    if (!s.cells.textOpen) return;
    s.cells.textOpen = false;
    if (measured(s)) {
        cellMeasured(s, true);
    } else {
        s.cells.index -= 2;
    }
}

// Gives the rest of an unfinished last row as empty cells, each with its cell end, until the row or the chunk
// made again ends. False when the chunk being stored filled on the way: the next step reads the row again.
bool completeLastRow(ChunkerState& s) {
    if (s.cells.textOpen) cellBreak(s, static_cast<WORD>(BreakType::Cell));
    const WORD first = s.newData || s.cells.allColumns ? 0 : s.entry().cells.firstColumn;
    const WORD row = s.cells.row;
    const SOUser self = reinterpret_cast<SOUser>(&s);
    const bool measuring = measured(s);
    while (!s.stop && s.cells.column != first && s.cells.row == row) {
        if (measuring) {
            putDataCellNot(nullptr, self, 0);
        } else {
            putDataCell(nullptr, self, 0);
        }
        if (!s.stop) cellBreak(s, static_cast<WORD>(BreakType::Cell));
    }
    return !(s.stop && s.newData && !measuring);
}

// The read step's chunk of a sheet of one group holds no cell with content: it is not kept. Entry 0 stays, as
// every section has one.
void dropLastChunk(ChunkerState& s) {
    SectionInfo& i = s.info();
    i.flags |= kSectionTakenUpAgain;
    if (i.lastChunk == 0) return;
    s.entry(i.lastChunk) = ChunkEntry{};
    --i.lastChunk;
}

void endNewCells(ChunkerState& s) {
    if (measured(s)) {
        for (ColumnGroup& g : s.section().groups) {
            if (g.content && g.chunk < 0) groupChunk(s, g);
            if (g.content) s.entry(static_cast<WORD>(g.chunk)).cells.lastRow = s.cells.row;
            if (g.content) s.clearNoData();
        }
    } else if (s.cells.content) {
        s.entry().cells.lastRow = s.cells.row;
        s.clearNoData();
    } else if (!s.cells.rowsKept && s.chunk == s.info().lastChunk) {
        dropLastChunk(s);
    }
    for (WORD k = 0; k <= s.info().lastChunk; ++k) s.markComplete(s.entry(k));
}

// The end of the sheet's data (break 2) or of the section (break 3).
WORD endCellSection(ChunkerState& s, bool endOfData) {
    if (!completeLastRow(s)) return 1;
    if (s.newData) endNewCells(s);
    s.endSection(endOfData);
    return 1;
}

}  // namespace routines

WORD cellBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::Cell: {
            endOpenText(s);
            ++s.cells.column;
            if (measured(s)) return s.cells.column < columns(s) ? 0 : measuredRowEnd(s);
            // Every cell comes here: the chunk entry is looked up only where a chunk made again needs its edges.
            const bool everyColumn = s.cells.allColumns || s.newData;
            const WORD rowEnd = everyColumn ? static_cast<WORD>(columns(s) - 1) : s.entry().cells.lastColumn;
            if (s.cells.column <= rowEnd) return 0;
            if (!s.newData) {
                const ChunkEntry& e = s.entry();
                const bool last = s.cells.row >= e.cells.lastRow;
                s.cells.column = s.cells.allColumns ? 0 : e.cells.firstColumn;
                if (s.cells.row == 0xFFFF) fail(ThrowCode::CorruptFile);
                ++s.cells.row;
                if (last) s.stop = true;
                return last ? 1 : 0;
            }
            if (s.cells.content) {
                s.entry().cells.lastRow = s.cells.row;
                s.clearNoData();
                s.cells.content = false;
                s.cells.rowsKept = true;
            }
            if (s.cells.row == 0xFFFF) fail(ThrowCode::CorruptFile);  // rows are counted in a WORD
            ++s.cells.row;
            notePassedRow(s);
            s.cells.column = 0;
            s.takePosition();
            s.cells.rowStart = s.staging;
            return 0;
        }
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            return endCellSection(s, type == static_cast<WORD>(BreakType::EndOfFile));
        default:
            return 0;
    }
}

}  // namespace vistrel::chunker
