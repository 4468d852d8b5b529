// The Paradox filter, held against another reader on the shared samples, and fixtures of its memo texts and
// record counts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/charmap/charmap.h"
#include "tests/filters/database/other_reader.h"
#include "tests/support/bytes.h"
#include "tests/support/field_tables.h"
#include "tests/support/samples.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Runs the filter on tables built in memory or on samples with bytes changed, and compares its
// output, written out as text, with the expected lines. The last test goes another way: ssconvert
// exports the sample tables to CSV, and the cells are compared with the filter's fields one by
// one, the outcome gathered in an Agreement. A MemoTable may be built only after
// VISTREL_REQUIRE_SAMPLES(), because its constructor reads memo.db from the samples.
constexpr const char* kModule = "RF60PDX";
constexpr WORD kParadox4 = 1217;

std::string sample(const std::string& name) {
    return samplesDirectory() + "/database/paradox/paradoxdriver-" + name;
}

// A table of the second and third versions with one short-integer field, the values 1, 2, 3, ... in blocks of
// 1024 bytes.
Bytes shortTable(DWORD records, DWORD promised) {
    // A block is 6 bytes of head and then 2-byte records, so (1024 - 6) / 2 = 509 records fit.
    constexpr unsigned kHeader = 128, kBlock = 1024, kPerBlock = (kBlock - 6) / 2;
    ByteBuilder b;
    // `promised` goes into the header alone, while the blocks follow `records`; different values
    // give a chain that ends before the header's count.
    b.u16le(2).u16le(kHeader).u8(0).u8(1).u32le(promised).padTo(33).u16le(1).padTo(57).u8(3).padTo(88);
    b.u8(3).u8(2).u32le(0x1000).u32le(0x1002).cstr("T").cstr("N").padTo(kHeader);
    // Rounded up: 70000 records take 138 blocks, the last with 267. The lower bound of 1 gives an
    // empty table one block without records.
    const DWORD blocks = std::max<DWORD>(1, (records + kPerBlock - 1) / kPerBlock);
    for (DWORD k = 0; k < blocks; ++k) {
        const DWORD here = std::min<DWORD>(kPerBlock, records - k * kPerBlock);
        // The head holds the next block's number, counted from 1 and 0 at the chain's end, then k,
        // then the offset of the last record, not a count: 0 for one record, 1016 for 509. A block
        // without records has 0xFFFE, -2 in 16 bits, one record before the first.
        b.u16le(k + 1 < blocks ? k + 2 : 0).u16le(k).u16le(here == 0 ? 0xFFFE : 2 * (here - 1));
        // High byte first with the sign bit flipped, so 1 is stored as 80 01. The remainder by
        // 30000 keeps the values within a signed 16-bit number.
        for (DWORD r = 0; r < here; ++r) b.u16be(((k * kPerBlock + r + 1) % 30000) ^ 0x8000);
        b.padTo(kHeader + (k + 1) * kBlock);
    }
    return b.bytes();
}

TEST(ParadoxFilter, RecordCountIsThirtyTwoBitsAndTheBlockChainBoundsIt) {
    // 70000 does not fit 16 bits; a count cut to its low word would give 4464 records.
    const FieldTables many = readFieldTables(kModule, TempFile(shortTable(70000, 70000)).path());
    ASSERT_EQ(many.tables.size(), 1u);
    ASSERT_EQ(many.tables[0].records.size(), 70000u);
    EXPECT_EQ(many.tables[0].records[69999][0].number, 70000 % 30000);
    EXPECT_TRUE(many.remadeSame);
    EXPECT_EQ(trace(kModule, shortTable(3, 1000)), "N:i=1|<record>\nN:i=2|<record>\nN:i=3|<record>\n")
        << "a chain that ends before the count ends the table";
    EXPECT_EQ(trace(kModule, shortTable(0, 0)), "");
}

TEST(ParadoxFilter, NumbersWithFlippedSignBits) {
    Bytes table = shortTable(3, 3);
    const std::size_t first = 128 + 6;
    // Flipping the top bit gives 5 and then -1, as 0x7FFF ^ 0x8000 is 0xFFFF. A stored 0 is not
    // -32768 but an empty field, so the third record shows N without a value.
    const unsigned stored[] = {0x8005, 0x7FFF, 0x0000};
    for (std::size_t k = 0; k < 3; ++k) {
        table[first + 2 * k] = static_cast<BYTE>(stored[k] >> 8);
        table[first + 2 * k + 1] = static_cast<BYTE>(stored[k]);
    }
    EXPECT_EQ(trace(kModule, table), "N:i=5|<record>\nN:i=-1|<record>\nN|<record>\n");
}

TEST(ParadoxFilter, EncryptedTablesAreRefused) {
    VISTREL_REQUIRE_SAMPLES();
    for (const char* name : {"encrypted35.db", "encryptedmemo.db"})
        EXPECT_EQ(traceFile(kModule, sample(name), {}, kParadox4), "<refused -4>") << name;
}

