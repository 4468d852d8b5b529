// The dBase filter, held against another reader on the shared samples and against fixtures of its edge cases.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/charmap/charmap.h"
#include "tests/filters/database/other_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/field_tables.h"
#include "tests/support/filter_check.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Tables are built in memory, run through the filter and compared with the expected trace text;
// sample tables are also read by a Python script and compared value by value. The script delivers
// raw field bytes, so the tests first apply the filter's own display rules to them, and only then
// compare. The sample comparison collects its differences in a tally and demands a share of
// agreement, whereas the fixture tests demand exact output. Damaged samples need only be refused
// or come to an end.
constexpr const char* kModule = "RF60DBS";
constexpr WORD kDbaseIII = 1201;

// A table of character fields: names and lengths, then the records' values, each padded to its length.
struct TableRecipe {
    struct Field {
        std::string name;
        char type;
        // Written as a single byte by build(), so a length above 255 can't be described.
        unsigned length;
    };
    std::vector<Field> fields;
    std::vector<std::string> records;  // deletion flag and values, as stored
    long countInHeader = -1;           // the number of records the header promises; -1: as many as there are

    // A record of the values, each padded with blanks to its field's length.
    TableRecipe& row(const std::vector<std::string>& values, bool deleted = false) {
        // The first byte of a record is its deletion flag: an asterisk for a deleted record, a
        // blank for a live one.
        std::string r(1, deleted ? '*' : ' ');
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // Missing values become blanks, and resize also cuts a value that is too long, so a
            // record made here has exactly the size that build() computes.
            std::string v = k < values.size() ? values[k] : "";
            v.resize(fields[k].length, ' ');
            r += v;
        }
        records.push_back(r);
        return *this;
    }

    // Lays out a 32-byte header, 32 bytes for each field, the 0x0D that ends the field list, the
    // records and a final 0x1A. One field of length 1 gives a header size of 32 + 32 + 1 = 65 and
    // a record size of 2.
    Bytes build() const {
        // Starts at 1 for the deletion flag; fields of 6, 6, 8, 10 and 1 bytes make records of 32
        // bytes.
        unsigned recordSize = 1;
        for (const Field& f : fields) recordSize += f.length;
        const unsigned headerSize = 32 + 32 * static_cast<unsigned>(fields.size()) + 1;
        ByteBuilder b;
        b.u8(3).u8(99).u8(1).u8(1);
        // Only a negative number means the real count; 0 is written as it stands and promises an
        // empty table.
        b.u32le(countInHeader < 0 ? static_cast<std::uint32_t>(records.size())
                                  : static_cast<std::uint32_t>(countInHeader));
        // These two sizes land at offsets 8 and 10, low byte first; the refusal test overwrites
        // bytes 10 and 11 afterwards.
        b.u16le(headerSize).u16le(recordSize).padTo(32);
        for (const Field& f : fields) {
            const std::size_t start = b.size();
            // The name has 11 bytes, so one of 11 characters has no NUL behind it. The type
            // follows at offset 11 and the length at offset 16 of the entry.
            b.text(f.name).padTo(start + 11).u8(static_cast<unsigned>(f.type)).u32le(0).u8(f.length).padTo(start + 32);
        }
        b.u8(0x0D);
        for (const std::string& r : records) b.text(r);
        b.u8(0x1A);
        return b.bytes();
    }
};

std::string traced(const TableRecipe& recipe) {
    return trace(kModule, recipe.build(), {}, kDbaseIII);
}

TEST(DbaseFilter, ValuesFollowTheirTypesRules) {
    // One field of each type with a display rule of its own. The three rows are a full record, a
    // deleted one that must leave no trace, and a nearly blank one.
    TableRecipe table{{{"NAME", 'C', 6}, {"AMOUNT", 'N', 6}, {"BORN", 'D', 8}, {"NOTE", 'M', 10}, {"OK", 'L', 1}}};
    table.row({"Ann", " 12.50", "19920306", "         1", "T"})
        .row({"Del", "     1", "20000101", "         1", "F"}, true)
        .row({"", "    -3", "        ", "0000000000", " "});
    // An empty character value shows the bare name without a value, but a blank date keeps its
    // slashes and a blank logical stays a blank. The memo placeholder appears whatever the block
    // number is, even when it is all zeros.
    EXPECT_EQ(traced(table),
              "NAME:t=Ann|AMOUNT:t=12.50|BORN:t=03/06/92|NOTE:t=(Memo File)|OK:t=T|<record>\n"
              "NAME|AMOUNT:t=-3|BORN:t=  /  /  |NOTE:t=(Memo File)|OK:t= |<record>\n");
}

