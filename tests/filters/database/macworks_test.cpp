// The Mac Works database filter, held against another reader on the shared samples, with a fixture of a record
// that leaves values out.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/filters/database/other_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/field_tables.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Sample databases are converted to CSV by LibreOffice and compared with what the filter reads
// from the same file. The two list their columns in different orders, so the value slots are read
// straight from the file and used to match a field with its column. Numbers, dates and texts are
// compared by separate rules, because the CSV holds formatted text and the filter delivers stored
// values. A built database then checks how values are assigned when records leave some out.
constexpr const char* kModule = "RF70MWKD";
constexpr WORD kMacWorks = 1215;

std::string sample(const std::string& name) {
    return samplesDirectory() + "/database/mac-works-2/" + name;
}

// The value slot of each field, in the order the file lists the fields (the other reader lists them by slot).
std::vector<unsigned> slotsOf(const Bytes& file) {
    // If any of the first three bytes is nonzero, the database is taken to begin 128 bytes into
    // the file, and all offsets move by that much.
    const std::size_t base = (file.at(0) | file.at(1) | file.at(2)) ? 128 : 0;
    // Numbers are stored high byte first. Reading through at() makes a file that is too short
    // throw instead of reading beyond its end.
    const auto u16 = [&](std::size_t at) { return unsigned{file.at(at)} << 8 | file.at(at + 1); };
    std::vector<unsigned> slots;
    // The field count is at 32, and the entries of 4 bytes start at 46. The second number of an
    // entry is the slot counted from 1, so a stored 3 means slot 2.
    for (unsigned k = 0; k < u16(base + 32); ++k) slots.push_back(u16(base + 46 + 4 * k + 2) - 1);
    return slots;
}

bool agrees(const FieldInfo& f, const std::string& theirs, const FieldValue& ours, DWORD dateBase) {
    // An empty CSV cell can't tell a missing value from an empty text, so either of them agrees
    // with it.
    if (theirs.empty()) return ours.empty || (f.storage == StorageType::CountedText && ours.text.empty());
    if (ours.empty) return false;
    if (f.storage == StorageType::CountedText) return ours.utf8() == theirs;
    if (f.displayType == 6) {
        int m = 0, d = 0, y = 0;
        if (std::sscanf(theirs.c_str(), "%d/%d/%d", &m, &d, &y) != 3) return false;
        // The filter gives a date as days from the table's base, so both sides are compared as day
        // numbers.
        return julianDay(y, m, d) == static_cast<long>(dateBase) + static_cast<long>(ours.number);
    }
    std::string digits;
    // Currency signs, thousands commas and percent signs belong to the display and would stop
    // strtod early.
    for (const char c : theirs) {
        if (c != '$' && c != ',' && c != '%') digits += c;
    }
    // A percentage is stored as a fraction: 12.5% is compared as 0.125. Taking the last character
    // is valid because an empty cell has returned above.
    const double value = std::strtod(digits.c_str(), nullptr) / (theirs.back() == '%' ? 100.0 : 1.0);
    return closeEnough(value, ours.number);
}

