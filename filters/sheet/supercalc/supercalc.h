// SuperCalc 5's cell formats: the two encodings of a format byte, the merge of a cell's format with those of its
// row, column and sheet, and the display fields a merged format gives.
#pragma once

#include <optional>

#include "contracts/stream_output.h"

namespace vistrel::supercalc {

// A format as the filter keeps it. kind: bits 0-3 the display kind, 4-6 the style of a date or time, 7 decimals
// given; layout: bits 0-3 the decimals, 4-5 the text alignment, 6-7 the number alignment. Zero fields are unset.
struct Format {
    BYTE kind = 0;
    BYTE layout = 0;
    bool operator==(const Format&) const = default;
};

enum class Encoding { First, Second };

// A format byte of the file, with the date-style code that the same record gives.
Format convert(BYTE format, Encoding encoding, BYTE dateStyleCode);

// Field by field, the first level that sets it: the cell, its row, its column, the sheet.
Format merge(const Format& cell, const Format& row, const Format& column, const Format& sheet);

// The display fields of a number in the merged format; the alignment from its number alignment.
void applyNumberFormat(DataCell& cell, const Format& f);
WORD numberAlignment(const Format& f);
// Text alignment: right and centre as the format says, else general (left), or fill for a fill label.
WORD textAlignment(const Format& f, bool fill = false);

}  // namespace vistrel::supercalc
