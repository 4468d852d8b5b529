// The Access filter on the shared samples: no other reader of these versions exists, so a few values are held
// against what the program that made the files shows, and every text against the file's own strings.
#include <gtest/gtest.h>

#include <set>

#include <cstring>

#include "tests/filters/database/other_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/field_tables.h"
#include "tests/support/filter_check.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Runs the Access filter over sample databases and over databases put together in memory, and
// compares either its text trace or the tables read back from it. The sample tests check names,
// values, refusals and words; the last two tests need no samples, as the row functions make rows,
// PageBuilder packs them into pages of 2048 bytes and the pages are joined into a file. A page's
// number is its place in that file, so the numbers in definitions, catalog rows and links must
// change whenever a page is added or moved.
constexpr const char* kModule = "RF70ACS";
constexpr WORD kAccess = 1218;

std::string sample(const std::string& name) {
    return samplesDirectory() + "/database/" + name;
}

std::vector<std::string> namesOf(const FieldTables& tables) {
    std::vector<std::string> names;
    for (const FieldTable& t : tables.tables) names.push_back(t.name);
    return names;
}

TEST(AccessFilter, UserTablesInCatalogOrder) {
    VISTREL_REQUIRE_SAMPLES();
    const FieldTables tables = readFieldTables(kModule, sample("access-1/pronom-test1-10.mdb"), kAccess);
    EXPECT_EQ(namesOf(tables),
              (std::vector<std::string>{"Appts", "ApptsInit", "Current", "Durations", "ImptDays", "Log", "MSysModules2",
                                        "Person", "Tasks", "TimeSlots", "Address"}));
    EXPECT_TRUE(tables.remadeSame);
    EXPECT_EQ(tables.thrown, -1);
    const FieldTables again = readFieldTables(kModule, sample("access-1/pronom-test1-11.mdb"), kAccess);
    // The loop below pairs the tables of the two files by position, so it needs equal name lists;
    // a mismatch has to end the test here.
    ASSERT_EQ(namesOf(again), namesOf(tables));
    for (std::size_t k = 0; k < tables.tables.size(); ++k) {
        // The system table of modules holds what each release of the program wrote.
        if (tables.tables[k].name == "MSysModules2") continue;
        EXPECT_TRUE(again.tables[k].records == tables.tables[k].records) << tables.tables[k].name;
    }
}

TEST(AccessFilter, FirstAppointmentAsTheProgramShowsIt) {
    VISTREL_REQUIRE_SAMPLES();
    const FieldTables tables = readFieldTables(kModule, sample("access-1/pronom-test1-10.mdb"), kAccess);
    ASSERT_FALSE(tables.tables.empty());
    const FieldTable& appts = tables.tables[0];
    ASSERT_FALSE(appts.records.empty());
    // Finds a column by name in the first record. at() checks the index, so one out of range
    // throws and fails the test instead of reading past the record.
    const auto value = [&](const char* name) {
        return appts.records[0].at(static_cast<std::size_t>(appts.field(name)));
    };
    const auto details = [&](const char* name) {
        return WORD{appts.fields.at(static_cast<std::size_t>(appts.field(name))).details};
    };
    EXPECT_EQ(value("ID").number, 11);
    EXPECT_EQ(value("PersonID").number, 12);
    // The date is a count of days from the table's base, so the two are added before they are
    // compared with a Julian day.
    EXPECT_EQ(appts.dateBase + static_cast<long>(value("Date").number), julianDay(1992, 10, 6));
    EXPECT_EQ(details("Date"), 1672) << "a short date, from the column's own layout entry";
    // Times are fractions of a day: nine o'clock is 0.375, and 0.375 * 24 gives 9.
    EXPECT_DOUBLE_EQ(value("StartTime").number * 24, 9.0);
    EXPECT_DOUBLE_EQ(value("Duration").number * 24, 2.0);
    EXPECT_EQ(details("Duration"), 0x1000) << "a time, from the format h:nn";
    EXPECT_EQ(value("Description").text, "Conference call, Peter and Jean-Paul");
    EXPECT_TRUE(value("Note").text.empty());
    EXPECT_EQ(value("Private").number, 0);

    // Address comes last in catalog order, as the test above expects, so back() picks it. Its
    // columns are taken by position here, not by name.
    const FieldTable& address = tables.tables.back();
    ASSERT_FALSE(address.records.empty());
    EXPECT_EQ(address.records[0].at(1).text, "Bob");
    EXPECT_EQ(address.records[0].at(2).text, "Putnam");
}

