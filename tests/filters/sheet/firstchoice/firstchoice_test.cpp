// First Choice spreadsheets from recipes: headings and row labels in parts, numbers found through the index of
// groups, texts from the directory, and the columns a damaged or wide file declares.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A heading or label in parts: its total length, the count of parts, then each part counted.
Bytes parts(const std::vector<std::string>& ps, int countOverride = -1) {
    // The parts are joined first because the total in front needs their size. An empty list gives
    // a body of no bytes and a total of 2.
    ByteBuilder body;
    for (const std::string& p : ps) body.u8(static_cast<unsigned>(p.size())).text(p);
    ByteBuilder b;
    // The total counts its own byte and the count byte as well: {"Qty"} becomes 6, 1, 3, Q, t, y.
    // With countOverride the count byte may differ from the parts that follow, while the total
    // stays true.
    b.u8(static_cast<unsigned>(body.size() + 2))
        .u8(countOverride < 0 ? static_cast<unsigned>(ps.size()) : countOverride);
    return b.raw(body.bytes()).bytes();
}

// What one place in a group holds. It is filled as an aggregate, so {40} sets the value alone and
// keeps format0 at 0x10.
struct Slot {
    double value = 0;
    unsigned format0 = 0x10;  // in the slot
    unsigned format1 = 0;
    unsigned dateByte = 0;
};

// lastColumn and lastRow are the highest numbers used, not counts: the file gets lastColumn + 1
// column entries and lastRow + 1 row entries.
struct Recipe {
    unsigned lastColumn = 3;
    unsigned lastRow = 40;
    unsigned version = 5;
    // Headings are keyed by column and labels by row; both are already encoded by parts().
    std::map<unsigned, Bytes> headings, labels;
    std::map<std::pair<unsigned, unsigned>, Slot> numbers;  // (column, row)
    std::map<std::pair<unsigned, unsigned>, std::string> texts;
    int badColumnAfter = -1;  // a cell block that repeats the column before it, after this column
};