TEST(MacWorksDbFilter, SamplesAgreeWithAnotherReader) {
    VISTREL_REQUIRE_SAMPLES();
    if (!haveProgram("soffice")) {
        if (std::getenv("CI")) FAIL() << "LibreOffice is absent under CI";
        GTEST_SKIP() << "skipped: LibreOffice is absent";
    }
    Agreement agreement;
    const std::pair<const char*, std::size_t> samples[] = {
        {"lo-MicrosoftWorks_DB_2.0", 7}, {"pronom-Addresses", 4}, {"pronom-Requests", 21}, {"pronom-Scores", 3}};
    for (const auto& [name, records] : samples) {
        // The copy is named table, so the converter writes table.csv into the same directory.
        const TempFile copy(readFile(sample(name)), "table");
        // A profile of its own: LibreOffice instances that share one hand their work to the first and may fail.
        const auto converted =
            runProgram({"soffice", "-env:UserInstallation=file://" + copy.directory() + "profile", "--headless",
                        "--convert-to", "csv", "--outdir", copy.directory(), copy.path()});
        // Without output there is nothing to parse, so a failed conversion ends the test here.
        ASSERT_TRUE(converted) << name;
        const Bytes csv = readFile(copy.directory() + "table.csv");
        const auto rows = parseCsv(std::string(csv.begin(), csv.end()));
        const FieldTables ours = readFieldTables(kModule, copy.path(), kMacWorks);
        ASSERT_EQ(ours.tables.size(), 1u) << name;
        EXPECT_TRUE(ours.remadeSame) << name;
        const FieldTable& table = ours.tables[0];
        EXPECT_EQ(table.records.size(), records) << name;
        EXPECT_EQ(rows.size(), table.records.size()) << name;
        // The other reader's columns stand in the order of the fields' slots.
        std::vector<unsigned> slots = slotsOf(readFile(sample(name)));
        std::vector<unsigned> order = slots;
        std::sort(order.begin(), order.end());
        for (std::size_t r = 0; r < std::min(rows.size(), table.records.size()); ++r) {
            for (std::size_t f = 0; f < table.fields.size() && f < slots.size(); ++f) {
                // A field's column is the rank of its slot: slots 2, 0 and 1 sort to 0, 1 and 2,
                // so the first field is found in column 2. Gaps between slot numbers don't disturb
                // this.
                const auto column =
                    static_cast<std::size_t>(std::find(order.begin(), order.end(), slots[f]) - order.begin());
                // A CSV row with fewer columns is treated as having empty cells at its end.
                const std::string theirs = column < rows[r].size() ? rows[r][column] : "";
                const FieldValue& value = table.records[r][f];
                agreement.count(agrees(table.fields[f], theirs, value, table.dateBase),
                                std::string(name) + " record " + std::to_string(r) + " field " + std::to_string(f) +
                                    ": \"" + value.utf8() + "\" (" + std::to_string(value.number) + "), other \"" +
                                    theirs + "\"");
            }
        }
    }
    std::cout << agreement.summary("Mac Works databases") << "\n";
    EXPECT_GE(agreement.share(), 0.99) << agreement.summary("Mac Works databases");
}

// A database of three text fields kept in slots 2, 0 and 1, whose records leave values out.
Bytes threeFieldDatabase(const std::vector<Bytes>& records) {
    ByteBuilder b;
    // Puts the field count at offset 32 and the record count at 34, with the field entries from 46
    // on, where slotsOf() also looks for them.
    b.padTo(32).u16be(3).u16be(static_cast<unsigned>(records.size())).padTo(46);
    // The fourth entry lies beyond the field count of three, so it must not turn up as a field.
    for (const unsigned slot : {2u, 0u, 1u, 0u}) b.u16be(100).u16be(slot + 1);
    b.padTo(784).u16be(0).padTo(1420);
    // Names are kept in slot order, not field order: the first field has slot 2 and is therefore
    // called C. Each has its length in front, and 0xFF ends the list.
    const Bytes names = ByteBuilder().u8(1).text("A").u8(1).text("B").u8(1).text("C").u8(0xFF).bytes();
    b.u16be(static_cast<unsigned>(names.size())).raw(names);
    // A record is its size and then its values; a size of 0 is a record without values, not the
    // end of the table.
    for (const Bytes& r : records) b.u16be(static_cast<unsigned>(r.size())).raw(r);
    return b.bytes();
}

TEST(MacWorksDbFilter, EachFieldTakesItsOwnSlotsValue) {
    const Bytes a = ByteBuilder().u8(1).text("a").bytes();
    // A length byte of 254 is followed by the number of slots to skip, and 255 leaves all
    // remaining slots empty.
    const std::vector<Bytes> records = {
        ByteBuilder().u8(1).text("a").u8(1).text("b").u8(1).text("c").bytes(),  // slots 0, 1, 2
        ByteBuilder().u8(254).u8(2).u8(1).text("z").bytes(),                    // slots 0 and 1 empty
        ByteBuilder().u8(1).text("x").u8(0xFF).bytes(),                         // the rest empty
        Bytes{},                                                                // no values at all
    };
    // Values are listed in field order C, A, B, although the records store them in slot order A,
    // B, C.
    EXPECT_EQ(trace(kModule, threeFieldDatabase(records), {}, kMacWorks),
              "C:v=c|A:v=a|B:v=b|<record>\n"
              "C:v=z|A:v=|B:v=|<record>\n"
              "C:v=|A:v=x|B:v=|<record>\n"
              "C:v=|A:v=|B:v=|<record>\n");
}

}  // namespace
}  // namespace vistrel::test
