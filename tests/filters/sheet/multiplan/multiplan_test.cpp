// Multiplan 4 worksheets: the three real files read by hand, and recipes for what they do not show: many blocks,
// references that lead outside their blocks, and the format pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "filters/sheet/multiplan/multiplan.h"
#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"
#include "tests/support/samples.h"

namespace vistrel::test {
namespace {

// A number cell takes 12 bytes: a 4-byte head, then the double. The format number is shifted left
// by two, so 25 is stored as 100, and it must stay below 64 to fit its byte.
Bytes number(double v, unsigned format = 0) {
    ByteBuilder b;
    b.u8(0).u8(format << 2).u8(8).u8(0);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Shifting the bits out from the low end writes the double in little-endian order whatever the
    // byte order of the host.
    for (int k = 0; k < 8; ++k) b.u8(static_cast<unsigned>(bits >> (8 * k)) & 0xFF);
    return b.bytes();
}
// The length goes into a single byte, so a recipe's text can be at most 255 bytes long. The
// 200-character text of manyBlocks makes a cell of 204 bytes.
Bytes text(std::string_view s) {
    return ByteBuilder().u8(0).u8(0).u8(static_cast<unsigned>(s.size())).u8(0x40).text(s).bytes();
}
// The value follows four zero bytes, which makes the whole cell 9 bytes long.
Bytes logical(unsigned v) {
    return ByteBuilder().u8(0).u8(0).u8(1).u8(0xC0).u32le(0).u8(v).bytes();
}

// A cell of a row, and where the row's entry sends the reader when the recipe wants a bad reference.
struct Cell {
    unsigned column;
    Bytes bytes;
    int blockId = -1;  // the cell block the entry names; -1: the row's own
    int offset = -1;   // the offset the entry gives; -1: the cell's own
};
// The cells must be listed in ascending column order, because multiplanFile takes the row's width
// from the last one.
struct Row {
    std::vector<Cell> cells;
    int rowBlockId = -1;  // -1: the row's own
};

// Each picture becomes one record of the format block, and cells reach the first through format
// number 25, the second through 26. A nonzero passwordWord makes the open fail with -4.
struct Recipe {
    unsigned columns = 3;
    std::vector<Row> rows;
    std::vector<Bytes> pictures;
    unsigned passwordWord = 0;
};

// The file: header and widths, the table header at 0x300, the row table, one row block and one cell block per
// row (ids from 0), then the format block.
Bytes multiplanFile(const Recipe& r) {
    // The column widths start at 348 and must end before this offset, 768, which leaves room for
    // 420 columns.
    constexpr std::size_t P = 0x300;
    ByteBuilder b;
    b.u8(0x0C).u8(0xEF).text("MP").u8(0xA4).u8(0x01).u16le(r.passwordWord).u16le(0);
    b.padTo(22).u16le(P);
    b.padTo(56).u8(0x02).u8(4).u8(10);
    b.padTo(348);
    // Column 1 is given its own width of 14. The others hold 255, which reads back as the default,
    // 10.
    for (unsigned c = 0; c < r.columns; ++c) b.u8(c == 1 ? 14 : 255);
    b.padTo(P);
    // The table header, filled in below.
    b.fill(42);
    const std::size_t rowTable = b.size();
    // Entry 0 stays zero and row i uses entry i + 1, hence one entry more than there are rows. For
    // 30 rows the table takes 124 bytes, from 810 to 934.
    b.fill(4 * (r.rows.size() + 1));
    const std::size_t rowArea = b.size();
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const Row& row = r.rows[i];
        // The row block has an entry for each column up to its last cell, gaps included: cells in
        // columns 0 and 2 give n = 3.
        const unsigned n = row.cells.empty() ? 0 : row.cells.back().column + 1;
        ByteBuilder body;
        body.u16le(n).u32le(0);
        std::map<unsigned, std::pair<unsigned, unsigned>> entries;
        // Cell offsets start at 8 although the block's own head (id and size) is 4 bytes long, so
        // they run 4 ahead of the distance from the block's start. In the first row of manyBlocks
        // the number is at 8 and the text, 12 bytes on, at 20.
        unsigned at = 8;
        for (const Cell& c : row.cells) {
            entries[c.column] = {c.offset < 0 ? at : static_cast<unsigned>(c.offset),
                                 c.blockId < 0 ? static_cast<unsigned>(i) : static_cast<unsigned>(c.blockId)};
            // The position advances by the cell's real size even when its entry was given a false
            // offset, so the cells after it keep correct references.
            at += static_cast<unsigned>(c.bytes.size());
        }
        for (unsigned c = 0; c < n; ++c) {
            const auto e = entries.find(c);
            // A column without a cell gets offset 0 and block 0. The block id has only one byte
            // here, so ids above 255 can't be expressed.
            body.u16le(e == entries.end() ? 0 : e->second.first).u8(e == entries.end() ? 0 : e->second.second);
        }
        b.patch16le(rowTable + 4 * (i + 1), 8);
        // Only the table entry takes the false id. The row block itself is still written under its
        // own id below.
        b.patch16le(rowTable + 4 * (i + 1) + 2, row.rowBlockId < 0 ? static_cast<unsigned>(i) : row.rowBlockId);
        b.u16le(static_cast<unsigned>(i)).u16le(static_cast<unsigned>(body.size())).raw(body.bytes());
    }
    const std::size_t cellArea = b.size();
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        ByteBuilder body;
        // The cells are written in the order in which their offsets were counted above; the two
        // loops must stay in step.
        for (const Cell& c : r.rows[i].cells) body.raw(c.bytes);
        b.u16le(static_cast<unsigned>(i)).u16le(static_cast<unsigned>(body.size())).raw(body.bytes());
    }
    const std::size_t cellEnd = b.size();
    // The format block, loaded from 4 bytes before its start: the count at 8, record offsets from 10, records.
    const std::size_t lead = b.size();
    b.fill(4);
    const std::size_t x = b.size();
    b.fill(4).u16le(static_cast<unsigned>(r.pictures.size()));
    // Record offsets count from the 4 bytes ahead of the block, like the count at 8. Two pictures
    // of 4 and 7 bytes put the records at 14 and 28, since each record has 10 bytes before its
    // picture.
    std::size_t record = 10 + 2 * r.pictures.size();
    for (const Bytes& p : r.pictures) {
        b.u16le(static_cast<unsigned>(record));
        record += 10 + p.size();
    }
    for (const Bytes& p : r.pictures) b.fill(4).u8(static_cast<unsigned>(p.size())).fill(3).u8(0).u8(0).raw(p);
    const std::size_t y = b.size();
    (void)lead;
    // The header can be filled only now that the offsets are known. Its last field, at P + 38,
    // ends exactly at the 42 bytes reserved for it.
    b.patch16le(P, static_cast<unsigned>(r.rows.size())).patch16le(P + 2, r.columns).patch16le(P + 4, 9);
    b.patch32le(P + 6, static_cast<std::uint32_t>(rowTable)).patch32le(P + 10, static_cast<std::uint32_t>(rowArea));
    b.patch32le(P + 14, static_cast<std::uint32_t>(cellArea)).patch32le(P + 18, static_cast<std::uint32_t>(cellEnd));
    b.patch32le(P + 34, static_cast<std::uint32_t>(x)).patch32le(P + 38, static_cast<std::uint32_t>(y));
    return b.bytes();
}

