// The text that the grid shows, prints and copies for a data cell of a spreadsheet or a field value of a
// database: numbers in general, currency, percent, scientific and fixed display, booleans, dates and times.
// Text cells never come here. Every input gives a text; nothing is written back into the chunk.
#pragma once

#include <span>
#include <string>

#include "contracts/stream_output.h"
#include "engines/grid/values/value_format.h"
#include "platform/kernel/types.h"

namespace vistrel::grid {

// The scale codes of the display flags (bits 4-7): the factor a stored integer is multiplied by, and the
// decimal places that show a scaled integer exactly.
struct ScaleCode {
    double factor;  // 1.0 for codes without a factor
    BYTE digits;
    bool scaled;
};
ScaleCode scaleCode(WORD displayFlags);

struct CellText {
    std::string text;
    bool red = false;    // a negative number whose format asks for red
    WORD alignment = 0;  // the cell's alignment word: 0 general, 1 right, 2 centre, 3 fill
};

// A data cell of a cell chunk.
CellText formatDataCell(const DataCell& cell, const DateBase& base);

// A value of a field of a non-text storage type, from the bytes stored for it in the field chunk.
std::string formatFieldValue(const FieldInfo& field, std::span<const BYTE> value, const DateBase& base);

// The text of any field value: fixed text up to the field's length or its first NUL, counted text without its
// NUL bytes, every other type through formatFieldValue.
std::string fieldValueText(const FieldInfo& field, std::span<const BYTE> value, const DateBase& base);

}  // namespace vistrel::grid
