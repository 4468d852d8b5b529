// The grid engines as the view window drives them, on the off-screen display, over sections that a script
// filter writes through the real chunker. Most tests run the grid in this program (its window procedure with
// the spreadsheet's or the database's policy), so that they can also look at the view's geometry; the modules
// themselves are loaded to see what they tell the view window.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/kernel/throw.h"
#include "services/background/background.h"
#include "tests/engines/grid/grid_host.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"
#include "vistrel/fileid.h"

namespace vistrel::grid {
namespace {

// A pixel counts as ink when red, green and blue are each below 100. Black text passes; a grey
// such as 192, 192, 192 does not, and neither does a pure red or blue, whose one strong channel is
// 255.
bool isInk(COLORREF c) {
    return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

// Right and bottom are left out, as in any RECT, so neighbouring cells share no pixel and an empty
// rectangle gives 0. Callers compare the count with a small threshold rather than an exact number,
// since the exact count depends on the font.
std::size_t inkIn(HWND w, const RECT& r) {
    std::size_t n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += isInk(testing::PixelAt(w, x, y));
    return n;
}

// Without VISTREL_SCREENSHOTS in the environment nothing is written, so a test may call this
// anywhere without changing its result.
void saveShot(HWND w, const std::string& name) {
    if (const char* dir = std::getenv("VISTREL_SCREENSHOTS"))
        testing::SaveWindowImage(w, std::string(dir) + "/" + name);
}

// 181 rows of 30 cells, then 19 rows with one cell each: rows 0 to 199, where rows 181 to 199 hold
// a text in column 0 alone.
std::string wideSheet() {
    return "cells 30 6\nread\n181*rows 0 30\n19*rows 181 1\neof\n";
}

// The text of a printed PDF, pages apart by form feeds, laid out as it stands; empty without pdftotext.
std::string printedText(const std::string& pdf) {
    // The text lands beside the PDF under the same name with .txt added. It is not removed here,
    // so a caller that cleans up has to remove both files.
    const std::string txt = pdf + ".txt";
    if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return {};
    std::ifstream in(txt);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The exit status of the shell's own lookup is the answer. The tests that print use it to skip on
// a machine without the tool, but to fail when CI is set, so that a build there cannot pass
// without having checked the pages.
bool havePdftotext() {
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// Every sheet sample through its filter, the chunker and the spreadsheet engine on the off-screen display: shown
// at its start and its end, paged, selected whole and copied. Each folder waits for its filter to be built.
TEST(GridSamples, EverySheetSampleIsShownPagedAndCopied) {
    VISTREL_REQUIRE_SAMPLES();
    struct Family {
        const char* prefix;
        const char* filter;
    };
    // The first string picks the samples by the start of their path, the second is the filter that
    // reads them. The filter's name has no extension here; .DLL is added just for the check that
    // it has been built.
    const Family families[] = {{"sheet/excel-", "RF70XL5"},
                               {"sheet/lotus-wk1", "RF70WKS"},
                               {"sheet/lotus-wks", "RF70WKS"},
                               {"sheet/multiplan/pronom-MultiPlan_v4.2", "RF70MP"}};
    int shown = 0;
    for (const Family& f : families) {
        const std::string filter = std::string(VISTREL_MODULE_DIR) + "/" + f.filter;
        if (!fs::exists(filter + ".DLL")) continue;
        for (const std::string& sample : test::samplesUnder({f.prefix})) {
            const std::string& path = sample;
            uint16_t id = 0;
            // A file that is not identified is passed over, not failed. The id found here goes to
            // the view below, so the filter is told which format it is to read.
            if (FIIDFILE(path.c_str(), &id) != 0) continue;
            test::StandInView grid(sheetProc, filter, path, 0, 480, 320, id);
            // The spreadsheet engine shows sections of cells, so a sample whose first section is
            // of another type does not count as shown, nor does one that the filter cannot open.
            if (!grid.run().ready() || grid.run().section(0).type != SectionType::Cells) continue;
            grid.run().readAll();
            // The chunker is read to its end directly, behind the engine's back, so the engine has
            // to be told by message that there is more before it is painted and scrolled.
            grid.send(kEngineMoreData);
            grid.paint();
            if (shown++ == 0) saveShot(grid.display, "grid-sample.png");
            // 4096 is the far end of the thumb's range, which rowForThumb maps to the last row.
            // Paging up from there then goes back over chunks before the end.
            grid.send(WM_VSCROLL, SB_THUMBPOSITION, 4096);
            grid.paint();
            grid.send(WM_KEYDOWN, VK_PRIOR, 0);
            grid.send(WM_HSCROLL, SB_THUMBPOSITION, 4096);
            grid.paint();
            grid.send(TEVVWM_SELECTALL);
            EXPECT_FALSE(grid.copied().empty()) << sample;
        }
    }
    // With no filter built or no sample usable the loop has checked nothing, and the test reports
    // a skip instead of a pass.
    if (!shown) GTEST_SKIP() << "no sheet filter is built";
}

// Asks the two loaded modules the questions the view window asks: numbers by kind, the name
// written into a buffer passed as the last number, and the size of the options handed to a
// callback. No window exists for this, so a query has to be answered with a null window and no
// instance.
TEST(GridEngines, TellTheViewWindowWhatTheyAre) {
    struct Answer {
        WPARAM kind;
        LRESULT sheet, database;
    };
    // Kind 5 is the one answer in which the two engines differ, 1 for the sheet and 2 for the
    // database. Kinds 9 and 0 expect 0.
    const Answer answers[] = {{1, 64, 64}, {2, 80, 80}, {4, 1, 1}, {5, 1, 2},
                              {6, 15, 15}, {7, 7, 7},   {9, 0, 0}, {0, 0, 0}};
    const EngineProc sheet = test::engineProcOf("QE70SS.DLL"), database = test::engineProcOf("QE60DB.DLL");
    ASSERT_TRUE(sheet && database);
    for (const Answer& a : answers) {
        EXPECT_EQ(sheet(HWND{}, kEngineQuery, a.kind, 0, nullptr), a.sheet) << a.kind;
        EXPECT_EQ(database(HWND{}, kEngineQuery, a.kind, 0, nullptr), a.database) << a.kind;
    }
    char name[kEngineNameBytes] = {};
    EXPECT_EQ(sheet(HWND{}, kEngineQuery, 8, reinterpret_cast<LPARAM>(name), nullptr), 0);
    EXPECT_STREQ(name, "Spreadsheet");
    database(HWND{}, kEngineQuery, 8, reinterpret_cast<LPARAM>(name), nullptr);
    EXPECT_STREQ(name, "Database");
    // Static, because the routine below is passed as a plain function pointer and so cannot
    // capture locals. One call from each engine puts the sheet's size in the first place and the
    // database's in the second; the remainder by 2 keeps the index inside the array.
    static WORD sizes[2];
    static int calls = 0;
    const auto routine = +[](WORD, WORD size, void*) -> BOOL {
        sizes[calls++ % 2] = size;
        return 0;
    };
    sheet(HWND{}, kEngineSaveOptions, 7, reinterpret_cast<LPARAM>(routine), nullptr);
    database(HWND{}, kEngineSaveOptions, 7, reinterpret_cast<LPARAM>(routine), nullptr);
    EXPECT_EQ(sizes[0], 127);
    EXPECT_EQ(sizes[1], 129);
}

// A sheet wider than one column group: its groups' chunks close in any order, and the last rows have cells
// only in the first group.
TEST(GridSheet, TheLastRowsOfAWideSheetAreShownFoundAndCopied) {
    // Nothing is read ahead here. The section is still incomplete when the view opens, so
    // selecting all has to read to the end by itself for the last row to be 199 straight after it.
    Grid grid(wideSheet());
    grid.send(TEVVWM_SELECTALL);
    EXPECT_EQ(grid.view().model().lastRow(), 199u);
    const std::vector<std::string> lines = grid.copiedLines();
    ASSERT_EQ(lines.size(), 200u);
    // Each of the two texts with its tab is 7 characters, so the first 14 are compared and the
    // rest of the line is taken from the line itself.
    EXPECT_EQ(lines[180], "\tR180C0\tR180C1" + lines[180].substr(14));
    // A tab stands before each of the 30 cells, empty ones too: one before the text and 29 after
    // it.
    EXPECT_EQ(lines[199], "\tR199C0" + std::string(29, '\t'));

    grid.send(WM_VSCROLL, SB_THUMBPOSITION, 4096);
    grid.paint();
    // With the thumb at its end the last row stands at the top of the window, not at the bottom.
    EXPECT_EQ(grid.view().firstRow(), 199u);
    EXPECT_GT(inkIn(grid.display, grid.view().cellRect(0, 199)), 10u) << "the last row's cell is drawn";
    saveShot(grid.display, "grid-end.png");

    TevSearchRecord search{};
    std::strcpy(search.text, "R195C0");
    search.length = 6;
    // Direction 1 searches forwards and 2 backwards. The hit becomes the selection's anchor, which
    // is how the tests see where a search ended.
    search.direction = 1;
    EXPECT_EQ(grid.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
    EXPECT_EQ(grid.view().selection().anchorRow, 195u);
}

// An Excel 2 worksheet whose dimensions give three columns over 6,000 rows, each with the text RnC0 in column 0;
// row 3,000 reaches column 30 and row 5,000 column 2 again, each with a text RnCm there.
test::Bytes growingExcelSheet() {
    test::ByteBuilder b;
    // A record is a 16-bit type, a 16-bit length of the body alone, then the body, all low byte
    // first. Building the body first gives its length without counting by hand.
    const auto record = [&](WORD type, const test::ByteBuilder& body) {
        b.u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body.bytes());
    };
    // The body is row, column, three bytes of cell attributes, a length byte and the text. For
    // R3000C30 that is 2 + 2 + 3 + 1 + 8 = 16 bytes.
    const auto label = [&](WORD row, WORD column) {
        const std::string text = "R" + std::to_string(row) + "C" + std::to_string(column);
        record(0x0004,
               test::ByteBuilder().u16le(row).u16le(column).fill(3).u8(static_cast<unsigned>(text.size())).text(text));
    };
    record(0x0009, test::ByteBuilder().u16le(2).u16le(0x10));
    // The ends of both ranges are one past the last, so 6000 and 3 declare rows 0 to 5999 and
    // columns 0 to 2. Column 30 of row 3000 therefore lies outside what the sheet declares.
    record(0x0000, test::ByteBuilder().u16le(0).u16le(6000).u16le(0).u16le(3));
    for (WORD row = 0; row < 6000; ++row) {
        // Rows are written in ascending order, so a reader meets column 30 after 3000 rows, long
        // after the first screen has been laid out with three columns.
        label(row, 0);
        if (row == 3000) label(row, 30);
        if (row == 5000) label(row, 2);
    }
    record(0x000A, test::ByteBuilder());
    return b.bytes();
}

// The columns of a sheet that grow at a row past the first screen are in the grid once it has read there:
// headings, widths and the scroll range, the search, the copy and the save, rows before and after alike.
TEST(GridSheet, ColumnsThatGrowWhileReadingAreShownFoundCopiedAndSaved) {
    const test::TempFile file(growingExcelSheet(), "growing.xls");
    const std::string filter = std::string(VISTREL_MODULE_DIR) + "/RF70XL5";
    std::string savedEarly;
    {
        // This view lives in a block of its own and is gone before the second one opens the same
        // file. It is never read on by the test, so its save starts from the three declared
        // columns and has to meet the growth itself.
        GridOnFile early(file.path(), sheetProc, 480, 320, filter);
        ASSERT_TRUE(early.run().ready());
        ASSERT_FALSE(early.view().model().complete());
        EXPECT_EQ(early.view().model().columns(), 3u) << "the first screen has the declared columns";
        savedEarly = early.saved();
    }
    GridOnFile grid(file.path(), sheetProc, 480, 320, filter);
    grid.readAll();
    ASSERT_EQ(grid.view().model().columns(), 31u);
    // Column names count from A at 0: Z is 25, AA is 26, and so AE is 30.
    EXPECT_EQ(grid.view().model().columnName(30), "AE");
    // The grown columns must have widths, not just names: column 30 starts to the right of column
    // 29 only if column 29 takes up room.
    EXPECT_GT(grid.view().cellRect(30, 0).left, grid.view().cellRect(29, 0).left);

    TevSearchRecord search{};
    std::strcpy(search.text, "R3000C30");
    // The length is that of the text without its NUL, the 8 characters of R3000C30. The record
    // carries it apart from the text, so the two must be changed together.
    search.length = 8;
    search.direction = 1;
    ASSERT_EQ(grid.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
    EXPECT_EQ(grid.view().selection().anchorRow, 3000u);
    EXPECT_EQ(grid.view().selection().anchorColumn, 30u);
    grid.paint();
    EXPECT_GT(grid.view().firstColumn(), 2u) << "scrolled to the grown column";
    EXPECT_GT(inkIn(grid.display, grid.view().cellRect(30, 3000)), 10u) << "the grown column's cell is drawn";
    // With wholeSection at 0 the selection is printed, which after the search is the one found
    // cell. This part alone depends on the tool, so its absence does not end the test: the copy
    // and the save are still checked.
    if (havePdftotext()) {
        // The process id in the name keeps test programs that run at the same time from writing to
        // one file.
        const std::string pdf =
            (fs::temp_directory_path() / ("grid-grown-" + std::to_string(::getpid()) + ".pdf")).string();
        PrintRecord record = test::letterPages();
        record.wholeSection = 0;
        ASSERT_TRUE(test::printIntoPdf(grid, pdf, record));
        EXPECT_NE(printedText(pdf).find("R3000C30"), std::string::npos) << "the found cell prints";
        fs::remove(pdf);
        fs::remove(pdf + ".txt");
    } else if (std::getenv("CI")) {
        ADD_FAILURE() << "pdftotext is needed under CI";
    }

    grid.send(TEVVWM_SELECTALL);
    const std::vector<std::string> lines = grid.copiedLines();
    ASSERT_EQ(lines.size(), 6000u);
    // 31 columns give 31 tabs in each row, also in rows read before the sheet grew: one before
    // R0C0 and 30 for the empty columns 1 to 30. In row 5000 the text of column 2 stands after two
    // tabs and 28 follow it.
    EXPECT_EQ(lines[0], "\tR0C0" + std::string(30, '\t'));
    EXPECT_EQ(lines[3000], "\tR3000C0" + std::string(30, '\t') + "R3000C30");
    EXPECT_EQ(lines[5000], "\tR5000C0\t\tR5000C2" + std::string(28, '\t'));

    // The save, read back through the RTF filter: every row has its 31 cells, with each text in its place.
    const std::string rtf = grid.saved();
    EXPECT_EQ(savedEarly, rtf) << "a save begun at the first screen, before the columns grew, writes the same";
    const test::TempFile saved(std::string_view(rtf), "growing.rtf");
    const std::string text = test::traceFile("RF70RTF", saved.path());
    // Walks the trace row by row: the piece up to the next row mark is taken, and the search goes
    // on 5 characters later, past the mark itself. A missing row ends the test at the assertion
    // instead of shifting the later ones.
    std::size_t at = 0;
    for (DWORD row = 0; row < 6000; ++row) {
        const std::size_t end = text.find("<row>", at);
        ASSERT_NE(end, std::string::npos) << "row " << row;
        const std::string cells = text.substr(at, end - at);
        // Column 0 is filled in every row and the other 30 are empty but for two cells. Row 5000
        // thus expects R5000C0, an empty cell, R5000C2 and 28 empty cells, each closed by its cell
        // mark.
        std::string expected = "R" + std::to_string(row) + "C0<cell>";
        for (WORD column = 1; column <= 30; ++column) {
            const bool filled = (row == 3000 && column == 30) || (row == 5000 && column == 2);
            expected += (filled ? "R" + std::to_string(row) + "C" + std::to_string(column) : "") + "<cell>";
        }
        // The expected run is looked for inside the piece and not compared with all of it, since
        // the first piece also takes in whatever the trace holds before the first row.
        ASSERT_NE(cells.find(expected), std::string::npos) << "row " << row << ": " << cells;
        at = end + 5;
    }
}

TEST(GridSheet, PaintsHeadingsGridlinesAndAlignedTexts) {
    // The first number of a text is its alignment, 0 left, 1 right, 2 centred, and the second is 1
    // for bold. The four texts fill row 0, the long one in the last of the four columns, where no
    // cell to the right can cut it off.
    Grid grid(
        "cells 4 12\nread\n"
        "text 0 0 Left\ntext 1 0 Right\ntext 2 1 Centre\ntext 0 0 A text that runs over its neighbours\n"
        "3*rows 1 4\neof\n");
    grid.readAll();
    grid.paint();
    saveShot(grid.display, "grid-sheet.png");
    GridView& v = grid.view();
    const RECT a1 = v.cellRect(0, 0), b1 = v.cellRect(1, 0), d1 = v.cellRect(3, 0);
    // Left text starts at the cell's left, right text ends at its right.
    const auto inkColumns = [&](const RECT& r) {
        // Collects the x positions at which the cell has any ink, each once and in ascending
        // order, so the front is the left end of the text and the back its right end. The cell's
        // last row of pixels is left out of the scan.
        std::vector<int> xs;
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom - 1; ++y)
                if (isInk(testing::PixelAt(grid.display, x, y))) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    const std::vector<int> left = inkColumns(a1), right = inkColumns(b1);
    // Both must hold ink before their ends are read, as the front or back of an empty vector is
    // undefined.
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    EXPECT_LT(left.front() - a1.left, 6);
    EXPECT_LT(b1.right - right.back(), 8);
    // The long text of D1 runs on past the sheet's last column into the grey.
    EXPECT_GT(
        inkIn(grid.display, RECT{d1.right, d1.top, std::min(d1.right + 40, grid.view().clientWidth()), d1.bottom - 1}),
        0u);
    // The headings: column names and row numbers in raised boxes.
    EXPECT_GT(inkIn(grid.display, RECT{a1.left, 0, a1.right, v.headingHeight()}), 5u);
    // The row's own heading box lies left of the cells, from the window's edge to the heading
    // width, at the height of the first row.
    EXPECT_GT(inkIn(grid.display, RECT{0, a1.top, v.headingWidth(), a1.bottom}), 5u);
}

TEST(GridSheet, PageMovesShowEveryRowWhollyAndComeBack) {
    Grid grid("cells 40 4\nread\n60*rows 0 40\neof\n");
    grid.readAll();
    GridView& v = grid.view();
    // Headings and four rows of room; the fourth ends on the window's edge and counts as not shown.
    const int height = v.headingHeight() + 4 * v.rowHeight();
    // The window is resized through its own message, so the view works out its visible rows again
    // as it would for a user. Three rows now count as wholly shown, and that is the step of a
    // page.
    grid.send(WM_SIZE, 0, MAKELONG(480, height));
    std::set<DWORD> seen;
    std::vector<DWORD> stops;
    // Ends when a page down no longer moves the view, that is when the first row equals the last
    // stop; the bound of 100 is there for a view that never settles. The stops are 0, 3, 6 and so
    // on to 57, and then 59, because 60 lies past the last row.
    for (int k = 0; k < 100 && (stops.empty() || stops.back() != v.firstRow()); ++k) {
        stops.push_back(v.firstRow());
        for (DWORD r = v.firstRow(); r < v.firstRow() + v.visibleRows(); ++r) seen.insert(r);
        grid.send(WM_KEYDOWN, VK_NEXT, 0);
    }
    // Exactly 60 also means that visibleRows counts no rows beyond the end: at the stop of 59, two
    // rows too many would be in the set otherwise.
    EXPECT_EQ(seen.size(), 60u) << "every row was wholly shown at some page";
    EXPECT_EQ(stops[1], 3u);
    EXPECT_EQ(stops.back(), 59u) << "the last page stops at the last row";
    seen.clear();
    // Going back from 59 the stops are 56, 53 and so on to 2, then 0. The first of them shows rows
    // 56 to 58, so row 59, seen before the first key, is never added again and 59 rows remain.
    for (int k = 0; k < 100 && v.firstRow() > 0; ++k) {
        grid.send(WM_KEYDOWN, VK_PRIOR, 0);
        for (DWORD r = v.firstRow(); r < v.firstRow() + v.visibleRows(); ++r) seen.insert(r);
    }
    EXPECT_EQ(v.firstRow(), 0u);
    EXPECT_EQ(seen.size(), 59u) << "coming back shows every row but the last wholly";
}

TEST(GridSheet, PageRightShowsEveryColumnOfUnevenWidthsWholly) {
    // No width is given on the cells line; each column line that follows adds one column of its
    // own width. The mixture of 2 to 15 characters makes the number of columns on a page change
    // from page to page.
    std::string script = "cells 0\n";
    const int widths[] = {4, 12, 3, 9, 15, 2, 7, 11, 5, 14, 6, 3, 10, 8, 4};
    for (const int w : widths) script += "column " + std::to_string(w) + "\n";
    Grid grid(script + "read\n2*rows 0 15\neof\n", sheetProc, 300, 200);
    grid.readAll();
    GridView& v = grid.view();
    std::set<WORD> seen;
    for (int k = 0; k < 30; ++k) {
        // The count of visible columns may take in one that is cut off, so each is added only if
        // its right edge is inside the window. A page step that jumps past a cut column would
        // leave it out of the set for good.
        for (WORD c = v.firstColumn(); c < v.firstColumn() + v.visibleColumns(); ++c) {
            if (v.cellRect(c, 0).right < v.clientWidth()) seen.insert(c);
        }
        // A page right that leaves the first column where it was has reached the end. The bound of
        // 30 is more than the 15 columns need even at one column a page.
        const WORD before = v.firstColumn();
        grid.send(WM_HSCROLL, SB_PAGEDOWN, 0);
        if (v.firstColumn() == before) break;
    }
    EXPECT_EQ(seen.size(), std::size(widths));
    for (int k = 0; k < 30 && v.firstColumn() > 0; ++k) grid.send(WM_HSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(v.firstColumn(), 0);
}

// With rows or columns selected there is no block to extend, and Shift with an arrow changes nothing; with a
// block it inverts exactly the cells whose state changes. Either way the window shows what a repaint shows.
TEST(GridSheet, ShiftArrowsLeaveTheWindowAsARepaintShowsIt) {
    Grid grid("cells 8 6\nread\n12*rows 0 8\neof\n");
    grid.readAll();
    grid.paint();
    const POINT b = grid.centre(1, 0), c = grid.centre(2, 0);
    // Half the heading's height is a point inside the column headings. The plain click selects
    // column 1 and the one with Shift extends the range to column 2.
    grid.click(b.x, grid.view().headingHeight() / 2);
    grid.click(c.x, grid.view().headingHeight() / 2, MK_SHIFT);
    ASSERT_EQ(grid.view().selection().kind, SelectionKind::Columns);
    // The whole window is kept as pixels, so a stray inversion anywhere shows up, not just one in
    // the selected columns.
    const std::vector<COLORREF> columns = grid.pixels();
    grid.press(VK_RIGHT, user::kShift);
    grid.press(VK_DOWN, user::kShift);
    EXPECT_EQ(grid.pixels(), columns);
    grid.paint();
    EXPECT_EQ(grid.pixels(), columns) << "a repaint shows the same selection";

    grid.click(c.x, grid.centre(2, 3).y);
    // The anchor is column 2, row 3. The end goes right to column 4, down to row 4, left to column
    // 1 and up to row 2, so the block shrinks and crosses its anchor in both directions. Those are
    // the moves in which some cells leave the selection while others join it.
    for (const UINT key : {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_LEFT, VK_LEFT, VK_LEFT, VK_UP, VK_UP}) {
        grid.press(key, user::kShift);
        // Taken before the repaint, this is what the key's own inversions left on screen.
        // Comparing it with a full paint after each key keeps two wrong inversions from cancelling
        // each other out.
        const std::vector<COLORREF> extended = grid.pixels();
        grid.paint();
        EXPECT_EQ(grid.pixels(), extended) << "after " << key;
    }
    EXPECT_EQ(grid.view().selection().endColumn, 1);
    EXPECT_EQ(grid.view().selection().endRow, 2u);
}

// Columns picked with Ctrl: twenty separate ranges at most, a column beside a range still joins it, picking a
// selected column again drops it, and rows picked with Ctrl then select the crossings. The window shows at
// every step what a repaint shows.
TEST(GridSheet, ColumnsAndRowsPickedWithCtrlStayWithinTwentyRangesAndShowAsARepaint) {
    Grid grid("cells 48 1\nread\n30*rows 0 48\neof\n", sheetProc, 640, 320);
    grid.readAll();
    grid.paint();
    GridView& v = grid.view();
    const int headingY = v.headingHeight() / 2;
    // Clicks a column's heading and checks that the partial update equals a full repaint. The
    // click is aimed through the cell's centre, so the column has to be inside the window; 48
    // columns of one character are meant for that at 640 pixels.
    const auto column = [&](WORD c, WPARAM keys) {
        grid.click(grid.centre(c, 0).x, headingY, keys);
        const std::vector<COLORREF> shown = grid.pixels();
        grid.paint();
        EXPECT_EQ(grid.pixels(), shown) << "column " << c;
    };
    column(0, 0);
    // Columns 2 to 38 in steps of two are 19 ranges, which with column 0 make the full 20. The
    // gaps between them keep the ranges from joining.
    for (WORD c = 2; c < 40; c += 2) column(c, MK_CONTROL);
    EXPECT_EQ(v.selection().columns.ranges().size(), 20u);
    // Column 42 touches no range, the nearest being 38, so it would need a range of its own.
    // Column 39 stands beside 38 and only lengthens that range, which is allowed although all 20
    // are in use.
    column(42, MK_CONTROL);
    EXPECT_FALSE(v.selection().columns.contains(42)) << "a 21st range is refused";
    column(39, MK_CONTROL);
    EXPECT_TRUE(v.selection().columns.contains(39)) << "a column beside a range joins it";
    column(4, MK_CONTROL);
    EXPECT_FALSE(v.selection().columns.contains(4)) << "picking a selected column drops it";
    // 20 columns picked, one joined and one dropped leave 20.
    EXPECT_EQ(v.selection().columns.count(), 20u);

    // A click in the row headings with Ctrl adds a row to the columns already chosen. The
    // selection then means the cells where row 5 meets the chosen columns, not the whole row.
    grid.click(v.headingWidth() / 2, grid.centre(0, 5).y, MK_CONTROL);
    EXPECT_EQ(v.selection().kind, SelectionKind::RowsWithColumns);
    const std::vector<COLORREF> crossings = grid.pixels();
    grid.paint();
    EXPECT_EQ(grid.pixels(), crossings);
    const std::vector<std::string> lines = grid.copiedLines();
    ASSERT_EQ(lines.size(), 1u) << "the one row";
    // Column 4 was dropped, so the cells after R5C2 go on at column 6; the compared text stops
    // before that number.
    EXPECT_EQ(lines[0].substr(0, 12), "\tR5C0\tR5C2\tR");
}

// A drag below the window scrolls at once and again with every tick until the button is let go.
TEST(GridSheet, ADragBelowTheWindowScrollsWithTheTicksUntilItEnds) {
    Grid grid("cells 4 6\nread\n300*rows 0 4\neof\n");
    grid.readAll();
    GridView& v = grid.view();
    const POINT a = grid.centre(1, 1);
    grid.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(a.x, a.y));
    // Two row heights and one pixel below the window. The move itself scrolls one row, plus one
    // for each whole row height outside, so the first row becomes 1 + 2 = 3.
    const int below = v.clientHeight() + 2 * v.rowHeight() + 1;
    grid.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(a.x, below));
    EXPECT_EQ(v.firstRow(), 3u) << "one row, and one for each row height below the window";
    EXPECT_TRUE(BKPENDING()) << "the ticks go on with the drag";
    // A tick carries no position and looks at where the pointer really is. The message above did
    // not move it, so it is put at the same place first. Pumping may already run ticks, which is
    // why the row to compare with is read afterwards.
    testing::MoveMouse(grid.display, a.x, below);
    testing::Pump();
    const DWORD after = v.firstRow();
    // Message 3024 is the background tick, sent by hand here so that the test does not wait for
    // one.
    grid.send(3024);
    EXPECT_GT(v.firstRow(), after) << "a tick scrolls again where the pointer is";
    grid.send(WM_LBUTTONUP, 0, MAKELONG(a.x, below));
    // Letting the button go does not take the ticks back at once; the next tick finds the drag
    // over and gives them up. The test therefore needs one more before it asks whether any is
    // pending.
    grid.send(3024);
    EXPECT_FALSE(BKPENDING()) << "the first tick after the drag gives the ticks up";
    // The anchor stays at the row where the button went down, although that row has long scrolled
    // out of the window. Only the end of the block follows the pointer.
    EXPECT_EQ(v.selection().anchorRow, 1u);
    EXPECT_GT(v.selection().endRow, 10u);
}

TEST(GridSheet, ALeftPressWhileTheRightButtonIsDownIsIgnored) {
    Grid grid("cells 4 6\nread\n6*rows 0 4\neof\n");
    grid.readAll();
    const POINT c = grid.centre(2, 3);
    // The right button is held down across the click. The same click is repeated once the button
    // is up, which shows that the first was ignored for the button's sake and not because it
    // missed the cell.
    grid.send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELONG(c.x, c.y));
    grid.click(c.x, c.y);
    EXPECT_EQ(grid.view().selection().anchorRow, 0u);
    grid.send(WM_RBUTTONUP, 0, MAKELONG(c.x, c.y));
    grid.click(c.x, c.y);
    EXPECT_EQ(grid.view().selection().anchorRow, 3u);
    EXPECT_EQ(grid.view().selection().anchorColumn, 2);
}

TEST(GridSheet, ARowSelectionOfTwoRowsCopiesAndPrintsThoseRowsOnly) {
    Grid grid("cells 3 6\nread\n10*rows 0 3\neof\n");
    grid.readAll();
    const int x = grid.view().headingWidth() / 2;
    grid.click(x, grid.centre(0, 3).y);
    // Ctrl adds row 7 as a second range and leaves rows 4 to 6 between them unselected. A plain
    // click would have replaced row 3.
    grid.click(x, grid.centre(0, 7).y, MK_CONTROL);
    ASSERT_EQ(grid.view().selection().rows.count(), 2u);
    EXPECT_EQ(grid.copiedLines(), (std::vector<std::string>{"\tR3C0\tR3C1\tR3C2", "\tR7C0\tR7C1\tR7C2"}));
    // The whole section is saved whatever is selected.
    const std::string rtf = grid.saved();
    // Each search starts at the previous hit, so the rows must come in ascending order, and a
    // second search behind the hit shows that none is written twice. Ten rows keep the numbers to
    // one digit.
    std::size_t at = 0;
    for (int row = 0; row < 10; ++row) {
        const std::string cell = "R" + std::to_string(row) + "C0";
        const std::size_t found = rtf.find(cell, at);
        ASSERT_NE(found, std::string::npos) << cell;
        EXPECT_EQ(rtf.find(cell, found + 1), std::string::npos) << cell << " once";
        at = found;
    }
}

TEST(GridSheet, AFillTextThatMeasuresNothingIsDrawnOnce) {
    // Alignment 3 fills the cell by repeating its text across the width. A text without any width
    // gives that repetition nothing to advance by, so the paint must return for the check on the
    // second cell to be reached at all.
    Grid grid("cells 2 10\nread\ntext 3 0 \\x81\\x8D\\x8F\\x90\\x9D\ntext 3 0 ab\neof\n");
    grid.readAll();
    grid.paint();
    EXPECT_GT(inkIn(grid.display, grid.view().cellRect(1, 0)), 0u) << "the fill of ab repeats across its cell";
}

TEST(GridSheet, TheTextOfACopyLeavesNulBytesOut) {
    // The doubled backslash leaves the escape to the script filter, which puts a real NUL between
    // a and b. The C++ string itself holds none and is not cut short.
    Grid grid("cells 2 6\nread\ntext 0 1 a\\x00b\ntext 0 0 next\neof\n");
    grid.readAll();
    // The options object refers to the policy's own storage, so this assignment changes the
    // formats for the whole program and outlives the test. The last line puts them back; the
    // checks between do not end the test early, so it is reached.
    std::get<0>(std::tie(kSheetPolicy.options().formats)) = kCopyText | kCopyRtf | kCopyWsWin;
    grid.send(TEVVWM_SELECTALL);
    grid.send(TEVVWM_COPY);
    EXPECT_EQ(grid.clipboard(nullptr), "\tab\tnext\r\n");
    EXPECT_NE(grid.clipboard("Rich Text Format").find("ab\\cell"), std::string::npos);
    // The first cell is bold, hence the mark that ends the bold type between its text and the next
    // cell's tab.
    EXPECT_NE(grid.clipboard("WSWin Text").find("\tab<FW-1>\tnext"), std::string::npos);
    kSheetPolicy.options().formats = kCopyText | kCopyRtf;
}

TEST(GridSheet, SearchFindsTextCellsInReadingOrderButNeverTheAnchor) {
    // Three columns give two rows: alpha, the number 123 and ABC, then x123, abc and alpha. Each
    // search below starts at the anchor the one before it left, so the order of the calls matters.
    Grid grid(
        "cells 3 8\nread\ntext 0 0 alpha\nnum 0 0 0 0 0 0 123\ntext 0 0 ABC\ntext 0 0 x123\ntext 0 0 abc\n"
        "text 0 0 alpha\neof\n");
    grid.readAll();
    TevSearchRecord search{};
    // The answer is 0 for a hit, 1 for none and -1 for a request that is refused. The anchor is
    // returned with it, as a hit moves the selection there.
    const auto find = [&](const char* text, WORD matchCase, WORD direction) {
        std::strcpy(search.text, text);
        search.length = static_cast<WORD>(std::strlen(text));
        search.matchCase = matchCase;
        search.direction = direction;
        const LRESULT r = grid.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search));
        return std::make_tuple(r, grid.view().selection().anchorRow, grid.view().selection().anchorColumn);
    };
    // From the first cell the number 123 in row 0 is passed over, and the hit is inside x123 in
    // row 1: a part of a text is enough.
    EXPECT_EQ(find("123", 1, 1), std::make_tuple(LRESULT{0}, DWORD{1}, WORD{0})) << "the number cell is not searched";
    EXPECT_EQ(find("abc", 1, 1), std::make_tuple(LRESULT{0}, DWORD{1}, WORD{1}));
    // A matchCase of 2 ignores case. Going back from abc at row 1, column 1, the search passes
    // x123 and stops at ABC in row 0, column 2.
    EXPECT_EQ(find("abc", 2, 2), std::make_tuple(LRESULT{0}, DWORD{0}, WORD{2})) << "case folded, backwards";
    EXPECT_EQ(find("alpha", 1, 1), std::make_tuple(LRESULT{0}, DWORD{1}, WORD{2}));
    // Message 2042 repeats the last search. The anchor is on the last cell, which itself holds
    // alpha, and is still not reported. With 2 the search goes backwards and finds the alpha of
    // the first cell; 3 is no direction and is refused.
    EXPECT_EQ(grid.send(2042, 0, 0), 1) << "the anchor is never found again";
    EXPECT_EQ(grid.send(2042, 2, 0), 0);
    EXPECT_EQ(grid.send(2042, 3, 0), -1);
    search.length = 0;
    EXPECT_EQ(grid.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), -1);
}

// The record's length is the host's: a pattern is at most the record's 80 bytes of text.
TEST(GridSheet, ASearchLengthPastTheRecordReadsOnlyTheRecord) {
    Grid grid(std::string("cells 1 90\nread\ntext 0 0 ") + std::string(85, 'x') + "\ntext 0 0 y\neof\n");
    grid.readAll();
    // The record has a heap block of its own, so a read that followed the length of 200 would
    // leave the allocation instead of landing in some neighbouring local. The text is filled to
    // its last byte and has no NUL to stop at.
    auto search = std::make_unique<TevSearchRecord>();
    std::memset(search->text, 'x', sizeof search->text);
    search->length = 200;
    search->matchCase = 1;
    search->direction = 1;
    // A search never reports the anchor, so the anchor must be off the cell of 85 letters.
    // Forwards from row 1 there is nothing, hence 1; backwards the 80 letters of the pattern fit
    // into the 85. A pattern of 200 could not have matched.
    grid.click(grid.centre(0, 1).x, grid.centre(0, 1).y);
    ASSERT_EQ(grid.view().selection().anchorRow, 1u);
    ASSERT_EQ(grid.view().model().cell(0, 0).text.size(), 85u);
    EXPECT_EQ(grid.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(search.get())), 1) << "from the cell after it";
    EXPECT_EQ(grid.send(2042, 2, 0), 0);
}

