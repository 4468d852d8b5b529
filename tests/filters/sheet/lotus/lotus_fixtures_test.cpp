// Small recipes of WKS-family and release 3 worksheets read through the real chunker: what the samples do not
// show, and the places where a straight reading of the records goes wrong.
#include <gtest/gtest.h>

#include "filters/sheet/common/lotus_cells.h"
#include "filters/sheet/common/lotus_format.h"
#include "filters/sheet/qpw/qpw_filter.h"
#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"

namespace vistrel::test {
namespace {

// A WKS-family record.
ByteBuilder& record(ByteBuilder& b, unsigned type, const Bytes& body) {
    // Type, length of the body, body. The length has 16 bits, so a body must stay below 65,536
    // bytes. Returning the builder allows .bytes() to follow directly.
    return b.u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body);
}
// The column word goes out as given, so a caller can put a sheet number above the column's bits.
Bytes wksInteger(unsigned format, unsigned columnWord, unsigned row, int value) {
    return ByteBuilder().u8(format).u16le(columnWord).u16le(row).u16le(static_cast<unsigned>(value)).bytes();
}
// The text includes its prefix character, and a zero byte ends it.
Bytes wksLabel(unsigned columnWord, unsigned row, std::string_view text) {
    return ByteBuilder().u8(0xFF).u16le(columnWord).u16le(row).text(text).u8(0).bytes();
}

// The k-th section that holds cells; sections of other types are passed over and not counted. Too
// few sections give an empty sheet, so the checks fail instead of reading past the end. It returns
// a copy, which lets callers pass a temporary grid.
GridSheet onlySheet(const CellGrid& grid, std::size_t k = 0) {
    std::vector<GridSheet> cells;
    for (const GridSheet& s : grid.sheets)
        if (s.type == SectionType::Cells) cells.push_back(s);
    return k < cells.size() ? cells[k] : GridSheet{};
}

TEST(LotusFormat, SpecialCodesGiveDatesTimesAndClearWholeNumberTimes) {
    DataCell date = lotus::dataCell(StorageType::Double);
    lotus::apply(date, lotus::specialCode(2));
    EXPECT_EQ(date.displayType, lotus::kDate);
    EXPECT_EQ(date.displayFlags, 0x2200);
    EXPECT_EQ(date.dateTimeFlags, 0x21);
    EXPECT_EQ(date.details, 0x650);

    // An integer in a time format stands for a whole day, whose time of day is midnight.
    DataCell time = lotus::integerCell(36526);
    lotus::apply(time, lotus::specialCode(11));
    EXPECT_EQ(time.displayType, lotus::kTime);
    EXPECT_EQ(time.value[0] | time.value[1] | time.value[2] | time.value[3], 0);
    // A scaled small number keeps its value: it holds a fraction.
    DataCell scaled = lotus::integerCell(5);
    scaled.displayFlags = 0x20;
    lotus::apply(scaled, lotus::release3SpecialCode(11));
    EXPECT_EQ(scaled.value[0], 5);

    DataCell currency = lotus::dataCell(StorageType::Double);
    // The code is looked up in a table of formats that may have no entry, hence the dereference:
    // 0x22 must be known.
    lotus::apply(currency, *lotus::numericFormat(0x22));
    EXPECT_EQ(currency.displayType, lotus::kCurrency);
    EXPECT_EQ(currency.details, 2);
}

// A Lotus 1-2-3 release 2 file: BOF, a WINDOW1 whose default format is general, cells, EOF.
Bytes lotusFile(const std::vector<std::pair<unsigned, Bytes>>& cells) {
    ByteBuilder b;
    record(b, 0, ByteBuilder().u16le(0x0406).bytes());
    ByteBuilder window;
    // A body of 31 bytes, with the default format 0x71 in byte 4 and the column width 9 in the
    // word at byte 6.
    window.u16le(0).u16le(0).u8(0x71).u8(0).u16le(9).fill(23);
    record(b, 7, window.bytes());
    // Records are written in the order given, so the caller decides the order of the cells.
    for (const auto& [type, body] : cells) record(b, type, body);
    record(b, 1, {});
    return b.bytes();
}

TEST(WksFilter, GivesOneCellPerColumnInRowOrderWithLabelPrefixes) {
    const TempFile file(
        lotusFile({{15, wksLabel(0, 0, "'Total")}, {13, wksInteger(0xFF, 2, 2, 7)}, {15, wksLabel(1, 3, "\\-")}}));
    const CellGrid grid = readCellGrid("RF70WKS", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet sheet = onlySheet(grid);
    // Column 2 is the last one used, which makes three columns, and the places without a record
    // between the cells come out blank.
    ASSERT_EQ(sheet.columns.size(), 3u);
    EXPECT_EQ(sheet.at(0, 0).text, "Total");
    EXPECT_EQ(sheet.at(0, 0).alignment, 0);
    EXPECT_TRUE(sheet.at(1, 1).blank());
    EXPECT_EQ(*sheet.at(2, 2).number(), 7);
    // The backslash prefix is taken off the text and shows in the alignment alone: 3, against 0
    // for the apostrophe.
    EXPECT_EQ(sheet.at(3, 1).text, "-");
    EXPECT_EQ(sheet.at(3, 1).alignment, 3);
    // One day later than the base of the Quattro Pro 5 notebook below, so the same serial means
    // another date there.
    EXPECT_EQ(sheet.dateBase, 2415020u);
}

// A wide sheet whose first cells lie far down: the first read steps find only empty rows.
TEST(WksFilter, FixtureWhoseFirstRowsAreEmptyIsItsRecipe) {
    // The cell in column 39 makes the sheet 40 columns wide, so 200 empty rows put 8,000 blank
    // cells before the first label. 1402 is the id that identification must return.
    holdFixture(
        "RF70WKS", "first-rows-empty.wk1",
        lotusFile(
            {{15, wksLabel(0, 200, "'Far down")}, {13, wksInteger(0xFF, 39, 200, 7)}, {15, wksLabel(2, 201, "'End")}}),
        1402);
}

// Paged files put the sheet above the column's bits; each sheet is as wide as its own cells.
TEST(WksFilter, DeclaresEverySheetWithItsOwnLastColumn) {
    ByteBuilder b;
    record(b, 0, ByteBuilder().u16le(0x0406).bytes());
    record(b, 243, ByteBuilder().u16le(0).bytes());
    record(b, 95, ByteBuilder().u8(11).u16le(20).fill(18).bytes());  // 20 columns: 5 bits of column
    record(b, 13, wksInteger(0xFF, 1, 0, 1));
    // Five bits hold columns 0 to 31, so the sheet number starts at bit 5: the word is 32 + 6 =
    // 38.
    record(b, 13, wksInteger(0xFF, (1 << 5) | 6, 0, 2));  // sheet 1, column 6
    record(b, 1, {});
    const TempFile file(b.bytes());
    const CellGrid grid = readCellGrid("RF70WKS", file.path());
    ASSERT_TRUE(grid.ended);
    // Two columns here and seven in the next sheet: the wider sheet must not widen the first, and
    // the 20 columns declared above count for neither.
    EXPECT_EQ(onlySheet(grid, 0).columns.size(), 2u);
    const GridSheet second = onlySheet(grid, 1);
    ASSERT_EQ(second.columns.size(), 7u);
    EXPECT_EQ(*second.at(0, 6).number(), 2);
}

TEST(WksFilter, WorksFormatRecordGivesTheCellsFormatAndStyle) {
    ByteBuilder b;
    record(b, 0, ByteBuilder().u16le(0x0404).bytes());
    record(b, 0x5405, ByteBuilder().u16le(0).bytes());
    // The cell's own format byte is 0xFF and the record after it brings the format, so the reader
    // has to look past the cell before it can give it out.
    record(b, 13, wksInteger(0xFF, 0, 0, 5));
    record(b, 0x5402, ByteBuilder().u16le(0x0A40 | 0x2000).bytes());  // currency, 2 places; bold
    record(b, 1, {});
    const TempFile file(b.bytes());
    const GridSheet sheet = onlySheet(readCellGrid("RF70WKS", file.path()));
    const GridCell& cell = sheet.at(0, 0);
    ASSERT_TRUE(cell.isData());
    EXPECT_EQ(cell.data.displayType, lotus::kCurrency);
    EXPECT_EQ(cell.data.details, 2);
    EXPECT_EQ(cell.attributes, 1);
}

TEST(WksFilter, RefusesWhatIsNoWorksheetAndPasswords) {
    // Each case must be refused with the same -2; the text tells in the report which one was not.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"a Works database of another version", ByteBuilder().u16le(0x5420).u16le(2).u16le(1).bytes()},
        {"a first record of another kind", ByteBuilder().u16le(3).u16le(2).u16le(0).bytes()},
        {"a default width above 255",
         [] {
             ByteBuilder b;
             record(b, 0, ByteBuilder().u16le(0x0406).bytes());
             // Laid out like the window of lotusFile(), with 300 in place of the width 9. The
             // lambda returns the bytes by value, so they outlive its builder.
             return record(b, 7, ByteBuilder().u32le(0).u8(0x71).u8(0).u16le(300).fill(23).bytes()).bytes();
         }()},
    };
    for (const auto& [what, bytes] : cases) {
        const TempFile file(bytes);
        EXPECT_EQ(readCellGrid("RF70WKS", file.path()).openResult, -2) << what;
    }
    ByteBuilder password;
    record(password, 0, ByteBuilder().u16le(0x0406).bytes());
    // The file starts with the version that is accepted above, so the password record alone brings
    // the refusal, and with a result of its own, -4.
    record(password, 75, ByteBuilder().u32le(0x12345678).bytes());
    const TempFile file(password.bytes());
    EXPECT_EQ(readCellGrid("RF70WKS", file.path()).openResult, -4);
}

// Quattro Pro 5 notebooks keep their cells column by column, sheet after sheet, with a six-byte head; a sheet
// is named by the name record that comes before its cells.
TEST(WksFilter, QuattroPro5SheetsAreWalkedColumnByColumnAndNamed) {
    // The column is the low byte and the sheet the high byte of the first word; the row and the
    // format word complete the head of six bytes.
    const auto cell = [](unsigned sheet, unsigned column, unsigned row, int value) {
        return ByteBuilder()
            .u16le(sheet << 8 | column)
            .u16le(row)
            .u16le(0xFF00)
            .u16le(static_cast<unsigned>(value))
            .bytes();
    };
    ByteBuilder b;
    record(b, 0, ByteBuilder().u16le(0x5121).bytes());
    // The cells stand as the test needs them: column 0 from top to bottom, then column 1. Given
    // out row by row, the 3 must come before the 2, although it is later in the file.
    record(b, 13, cell(0, 0, 0, 1));
    record(b, 13, cell(0, 0, 1, 2));
    record(b, 13, cell(0, 1, 0, 3));
    // The name comes after the cells of sheet 0 and before those of sheet 1, so it belongs to the
    // second sheet; the first falls back to its letter, A.
    record(b, 222, ByteBuilder().u8(6).text("Second").bytes());
    record(b, 13, cell(1, 0, 1, 4));
    record(b, 13, cell(1, 2, 0, 5));
    record(b, 1, {});
    const TempFile file(b.bytes());
    const CellGrid grid = readCellGrid("RF70WKS", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet first = onlySheet(grid, 0), second = onlySheet(grid, 1);
    EXPECT_EQ(first.name, "A");
    EXPECT_EQ(*first.at(0, 0).number(), 1);
    EXPECT_EQ(*first.at(1, 0).number(), 2);
    EXPECT_EQ(*first.at(0, 1).number(), 3);
    // Column 1 ends after row 0, and its missing row must not be filled from the next sheet, whose
    // cells follow.
    EXPECT_TRUE(first.at(1, 1).blank());
    EXPECT_EQ(second.name, "Second");
    ASSERT_EQ(second.columns.size(), 3u);
    EXPECT_EQ(*second.at(1, 0).number(), 4);
    EXPECT_EQ(*second.at(0, 2).number(), 5);
    EXPECT_TRUE(second.at(0, 0).blank());
    EXPECT_EQ(second.dateBase, 2415019u);
    EXPECT_EQ(checkResume("RF70WKS", file.path()), std::vector<std::string>{});
}

// Symphony names itself by its window record, whose byte 20 is the default format and word 22 the width; its
// labels carry control bytes of their own.
TEST(WksFilter, SymphonyTakesItsWindowDefaultsAndDropsItsLabelControls) {
    ByteBuilder window;
    // The format stands in byte 20 and the width 12 in the word at byte 22; the filler brings the
    // body to 144 bytes.
    window.fill(20).u8(0x02).u8(0).u16le(12).fill(144 - 24);
    ByteBuilder b;
    record(b, 0, ByteBuilder().u16le(0x0405).bytes());
    record(b, 50, window.bytes());
    // The literal is cut after \x14 and \x19 because b and d are hex digits and would join the
    // escape. As the result shows, \x14 is dropped, \x97 is dropped with the x after it, and \x19
    // becomes a space.
    record(b, 15,
           ByteBuilder()
               .u8(0xFF)
               .u16le(0)
               .u16le(0)
               .text("'a\x14"
                     "b\x97xc\x19"
                     "d")
               .u8(0)
               .bytes());
    // The double goes out as two halves, low half first: 1.5 is 0x3FF80000 followed by 32 zero
    // bits.
    record(b, 14, ByteBuilder().u8(0xFF).u16le(1).u16le(0).u32le(0).u32le(0x3FF80000).bytes());  // 1.5
    record(b, 1, {});
    const TempFile file(b.bytes());
    const GridSheet sheet = onlySheet(readCellGrid("RF70WKS", file.path()));
    EXPECT_EQ(sheet.at(0, 0).text, "abc d");
    const GridCell& number = sheet.at(0, 1);
    ASSERT_TRUE(number.isData());
    EXPECT_EQ(number.data.displayType, lotus::kFixed);  // the window's default: fixed, 2 places
    EXPECT_EQ(number.data.details, 2);
    const DWORD width = sheet.columns.at(0).width;
    EXPECT_EQ(width, 12u);
}

// A release 3 file: BOF (version, last row, last sheet, last column, character group), header records, cells.
Bytes release3File(unsigned lastRow, unsigned lastSheet, unsigned lastColumn,
                   const std::vector<std::pair<unsigned, Bytes>>& records) {
    // The body has 26 bytes: last row at byte 8, last sheet at 10, last column at 11 and character
    // group at 16.
    ByteBuilder b;
    record(b, 0,
           ByteBuilder()
               .u16le(0x1000)
               .fill(6)
               .u16le(lastRow)
               .u8(lastSheet)
               .u8(lastColumn)
               .fill(4)
               .u8(1)
               .u8(0)
               .fill(8)
               .bytes());
    for (const auto& [type, body] : records) record(b, type, body);
    record(b, 1, {});
    return b.bytes();
}
// An integer cell. The even words used in these tests stand for half their value: 2 reads as 1 and
// 6 as 3.
Bytes wk3Small(unsigned row, unsigned sheet, unsigned column, unsigned word) {
    return ByteBuilder().u16le(row).u8(sheet).u8(column).u16le(word).bytes();
}
// A row's formats: one entry per column from column 0.
Bytes rowFormats(unsigned sheet, unsigned row, const std::vector<unsigned>& formats) {
    // A head of sheet, zero and row, then four bytes a column of which the first is the format.
    // The position in the list is the column, so column 0 can't be left out.
    ByteBuilder b;
    b.u8(sheet).u8(0).u16le(row);
    for (const unsigned f : formats) b.u8(f).u8(0).u8(0).u8(0);
    return b.bytes();
}

// Rows that end in the last column, each in its own format: fixed with 1, 2 and 3 places.
TEST(Wk3Filter, FormatsEachRowByItsOwnRowFormats) {
    // The file has two columns and a cell in the second one only. After each cell the next is in a
    // new row, which is where a reader could keep the formats of the row before.
    const TempFile file(release3File(2, 0, 1,
                                     {{19, rowFormats(0, 0, {0x7F, 0x01})},
                                      {19, rowFormats(0, 1, {0x7F, 0x02})},
                                      {19, rowFormats(0, 2, {0x7F, 0x03})},
                                      {24, wk3Small(0, 0, 1, 2)},
                                      {24, wk3Small(1, 0, 1, 4)},
                                      {24, wk3Small(2, 0, 1, 6)}}));
    const GridSheet sheet = onlySheet(readCellGrid("RF70WK3", file.path()));
    for (unsigned row = 0; row < 3; ++row) {
        const GridCell& cell = sheet.at(row, 1);
        ASSERT_TRUE(cell.isData()) << row;
        EXPECT_EQ(cell.data.displayType, lotus::kFixed) << row;
        // Places and value both rise with the row, so formats that lag a row behind fail here.
        EXPECT_EQ(cell.data.details, row + 1) << row;
        EXPECT_EQ(*cell.number(), row + 1) << row;
    }
}

TEST(Wk3Filter, GivesASectionPerSheetAndTranslatesLabels) {
    // The byte 0x82 alone and the pair 0x01 0x82 must both give é. The two labels stand in row 0,
    // column 0 of different sheets, so only the sheet byte keeps them apart.
    const TempFile file(
        release3File(0, 1, 0,
                     {{22, ByteBuilder().u16le(0).u8(0).u8(0).text("'caf").u8(0x82).u8(0).bytes()},
                      {22, ByteBuilder().u16le(0).u8(1).u8(0).text("\"x").u8(0x01).u8(0x82).u8(0).bytes()}}));
    const CellGrid grid = readCellGrid("RF70WK3", file.path());
    ASSERT_TRUE(grid.ended);
    EXPECT_EQ(onlySheet(grid, 0).at(0, 0).utf8(), "café");
    const GridSheet second = onlySheet(grid, 1);
    EXPECT_EQ(second.at(0, 0).utf8(), "xé");
    EXPECT_EQ(second.at(0, 0).alignment, 1);
}

TEST(Wk3Filter, RefusesPasswordsAndOtherVersions) {
    // A record of type 2 right after the BOF marks the password; its body is zero and the file is
    // refused all the same.
    const TempFile password(release3File(0, 0, 0, {{2, ByteBuilder().u32le(0).bytes()}}));
    EXPECT_EQ(readCellGrid("RF70WK3", password.path()).openResult, -4);
    ByteBuilder other;
    // The body has the same 26 bytes as in release3File(), so its length is no reason to refuse
    // it; the version is.
    record(other, 0, ByteBuilder().u16le(0x1001).fill(24).bytes());
    const TempFile version(other.bytes());
    EXPECT_EQ(readCellGrid("RF70WK3", version.path()).openResult, -2);
}

TEST(Wk3Filter, ResumesFromEveryPosition) {
    std::vector<std::pair<unsigned, Bytes>> cells;
    // Every third column has a cell: 400 cells in a sheet of 1,200 places, so many positions lie
    // in the gaps between cells and at the ends of rows.
    for (unsigned row = 0; row < 40; ++row)
        for (unsigned column = 0; column < 30; column += 3) cells.push_back({24, wk3Small(row, 0, column, 2 * row)});
    const TempFile file(release3File(39, 0, 29, cells));
    EXPECT_EQ(checkResume("RF70WK3", file.path()), std::vector<std::string>{});
}

// A Quattro Pro for Windows notebook: BOF, pages of a head (number, name, column extents), cells, page end.
Bytes qpwCell(unsigned column, unsigned page, unsigned row, const Bytes& value) {
    // Six bytes of head, then the value as the record type wants it. The word before the value,
    // zero here, is where StylesGiveLabelsTheirFonts puts the style.
    return ByteBuilder().u8(column).u8(page).u16le(row).u16le(0).raw(value).bytes();
}
ByteBuilder qpwStart() {
    ByteBuilder b;
    record(b, 0, ByteBuilder().u16le(0x1001).bytes());
    return b;
}
ByteBuilder& qpwPage(ByteBuilder& b, unsigned page, unsigned rows) {
    // The extents hold the last column and the last row, not counts: one column, and rows - 1, so
    // rows must be at least 1.
    record(b, 202, ByteBuilder().u8(page).bytes());
    return record(b, 150, ByteBuilder().u16le(0).u16le(0).u16le(rows - 1).bytes());
}

TEST(QpwFilter, AFileCutInsideAPageEndsWithItsLastSection) {
    // The second page stops before its extents and cells; the first is complete, with its page end
    // (203).
    ByteBuilder cutInHead = qpwStart();
    qpwPage(cutInHead, 0, 2);
    record(cutInHead, 13, qpwCell(0, 0, 1, ByteBuilder().u16le(6).bytes()));
    record(cutInHead, 203, ByteBuilder().u8(0).bytes());
    record(cutInHead, 202, ByteBuilder().u8(1).bytes());
    record(cutInHead, 212, ByteBuilder().u16le(1440).bytes());

    // Here the second page has its extents and a cell, but no page end. Neither file has an end
    // record.
    ByteBuilder cutInCells = qpwStart();
    qpwPage(cutInCells, 0, 1);
    record(cutInCells, 203, ByteBuilder().u8(0).bytes());
    qpwPage(cutInCells, 1, 1);
    record(cutInCells, 13, qpwCell(0, 1, 0, ByteBuilder().u16le(7).bytes()));

    for (const Bytes& bytes : {cutInHead.bytes(), cutInCells.bytes()}) {
        const TempFile file(bytes);
        const CellGrid grid = readCellGrid("RF70QPW", file.path());
        ASSERT_TRUE(grid.ended);
        EXPECT_EQ(grid.thrown, -1);
        // The page that was cut short still counts as a section.
        EXPECT_EQ(grid.sheets.size(), 2u);
        EXPECT_EQ(grid.sheets[0].name, "Sheet A");
    }
    const TempFile file(cutInCells.bytes());
    // The cell read before the cut is kept.
    EXPECT_EQ(*readCellGrid("RF70QPW", file.path()).sheets.at(1).at(0, 0).number(), 7);
}

// A style names its font in its fifth byte (the fourth holds 0x30 in every notebook seen); other writers make
// the record longer than eight bytes.
TEST(QpwFilter, StylesGiveLabelsTheirFonts) {
    ByteBuilder b = qpwStart();
    // Fonts are numbered from 1 in the order of their records, so these four become fonts 1 to 4.
    // The flag byte is all that differs between them.
    for (const unsigned flags : {0x00, 0x01, 0x02, 0x20})
        record(b, 207, ByteBuilder().u16le(10).u8(flags).u8(0).text("Arial").u8(0).bytes());
    const auto style = [](unsigned font, bool longer) {
        ByteBuilder s;
        // The font goes in the fifth byte. The longer form adds four bytes at the end, which must
        // not shift what is read before them.
        s.u8(0x02).u8(0).u8(0x03).u8(0x30).u8(font).u8(0).u8(0x10).u8(0);
        if (longer) s.u8(0x33).u8(0x33).u16le(0);
        return s.bytes();
    };
    record(b, 206, style(1, false));
    record(b, 206, style(2, false));
    record(b, 206, style(3, true));
    record(b, 206, style(4, false));
    record(b, 202, ByteBuilder().u8(0).bytes());
    record(b, 150, ByteBuilder().u16le(3).u16le(0).u16le(0).bytes());  // column 3 is the last, row 0
    const char* texts[] = {"plain", "bold", "italic", "struck"};
    for (unsigned column = 0; column < 4; ++column) {
        // The style number sits above the low three bits and counts from 1: column 0 writes 8 for
        // the first style and column 3 writes 32 for the fourth.
        const Bytes head = ByteBuilder().u8(column).u8(0).u16le(0).u16le((column + 1) << 3).bytes();
        record(b, 15, ByteBuilder().raw(head).u8('\'').text(texts[column]).u8(0).bytes());
    }
    record(b, 203, ByteBuilder().u8(0).bytes());
    const TempFile file(b.bytes());
    const CellGrid grid = readCellGrid("RF70QPW", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& sheet = grid.sheets.at(0);
    std::vector<WORD> attributes;
    for (std::size_t column = 0; column < 4; ++column) attributes.push_back(sheet.at(0, column).attributes);
    // The flag 0x20 of the fourth font becomes the attribute 8, while 1 and 2 keep their values.
    EXPECT_EQ(attributes, (std::vector<WORD>{0, 1, 2, 8}));
    EXPECT_EQ(sheet.at(0, 3).text, "struck");
}

TEST(QpwFilter, RefusesPasswordsNotebooksWithoutPagesAndOtherVersions) {
    ByteBuilder password = qpwStart();
    record(password, 75, ByteBuilder().u32le(0).bytes());
    ByteBuilder noPages = qpwStart();
    // No page comes before this record, so the notebook has nothing to show: -3, apart from the
    // password's -4 and the other version's -2.
    record(noPages, 401, {});
    const TempFile protectedFile(password.bytes()), empty(noPages.bytes());
    const TempFile other(ByteBuilder().u16le(0).u16le(2).u16le(0x1002).bytes());
    EXPECT_EQ(readCellGrid("RF70QPW", protectedFile.path()).openResult, -4);
    EXPECT_EQ(readCellGrid("RF70QPW", empty.path()).openResult, -3);
    EXPECT_EQ(readCellGrid("RF70QPW", other.path()).openResult, -2);
}

TEST(QpwFilter, UserFormatsGiveDateFields) {
    const qpw::Format f = qpw::parseUserFormat("TMM/DD/YY");
    // The four fields are compared whole, so a bit too many fails as well as one too few. The
    // details add up to 1672.
    EXPECT_EQ(f.displayType, 5);
    EXPECT_EQ(f.displayFlags, 0x4100);
    EXPECT_EQ(f.dateTimeFlags, 0x21);
    EXPECT_EQ(f.details, 8 + 128 + 1536);
}

// A Mac Works sheet of 30 columns: a row, a run of 50 empty rows, a row, and then bytes that look like one more
// row record but lie beyond the header's count.
Bytes macWorksSheet() {
    constexpr unsigned kColumns = 30, kRowsAt = 202;
    ByteBuilder b;
    // The place of the row records is stored 32 lower than it is. The 3 counts row records, not
    // rows: a run of empty rows is one record.
    b.padTo(12).u32be(kRowsAt - 32).padTo(34).u16be(kColumns).u16be(3).padTo(77);
    // 30 columns have 31 edges of four bytes, 36 points apart. From byte 77 they end at 201, just
    // below kRowsAt, which must be moved if kColumns grows.
    for (unsigned k = 0; k <= kColumns; ++k) b.u8(0).u16be(36 * k).u8(0);
    b.padTo(kRowsAt);
    const auto textRow = [&b](std::string_view text) {
        // The length counts the size byte, the cell and the closing 255: for "top" it is 1 + 8 + 1
        // = 10. The cell's own size is the text and its five zero bytes.
        b.u32be(static_cast<std::uint32_t>(1 + text.size() + 5 + 1)).u8(static_cast<unsigned>(text.size() + 5));
        b.text(text).u8(0).u8(0).u8(0).u8(0).u8(0).u8(255);
    };
    textRow("top");
    // The high bit makes the record a run, and the rest is the number of empty rows.
    b.u32be(0x80000000u | 50);
    textRow("end");
    textRow("beyond");
    return b.bytes();
}

TEST(MacWorksFilter, ResumesInsideARunOfEmptyRowsAndEndsAfterTheRowRecords) {
    const TempFile file(macWorksSheet());
    const CellGrid grid = readCellGrid("RF70MWKS", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet sheet = onlySheet(grid);
    ASSERT_EQ(sheet.columns.size(), 30u);
    const DWORD width = sheet.columns[0].width;  // a packed field
    // 36 points are 720 twips, and 720 / 144 = 5.
    EXPECT_EQ(width, 5u);                        // 36 points, of 144 twips a character
    EXPECT_EQ(sheet.at(0, 0).text, "top");
    for (std::size_t row = 1; row <= 50; ++row) EXPECT_TRUE(sheet.at(row, 0).blank()) << row;
    EXPECT_EQ(sheet.at(51, 0).text, "end");
    // Rows 0 to 51 are 52; the row "beyond" would be one more.
    EXPECT_LE(sheet.rows.size(), 52u);
    EXPECT_EQ(checkResume("RF70MWKS", file.path()), std::vector<std::string>{});
}

// A sheet claiming 65,535 columns, in a file large enough to hold all their edges, is read to an end: the edges
// are counted past the largest column number, where the count went round for ever.
TEST(MacWorksFilter, TheLargestColumnCountIsReadToAnEnd) {
    for (const unsigned columns : {300u, 0xFFFFu}) {
        ByteBuilder b;
        b.padTo(12).u32be(0).padTo(34).u16be(columns).u16be(0).padTo(77);
        // The counter is wider than 16 bits, so it can pass 65,535. The edges alternate between 0
        // and 36 because 36 * k would not fit in 16 bits after k = 1820.
        for (unsigned k = 0; k <= columns; ++k) b.u8(0).u16be(k % 2 ? 36 : 0).u8(0);
        const TempFile file(b.bytes());
        const CellGrid grid = readCellGrid("RF70MWKS", file.path());
        EXPECT_EQ(grid.openResult, 0) << columns;
        EXPECT_EQ(grid.thrown, -1) << columns;
        // For the largest count it is enough that the file opens and nothing is thrown; the number
        // of columns is checked for 300 alone.
        if (columns == 300u) {
            EXPECT_EQ(onlySheet(grid).columns.size(), columns);
        }
    }
}

}  // namespace
}  // namespace vistrel::test
