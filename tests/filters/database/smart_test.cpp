// The Smart database filter, on fixtures built from the layout as this filter reads it: no file of the format
// was at hand.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/field_tables.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Feeds the RF70SMD module tables assembled in memory and compares what comes out. SmartRecipe
// puts a header, field descriptors and records at fixed offsets, while the small helpers below it
// make the bytes of one record from statuses and values. The tests then hand the built file to
// trace() for a readable line per record, to readFieldTables() for the field properties, or
// through a TempFile to the resume and chunker checks. The last test holds the stored fixture to
// the bytes of its recipe.
constexpr const char* kModule = "RF70SMD";

struct SmartRecipe {
    struct Field {
        std::string name;
        unsigned type;
        unsigned length;
    };
    std::vector<Field> fields;
    // Goes into the byte at 2082. When set, a text takes its whole field length; when clear, the
    // next value starts right after the text's zero byte.
    bool fixedLayout = false;
    std::vector<Bytes> records;  // each the whole record, flag byte first
    unsigned count = 0;          // the header's record count; 0: as many as there are records

    // Header words stand at 2064 (count), 2068 (offset of the first record) and 2080 (field
    // count). Descriptors of 28 bytes start at 2104, so (2400 - 2104) / 28 leaves room for ten
    // fields before the records.
    Bytes build() const {
        constexpr unsigned kFirst = 2400;
        ByteBuilder b;
        // A nonzero count overrides the real one, which lets a test promise more records than the
        // file has.
        b.padTo(2064).u16le(count ? count : static_cast<unsigned>(records.size())).u16le(0).u16le(kFirst);
        b.padTo(2080).u16le(static_cast<unsigned>(fields.size())).u8(fixedLayout ? 1 : 0).padTo(2104);
        for (const Field& f : fields) {
            const std::size_t start = b.size();
            b.u16le(f.length).u16le(0).u8(f.type).cstr(f.name).padTo(start + 28);
        }
        b.padTo(kFirst);
        // Records follow each other without padding, so the next one is reached through the length
        // word of the one before.
        for (const Bytes& r : records) b.raw(r);
        return b.bytes();
    }
};

// A record: its flag, the status bytes and the values; the length is that of what follows the header.
Bytes record(BYTE flag, const Bytes& statuses, const Bytes& values, int length = -1) {
    ByteBuilder b;
    // With three statuses and 20 bytes of values the computed length is 23; the three header bytes
    // are not counted. A negative argument asks for this computation, so backward lengths are
    // passed as 16-bit patterns such as 0xFFFD.
    b.u8(flag).u16le(static_cast<unsigned>(length < 0 ? statuses.size() + values.size() : length) & 0xFFFF);
    return b.raw(statuses).raw(values).bytes();
}

Bytes real(double v) {
    Bytes bytes(8);
    std::memcpy(bytes.data(), &v, 8);
    return bytes;
}

// Adds nothing between the parts: the zero that ends a text has to be passed as a part of its own.
Bytes values(std::initializer_list<Bytes> parts) {
    ByteBuilder b;
    for (const Bytes& p : parts) b.raw(p);
    return b.bytes();
}

Bytes text(std::string_view s) {
    return ByteBuilder().text(s).bytes();
}

const std::vector<SmartRecipe::Field> kFields = {{"NAME", 1, 4}, {"AMOUNT", 3, 8}, {"DAY", 5, 8}};

TEST(SmartDbFilter, ValuesFollowOneAnother) {
    SmartRecipe db{kFields};
    // Flags 0x80 and 0x40 both hide a record. In the third record the statuses 9 and 3 empty the
    // values, yet their eight bytes are still there to be passed over. In the last one an empty
    // NAME takes a single zero byte.
    db.records = {
        record(0x80, {0, 0, 0}, values({text("gone"), real(1), real(2)})),
        record(0, {0, 0, 0}, values({text("a~b"), Bytes{0}, real(12.5), real(3)})),
        record(0, {0, 9, 3}, values({text("full"), Bytes{0}, real(0), real(0)})),
        record(0x40, {0, 0, 0}, values({text("gone"), Bytes{0}, real(1), real(2)})),
        record(0, {3, 0, 0}, values({Bytes{0}, real(-1), real(4)})),
    };
    EXPECT_EQ(trace(kModule, db.build()),
              "NAME:t=a b|AMOUNT:d=12.5|DAY:d=3|<record>\n"
              "NAME:t=full|AMOUNT|DAY|<record>\n"
              "NAME|AMOUNT:d=-1|DAY:d=4|<record>\n");
}

