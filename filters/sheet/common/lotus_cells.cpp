// The columns of a read step.
#include "filters/sheet/common/lotus_cells.h"

namespace vistrel::lotus {

ColumnRange wantedColumns(const frame::Output& out, WORD sheetLastColumn) {
    ColumnRange range{0, sheetLastColumn};
    WORD first = 0, last = 0;
    if (out.columnRange(first, last)) range = {first, last};
    // Each end is capped by itself, so 300 to 400 becomes 255 to 255. A reader's answer is not cut
    // to sheetLastColumn, which serves only when there is none.
    range.first = std::min(range.first, kLastColumn);
    range.last = std::min(range.last, kLastColumn);
    return range;
}

}  // namespace vistrel::lotus
