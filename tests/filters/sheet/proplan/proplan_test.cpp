// Professional Plan spreadsheets from recipes: the title, row labels and headings around the cells, fill rows,
// cells stored column by column over several sheets, and the formats of numbers, dates and times.
#include <gtest/gtest.h>

#include <cstring>

#include "filters/sheet/proplan/proplan.h"
#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"

namespace vistrel::test {
namespace {

// Builds small spreadsheet files in memory, has the filter read them from a temporary file, and
// compares the resulting grid cell by cell. Each helper returns one finished record, a type word
// and a length word before the body, so records can be joined in any order. file() puts the
// opening record in front of them and an empty record of type 1 behind. The format test skips
// files and calls the conversion functions directly.
Bytes rec(unsigned type, const Bytes& body) {
    return ByteBuilder().u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body).bytes();
}
// The length counts the nine characters of the text, so it must be at least 9: below that the
// unsigned subtraction wraps to a huge fill. The default 12 opens, while 11 is refused.
Bytes first(std::size_t length = 12) {
    ByteBuilder b;
    b.text("Dolph 1.0");
    b.fill(length - 9);
    return rec(6, b.bytes());
}
Bytes defaults(unsigned format, unsigned width) {
    return rec(25, ByteBuilder().u16le(format).u16le(width).u16le(0).bytes());
}
Bytes rowRecord(unsigned row, unsigned format, unsigned indent, std::string_view label) {
    return rec(10, ByteBuilder().u16le(row).u16le(format).u8(indent).cstr(label).fill(1).bytes());
}
// The width lies at offset 12 and the byte choosing the heading's form at 32. With that byte 0 the
// heading starts at 33; with 1 a column number and three bytes come first and it starts at 37.
// Short bodies are padded to 40 bytes.
Bytes column(unsigned c, unsigned sheet, unsigned format, unsigned width, std::string_view heading,
             bool kindOne = false) {
    ByteBuilder b;
    b.u8(c).u8(sheet).u16le(format).fill(8).u8(width).fill(3).u8(0).padTo(32);
    if (kindOne) {
        b.u8(1).u8(c).fill(3).cstr(heading);
    } else {
        b.u8(0).cstr(heading);
    }
    if (b.size() < 40) b.padTo(40);
    return rec(14, b.bytes());
}
// The text starts at offset 32, and a body that would end before 36 is padded to that size.
Bytes title(std::string_view t) {
    ByteBuilder b;
    b.fill(32).cstr(t);
    if (b.size() < 36) b.padTo(36);
    return rec(24, b.bytes());
}
Bytes number(unsigned row, unsigned c, unsigned sheet, double v) {
    ByteBuilder b;
    b.u16le(row).u8(c).u8(sheet).u16le(0);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Shifting the copied bits writes the low byte first whatever the byte order of the machine
    // running the test.
    for (int k = 0; k < 8; ++k) b.u8(static_cast<unsigned>(bits >> (8 * k)) & 0xFF);
    return rec(17, b.bytes());
}
// The last two bytes set all the exponent bits of the little-endian double, so the value is no
// finite number; the filter has to turn it into an error cell.
Bytes error(unsigned row, unsigned c) {
    return rec(19, ByteBuilder().u16le(row).u8(c).u8(0).u16le(0).fill(6).u8(0xF0).u8(0x7F).bytes());
}
Bytes text(unsigned row, unsigned c, unsigned sheet, std::string_view t) {
    return rec(21, ByteBuilder().u16le(row).u8(c).u8(sheet).u16le(0).cstr(t).bytes());
}
Bytes cellFormat(unsigned row, unsigned c, unsigned format) {
    return rec(18, ByteBuilder().u16le(row).u8(c).u8(0).u16le(format).u8(0).bytes());
}
Bytes settings(unsigned dateStyle) {
    return rec(2, ByteBuilder().fill(16).u16le(dateStyle).u16le(1).fill(4).u16le(2).u16le(1).bytes());
}

Bytes file(const std::vector<Bytes>& records) {
    ByteBuilder b;
    b.raw(first());
    for (const Bytes& r : records) b.raw(r);
    return b.raw(rec(1, {})).bytes();
}

// Row 0 and column 0 of the grid belong to the title, headings and row labels, so stored cells
// count from 1. Cells run down one column before the next begins. The settings come after all the
// cells, so a reader going front to back meets the date in row 6 before the date style.
Bytes threeSheets() {
    return file({
        defaults(0x40, 9),
        title("Budget"),
        rowRecord(1, 0, 2, "Income"),
        rowRecord(2, 0x2000, 0, ""),
        rowRecord(17, 0, 0, "Total"),
        column(1, 0, 0x0042, 12, "Jan"),
        column(2, 0, 0, 4, "Feb", true),
        column(30, 0, 0x0200, 5, "Date"),
        column(1, 1, 0, 9, "S1"),
        column(3, 2, 0, 9, "S2"),
        // column 1
        number(1, 1, 0, 1234.5),
        number(2, 1, 0, 7),
        number(3, 1, 0, 0.0),
        error(5, 1),
        number(17, 1, 0, 0.0),
        number(17, 1, 0, 5),
        // column 2
        text(1, 2, 0, "abc"),
        number(2, 2, 0, 8),
        cellFormat(4, 2, 0x3000),
        number(6, 30, 0, 36526),
        number(1, 1, 1, 11),
        text(2, 3, 2, "last"),
        settings(7),
    });
}

TEST(ProPlanFilter, LabelsHeadingsAndCellsOfThreeSheets) {
    const TempFile f(threeSheets());
    const CellGrid grid = readCellGrid("RF67PPL", f.path());
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 3u);
    const GridSheet& s = grid.sheets[0];
    // Column 30 is the highest in use on this sheet; with the label column 0 that makes 31.
    ASSERT_EQ(s.columns.size(), 31u);
    EXPECT_EQ(std::string(s.columns[12 % 31].name), "C12");
    EXPECT_EQ(DWORD{s.columns[0].width}, 9u);  // "  Income" and one more
    EXPECT_EQ(DWORD{s.columns[1].width}, 12u);
    EXPECT_EQ(DWORD{s.columns[2].width}, 9u);  // below the default: the default
    EXPECT_EQ(s.at(0, 0).text, "Budget");
    EXPECT_EQ(s.at(0, 1).text, "Jan");
    EXPECT_EQ(s.at(0, 2).text, "Feb");
    EXPECT_EQ(s.at(1, 0).text, "  Income");
    EXPECT_EQ(s.at(17, 0).text, "Total");
    EXPECT_EQ(*s.at(1, 1).number(), 1234.5);
    EXPECT_EQ(s.at(1, 1).data.displayType, 4);
    EXPECT_EQ(s.at(1, 1).data.displayFlags, 8);
    EXPECT_EQ(s.at(1, 1).data.details, 2);
    EXPECT_EQ(s.at(1, 2).text, "abc");
    // The fill row: fill cells, but for a value whose column has a format of its own.
    EXPECT_EQ(s.at(2, 0).text, "=");
    EXPECT_EQ(s.at(2, 0).alignment, 3);
    // Column 1 has format 0x0042, so its 7 survives the fill row. Column 2 has format 0, so its
    // stored 8 gives way to the fill, and column 3, which has neither a record nor a cell here, is
    // filled as well.
    EXPECT_EQ(*s.at(2, 1).number(), 7);
    EXPECT_EQ(s.at(2, 2).text, "=");
    EXPECT_EQ(s.at(2, 3).text, "=");
    EXPECT_TRUE(s.at(3, 1).blank());  // a stored 0 shows nothing
    EXPECT_EQ(s.at(4, 2).text, "_");  // a cell format of a fill
    EXPECT_EQ(s.at(5, 1).data.storage, StorageType::Error);
    EXPECT_EQ(*s.at(17, 1).number(), 5);  // the record after the 0 of the same cell
    EXPECT_EQ(s.at(6, 30).data.displayType, 6);
    EXPECT_EQ(s.at(6, 30).data.displayFlags, 0xC100);
    EXPECT_EQ(s.at(6, 30).data.details, 1672);
    // Rows 0 to 17, the last one set by the Total row.
    EXPECT_EQ(s.rows.size(), 18u);
    EXPECT_EQ(grid.sheets[1].at(0, 1).text, "S1");
    EXPECT_EQ(*grid.sheets[1].at(1, 1).number(), 11);
    EXPECT_TRUE(grid.sheets[1].at(1, 0).blank());  // no row labels on later sheets
    EXPECT_EQ(grid.sheets[2].at(2, 3).text, "last");
    EXPECT_EQ(checkResume("RF67PPL", f.path()), std::vector<std::string>{});
}