TEST(SmartDbFilter, EachValueInItsPlace) {
    SmartRecipe db{kFields, true};
    // "ab" is padded to the four bytes of NAME, so AMOUNT starts 3 + 4 = 7 bytes after the
    // record's header. Read as packed values, the second zero would become the first byte of
    // AMOUNT.
    db.records = {record(0, {0, 0, 0}, values({text("ab"), Bytes{0, 0}, real(7), real(8)}))};
    EXPECT_EQ(trace(kModule, db.build()), "NAME:t=ab|AMOUNT:d=7|DAY:d=8|<record>\n");
}

TEST(SmartDbFilter, LengthsThatLeadBackEndTheTable) {
    SmartRecipe flagged{kFields};
    flagged.records = {record(0x80, {0, 0, 0}, {}, 0xFFFD)};  // L = -3 names the record itself
    flagged.count = 5;
    EXPECT_EQ(trace(kModule, flagged.build()), "");
    SmartRecipe live{kFields};
    // 0xFFFB is -5 as a signed word: 3 - 5 puts the next record two bytes before this one. The
    // record itself is still shown before the table ends.
    live.records = {record(0, {0, 0, 0}, values({text("x"), Bytes{0}, real(1), real(2)}), 0xFFFB)};
    live.count = 5;
    EXPECT_EQ(trace(kModule, live.build()), "NAME:t=x|AMOUNT:d=1|DAY:d=2|<record>\n") << "shown once, not five times";
    SmartRecipe outside{kFields};
    // The file ends at 2424, while this length points to 2400 + 3 + 30000 = 32403.
    outside.records = {record(0, {0, 0, 0}, values({text("x"), Bytes{0}, real(1), real(2)}), 30000)};
    outside.count = 5;
    EXPECT_EQ(trace(kModule, outside.build()), "NAME:t=x|AMOUNT:d=1|DAY:d=2|<record>\n");
}

TEST(SmartDbFilter, FieldsAndTheirWidths) {
    SmartRecipe db{{{"D", 5, 8}, {"T", 6, 4}, {"LONG", 2, 200}, {"NONE", 1, 0}}};
    db.records = {record(0, {9, 9, 9, 9}, Bytes(20, 0))};
    const FieldTables tables = readFieldTables(kModule, TempFile(db.build()).path());
    ASSERT_EQ(tables.tables.size(), 1u);
    const auto& f = tables.tables[0].fields;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(DWORD{f[0].width}, 10u);
    EXPECT_EQ(DWORD{f[1].width}, 8u);
    EXPECT_EQ(DWORD{f[2].width}, 73u);
    EXPECT_EQ(tables.tables[0].dateBase, 2415020u);
    ASSERT_EQ(tables.tables[0].records.size(), 1u);
    EXPECT_TRUE(tables.tables[0].records[0][3].empty) << "a text of length 0";
    Bytes cut = db.build();
    // The four descriptors end at 2104 + 4 * 28 = 2216, so the cut at 2300 leaves them whole and
    // takes away only the records.
    cut.resize(2300);
    EXPECT_EQ(trace(kModule, cut), "<refused -3>") << "the file ends before the first record";
}

TEST(SmartDbFilter, ResumesAtEveryRecord) {
    SmartRecipe db{kFields};
    // The record for k = 0 is flagged as deleted, so reading has to skip before it can show
    // anything; 43 of the 300 are deleted.
    for (int k = 0; k < 300; ++k)
        db.records.push_back(
            record(k % 7 == 0 ? 0x80 : 0, {0, 0, 0}, values({text("abcd"), Bytes{0}, real(k), real(k)})));
    const TempFile file(db.build());
    EXPECT_TRUE(checkFilter(kModule, file.path(), {.positions = 100, .truncations = 60, .corruptions = 20}).empty());
    EXPECT_TRUE(checkChunker(kModule, file.path()).empty());
}

// The file the filter check reads: deleted records among live ones, texts with a tilde, empty values by status.
TEST(SmartDbFilter, FixtureIsItsRecipe) {
    SmartRecipe db{kFields};
    for (int k = 0; k < 40; ++k) {
        // At k = 24 a record is both deleted and short of values, so the two cases also meet.
        const Bytes statuses = k % 5 == 4 ? Bytes{3, 0, 9} : Bytes{0, 0, 0};
        const Bytes name = k % 5 == 4 ? Bytes{0} : values({text(k % 3 ? "a~b" : "full"), Bytes{0}});
        db.records.push_back(record(k % 7 == 3 ? 0x80 : 0, statuses, values({name, real(k * 2.5), real(k)})));
    }
    holdFixtureRecipe(kModule, "orders.db", db.build());
}

}  // namespace
}  // namespace vistrel::test
