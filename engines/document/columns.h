// The columns of a line: the places a caret can stand on it, in order. Moving up or down keeps the column's
// index, so that a caret that went onto a short line and on again keeps the short line's column.
#pragma once

#include <vector>

#include "engines/document/layout.h"

namespace vistrel::doc {

// Each character, tab, field and picture as drawn, then the line's end: the break that ends it, or where the
// next line starts. A table row's columns are the starts of its cells and the row's end.
std::vector<std::size_t> lineColumns(const ChunkBytes& chunk, const Line& line);

// The index of the first column at or after the offset, or of the last column.
std::size_t columnOf(const std::vector<std::size_t>& columns, std::size_t offset);

}  // namespace vistrel::doc