// The memo table of the samples in the layout of the fourth version, beside a memo file of our making.
struct MemoTable {
    // An empty `memo` writes no memo file, which leaves the table with its leaders alone.
    explicit MemoTable(Bytes memo, const std::function<void(Bytes&)>& change = {})
        : table(tableBytes(change), "memo.db") {
        if (!memo.empty()) table.write("MEMO.MB", std::string(memo.begin(), memo.end()));
    }
    static Bytes tableBytes(const std::function<void(Bytes&)>& change) {
        Bytes db = readFile(sample("memo.db"));
        // at() throws on a sample shorter than this instead of writing past its end.
        db.at(57) = 9;
        if (change) change(db);
        return db;
    }
    std::string traced() const { return traceFile(kModule, table.path(), {}, kParadox4); }
    TempFile table;
};

// The reference behind the leader starts here, at 2298: a little-endian position in bytes 0 to 3,
// its low byte 255 for a memo with a block of its own, then the text's length from byte 4.
constexpr std::size_t kFirstReference = 2048 + 6 + 4 + 240;  // record 1's memo field: a leader of 240 bytes

std::string memoOf(const std::string& trace, std::size_t record) {
    std::size_t at = 0;
    // Passes one end-of-record mark per round; the + 1 keeps the next find() from meeting the same
    // mark again.
    for (std::size_t k = 0; k < record; ++k) at = trace.find("<record>", at) + 1;
    const std::size_t start = trace.find("MEMO:v=", at);
    return start == std::string::npos ? "?" : trace.substr(start + 7, trace.find('|', start) - start - 7);
}

TEST(ParadoxFilter, MemoTextsComeWholeFromTheMemoFile) {
    VISTREL_REQUIRE_SAMPLES();
    const Bytes memo = readFile(sample("memo.mb"));
    const MemoTable table(memo);
    const std::string text = table.traced();
    const std::string first = memoOf(text, 0);
    EXPECT_EQ(first.size(), 555u);
    EXPECT_EQ(first.substr(0, 22), "0123456789001234567890");
    EXPECT_EQ(memoOf(text, 1), "01234567890 ") << "a memo that fits in its leader";

    FilterRun run(kModule, table.table.path(), kParadox4);
    TraceSink sink;
    run.start(sink);
    run.readAll();
    // Text comes in pieces of at most 128 bytes: 4 * 128 + 43 = 555 for the first memo, 12 for the
    // second.
    EXPECT_EQ(sink.textPieces(), (std::vector<WORD>{128, 128, 128, 128, 43, 12}));

    // The same memo file with 64 KB more before the memo's block, and the reference moved with it.
    Bytes moved(memo.begin(), memo.begin() + 4096);
    moved.resize(4096 + 0x10000, 0);
    moved.insert(moved.end(), memo.begin() + 4096, memo.end());
    // Byte 2 of the reference counts units of 65536, so adding 1 moves it by exactly the zeros put
    // in.
    const MemoTable far(moved, [](Bytes& db) { db.at(kFirstReference + 2) += 1; });
    EXPECT_EQ(memoOf(far.traced(), 0), first);
}

TEST(ParadoxFilter, MemoInABlockOfItsOwn) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string words = "a memo of its own block";
    ByteBuilder memo;
    // The block's head takes nine bytes, with the length 23 in bytes 3 to 6, so the words begin at
    // 4105.
    memo.fill(4096).u8(2).u16le(1).u32le(static_cast<std::uint32_t>(words.size())).u16le(0).text(words).padTo(8192);
    const MemoTable table(memo.bytes(), [&](Bytes& db) {
        // The length needs both bytes set, since the sample's 555 characters are more than one
        // byte can say. The leader keeps the sample's text, so a match with `words` can only come
        // from the memo file.
        db.at(kFirstReference) = 255;
        db.at(kFirstReference + 4) = static_cast<BYTE>(words.size());
        db.at(kFirstReference + 5) = 0;
    });
    EXPECT_EQ(memoOf(table.traced(), 0), words);
}

TEST(ParadoxFilter, LeadersShowWhereTheMemoFileCannotGiveTheText) {
    VISTREL_REQUIRE_SAMPLES();
    const MemoTable none(Bytes{});
    const std::string leaders = none.traced();
    EXPECT_EQ(memoOf(leaders, 0).size(), 240u) << "the leader, its line ends as blanks";
    EXPECT_EQ(memoOf(leaders, 1), "01234567890 ");
    const Bytes memo = readFile(sample("memo.mb"));
    // 4200 is 104 bytes into the block at 4096. The whole leader is expected, not the part of the
    // text that could still be read.
    const MemoTable cut(Bytes(memo.begin(), memo.begin() + 4200));
    EXPECT_EQ(memoOf(cut.traced(), 0), memoOf(leaders, 0)) << "a memo file that ends inside the text";
}