// With no user table to give, the filter is expected to refuse the file with -3, not to open it
// and give an empty trace.
TEST(AccessFilter, DatabasesWithoutUserTablesWithDataAreEmpty) {
    VISTREL_REQUIRE_SAMPLES();
    for (const char* name : {"access-2/pronom-v2-S01.mdb", "access-2/pronom-v2-s03.mdb", "access-2/pronom-v2-s04.mdb",
                             "access-2/pronom-v2-s05.mdb", "access-1/pronom-s02-10.mdb"})
        EXPECT_EQ(traceFile(kModule, sample(name), {}, kAccess), "<refused -3>") << name;
}

// Every text the filter gives stands in the file: its words, as `strings` finds them.
TEST(AccessFilter, EveryTextIsInTheFile) {
    VISTREL_REQUIRE_SAMPLES();
    if (!haveProgram("strings")) GTEST_SKIP() << "skipped: strings is absent";
    Agreement agreement;
    for (const std::string& path : samplesUnder({"database/access-1", "database/access-2"})) {
        // Runs of at least three characters, in 8-bit encoding so that accented letters count as
        // text. The minimum of 3 goes with the skip of shorter words below: strings would not
        // print those, and they would count as misses.
        const auto found = runProgram({"strings", "-n", "3", "-e", "S", path});
        ASSERT_TRUE(found) << path;
        const FieldTables tables = readFieldTables(kModule, path, kAccess);
        for (const FieldTable& table : tables.tables) {
            for (const auto& record : table.records) {
                for (const FieldValue& v : record) {
                    // Numbers and dates are not stored as the text they are shown as, so the
                    // comparison takes only text values that are not empty.
                    if (v.empty || (v.storage != StorageType::FixedText && v.storage != StorageType::CountedText))
                        continue;
                    // Compared word by word, because strings ends a run at a byte it can't print,
                    // and a value holding one would not be found whole. A word also counts when it
                    // is found inside a longer run.
                    for (const std::string& word : splitOn(v.text, ' ')) {
                        if (word.size() < 3) continue;
                        agreement.count(found->find(word) != std::string::npos,
                                        path + " " + table.name + ": \"" + word + "\" of \"" + v.text + "\"");
                    }
                }
            }
        }
    }
    std::cout << agreement.summary("Access texts (words found by strings)") << "\n";
    // Up to one word in a hundred may be missing before the test fails.
    EXPECT_GE(agreement.share(), 0.99) << agreement.summary("Access");
}

// A database of our own making, as the filter reads the layout: no file at hand has currency or byte columns of
// a user table, a deleted row in slot 0 or a second layout in the short form.
class PageBuilder {
public:
    // Adds a row from the page's end; its slot flags are 1 (a live row) unless given.
    PageBuilder& row(const Bytes& bytes, unsigned flags = 1) {
        // Rows fill the page downwards from 2048 while the slots list them in the order added. A
        // live row of 9 bytes added first starts at 2039, and its slot is 2039 with 1 in the top
        // four bits, 0x17F7. Offsets in the page fit the lower twelve bits, so the flags never
        // overlap them. Callers must keep the rows and the slot list within 2048 bytes.
        end_ -= bytes.size();
        std::copy(bytes.begin(), bytes.end(), page_.begin() + static_cast<long>(end_));
        slots_.push_back(static_cast<unsigned>(end_) | (flags << 12));
        return *this;
    }
    PageBuilder& next(unsigned page) {
        next_ = page;
        return *this;
    }
    // Works on a copy of the page, so the builder is left as it was. The row count goes to 8, the
    // next page to 12 and the slots from 20 on, two bytes each, low byte first; a next page of 0
    // is what a page without a link carries.
    Bytes build() const {
        Bytes page = page_;
        const auto put16 = [&](std::size_t at, unsigned v) {
            page[at] = static_cast<BYTE>(v);
            page[at + 1] = static_cast<BYTE>(v >> 8);
        };
        put16(8, static_cast<unsigned>(slots_.size()));
        put16(12, next_);
        for (std::size_t k = 0; k < slots_.size(); ++k) put16(20 + 2 * k, slots_[k]);
        return page;
    }

private:
    Bytes page_ = Bytes(2048, 0);
    std::size_t end_ = 2048;
    std::vector<unsigned> slots_;
    unsigned next_ = 0;
};