TEST(DbaseFilter, FieldsAreDeclaredWithTheirWidthsAndAlignment) {
    // The name of the first field is longer than its values, 11 characters against 2, and the
    // memo's placeholder is 11 characters against a stored length of 10. Both fields come out 11
    // wide, while N keeps its 4.
    TableRecipe table{{{"ELEVENCHARS", 'C', 2}, {"N", 'N', 4}, {"F", 'F', 4}, {"M", 'M', 10}}};
    table.row({"ab", "   1", "   2", "         1"});
    EXPECT_EQ(trace(kModule, table.build(), {.sections = true}, kDbaseIII),
              "<section type=2>\n<field ELEVENCHARS 11:2><field N 11:4><field F 11:4><field M 11:11>"
              "ELEVENCHARS:t=ab|N:t=1|F:t=2|M:t=(Memo File)|<record>\n");
    const FieldTables tables = readFieldTables(kModule, TempFile(table.build()).path(), kDbaseIII);
    ASSERT_EQ(tables.tables.size(), 1u);
    const std::vector<FieldInfo>& f = tables.tables[0].fields;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(DWORD{f[0].width}, 11u) << "a name that fills its 11 bytes";
    EXPECT_EQ(DWORD{f[1].width}, 4u);
    EXPECT_EQ(WORD{f[1].alignment}, 1) << "numbers to the right";
    EXPECT_EQ(WORD{f[2].alignment}, 0) << "floats to the left, as the format's program showed them";
    EXPECT_EQ(DWORD{f[3].width}, 11u) << "a memo field holds its whole placeholder";
    EXPECT_EQ(tables.tables[0].records.at(0).at(3).text, "(Memo File)");
}

TEST(DbaseFilter, RecordCountIsThirtyTwoBitsAndTheFileBoundsIt) {
    TableRecipe many{{{"X", 'C', 1}}, {}};
    // 70000 doesn't fit in 16 bits; a count cut to that size would yield 70000 - 65536 = 4464
    // records. The records are set directly, so the leading blank is the deletion flag and only x
    // is the value.
    many.records.assign(70000, " x");
    const FieldTables all = readFieldTables(kModule, TempFile(many.build()).path(), kDbaseIII);
    ASSERT_EQ(all.tables.size(), 1u);
    EXPECT_EQ(all.tables[0].records.size(), 70000u);
    EXPECT_TRUE(all.remadeSame);

    // After the four records just the 0x1A byte is left, which is less than a record of 2 bytes,
    // so no fifth record may appear.
    TableRecipe promising{{{"X", 'C', 1}}, {" a", " b", "*c", " d"}, 1000};
    EXPECT_EQ(traced(promising), "X:t=a|<record>\nX:t=b|<record>\nX:t=d|<record>\n")
        << "the end of the file ends a table whose header promises more";
    // The header's count is a limit too: with 0 promised, the stored record isn't shown.
    TableRecipe none{{{"X", 'C', 1}}, {" a"}, 0};
    EXPECT_EQ(traced(none), "");
}

TEST(DbaseFilter, RefusesSizesThatCannotDescribeATable) {
    // Zero can't hold even the deletion flag, and the other two are negative when read as signed
    // 16-bit numbers, 0x8000 being the first such value.
    for (const unsigned recordSize : {0u, 0x8000u, 0x88C7u}) {
        Bytes file = TableRecipe{{{"X", 'C', 1}}, {" a"}}.build();
        file[10] = static_cast<BYTE>(recordSize);
        file[11] = static_cast<BYTE>(recordSize >> 8);
        EXPECT_EQ(trace(kModule, file, {}, kDbaseIII), "<refused -2>") << recordSize;
    }
    EXPECT_EQ(trace(kModule, TableRecipe{}.build(), {}, 1200), "<refused -2>") << "a format id of another filter";
}

