// The pieces of a cell section that every spreadsheet filter writes alike: column descriptions with their
// headings, empty cells, value cells and text cells cut into pieces.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::sheet {

// Text cells go in pieces of at most this many characters.
inline constexpr std::size_t kTextPiece = 128;

enum class CellAlign : WORD { Left = 0, Right = 1, Centre = 2, Fill = 3 };

enum CellStyle : WORD { kBold = 0x01, kItalic = 0x02, kUnderline = 0x04, kStrikeout = 0x08 };

enum class DisplayType : WORD {
    General = 0,
    Currency = 1,
    Percent = 2,
    Scientific = 3,
    Fixed = 4,
    DateTime = 5,
    Date = 6,
    Time = 7,
    Boolean = 8,
};

// Display flags, low byte: how numbers are shown.
enum NumberStyle : WORD {
    kNegativeParentheses = 0x01,
    kNegativeRed = 0x02,
    kNegativeRedParentheses = 0x04,
    kThousands = 0x08,
};
// The scale code in bits 4-7 of the display flags: the stored value is 100 times the value to show.
inline constexpr WORD kScaleHundredths = 0x10;

// The usual day 0 pairs of SOSETDATEBASE: counts from 31 December 1899 that include 29 February 1900, and
// counts from 1 January 1904.
inline constexpr DWORD kDateBase1900 = 2415020;
inline constexpr WORD kCountsLeapDay1900 = 0x01;
inline constexpr DWORD kDateBase1904 = 2416481;

// A column's heading in letters: A to Z, then AA to ZZ, AAA and on (26 is AA, 255 is IV).
std::string columnLetters(unsigned column);
// One column's description; a heading longer than the record holds is cut.
ColumnInfo columnInfo(LONG width, std::string_view heading);

// A data cell with no value and no format.
DataCell emptyCell();
void putEmptyCell(const frame::Output& out);

// The value setters leave the format fields as they are.
void setInteger(DataCell& cell, LONG value);
void setUnsigned(DataCell& cell, DWORD value);
void setDouble(DataCell& cell, double value);
void setBoolean(DataCell& cell, bool value);
void setError(DataCell& cell, LONG code);

// A text cell: the first piece of at most firstPiece characters, then pieces of at most kTextPiece.
void putText(const frame::Output& out, const TextCellHeader& header, std::span<const BYTE> text,
             std::size_t firstPiece = kTextPiece);

// An RK number, as the Excel formats compress them into 32 bits: bit 1 set, a signed 30-bit integer; clear,
// the high 30 bits of a double whose low 32 bits are 0. Bit 0 set: the value is a hundredth of that.
struct RkNumber {
    bool isInteger = false;
    LONG integer = 0;
    double real = 0;
    bool hundredths = false;
    // The value meant, hundredths taken into account.
    double value() const;
};
RkNumber decodeRk(DWORD rk);

}  // namespace vistrel::sheet
