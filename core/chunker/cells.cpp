// Cell sections: spreadsheet cells row by row, each a text or data record with an index WORD from offset 4094
// down (0x8000 for an empty cell). A chunk holds whole rows of all columns; the row that does not fit is read
// again into the next chunk. A row too large for an empty chunk has its texts shortened to fit.
#include <algorithm>
#include <cstring>

#include "core/chunker/grid.h"

namespace vistrel::chunker {

void putGridInfo(ChunkerState& s, const void* record, std::size_t size, std::size_t nameOffset);
void installFieldDeclarationSlots(ChunkerState& s);

namespace {

constexpr std::size_t kDataCellBytes = sizeof(DataCellRecord);

WORD columns(ChunkerState& s) {
    return std::max<WORD>(s.info().grid.count, 1);
}

bool firstRowOfChunk(ChunkerState& s) {
    return s.cells.row == s.entry().cells.firstRow;
}

void closeCellChunk(ChunkerState& s) {
    s.stop = true;
    s.clearSlot(Slot::PutDataCell);
    s.clearSlot(Slot::PutTextCell);
    s.clearSlot(Slot::PutMoreText);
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

// The bytes that the cells after the current one in its row need at the least: their index WORDs, and room
// for a data cell while that still leaves half the chunk.
std::size_t restOfRow(ChunkerState& s) {
    const std::size_t after = columns(s) - std::min<std::size_t>(s.cells.column + 1u, columns(s));
    return after * (after * (kDataCellBytes + 2) < kChunkLimit / 2 ? kDataCellBytes + 2 : 2);
}

// Room for `bytes` of a cell; in a row too large for an empty chunk a text is cut to what is left. Answers the
// bytes that may be stored, or -1 after closing the chunk.
long cellRoom(ChunkerState& s, std::size_t bytes, bool cuttable, std::size_t fixed) {
    if (gridRoom(s, s.cells.index, bytes)) return static_cast<long>(bytes);
    if (!firstRowOfChunk(s)) {
        closeCellChunk(s);
        return -1;
    }
    const std::size_t free = gridFree(s, s.cells.index);
    const std::size_t reserve = restOfRow(s) + fixed;
    if (!cuttable || free < reserve) fail(ThrowCode::CorruptFile);
    return static_cast<long>(std::min(bytes, free - reserve + fixed));
}

void cellStored(ChunkerState& s) {
    s.cells.index -= 2;
}

void mapText(ChunkerState& s, BYTE* to, const BYTE* from, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) to[k] = s.ansi ? from[k] : s.map[from[k]];
}

void putDataCell(const DataCell* cell, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
    if (!cell || cell->storage == StorageType::Empty) {
        if (cellRoom(s, 0, false, 0) < 0) return;
        s.put<WORD>(s.cells.index, kEmptyIndex);
        return cellStored(s);
    }
    if (cellRoom(s, kDataCellBytes, false, kDataCellBytes) < 0) return;
    s.put<WORD>(s.cells.index, static_cast<WORD>(s.offset));
    DataCellRecord record;
    std::memcpy(&record.cell, cell, sizeof record.cell);
    s.put(s.offset, record);
    s.offset += kDataCellBytes;
    s.cells.content = true;
    cellStored(s);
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
    if (!more) cellStored(s);
}

void putTextCell(const TextCellHeader* header, WORD count, const BYTE* chars, WORD more, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop) return;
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

void startCellInfo(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.defining()) return;
    freeBlock(s.info().grid.records);
    s.info().grid.count = 0;
}

void putColumnInfo(const ColumnInfo* info, SOUser u, SOUser) {
    putGridInfo(stateOf(u), info, sizeof(ColumnInfo), offsetof(ColumnInfo, name));
}

}  // namespace

void installGridDeclarationSlots(ChunkerState& s, SectionType type) {
    if (type == SectionType::Fields) return installFieldDeclarationSlots(s);
    s.setSlot(Slot::StartCellInfo, slotRoutine<Slot::StartCellInfo>(&startCellInfo));
    s.setSlot(Slot::PutColumnInfo, slotRoutine<Slot::PutColumnInfo>(&putColumnInfo));
    s.clearSlot(Slot::EndCellInfo);
}

void freeGridSection(Section& section) {
    freeBlock(section.info.grid.records);
}

void beginCells(ChunkerState& s) {
    s.cells = CellWriting{};
    s.setSlot(Slot::PutDataCell, slotRoutine<Slot::PutDataCell>(&putDataCell));
    s.setSlot(Slot::PutTextCell, slotRoutine<Slot::PutTextCell>(&putTextCell));
    s.setSlot(Slot::PutMoreText, slotRoutine<Slot::PutMoreText>(&putMoreText));
    s.clearSlot(Slot::StartCellInfo);
    s.clearSlot(Slot::PutColumnInfo);
    s.clearSlot(Slot::EndCellInfo);
    ChunkEntry& e = s.entry();
    if (s.newData && s.defining() && s.chunk == 0) {
        e.flagsA |= kChunkFirstOfSection;
        e.cells = CellChunkFields{};
        e.cells.lastColumn = static_cast<WORD>(columns(s) - 1);
    }
    s.cells.row = e.cells.firstRow;
    s.cells.column = e.cells.firstColumn;
    s.cells.rowStart.assign(s.staging.size(), 0);
    if (s.newData) {
        s.takePosition();
        s.cells.rowStart = s.staging;
    }
}

WORD cellBreak(ChunkerState& s, WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::Cell: {
            ++s.cells.column;
            s.cells.textOpen = false;
            const ChunkEntry& e = s.entry();
            if (s.cells.column <= e.cells.lastColumn) return 0;
            if (!s.newData) {
                const bool last = s.cells.row >= e.cells.lastRow;
                s.cells.column = e.cells.firstColumn;
                if (s.cells.row == 0xFFFF) fail(ThrowCode::CorruptFile);
                ++s.cells.row;
                if (last) s.stop = true;
                return last ? 1 : 0;
            }
            if (s.cells.content) {
                s.entry().cells.lastRow = s.cells.row;
                s.clearNoData();
                s.cells.content = false;
            }
            if (s.cells.row == 0xFFFF) fail(ThrowCode::CorruptFile);  // rows are counted in a WORD
            ++s.cells.row;
            s.cells.column = 0;
            s.takePosition();
            s.cells.rowStart = s.staging;
            return 0;
        }
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            if (s.newData) {
                if (s.cells.content) {
                    s.entry().cells.lastRow = s.cells.row;
                    s.clearNoData();
                }
                s.markComplete(s.entry());
            }
            s.endSection(type == static_cast<WORD>(BreakType::EndOfFile));
            return 1;
        default:
            return 0;
    }
}

}  // namespace vistrel::chunker