TEST(DbaseFilter, FirstLiveRecordAfterDeletedOnesResumes) {
    // Deleted records stand both at the start and between live ones, so the position of a live
    // record differs from its number among those shown.
    const TableRecipe table{{{"X", 'C', 3}}, {"*aaa", "*bbb", " ccc", "*ddd", " eee"}};
    EXPECT_EQ(traced(table), "X:t=ccc|<record>\nX:t=eee|<record>\n");
    const TempFile file(table.build());
    EXPECT_TRUE(checkResume(kModule, file.path(), 300, kDbaseIII).empty());
}

std::string unhex(const std::string& hex) {
    // Takes two digits for each byte, so 4A6F becomes Jo. A single digit left at the end is
    // dropped, and a pair without any hex digit makes stoi throw.
    std::string bytes;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    return bytes;
}

// OEM text as a chunk holds it: mapped to ANSI, a value to its first NUL.
std::string inAnsi(std::string text, bool name) {
    const CharTable& oem = oemToAnsi();
    for (char& c : text) {
        const BYTE m = oem[static_cast<BYTE>(c)];
        // A stored NUL stays one and ends the text. A character that maps to 0 becomes 1 instead,
        // so that it doesn't cut the text short, and one that maps to 255 ends a value but is kept
        // in a name.
        c = static_cast<char>(c == 0 ? 0 : m == 0 ? 1 : (m == 255 && !name) ? 0 : m);
    }
    text.resize(strnlen(text.c_str(), text.size()));
    return text;
}

// The filter's rules applied to a raw value as the other reader gives it.
std::optional<std::string> byTheRules(char type, const std::string& raw) {
    std::string v = raw;
    // Comes before the other rules, so a memo has its placeholder even when the raw value is
    // empty.
    if (type == 'M') return "(Memo File)";
    // 19920306 becomes 03/06/92. Eight blanks become blanks between slashes, and a value of
    // another length is left as it is.
    if (type == 'D' && v.size() == 8) v = v.substr(4, 2) + "/" + v.substr(6, 2) + "/" + v.substr(2, 2);
    // A value of blanks alone makes the search return npos; min turns that into the full length,
    // so everything is erased.
    if (type == 'N' || type == 'F') v.erase(0, std::min(v.find_first_not_of(' '), v.size()));
    // Only trailing blanks go. If there is nothing but blanks, npos + 1 wraps to 0 and the whole
    // value is erased.
    if (type == 'C') v.erase(v.find_last_not_of(' ') + 1);
    if (type == 'C' && v.find_first_not_of(' ') == std::string::npos) v.clear();
    v = inAnsi(v, false);
    // No value at all is a different result from a blank one: a logical field holding a blank
    // still counts as a value.
    if (v.empty()) return std::nullopt;
    return v;
}