TEST(GridScroll, ThumbsMapRowsOfMillionsOfRecordsBothWays) {
    struct Case {
        WORD thumb;
        DWORD lastRow, row;
    };
    // The row is thumb times last row over 4096, rounded down: 2048 x 1999999 / 4096 is 999999.5
    // and gives 999999. At 4096 the product is above 8 thousand million and does not fit in 32
    // bits. A thumb of 5000 counts as 4096.
    const Case cases[] = {
        {4096, 1999999, 1999999}, {0, 1999999, 0}, {2048, 1999999, 999999}, {4096, 0, 0}, {5000, 99, 99}};
    for (const Case& c : cases) EXPECT_EQ(rowForThumb(c.thumb, c.lastRow), c.row) << c.thumb;
    // 1500000 x 4096 / 1999999 is just above 3072, and this product too is past 32 bits. A last
    // row of 0 has to give 0 without dividing by it.
    EXPECT_EQ(thumbForRow(1500000, 1999999), 3072u);
    EXPECT_EQ(thumbForRow(1999999, 1999999), 4096u);
    EXPECT_EQ(thumbForRow(5, 0), 0u);
}

TEST(GridOutput, SavingWhereItCannotBeWrittenAnswersNonzeroAndKeepsTheOldFile) {
    Grid grid("cells 2 6\nread\n50*rows 0 2\neof\n");
    const fs::path dir = fs::temp_directory_path() / ("grid-save-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The folder none is never made, so the file cannot be created at all.
    const std::string missing = (dir / "none" / "out.rtf").string();
    EXPECT_NE(grid.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(missing.c_str())), 0);
    const fs::path existing = dir / "old.rtf";
    std::ofstream(existing) << "old";
    // A disk that fills: writes past 64 bytes fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // A write past the limit would end the process by its signal unless that is ignored, as it is
    // here; the write then fails with an error like one on a full disk. Only the soft limit is
    // lowered, as the process may raise it again up to the hard one.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const LRESULT answer = grid.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(existing.c_str()));
    // Put back before anything is checked, because the limit holds for every file this process
    // writes, including the test's own output.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(answer, 0);
    std::ifstream in(existing);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old");
    // The one entry is old.rtf itself. Any temporary file that the failed save had left beside it
    // would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no partial file";
    // The same save succeeds once the limit is gone, so the failure before came from the limit,
    // and a failed save leaves the engine able to save again.
    EXPECT_EQ(grid.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(existing.c_str())), 0);
    EXPECT_GT(fs::file_size(existing), 64u);
    fs::remove_all(dir);
}

