// The Q&A database filter, on fixtures built from the layout as this filter reads it: no file of the format was
// at hand.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Builds whole database files in memory from a QandaRecipe and compares the filter's trace with
// the expected text. build() lays down the blocks that describe the fields, the file's settings
// and the field names, and then one block per record, wrapping them all with block(). A recipe can
// be changed and built again, which is how the same records are shown under two sets of settings.
constexpr const char* kModule = "RF70QAD";

// The head is 11 bytes and the size, written twice, includes it, so the data begin at byte 11. The
// two numbers that tell kinds of block apart stand in bytes 0 and 10.
Bytes block(unsigned high, unsigned low, const Bytes& data) {
    const unsigned size = 11 + static_cast<unsigned>(data.size());
    return ByteBuilder().u8(high).fill(3).u16le(size).u16le(size).fill(2).u8(low).raw(data).bytes();
}

struct QandaField {
    std::string name;
    unsigned kind;    // the class in the high nibble of byte 3
    unsigned format;  // byte 27: alignment and style
};

struct QandaRecipe {
    std::vector<QandaField> fields;
    bool decimalComma = false;
    unsigned dateStyle = 1;
    unsigned timeStyle = 1;
    std::vector<std::vector<std::string>> records;

    Bytes build() const {
        ByteBuilder b;
        b.padTo(0xE00);
        b.raw(block(0, 8, ByteBuilder().padTo(35).u8(4).padTo(40).bytes()));  // 32-byte entries
        ByteBuilder spec;
        for (const QandaField& f : fields) {
            const std::size_t start = spec.size();
            spec.u16le(0).u8(0).u8(f.kind << 4).u8(0).padTo(start + 27).u8(f.format).padTo(start + 32);
        }
        b.raw(block(0, 7, spec.bytes()));
        ByteBuilder settings;
        // Offsets here count from the start of the data: the decimal sign's choice falls on byte
        // 49, the time style on 50 and the date style on 51.
        settings.padTo(40).u8('$').padTo(46).u8(1).u8(0).u8(3).u8(decimalComma ? 2 : 1).u8(timeStyle).u8(dateStyle);
        b.raw(block(1, 4, settings.bytes()));
        b.raw(block(0, 25, table([&](std::size_t k) { return fields[k].name; }, fields.size())));
        // at() throws if a record has fewer values than asked for; names and records share one
        // table layout.
        for (const auto& r : records) b.raw(block(0, 1, table([&](std::size_t k) { return r.at(k); }, r.size())));
        return b.bytes();
    }

    // Byte 11 not used, then the first offset and one end offset per entry (from byte 11), then the entries.
    template <class Entry>
    static Bytes table(Entry entry, std::size_t count) {
        ByteBuilder b;
        // One unused byte, the first offset and `count` end offsets make 3 + 2 * count bytes. For
        // the entries "Ann" and "5" the first offset is 7 and the ends are 10 and 11.
        std::size_t at = 3 + 2 * count;
        b.u8(0).u16le(static_cast<unsigned>(at));
        for (std::size_t k = 0; k < count; ++k) b.u16le(static_cast<unsigned>(at += entry(k).size()));
        for (std::size_t k = 0; k < count; ++k) b.text(entry(k));
        return b.bytes();
    }
};

const std::vector<QandaField> kFields = {
    {"NAME", 0, 0},  {"AMOUNT", 1, 17}, {"PRICE", 1, 13}, {"DAY", 1, 24},
    {"TIME", 1, 25}, {"CODE", 2, 0},    {"WHOLE", 1, 2},
};

TEST(QandaDbFilter, ValuesInTheFilesOwnSettings) {
    QandaRecipe db{kFields};
    // Byte 0xFF and the byte after it come out as two blanks. Month 13 has no name and stays a
    // number, and the empty last value leaves WHOLE without one.
    db.records = {{"Ann", "-1234", "5", "1992/10/06", "12:00", "A\xFFz", "12.345"},
                  {"Bob", "1234.5", "12.3", "1992/13/05", "0:15", "B", ""}};
    EXPECT_EQ(
        trace(kModule, db.build()),
        "NAME:v=Ann|AMOUNT:t=-1,234|PRICE:t=$5.00|DAY:t=Oct 6, 1992|TIME:t=12:00 N|CODE:t=A  |WHOLE:t=12|<record>\n"
        "NAME:v=Bob|AMOUNT:t=1,234.50|PRICE:t=$12.30|DAY:t=13 5, 1992|TIME:t=12:15 am|CODE:t=B|WHOLE|<record>\n");
    // The stored values keep their decimal point and y/m/d order; only the output follows the
    // settings, so "1234.5" now reads 1.234,50.
    db.decimalComma = true;
    db.dateStyle = 4;
    db.timeStyle = 0;
    EXPECT_EQ(trace(kModule, db.build()),
              "NAME:v=Ann|AMOUNT:t=-1.234|PRICE:t=$5,00|DAY:t=6/10/92|TIME:t=12:00|CODE:t=A  |WHOLE:t=12|<record>\n"
              "NAME:v=Bob|AMOUNT:t=1.234,50|PRICE:t=$12,30|DAY:t=5/13/92|TIME:t=0:15|CODE:t=B|WHOLE|<record>\n");
}

TEST(QandaDbFilter, AFileWithoutRecordsIsEmpty) {
    EXPECT_EQ(trace(kModule, QandaRecipe{kFields}.build()), "<refused -3>");
    EXPECT_EQ(trace(kModule, Bytes(0xE00, 0)), "<refused -3>");
}

TEST(QandaDbFilter, ManyFieldsAndRecordsResume) {
    QandaRecipe db;
    // 250 names and 250 values per record need 251 offsets in each table, the first one included.
    for (int k = 0; k < 250; ++k) db.fields.push_back({"F" + std::to_string(k), 0, 0});
    for (int r = 0; r < 30; ++r) db.records.emplace_back(250, "v" + std::to_string(r));
    const std::string text = trace(kModule, db.build());
    EXPECT_NE(text.find("F249:v=v0|<record>"), std::string::npos) << "end offsets beyond the first 200 are read";
    const TempFile file(db.build());
    EXPECT_TRUE(checkFilter(kModule, file.path(), {.positions = 30, .truncations = 40, .corruptions = 24}).empty());
    EXPECT_TRUE(checkChunker(kModule, file.path()).empty());
}

// The file the filter check reads: every kind of value in the file's own settings, one record after another.
TEST(QandaDbFilter, FixtureIsItsRecipe) {
    QandaRecipe db{kFields};
    for (int r = 0; r < 30; ++r) {
        const std::string n = std::to_string(r);
        // The remainder by 9 keeps the day to one digit after the "0". WHOLE has a value in one
        // record out of four and is empty in the others.
        db.records.push_back({"Name " + n, "-12" + n, n + ".5", "1992/10/0" + std::to_string(r % 9 + 1),
                              std::to_string(r % 24) + ":15", "C\xFF" + n, r % 4 ? "" : n + ".25"});
    }
    holdFixtureRecipe(kModule, "contacts.dtf", db.build());
}

}  // namespace
}  // namespace vistrel::test
