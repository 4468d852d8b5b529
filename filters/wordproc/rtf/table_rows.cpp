// Table rows. A row is \trowd, the cell definitions (cell keywords, then \cellx with the cell's right edge),
// the row's paragraphs marked \intbl with a \cell after each cell's text, and \row. The row's format and its
// cells are written at \row, after the row's text; after \row the table goes on only if the next content is
// marked \intbl.
#include <algorithm>

#include "filters/wordproc/rtf/rtf_filter.h"

namespace vistrel::rtf {
namespace {

enum RowMeasure { kGap, kHeight, kLeft };

WORD clampedWidth(LONG twips) {
    return static_cast<WORD>(std::clamp<LONG>(twips, 0, 0xFFFF));
}

Border borderOf(const BorderDef& b) {
    WORD width = b.width;
    if (b.kind == kBorderDouble) width = static_cast<WORD>(width * 3);
    if (b.kind == kBorderThick) width = static_cast<WORD>(width * 2);
    return Border{width, 0, b.kind};
}

}  // namespace

CellDef* RtfFilter::currentCell() {
    return saved.row.defined < kMaxCells ? &saved.row.cells[saved.row.defined] : nullptr;
}

Flow RtfFilter::rowDefaults(int, LONG) {
    RowDef& row = saved.row;
    row.defined = 0;  // the cells seen stay: a row may repeat its definition just before \row
    row.left = 0;
    row.border = BorderSide::Left;
    row.gap = 0;
    row.height = 0;
    row.align = 1;
    row.pending = true;
    row.cells[0] = CellDef{};
    return Flow::Continue;
}

Flow RtfFilter::rowAlignment(int align, LONG) {
    saved.row.align = static_cast<WORD>(align);
    saved.row.pending = true;
    return Flow::Continue;
}

Flow RtfFilter::rowMeasure(int which, LONG n) {
    RowDef& row = saved.row;
    if (which == kGap) row.gap = static_cast<WORD>(n);
    if (which == kHeight) row.height = static_cast<SHORT>(n);
    if (which == kLeft) row.left = n;
    row.pending = true;
    return Flow::Continue;
}

Flow RtfFilter::cellEdge(int, LONG n) {
    RowDef& row = saved.row;
    row.pending = true;
    if (CellDef* cell = currentCell()) {
        cell->rightEdge = n;
        ++row.defined;
        row.cells[row.defined] = CellDef{};
    }
    return Flow::Continue;
}

Flow RtfFilter::borderSide(int side, LONG) {
    saved.row.border = static_cast<BorderSide>(side);
    return Flow::Continue;
}

Flow RtfFilter::cellMerge(int which, LONG) {
    if (CellDef* cell = currentCell()) (which == 0 ? cell->firstMerged : cell->merged) = true;
    return Flow::Continue;
}

// The file gives shading in hundredths of a percent; rounding brings back the value a shading of 0-255 was
// written from.
Flow RtfFilter::cellShading(int, LONG n) {
    if (CellDef* cell = currentCell())
        cell->shading = static_cast<BYTE>((std::clamp<LONG>(n, 0, 10000) * 255 + 5000) / 10000);
    return Flow::Continue;
}

Flow RtfFilter::borderKind(int kind, LONG) {
    if (CellDef* cell = currentCell())
        cell->borders[static_cast<int>(saved.row.border)] = {static_cast<BYTE>(kind), 15};
    return Flow::Continue;
}

Flow RtfFilter::borderWidth(int, LONG n) {
    if (CellDef* cell = currentCell()) cell->borders[static_cast<int>(saved.row.border)].width = static_cast<BYTE>(n);
    return Flow::Continue;
}

Flow RtfFilter::inTable(int, LONG) {
    if (saved.row.defined == 0) return Flow::Continue;
    state().para.left = state().para.right = 0;  // cells give the widths; not written
    if (saved.inTableParagraph) return Flow::Continue;
    if (saved.rowEnded) {
        saved.rowEnded = false;  // the table goes on
        return Flow::Continue;
    }
    if (!saved.tableOpen) {
        saved.tableOpen = true;
        out.beginTable();
    }
    saved.inTableParagraph = true;
    return Flow::Continue;
}

Flow RtfFilter::cellEnd(int, LONG) {
    RowDef& row = saved.row;
    if (row.seen < row.defined) ++row.seen;
    if (row.defined > 0) state().para.left = state().para.right = 0;
    putPendingTabs();
    return out.putBreak(BreakType::TableCell);
}

Flow RtfFilter::rowEnd(int, LONG) {
    RowDef& row = saved.row;
    if (row.pending) putRow();
    row.seen = 0;
    saved.rowEnded = true;
    return out.putBreak(BreakType::TableRow);
}

void RtfFilter::putRow() {
    RowDef& row = saved.row;
    row.pending = false;
    WORD height = 0, heightKind = 1;
    if (row.height > 0) height = static_cast<WORD>(row.height), heightKind = 2;
    if (row.height < 0) height = static_cast<WORD>(-row.height), heightKind = 3;
    out.putRowFormat(row.left, height, heightKind, row.gap, row.align, row.seen);

    WORD previousMerge = 0;
    for (WORD i = 0; i < row.seen; ++i) {
        const CellDef& cell = row.cells[i];
        TableCellInfo info{};
        // The first edge is measured from the row's left position, which the engine adds itself.
        info.width = clampedWidth(cell.rightEdge - (i == 0 ? row.left : row.cells[i - 1].rightEdge));
        if (cell.firstMerged) {
            info.merge = kMergedWithNext;
        } else if (cell.merged) {
            info.merge = static_cast<WORD>(previousMerge | kMergedWithPrevious);
            if (i + 1 == row.seen || !row.cells[i + 1].merged) info.merge &= static_cast<WORD>(~kMergedWithNext);
        }
        info.shading = cell.shading;
        info.left = borderOf(cell.borders[static_cast<int>(BorderSide::Left)]);
        info.right = borderOf(cell.borders[static_cast<int>(BorderSide::Right)]);
        info.top = borderOf(cell.borders[static_cast<int>(BorderSide::Top)]);
        info.bottom = borderOf(cell.borders[static_cast<int>(BorderSide::Bottom)]);
        out.putCellInfo(info);
        previousMerge = info.merge;
    }
    row.align = 1;
    row.left = 0;
    row.gap = 0;
    row.height = 0;
}

}  // namespace vistrel::rtf