// A save far longer than one of the pieces it is written in is the same text as the copy of the whole sheet.
TEST(GridOutput, ALongSaveIsWrittenWholeAndInOrder) {
    Grid grid("cells 6 8\nread\n3000*rows 0 6\neof\n");
    grid.readAll();
    grid.send(TEVVWM_SELECTALL);
    grid.send(TEVVWM_COPY);
    const std::string copied = grid.clipboard("Rich Text Format");
    // Makes sure the text is more than 256 KB; a shorter one might not show pieces lost or put in
    // the wrong order.
    ASSERT_GT(copied.size(), 4u * 64 * 1024);
    const fs::path saved = fs::temp_directory_path() / ("grid-long-" + std::to_string(::getpid()) + ".rtf");
    ASSERT_EQ(grid.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(saved.string().c_str())), 0);
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), copied);
    fs::remove(saved);
}

// A save from the first step on writes the rows that reading has made final as it goes: in every layout it is
// the same text as the copy of the whole section read first. The wide sheet's column groups close their chunks
// at different rows, so a row is final only once every group has closed a chunk past it; in the gapped sheet a
// run of rows leaves the second group without a chunk, and the table of records is cut by records.
TEST(GridOutput, ASaveMadeWhileReadingIsTheCopyOfTheWholeSection) {
    // A reference into the policy's options, which all grids of this program share. Setting the
    // layout through it reaches the grids made below, and the copy taken next is what restores it
    // at the end.
    SheetOptions& o = *static_cast<SheetOptions*>(kSheetPolicy.options().block);
    const SheetOptions before = o;
    struct Case {
        const char* name;
        std::string script;
        EngineProc engine;
    };
    const Case cases[] = {
        {"narrow", "cells 6 8\nread\n3000*rows 0 6\neof\n", sheetProc},
        {"wide", wideSheet(), sheetProc},
        {"gapped", "cells 30 6\nread\n60*rows 0 30\n100*rows 60 1\n60*rows 160 30\neof\n", sheetProc},
        {"records", "fields\nfield 0 6 Count\nfield 11 8 Name\nread\n4000*records 0\neof\n", databaseProc},
    };
    for (const WORD layout : {1, 2, 3}) {
        o.rtfLayout = layout;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", layout " + std::to_string(layout));
            std::string copied;
            {
                // The reference text comes from a grid that has read everything. It is destroyed
                // before the second grid opens, so the two never share the display or the
                // clipboard.
                Grid whole(c.script, c.engine);
                whole.readAll();
                whole.send(TEVVWM_SELECTALL);
                whole.send(TEVVWM_COPY);
                copied = whole.clipboard("Rich Text Format");
            }
            Grid grid(c.script, c.engine);
            // The comparison means something only while part of the section is unread. Should a
            // script become short enough to be read with the first screen, this fails instead of
            // letting the test pass without a save that reads.
            ASSERT_FALSE(grid.view().model().complete()) << "the save starts before the end is read";
            EXPECT_EQ(grid.saved(), copied);
        }
    }
    o = before;
}