// The samples that the other reader reads, in the versions this filter serves, compared field by field.
struct ReaderColumn {
    std::string name;
    char type;
};

// Reads the number at the start and ignores what follows; a text without one gives nothing rather
// than 0.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    return v;
}

// The other reader shows an empty date as its day number -693595, the day before its day 1.
constexpr const char* kReadersEmptyDate = "-693595";

bool agrees(char type, std::string theirs, const FieldValue& ours, DWORD dateBase) {
    // Has to come before the test for empty, since this text is not y/m/d and would fail below as
    // an unreadable date.
    if (type == 'D' && theirs == kReadersEmptyDate) theirs.clear();
    if (theirs.empty()) return ours.empty || (!ours.text.empty() ? false : ours.raw.empty() || ours.text.empty());
    if (ours.empty) return false;
    switch (type) {
        case 'D': {
            int y = 0, m = 0, d = 0;
            if (std::sscanf(theirs.c_str(), "%d/%d/%d", &y, &m, &d) != 3) return false;
            // Ours counts days from the table's own base and theirs is a calendar date, so both
            // become Julian day numbers first.
            return julianDay(y, m, d) == static_cast<long>(dateBase) + static_cast<long>(ours.number);
        }
        case 'S':
        case '$':
        case 'N':
            return number(theirs) && closeEnough(*number(theirs), ours.number);
        case 'M': {
            std::string flat = theirs;
            for (char& c : flat) c = c == '\n' || c == '\r' ? ' ' : c;
            return flat == ours.utf8();
        }
        default:
            return theirs == ours.utf8();
    }
}

void compareWithReader(const std::string& path, Agreement& agreement) {
    const TempFile out("", "table.csv");
    // The other reader's Paradox import fails now and then on a file that it reads at the next try.
    bool read = false;
    for (int attempt = 0; attempt < 8 && !read; ++attempt)
        read = runProgram({"ssconvert", "-T", "Gnumeric_stf:stf_csv", path, out.path()}).has_value();
    if (!read) {
        std::cout << path << ": the other reader cannot read it\n";
        return;
    }
    const Bytes csv = readFile(out.path());
    const auto rows = parseCsv(std::string(csv.begin(), csv.end()));
    if (rows.empty()) return;
    std::vector<ReaderColumn> columns;
    for (const std::string& heading : rows[0]) {
        const auto parts = splitOn(heading, ',');
        columns.push_back({parts.empty() ? "" : parts[0], parts.size() > 1 && !parts[1].empty() ? parts[1][0] : '?'});
    }
    const FieldTables ours = readFieldTables(kModule, path, kParadox4);
    ASSERT_EQ(ours.tables.size(), 1u) << path;
    EXPECT_TRUE(ours.remadeSame) << path;
    const FieldTable& table = ours.tables[0];
    ASSERT_EQ(table.fields.size(), columns.size()) << path;
    // Row 0 of the CSV holds the headings, hence the + 1. A different record count is one
    // disagreement, and the records that both sides have are still compared.
    if (table.records.size() + 1 != rows.size())
        agreement.count(false, path + ": " + std::to_string(table.records.size()) + " records, the other reader " +
                                   std::to_string(rows.size() - 1));
    for (std::size_t r = 0; r < table.records.size() && r + 1 < rows.size(); ++r) {
        for (std::size_t f = 0; f < columns.size() && f < rows[r + 1].size(); ++f) {
            const FieldValue& value = table.records[r][f];
            agreement.count(agrees(columns[f].type, rows[r + 1][f], value, table.dateBase),
                            path + " record " + std::to_string(r) + " " + columns[f].name + ": \"" + value.utf8() +
                                "\" (" + std::to_string(value.number) + "), other \"" + rows[r + 1][f] + "\"");
        }
    }
}

TEST(ParadoxFilter, SamplesAgreeWithAnotherReader) {
    VISTREL_REQUIRE_SAMPLES();
    if (!haveProgram("ssconvert")) {
        if (std::getenv("CI")) FAIL() << "ssconvert is absent under CI";
        GTEST_SKIP() << "skipped: ssconvert is absent";
    }
    Agreement agreement;
    for (const std::string& path : samplesUnder({"database/paradox"})) {
        const Bytes head = readFile(path);
        const bool table = path.size() > 3 && strcasecmp(path.c_str() + path.size() - 3, ".db") == 0;
        // Tables of later versions (version byte 10 and up) are not a format this filter serves.
        if (!table || head.size() < 58 || head[57] > 9) continue;
        FilterRun run(kModule, path, kParadox4);
        if (!run.opened()) continue;  // encrypted
        compareWithReader(path, agreement);
    }
    std::cout << agreement.summary("Paradox") << "\n";
    // One field in a hundred may differ: 990 of 1000 passes, 989 does not.
    EXPECT_GE(agreement.share(), 0.99) << agreement.summary("Paradox");
}

}  // namespace
}  // namespace vistrel::test
