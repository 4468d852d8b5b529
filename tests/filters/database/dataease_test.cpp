// The DataEase filter, on a form file and a data file built from the layout as this filter reads it: no file of
// the format was at hand.
#include <gtest/gtest.h>

#include "tests/filters/database/other_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Builds a form file, which describes the fields, and a data file of fixed-size records beside it,
// then opens the form with the filter and compares the trace. The filter finds the data file by
// the form's name, and Database writes the pair for most tests. The field list and the function
// that makes a record describe the same bytes twice, so a change of offset or size in one must be
// made in the other.
constexpr const char* kModule = "RF70DEZ";

// stored is the number of bytes a field takes in a record and offset is where they begin; offset 0
// is the record's flag, so the first field starts at 1.
struct Definition {
    std::string name;
    unsigned type, display, kind, before, format, stored, offset;
};

// The form file: the three length-led blocks, the definitions at 40, the choice table, the names and the text
// area.
Bytes formFile(const std::vector<Definition>& fields, const Bytes& choiceTable, const Bytes& texts) {
    ByteBuilder names;
    // Where each name starts in the block of names, its ending zero counted: NAME is at 0, PHONE
    // at 5, N at 11. The definitions point to names by these offsets.
    std::vector<unsigned> nameAt;
    for (const Definition& f : fields) {
        nameAt.push_back(static_cast<unsigned>(names.size()));
        names.cstr(f.name);
    }
    ByteBuilder b;
    b.u16le(2).u16le(0).u16le(2).u16le(0).u16le(16 * static_cast<unsigned>(fields.size())).padTo(40);
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Definition& f = fields[k];
        // A definition comes to 16 bytes, 2 + 7 + 2 + 2 + 1 + 2, and the third length above counts
        // 16 for each field. A byte added here has to be added there too.
        b.u16le(nameAt[k]).u8(f.type).u8(f.display).u8(f.kind).u8(f.before).u8(f.format).u8(f.stored).u8(0);
        b.u16le(f.offset).u16le(0).u8(0).fill(2);
    }
    b.u16le(static_cast<unsigned>(choiceTable.size())).raw(choiceTable);
    b.u16le(static_cast<unsigned>(names.size())).raw(names.bytes()).u16le(0).raw(texts);
    return b.bytes();
}

// Each offset is the one before plus its stored bytes: 1 + 10 is 11, 11 + 10 is 21, 21 + 2 is 23.
// ODD, an integer of three bytes, and DAY2, a date shown in ten characters, are the two the filter
// is expected to leave empty.
const std::vector<Definition> kFields = {
    {"NAME", 1, 10, 0, 0, 0, 10, 1}, {"PHONE", 2, 14, 10, 0, 127, 10, 11}, {"N", 3, 6, 0, 0, 0, 2, 21},
    {"ODD", 3, 6, 0, 0, 0, 3, 23},   {"DAY", 4, 8, 0, 0, 0, 6, 26},        {"DAY2", 4, 10, 0, 0, 0, 6, 32},
    {"PICK", 8, 6, 0, 0, 0, 1, 38},
};
// The last field's offset, its one byte, and two more bytes that end a record: 41.
constexpr unsigned kRecordSize = 38 + 1 + 2;

Bytes record(unsigned flag, std::string_view name, std::string_view phone, unsigned n, unsigned pick) {
    ByteBuilder b;
    // padTo counts from the start of the record, so a name or phone of more than ten characters
    // would push the fields after it off their offsets.
    b.u8(flag).text(name).padTo(11).text(phone).padTo(21).u16le(n).text("xyz").text("920306").text("920306").u8(pick);
    return b.padTo(kRecordSize).bytes();
}

struct Database {
    Database(const Bytes& dbm, const std::vector<Definition>& fields = kFields) : form(shopForm(fields), "SHOP.DBA") {
        // Empty data writes no file at all, which the refusal test relies on. The name differs
        // from the form's in case too, so where file names are case-sensitive the filter must look
        // past case to find it.
        if (!dbm.empty()) form.write("shop.dbm", std::string(dbm.begin(), dbm.end()));
    }
    static Bytes shopForm(const std::vector<Definition>& fields) {
        // The list takes 1 + 4 + 5 = 10 bytes, so the phone picture after it starts at 10, the
        // same number PHONE has as its kind.
        const Bytes choices = ByteBuilder().u8(2).cstr("Red").cstr("Blue").bytes();
        return formFile(fields, ByteBuilder().fill(4).u16le(0).bytes(),
                        ByteBuilder().raw(choices).padTo(10).cstr("(000) 000-0000").bytes());
    }
    std::string traced() const { return traceFile(kModule, form.path()); }
    TempFile form;
};