TEST(GridDatabase, ShowsFieldNamesRecordNumbersAndTextValuesAndSearchesOnlyText) {
    // Type 11 is a text of fixed length, 12 one of varying length and 0 an integer. Two records
    // are written out and three generated, so the last row is 4 and the copy has six lines with
    // the names.
    Grid grid(
        "fields\nfield 11 8 Name\nfield 0 6 Count 0 1\nfield 12 10 Note\nread\n"
        "ftext ABCDEFGHIJ\nfint 42\nfvar \\x00abc\nrec\nftext Short\nfnull\nfvar 42\nrec\n3*records 2\neof\n",
        databaseProc);
    grid.readAll();
    grid.paint();
    saveShot(grid.display, "grid-database.png");
    EXPECT_EQ(grid.view().model().lastRow(), 4u);
    grid.send(TEVVWM_SELECTALL);
    const std::vector<std::string> lines = grid.copiedLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "\tName\tCount\tNote") << "the field names come first";
    EXPECT_EQ(lines[1].substr(0, 10), "\tABCDEFGH\t") << "a fixed text is at most its length";
    // The stored text of the last field starts with a NUL, which the copy leaves out.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), "\tabc");
    // The missing Count leaves nothing between its own tab and the tab of Note, so the columns
    // stay in step.
    EXPECT_EQ(lines[2].substr(0, 8), "\tShort\t\t");
    TevSearchRecord search{};
    std::strcpy(search.text, "42");
    search.length = 2;
    search.direction = 1;
    // The selection of everything is replaced by the first cell, which gives the search its start.
    // It then meets the integer 42 in record 0 before the text 42 in record 1, and must stop at
    // the second.
    grid.click(grid.centre(0, 0).x, grid.centre(0, 0).y);
    EXPECT_EQ(grid.send(TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&search)), 0);
    EXPECT_EQ(grid.view().selection().anchorRow, 1u) << "the number field holding 42 is passed over";
    EXPECT_EQ(grid.view().selection().anchorColumn, 2);
    // On screen a field is as wide as its name when that is longer than its width.
    EXPECT_GT(grid.view().columnPixels(1), 0);
    // Clearing the lowest bit leaves the width as it was, so the width is an even number of
    // pixels.
    EXPECT_EQ(grid.view().columnPixels(0), grid.view().columnPixels(0) & ~1);
}

