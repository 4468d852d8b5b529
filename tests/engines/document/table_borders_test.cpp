// Table borders drawn into a memory context: which of two borders on a shared edge is drawn, how junctions close
// the lines that meet there, double lines, and the grid of borderless cells on screen and on paper. One device
// unit is one pixel, one pixel 15 twips.
#include <gtest/gtest.h>

#include "engines/document/table_borders.h"

namespace vistrel::doc {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrid = RGB(192, 192, 192);

// A memory context on a white bitmap.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HBITMAP old;
    Canvas(int width = 240, int height = 100) {
        dc = CreateCompatibleDC(HDC{});
        const HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // The colours down a column or along a row, as letters: R red, B blue, K black, G grid grey, W white, ?
    // anything else.
    std::string column(int x, int fromY, int toY) const {
        std::string s;
        for (int y = fromY; y < toY; ++y) s += letter(GetPixel(dc, x, y));
        return s;
    }
    std::string row(int y, int fromX, int toX) const {
        std::string s;
        for (int x = fromX; x < toX; ++x) s += letter(GetPixel(dc, x, y));
        return s;
    }
    static char letter(COLORREF c) {
        return c == kRed ? 'R' : c == kBlue ? 'B' : c == kBlack ? 'K' : c == kGrid ? 'G' : c == kWhite ? 'W' : '?';
    }
    bool allWhite(int width = 240, int height = 100) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(dc, x, y) != kWhite) return false;
        return true;
    }
};

Border line(WORD twips, COLORREF colour = kBlack, WORD kind = kBorderSingle) {
    return Border{twips, colour, kind};
}

// A row of 100-pixel cells, every border the same unless changed.
RowFormat rowOf(int cells, Border all = line(0), WORD merge0 = 0, WORD merge1 = 0) {
    RowFormat f;
    for (int k = 0; k < cells; ++k)
        f.cells.push_back(TableCellInfo{1500,
                                        static_cast<WORD>(k == 0   ? merge0
                                                          : k == 1 ? merge1
                                                                   : 0),
                                        0, all, all, all, all});
    return f;
}

const BorderDevice kScreen{HDC{}, 1, 15, 1};

BorderDevice on(const Canvas& c, BorderDevice d = kScreen) {
    d.dc = c.dc;
    return d;
}

// An edge shared by two cells, one above the other or side by side, is drawn once, in the border that wins.
TEST(TableBorders, AnEdgeTwoCellsShareIsDrawnOnceInTheWinningBorder) {
    struct Case {
        Border before, after;  // the previous row's bottom and the row's top; the left cell's right and the next's left
        const char* down;      // the column across the edge between two rows, from one pixel above it
        const char* across;    // the row across the edge between two cells, from 4 pixels left of it
    };
    const Case cases[] = {
        // The wider wins; a border marked to win beats a wider one; the second border wins when it is wider.
        {line(60, kRed), line(15, kBlue), "WRRRRW", "WWRRRRWW"},
        {line(60, kRed), line(15, kBlue, kBorderWins), "WBWWWW", "WWWWBWWW"},
        {line(15, kRed), line(60, kBlue), "WBBBBW", "WWBBBBWW"},
    };
    for (const auto& c : cases) {
        Canvas rows;
        RowFormat previous = rowOf(1), row = rowOf(1);
        previous.cells[0].bottom = c.before;
        row.cells[0].top = c.after;
        const PlacedRow p{&previous, 10}, r{&row, 10};
        drawRowBorders(on(rows), p, nullptr, 10, 20, false, false);
        drawRowBorders(on(rows), r, &p, 30, 20, false, false);
        EXPECT_EQ(rows.column(60, 29, 35), c.down);

        Canvas cells;
        RowFormat pair = rowOf(2);
        pair.cells[0].right = c.before;
        pair.cells[1].left = c.after;
        drawRowBorders(on(cells), PlacedRow{&pair, 10}, nullptr, 10, 30, false, false);
        EXPECT_EQ(cells.row(25, 106, 114), c.across);
    }
}

TEST(TableBorders, JunctionsCloseTheLinesThatMeet) {
    Canvas canvas;
    const RowFormat row = rowOf(2, line(60));  // 4 pixels
    drawRowBorders(on(canvas), PlacedRow{&row, 10}, nullptr, 20, 40, true, false);
    // The top corners and the T where the inner vertical leaves the top edge are filled whole, the vertical
    // going on below them.
    for (const int x : {8, 9, 10, 11, 108, 109, 110, 111, 208, 209, 210, 211})
        EXPECT_EQ(canvas.column(x, 19, 25), "WKKKKK") << x;
    // The inner vertical runs down to the bottom edge, which the last row draws at its foot, above its bottom
    // border's width.
    EXPECT_EQ(canvas.column(109, 40, 41), "K");
    EXPECT_EQ(canvas.column(60, 54, 61), "WWKKKKW");
    EXPECT_EQ(canvas.column(8, 54, 61), "KKKKKKW");
}

TEST(TableBorders, DoubleBordersAreTwoLinesWithAGap) {
    struct Case {
        WORD twips;
        const char* expected;
    };
    const Case cases[] = {
        {105, "WRRWWRRW"},  // 7 pixels: rounded down to 6, two lines of 2
        {30, "WWWWWWWW"},   // 2 pixels: thirds of nothing
    };
    for (const auto& c : cases) {
        Canvas canvas;
        RowFormat row = rowOf(1);
        row.cells[0].top = line(c.twips, kRed, kBorderDouble);
        drawRowBorders(on(canvas), PlacedRow{&row, 10}, nullptr, 20, 30, false, false);
        EXPECT_EQ(canvas.column(60, 19, 27), c.expected) << c.twips;
    }
}

TEST(TableBorders, BorderlessCellsShowAGridOnScreenAndNothingOnPaper) {
    // Two cells merged into one, then a third: no line between the merged ones.
    const RowFormat row = rowOf(3, line(0), kMergedWithNext, kMergedWithPrevious);
    Canvas screen;
    drawRowBorders(on(screen), PlacedRow{&row, 10}, nullptr, 20, 30, false, false);
    EXPECT_EQ(screen.column(60, 19, 22), "WGW");
    EXPECT_EQ(screen.column(10, 30, 31), "G");
    EXPECT_EQ(screen.column(110, 30, 31), "W");
    EXPECT_EQ(screen.column(210, 30, 31), "G");

    Canvas paper;
    BorderDevice printer = on(paper);
    printer.down = -1;
    drawRowBorders(printer, PlacedRow{&row, 10}, nullptr, 80, 30, true, false);
    EXPECT_TRUE(paper.allWhite());
}

}  // namespace
}  // namespace vistrel::doc