// Builds the cell blocks before the header, since the header states how many groups they hold
// together. The pieces are then joined in file order: header, column entries, headings, row
// entries, labels, cells, texts.
Bytes firstChoiceFile(const Recipe& r) {
    // Groups of 16 rows that cover rows 1 to lastRow: 40 rows need 39 / 16 + 1 = 3. lastRow must
    // be at least 1, as the subtraction is unsigned.
    const unsigned n = (r.lastRow - 1) / 16 + 1;
    // Two format bytes, two filler bytes and the eight of the double make 12; versions above 6 add
    // the date byte and a zero after the formats.
    const std::size_t slotSize = r.version > 6 ? 14 : 12;
    // Cell blocks: one per column that has numbers, each with every group of the column.
    std::map<unsigned, bool> columns;
    for (const auto& [place, slot] : r.numbers) columns[place.first] = true;
    ByteBuilder cells;
    unsigned groups = 0;
    for (const auto& [column, unused] : columns) {
        // Only the number written in the block's head is changed. The slots below are still looked
        // up by the real column, so the repeated block carries the values of column 2 under the
        // number 1.
        const unsigned written =
            static_cast<int>(column) > r.badColumnAfter && r.badColumnAfter >= 0 ? r.badColumnAfter : column;
        cells.u8(3).u8(0xFA).u16le(written).u16le(n);
        for (unsigned g = 0; g < n; ++g) {
            cells.fill(10);
            for (unsigned k = 0; k < 16; ++k) {
                // Slots count rows from 1: row 17 is slot 0 of group 1. The last group is written
                // in full, so with 40 rows the slots of rows 41 to 48 are there and empty.
                const auto it = r.numbers.find({column, g * 16 + k + 1});
                // A place without a number gets format0 zero, not the 0x10 that a default Slot
                // would bring.
                const Slot s = it == r.numbers.end() ? Slot{0, 0} : it->second;
                cells.u8(s.format0).u8(s.format1);
                if (slotSize == 14) cells.u8(s.dateByte).u8(0);
                std::uint64_t bits;
                std::memcpy(&bits, &s.value, sizeof bits);
                cells.fill(2);
                // Low byte first by shifting, so the file does not depend on the byte order of the
                // machine.
                for (int i = 0; i < 8; ++i) cells.u8(static_cast<unsigned>(bits >> (8 * i)) & 0xFF);
            }
        }
        groups += n;
    }
    ByteBuilder b;
    b.fill(8).u8(12).text("JED").padTo(22).u16le(groups).u16le(r.lastColumn).u16le(r.lastRow);
    // The header holds the number of texts less one; without texts the subtraction wraps and its
    // low 16 bits are all ones.
    b.u16le(static_cast<unsigned>(r.texts.size()) - 1).u16le(r.version);
    b.padTo(292).u16le(0).u16le(0).u8(8).padTo(512).u8(0).u8(0xFA);
    ByteBuilder headingTexts, labelTexts;
    // Ten bytes a column: width, zero, heading length, filler. Only lengths above zero have bytes
    // in headingTexts, gathered in the same order, so a reader finds each heading by adding up the
    // lengths before it.
    for (unsigned c = 0; c <= r.lastColumn; ++c) {
        const auto h = r.headings.find(c);
        const unsigned length = h == r.headings.end() ? 0 : static_cast<unsigned>(h->second.size());
        b.u8(c == 1 ? 15 : 30).u8(0).u16le(length).fill(6);
        if (length) headingTexts.raw(h->second);
    }
    b.u8(2).u8(0xFA).raw(headingTexts.bytes()).u8(1).u8(0xFA);
    for (unsigned row = 0; row <= r.lastRow; ++row) {
        const auto l = r.labels.find(row);
        const unsigned length = l == r.labels.end() ? 0 : static_cast<unsigned>(l->second.size());
        b.fill(2).u16le(length).fill(2);
        if (length) labelTexts.raw(l->second);
    }
    b.u8(2).u8(0xFA).raw(labelTexts.bytes()).raw(cells.bytes());
    if (!r.texts.empty()) {
        b.u8(5).u8(0xFA);
        // Directory and texts run over the same map, so the n-th entry belongs to the n-th text.
        // The size is one more than the text for its count byte.
        for (const auto& [place, text] : r.texts)
            b.u16le(place.first).u16le(place.second).u16le(static_cast<unsigned>(text.size() + 1)).fill(2);
        b.u8(6).u8(0xFA);
        for (const auto& [place, text] : r.texts) b.u8(static_cast<unsigned>(text.size())).text(text);
    }
    return b.bytes();
}

Recipe mainRecipe() {
    Recipe r;
    // The heading of column 3 holds one part but claims six.
    r.headings = {{1, parts({"Qty"})}, {2, parts({"abc", "defgh", "ijkl"})}, {3, parts({"x"}, 6)}};
    r.labels = {{1, parts({"First"})}};
    // Row 17 opens the second group and (3, 40) is the last row of the last column. (2, 2) has
    // format0 zero, yet it makes a block for column 2 be written, so the text there meets a slot.
    r.numbers = {
        {{1, 1}, {1.5, 0x10, 0x02}}, {{1, 17}, {17, 0x10 | 0x02 | 0x04}}, {{3, 40}, {40}}, {{2, 2}, {0, 0x00}}};
    r.texts = {{{2, 2}, "note"}, {{3, 5}, "end"}};
    return r;
}

