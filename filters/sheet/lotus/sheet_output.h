// Writing a sheet's cells through the stream output: data cells, texts in pieces, empty cells, column
// headings, and the walk's position over the columns a chunk asks for.
#pragma once

#include <cstring>
#include <span>
#include <string>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::lotus {

inline constexpr std::size_t kTextPiece = 128;
inline constexpr WORD kLastColumn = 255;

// A data cell of the storage type with every display field 0.
inline DataCell dataCell(StorageType storage, WORD alignment = 1) {
    DataCell cell{};
    cell.size = sizeof(DataCell);
    cell.storage = storage;
    cell.alignment = alignment;
    return cell;
}
inline DataCell integerCell(LONG value) {
    DataCell cell = dataCell(StorageType::Integer);
    std::memcpy(cell.value, &value, sizeof value);
    return cell;
}
// A value whose bytes stand in the file in the order the storage type keeps (IEEE double, 80-bit real).
inline DataCell realCell(StorageType storage, std::span<const BYTE> bytes) {
    DataCell cell = dataCell(storage);
    std::memcpy(cell.value, bytes.data(), std::min(bytes.size(), sizeof cell.value));
    return cell;
}

void putEmptyCell(const frame::Output& out);
// A text cell in pieces of at most 128 characters.
void putText(const frame::Output& out, const TextCellHeader& header, std::span<const BYTE> text);
inline void putText(const frame::Output& out, WORD alignment, WORD attributes, std::span<const BYTE> text) {
    TextCellHeader header{};
    header.size = sizeof header;
    header.alignment = alignment;
    header.attributes = attributes;
    putText(out, header, text);
}

// Headings of the 1-2-3 family: A to Z, then two letters, the first counting from A at 26 (AA, ..., IV).
std::string columnLetters(unsigned column);
// Headings that go on past ZZ to AAA (bijective base 26).
std::string bijectiveLetters(unsigned column);

void putColumn(const frame::Output& out, DWORD width, const std::string& name);

// The columns a read step writes: what the reader asks for, capped at the family's last column.
struct ColumnRange {
    WORD first = 0;
    WORD last = kLastColumn;
    bool empty() const { return last < first; }
};
ColumnRange wantedColumns(const frame::Output& out, WORD sheetLastColumn);

}  // namespace vistrel::lotus