// The writers' worked examples: A1 "Name", B1 the double 12.5 right-aligned, A2 "X", B2 empty, both columns
// 1440 twips wide, in 10-point Helv of the swiss family.
TEST(GridPrint, TheWholeSectionIgnoresARowSelectionAndTheSelectionPrintsItsRowsAlone) {
    if (!havePdftotext()) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    Grid grid("cells 3 6\nread\n10*rows 0 3\neof\n");
    const int x = grid.view().headingWidth() / 2;
    grid.click(x, grid.centre(0, 3).y);
    grid.click(x, grid.centre(0, 7).y, MK_CONTROL);
    const std::string pdf =
        (fs::temp_directory_path() / ("grid-print-" + std::to_string(::getpid()) + ".pdf")).string();
    PrintRecord record = test::letterPages();
    ASSERT_TRUE(test::printIntoPdf(grid, pdf, record));
    const std::string whole = printedText(pdf);
    std::size_t at = 0;
    for (int row = 0; row < 10; ++row) {
        // Each search begins at the previous hit, so all ten rows must be there in order. Column 2
        // is the last, which shows that the rows are printed to their end although just two of
        // them are selected.
        const std::size_t found = whole.find("R" + std::to_string(row) + "C2", at);
        ASSERT_NE(found, std::string::npos) << row;
        at = found;
    }
    record.wholeSection = 0;
    ASSERT_TRUE(test::printIntoPdf(grid, pdf, record));
    std::istringstream lines(printedText(pdf));
    std::vector<std::string> printed;
    // The first word of each line is joined to what follows its spaces, so the row number and the
    // first text stand together whatever gap the layout left. Lines with fewer than two words,
    // such as the form feed at the end of a page, are dropped.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, rest;
        if (words >> first && std::getline(words, rest))
            printed.push_back(first + rest.substr(rest.find_first_not_of(' ')));
    }
    ASSERT_EQ(printed.size(), 3u) << "the headings and two rows";
    // Printed row numbers count from 1, so row 3 of the grid appears under 4 and row 7 under 8.
    EXPECT_EQ(printed[1].substr(0, 5), "4R3C0");
    EXPECT_EQ(printed[2].substr(0, 5), "8R7C0");
    fs::remove(pdf);
    fs::remove(pdf + ".txt");
}