TEST(DataEaseFilter, RecordsOfTheDataFileBesideTheForm) {
    ByteBuilder dbm;
    dbm.raw(record(0, " Ann", "5551234567", 7, 2))
        .raw(record(1, "gone", "0000000000", 1, 1))
        .raw(record(0, "   ", std::string("555\0\0\0\0\0\0\0", 10), 0x8000, 3))
        .raw(record(0, "Last", "1112223333", 1, 1))
        .raw(record(0x20, "after", "0000000000", 1, 1));
    const Database db(dbm.bytes());
    EXPECT_EQ(db.traced(),
              "NAME:t=Ann|PHONE:t=(555) 123-4567|N:i=7|ODD|DAY:t=92/03/06|DAY2|PICK:t=Blue|<record>\n"
              "NAME:t=|PHONE:t=(555)    -    |N|ODD|DAY:t=92/03/06|DAY2|PICK|<record>\n"
              "NAME:t=Last|PHONE:t=(111) 222-3333|N:i=1|ODD|DAY:t=92/03/06|DAY2|PICK:t=Red|<record>\n")
        << "a choice beyond the list, an integer of three bytes and a date of ten characters are empty; the "
           "records after them stay";
    EXPECT_TRUE(checkResume(kModule, db.form.path()).empty());
    EXPECT_TRUE(checkChunker(kModule, db.form.path()).empty());
    EXPECT_TRUE(damageBesideCompanions(kModule, db.form.path(), 40).empty()) << "a damaged form beside its data";
}

TEST(DataEaseFilter, RefusesWithoutItsDataFile) {
    EXPECT_EQ(Database(Bytes{}).traced(), "<refused -5>");
    const TempFile noDot(Database::shopForm(kFields), "SHOP");
    EXPECT_EQ(traceFile(kModule, noDot.path()), "<refused -5>");
    // Announces one definition of 16 bytes but ends after 12 bytes. It has no data file either, so
    // -2 and not -5 shows that the damaged form is reported first.
    const TempFile broken(Bytes{2, 0, 0, 0, 2, 0, 0, 0, 16, 0, 0, 0}, "BAD.DBA");
    EXPECT_EQ(traceFile(kModule, broken.path()), "<refused -2>");
}

TEST(DataEaseFilter, RecordsLargerThanTheOldWindow) {
    std::vector<Definition> wide;
    // 250 still fits the single byte a definition has for the stored size. The last field, T11,
    // starts at 1 + 250 * 11 = 2751, where each record below puts "end".
    for (unsigned k = 0; k < 12; ++k) wide.push_back({"T" + std::to_string(k), 1, 250, 0, 0, 0, 250, 1 + 250 * k});
    ByteBuilder dbm;
    for (int r = 0; r < 3; ++r) {
        const std::size_t start = dbm.size();
        dbm.u8(0)
            .text("record " + std::to_string(r))
            .padTo(start + 1 + 250 * 11)
            .text("end")
            .padTo(start + 3000 + 2 + 2);
    }
    const Database db(dbm.bytes(), wide);
    const std::string text = db.traced();
    EXPECT_NE(text.find("T0:t=record 2|"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("T11:t=end|"), std::string::npos);
}

// The files the filter check reads: the form, which the filter opens, and its data file beside it, with deleted
// records, a phone number's picture and choices in and beyond the list.
TEST(DataEaseFilter, FixtureIsItsRecipe) {
    ByteBuilder dbm;
    for (unsigned k = 0; k < 30; ++k) {
        const std::string n = std::to_string(k);
        // Every sixth record is marked deleted, five of the thirty. The choice runs from 0 to 3
        // while the list has choices 1 and 2.
        dbm.raw(record(k % 6 == 5 ? 1 : 0, "Name " + n, "55512340" + std::to_string(k % 10) + "0", k, k % 4));
    }
    holdFixtureRecipe(kModule, "shop.dbm", dbm.bytes(), false);
    holdFixtureRecipe(kModule, "SHOP.DBA", Database::shopForm(kFields));
}

// A choice field's list holds as many as 255 choices, and a record may pick the last of them.
TEST(DataEaseFilter, TheLastOfTwoHundredAndFiftyFiveChoices) {
    const std::vector<Definition> pickOnly = {{"PICK", 8, 6, 0, 0, 0, 1, 1}};
    ByteBuilder choices;
    // 255 is the most a one-byte count can hold. The pick of 0xFF must be read as unsigned to
    // reach the last choice; as a signed byte it would be -1.
    choices.u8(255);
    for (unsigned k = 1; k <= 255; ++k) choices.cstr("c" + std::to_string(k));
    const TempFile form(formFile(pickOnly, ByteBuilder().fill(4).u16le(0).bytes(), choices.bytes()), "PICK.DBA");
    form.write("pick.dbm", std::string("\0\xFF\0\0\0\x01\0\0", 8));  // records of a flag, the pick and two bytes
    EXPECT_EQ(traceFile(kModule, form.path()), "PICK:t=c255|<record>\nPICK:t=c1|<record>\n");
}

}  // namespace
}  // namespace vistrel::test
