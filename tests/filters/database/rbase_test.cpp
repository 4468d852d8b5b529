// The R:Base filter, on a schema file and a rows file built from the layout as this filter reads it: no file of
// the format was at hand.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/filters/database/other_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Writes a pair of files, a schema that lists tables and columns and a rows file with the chained
// rows, and opens the rows file, from which the filter has to find the schema beside it.
// schemaFile() and RowsFile build the two, and Database puts them into one directory, so write()
// must come before traced(). Some tests then remove the schema to see when the filter needs it.
constexpr const char* kModule = "RF70RBS";

struct TableEntry {
    std::string name;
    unsigned columns;
    int rows;
    unsigned firstRow, firstColumn;
};

Bytes schemaFile(const std::vector<TableEntry>& tables,
                 const std::vector<std::tuple<std::string, int, unsigned>>& columns) {
    ByteBuilder b;
    // The positions of the table list and the column list are stored plus one: 1025 for 1024 and
    // 1537 for 1536. The settings' position, 512, is stored as it is.
    b.padTo(6).u16le(512).padTo(14).u16le(1024 + 1).u16le(1536 + 1).padTo(50).u16le(
        static_cast<unsigned>(tables.size()));
    b.padTo(512 + 27).text("MM/DD/YY").padTo(512 + 56).fill(1, ' ').u8(1).u8(0).u8(2).u8(0).u8(3).u8(0);
    b.text("HH:MM:SS").padTo(512 + 99).u8(2).padTo(1024);
    // An entry takes 42 bytes and the columns start at 1536, so at most 12 tables fit in the 512
    // bytes between.
    for (const TableEntry& t : tables) {
        const std::size_t start = b.size();
        b.text(t.name).padTo(start + 26).u16le(t.columns).u16le(static_cast<unsigned>(t.rows) & 0xFFFF).u16le(0);
        // The first column counts from 1 in the list shared by all tables: EMPTY, with 2, begins
        // at COUNT.
        b.u32le(t.firstRow).padTo(start + 40).u16le(t.firstColumn).padTo(start + 42);
    }
    b.padTo(1536);
    for (const auto& [name, type, length] : columns) {
        const std::size_t start = b.size();
        // The mask stores a negative type in 16 bits, -6 as 0xFFFA.
        b.text(name).padTo(start + 10).u16le(static_cast<unsigned>(type) & 0xFFFF).u16le(length).padTo(start + 18);
    }
    return b.bytes();
}

// The rows file: rows from offset 16, each the next row's position, four bytes, the length and the values.
struct RowsFile {
    ByteBuilder bytes;
    RowsFile() { bytes.padTo(16); }
    std::vector<std::size_t> starts;
    RowsFile& row(const Bytes& values, bool deleted = false) {
        starts.push_back(bytes.size());
        // A deleted row has length 0 but keeps its values and its place in the chain, so a reader
        // must still follow its link.
        bytes.u32le(0).u32le(0).u16le(deleted ? 0 : static_cast<unsigned>(values.size())).raw(values);
        return *this;
    }
    // Chains the rows in order; the last one ends the chain.
    Bytes build() {
        // Links can be set only now, when the later rows have their positions. The four rows of
        // partsRows(), 10 + 28 bytes each, start at 16, 54, 92 and 130.
        for (std::size_t k = 0; k + 1 < starts.size(); ++k)
            bytes.patch32le(starts[k], static_cast<std::uint32_t>(starts[k + 1]));
        return bytes.bytes();
    }
};

// Words count in steps of 10000, the lowest first: {2500, 12, 0, 0} is 12 * 10000 + 2500 = 122500.
Bytes currency(std::initializer_list<int> words) {
    ByteBuilder b;
    for (const int w : words) b.u16le(static_cast<unsigned>(w) & 0xFFFF);
    return b.bytes();
}

struct Database {
    // The rows file exists from the start, empty; write() replaces it and adds the schema.
    Database() : rows(Bytes{}, "SHOP2.RBF") {}
    void write(const Bytes& schema, const Bytes& rowBytes) {
        rows.write("shop1.rbf", std::string(schema.begin(), schema.end()));
        rows.write("SHOP2.RBF", std::string(rowBytes.begin(), rowBytes.end()));
    }
    std::string traced(TraceOptions options = {}) const { return traceFile(kModule, rows.path(), options); }
    TempFile rows;
};

// NAME has the odd length 7, yet the rows give it 8 bytes, and COUNT is read from byte 8.
const std::vector<std::tuple<std::string, int, unsigned>> kColumns = {
    {"NAME    ", 3, 7}, {"COUNT   ", 1, 4}, {"PRICE   ", -6, 8}, {"DAY     ", 4, 4}, {"TIME    ", 5, 4}};

