// The texts of typed values: the one place where the grid asks the value formatter for the text of a data
// cell or of a field value, as painting, printing, searching and every writer show it.
#pragma once

#include <span>
#include <string>

#include "contracts/stream_output.h"
#include "engines/grid/model.h"

namespace vistrel::grid {

// The text of a spreadsheet's data cell; red is set when the value is a negative number whose format asks for
// red.
std::string dataCellText(const DataCell& cell, const DateBase& base, bool& red);

// The text of a database value of a typed field (every storage type but the two text types).
std::string fieldValueText(const FieldInfo& field, std::span<const BYTE> value, const DateBase& base);

// The bytes a value of the storage type takes in a field chunk; fixed text takes the field's length.
std::size_t fieldValueBytes(const FieldInfo& field);

}  // namespace vistrel::grid