// Names a table in the catalog. The number of its definition page lies at 4 and its name runs from
// 38 to the end of the row.
Bytes objectRow(const std::string& name, unsigned definition) {
    return ByteBuilder()
        .u16le(48 + static_cast<unsigned>(name.size()))
        .u8(9)
        .u8(4)
        .u16le(definition)
        .u8(0)
        .u8(0)
        .u8(1)
        .padTo(38)
        .text(name)
        .bytes();
}

// Takes no page number: a layout is tied to its table by the name at 38 and by standing after the
// table's own row.
Bytes layoutRow(const std::string& name, const Bytes& tags) {
    ByteBuilder b;
    b.u16le(0).u8(9).u8(10).padTo(7).u8(16).padTo(11).u8(16).u8(8).padTo(38).text(name).u8(3).u8(1).fill(3);
    b.u8(0x80).u8(0x03).u8(0xDC).raw(tags);
    Bytes row = b.bytes();
    // The length is known once the tags are in, so the two zero bytes written first are filled in
    // here. Both bytes are set, as tags can carry a row past 255.
    row[0] = static_cast<BYTE>(row.size());
    row[1] = static_cast<BYTE>(row.size() >> 8);
    return row;
}

// Catalogs one column of a table. The definition page at 4 says which table owns it, the length is
// at 11, the type at 12, the column's number at 19 and the name from 21. In these tests type 5 is
// an 8-byte currency, 2 a byte, 4 a 32-bit integer and 8 a date held as a double.
Bytes columnRow(const std::string& name, unsigned definition, unsigned type, unsigned length, unsigned column) {
    return ByteBuilder()
        .u16le(26 + static_cast<unsigned>(name.size()))
        .u16le(0)
        .u16le(definition)
        .padTo(10)
        .u8(0)
        .u8(length)
        .u8(type)
        .padTo(19)
        .u8(column)
        .padTo(21)
        .text(name)
        .bytes();
}