TEST(ProPlanFilter, FirstRecordAndEmptyFiles) {
    // Put together by hand because file() would supply an opening record of the accepted length.
    const TempFile bad(ByteBuilder().raw(first(11)).raw(rec(1, {})).bytes());
    EXPECT_EQ(readCellGrid("RF67PPL", bad.path()).openResult, -2);

    const TempFile empty(file({}));
    const CellGrid grid = readCellGrid("RF67PPL", empty.path());
    ASSERT_TRUE(grid.ended);
    // Even without cells there is one sheet with its label column.
    ASSERT_EQ(grid.sheets.size(), 1u);
    EXPECT_EQ(DWORD{grid.sheets[0].columns.at(0).width}, 6u);

    // The record holds all 300 characters; the grid shows the first 251.
    const TempFile longText(file({text(1, 1, 0, std::string(300, 'z'))}));
    EXPECT_EQ(readCellGrid("RF67PPL", longText.path()).sheets.at(0).at(1, 1).text, std::string(251, 'z'));
}

// Rows are signed: a row record or cell of a negative row is never reached, rather than standing 65,000 rows
// down, though its column still counts.
TEST(ProPlanFilter, NegativeRowsAreNeverShown) {
    // As signed 16-bit numbers 0xFFFE is -2 and 0xFF60 is -160. The cell in row -160 still
    // stretches the sheet to column 4, hence five columns, while only row 2 sets the row count,
    // hence three.
    const TempFile f(file({rowRecord(0xFFFE, 0, 0, "Below"), number(0xFF60, 4, 0, 3), number(2, 1, 0, 5)}));
    const CellGrid grid = readCellGrid("RF67PPL", f.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    EXPECT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.columns.size(), 5u);
    EXPECT_EQ(*s.at(2, 1).number(), 5);
}

