// Painting the grid for an update rectangle: the grey beyond the sheet, the dotted gridlines, the headings, the
// cells with their alignment, attributes and colour (text may run over its empty neighbours), and last the
// selection.
#include <algorithm>
#include <string>

#include "engines/grid/options.h"
#include "engines/grid/view.h"

namespace vistrel::grid {

namespace {

// How far the cells beside a repainted range are searched for text that runs into it.
constexpr int kRunOverReach = 5;

// Measures in whatever font the DC holds, so the cell's font must be selected first. The size
// starts at zero, so a measurement that fails counts as no width.
int extentOf(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The caption takes the font and text colour the caller left in the DC. Pen, brush and background
// mode are put back before returning.
void raisedBox(HDC dc, RECT r, const std::string& text) {
    const HBRUSH oldBrush = SelectObject(dc, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
    const HPEN oldPen = SelectObject(dc, HPEN(GetStockObject(BLACK_PEN)));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, HPEN(GetStockObject(WHITE_PEN)));
    // Light edge just inside the black outline. LineTo leaves out its end point: in a box from 0,0
    // to 50,20 the white runs up x = 1 from y = 18, then along y = 1 as far as x = 48, beside the
    // outline at 49.
    MoveTo(dc, r.left + 1, r.bottom - 2);
    LineTo(dc, r.left + 1, r.top + 1);
    LineTo(dc, r.right - 1, r.top + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    const int mode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text.data(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, mode);
}

}  // namespace

class GridPainter {
public:
    GridPainter(GridView& v, HDC dc) : v_(v), m_(v.model()), dc_(dc) {}

    void paint(const RECT& update);

private:
    void beyondSheet(DWORD lastRow, WORD lastColumn);
    void gridLines(DWORD firstRow, DWORD lastRow, WORD firstColumn, WORD lastColumn);
    void columnHeading(WORD column);
    void rowHeading(DWORD row);
    void cells(DWORD firstRow, DWORD lastRow, WORD firstColumn, WORD lastColumn);
    void runningIn(DWORD row, WORD column, int step);
    void cell(DWORD row, WORD column, const GridCell& c);
    void fill(RECT r, const GridCell& c, int extent);

    GridView& v_;
    GridModel& m_;
    HDC dc_;
};

void GridView::paint(HDC dc, const RECT& update) {
    GridPainter(*this, dc).paint(update);
}

// Works from back to front, since each step may cover the one before. The font and brush found in
// the DC are selected again at the end, so none of the grid's own objects stays selected in it.
void GridPainter::paint(const RECT& update) {
    const HBRUSH window = CreateSolidBrush(v_.backColour());
    FillRect(dc_, &update, window);
    DeleteObject(window);
    const HFONT oldFont = SelectObject(dc_, v_.font(dc_, 0).font);
    const HBRUSH oldBrush = SelectObject(dc_, HBRUSH(GetStockObject(NULL_BRUSH)));
    SetTextColor(dc_, v_.textColour());
    SetBkColor(dc_, v_.backColour());
    if (m_.columns()) {
        WORD firstColumn = 0, lastColumn = 0;
        DWORD firstRow = 0, lastRow = 0;
        // The left edge is moved past the row headings before the lookup, so an update that begins
        // inside them still asks for a cell's column.
        v_.cellFromPoint(std::max<int>(update.left, v_.headingWidth()), update.top, firstColumn, firstRow);
        // A RECT's right and bottom lie just outside it, so the last pixel painted is one less.
        v_.cellFromPoint(update.right - 1, update.bottom - 1, lastColumn, lastRow);
        firstRow = std::max(firstRow, v_.firstRow());
        firstColumn = std::max(firstColumn, v_.firstColumn());
        beyondSheet(lastRow, lastColumn);
        gridLines(firstRow, lastRow, firstColumn, lastColumn);
        // raisedBox draws in the selected font, so bold goes in before both kinds of heading and
        // the plain font comes back after them.
        SelectObject(dc_, v_.font(dc_, kCellBold).font);
        if (update.top < v_.headingHeight())
            for (DWORD c = firstColumn; c <= lastColumn; ++c) columnHeading(static_cast<WORD>(c));
        if (update.left < v_.headingWidth())
            for (DWORD r = firstRow; r <= lastRow; ++r) rowHeading(r);
        SelectObject(dc_, v_.font(dc_, 0).font);
        // Comes after the gridlines so that the opaque rectangle of a text wider than its cell
        // wipes out the lines it runs across.
        cells(firstRow, lastRow, firstColumn, lastColumn);
        v_.paintSelection(dc_);
    } else {
        const RECT rest{v_.headingWidth(), 0, v_.clientWidth(), v_.clientHeight()};
        FillRect(dc_, &rest, HBRUSH(GetStockObject(GRAY_BRUSH)));
    }
    SelectObject(dc_, oldBrush);
    SelectObject(dc_, oldFont);
}

// Grey is needed on a side where the painted range reaches the sheet's last row or column. With
// the last row ending at 200 in a window 300 high, the lowest 100 pixels turn grey.
void GridPainter::beyondSheet(DWORD lastRow, WORD lastColumn) {
    const HBRUSH old = SelectObject(dc_, HBRUSH(GetStockObject(GRAY_BRUSH)));
    if (lastRow == m_.lastRow()) {
        const int bottom = v_.cellRect(lastColumn, lastRow).bottom;
        if (bottom < v_.clientHeight()) PatBlt(dc_, 0, bottom, v_.clientWidth(), v_.clientHeight() - bottom, PATCOPY);
    }
    if (lastColumn == m_.lastColumn()) {
        const int right = v_.cellRect(lastColumn, lastRow).right;
        if (right < v_.clientWidth()) PatBlt(dc_, right, 0, v_.clientWidth() - right, v_.clientHeight(), PATCOPY);
    }
    SelectObject(dc_, old);
}

// The lines start on even pixels, so that the dots of neighbouring repaints stay in step.
void GridPainter::gridLines(DWORD firstRow, DWORD lastRow, WORD firstColumn, WORD lastColumn) {
    if (!(v_.options().displayFlags & kShowGridlines)) return;
    const RECT first = v_.cellRect(firstColumn, firstRow), last = v_.cellRect(lastColumn, lastRow);
    // Clearing the low bit rounds down: 37 becomes 36 and -1 becomes -2. Lengths are counted from
    // the rounded start, so the lines still end at the last cell's edge.
    const int left = first.left & ~1, top = first.top & ~1;
    UnrealizeObject(v_.gridBrush());
    const HBRUSH old = SelectObject(dc_, v_.gridBrush());
    SetBrushOrg(dc_, 0, 0);
    // Each line takes the bottom pixel row of its cells, the row that cell() keeps out of its text
    // rectangle.
    for (DWORD r = firstRow; r <= lastRow; ++r)
        PatBlt(dc_, left, v_.cellRect(firstColumn, r).bottom - 1, last.right - left, 1, PATCOPY);
    if (v_.policy().verticalGridlines) {
        // The counter is wider than a WORD, so it can step past column 65535 and end the loop.
        for (DWORD c = firstColumn; c <= lastColumn; ++c)
            PatBlt(dc_, v_.cellRect(static_cast<WORD>(c), firstRow).right - 1, top, 1, last.bottom - top, PATCOPY);
    }
    SelectObject(dc_, old);
}

void GridPainter::columnHeading(WORD column) {
    // Starting one pixel to the left puts the box's outline on its neighbour's: for cells 100 to
    // 160 and 160 to 220, both boxes draw x = 159.
    const RECT cell = v_.cellRect(column, v_.firstRow());
    raisedBox(dc_, RECT{cell.left - 1, -1, cell.right, v_.headingHeight()}, m_.columnName(column));
}

void GridPainter::rowHeading(DWORD row) {
    // Numbers count from one, and the sum is made in 64 bits so that the largest DWORD row does
    // not come out as 0.
    const RECT cell = v_.cellRect(v_.firstColumn(), row);
    raisedBox(dc_, RECT{v_.policy().rowHeadingLeft, cell.top - 1, v_.headingWidth(), cell.bottom},
              std::to_string(std::uint64_t{row} + 1));
}

void GridPainter::cells(DWORD firstRow, DWORD lastRow, WORD firstColumn, WORD lastColumn) {
    for (DWORD row = firstRow; row <= lastRow; ++row) {
        for (DWORD column = firstColumn; column <= lastColumn; ++column) {
            const GridCell c = m_.cell(row, static_cast<WORD>(column));
            // An edge cell that exists ends the matter, as text from outside does not run over it.
            // A range one column wide is searched on both sides.
            if (!c.exists() && v_.policy().runOverSearch) {
                if (column == firstColumn) runningIn(row, static_cast<WORD>(column), -1);
                if (column == lastColumn) runningIn(row, static_cast<WORD>(column), +1);
            }
            if (c.exists()) cell(row, static_cast<WORD>(column), c);
        }
        if (row == lastRow) break;  // the last row of a section may be the largest a DWORD holds
    }
}

// A text in one of the five cells beside an empty edge of the painted range, drawn at its own column, so that
// the part of it that runs into the range is seen.
void GridPainter::runningIn(DWORD row, WORD column, int step) {
    for (int k = 1; k <= kRunOverReach; ++k) {
        // Signed, so that going left from column 0 gives -1 and stops the search instead of
        // wrapping round.
        const int at = column + step * k;
        if (at < 0 || at > m_.lastColumn()) return;
        const GridCell c = m_.cell(row, static_cast<WORD>(at));
        if (!c.exists()) continue;
        // The nearest existing cell ends the search whatever it holds, because it would block any
        // text from farther out. A value found there is not drawn.
        if (c.kind == CellKind::Text) cell(row, static_cast<WORD>(at), c);
        return;
    }
}

void GridPainter::cell(DWORD row, WORD column, const GridCell& c) {
    if (c.kind == CellKind::AttributesOnly || c.text.empty()) return;
    const bool sheet = v_.policy().wholeCellOpaque;
    const COLORREF colour = c.red ? RGB(255, 0, 0) : v_.textColour();
    SelectObject(dc_, v_.font(dc_, c.attributes).font);
    SetBkMode(dc_, TRANSPARENT);
    // ETO_OPAQUE fills the rectangle with this colour even though the background mode is
    // transparent.
    SetBkColor(dc_, v_.backColour());
    const COLORREF oldColour = SetTextColor(dc_, colour);
    const int e = extentOf(dc_, c.text);
    RECT r = v_.cellRect(column, row);
    r.bottom -= 1;
    const int y = r.top + 1;
    int x = 0;
    bool draw = true;
    switch (c.alignment) {
        case kAlignGeneral:
            // In a sheet cell from 100 to 160, a text 30 wide gets a rectangle ending at 159,
            // which spares the vertical gridline, while one 80 wide runs on to 183.
            x = r.left + 3;
            r.right = sheet ? std::max<int>(r.right - 1, x + e) : x + e;
            break;
        case kAlignRight:
            // The same cell with a text 80 wide gives x = 77, and the rectangle grows left to meet
            // it.
            x = r.right - e - 3;
            r.left = sheet ? std::min<int>(r.left, x) : x;
            r.right -= 1;
            break;
        case kAlignCentre: {
            const int h = (r.right - r.left) / 2;
            x = r.left + h - e / 2;
            // The extra 1 makes up for halving an odd width: 31 wide in a cell from 100 to 160
            // starts at 115 and needs to end at 146.
            r.right = sheet ? std::max<int>(r.right - 1, r.left + h + e / 2 + 1) : r.left + h + e / 2 + 1;
            r.left = sheet ? std::min<int>(r.left, x - 1) : x - 1;
            break;
        }
        case kAlignFill:
            if (sheet) fill(r, c, e);
            draw = false;
            break;
        default:
            draw = false;
            break;
    }
    // Only the rectangle is moved, not x, so a text that begins under the row headings is cut off
    // there and not shifted.
    r.left = std::max<int>(r.left, v_.headingWidth());
    if (draw && r.left < r.right)
        ExtTextOut(dc_, x, y, ETO_CLIPPED | ETO_OPAQUE, &r, c.text.data(), static_cast<UINT>(c.text.size()), nullptr);
    SetTextColor(dc_, oldColour);
    SelectObject(dc_, v_.font(dc_, 0).font);
}

// The text again and again across its cell. A text that measures nothing (a tiny font, bytes without a glyph)
// is drawn once: stepping by nothing would never reach the cell's end.
void GridPainter::fill(RECT r, const GridCell& c, int extent) {
    r.right -= 1;
    r.left = std::max<int>(r.left, v_.headingWidth());
    const int y = r.top + 1;
    // From 100 to 160 with a text 25 wide, copies start at 100, 125 and 150, and the last is
    // clipped at 159.
    for (int x = r.left; x < r.right; x += extent) {
        ExtTextOut(dc_, x, y, ETO_CLIPPED, &r, c.text.data(), static_cast<UINT>(c.text.size()), nullptr);
        if (extent <= 0) break;
    }
}

}  // namespace vistrel::grid
