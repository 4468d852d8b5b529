// Smart spreadsheets from recipes: the chain of records, rows without their record or their first cell, formats
// that show no value, and headings past Z.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/filters/sheet/fixture_file.h"
#include "tests/support/bytes.h"
#include "tests/support/cell_grid.h"
#include "tests/support/filter_check.h"

namespace vistrel::test {
namespace {

enum Type : unsigned {
    kEnd = 0,
    kStyle = 1,
    kNumber = 2,
    kText = 3,
    kFixed = 4,
    kWidths = 6,
    kOther = 7,
    kSettings = 8,
    kRow = 9
};

struct Rec {
    unsigned type;
    Bytes body;           // after the head word
    int nextLength = -1;  // the length the head gives for the next record; -1: its true length
};

// The file: the word at 4 points 32 bytes before the settings record; each record's head word gives its type
// and the next record's length.
Bytes smartFile(const std::vector<Rec>& records) {
    ByteBuilder b;
    b.u8(0x53).u8(0x04).u8(0x01).u8(0x01).u16le(0x14).padTo(0x14 + 32);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const unsigned next = i + 1 < records.size() ? 2 + static_cast<unsigned>(records[i + 1].body.size()) : 2;
        const unsigned length = records[i].nextLength < 0 ? next : static_cast<unsigned>(records[i].nextLength);
        b.u16le(records[i].type << 12 | length).raw(records[i].body);
    }
    return b.bytes();
}

Rec settings(unsigned width, bool points, unsigned entries, unsigned alignment) {
    ByteBuilder b;
    b.fill(46).u16le(width).u16le(entries).u8(points ? 1 : 0).padTo(90).u8(alignment << 2).padTo(298);
    return {kSettings, b.bytes()};
}
Rec widths(const std::vector<unsigned>& w) {
    ByteBuilder b;
    b.u16le(0);
    for (unsigned v : w) b.u16le(v);
    return {kWidths, b.bytes()};
}
Rec style(unsigned id, bool bold) {
    return {kStyle, ByteBuilder().u16le(id).u16le(0).u16le(0).u8(0).u8(bold ? 0x02 : 0).bytes()};
}
Rec row(unsigned number, unsigned positions) {
    return {kRow, ByteBuilder().u16le(number).u16le(0).u16le(positions).bytes()};
}
Rec number(unsigned column, double v, unsigned code = 0, unsigned decimals = 0, unsigned styleId = 0,
           unsigned type = kNumber) {
    ByteBuilder b;
    b.u16le(column).u8(2 << 2).u8(styleId).u16le(code << 6 | decimals << 2);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 8; ++k) b.u8(static_cast<unsigned>(bits >> (8 * k)) & 0xFF);
    return {type, b.bytes()};
}
Rec text(unsigned column, std::string_view s) {
    return {kText, ByteBuilder().u16le(column).u8(0).u8(0).u16le(0).cstr(s).bytes()};
}

std::vector<Rec> head() {
    return {settings(72, true, 3, 2), widths({12, 7, 9}), {kOther, {}}, {kOther, {}}, style(1, true)};
}

std::vector<Rec> mainRecipe() {
    std::vector<Rec> r = head();
    const std::string long200(200, 'y');
    r.insert(r.end(),
             {row(1, 28), number(1, 1.5, 1, 2, 1), text(2, "Name"), number(3, 9, 7), number(4, 4), number(28, 28)});
    // Row 2 has no record; row 3 lacks its first cell; a stale record for row 1 follows it.
    r.insert(r.end(), {row(3, 3), number(2, 32), row(1, 3), number(3, 33, 0, 0, 0, kFixed)});
    r.insert(r.end(), {row(4, 2), text(1, long200), number(2, 36526, 10), {kEnd, {}}});
    return r;
}

TEST(SmartFilter, KeepsEveryCellInItsPlace) {
    const std::string long200(200, 'y');
    const TempFile file(smartFile(mainRecipe()));
    const CellGrid grid = readCellGrid("RF70SMS", file.path());
    ASSERT_TRUE(grid.ended);
    ASSERT_EQ(grid.sheets.size(), 1u);
    const GridSheet& s = grid.sheets[0];
    ASSERT_EQ(s.columns.size(), 28u);
    EXPECT_EQ(DWORD{s.columns[1].width}, 7u);
    EXPECT_EQ(DWORD{s.columns[2].width}, 10u);  // beyond the entries: 72 points is 10 characters
    EXPECT_EQ(std::string(s.columns[26].name), "AA");
    EXPECT_EQ(std::string(s.columns[27].name), "AB");
    EXPECT_EQ(*s.at(0, 0).number(), 1.5);
    EXPECT_EQ(s.at(0, 0).data.displayType, 4);
    EXPECT_EQ(s.at(0, 0).data.details, 2);
    EXPECT_EQ(s.at(0, 0).attributes, 1);  // style 1 is bold
    EXPECT_EQ(s.at(0, 1).text, "Name");
    EXPECT_EQ(s.at(0, 1).alignment, 1);  // the default alignment
    EXPECT_TRUE(s.at(0, 2).blank());     // format code 7 shows no value
    EXPECT_EQ(*s.at(0, 3).number(), 4);  // and the next cell stays in its column
    EXPECT_EQ(*s.at(0, 27).number(), 28);
    for (std::size_t c = 0; c < 28; ++c) EXPECT_TRUE(s.at(1, c).blank()) << c;
    EXPECT_TRUE(s.at(2, 0).blank());
    EXPECT_EQ(*s.at(2, 1).number(), 32);
    EXPECT_EQ(*s.at(2, 2).number(), 33) << describe(s.at(2, 2)) << describe(s.at(2, 1));
    EXPECT_EQ(s.at(2, 2).data.displayType, 4);
    EXPECT_EQ(s.at(3, 0).text, long200);
    EXPECT_EQ(s.at(3, 1).data.displayType, 6);
    EXPECT_EQ(s.rows.size(), 4u);
    EXPECT_EQ(checkResume("RF70SMS", file.path()), std::vector<std::string>{});
}

TEST(SmartFilter, ANextLengthBelowTwoEndsTheFile) {
    for (const int length : {0, 1}) {
        std::vector<Rec> r = head();
        r.insert(r.end(), {row(1, 2), number(1, 5), number(2, 6)});
        r.back().nextLength = length;
        r.insert(r.end(), {row(2, 2), number(1, 7)});
        const TempFile file(smartFile(r));
        const CellGrid grid = readCellGrid("RF70SMS", file.path());
        ASSERT_TRUE(grid.ended) << length;
        const GridSheet& s = grid.sheets.at(0);
        EXPECT_EQ(*s.at(0, 1).number(), 6) << length;
        EXPECT_EQ(s.rows.size(), 1u) << length;
    }
}

TEST(SmartFilter, FixtureIsItsRecipe) {
    holdFixture("RF70SMS", "rows.sms", smartFile(mainRecipe()), 1404);
}

}  // namespace
}  // namespace vistrel::test
