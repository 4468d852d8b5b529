// Tables and pictures in text sections. Table text stays in the chunk stream (cells end with break 20, rows
// with break 19); row formats go to the section's row store through its table index, pictures to its graphic
// table, and the stream holds only their numbers. A chunk made again writes the same table and picture
// numbers without storing formats or pictures a second time.
#include <algorithm>
#include <cstring>

#include "core/chunker/text.h"

namespace vistrel::chunker {
namespace {

constexpr WORD kTableIndexGrowth = 20;
constexpr DWORD kRowStoreStart = 1024;
constexpr DWORD kGraphicGrowth = 10;

TableRowRecord* rowRecord(ChunkerState& s, DWORD offset) {
    return reinterpret_cast<TableRowRecord*>(blockData(s.info().text.rowStore) + offset);
}

void ensureTableStores(ChunkerState& s) {
    Section& section = s.section();
    TextSectionFields& t = section.info.text;
    if (!t.rowStore) {
        growBlock(t.rowStore, kRowStoreStart);
        section.rowStoreAllocated = kRowStoreStart;
        section.rowStoreUsed = 0;
    }
    if (section.tablesBegun >= section.tableCapacity) {
        if (section.tableCapacity > 0xFFFF - kTableIndexGrowth) fail(ThrowCode::OutOfMemory);
        section.tableCapacity = static_cast<WORD>(section.tableCapacity + kTableIndexGrowth);
        growBlock(t.tableIndex, section.tableCapacity * sizeof(TableIndexEntry));
    }
}

void skippedItem(SOUser u, SOUser) {
    skipped(stateOf(u), false);
}
void skippedGraphic(const GraphicObject* object, SOUser u, SOUser) {
    if (object) skipped(stateOf(u), false);
}

void tableBegun(ChunkerState& s) {
    s.table.row = s.table.cell = 0;
    s.table.rowFormatGiven = false;
    s.table.inTable = true;
    beginParagraph(s);
    installTableSlots(s);
}

}  // namespace

namespace routines {

void beginTable(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.table.inTable || !textRoom(s, 6)) return;
    Section& section = s.section();
    ensureTableStores(s);
    const DWORD number = section.tablesBegun;
    putCountedToken(s, Token::TableBegin, &number, sizeof number, false);
    if (s.stop) return;
    reinterpret_cast<TableIndexEntry*>(blockData(section.info.text.tableIndex))[number] =
        TableIndexEntry{section.rowStoreUsed, {0, 0}};
    ++section.tablesBegun;
    s.table.table = number;
    s.table.haveRowRecord = false;
    tableBegun(s);
}

void beginTableAgain(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.table.inTable || !textRoom(s, 6)) return;
    const DWORD number = s.table.table;
    putCountedToken(s, Token::TableBegin, &number, sizeof number, false);
    if (!s.stop) tableBegun(s);
}

void endTable(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.table.inTable || !textRoom(s, 2)) return;
    putCountedToken(s, Token::TableEnd, nullptr, 0, false);
    if (s.stop) return;
    ++s.info().text.tablesEnded;
    if (s.table.haveRowRecord) rowRecord(s, s.table.rowRecord)->lastRow = kLastRowOfTable;
    s.table.inTable = false;
    installTableSlots(s);
}

void endTableAgain(SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!s.table.inTable || !textRoom(s, 2)) return;
    putCountedToken(s, Token::TableEnd, nullptr, 0, false);
    if (s.stop) return;
    ++s.table.table;
    s.table.inTable = false;
    installTableSlots(s);
}

void putTableRowFormat(LONG left, WORD height, WORD kind, WORD gap, WORD align, WORD cells, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (s.stop || !s.newData) return;
    s.table.cellInfo = 0;
    if (s.table.rowFormatGiven) return;
    s.table.rowFormatGiven = true;
    s.table.rowCells = cells;
    Section& section = s.section();
    const DWORD size = DWORD{cells} * sizeof(TableCellInfo) + sizeof(TableRowRecord);
    if (size > 0xFFFF) fail(ThrowCode::CorruptFile);  // the record's distance is a WORD
    if (section.rowStoreUsed + size > section.rowStoreAllocated) {
        section.rowStoreAllocated += std::max<DWORD>(size, kRowStoreStart);
        growBlock(section.info.text.rowStore, section.rowStoreAllocated);
    }
    if (s.table.haveRowRecord && s.table.rowRecord + sizeof(TableRowRecord) <= section.rowStoreUsed)
        rowRecord(s, s.table.rowRecord)->moreFollows = kAnotherRowFollows;
    s.table.rowRecord = section.rowStoreUsed;
    s.table.haveRowRecord = true;
    section.rowStoreUsed += size;
    *rowRecord(s, s.table.rowRecord) =
        TableRowRecord{left, height, kind, gap, align, 0, 0, 0, 0, static_cast<WORD>(size), cells};
    std::memset(reinterpret_cast<BYTE*>(rowRecord(s, s.table.rowRecord)) + sizeof(TableRowRecord), 0,
                size - sizeof(TableRowRecord));
}

