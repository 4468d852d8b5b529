// Writing cells.
#include "filters/sheet/lotus/sheet_output.h"

#include <algorithm>

namespace vistrel::lotus {

void putEmptyCell(const frame::Output& out) {
    const DataCell cell = dataCell(StorageType::Empty, 0);
    out.putDataCell(&cell);
}

void putText(const frame::Output& out, const TextCellHeader& header, std::span<const BYTE> text) {
    std::span<const BYTE> piece = text.first(std::min(text.size(), kTextPiece));
    text = text.subspan(piece.size());
    out.putTextCell(header, piece, !text.empty());
    while (!text.empty()) {
        piece = text.first(std::min(text.size(), kTextPiece));
        text = text.subspan(piece.size());
        out.putMoreText(piece, !text.empty());
    }
}

std::string columnLetters(unsigned column) {
    if (column < 26) return std::string(1, static_cast<char>('A' + column));
    return {static_cast<char>(column / 26 + 64), static_cast<char>(column % 26 + 65)};
}

std::string bijectiveLetters(unsigned column) {
    std::string name;
    for (unsigned n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

void putColumn(const frame::Output& out, DWORD width, const std::string& name) {
    ColumnInfo info{};
    info.size = sizeof info;
    info.width = width;
    std::strncpy(info.name, name.c_str(), sizeof info.name - 1);
    out.putColumnInfo(info);
}

ColumnRange wantedColumns(const frame::Output& out, WORD sheetLastColumn) {
    ColumnRange range{0, sheetLastColumn};
    WORD first = 0, last = 0;
    if (out.columnRange(first, last)) range = {first, last};
    range.first = std::min(range.first, kLastColumn);
    range.last = std::min(range.last, kLastColumn);
    return range;
}

}  // namespace vistrel::lotus
