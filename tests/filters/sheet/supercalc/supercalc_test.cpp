// SuperCalc 5 worksheets from recipes: cells with and without their own column, formats passed down from the
// sheet, column and row, several sheets, and the places where a cut in the walk used to lose the row's state.
#include <gtest/gtest.h>

#include <cstring>

#include "filters/sheet/supercalc/supercalc.h"
#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"

namespace vistrel::test {
namespace {

Bytes rec(unsigned type, const Bytes& body) {
    ByteBuilder b;
    b.u8(type);
    if (body.size() < 0x80) {
        b.u8(static_cast<unsigned>(body.size()));
    } else {
        b.u16be(0x8000 | static_cast<unsigned>(body.size()));
    }
    return b.raw(body).bytes();
}
Bytes dimensions(unsigned rows, unsigned columns) {
    return rec(2, ByteBuilder().u16le(rows).u16le(columns).bytes());
}
Bytes row(unsigned number, int format = -1) {
    ByteBuilder b;
    b.u16le(number);
    if (format >= 0) b.u8(static_cast<unsigned>(format));
    return rec(17, b.bytes());
}
Bytes value(double v, unsigned kind = 0) {
    ByteBuilder b;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 8; ++k) b.u8(static_cast<unsigned>(bits >> (8 * k)) & 0xFF);
    return b.u8(0).u8(kind).bytes();
}
// A cell: column -1 takes the one after the previous cell record.
Bytes cell(int column, unsigned kind, unsigned format, const Bytes& content) {
    ByteBuilder b;
    if (column >= 0) b.u8(static_cast<unsigned>(column));
    b.u8(kind).u8(format).u8(0).u8(0).raw(content);
    return rec(column >= 0 ? 48 : 50, b.bytes());
}
Bytes number(int column, double v, unsigned format = 0, unsigned kind = 0x40) {
    return cell(column, kind, format, value(v));
}
Bytes label(int column, std::string_view text) {
    return cell(column, 0, 0, ByteBuilder().u8('"').cstr(text).bytes());
}

// The file: its dimensions, then one sheet after another behind the directory.
Bytes superCalcFile(unsigned rows, unsigned columns, const std::vector<std::vector<Bytes>>& sheets) {
    ByteBuilder b;
    b.text("SuperCalc90b").raw(dimensions(rows, columns));
    const std::size_t directory = b.size() + 2;
    b.raw(rec(33, Bytes(4 * sheets.size(), 0)));
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        const auto at = static_cast<std::uint32_t>(b.size());
        for (int i = 0; i < 4; ++i) b.patch16le(directory + 4 * k, 0);  // placeholder
        Bytes be = {static_cast<std::uint8_t>(at >> 24), static_cast<std::uint8_t>(at >> 16),
                    static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)};
        b.patch16le(directory + 4 * k, be[0] | be[1] << 8).patch16le(directory + 4 * k + 2, be[2] | be[3] << 8);
        for (const Bytes& r : sheets[k]) b.raw(r);
        b.raw(rec(37, {}));
    }
    return b.bytes();
}

TEST(SuperCalcFilter, CellsFindTheirColumnsAndFormats) {
    const Bytes defaults = rec(4, ByteBuilder().fill(36).u8(12).u8(1).u8(0x20).fill(3).bytes());
    const Bytes column1 = rec(16, ByteBuilder().u8(1).u8(0).u8(0xFF).u8(0x01).bytes());
    const Bytes column2 = rec(16, ByteBuilder().u8(2).u8(0).u8(0).bytes());
    const TempFile file(superCalcFile(4, 27,
                                      {{defaults, column1, column2, row(0), number(5, 1), label(-1, "Name"), row(2),
                                        number(0, 2), number(-1, 3), cell(-1, 0x49, 0, value(36526, 2)), number(26, 4)},
                                       {row(0), cell(1, 0x40, 0, ByteBuilder().text("Text").fill(5).u8(4).bytes())}}));
    const CellGrid grid = readCellGrid("RF67SC5", file.path());
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 2u);
    const GridSheet& s = grid.sheets[0];
    ASSERT_EQ(s.columns.size(), 27u);
    EXPECT_EQ(DWORD{s.columns[0].width}, 12u);  // the sheet default
    EXPECT_EQ(DWORD{s.columns[1].width}, 1u);   // 0xFF
    EXPECT_EQ(DWORD{s.columns[2].width}, 12u);  // 0: the default
    EXPECT_EQ(std::string(s.columns[26].name), "AA");
    EXPECT_EQ(s.dateBase, 2415080u);
    // The sheet's format, currency with 2 places, reaches the cells that set none.
    EXPECT_EQ(*s.at(0, 5).number(), 1);
    EXPECT_EQ(s.at(0, 5).data.displayType, 1);
    EXPECT_EQ(s.at(0, 5).data.details, 2);
    EXPECT_EQ(s.at(0, 6).text, "Name");
    EXPECT_EQ(*s.at(2, 0).number(), 2);
    // Column 1's own format (fixed, 2 places) comes before the sheet's.
    EXPECT_EQ(*s.at(2, 1).number(), 3);
    EXPECT_EQ(s.at(2, 1).data.displayType, 4);
    EXPECT_EQ(s.at(2, 1).data.details, 2);
    // A date value with date-style code 9 in its kind byte.
    EXPECT_EQ(s.at(2, 2).data.displayType, 6);
    EXPECT_EQ(s.at(2, 2).data.displayFlags, 0x2200);
    EXPECT_EQ(s.at(2, 2).data.dateTimeFlags, 33);
    EXPECT_EQ(s.at(2, 2).data.details, 1616);
    EXPECT_EQ(*s.at(2, 26).number(), 4);
    EXPECT_EQ(grid.sheets[1].at(0, 1).text, "Text");
    EXPECT_EQ(checkResume("RF67SC5", file.path()), std::vector<std::string>{});
}