// A text field of 254 characters is wider than sixteen bits of twips hold at a 12-point print font.
TEST(GridPrint, AFieldWiderThanThePagePrintsAloneOnItsPageAtItsWidth) {
    if (!havePdftotext()) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    Grid grid(
        "fields\nfield 11 254 Long\nfield 11 6 Short\nread\nftext " + std::string(40, 'w') + "\nftext s1\nrec\neof\n",
        databaseProc);
    const std::string pdf = (fs::temp_directory_path() / ("grid-wide-" + std::to_string(::getpid()) + ".pdf")).string();
    int pages = 1;
    // Counting starts at one page, and each callback whose lowest bit is clear adds another. Two
    // pages therefore mean exactly one such callback.
    ASSERT_TRUE(test::printIntoPdf(grid, pdf, test::letterPages(), [&](WPARAM last) { pages += (last & 1) ? 0 : 1; }));
    EXPECT_EQ(pages, 2);
    const std::string text = printedText(pdf);
    const std::size_t pageEnd = text.find('\f');
    ASSERT_NE(pageEnd, std::string::npos);
    // All 40 letters must be found in one run before the first form feed: the wide field is
    // neither wrapped nor carried over to a second page.
    EXPECT_NE(text.substr(0, pageEnd).find(std::string(40, 'w')), std::string::npos);
    EXPECT_EQ(text.substr(0, pageEnd).find("Short"), std::string::npos) << "the next field is on the next page";
    EXPECT_NE(text.substr(pageEnd).find("s1"), std::string::npos);
    fs::remove(pdf);
    fs::remove(pdf + ".txt");
}

// A sheet leaves out the pages that hold no cell, and those it prints keep their numbers among all the pages; a
// sheet with no cell at all prints its first page, and a database prints the pages of its every record.
TEST(GridPrint, OnlyThePagesThatHoldCellsArePrintedUnderTheirOwnNumbers) {
    if (!havePdftotext()) {
        if (std::getenv("CI")) FAIL() << "pdftotext is needed under CI";
        GTEST_SKIP() << "pdftotext is not installed";
    }
    struct Case {
        std::string script;
        EngineProc engine;
        std::vector<std::string> pageTexts;  // what each printed page holds
        bool gaps;                           // pages were left out before each but the first
    };
    const std::string database =
        "fields\nfield 11 254 Long\nfield 11 6 Short\nread\nftext " + std::string(40, 'w') + "\nfnull\nrec\neof\n";
    // In the first script 1 + 18 + 1 cells fill row 0. Of the 5995 empty cells after them 5980 are
    // rows 1 to 299 and 15 are the start of row 300, so Far is in column 15, which is P301. An
    // empty expected text is found in any page and merely asks that the page be there.
    const Case cases[] = {
        // A1 and T1, and P301: 20 columns of ten characters, a few to a page across.
        {"cells 20 10\nread\ntext 0 0 First\n18*empty\ntext 0 0 Beside\n5995*empty\ntext 0 0 Far\n4*empty\neof\n",
         sheetProc,
         {"First", "Beside", "Far"},
         true},
        {"cells 20 10\nread\n500*empty\neof\n", sheetProc, {""}, false},
        {database, databaseProc, {std::string(40, 'w'), ""}, false},
    };
    const std::string pdf =
        (fs::temp_directory_path() / ("grid-blank-" + std::to_string(::getpid()) + ".pdf")).string();
    for (const Case& c : cases) {
        Grid grid(c.script, c.engine);
        std::vector<WORD> numbers;
        // The callback sees the record for each page printed, so the numbers are those given to
        // the pages and not a count made by the test.
        ASSERT_TRUE(test::printIntoPdf(grid, pdf, test::letterPages(),
                                       [&](WPARAM, const PrintRecord& r) { numbers.push_back(r.pageNumber); }));
        std::vector<std::string> pages;
        std::istringstream text(printedText(pdf));
        // Each page of the text ends in a form feed, so splitting there gives one piece a page and
        // no empty one at the end.
        for (std::string page; std::getline(text, page, '\f');) pages.push_back(page);
        ASSERT_EQ(pages.size(), c.pageTexts.size()) << c.script;
        ASSERT_EQ(numbers.size(), c.pageTexts.size()) << c.script;
        EXPECT_EQ(numbers[0], 1) << c.script;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            EXPECT_NE(pages[k].find(c.pageTexts[k]), std::string::npos) << c.script << " page " << k;
            if (k > 0) {
                // A step of more than one between two printed pages means that pages were left out
                // there. The database's pages must follow each other directly, even though its
                // second one has no value to show.
                EXPECT_EQ(numbers[k] > numbers[k - 1] + 1, c.gaps) << c.script << " page " << k;
            }
        }
    }
    fs::remove(pdf);
    fs::remove(pdf + ".txt");
}

// Sends the dialog what a click on the control would: its id in the first number, its window in
// the low word of the second, and 0 as the notification. It does not change a check mark by
// itself; the dialog decides what to do.
void press(HWND dialog, WORD id) {
    SendMessage(dialog, WM_COMMAND, id, static_cast<LPARAM>(MAKELONG(GetDlgItem(dialog, id).value(), 0)));
}

// Runs an option dialog of an engine, filled in by the test once it shows; the dialog's answer.
LRESULT runDialog(const GridPolicy& policy, EngineDialog kind, const std::string& picture,
                  const std::function<void(HWND)>& fill) {
    // The dialog runs its own message loop and the call below returns only when it closes. The
    // work on it is therefore left here beforehand, and fill has to end by pressing OK or Cancel.
    testing::OnDialogShown([&](HWND dialog) {
        testing::Pump();
        if (const char* dir = std::getenv("VISTREL_SCREENSHOTS"))
            testing::SaveWindowImage(dialog, std::string(dir) + "/" + picture);
        fill(dialog);
    });
    const EngineOptionBlock block{kind, 0, HWND{}, HSTORE{}};
    const LRESULT answer = runOptionsDialog(policy, block);
    // The routine holds references to this call's arguments, so it is taken away before they go
    // out of scope.
    testing::OnDialogShown(nullptr);
    return answer;
}

TEST(GridDialogs, EditTheirOptionsOnOkAndNothingOnCancel) {
    // This object refers to the live options, so it shows what a dialog changed without being
    // fetched again. The copy on the next line holds values, against which the cancelled dialog is
    // compared and from which they are restored.
    GridOptions o = kSheetPolicy.options();
    const SheetOptions before = *static_cast<SheetOptions*>(o.block);
    EXPECT_EQ(runDialog(kSheetPolicy, EngineDialog::Print, "grid-print-options.png",
                        [](HWND d) {
                            EXPECT_EQ(IsDlgButtonChecked(d, 129), 1u);
                            CheckDlgButton(d, 129, 0);
                            press(d, 2);
                        }),
              0);
    EXPECT_EQ(o.printFlags, before.printFlags) << "cancel changes nothing";
    // The same change as before, now closed with OK, button 1, where Cancel was 2. With 129
    // unchecked the headings are the one print flag left.
    EXPECT_EQ(runDialog(kSheetPolicy, EngineDialog::Print, "grid-print-options.png",
                        [](HWND d) {
                            CheckDlgButton(d, 129, 0);
                            press(d, 1);
                        }),
              1);
    EXPECT_EQ(o.printFlags, kPrintHeadings);
    EXPECT_EQ(runDialog(kSheetPolicy, EngineDialog::Clipboard, "grid-clipboard-options.png",
                        [](HWND d) {
                            EXPECT_EQ(IsDlgButtonChecked(d, 108), 1u) << "the table layout";
                            // 106 and 108 belong to one group of layouts, so choosing the first
                            // has to clear the second. On OK it becomes layout 1.
                            press(d, 106);
                            EXPECT_EQ(IsDlgButtonChecked(d, 108), 0u);
                            // Setting the check mark from outside tells the dialog nothing, so the
                            // press after it brings the notification on which 107 is greyed.
                            CheckDlgButton(d, 122, 0);
                            press(d, 122);
                            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 107))) << "greyed with its format";
                            CheckDlgButton(d, 125, 1);
                            press(d, 1);
                        }),
              1);
    // Clearing 122 took RTF out and checking 125 put the legacy format in; plain text was not
    // touched.
    EXPECT_EQ(o.formats, kCopyText | kCopyLegacy);
    EXPECT_EQ(o.rtfLayout, 1);
    // 3 is the kind of no option dialog here, so the call must answer 0 without showing anything.
    // No routine is waiting to close a dialog at this point.
    const EngineOptionBlock none{static_cast<EngineDialog>(3), 0, HWND{}, HSTORE{}};
    EXPECT_EQ(runOptionsDialog(kSheetPolicy, none), 0);
    *static_cast<SheetOptions*>(o.block) = before;

    GridOptions d = kDatabasePolicy.options();
    EXPECT_EQ(runDialog(kDatabasePolicy, EngineDialog::Clipboard, "grid-database-clipboard-options.png",
                        [](HWND dialog) {
                            EXPECT_EQ(IsDlgButtonChecked(dialog, 110), 1u);
                            CheckDlgButton(dialog, 110, 0);
                            press(dialog, 1);
                        }),
              1);
    EXPECT_FALSE(d.includeHeadings());
    *d.clipboardOptions = kIncludeHeadings;
}