void putTableCellInfo(const TableCellInfo* cell, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!cell || s.stop || !s.newData || !s.table.haveRowRecord) return;
    if (s.table.cellInfo >= s.table.rowCells) return;  // the row has room for its cell count only
    BYTE* at = reinterpret_cast<BYTE*>(rowRecord(s, s.table.rowRecord)) + sizeof(TableRowRecord) +
               std::size_t{s.table.cellInfo} * sizeof(TableCellInfo);
    std::memcpy(at, cell, sizeof *cell);
    ++s.table.cellInfo;
}

void putGraphicObject(const GraphicObject* object, SOUser u, SOUser) {
    ChunkerState& s = stateOf(u);
    if (!object || !textRoom(s, 6)) return;
    Section& section = s.section();
    if (s.newData) {
        TextSectionFields& t = section.info.text;
        if (s.graphics >= section.graphicCapacity) {
            section.graphicCapacity = s.graphics + kGraphicGrowth;
            growBlock(t.graphics, std::size_t{section.graphicCapacity} * sizeof(GraphicObject));
        }
        auto* slot = reinterpret_cast<GraphicObject*>(blockData(t.graphics)) + s.graphics;
        std::memset(static_cast<void*>(slot), 0, sizeof *slot);
        std::memcpy(static_cast<void*>(slot), object, std::min<std::size_t>(object->size, sizeof *slot));
        t.graphicCount = s.graphics + 1;
    }
    const DWORD number = s.graphics++;
    putCountedToken(s, Token::Graphic, &number, sizeof number, false);
}

}  // namespace routines

// The table slots of storing text: a table is begun, or ended and its rows described; a chunk made again
// writes the numbers it first wrote and stores no formats.
void installTableSlots(ChunkerState& s) {
    using namespace routines;
    if (s.textMode != TextMode::Normal) return clearTableSlots(s);
    const bool inTable = s.table.inTable;
    const bool fresh = s.newData;
    s.setSlot(Slot::BeginTable, inTable ? nullptr
                                : fresh ? slotRoutine<Slot::BeginTable>(&beginTable)
                                        : slotRoutine<Slot::BeginTable>(&beginTableAgain));
    s.setSlot(Slot::EndTable, !inTable ? nullptr
                              : fresh  ? slotRoutine<Slot::EndTable>(&endTable)
                                       : slotRoutine<Slot::EndTable>(&endTableAgain));
    s.setSlot(Slot::PutTableRowFormat,
              inTable && fresh ? slotRoutine<Slot::PutTableRowFormat>(&putTableRowFormat) : nullptr);
    s.setSlot(Slot::PutTableCellInfo,
              inTable && fresh ? slotRoutine<Slot::PutTableCellInfo>(&putTableCellInfo) : nullptr);
    s.setSlot(Slot::PutGraphicObject, slotRoutine<Slot::PutGraphicObject>(&putGraphicObject));
}

// Outside storing text the table and picture slots store nothing; while a chunk's start is skipped to they
// still count as items, so that the chunk starts exactly where it first started.
void clearTableSlots(ChunkerState& s) {
    const bool skip = s.textMode == TextMode::Skip;
    s.setSlot(Slot::BeginTable, skip ? slotRoutine<Slot::BeginTable>(&skippedItem) : nullptr);
    s.setSlot(Slot::EndTable, skip ? slotRoutine<Slot::EndTable>(&skippedItem) : nullptr);
    s.clearSlot(Slot::PutTableRowFormat);
    s.clearSlot(Slot::PutTableCellInfo);
    s.setSlot(Slot::PutGraphicObject, skip ? slotRoutine<Slot::PutGraphicObject>(&skippedGraphic) : nullptr);
}

void beginTableChunk(ChunkerState& s) {
    const ChunkEntry& e = s.entry();
    s.table.inTable = e.flagsB & kChunkInTable;
    s.table.table = e.text.table;
    s.table.row = s.table.inTable ? e.text.row : 0;
    s.table.cell = s.table.inTable ? e.text.cell : 0;
    s.table.rowFormatGiven = s.table.inTable && (e.flagsB & kChunkRowFormatBefore);
    if (s.table.inTable && s.table.row == 0) {
        s.out[s.offset] = kTokenLead;
        s.out[s.offset + 1] = static_cast<BYTE>(Token::TableBegin);
        s.put<DWORD>(s.offset + 2, s.table.table);
        s.offset += tokenLength(Token::TableBegin);
    }
}

WORD tableBreak(ChunkerState& s, WORD type) {
    if (!textRoom(s, 3)) return type == static_cast<WORD>(BreakType::TableRow) ? 1 : 0;
    if (type == static_cast<WORD>(BreakType::TableCell)) {
        const BYTE code = 20;
        putCountedToken(s, Token::Break, &code, 1, true);
        if (s.stop) return 0;
        ++s.table.cell;
        beginParagraph(s);
        return 0;
    }
    const BYTE code = 19;
    putCountedToken(s, Token::Break, &code, 1, false);
    if (s.stop) return 1;
    s.table.cell = 0;
    ++s.table.row;
    s.table.rowFormatGiven = false;
    if (s.newData) {
        if (s.table.haveRowRecord) ++rowRecord(s, s.table.rowRecord)->rowsUsing;
        takeTextPosition(s);
        beginParagraph(s);
        return 0;
    }
    beginParagraph(s);
    if (s.chars == s.entry().text.charsAtEnd) {
        endRemadeChunk(s);
        return 1;
    }
    return 0;
}

}  // namespace vistrel::chunker
