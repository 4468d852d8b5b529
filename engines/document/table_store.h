// The row formats of a text section's tables. The chunker keeps them in a row store, one record for each run
// of rows that share a format, chained from the table's entry in the table index. A lookup locks both blocks,
// walks the chain within the store's size and copies the record out, so no row format is read from a block
// after the chunker has grown or freed it.
#pragma once

#include <optional>
#include <vector>

#include "contracts/chunk.h"

namespace vistrel::doc {

struct RowFormat {
    LONG left = 0;  // twips
    WORD height = 0;
    WORD heightKind = 0;
    WORD gap = 0;
    ParaAlign align = ParaAlign::Left;
    bool lastOfTable = false;  // the record is the table's last; with lastRow, this row is the table's last
    bool lastRow = false;
    std::vector<TableCellInfo> cells;
    DWORD coveredTo = 0;  // the first row after the run of rows that share the record

    // Twips from the row's left to the cell's edges, the right one carried over the cells merged after it. A
    // cell beyond the count is 720 wide after the others.
    std::pair<LONG, LONG> edges(std::size_t cell) const;
    WORD widestBorder(bool top) const;
};

// The record the last lookup found, from which a lookup of the same or a later row of that table goes on.
struct RowLookupCache {
    HGLOBAL rowStore{};
    DWORD table = 0;
    DWORD firstRow = 0;
    std::size_t offset = 0;
    bool valid = false;
};

// The row format that covers a row of a table; none when the section keeps no format for it.
std::optional<RowFormat> findRow(HGLOBAL rowStore, HGLOBAL tableIndex, DWORD table, DWORD row,
                                 RowLookupCache* cache = nullptr);

}  // namespace vistrel::doc
