// Enable spreadsheets from recipes: cells in row order with gaps, sheet defaults changed among the cells, a new
// sheet after its mark, and files without their end record.
#include <gtest/gtest.h>

#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"

namespace vistrel::test {
namespace {

// Builds Enable spreadsheets record by record and checks the cell grid that the RF67ENS module
// makes of them. A Recipe holds what varies in a file; the helpers make typed records, and
// enableFile() puts them behind a 64-byte header. Rows and columns count from 1 in the records and
// from 0 in the grid read back, so label(2, 1) is found at (0, 1). Records are taken in order,
// since a change of defaults or a sheet mark affects those after it.
struct Recipe {
    char version = 'P';
    unsigned columns = 5;
    std::vector<Bytes> records;
    bool endRecord = true;
};

// The length word counts the body alone, without the four bytes of type and length.
Bytes record(unsigned type, const Bytes& body) {
    return ByteBuilder().u16le(type).u16le(static_cast<unsigned>(body.size())).raw(body).bytes();
}
ByteBuilder cellWords(unsigned column, unsigned row, unsigned sheet = 0) {
    ByteBuilder b;
    // The sheet number sits above the low 11 bits that hold the column: column 2 of sheet 1 is 2 |
    // 2048 = 2050. Columns therefore have to stay below 2048.
    b.u16le(column | sheet << 11).u16le(row);
    return b;
}
// 1.5 in 14 digits and an exponent of excess 70.
const Bytes kOneAndHalf = {57, 0x15, 0, 0, 0, 0, 0, 0};

// The format byte has a code in its low four bits and the alignment above them: 0x22 is code 2
// with 0x20 for right. A zero in either part takes the sheet's default. The default value reads as
// 15000000000000 * 10^(57 - 70) = 1.5.
Bytes number(unsigned column, unsigned row, unsigned format, unsigned style, const Bytes& value = kOneAndHalf,
             unsigned sheet = 0) {
    return record(3, cellWords(column, row, sheet)
                         .u8(format)
                         .u8(style)
                         .fill(4)
                         .u8(static_cast<unsigned>(value.size()))
                         .raw(value)
                         .bytes());
}
// The text's length is a single byte, so a label holds at most 255 characters.
Bytes label(unsigned column, unsigned row, std::string_view text, unsigned alignment = 0, unsigned sheet = 0) {
    return record(
        2,
        cellWords(column, row, sheet).u8(alignment).fill(5).u8(static_cast<unsigned>(text.size())).text(text).bytes());
}
Bytes textFormula(unsigned column, unsigned row, std::string_view text) {
    return record(4, cellWords(column, row)
                         .u8(0)
                         .u8(0)
                         .u8(10)
                         .fill(3)
                         .u8(static_cast<unsigned>(text.size()))
                         .text(text)
                         .fill(6)
                         .bytes());
}
Bytes defaults(unsigned width, unsigned format) {
    // The width is at byte 18 and the format at 19. In this format byte the alignment is in bits 6
    // and 7, unlike a cell's: 0x44 is code 4, left, and 0x81 is code 1, right.
    return record(10, ByteBuilder().fill(18).u8(width).u8(format).bytes());
}

Bytes enableFile(const Recipe& r) {
    ByteBuilder b;
    b.u8(0x02).u8(0xCD).u8(0xAB).u16le(64).u8(static_cast<unsigned char>(r.version));
    // The column count goes to offset 31, and the records start at 64, the number also given in
    // the header's word at offset 3.
    b.padTo(31).u16le(r.columns).padTo(64);
    for (const Bytes& rec : r.records) b.raw(rec);
    if (r.endRecord) b.raw(record(14, {}));
    return b.bytes();
}

TEST(EnableFilter, WritesEveryPositionInRowOrder) {
    Recipe r;
    // Row 3 has no record at all and yet must come out as five blank cells; the gaps within the
    // other rows are filled the same way.
    r.records = {defaults(11, 0x44),
                 label(2, 1, "Name"),
                 number(5, 1, 0, 0),
                 number(1, 2, 0x22, 3),
                 record(1, cellWords(3, 2).bytes()),
                 textFormula(4, 2, "\xF8\x04Sum"),
                 number(2, 4, 0x16, 7)};
    const TempFile file(enableFile(r));
    const CellGrid grid = readCellGrid("RF67ENS", file.path());
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 1u);
    const GridSheet& s = grid.sheets[0];
    ASSERT_EQ(s.columns.size(), 5u);
    EXPECT_EQ(DWORD{s.columns[0].width}, 11u);
    EXPECT_EQ(s.dateBase, 2415021u);
    EXPECT_TRUE(s.at(0, 0).blank());
    EXPECT_EQ(s.at(0, 1).text, "Name");
    EXPECT_TRUE(s.at(0, 2).blank());
    // No code of its own: the default's (4, fixed); no alignment of its own: the default's (bits 6-7: 64, left).
    const DataCell& n = s.at(0, 4).data;
    EXPECT_EQ(n.storage, StorageType::PackedDecimal);
    // The packed number is passed on as it stands in the file, exponent byte first, and not turned
    // into a double.
    EXPECT_EQ(n.value[0], 57);
    EXPECT_EQ(n.value[1], 0x15);
    EXPECT_EQ(n.displayType, 4);
    EXPECT_EQ(n.alignment, 0);
    // A date of style 3, right-aligned by its own bits.
    EXPECT_EQ(s.at(1, 0).data.displayType, 6);
    EXPECT_EQ(s.at(1, 0).data.displayFlags, 0x2100);
    EXPECT_EQ(s.at(1, 0).data.details, 1552);
    EXPECT_EQ(s.at(1, 0).alignment, 1);
    EXPECT_TRUE(s.at(1, 2).blank());
    EXPECT_EQ(s.at(1, 3).text, "Sum");
    // The two bytes in front of "Sum" do not show up in the text; they come out as this attribute.
    EXPECT_EQ(s.at(1, 3).attributes, 1);
    for (std::size_t c = 0; c < 5; ++c) EXPECT_TRUE(s.at(2, c).blank()) << c;
    EXPECT_EQ(s.at(3, 1).data.displayType, 1);  // code 6: currency with separators
    EXPECT_EQ(s.at(3, 1).data.displayFlags, 8);
    EXPECT_EQ(s.at(3, 1).data.details, 7);
    EXPECT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(checkResume("RF67ENS", file.path()), std::vector<std::string>{});
}

Recipe defaultsChanging() {
    Recipe r;
    r.columns = 30;                          // wider than a column group
    r.records.push_back(defaults(9, 0x44));  // fixed, left
    for (unsigned row = 1; row <= 40; ++row) {
        // The new defaults stand before the cells of row 20, so row 19 (index 18) still has the
        // old format and row 20 (index 19) the new one.
        if (row == 20) r.records.push_back(defaults(9, 0x81));  // scientific, right
        // Format 0 leaves code and alignment to the defaults. Between columns 1 and 30 lie 28
        // cells that the filter has to fill in as empty.
        r.records.push_back(number(1, row, 0, 2));
        r.records.push_back(number(30, row, 0, 2));
    }
    return r;
}

TEST(EnableFilter, DefaultsChangedAmongTheCellsHoldFromThereOn) {
    const TempFile file(enableFile(defaultsChanging()));
    const CellGrid grid = readCellGrid("RF67ENS", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    EXPECT_EQ(s.at(18, 0).data.displayType, 4);
    EXPECT_EQ(s.at(18, 29).alignment, 0);
    EXPECT_EQ(s.at(19, 0).data.displayType, 3);
    EXPECT_EQ(s.at(19, 29).alignment, 1);
    EXPECT_EQ(checkResume("RF67ENS", file.path()), std::vector<std::string>{});
}

TEST(EnableFilter, ANewSheetStartsAfterItsMark) {
    Recipe r;
    r.columns = 3;
    // After the mark, rows and columns start again at 1, and the labels carry sheet number 1 in
    // their column words. The first sheet ends with its last used row, so it has two rows.
    r.records = {number(1, 1, 4, 0), label(3, 2, "a"), record(18, ByteBuilder().u16le(0).bytes()),
                 label(1, 1, "second", 0, 1), label(2, 2, "b", 0, 1)};
    const TempFile file(enableFile(r));
    const CellGrid grid = readCellGrid("RF67ENS", file.path());
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 2u);
    EXPECT_EQ(grid.sheets[0].at(1, 2).text, "a");
    EXPECT_EQ(grid.sheets[0].rows.size(), 2u);
    EXPECT_EQ(grid.sheets[1].at(0, 0).text, "second");
    EXPECT_EQ(grid.sheets[1].at(1, 1).text, "b");
    EXPECT_EQ(checkResume("RF67ENS", file.path()), std::vector<std::string>{});
}

TEST(EnableFilter, TheEndOfTheFileEndsTheRecordsAndOtherVersionsAreRefused) {
    Recipe r;
    r.endRecord = false;
    // The alignment 32 is the 0x20 bit of a cell's own format byte, which gives right.
    r.records = {label(1, 1, "x"), label(2, 3, "y", 32)};
    const TempFile file(enableFile(r));
    const CellGrid grid = readCellGrid("RF67ENS", file.path());
    ASSERT_TRUE(grid.ended);
    EXPECT_EQ(grid.sheets.at(0).at(2, 1).text, "y");
    EXPECT_EQ(grid.sheets[0].at(2, 1).alignment, 1);

    Recipe old;
    old.version = '3';
    const TempFile oldFile(enableFile(old));
    EXPECT_EQ(readCellGrid("RF67ENS", oldFile.path()).openResult, -7);
}

TEST(EnableFilter, FixtureIsItsRecipe) {
    holdFixture("RF67ENS", "defaults.ens", enableFile(defaultsChanging()), 1406);
}

}  // namespace
}  // namespace vistrel::test