Bytes int64le(std::int64_t v) {
    ByteBuilder b;
    // The shift is made on the unsigned value, so a negative amount gives its upper 32 bits as
    // they stand: -1 becomes eight bytes of 0xFF.
    b.u32le(static_cast<std::uint32_t>(v)).u32le(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
    return b.bytes();
}

// A row of fixed columns only: the length, no floats, no variable columns, the values, the yes/no byte.
Bytes fixedRow(const std::vector<Bytes>& values) {
    ByteBuilder b;
    b.u16le(0).u8(0).u8(0);
    for (const Bytes& v : values) b.raw(v);
    b.u8(0);
    Bytes row = b.bytes();
    // Sets the low byte alone, so a row must stay under 256 bytes. The longest made here, two
    // currencies and a byte, is 4 + 17 + 1 = 22.
    row[0] = static_cast<BYTE>(row.size());
    return row;
}

// A table definition page, or page 3 or 4 naming a catalog's first page: the first data page at 12.
Bytes definition(unsigned firstData) {
    return ByteBuilder().padTo(12).u16le(firstData).padTo(2048).bytes();
}

Bytes madeDatabase() {
    // A string led by its length in one byte, so at most 255 characters.
    const auto text = [](std::string_view s) {
        return ByteBuilder().u8(static_cast<unsigned>(s.size())).text(s).bytes();
    };
    // Three columns: a currency, a byte, a currency shown as "Fixed"; widths in twips of 10 characters.
    const Bytes tags1 = ByteBuilder()
                            .u8(0xFF)
                            .u8(3)
                            .u8(0x6B)
                            .u16le(0)
                            .u8(0x65)
                            .u16le(1130)
                            .u8(0xDC)
                            .u8(0xE8)
                            .raw(text("Currency"))
                            .u8(0xFD)
                            .u8(0x6B)
                            .u16le(1)
                            .u8(0x65)
                            .u16le(1130)
                            .u8(0xDC)
                            .u8(0xFD)
                            .u8(0x6B)
                            .u16le(2)
                            .u8(0xDC)
                            .u8(0xE8)
                            .raw(text("Fixed"))
                            .u8(0xFD)
                            .bytes();
    // The short form: one entry, for column 0.
    const Bytes tags2 = ByteBuilder().u8(0xDC).u8(0xE8).raw(text("Short Date")).u8(0xFD).bytes();
    // Each table's row is followed by its own layout. 10 and 11 are the pages where the two
    // definitions land in the file put together below.
    const Bytes catalog = PageBuilder()
                              .row(objectRow("Money", 10))
                              .row(layoutRow("Money", tags1))
                              .row(objectRow("Days", 11))
                              .row(layoutRow("Days", tags2))
                              .build();
    const Bytes columns = PageBuilder()
                              .row(columnRow("AMOUNT", 10, 5, 8, 0))
                              .row(columnRow("B", 10, 2, 1, 1))
                              .row(columnRow("FIXED", 10, 5, 8, 2))
                              .row(columnRow("D", 11, 8, 8, 0))
                              .row(columnRow("N", 11, 4, 4, 1))
                              .build();
    // Currency is held in ten-thousandths: 12'345'678 is 1234.5678 and 25'000'000'000 is 2500000.
    // The first row would show as 999, so a 999 in the trace would mean that the deleted flag was
    // not heeded.
    const Bytes money = PageBuilder()
                            .row(fixedRow({int64le(9990000), Bytes{5}, int64le(0)}), 4)  // deleted, in slot 0
                            .row(fixedRow({int64le(-3'000'000'000'000), Bytes{200}, int64le(12'345'678)}))
                            .row(fixedRow({int64le(25'000'000'000), Bytes{1}, int64le(0)}))
                            .next(70)  // beyond the file
                            .build();
    double day = 33883;
    Bytes dayBytes(8);
    std::memcpy(dayBytes.data(), &day, 8);
    const Bytes days = PageBuilder().row(fixedRow({dayBytes, ByteBuilder().u32le(7).bytes()})).build();
    ByteBuilder file;
    // Pages 0 to 2 are blank, 3 and 4 point to the catalogs at 8 and 9, 5 to 7 are blank, and 10
    // and 11 are the definitions, which point to the data at 12 and 13.
    file.fill(3 * 2048).raw(definition(8)).raw(definition(9)).fill(3 * 2048).raw(catalog).raw(columns);
    file.raw(definition(12)).raw(definition(13)).raw(money).raw(days);
    return file.bytes();
}

TEST(AccessFilter, MadeDatabaseOfCurrencyBytesAndShortLayouts) {
    const TempFile file(madeDatabase(), "made.mdb");
    // The link to page 70 must end the table quietly: both live rows of the first table are given,
    // and the second table still follows.
    EXPECT_EQ(traceFile(kModule, file.path(), {}, kAccess),
              "AMOUNT:d=-300000000|B:i=200|FIXED:d=1234.5678|<record>\n"
              "AMOUNT:d=2500000|B:i=1|FIXED:d=0|<record>\n"
              "<section end>\n"
              "D:d=33883|N:i=7|<record>\n");
    const FieldTables tables = readFieldTables(kModule, file.path(), kAccess);
    ASSERT_EQ(tables.tables.size(), 2u);
    const auto& money = tables.tables[0].fields;
    ASSERT_EQ(money.size(), 3u);
    EXPECT_EQ(WORD{money[0].displayType}, 1) << "currency";
    EXPECT_EQ(WORD{money[0].displayFlags}, 0x08) << "no scale: the value is scaled already";
    EXPECT_EQ(WORD{money[2].displayType}, 4) << "fixed";
    EXPECT_EQ(DWORD{money[1].width}, 10u);
    const auto& days = tables.tables[1].fields;
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(WORD{days[0].details}, 1672) << "a short date";
    // Column 1 of the first table has a width of 10 from its layout. The second layout speaks of
    // column 0 alone, so a 10 here would be left over from the first.
    EXPECT_EQ(DWORD{days[1].width}, 12u) << "the first table's layout does not reach the second";
    EXPECT_TRUE(checkFilter(kModule, file.path(), {.positions = 50, .truncations = 40, .corruptions = 24}).empty());
    EXPECT_TRUE(checkChunker(kModule, file.path()).empty());
}

// Both catalogs over two pages whose chains turn back to their first: each table is listed once, its layout
// is the first row naming it after its own (a row before it is another's), and its columns run across pages.
TEST(AccessFilter, CatalogsOverPagesThatTurnBack) {
    const Bytes fixed = ByteBuilder().u8(0xDC).u8(0xE8).u8(5).text("Fixed").u8(0xFD).bytes();
    // Early and a layout for Late are on page 8, Late and a layout for Early on page 14, and each
    // page links to the other. Reading page 8 a second time would list Early twice and put Late's
    // layout after Late, where it would wrongly count as its own.
    const Bytes objects1 = PageBuilder().row(objectRow("Early", 10)).row(layoutRow("Late", fixed)).next(14).build();
    const Bytes objects2 = PageBuilder().row(objectRow("Late", 11)).row(layoutRow("Early", fixed)).next(8).build();
    PageBuilder columns1;
    // Twenty columns of definition 99, which no catalog row names, so none may show up in a table.
    // The columns that matter come after them and over the page's end: L here, L2 and E on page
    // 15.
    for (int k = 0; k < 20; ++k) columns1.row(columnRow("X" + std::to_string(k), 99, 4, 4, 0));
    columns1.row(columnRow("L", 11, 4, 4, 0)).next(15);
    const Bytes columns2 =
        PageBuilder().row(columnRow("L2", 11, 4, 4, 1)).row(columnRow("E", 10, 4, 4, 0)).next(9).build();
    const auto longs = [](std::initializer_list<std::uint32_t> values) {
        std::vector<Bytes> row;
        for (const std::uint32_t v : values) row.push_back(ByteBuilder().u32le(v).bytes());
        return PageBuilder().row(fixedRow(row)).build();
    };
    ByteBuilder b;
    // The same page plan as in madeDatabase, with the second catalog pages added as 14 and 15.
    // Early leads through definition 10 to page 12 and the value 1, Late through 11 to page 13 and
    // the values 2 and 3.
    b.fill(3 * 2048).raw(definition(8)).raw(definition(9)).fill(3 * 2048).raw(objects1).raw(columns1.build());
    b.raw(definition(12)).raw(definition(13)).raw(longs({1})).raw(longs({2, 3})).raw(objects2).raw(columns2);
    const TempFile file(b.bytes(), "loops.mdb");
    EXPECT_EQ(traceFile(kModule, file.path(), {}, kAccess),
              "E:i=1|<record>\n"
              "<section end>\n"
              "L:i=2|L2:i=3|<record>\n");
    const FieldTables tables = readFieldTables(kModule, file.path(), kAccess);
    ASSERT_EQ(namesOf(tables), (std::vector<std::string>{"Early", "Late"}));
    EXPECT_EQ(WORD{tables.tables[0].fields.at(0).displayType}, 4) << "Fixed, from the layout on the next page";
    EXPECT_NE(WORD{tables.tables[1].fields.at(0).displayType}, 4) << "the layout row before the table is not its own";
    EXPECT_TRUE(checkChunker(kModule, file.path()).empty());
}

}  // namespace
}  // namespace vistrel::test