// Adds to `rows`, so it needs a RowsFile with no rows in it.
Bytes partsRows(RowsFile& rows) {
    const auto values = [](std::string_view name, unsigned count, const Bytes& price, unsigned day, unsigned time) {
        return ByteBuilder().text(name).u32le(count).raw(price).u32le(day).u32le(time).bytes();
    };
    rows.row(values("bolt    ", 12, currency({0, 0, -1, 0}), 3, 86400));
    rows.row(values("gone    ", 1, currency({1, 0, 0, 0}), 3, 0), true);
    // After the name, these values all read as empty. The time 86401 is one second past a full
    // day, while 86400 in the first row is still a value.
    rows.row(values("nut  a  ", 0x7FFFFFFF, currency({-1, 0, 0, 0}), 0x7FFFFFFF, 86401));
    rows.row(values("washer  ", 7, currency({2500, 12, 0, 0}), 4, 60));
    return rows.build();
}

TEST(RbaseFilter, UserTablesAndTheirRows) {
    Database db;
    RowsFile rows;
    const Bytes rowBytes = partsRows(rows);
    // PARTS counts 3 rows though 4 are chained, the deleted one left out. SYSINFO is a system
    // table and does not appear in the trace.
    db.write(schemaFile({{"SYSINFO ", 1, 1, 16, 1}, {"PARTS   ", 5, 3, 16, 1}, {"EMPTY   ", 1, 0, 0, 2}}, kColumns),
             rowBytes);
    EXPECT_EQ(db.traced({.sections = true}),
              "<section type=2>\n<name=PARTS   >\n"
              "<field NAME     12:0><field COUNT    0:0><field PRICE    8:2><field DAY      0:1616>"
              "<field TIME     1:4096>"
              "NAME    :v=bolt|COUNT   :i=12|PRICE   :p=bf10000000000000|DAY     :i=3|TIME    :u=86400|<record>\n"
              "NAME    :v=nut  a|COUNT   |PRICE   |DAY     |TIME    |<record>\n"
              "NAME    :v=washer|COUNT   :i=7|PRICE   :p=3c12250000000000|DAY     :i=4|TIME    :u=60|<record>\n"
              "<section end>\n<section type=2>\n<name=EMPTY   >\n<field COUNT    0:0>")
        << "a negative amount whose lowest words are 0 keeps its sign";
    EXPECT_TRUE(checkResume(kModule, db.rows.path()).empty());
    EXPECT_TRUE(checkChunker(kModule, db.rows.path()).empty());
    EXPECT_TRUE(damageBesideCompanions(kModule, db.rows.path(), 40).empty()) << "rows damaged beside their schema";
    FilterRun fiveThousand(kModule, db.rows.path(), 1211);
    ASSERT_TRUE(fiveThousand.opened()) << "the second format, which identification does not give";
    EXPECT_STREQ(fiveThousand.openInfo().name, "RBase 5000");
}

TEST(RbaseFilter, TheSchemaIsNeeded) {
    Database db;
    RowsFile rows;
    const Bytes rowBytes = partsRows(rows);
    db.write(schemaFile({{"SYSINFO ", 1, 1, 16, 1}}, kColumns), rowBytes);
    EXPECT_EQ(db.traced(), "<refused -2>") << "only system tables";
    // The same rows file now gives another refusal: -5 for a missing schema, where -2 stood for
    // one without user tables.
    std::remove((db.rows.directory() + "shop1.rbf").c_str());
    EXPECT_EQ(db.traced(), "<refused -5>");
    const TempFile other(rowBytes, "SHOP3.RBF");
    EXPECT_EQ(traceFile(kModule, other.path()), "<refused -2>") << "not the rows file";
}

TEST(RbaseFilter, ASchemaGoneAtATableChangeEndsTheData) {
    Database db;
    RowsFile rows;
    const Bytes rowBytes = partsRows(rows);
    db.write(schemaFile({{"PARTS   ", 5, 3, 16, 1}, {"EMPTY   ", 1, 0, 0, 2}}, kColumns), rowBytes);
    FilterRun run(kModule, db.rows.path());
    ASSERT_TRUE(run.opened());
    // Removed after opening and before reading: the rows of PARTS still come, and the schema is
    // missed only at the change to EMPTY.
    std::remove((db.rows.directory() + "shop1.rbf").c_str());
    TraceSink sink;
    run.start(sink);
    EXPECT_TRUE(run.readAll(100));
    const std::string end = "TIME    :u=60|<record>\n<eof>";
    EXPECT_EQ(sink.text().substr(sink.text().size() - end.size()), end) << "the rows read so far stay";
}

// The files the filter check reads: the rows file, which the filter opens, and the schema file beside it.
TEST(RbaseFilter, FixtureIsItsRecipe) {
    RowsFile rows;
    const Bytes schema =
        schemaFile({{"SYSINFO ", 1, 1, 16, 1}, {"PARTS   ", 5, 3, 16, 1}, {"EMPTY   ", 1, 0, 0, 2}}, kColumns);
    holdFixtureRecipe(kModule, "shop1.rbf", schema, false);
    holdFixtureRecipe(kModule, "SHOP2.RBF", partsRows(rows));
}

}  // namespace
}  // namespace vistrel::test
