// The cell pieces every spreadsheet filter writes.
#include "filters/sheet/common/cells.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vistrel::sheet {

std::string columnLetters(unsigned column) {
    std::string letters;
    // Letters come out last first, in a base 26 that has no zero digit, hence the n - 1 in both
    // places. Column 255 starts at n = 256: 255 % 26 = 21 gives V, then n = 255 / 26 = 9 and 8
    // gives I, so the heading is IV.
    for (unsigned n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
    return letters;
}

ColumnInfo columnInfo(LONG width, std::string_view heading) {
    ColumnInfo info{};
    info.size = sizeof info;
    info.width = static_cast<DWORD>(width);
    // One byte is kept back so that the zeroed record still ends the name with a 0 when the
    // heading is cut.
    const std::size_t n = std::min(heading.size(), sizeof info.name - 1);
    std::memcpy(info.name, heading.data(), n);
    return info;
}

DataCell emptyCell() {
    DataCell cell{};
    cell.size = sizeof cell;
    cell.storage = StorageType::Empty;
    return cell;
}

void putEmptyCell(const frame::Output& out) {
    const DataCell cell = emptyCell();
    out.putDataCell(&cell);
}

namespace {

template <class T>
void setValue(DataCell& cell, StorageType storage, T value) {
    static_assert(sizeof value <= sizeof cell.value);
    cell.storage = storage;
    // A value shorter than the field would otherwise leave bytes of an earlier, longer one behind
    // it.
    std::memset(cell.value, 0, sizeof cell.value);
    std::memcpy(cell.value, &value, sizeof value);
}

}  // namespace

void setInteger(DataCell& cell, LONG value) {
    setValue(cell, StorageType::Integer, value);
}

void setUnsigned(DataCell& cell, DWORD value) {
    setValue(cell, StorageType::Unsigned, value);
}

void setDouble(DataCell& cell, double value) {
    setValue(cell, StorageType::Double, value);
}

// Unlike the other setters this one also changes displayType, since the stored 0 or 1 is an
// ordinary unsigned number without it.
void setBoolean(DataCell& cell, bool value) {
    setValue(cell, StorageType::Unsigned, DWORD{value});
    cell.displayType = static_cast<WORD>(DisplayType::Boolean);
}

void setError(DataCell& cell, LONG code) {
    setValue(cell, StorageType::Error, code);
}

void putText(const frame::Output& out, const TextCellHeader& header, std::span<const BYTE> text,
             std::size_t firstPiece) {
    // Empty text makes piece 0 and still sends one text cell, so the grid position is filled. With
    // the default first piece, 300 bytes go as 128, 128 and 44, and only the last has more false.
    std::size_t piece = std::min(text.size(), std::clamp<std::size_t>(firstPiece, 1, kTextPiece));
    out.putTextCell(header, text.first(piece), piece < text.size());
    for (text = text.subspan(piece); !text.empty(); text = text.subspan(piece)) {
        piece = std::min(text.size(), kTextPiece);
        out.putMoreText(text.first(piece), piece < text.size());
    }
}

double RkNumber::value() const {
    const double v = isInteger ? double(integer) : real;
    return hundredths ? v / 100 : v;
}

RkNumber decodeRk(DWORD rk) {
    RkNumber n;
    n.hundredths = (rk & 0x01) != 0;
    n.isInteger = (rk & 0x02) != 0;
    if (n.isInteger) {
        // For example 0xC0E7 has both low bits set: shifted right by two it is 12345, and value()
        // makes that 123.45.
        n.integer = static_cast<LONG>(rk) >> 2;  // arithmetic: the integer keeps its sign
    } else {
        // The two flag bits are masked out before the rest becomes the upper half of the double:
        // 0x3FF00000 gives 1.0, and 0x3FF00001 gives 0.01 through value().
        n.real = std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFC} << 32);
    }
    return n;
}

}  // namespace vistrel::sheet