// Compares one sample with the other reader, field by field.
void compareWithReader(const std::string& path, Agreement& agreement) {
    const std::string script = std::string(VISTREL_SOURCE_DIR) + "/tests/filters/database/dbf_reader.py";
    const auto printed = runProgram({"/usr/bin/python3", script, path});
    // A failed ASSERT returns from this function only, so the caller goes on with the next sample.
    ASSERT_TRUE(printed) << "the other reader did not run on " << path;
    std::vector<std::pair<std::string, char>> fields;
    std::vector<std::vector<std::string>> records;
    for (const std::string& line : splitLines(*printed)) {
        // The first word tells the kind of line: X for a file the script can't read, F for a field
        // with its name in hex and its type letter, R for a record with its values in hex.
        const std::vector<std::string> w = splitOn(line, ' ');
        if (w.empty()) continue;
        if (w[0] == "X") {
            // Counts as one disagreement, which lowers the folder's share instead of failing the
            // test outright.
            agreement.count(false, path + ": the other reader cannot read it (" + (w.size() > 1 ? w[1] : "") + ")");
            return;
        }
        if (w[0] == "F" && w.size() >= 3) fields.emplace_back(inAnsi(unhex(w[1]), true), w[2][0]);
        if (w[0] == "R") records.emplace_back(w.begin() + 1, w.end());
    }
    const FieldTables ours = readFieldTables(kModule, path, kDbaseIII);
    ASSERT_EQ(ours.tables.size(), 1u) << path;
    EXPECT_TRUE(ours.remadeSame) << path;
    const FieldTable& table = ours.tables[0];
    ASSERT_EQ(table.fields.size(), fields.size()) << path;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        // The name may fill its array without a NUL, so the length has to be bounded by the
        // array's size.
        const std::string name(table.fields[f].name, strnlen(table.fields[f].name, sizeof table.fields[f].name));
        agreement.count(name == fields[f].first, path + ": field " + name + ", other " + fields[f].first);
    }
    // A difference in record counts adds one disagreement; the loops below compare only the
    // records both sides have.
    if (table.records.size() != records.size())
        agreement.count(false, path + ": " + std::to_string(table.records.size()) + " records, the other reader " +
                                   std::to_string(records.size()));
    for (std::size_t r = 0; r < std::min(records.size(), table.records.size()); ++r) {
        for (std::size_t f = 0; f < fields.size() && f < records[r].size(); ++f) {
            // A lone hyphen in the script's output stands for an empty value. It still passes
            // through the rules, because an empty memo has a placeholder.
            const std::optional<std::string> expected =
                byTheRules(fields[f].second, records[r][f] == "-" ? "" : unhex(records[r][f]));
            const FieldValue& value = table.records[r][f];
            // Where the rules give no value, ours must be marked empty; an empty text without that
            // mark would not agree.
            const bool agrees = expected ? !value.empty && value.text == *expected : value.empty;
            agreement.count(agrees, path + " record " + std::to_string(r) + " " + fields[f].first + ": \"" +
                                        value.text + "\", other \"" + expected.value_or("(empty)") + "\"");
        }
    }
}

TEST(DbaseFilter, SamplesAgreeWithAnotherReader) {
    VISTREL_REQUIRE_SAMPLES();
    // Importing the module shows whether it is installed, since a failed import ends Python with a
    // nonzero status. Under CI its absence is a failure, so that the comparison can't drop out
    // unnoticed.
    if (!runProgram({"/usr/bin/python3", "-c", "import dbfread"})) {
        if (std::getenv("CI")) FAIL() << "python3-dbfread is absent under CI";
        GTEST_SKIP() << "skipped: python3-dbfread is absent";
    }
    for (const std::string folder : {"database/dbase-3", "database/dbase-4", "database/foxpro-2"}) {
        // Each folder has its own tally, so a format that agrees badly isn't hidden by the others.
        Agreement agreement;
        for (const std::string& path : samplesUnder({folder})) {
            // The length is checked first because the pointer would otherwise lie before the start
            // of the string. The case of the extension doesn't matter.
            if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".dbf") != 0) continue;
            compareWithReader(path, agreement);
        }
        std::cout << agreement.summary(folder) << "\n";
        EXPECT_GE(agreement.share(), 0.99) << agreement.summary(folder);
    }
}

TEST(DbaseFilter, HostileFilesEndBoundedly) {
    VISTREL_REQUIRE_SAMPLES();
    for (const std::string& path : samplesUnder({"hostile/dbase-3"})) {
        FilterRun run(kModule, path, kDbaseIII);
        // A refusal is a good outcome if its code is -2; a file that does open must finish within
        // the reading limit, either at its end or by bailing out.
        if (!run.opened()) {
            EXPECT_EQ(run.openResult(), -2) << path;
            continue;
        }
        TraceSink sink;
        run.start(sink);
        EXPECT_TRUE(run.readAll(100000)) << path;
        EXPECT_TRUE(sink.endOfFile() || sink.bailedOut()) << path;
    }
    // This is the size 0x88C7 of the refusal test: 35015 - 65536 = -30521.
    const std::string wild = samplesDirectory() + "/hostile/dbase-3/lo-sf_52f907dbea3069ba59ef1e183a0f4160-430.dbf";
    EXPECT_EQ(FilterRun(kModule, wild, kDbaseIII).openResult(), -2) << "a record size of -30521";
}

}  // namespace
}  // namespace vistrel::test