TEST(MultiplanFilter, RealFilesShowTheirCellsAsReadByHand) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string dir = samplesDirectory() + "/sheet/multiplan/pronom-MultiPlan_v4.2_DOS-";
    struct Expected {
        const char* file;
        std::size_t rows, columns;
        std::vector<std::tuple<std::size_t, std::size_t, std::string>> cells;
    };
    const Expected cases[] = {
        {"Mp1.MOD", 1, 1, {{0, 0, "Testing"}}},
        {"Mp2.MOD", 2, 1, {{0, 0, "Testing"}, {1, 0, "3"}}},
        {"MP3.MOD", 10, 4, {{0, 0, "Testing"}, {1, 0, "3"}, {9, 3, "4.2"}}},
    };
    for (const Expected& e : cases) {
        const CellGrid grid = readCellGrid("RF70MP", dir + e.file);
        ASSERT_TRUE(grid.ended) << e.file;
        ASSERT_EQ(grid.sheets.size(), 1u) << e.file;
        const GridSheet& s = grid.sheets[0];
        EXPECT_EQ(s.columns.size(), e.columns) << e.file;
        EXPECT_EQ(s.rows.size(), e.rows) << e.file;
        EXPECT_EQ(std::string(s.columns[0].name), "1");
        // Counting the filled cells shows that nothing appears beyond the expected ones: in the 10
        // by 4 sheet, 37 cells must be blank.
        std::size_t filled = 0;
        for (const auto& row : s.rows)
            for (const GridCell& c : row) filled += !c.blank();
        EXPECT_EQ(filled, e.cells.size()) << e.file;
        for (const auto& [row, column, value] : e.cells) {
            const GridCell& c = s.at(row, column);
            if (c.isText()) {
                EXPECT_EQ(c.text, value) << e.file;
            } else {
                ASSERT_TRUE(c.number()) << e.file << " " << describe(c);
                EXPECT_DOUBLE_EQ(*c.number(), std::stod(value)) << e.file;
                EXPECT_EQ(c.alignment, 1) << e.file;
            }
        }
    }
}