// Wide rows far apart: the chunker's positions fall in the empty rows before each found cell.
Bytes rowsApart() {
    std::vector<Bytes> records = {row(0), label(0, "Rows apart")};
    for (unsigned r = 0; r < 12; ++r) {
        records.push_back(row(r * 20 + 19, r % 2 ? 0x01 : 0x03));  // fixed 2 places, or scientific
        records.push_back(number(3, r));
        records.push_back(number(-1, r + 0.5));
        records.push_back(number(29, r + 0.25));
    }
    return superCalcFile(240, 30, {records});
}

TEST(SuperCalcFilter, ACutInARunOfEmptyRowsKeepsTheRowsStateAndColumns) {
    const TempFile file(rowsApart());
    const CellGrid grid = readCellGrid("RF67SC5", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    for (unsigned r = 0; r < 12; ++r) {
        const std::size_t y = r * 20 + 19;
        EXPECT_EQ(*s.at(y, 3).number(), r) << y;
        EXPECT_EQ(*s.at(y, 4).number(), r + 0.5) << y;
        EXPECT_EQ(*s.at(y, 29).number(), r + 0.25) << y;
        EXPECT_EQ(s.at(y, 4).data.displayType, r % 2 ? 4 : 3) << y;
    }
    EXPECT_EQ(checkResume("RF67SC5", file.path()), std::vector<std::string>{});
}

TEST(SuperCalcFilter, OpenChecksTheDirectoryAndBoundsTheColumns) {
    ByteBuilder six;
    six.text("SuperCalc90b").raw(dimensions(1, 1)).raw(rec(33, Bytes(6, 0)));
    const TempFile bad(six.bytes());
    EXPECT_EQ(readCellGrid("RF67SC5", bad.path()).openResult, -2);

    const TempFile wide(superCalcFile(1, 300, {{row(0), number(255, 1)}}));
    const CellGrid grid = readCellGrid("RF67SC5", wide.path());
    ASSERT_TRUE(grid.ended);
    EXPECT_EQ(grid.sheets.at(0).columns.size(), 256u);
    EXPECT_EQ(std::string(grid.sheets[0].columns[255].name), "IV");
    EXPECT_EQ(*grid.sheets[0].at(0, 255).number(), 1);
}

TEST(SuperCalcFormats, EncodingsAndTheMerge) {
    using supercalc::Encoding;
    using supercalc::Format;
    EXPECT_EQ(supercalc::convert(0x01, Encoding::First, 0), (Format{0x82, 2}));
    EXPECT_EQ(supercalc::convert(0xE7, Encoding::First, 0), (Format{0x89, 0xC2}));  // percent, centred
    EXPECT_EQ(supercalc::convert(0x13, Encoding::Second, 0), (Format{0x84, 0x53}));
    EXPECT_EQ(supercalc::convert(0x77, Encoding::Second, 0), (Format{0x6C, 0x50}));
    EXPECT_EQ(supercalc::convert(0x00, Encoding::Second, 11), (Format{0xB2, 0x50}));  // the style from the code
    // The kind from the row, the decimals from the first level that gives some, alignments defaulted.
    const Format merged = supercalc::merge({0x80, 0}, {0x09, 0}, {0x82, 3}, {0x87, 2});
    EXPECT_EQ(merged, (Format{0x89, 0x53}));
    DataCell cell{};
    supercalc::applyNumberFormat(cell, merged);
    EXPECT_EQ(cell.displayType, 2);
    EXPECT_EQ(cell.details, 3);
    EXPECT_EQ(supercalc::numberAlignment(merged), 1);
}

// A wide sheet whose first cells are on row 19: the first read steps find only empty rows.
Bytes firstRowsEmpty() {
    return superCalcFile(21, 30, {{row(19), label(0, "Far down"), number(29, 2.5), row(20), label(3, "End")}});
}

TEST(SuperCalcFilter, FixtureIsItsRecipe) {
    holdFixture("RF67SC5", "rows-apart.sc5", rowsApart(), 1410);
    holdFixture("RF67SC5", "first-rows-empty.sc5", firstRowsEmpty(), 1410);
}

}  // namespace
}  // namespace vistrel::test
