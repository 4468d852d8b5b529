// Cell edges and table rows of the WordPerfect filters.
#include "filters/wordproc/wordperfect/common/table_rows.h"

namespace vistrel::wordperfect {

// Width and colour pass through unchanged; the style id picks the kind. An id without a case still
// gives a single line, not kNoBorder.
Border lineStyleBorder(SHORT styleId, WORD width, DWORD colour) {
    WORD kind = kBorderSingle;
    switch (styleId) {
        case -9:
        case -5:
        case -4:
            // Only these three ids look at the width: 59 stays single, 60 turns thick.
            kind = width >= 60 ? kBorderThick : kBorderSingle;
            break;
        case -7:
        case -6:
        case -1:
            kind = kBorderDouble;
            break;
        case -3:
            kind = kBorderDotted;
            break;
        default:  // -8, -2 and styles of the document's own
            break;
    }
    return {width, colour, kind};
}

// Code 0 and codes above 6 fall to the default and draw no edge.
Border lineCodeBorder(unsigned code) {
    constexpr DWORD kLineColour = rgb(0, 0, 0);  // the format gives its table lines no colour
    switch (code) {
        case 1:
        case 3:
            return {21, kLineColour, kBorderSingle};
        case 2:
            return {63, kLineColour, kBorderDouble};
        case 4:
            return {21, kLineColour, kBorderDotted};
        case 5:
            return {42, kLineColour, kBorderThick};
        case 6:
            return {84, kLineColour, kBorderThick};
        default:
            return kNoBorder;
    }
}

// The row format goes out first, with the cell count, then one cell information per cell in order;
// an empty span sends a count of 0 and nothing more.
void sendRow(const frame::Output& out, const RowFormat& row, std::span<const RowCell> cells) {
    out.putRowFormat(row.left, row.height, row.heightMode, row.cellMargin, row.align, static_cast<WORD>(cells.size()));
    bool previousSpans = false;
    for (const RowCell& cell : cells) {
        WORD merge = 0;
        // If cells 1 and 2 both span onward, cell 1 gets kMergedWithNext, cell 2 both flags and
        // cell 3 kMergedWithPrevious.
        if (previousSpans) merge |= kMergedWithPrevious;
        if (cell.spansIntoNext) merge |= kMergedWithNext;
        if (cell.continuesFromAbove) merge |= kJoinedAbove;
        if (cell.mergesBelow) merge |= kJoinedBelow;
        const TableCellInfo info = {cell.width, merge, cell.shading, cell.left, cell.right, cell.top, cell.bottom};
        out.putCellInfo(info);
        previousSpans = cell.spansIntoNext;
    }
}

}  // namespace vistrel::wordperfect