// The spreadsheet engine given a field section shows an empty grid and reads no chunk.
TEST(GridSheet, ASectionOfAnotherTypeShowsAnEmptyGrid) {
    Grid grid("fields\nfield 0 6 Count\nread\n5*records 0\neof\n");
    grid.readAll();
    grid.paint();
    EXPECT_EQ(grid.view().model().columns(), 0);
    grid.send(TEVVWM_SELECTALL);
    // The clipboard is emptied first, so a text left by an earlier copy cannot be taken for this
    // one's. A copy of nothing must leave it empty.
    OpenClipboard(grid.display);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(grid.copied(), "") << "nothing to copy";
    const COLORREF beyond = testing::PixelAt(grid.display, 200, 100);
    EXPECT_TRUE(GetRValue(beyond) == GetGValue(beyond) && GetRValue(beyond) > 64 && GetRValue(beyond) < 192)
        << "the grey beyond a sheet fills the window";
}

// Keeps the sheet options for the time of one test. They belong to the policy and are shared by
// the whole program, and TearDown runs even when an assertion ends a test early. The database's
// options are not covered, so tests that change those restore them themselves.
class GridWriters : public ::testing::Test {
protected:
    void SetUp() override { saved_ = sheet(); }
    void TearDown() override { sheet() = saved_; }
    static SheetOptions& sheet() { return *static_cast<SheetOptions*>(kSheetPolicy.options().block); }

    // What a copy of the whole example places in the format, with the options given.
    static std::string copy(const char* format, WORD formats, WORD rtfLayout, WORD amiLayout, bool bold = false) {
        Grid grid(std::string("cells 0\ncolumn 8 A\ncolumn 8 B\nread\ntext 0 ") + (bold ? "1" : "0") +
                  " Name\nnum 4 0 0 0 1 0 12.5\ntext 0 0 X\nempty\neof\n");
        grid.readAll();
        // The options are set once the grid has read and before it copies, so the font face, size
        // and metrics the writers see are these and do not depend on the fonts of the machine.
        SheetOptions& o = sheet();
        std::strcpy(o.face, "Helv");
        o.points = 10;
        o.formats = formats;
        o.rtfLayout = rtfLayout;
        o.amiLayout = amiLayout;
        // 0x20 is the swiss family and 0x02 a variable pitch; the family is what comes out as
        // fswiss in the font table.
        o.font.metrics.pitchAndFamily = 0x22;
        // 8 characters of an average width of 8 pixels at 15 twips a pixel: 1440 twips.
        o.font.metrics.aveCharWidth = static_cast<SHORT>(120 / (1440 / GetDeviceCaps(grid.screenIC, LOGPIXELSY)));
        grid.send(TEVVWM_SELECTALL);
        grid.send(TEVVWM_COPY);
        return grid.clipboard(format);
    }
    SheetOptions saved_;
};

// Stores the text's whole length in two of its bytes, low byte first. The place must already be
// held by two characters, so the length counts itself: a text of 300 bytes, 0x012C, gets 0x2C and
// then 0x01.
std::string withLength(std::string text, std::size_t at) {
    text[at] = static_cast<char>(text.size() & 0xFF);
    text[at + 1] = static_cast<char>(text.size() >> 8);
    return text;
}

TEST_F(GridWriters, TheExamplesComeOutByteForByte) {
    const std::string head = "{\\rtf1\\ansi \\deff0 \r\n{\\fonttbl\\f0\\fswiss Helv;}\r\n";
    // 180 twips stand before each column, so the first runs from 180 to 1620 and the second from
    // 1800 to 3240. The right-aligned 12.5 takes its stop at 3240, while the empty cell below it
    // takes a left one at 1800, and the second row needs new stops. The font size is in half
    // points, 20 for 10.
    EXPECT_EQ(copy("Rich Text Format", kCopyRtf, 1, 3),
              head +
                  "\\par \r\n\\pard \\tx180 \\tqr\\tx3240 {}\\plain\\f0\\fs20 \\tab Name\\plain\\f0\\fs20 \\tab "
                  "12.5\\par \r\n"
                  "\\pard \\tx180 \\tx1800 {}\\plain\\f0\\fs20 \\tab X\\tab \\par \r\n\\pard\\plain}");
    // In a table the cells are given by their right edges, 1440 and 1440 + 1440 = 2880. The empty
    // cell is closed without any character format.
    EXPECT_EQ(
        copy("Rich Text Format", kCopyRtf, 3, 3),
        head +
            "\\trowd \\trgaph108 \\trleft-108 \r\n\\cellx1440\\cellx2880\r\n\\pard \\intbl \r\n"
            "\\plain\\f0\\fs20 \\ql Name\\cell \\pard \\intbl \r\n\\plain\\f0\\fs20 \\qr 12.5\\cell \\pard \\intbl \r\n"
            "\\row \\pard \\intbl \r\n\\plain\\f0\\fs20 \\ql X\\cell \\pard \\intbl \r\n\\cell \\pard \\intbl \r\n"
            "\\row \\pard \\intbl \r\n\\pard\\plain}");
    EXPECT_EQ(copy(nullptr, kCopyText, 3, 3), "\tName\t12.5\r\n\tX\t\r\n");
    // After the first three numbers the ruler gives pairs of a kind and a position, with 1 for
    // left and 3 for right, at the same positions as the RTF tabs. The font size is in twentieths
    // of a point, 200 for 10. The length stands behind one leading byte, hence the 1.
    EXPECT_EQ(copy("Ami Text Format", kCopyAmi, 3, 1),
              withLength("\x01sz<+@><:I0,0,0,0><:R1,2,1,180,3,3240,><:f200, Helv,0,0,0>\tName\t12.5<:f>\r\n\r\n"
                         "<+@><:I0,0,0,0><:R1,2,1,180,1,1800,><:f200, Helv,0,0,0>\tX\t<:f>\r\n\r\n\r\n>\r\n>\r\n",
                         1));
    std::string frame =
        "\x07\x04sz[frm]\r\n\t1\r\n\t1048772\r\n\t1440\r\n\t1440\r\n\t4320\r\n\t3495\r\n\t1\r\n\t1\r\n\t1\r\n"
        "\t1 0 0 0 0 0 0\r\n\t0\r\n\t16777215\r\n\t0\r\n\t[frmlay]\r\n\t\t1840\r\n\t\t2880\r\n";
    for (const char* v : {"1", "0", "0", "1", "1440", "0", "0", "2", "0", "0", "0", "0", "1", "1584", "10656", "0"})
        frame += std::string("\t\t") + v + "\r\n";
    frame +=
        "\t[tbl]\r\n\t\t 2 2 200 86 1332 86 1 43 43\r\n\t\t[w]\r\n\t\t\t0 1440 86 6 0\r\n\t\t\t1 1440 86 6 0\r\n"
        "\t\t[e]\r\n\t\t[data]\r\n"
        "\t\t\t 0 0 0 0 0 0 0 1 0 0 0 0\r\n<:f200, Helv,0,0,0>Name<:f>\r\n\r\n>\r\n"
        "\t\t\t 0 1 16 0 0 0 0 1 0 0 0 0\r\n<+A><:f200, Helv,0,0,0>12.5<:f>\r\n\r\n>\r\n"
        "\t\t\t 1 0 0 0 0 0 0 1 0 0 0 0\r\n<:f200, Helv,0,0,0>X<:f>\r\n\r\n>\r\n"
        "\t\t[e]\r\n\t[tble]\r\n\r\n>\r\n>\r\n";
    // This format starts with two bytes before the length, so the length goes to place 2.
    EXPECT_EQ(copy("Ami Frame Format", kCopyAmi, 3, 3), withLength(frame, 2));
    // The first cell is bold in this copy. The bold type opens before its tab and is ended before
    // the tab of 12.5, so the mark never reaches the next cell.
    EXPECT_EQ(copy("WSWin Text", kCopyWsWin, 3, 3, true),
              "<AL0><FNHelv><PT100><FW700>\tName<FW-1>\t12.5\r\n\r\n\tX\t\r\n\r\n");
    EXPECT_EQ(copy("Legacy Text", kCopyLegacy, 3, 3, true),
              "<AL0><FNHelv><PT100><FW700>\tName<FW-1>\t12.5\r\n\r\n\tX\t\r\n\r\n");
}

