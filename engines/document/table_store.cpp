/*
 * Finds the stored format that covers a table row and works out how far its cells reach and how
 * wide its borders are. The lookup goes from the table's index entry to its first record, then
 * along the chain, adding up the rows each record serves until the wanted row falls inside one. A
 * caller that passes a cache lets the next lookup start at the record found instead of at the
 * table's first.
 */
#include "engines/document/table_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/kernel/memory.h"

namespace vistrel::doc {

// With widths 1000, 500 and 700 and cell 1 merged with the next, edges(1) starts at 1000 and runs
// over both cells to 2200. The first cell without the merge bit ends the run.
std::pair<LONG, LONG> RowFormat::edges(std::size_t cell) const {
    // Summed wide: a row of many wide cells passes what 32 bits hold.
    const auto clamped = [](std::int64_t twips) { return static_cast<LONG>(std::min<std::int64_t>(twips, 1 << 30)); };
    std::int64_t from = 0;
    for (std::size_t k = 0; k < cell && k < cells.size(); ++k) from += cells[k].width;
    if (cell >= cells.size()) return {clamped(from), clamped(from + 720)};
    std::int64_t to = from + cells[cell].width;
    for (std::size_t k = cell; k + 1 < cells.size() && (cells[k].merge & kMergedWithNext); ++k)
        to += cells[k + 1].width;
    return {clamped(from), clamped(to)};
}

WORD RowFormat::widestBorder(bool top) const {
    WORD widest = 0;
    for (const auto& c : cells) widest = std::max(widest, top ? c.top.width : c.bottom.width);
    return widest;
}

std::optional<RowFormat> findRow(HGLOBAL rowStore, HGLOBAL tableIndex, DWORD table, DWORD row, RowLookupCache* cache) {
    const GlobalLockGuard<BYTE> store(rowStore);
    const GlobalLockGuard<BYTE> index(tableIndex);
    if (!store || !index) return std::nullopt;
    const std::size_t storeBytes = store.bytes();
    if ((std::size_t{table} + 1) * sizeof(TableIndexEntry) > index.bytes()) return std::nullopt;
    TableIndexEntry entry;
    std::memcpy(&entry, index.get() + std::size_t{table} * sizeof entry, sizeof entry);

    std::size_t at = entry.firstRow;
    DWORD first = 0;
    // Records only ever grow their row counts and are added after the last, so a record once found stays where it
    // was with the same first row.
    if (cache && cache->valid && cache->rowStore == rowStore && cache->table == table && row >= cache->firstRow) {
        // Offset and first row belong together: the walk goes on counting rows from first.
        at = cache->offset;
        first = cache->firstRow;
    }
    // Each record is at least its head long, so the walk ends within the store.
    while (at + sizeof(TableRowRecord) <= storeBytes) {
        TableRowRecord head;
        std::memcpy(&head, store.get() + at, sizeof head);
        const bool last = head.lastRow & kLastRowOfTable;
        const bool covers = row < first + head.rowsUsing;
        const std::size_t next = at + head.distance;
        const bool nextUsable = head.distance >= sizeof(TableRowRecord) && next + sizeof(TableRowRecord) <= storeBytes;
        TableRowRecord nextHead{};
        if (nextUsable) std::memcpy(&nextHead, store.get() + next, sizeof nextHead);
        // When the chain cannot go on, the record reached answers even for a row beyond it, but
        // only a record that really covers the row is cached.
        if (covers || last || !nextUsable || nextHead.rowsUsing == 0 || !(head.moreFollows & kAnotherRowFollows)) {
            if (covers && cache) *cache = RowLookupCache{rowStore, table, first, at, true};
            RowFormat f{head.left, head.height, head.heightKind, head.gap, static_cast<ParaAlign>(head.align), last,
                        false,     {}};
            // If the last record starts at row 5 and serves 3 rows, only row 7 passes among them,
            // as 5 + 3 <= 7 + 1.
            f.lastRow = last && (first + head.rowsUsing <= row + 1);
            f.coveredTo = first + head.rowsUsing;
            const std::size_t cellBytes = std::size_t{head.cells} * sizeof(TableCellInfo);
            // A cell array that would run past the store is not read; the format then comes back
            // without cells.
            if (at + sizeof head + cellBytes <= storeBytes) {
                f.cells.resize(head.cells);
                if (cellBytes) std::memcpy(f.cells.data(), store.get() + at + sizeof head, cellBytes);
            }
            return f;
        }
        first += head.rowsUsing;
        at = next;
    }
    return std::nullopt;
}

}  // namespace vistrel::doc