// Each row has its own row block and cell block, 60 in all. Every third row also has a cell in
// column 2, which leaves column 1 as a gap: text in row 0, then logicals that alternate, 1 in row
// 3 and 0 in row 6. The fixture test uses the same recipe, so a change here changes its bytes too.
Recipe manyBlocks() {
    Recipe r;
    const std::string long200(200, 'x');
    for (unsigned i = 0; i < 30; ++i) {
        Row row;
        row.cells.push_back({0, number(i + 0.5)});
        if (i % 3 == 0) row.cells.push_back({2, i == 0 ? text(long200) : logical(i % 2)});
        r.rows.push_back(row);
    }
    return r;
}

TEST(MultiplanFilter, ManyBlocksAreLoadedAgainAfterEviction) {
    const std::string long200(200, 'x');
    const TempFile file(multiplanFile(manyBlocks()));
    const CellGrid grid = readCellGrid("RF70MP", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    ASSERT_EQ(s.rows.size(), 30u);
    EXPECT_EQ(DWORD{s.columns[0].width}, 10u);  // 255: the default width
    EXPECT_EQ(DWORD{s.columns[1].width}, 14u);
    for (unsigned i = 0; i < 30; ++i) EXPECT_DOUBLE_EQ(*s.at(i, 0).number(), i + 0.5) << i;
    EXPECT_EQ(s.at(0, 2).text, long200);
    EXPECT_EQ(s.at(3, 2).data.storage, StorageType::Unsigned);
    EXPECT_EQ(s.at(3, 2).data.displayType, 8);
    EXPECT_EQ(*s.at(3, 2).number(), 1);
    EXPECT_EQ(*s.at(6, 2).number(), 0);
    EXPECT_EQ(checkResume("RF70MP", file.path()), std::vector<std::string>{});
}

// The bad references are a cell block 200 where only 0 to 2 exist, an offset of 4000 in a block
// with 36 bytes of cells, and a row block 77. Row 2 is sound and shows that reading goes on after
// them.
TEST(MultiplanFilter, ReferencesOutsideTheirBlocksGiveEmptyCells) {
    Recipe r;
    r.rows.push_back({{{0, number(1)}, {1, number(2), 200}, {2, number(3), -1, 4000}}});
    r.rows.push_back({{{0, number(4)}}, 77});  // a row block not in the directory
    r.rows.push_back({{{0, number(5)}}});
    const TempFile file(multiplanFile(r));
    const CellGrid grid = readCellGrid("RF70MP", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    EXPECT_EQ(*s.at(0, 0).number(), 1);
    EXPECT_TRUE(s.at(0, 1).blank()) << describe(s.at(0, 1));
    EXPECT_TRUE(s.at(0, 2).blank()) << describe(s.at(0, 2));
    EXPECT_TRUE(s.at(1, 0).blank()) << describe(s.at(1, 0));
    EXPECT_EQ(*s.at(2, 0).number(), 5);
}

TEST(MultiplanFilter, OpenRefusesProtectedFilesAndBoundsTheColumns) {
    Recipe locked;
    locked.passwordWord = 1;
    locked.rows.push_back({{{0, number(1)}}});
    const TempFile lockedFile(multiplanFile(locked));
    EXPECT_EQ(readCellGrid("RF70MP", lockedFile.path()).openResult, -4);

    Recipe wide;
    wide.columns = 300;
    // The second cell lies past the 255 columns that are kept, so the sheet must still be read to
    // its end with a row entry beyond the limit.
    wide.rows.push_back({{{0, number(1)}, {299, number(2)}}});
    const TempFile wideFile(multiplanFile(wide));
    const CellGrid grid = readCellGrid("RF70MP", wideFile.path());
    ASSERT_TRUE(grid.ended);
    EXPECT_EQ(grid.sheets.at(0).columns.size(), 255u);
    EXPECT_EQ(std::string(grid.sheets[0].columns[254].name), "255");
}

TEST(MultiplanFormats, PicturesGiveTheirDisplayFields) {
    using multiplan::CellFormat;
    struct Case {
        Bytes picture;
        CellFormat expected;
    };
    // In a date or time, details holds the place of each part, counted from 1, in steps of three
    // bits: weekday at bit 0, month at 3, day at 6, year at 9, time at 12. Month, weekday, time
    // thus gives 8 + 2 + 12288 = 12298.
    const Case cases[] = {
        // month, weekday, then the time: each part takes the next place
        {{17, 15, 23}, {5, 0x4000, 0x82, 1 << 3 | 2 | 3 << 12}},
        // day / month / long year
        {{13, 2, '/', 18, 2, '/', 28}, {5, 0x4100 | 0x8000, 0x20, 1 << 6 | 2 << 3 | 3 << 9}},
        // two decimals, a percent sign after them
        {{8, 0, 2, 1, 2, '%'}, {2, 0, 0, 2}},
        // a currency sign, thousands, a digit
        {{7, 12, 10}, {1, 8, 0, 0}},
        // a literal that is a code is not taken as a character
        {{2, 30}, {3, 0, 0, 0}},
        // a part already placed is not placed again
        {{17, 18}, {5, 0x4000, 0, 1 << 3}},
    };
    for (const Case& c : cases) {
        const CellFormat f = multiplan::compilePicture(c.picture);
        EXPECT_EQ(f.displayType, c.expected.displayType);
        EXPECT_EQ(f.displayFlags, c.expected.displayFlags);
        EXPECT_EQ(f.dateTimeFlags, c.expected.dateTimeFlags);
        EXPECT_EQ(f.details, c.expected.details);
    }
}

TEST(MultiplanFilter, CellsTakeTheFormatOfTheFilesPictures) {
    Recipe r;
    r.pictures = {{8, 0, 3, 0}, {17, 2, '/', 13, 2, '/', 27}};
    // Formats 25 and 26 select the file's first and second picture, while 3 is built in and needs
    // no record.
    r.rows.push_back({{{0, number(1.25, 25)}, {1, number(36526, 26)}, {2, number(7, 3)}}});
    const TempFile file(multiplanFile(r));
    const CellGrid grid = readCellGrid("RF70MP", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    EXPECT_EQ(s.at(0, 0).data.displayType, 4);
    EXPECT_EQ(s.at(0, 0).data.details, 3);
    EXPECT_EQ(s.at(0, 1).data.displayType, 5);
    EXPECT_EQ(s.at(0, 1).data.details, 1 << 3 | 2 << 6 | 3 << 9);
    EXPECT_EQ(s.at(0, 2).data.details, 2);  // a built-in: fixed with 2 places
    EXPECT_EQ(s.dateBase, 2415020u);
}

TEST(MultiplanFilter, FixtureIsItsRecipe) {
    holdFixture("RF70MP", "blocks.mp", multiplanFile(manyBlocks()), 1425);
}

}  // namespace
}  // namespace vistrel::test