// Columns of width 0 would make the frame's default column width negative; it stays at 0.
// Braces and backslashes take a backslash, characters from 0x80 up their code in upper-case hexadecimal, and
// the plain runs between them stand as they are.
TEST_F(GridWriters, RtfEscapesBracesBackslashesAndHighCharacters) {
    // The codes 7B, 7D and 5C are the two braces and the backslash, written as escapes for the
    // script filter to turn into characters. The e after FF is a letter of the text, as an escape
    // takes two digits, and must follow the RTF code unchanged.
    Grid grid("cells 0\ncolumn 8 A\nread\ntext 0 0 ab\\x7Bc\\x7D\\x5Cd\\xE9\\xFFe\neof\n");
    grid.readAll();
    sheet().formats = kCopyRtf;
    grid.send(TEVVWM_SELECTALL);
    grid.send(TEVVWM_COPY);
    EXPECT_NE(grid.clipboard("Rich Text Format").find("ab\\{c\\}\\\\d\\'E9\\'FFe\\cell "), std::string::npos);
}

TEST_F(GridWriters, AFrameOfColumnsWithoutWidthHasADefaultWidthOfNothing) {
    Grid grid("cells 0\ncolumn 0\ncolumn 0\nread\ntext 0 0 a\ntext 0 0 b\neof\n");
    grid.readAll();
    sheet().formats = kCopyAmi;
    sheet().amiLayout = 3;
    grid.send(TEVVWM_SELECTALL);
    grid.send(TEVVWM_COPY);
    // One row and two columns. The fifth number is 1332 for the columns of 1440 twips in the
    // worked example, 108 less than their width; here it has to stop at 0.
    EXPECT_NE(grid.clipboard("Ami Frame Format").find("\t\t 1 2 200 86 0 86 1 43 43\r\n"), std::string::npos);
}

// The database's writers: a first row of field names, centred, unless the options leave it out; values aligned
// by their field and without attributes; a missing value a tab alone in every tab layout.
TEST_F(GridWriters, TheDatabaseWritesFieldNamesFirstAndValuesByTheirField) {
    // The fixture restores the sheet's options only, so the database's are copied here and put
    // back at the end of the test.
    DatabaseOptions& o = *static_cast<DatabaseOptions*>(kDatabasePolicy.options().block);
    const DatabaseOptions saved = o;
    const auto copy = [&](const char* format, WORD formats, WORD rtfLayout, WORD amiLayout, WORD headings) {
        Grid grid(
            "fields\nfield 11 8 Name 4\nfield 0 8 Count 0 1\nread\nftext ab\nfint 7\nrec\nftext cd\nfnull\nrec\neof\n",
            databaseProc);
        grid.readAll();
        std::strcpy(o.face, "Helv");
        o.points = 10;
        o.formats = formats;
        o.rtfLayout = rtfLayout;
        o.amiLayout = amiLayout;
        o.clipboardOptions = headings;
        o.font.metrics.pitchAndFamily = 0x22;
        o.font.metrics.aveCharWidth = static_cast<SHORT>(120 / (1440 / GetDeviceCaps(grid.screenIC, LOGPIXELSY)));
        grid.send(TEVVWM_SELECTALL);
        grid.send(TEVVWM_COPY);
        return grid.clipboard(format);
    };
    const std::string head = "{\\rtf1\\ansi \\deff0 \r\n{\\fonttbl\\f0\\fswiss Helv;}\r\n";
    const std::string cell = "\\cell \\pard \\intbl \r\n", row = "\\row \\pard \\intbl \r\n",
                      plain = "\\plain\\f0\\fs20 ";
    // Names are centred, then each value takes the alignment of its field: left for Name, right
    // for Count. The missing Count is a cell end alone, with neither a character format nor an
    // alignment.
    EXPECT_EQ(copy("Rich Text Format", kCopyRtf, 3, 3, 1),
              head + "\\trowd \\trgaph108 \\trleft-108 \r\n\\cellx1440\\cellx2880\r\n\\pard \\intbl \r\n" + plain +
                  "\\qc Name" + cell + plain + "\\qc Count" + cell + row + plain + "\\ql ab" + cell + plain + "\\qr 7" +
                  cell + row + plain + "\\ql cd" + cell + cell + row + "\\pard\\plain}");
    // Centred stops lie in the middle of their columns: 180 + 720 = 900 and 1800 + 720 = 2520. The
    // stops are written once for the names and once for the values; the second record uses those
    // of the first although its Count is missing.
    EXPECT_EQ(copy("Rich Text Format", kCopyRtf, 2, 3, 1),
              head + "\\pard \\tqc\\tx900 \\tqc\\tx2520 {}" + plain + "\\tab Name" + plain + "\\tab Count\\par \r\n" +
                  "\\pard \\tx180 \\tqr\\tx3240 {}" + plain + "\\tab ab" + plain + "\\tab 7\\par \r\n" + plain +
                  "\\tab cd\\tab \\par \r\n\\pard\\plain}");
    EXPECT_EQ(copy(nullptr, kCopyText, 3, 3, 0), "\tab\t7\r\n\tcd\t\r\n") << "no headings";
    EXPECT_EQ(copy("WSWin Text", kCopyWsWin, 3, 3, 1),
              "<AL0><FNHelv><PT100>\tName\tCount\r\n\r\n\tab\t7\r\n\r\n\tcd\t\r\n\r\n");
    // Here every line repeats its ruler. In the last one the stop of the missing Count is still a
    // right one at 3240, because it comes from the field; in a sheet an empty cell gets a left
    // one.
    EXPECT_EQ(copy("Ami Text Format", kCopyAmi, 3, 1, 1),
              withLength("\x01sz<+@><:I0,0,0,0><:R1,2,2,900,2,2520,><:f200, Helv,0,0,0>\tName\tCount<:f>\r\n\r\n"
                         "<+@><:I0,0,0,0><:R1,2,1,180,3,3240,><:f200, Helv,0,0,0>\tab\t7<:f>\r\n\r\n"
                         "<+@><:I0,0,0,0><:R1,2,1,180,3,3240,><:f200, Helv,0,0,0>\tcd\t<:f>\r\n\r\n\r\n>\r\n>\r\n",
                         1));
    o = saved;
}

// A table without records copies and saves its field names alone, not an empty record under them; a record
// that ends makes the table hold rows again.
TEST_F(GridWriters, ATableWithoutRecordsCopiesAndSavesNoRow) {
    DatabaseOptions& o = *static_cast<DatabaseOptions*>(kDatabasePolicy.options().block);
    const DatabaseOptions saved = o;
    o.formats = kCopyText;
    o.clipboardOptions = kIncludeHeadings;
    // Copies first and saves afterwards from the same grid, so both ways out are tried on one
    // reading. The copy is the result and the save comes back through the second argument.
    const auto copied = [&](const std::string& records, std::string& rtf) {
        Grid grid("fields\nfield 11 8 Name 4\nfield 0 8 Count 0 1\nread\n" + records + "eof\n", databaseProc);
        grid.readAll();
        grid.paint();
        grid.send(TEVVWM_SELECTALL);
        grid.send(TEVVWM_COPY);
        rtf = grid.saved();
        return grid.clipboard(nullptr);
    };
    std::string rtf;
    EXPECT_EQ(copied("", rtf), "\tName\tCount\r\n");
    // The first and the last row end are at the same place, so there is no second row under the
    // names.
    EXPECT_EQ(rtf.find("\\row"), rtf.rfind("\\row")) << "one row, the field names: " << rtf;
    EXPECT_EQ(copied("ftext ab\nfint 7\nrec\n", rtf), "\tName\tCount\r\n\tab\t7\r\n");
    o = saved;
}

TEST_F(GridWriters, OnlyTextIsPlacedWhenTheHostAsksForText) {
    Grid grid("cells 1 4\nread\ntext 0 0 a\neof\n", sheetProc);
    grid.readAll();
    // RTF is asked for in the options, so its absence from the clipboard must come from the host's
    // flag, which is set next in the header at the start of the engine's instance data.
    sheet().formats = kCopyText | kCopyRtf;
    reinterpret_cast<EngineInstanceHeader*>(grid.instance.data())->optionFlags = TEVVW_OPT_COPY_TEXT_ONLY;
    grid.send(TEVVWM_SELECTALL);
    grid.send(TEVVWM_COPY);
    EXPECT_EQ(grid.clipboard(nullptr), "\ta\r\n");
    EXPECT_EQ(grid.clipboard("Rich Text Format"), "");
}

}  // namespace
}  // namespace vistrel::grid