TEST(ProPlanFormats, FormatWordsAndDateStyles) {
    using proplan::Shown;
    const proplan::DateTimeStyles styles = proplan::stylesOf(4, 2, 2, 2);
    EXPECT_EQ(styles.base.displayFlags, 0x0200);
    EXPECT_EQ(styles.time.dateTimeFlags, 20);
    struct Case {
        WORD format;
        WORD displayType, displayFlags, details;
    };
    // For plain numbers the low four bits give the decimals: 0x4082 yields details 2 and 0x0005
    // yields 5. Dates and times put their style into details instead, so 0x0210 expects 136 from
    // the styles made above.
    const Case cases[] = {
        {0x0103, 1, 8, 3},         // currency with separators
        {0x4082, 2, 1, 2},         // percent, negatives in parentheses
        {0x0020, 3, 0, 0},         // scientific
        {0x0210, 6, 0x4200, 136},  // a date in the styles above
        {0x8200, 5, 0x4200, 136 | 0x3000},
        {0x8000, 7, 0, 0x1000},
        {0x0010, 0, 0, 0},
        {0x0005, 4, 0, 5},
    };
    for (const Case& c : cases) {
        // A cleared cell for each case, so that no flag left by the case before can satisfy a
        // check. A failure prints the format word in decimal: 0x0103 appears as 259.
        DataCell cell{};
        EXPECT_EQ(proplan::applyFormat(cell, c.format, styles), Shown::Number) << c.format;
        EXPECT_EQ(cell.displayType, c.displayType) << c.format;
        EXPECT_EQ(cell.displayFlags, c.displayFlags) << c.format;
        EXPECT_EQ(cell.details, c.details) << c.format;
    }
    DataCell cell{};
    EXPECT_EQ(proplan::applyFormat(cell, 0x1000, styles), Shown::Fill);
    EXPECT_EQ(proplan::fillCharacter(0x1000), '-');
    EXPECT_EQ(proplan::textAlignment(0x0800), 2);
}

// The recipe is the one the first test reads, so changing threeSheets() or a record helper affects
// this check too.
TEST(ProPlanFilter, FixtureIsItsRecipe) {
    holdFixture("RF67PPL", "three-sheets.ppl", threeSheets(), 1413);
}

}  // namespace
}  // namespace vistrel::test
