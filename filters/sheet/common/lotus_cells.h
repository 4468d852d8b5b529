// What the Lotus family's filters add to the shared cell writers: data cells of a storage type, and the
// columns a read step writes, capped at the family's last column.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"
#include "filters/sheet/common/cells.h"

namespace vistrel::lotus {

using sheet::columnLetters;
using sheet::putEmptyCell;

inline constexpr WORD kLastColumn = 255;

// A data cell of the storage type with every display field 0.
inline DataCell dataCell(StorageType storage, WORD alignment = 1) {
    DataCell cell = sheet::emptyCell();
    cell.storage = storage;
    cell.alignment = alignment;
    return cell;
}
inline DataCell integerCell(LONG value) {
    DataCell cell = dataCell(StorageType::Integer);
    sheet::setInteger(cell, value);
    return cell;
}
// A value whose bytes stand in the file in the order the storage type keeps (IEEE double, 80-bit real).
inline DataCell realCell(StorageType storage, std::span<const BYTE> bytes) {
    DataCell cell = dataCell(storage);
    if (!bytes.empty()) std::memcpy(cell.value, bytes.data(), std::min(bytes.size(), sizeof cell.value));
    return cell;
}

inline void putText(const frame::Output& out, WORD alignment, WORD attributes, std::span<const BYTE> text) {
    TextCellHeader header{};
    header.size = sizeof header;
    header.alignment = alignment;
    header.attributes = attributes;
    sheet::putText(out, header, text);
}

inline void putColumn(const frame::Output& out, LONG width, const std::string& name) {
    const ColumnInfo info = sheet::columnInfo(width, name);
    out.putColumnInfo(info);
}

// The columns a read step writes: what the reader asks for (the sheet's columns when it does not say), each
// end capped at the family's last column.
struct ColumnRange {
    WORD first = 0;
    WORD last = kLastColumn;
    bool empty() const { return last < first; }
};
ColumnRange wantedColumns(const frame::Output& out, WORD sheetLastColumn);

}  // namespace vistrel::lotus
