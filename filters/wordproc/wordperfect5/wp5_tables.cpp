// Tables of the 5.x reader. The definition holds the old layout before the new one; each row begins with a row
// code and each cell with a cell code, and a row ends with GIVEROWINFORMATION and a row break at which a reader
// may stop.
#include <algorithm>

#include "filters/wordproc/wordperfect5/wp5_filter.h"

namespace vistrel::wp5 {
namespace {

using wordperfect::toTwips;

// Fields of one layout in a table definition; the column widths, attributes and alignments follow.
enum Definition : std::size_t {
    // Offsets count from the start of a layout. For n columns, n WORD widths start at 24, then
    // come n WORD attributes and n alignment bytes.
    kFlags = 0,
    kShading = 1,
    kColumnCount = 2,
    kLeftPosition = 6,
    kLeftGap = 8,
    kRightGap = 10,
    kColumns = 24,
};
// A WORD width, a WORD of attributes and an alignment byte.
constexpr std::size_t kBytesPerColumn = 5;
constexpr BYTE kPositionSet = 0x04;

// Fields of a cell code.
enum CellField : std::size_t { kCellFlags = 0, kCellColumn = 1, kCellSpan = 2 };
constexpr BYTE kSpanMask = 0x37, kJoinedAbove = 0x80;

enum CellAlign : BYTE { kLeft = 0, kJustify = 1, kCentre = 2, kRight = 3, kDecimal = 4 };

}  // namespace

void Wp5Filter::tableDefinition(const Function& f) {
    const Record& d = f.data;
    Table& t = saved.table;
    const std::size_t oldColumns = std::min<std::size_t>(d.u16(kColumnCount), kMaxColumns);
    // With three old columns the new layout starts at 24 + 5 * 3 = 39. If the data is too short to
    // hold its head, the first layout is used instead.
    std::size_t at = kColumns + kBytesPerColumn * oldColumns;  // the new layout
    if (!d.has(at + kColumns)) at = 0;
    const Record layout = d.from(at);
    const std::size_t n = std::min<std::size_t>(layout.u16(kColumnCount), kMaxColumns);
    const BYTE flags = layout.u8(kFlags);
    // Clearing the table also clears begun, so the next row code opens a new table.
    t = {};
    t.shading = wordperfect::shadingOf(layout.u8(kShading));
    t.align = (flags & 3) == 1 ? 2 : (flags & 3) == 2 ? 3 : 1;
    // The stored position counts from the page edge, the offset from the left margin.
    if (flags & kPositionSet) t.leftOffset = toTwips(layout.u16(kLeftPosition)) - saved.leftMargin;
    // The margin is the mean of the left and right gaps.
    t.cellMargin = static_cast<WORD>(toTwips(layout.u16(kLeftGap) + layout.u16(kRightGap)) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        Column& c = t.cells[i];
        c.width = static_cast<WORD>(toTwips(layout.u16(kColumns + 2 * i)));
        c.attributes = layout.u16(kColumns + 2 * n + 2 * i);
        c.align = layout.u8(kColumns + 4 * n + i) & 0x07;
    }
    t.columns = static_cast<WORD>(n);
}

Flow Wp5Filter::tableRow(bool pageEnds) {
    Table& t = saved.table;
    // Row codes without a table definition before them are passed over.
    if (t.columns == 0) return Flow::Continue;
    if (!t.begun) {
        t.begun = true;
        // cellEnd() sets saved.align back to left, so the alignment from before the table is kept
        // for closeTable().
        saved.alignBeforeTable = saved.align;
        out.beginTable();
        sendIndents(0, 0);
    }
    // A row code ends the row before it. The first one finds no open cell and so sends no break.
    if (t.cellOpen) {
        cellEnd();
        giveRowInformation(false);
        t.cellOpen = false;
        if (pageEnds) saved.pending |= kPendingPageBreak;  // for a step that starts after the break
        saved.position = in.tell();
        if (out.putBreak(BreakType::TableRow) == Flow::Stop) return Flow::Stop;
        saved.pending = 0;
        if (pageEnds) out.putSpecial(SpecialChar::HardPageBreak, 1);
    }
    // The first row counts as 1, which tableCell() uses to refuse a join with a row above it.
    t.rows = static_cast<WORD>(t.rows + 1);
    t.column = 0;
    // Columns that get no cell code in this row would otherwise keep the spans and joins of the
    // last one, and giveRowInformation() reads every column.
    for (Column& c : t.cells) {
        c.span = 1;
        c.joinedAbove = false;
    }
    return Flow::Continue;
}

void Wp5Filter::tableCell(const Function& f) {
    Table& t = saved.table;
    if (!inTable()) return;
    if (t.cellOpen) cellEnd();
    const Record& d = f.data;
    const WORD named = d.u8(kCellColumn);
    // A column number out of range means the next column, held at the last: in a table of four,
    // column 3 stays 3.
    t.column = named < t.columns ? named : static_cast<WORD>(std::min<unsigned>(t.column + 1, t.columns - 1u));
    Column& c = currentColumn();
    // A masked span of 0 counts as one cell, so the break loop in cellEnd() and the row
    // information agree.
    c.span = static_cast<BYTE>(std::max(1, d.u8(kCellSpan) & kSpanMask));
    c.joinedAbove = t.rows > 1 && (d.u8(kCellFlags) & kJoinedAbove) != 0;
    t.cellOpen = true;
    cellBegin();
}

Flow Wp5Filter::tableOff(bool pageEnds) {
    Table& t = saved.table;
    if (!t.begun) return Flow::Continue;
    if (t.cellOpen) cellEnd();
    // The row information goes out before the row break and before closeTable(), which clears the
    // columns it is made from.
    giveRowInformation(true);
    t.cellOpen = false;
    saved.pending |= kPendingTableEnd | (pageEnds ? kPendingPageBreak : 0);  // for a step after the break
    saved.position = in.tell();
    if (out.putBreak(BreakType::TableRow) == Flow::Stop) return Flow::Stop;
    saved.pending = 0;
    closeTable();
    if (pageEnds) out.putSpecial(SpecialChar::HardPageBreak, 1);
    return paragraphEnd();
}

void Wp5Filter::closeTable() {
    out.endTable();
    saved.table = {};
    saved.align = saved.alignBeforeTable;
    out.putAlign(static_cast<ParaAlign>(saved.align));
    // The table is cleared by now, so inTable() is false and the indents carry the left excess
    // again.
    sendIndents(0, 0);
}

void Wp5Filter::switchCellAttributes(const Column& c, bool on) {
    for (unsigned n = 0; n < wordperfect::kAttributeCount; ++n) {
        // Attributes that the text already has are left alone, or the end of the cell would switch
        // them off for the text after it.
        if (!(c.attributes & (1u << n)) || saved.chars.attributes & (1u << n)) continue;
        if (CharAttr attr; wordperfect::charAttrOf(n, saved.chars, attr)) out.putAttr(attr, on);
    }
}

void Wp5Filter::cellBegin() {
    const Column& c = currentColumn();
    switch (c.align) {
        case kJustify:
            out.putAlign(ParaAlign::Justify);
            break;
        case kCentre:
            out.putAlign(ParaAlign::Centre);
            break;
        case kRight:
            out.putAlign(ParaAlign::Right);
            break;
        case kDecimal: {
            // The decimal stop sits a little inside the right edge of the cell: width 2880, margin
            // 120 and font size 12 give 2880 - 60 - 240 - 72 = 2508. Narrow cells hold it at 0.
            const LONG at = c.width - saved.table.cellMargin / 2 - saved.chars.fontSize * 20 - 72;
            const TabStop stop = {TabType::Character, saved.decimalChar, ' ', std::max<LONG>(at, 0)};
            out.putTabs({&stop, 1});
            out.putSpecial(SpecialChar::Tab);
            break;
        }
        default:
            out.putAlign(ParaAlign::Left);
            break;
    }
    switchCellAttributes(c, true);
}

void Wp5Filter::cellEnd() {
    Table& t = saved.table;
    const Column& c = currentColumn();
    switchCellAttributes(c, false);
    // One cell break goes out for each column covered, so a span of 3 sends three, matching the
    // cells of the row information.
    for (unsigned i = 0; i < std::max<BYTE>(c.span, 1); ++i) out.putBreak(BreakType::TableCell);
    saved.align = 1;  // as each cell begins: the table's own alignment comes back at its end
    out.putAlign(ParaAlign::Left);
    // A decimal cell put its own single stop in place of the paragraph's tabs.
    if (c.align == kDecimal) sendTabs();
    t.cellOpen = false;
    paragraphStart();
}

WORD Wp5Filter::giveRowInformation(bool) {
    Table& t = saved.table;
    const wordperfect::RowFormat row = {t.leftOffset, 240, 1, t.cellMargin, t.align};
    std::vector<wordperfect::RowCell> cells(t.columns);
    // For a span of 3 in column 0, columns 0 and 1 run into the next and column 2 does not, while
    // covered goes 2, 1, 0. The spans stored for covered columns are not looked at.
    unsigned covered = 0;  // columns still to come of a span
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Column& c = t.cells[i];
        wordperfect::RowCell& cell = cells[i];
        if (covered > 0) {
            cell.spansIntoNext = covered > 1;
            --covered;
        } else {
            cell.spansIntoNext = c.span > 1;
            covered = c.span > 1 ? c.span - 1u : 0u;
        }
        cell.width = c.width;
        cell.continuesFromAbove = c.joinedAbove;
        cell.shading = t.shading;
        cell.left = cell.right = cell.top = cell.bottom = wordperfect::lineCodeBorder(1);
    }
    wordperfect::sendRow(out, row, cells);
    return static_cast<WORD>(cells.size());
}

}  // namespace vistrel::wp5
