// Table rows: the sprms that define a row's cells, and the row's format sent at its end mark. Word keeps a
// row's definition in the properties of the paragraph that ends it, so the cell-editing codes act only there.
#include <algorithm>
#include <cstdlib>

#include "filters/wordproc/word6/sprm.h"
#include "filters/wordproc/word6/word6.h"

namespace vistrel::word6 {
namespace {

// Collects a table row's definition in row_ and sends it when the row ends. The row sprms fill
// row_ piece by piece through applyRowSprm, and applyTableDefinition sets up the cells, giving
// those without a border the table's own. putRow then decodes the border and shading codes, sends
// the row's format followed by its cells, and resets most of row_ for the next row. Codes that
// edit cells work on the cells already defined, so they have to come after the definition.
constexpr std::size_t kCellDescriptionSize = 10;

// The cells first to limit - 1 of a row's, within the cells it holds.
struct CellRange {
    // Half-open, so a limit not above first is an empty range and the loops over it do nothing.
    std::size_t first, limit;
};
// Takes two bytes from the operand, so it must be called before the values that follow them are
// read. Both ends are held to the row's cells: 1 and 9 in a row of 3 cells become 1 and 3.
CellRange cellRange(ByteReader& operand, const RowProps& row) {
    const std::size_t first = operand.u8(), limit = operand.u8();
    const std::size_t cells = std::min<std::size_t>(row.cellCount, RowProps::kMaxCells);
    return {std::min(first, cells), std::min(limit, cells)};
}

// An index past the table gives black; borderOf can pass up to 31.
DWORD colourOf(unsigned index) {
    // COLORREF (0xBBGGRR): black twice, blue, cyan, green, magenta, red, yellow, white, then the dark ones.
    static constexpr DWORD kColours[16] = {0x000000, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF,
                                           0x0000FF, 0x00FFFF, 0xFFFFFF, 0x7F0000, 0x7F7F00, 0x007F00,
                                           0x7F007F, 0x00007F, 0x007F7F, 0x404040};
    return index < 16 ? kColours[index] : 0;
}

}  // namespace

// A Word border code: bits 0-2 the width in 15-twip steps, bits 3-4 the line kind (none, single, thick,
// double), bit 5 a shadow, bits 6-10 the colour index.
Border borderOf(WORD code) {
    static constexpr WORD kKinds[4] = {kBorderNone, kBorderSingle, kBorderThick, kBorderDouble};
    // Code 0x99 traced: the low bits give 1 step, the kind is 3 and the colour index 2, so the
    // result is a double border in blue, 15 * 3 = 45 wide, without a shadow.
    const unsigned steps = code & 7, kind = (code >> 3) & 3;
    // Steps 6 and 7 are not taken as widths and fall back to 15.
    WORD width = static_cast<WORD>(steps <= 5 ? steps * 15 : 15);
    if (kind == 2) width = static_cast<WORD>(width * 2);
    if (kind == 3) width = static_cast<WORD>(width * 3);
    const WORD style = static_cast<WORD>(kKinds[kind] | ((code & 0x20) ? kBorderShadow : 0));
    return {width, colourOf((code >> 6) & 31), style};
}

// A shading code's grey level, 0-255.
WORD shadeOf(WORD code) {
    // Below 2048 the high byte is under 8, and from 0x6500 it is over 100; the switch has no case
    // for either.
    if (code < 2048 || code >= 0x6500) return 0;
    // Only the high byte selects the level: 0x1400 has 20 there and gives 63, whatever its low
    // byte holds.
    switch (code >> 8) {
        case 8:
            return 12;
        case 12:
        case 80:
        case 84:
            return 25;
        case 16:
            return 51;
        case 20:
        case 56:
        case 60:
        case 88:
        case 92:
            return 63;
        case 24:
        case 68:
        case 72:
        case 73:
        case 96:
        case 100:
            return 76;
        case 28:
            return 102;
        case 32:
            return 127;
        case 36:
        case 76:
            return 153;
        case 40:
            return 178;
        case 44:
            return 191;
        case 48:
            return 204;
        case 52:
            return 229;
        default:
            return 0;
    }
}

// Works in two steps: codes for the row as a whole act at once, and the rest only when
// para_.rowEnd is set. Within one list the RowEnd code must therefore stand before the cell codes,
// or they are ignored.
void Word6Filter::applyRowSprm(BYTE code, ByteReader& operand) {
    RowProps& row = row_;
    const Sprm sprm = static_cast<Sprm>(code);
    switch (sprm) {
        case Sprm::RowAlignment: {
            static constexpr ParaAlign kAlign[4] = {ParaAlign::Left, ParaAlign::Centre, ParaAlign::Right,
                                                    ParaAlign::Justify};
            row.alignment = static_cast<WORD>(kAlign[operand.u16() & 3]);
            return;
        }
        case Sprm::RowLeft:
            row.left = operand.s16();
            return;
        case Sprm::RowHalfGap:
            row.halfGap = operand.u16();
            return;
        case Sprm::TableBorders:
            // The operand holds the six borders in just this order. They are used when a later
            // table definition fills in the cells' missing borders, so they do not alter cells
            // defined earlier.
            for (WORD* b : {&row.tableTop, &row.tableLeft, &row.tableBottom, &row.tableRight, &row.insideHorizontal,
                            &row.insideVertical})
                *b = operand.u16();
            return;
        case Sprm::TableDefinition:
        case Sprm::TableDefinitionToo:
            applyTableDefinition(operand);
            return;
        case Sprm::RowHeight:
            row.height = operand.s16();
            return;
        default:
            break;
    }
    if (!para_.rowEnd) return;  // the cell codes act only in the paragraph that ends the row
    switch (sprm) {
        case Sprm::CellShadings: {
            // The count is in bytes and a shading takes two, so 10 covers five cells. The loop
            // also stops at the end of the cell array.
            const std::size_t count = operand.u8() / 2;
            for (std::size_t i = 0; i < count && i < RowProps::kMaxCells; ++i) row.cells[i].shading = operand.u16();
            return;
        }
        case Sprm::CellBorders:
        case Sprm::CellBordersToo: {
            const CellRange r = cellRange(operand, row);
            // A bit for each side: 5 sets the top and the bottom and leaves left and right as they
            // were.
            const BYTE sides = operand.u8();
            const WORD border = operand.u16();
            for (std::size_t i = r.first; i < r.limit; ++i) {
                CellProps& c = row.cells[i];
                if (sides & 1) c.top = border;
                if (sides & 2) c.left = border;
                if (sides & 4) c.bottom = border;
                if (sides & 8) c.right = border;
            }
            return;
        }
        case Sprm::CellInsert: {
            const std::size_t at = operand.u8(), count = operand.u8();
            const WORD width = operand.u16();
            // An insertion past the row's end, or one that would overflow the arrays, is dropped
            // whole and leaves the row unchanged.
            if (at > row.cellCount || row.cellCount + count > RowProps::kMaxCells) return;
            // Copied from the back because the ranges overlap and the cells move up. Inserting 2
            // cells at 1 in a row of 3 moves cells 1-2 to 3-4, fills 1-2 and makes the count 5.
            std::copy_backward(row.cells + at, row.cells + row.cellCount, row.cells + row.cellCount + count);
            std::copy_backward(row.widths + at, row.widths + row.cellCount, row.widths + row.cellCount + count);
            for (std::size_t i = at; i < at + count; ++i) {
                row.cells[i] = {};
                row.widths[i] = width;
            }
            row.cellCount = static_cast<WORD>(row.cellCount + count);
            return;
        }
        case Sprm::CellDelete: {
            const CellRange r = cellRange(operand, row);
            // An empty or reversed range has to stop here, since the copies and the subtraction
            // below need limit above first.
            if (r.limit <= r.first) return;
            // The cells move down, so a forward copy is right here. Deleting 1 to 3 from five
            // cells moves cells 3-4 to 1-2 and leaves three.
            std::copy(row.cells + r.limit, row.cells + row.cellCount, row.cells + r.first);
            std::copy(row.widths + r.limit, row.widths + row.cellCount, row.widths + r.first);
            const std::size_t gone = r.limit - r.first;
            row.cellCount = static_cast<WORD>(row.cellCount > gone ? row.cellCount - gone : 0);
            return;
        }
        case Sprm::CellWidths: {
            const CellRange r = cellRange(operand, row);
            const WORD width = operand.u16();
            for (std::size_t i = r.first; i < r.limit; ++i) row.widths[i] = width;
            return;
        }
        case Sprm::CellMerge: {
            const CellRange r = cellRange(operand, row);
            for (std::size_t i = r.first; i < r.limit; ++i) {
                // Both flags are written for the whole range, so an earlier merge inside it is
                // replaced: the first cell leads and the others join it.
                row.cells[i].firstMerged = i == r.first;
                row.cells[i].merged = i != r.first;
            }
            return;
        }
        case Sprm::CellSplit: {
            const CellRange r = cellRange(operand, row);
            for (std::size_t i = r.first; i < r.limit; ++i) row.cells[i].firstMerged = row.cells[i].merged = false;
            return;
        }
        case Sprm::CellShading: {
            const CellRange r = cellRange(operand, row);
            const WORD shading = operand.u16();
            for (std::size_t i = r.first; i < r.limit; ++i) row.cells[i].shading = shading;
            return;
        }
        default:
            return;
    }
}

// A row's cells: the boundaries between them, then a description of each; a border left 0 takes the table's.
void Word6Filter::applyTableDefinition(ByteReader& operand) {
    RowProps& row = row_;
    operand.u16();  // the length, which the reader already holds to
    const std::size_t cells = std::min<std::size_t>(operand.u8(), RowProps::kMaxCells);
    row.cellCount = static_cast<WORD>(cells);
    // Clears the whole array, including shadings and borders set by earlier codes.
    std::fill(row.cells, row.cells + RowProps::kMaxCells, CellProps{});
    if (operand.left() >= 2) {
        // There is one more boundary than cells, and the first is the row's left edge. Boundaries
        // -108, 1332 and 2772 give left -108 and two widths of 1440.
        SHORT previous = operand.s16();
        row.left = previous;
        for (std::size_t i = 0; i < cells && operand.left() >= 2; ++i) {
            const SHORT boundary = operand.s16();
            row.widths[i] = static_cast<WORD>(boundary - previous);
            previous = boundary;
        }
    }
    // 0xFFFF counts as no border, just like 0.
    const auto orTable = [](WORD border, WORD table) { return border == 0 || border == 0xFFFF ? table : border; };
    for (std::size_t i = 0; i < cells; ++i) {
        CellProps& c = row.cells[i];
        // A short operand may lack descriptions for the last cells; these keep the cleared flags
        // and get the table's borders below.
        if (operand.left() >= kCellDescriptionSize) {
            const WORD flags = operand.u16();
            c.firstMerged = (flags & 1) != 0;
            c.merged = (flags & 2) != 0;
            c.top = operand.u16();
            c.left = operand.u16();
            c.bottom = operand.u16();
            c.right = operand.u16();
        }
        // The table's outer top serves the first row alone, and later rows take the inside line.
        // In the same way the outer left and right serve only the first and last cells.
        c.top = orTable(c.top, row.firstRow ? row.tableTop : row.insideHorizontal);
        c.left = orTable(c.left, i == 0 ? row.tableLeft : row.insideVertical);
        c.bottom = orTable(c.bottom, row.tableBottom);
        c.right = orTable(c.right, i + 1 == cells ? row.tableRight : row.insideVertical);
    }
}

// The row's format and its cells; the paragraphs after it define the next row afresh.
void Word6Filter::putRow() {
    RowProps& row = row_;
    const SHORT h = row.height;
    // A height of 0 is sent as kind 1, a positive one as 2 and a negative one as 3, with the sign
    // removed: -300 goes out as 300 with kind 3.
    const WORD heightKind = h == 0 ? 1 : h > 0 ? 2 : 3;
    const std::size_t cells = std::min<std::size_t>(row.cellCount, RowProps::kMaxCells);
    out.putRowFormat(row.left, static_cast<WORD>(std::abs(h)), heightKind, row.halfGap, row.alignment,
                     static_cast<WORD>(cells));
    // Set again below if the row has a cell that starts a merge, and then the next properties are
    // sent in full.
    force_ = false;
    WORD previous = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        const CellProps& c = row.cells[i];
        WORD merge = 0;
        if (c.firstMerged) {
            merge = kMergedWithNext;
            force_ = true;
        } else if (c.merged) {
            // The flags pass along the run through previous. Three merged cells get: with next;
            // with next and previous; with previous. The last one drops the next flag because no
            // merged cell follows it.
            merge = previous | kMergedWithPrevious;
            if (i + 1 == cells || !row.cells[i + 1].merged) merge &= static_cast<WORD>(~kMergedWithNext);
        }
        previous = merge;
        // Filled by position, with the borders in the order left, right, top, bottom, which
        // differs from the order in the sprms.
        TableCellInfo info{row.widths[i],     merge,           shadeOf(c.shading), borderOf(c.left),
                           borderOf(c.right), borderOf(c.top), borderOf(c.bottom)};
        // A bottom border that differs from the table's is marked to win, and so is the top border
        // of rows after the first.
        if (c.bottom != row.tableBottom) info.bottom.kind |= kBorderWins;
        if (!row.firstRow) info.top.kind |= kBorderWins;
        out.putCellInfo(info);
    }
    // The table's borders are left alone, as later rows need them; putParaProps clears them when
    // the table ends. The old cells may stay too, since the count is 0 and a new definition clears
    // them.
    row.alignment = static_cast<WORD>(ParaAlign::Left);
    row.cellCount = 0;
    row.left = 0;
    row.halfGap = 0;
    row.height = 0;
    row.firstRow = false;
}

}  // namespace vistrel::word6