TEST(FirstChoiceFilter, HeadingsLabelsNumbersAndTextsTakeTheirPlaces) {
    const TempFile file(firstChoiceFile(mainRecipe()));
    const CellGrid grid = readCellGrid("RF67FCS", file.path());
    ASSERT_TRUE(grid.ended);
    const GridSheet& s = grid.sheets.at(0);
    ASSERT_EQ(s.columns.size(), 4u);
    EXPECT_EQ(std::string(s.columns[3].name), "C3");
    EXPECT_EQ(DWORD{s.columns[1].width}, 15u);
    EXPECT_EQ(DWORD{s.columns[2].width}, 20u);  // 30, lowered
    // Row 0 holds the headings, so rows 0 to 40 make 41.
    EXPECT_EQ(s.rows.size(), 41u);
    EXPECT_EQ(s.at(0, 1).text, "Qty");
    EXPECT_EQ(s.at(0, 2).text, "abc defgh ijkl");
    EXPECT_EQ(s.at(0, 2).alignment, 2);
    EXPECT_TRUE(s.at(0, 3).isText());
    EXPECT_EQ(s.at(0, 3).text, "");  // six parts: no text
    EXPECT_EQ(s.at(1, 0).text, "First");
    // File column 1's numbers stand under section column 1, and the last column's are there.
    EXPECT_EQ(*s.at(1, 1).number(), 1.5);
    EXPECT_EQ(s.at(1, 1).data.details, 2);
    EXPECT_EQ(*s.at(17, 1).number(), 17);
    EXPECT_EQ(s.at(17, 1).data.displayType, 2);
    EXPECT_EQ(s.at(17, 1).data.displayFlags, 8);
    EXPECT_EQ(*s.at(40, 3).number(), 40);
    EXPECT_EQ(s.at(2, 2).text, "note");  // a slot without its cell: the directory
    EXPECT_EQ(s.at(5, 3).text, "end");
    EXPECT_EQ(checkResume("RF67FCS", file.path()), std::vector<std::string>{});
    const FilterRun run("RF67FCS", file.path());
    EXPECT_STREQ(run.openInfo().name, "First Choice (Spreadsheet)");
}

TEST(FirstChoiceFilter, WideSlotsCarryDates) {
    Recipe r;
    r.version = 7;
    // The recipe's key is (column, row), while at() takes the row first. 36526 is 1 January 2000
    // counted from 30 December 1899.
    r.numbers = {{{1, 3}, {36526, 0x10, 0, 0x08}}};
    const TempFile file(firstChoiceFile(r));
    const CellGrid grid = readCellGrid("RF67FCS", file.path());
    ASSERT_TRUE(grid.ended);
    EXPECT_EQ(grid.sheets.at(0).at(3, 1).data.displayType, 6);
    EXPECT_EQ(grid.sheets[0].at(3, 1).data.displayFlags, 0xC100);
}

TEST(FirstChoiceFilter, GroupsNeverIndexedAreEmptyAndWideFilesKeepTheirColumns) {
    Recipe damaged;
    damaged.numbers = {{{1, 1}, {1}}, {{2, 1}, {2}}};
    damaged.badColumnAfter = 1;  // the second block names column 1 again: the index ends there
    const TempFile file(firstChoiceFile(damaged));
    const CellGrid grid = readCellGrid("RF67FCS", file.path());
    ASSERT_TRUE(grid.ended);
    EXPECT_EQ(*grid.sheets.at(0).at(1, 1).number(), 1);
    EXPECT_TRUE(grid.sheets[0].at(1, 2).blank());

    Recipe wide;
    // Column 299 does not fit in one byte, so a reader that kept only the low byte would put the 9
    // in column 43.
    wide.lastColumn = 299;
    wide.numbers = {{{299, 1}, {9}}};
    const TempFile wideFile(firstChoiceFile(wide));
    const CellGrid wideGrid = readCellGrid("RF67FCS", wideFile.path());
    ASSERT_TRUE(wideGrid.ended);
    EXPECT_EQ(wideGrid.sheets.at(0).columns.size(), 300u);
    EXPECT_EQ(*wideGrid.sheets[0].at(1, 299).number(), 9);
}

TEST(FirstChoiceFilter, RefusesAnotherMark) {
    Bytes b = firstChoiceFile(Recipe{});
    // Byte 8 is the 12 that firstChoiceFile() writes before the letters; everything else stays as
    // in an accepted file.
    b[8] = 13;
    const TempFile file(b);
    EXPECT_EQ(readCellGrid("RF67FCS", file.path()).openResult, -2);
}

TEST(FirstChoiceFilter, FixtureIsItsRecipe) {
    // The bytes follow from mainRecipe() and firstChoiceFile(), so a change to either means the
    // committed file must be written again.
    holdFixture("RF67FCS", "groups.fcs", firstChoiceFile(mainRecipe()), 1414);
}

}  // namespace
}  // namespace vistrel::test
