// A grid view: one display window's picture of a cell or field section. It owns the geometry (row height,
// column offsets, headings), the scroll position, the selection and its inversion on screen, the keys and the
// mouse, and the search; painting, printing and the writers work on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "contracts/engine.h"
#include "contracts/view_requests.h"
#include "engines/common/font_choice.h"
#include "engines/grid/model.h"
#include "engines/grid/policy.h"
#include "engines/grid/selection.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace vistrel::grid {

// Where a point lies: in the column-heading band, the row-heading band, or both (the corner).
enum PointZone : WORD { kInColumnHeadings = 0x01, kInRowHeadings = 0x02 };

// The scroll bars run from 0 to 4096: the thumb of a first row, and the first row of a thumb, in 64 bits so that
// sections of millions of records map both ways.
DWORD thumbForRow(DWORD row, DWORD lastRow);
DWORD rowForThumb(WORD position, DWORD lastRow);

class GridView {
public:
    GridView(const GridPolicy& policy, EngineInstanceHeader& header);
    ~GridView();
    GridView(const GridView&) = delete;
    GridView& operator=(const GridView&) = delete;

    // 1325: the metrics of the font, the section, the thumbs; tells the view window a selection exists.
    void start();
    void setFont(const FontSpec& spec);
    void moreData();
    void resize(int width, int height);

    void paint(HDC dc, const RECT& update);
    void key(UINT virtualKey, bool shift);
    void verticalScroll(WPARAM code, WORD position);
    void horizontalScroll(WPARAM code, WORD position);
    void mouse(UINT message, WPARAM keys, int x, int y);
    void tick();
    void release();  // capture and background ticks given back

    // 2041 and 2042: 0 found, 1 not found, -1 refused.
    LRESULT find(const SearchRecord* search);
    LRESULT findAgain(WPARAM direction);
    void selectAll();
    // Reads the section to its end, as far as the view window can; true when it is complete. afterStep, when
    // given, is called after each step and ends the reading by answering false.
    bool readToEnd(const std::function<bool()>& afterStep = {});

    GridModel& model() { return *model_; }
    const GridPolicy& policy() const { return policy_; }
    GridOptions options() const { return policy_.options(); }
    const Selection& selection() const { return sel_; }
    EngineInstanceHeader& header() { return header_; }
    LRESULT notifyParent(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

    // Geometry, in pixels of the display window.
    int rowHeight() const { return rowHeight_; }
    int headingHeight() const { return rowHeight_; }
    int headingWidth() const { return headingWidth_; }
    int columnPixels(WORD column) const;
    RECT cellRect(WORD column, DWORD row) const;
    WORD cellFromPoint(int x, int y, WORD& column, DWORD& row) const;
    DWORD visibleRows() const;
    WORD visibleColumns() const;
    DWORD firstRow() const { return firstRow_; }
    WORD firstColumn() const { return firstColumn_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    // The column's width in twips for the writers, from the clipboard font's average width.
    LONG writerWidth(WORD column) const;

    // Scrolling (also for the selection and the search).
    void scrollUp(DWORD n);
    void scrollDown(DWORD n);
    void scrollLeft(WORD n);
    void scrollRight(WORD n);
    void pageUp();
    void pageDown();
    void pageLeft();
    void pageRight();
    void verticalThumb(WORD position);
    void horizontalThumb(WORD position);
    void setThumbs();

    // The selection on screen: showing and hiding are the same inversion.
    void paintSelection(HDC dc);
    void selectBlock(DWORD anchorRow, WORD anchorColumn, DWORD endRow, WORD endColumn);
    void scrollToAnchor();

    // The font of a cell's attributes on a device, and the plain one.
    const FontMetrics& font(HDC dc, WORD attributes);
    COLORREF textColour() const { return textColour_; }
    COLORREF backColour() const { return backColour_; }
    HBRUSH gridBrush() const { return gridBrush_; }

private:
    void computeMetrics();
    void buildOffsets();
    void withDC(const std::function<void(HDC)>& draw);

    // Selection by keys and mouse.
    void moveAnchor(HDC dc, UINT key);
    void extendByKey(HDC dc, UINT key);
    void startSelection(HDC dc, int x, int y);
    void extendSelection(HDC dc, int x, int y, bool add);
    void toggleColumns(HDC dc, WORD column, bool fresh);
    void toggleRows(HDC dc, DWORD row, bool fresh);
    void invertBlockChange(HDC dc, DWORD newRow, WORD newColumn);
    void invertCells(HDC dc, DWORD row1, WORD column1, DWORD row2, WORD column2, WORD edges);
    void invertColumnStrip(HDC dc, Range columns);
    void invertRowStrip(HDC dc, Range rows);
    void invertCrossings(HDC dc, Range rows, Range columns);
    void paintAnchorFrame(HDC dc);
    void dragAutoScroll(POINT& p);
    void endDrag();
    bool findForward();
    bool findBackward();
    bool matches(DWORD row, WORD column);

    const GridPolicy& policy_;
    EngineInstanceHeader& header_;
    std::unique_ptr<GridModel> model_;
    FontSpec spec_{};
    std::unique_ptr<FontCache> fonts_;
    COLORREF textColour_ = 0;
    COLORREF backColour_ = RGB(255, 255, 255);
    HBRUSH gridBrush_{};
    bool open_ = false;
    bool autoScrolling_ = false;
    bool registered_ = false;
    bool captured_ = false;
    BYTE mouse_ = 0;
    int rowHeight_ = 16;
    int headingWidth_ = 48;
    int averageWidth_ = 8;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int twipsPerPixel_ = 15;
    DWORD firstRow_ = 0;
    WORD firstColumn_ = 0;
    std::vector<std::int64_t> offsets_;  // left edge of each column from column 0's, and the right edge of the last
    Selection sel_;
    SearchRecord search_{};
};

}  // namespace vistrel::grid
