// File identification through its module, as hosts and filter access use it: rules, their order, the extension,
// the name list and the shared samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "tests/support/bytes.h"
#include "tests/support/samples.h"
#include "vistrel/fileid.h"

namespace vistrel::test {
namespace {

using IdFile = int (*)(const char*, uint16_t*);
using NameWalk = void (*)(VistrelFormatEnum*, VistrelFormatName*);

// Drives the identification module through its exported functions: the DLL is loaded once for the
// suite, its entry points are looked up by name, and fixture bytes are written to temporary files
// whose ids are compared. The tests share module_, which SetUpTestSuite fills before the first of
// them runs. Most go through identify, which also checks the return code, while the list test
// walks the names through names(). The id 1999 is what they expect when neither content nor
// extension settles the format.
class Identification : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module_ = LoadLibrary("KX70FI.DLL"); }

    static IdFile idFile() { return ProcAs<IdFile>(GetProcAddress(module_, "FIIDFILE")); }

    static unsigned identify(const std::string& path) {
        // Starts at 0, which no test accepts as the id of a readable file, so a call that returns
        // 0 without storing an id still shows up.
        uint16_t id = 0;
        EXPECT_EQ(idFile()(path.c_str(), &id), 0) << path;
        return id;
    }
    // The name matters because its extension takes part in the identification. The TempFile stays
    // in scope until the path overload has returned.
    static unsigned identify(const Bytes& bytes, const std::string& name = "file.bin") {
        const TempFile file(bytes, name);
        return identify(file.path());
    }

    // Collects the list the way a host walks it: one call for the first record, then repeated
    // calls that carry their place in state. The closing record with id 0 is part of the result.
    static std::vector<VistrelFormatName> names() {
        const auto first = ProcAs<NameWalk>(GetProcAddress(module_, "FIGETFIRSTID"));
        const auto next = ProcAs<NameWalk>(GetProcAddress(module_, "FIGETNEXTID"));
        std::vector<VistrelFormatName> records;
        VistrelFormatEnum state{};
        VistrelFormatName record{};
        first(&state, &record);
        records.push_back(record);
        // The bound of 1000 stops a walk that never delivers id 0; the size check in the list test
        // then fails instead of the loop hanging.
        while (record.id != 0 && records.size() < 1000) {
            next(&state, &record);
            records.push_back(record);
        }
        return records;
    }

    static HINSTANCE module_;
};

HINSTANCE Identification::module_;

Bytes bytesOf(std::initializer_list<unsigned> values) {
    ByteBuilder b;
    for (const unsigned v : values) b.u8(v);
    return b.bytes();
}

TEST_F(Identification, ModuleOffersItsExportsByOrdinal) {
    ASSERT_TRUE(module_);
    const char* names[] = {"FIIDFILE", "FIIDHANDLE", "FIGETFIRSTID", "FIGETNEXTID"};
    // Ordinals count from 1 and the array from 0, so ordinal 3 must give the same address as
    // names[2], FIGETFIRSTID.
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        EXPECT_EQ(GetProcAddress(module_, ordinal), GetProcAddress(module_, names[ordinal - 1])) << ordinal;
    }
}

TEST_F(Identification, FilesThatCannotBeOpenedAndEmptyFiles) {
    // A value no call would leave by accident: finding 0 afterwards proves that a failing call
    // clears the id and does not just leave it alone.
    uint16_t id = 77;
    EXPECT_EQ(idFile()("/nonexistent/file.doc", &id), -1);
    EXPECT_EQ(id, 0);
    // The name has tga in the middle and txt at the end. With no content to go by, 1999 also shows
    // that the inner part is not taken for the extension.
    const TempFile empty(Bytes{}, "empty.tga.txt");
    id = 77;
    EXPECT_EQ(idFile()(empty.directory().c_str(), &id), -1) << "a directory is refused";
    EXPECT_EQ(id, 0);
    EXPECT_EQ(identify(empty.path()), 1999u);
}

TEST_F(Identification, OpenFileIsIdentifiedAndLeftAtItsStart) {
    using IdHandle = int (*)(uint16_t, const char*, uint16_t*);
    const auto idHandle = ProcAs<IdHandle>(GetProcAddress(module_, "FIIDHANDLE"));
    // Some tests read through the handle itself and move its own position; the caller gets it back at 0.
    const TempFile file(ByteBuilder().text("{\\rtf1 x}").bytes(), "letter.doc");
    const HFILE handle = _lopen(file.path(), OF_READ);
    ASSERT_TRUE(handle);
    // Moves the position away from 0 beforehand, so that reading '{' after the call proves that
    // the position was set and not merely kept.
    _llseek(handle, 5, SEEK_FROM_START);
    uint16_t id = 0;
    // The name passed here has no extension, although the file on disk is a .doc, so 1028 has to
    // come from the content.
    EXPECT_EQ(idHandle(handle.value(), "no-extension", &id), 0);
    EXPECT_EQ(id, 1028);
    char first = 0;
    EXPECT_EQ(_lread(handle, &first, 1), 1);
    EXPECT_EQ(first, '{');
    _lclose(handle);
}

TEST_F(Identification, ExtensionIsTheLastNamesFirstThreeCharacters) {
    const Bytes anything = bytesOf({0x12, 0x34, 0x56});
    const struct {
        const char* name;
        unsigned expected;
    } cases[] = {
        {"picture.tga", 1512}, {"PICTURE.TGA", 1512}, {"picture.tgax", 1512}, {"picture.tg", 1999},
        {"plot.PGL", 1522},    {"run.com", 1801},     {"tga", 1999},          {"notes.t.g.a", 1999},
    };
    // The three bytes match no signature, which leaves the extension to decide. "tgax" is cut to
    // tga and gives 1512, "tg" is too short, and "notes.t.g.a" has just "a" after its last dot; a
    // bare "tga" has no dot at all.
    for (const auto& [name, expected] : cases) EXPECT_EQ(identify(anything, name), expected) << name;

    // A '.' in a directory name is not an extension.
    const TempFile holder(Bytes{}, "holder");
    // The directory carries an extension that would give 1512 if the search for the dot ran past
    // the last path separator; the file inside has none.
    std::filesystem::create_directory(holder.directory() + "scans.tga");
    const std::string inner = holder.write("scans.tga/plain", "\x12\x34\x56");
    EXPECT_EQ(identify(inner), 1999u);
}

// Compound files are told apart by the class id of their root entry, in the first directory sector.
Bytes compoundFile(std::uint32_t directorySector, const Bytes& classId) {
    // The 32-bit number at offset 48 is the sector where the directory starts. Sectors are counted
    // from behind the 512-byte header.
    ByteBuilder b;
    b.raw(bytesOf({0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1})).padTo(48).u32le(directorySector);
    // Sector n begins at 512 + 512 * n and the class id sits 80 bytes into the root entry. For
    // sector 3 that is 2048 for the entry and 2128 for the id.
    b.padTo(512 + 512 * directorySector).text("R\0o\0o\0t\0").padTo(512 + 512 * directorySector + 80).raw(classId);
    return b.fill(64).bytes();
}

// A compound file of 512-byte sectors without a class id whose second directory entry is a stream of the name.
Bytes classlessWithStream(const std::string& name) {
    // Directory sector 1 starts at 1024, and 16 zero bytes stand for a missing class id.
    Bytes root = compoundFile(1, Bytes(16, 0));
    // Cuts the filler so that just the 128-byte root entry remains and the next entry begins
    // exactly at 1152.
    root.resize(1024 + 128);
    ByteBuilder b;
    // The word at offset 30 gives the sector size as a power of two: 9 means 512 bytes.
    b.raw(root).patch16le(30, 9);
    // Entry names are stored as 16-bit characters, low byte first, so each ASCII letter is
    // followed by a zero.
    for (const char c : name) b.u8(static_cast<unsigned char>(c)).u8(0);
    // The name length at byte 64 of the entry is in bytes and includes the terminator, so "Book"
    // gives 2 * 4 + 2 = 10. The 2 behind it marks the entry as a stream.
    b.padTo(1024 + 128 + 64).u16le(static_cast<unsigned>(2 * name.size() + 2)).u8(2);
    return b.padTo(1536).bytes();
}

// The stream name must match as a whole: "Workbook" ends in the word and "Bookx" begins with it,
// yet both stay with 1538, the answer for a file without a class id.
TEST_F(Identification, ClasslessCompoundFilesWithABookStreamAreExcel5Workbooks) {
    EXPECT_EQ(identify(classlessWithStream("Book")), 1424u);
    EXPECT_EQ(identify(classlessWithStream("Workbook")), 1538u);
    EXPECT_EQ(identify(classlessWithStream("Bookx")), 1538u);
}

TEST_F(Identification, CompoundFilesByRootClassId) {
    const Bytes ole = bytesOf({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0, 0, 0, 0, 0, 0, 0x46});
    // Replaces the leading bytes of the common id and keeps its c0 ... 46 ending, so the cases
    // differ just in the part that names the application.
    auto withFirst = [&](std::initializer_list<unsigned> head) {
        Bytes id = ole;
        std::size_t i = 0;
        for (const unsigned v : head) id[i++] = static_cast<std::uint8_t>(v);
        return id;
    };
    Bytes headerOnly = compoundFile(0, withFirst({0x00, 0x09, 0x02}));
    // Leaves the 512-byte header alone. It still names directory sector 0, which would start at
    // offset 512, right where the file ends.
    headerOnly.resize(512);
    const struct {
        Bytes file;
        unsigned expected;
    } cases[] = {
        {compoundFile(0, withFirst({0x00, 0x09, 0x02})), 1082},  // taken before the class-less rule below
        {compoundFile(3, withFirst({0x00, 0x09, 0x02})), 1082},
        {compoundFile(0, withFirst({0x02, 0x13, 0x02})), 1093},
        {compoundFile(1, withFirst({0x10, 0x08, 0x02})), 1424},
        {compoundFile(0, Bytes(16, 0)), 1538},
        {compoundFile(0, withFirst({0x77, 0x77, 0x77})), 1999},
        {headerOnly, 1999},  // the directory lies beyond the file
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(identify(file), expected);
}

TEST_F(Identification, EarlierRulesTakePrecedence) {
    // The bytes in rest start at offset 8: product, file type, two version bytes, then the
    // encryption key. The encrypted case differs from 5.1 in that key, 34 12 instead of zeros, and
    // has to be told apart before the version decides.
    const auto wpc = [](std::initializer_list<unsigned> rest) {
        ByteBuilder b;
        b.u8(0xff).text("WPC").u32le(16);
        for (const unsigned v : rest) b.u8(v);
        return b.fill(8).bytes();
    };
    // a and b form the version word of the opening record and rest begins the record after it.
    // Works, VP-Planner and 1-2-3 1.0 share 04 04, so the tests of the second record have to run
    // before the one that yields 1401.
    const auto lotus = [](unsigned a, unsigned b, std::initializer_list<unsigned> rest) {
        ByteBuilder bytes;
        bytes.raw(bytesOf({0x00, 0x00, 0x02, 0x00, a, b}));
        for (const unsigned v : rest) bytes.u8(v);
        return bytes.fill(16).bytes();
    };
    ByteBuilder sfx;
    // The archiver's name at offset 50 marks a self-extracting file; without it, or an archive at
    // one of the known stub lengths, the same MZ opening is a plain executable.
    sfx.text("MZ").padTo(50).text("PKWARE").fill(8);
    const struct {
        const char* what;
        Bytes file;
        unsigned expected;
    } cases[] = {
        {"WordPerfect 6.0", wpc({0x01, 0x0a, 0x02, 0x00}), 1075},
        {"WordPerfect 5.1", wpc({0x01, 0x0a, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}), 1038},
        {"encrypted", wpc({0x01, 0x0a, 0x00, 0x01, 0x34, 0x12}), 1078},
        {"graphic 2", wpc({0x01, 0x16, 0x02, 0x00}), 1527},
        {"graphic", wpc({0x01, 0x16, 0x01, 0x00}), 1507},
        {"other product", wpc({0x07, 0x33, 0x00, 0x00}), 1095},
        {"self-extracting", sfx.bytes(), 1803},
        {"stub of 12784 bytes", ByteBuilder().text("MZ").padTo(12784).text("PK").u8(3).u8(4).fill(26).bytes(), 1803},
        {"stub of 15512 bytes", ByteBuilder().text("MZ").padTo(15512).text("PK").u8(3).u8(4).fill(26).bytes(), 1803},
        {"archive elsewhere", ByteBuilder().text("MZ").padTo(13000).text("PK").u8(3).u8(4).fill(26).bytes(), 1800},
        {"executable", ByteBuilder().text("MZ").fill(80).bytes(), 1800},
        {"Works sheet", lotus(0x04, 0x04, {0x05, 0x54, 0x02, 0x00, 0x00, 0x00}), 1407},
        {"VP-Planner", lotus(0x04, 0x04, {0xf3, 0x00, 0x02, 0x00, 0xff, 0x00}), 1408},
        {"1-2-3 1.0", lotus(0x04, 0x04, {0x06, 0x00}), 1401},
        {"1-2-3 2.0", lotus(0x06, 0x04, {}), 1402},
        {"RTF Japan", ByteBuilder().text("{\\RtF1\\jis").bytes(), 1091},
        {"RTF", ByteBuilder().text("{\\rtf1\\ansi").bytes(), 1028},
        {"Ami Pro", ByteBuilder().text("[ver]\r\n\t4\r\n").bytes(), 1057},
    };
    // The two stub cases and "archive elsewhere" hold the same archive mark; at 13000 it is not
    // looked for, so 1800 results. The mixed-case "RtF1" shows that letter case is ignored, and
    // the Japanese form must be tried before general RTF, whose opening it shares.
    for (const auto& [what, file, expected] : cases) EXPECT_EQ(identify(file), expected) << what;
    // Same content as the Ami Pro row, which gave 1057. The extension pwp turns it into 1061, so
    // that rule has to come before the one that looks at content alone.
    EXPECT_EQ(identify(ByteBuilder().text("[ver]\r\n\t4\r\n").bytes(), "letter.pwp"), 1061u);
}

TEST_F(Identification, WordAndTailTests) {
    // Places a little-endian version word at offset 8, behind the eight-letter signature.
    const auto justWrite = [](std::initializer_list<unsigned> at8) {
        ByteBuilder b;
        b.text("FFFFIIII");
        for (const unsigned v : at8) b.u8(v);
        return b.fill(8).bytes();
    };
    EXPECT_EQ(identify(justWrite({0x02, 0x00})), 1066u);
    // 8 is also above 6, so this exact match has to be tried before the general rule that yields
    // 1069.
    EXPECT_EQ(identify(justWrite({0x08, 0x00})), 1079u);
    EXPECT_EQ(identify(justWrite({0x07, 0x00})), 1069u);
    // The low byte alone is 3 and would fail the comparison; just the full 16-bit value, 259, lies
    // above 6.
    EXPECT_EQ(identify(justWrite({0x03, 0x01})), 1069u) << "the word 0x103 is above 6";
    // The limit itself is excluded. Which other id results is left open here.
    EXPECT_NE(identify(justWrite({0x06, 0x00})), 1069u);

    const Bytes tail = bytesOf({0x30, 0x02, 0xfe, 0xfc, 0xfe, 0x01, 0x00});
    EXPECT_EQ(identify(ByteBuilder().text("some text").raw(tail).bytes()), 1063u);
    // With the file exactly seven bytes long, the tail starts at offset 0, the shortest input that
    // can match.
    EXPECT_EQ(identify(tail), 1063u);
    EXPECT_EQ(identify(Bytes(tail.begin() + 1, tail.end())), 1999u) << "shorter than the tail";
}

TEST_F(Identification, NameListKeepsItsOrderAndEndsWithTheEmptyRecord) {
    const auto records = names();
    // 197 formats and the closing record.
    ASSERT_EQ(records.size(), 198u);
    EXPECT_EQ(records.front().id, 1218);
    EXPECT_STREQ(records.front().name, "Microsoft Access");
    const VistrelFormatName& end = records.back();
    EXPECT_EQ(end.id, 0);
    EXPECT_EQ(end.flag, 0);
    EXPECT_STREQ(end.name, "Empty");

    std::map<unsigned, int> flags;
    int wordForWindows1 = 0;
    for (const auto& record : records) {
        flags[record.id] = record.flag;
        const std::string_view name(record.name);
        // A name has to leave room for its terminator within the record, otherwise the string_view
        // above would have run past the field.
        EXPECT_LT(name.size(), sizeof record.name);
        // The rest of the field must be zero too, so no leftovers of a longer earlier name reach
        // the caller when one record is reused for the whole walk, as names() does.
        for (std::size_t i = name.size(); i < sizeof record.name; ++i) EXPECT_EQ(record.name[i], 0) << name;
        if (name == "Word for Windows 1.x") ++wordForWindows1;
    }
    EXPECT_EQ(wordForWindows1, 2);
    for (const unsigned unused : {1055u, 1070u, 1071u, 1072u, 4000u, 4001u}) EXPECT_EQ(flags[unused], 0) << unused;
    EXPECT_EQ(flags[1054], 1);
    // Asks with count because operator[] would insert the id with flag 0 and hide that it is
    // absent.
    EXPECT_EQ(flags.count(1037), 0u) << "1037 has no name";
}

// Damaged files: known openings followed by noise, cut at many lengths. Each is identified, and nothing reads
// outside its buffers (the sanitizer build watches) or runs on.
TEST_F(Identification, NoiseBehindKnownOpeningsEnds) {
    const Bytes openings[] = {
        bytesOf({0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1}),
        bytesOf({0x00, 0x00, 0x02, 0x00}),
        bytesOf({0x53, 0x04, 0x02, 0x01}),
        bytesOf({0x00, 0x20}),
        bytesOf({0x1b, 0x5b, 0x30}),
        bytesOf({0x00, 0x00, 0x01, 0x00}),
        bytesOf({0xc0}),
        bytesOf({0x03, 0x5f, 0x0c, 0x1f}),
        Bytes{},
    };
    // The fixed seed gives the same files on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Bytes& opening : openings) {
        // Nine openings at six lengths make 54 files. Size 0 leaves the bare opening, and with the
        // empty opening an empty file, which still has to get an id.
        for (const std::size_t size : {0u, 5u, 40u, 600u, 3000u, 9000u}) {
            Bytes file = opening;
            for (std::size_t i = 0; i < size; ++i) {
                // Mostly high bytes, which are codes for the text scans, and some zeros for the header tests.
                const unsigned r = random() % 8;
                // One byte in eight is 0; the others run from b0 to ff, since random() % 0x50 adds
                // at most 4f.
                file.push_back(static_cast<std::uint8_t>(r == 0 ? 0 : 0xb0 + random() % 0x50));
            }
            EXPECT_NE(identify(file), 0u);
        }
    }
}

// Every sample that the index gives an id gets it; every other sample is identified without harm.
TEST_F(Identification, SharedSamples) {
    VISTREL_REQUIRE_SAMPLES();
    const std::string root = samplesDirectory() + "/";
    // Rows the identification departs from on purpose: Excel 5 workbooks without a class id in their root entry
    // are Excel 5, not the presentations of the class-less rule.
    const std::map<std::string, std::string> departures = {
        {"sheet/excel-5/edr-Test_git_issue_231_NoCodePage.xls", "1424"},
        {"sheet/excel-5/poi-59074.xls", "1424"},
        {"sheet/excel-5/sheetjs-CRLFR9_5.XLS", "1424"},
    };
    // Gathers all mismatches so that one run lists every sample that went wrong instead of
    // stopping at the first.
    std::ostringstream wrong;
    int checked = 0;
    for (const SampleRow& row : sampleIndex()) {
        const unsigned id = identify(root + row.path);
        EXPECT_NE(id, 0u) << row.path;
        // A row without an id has by now been opened and identified; there is nothing to compare
        // it with.
        if (row.id == "-") continue;
        ++checked;
        const auto departure = departures.find(row.path);
        // A listed departure overrides the id in the index, so the index itself can stay
        // unchanged.
        const std::string expected = departure == departures.end() ? row.id : departure->second;
        if (std::to_string(id) != expected) wrong << "\n  " << row.path << ": " << id << ", expected " << expected;
    }
    // Keeps an empty index, or one with no ids at all, from counting as success.
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(wrong.str().empty()) << "samples identified wrongly:" << wrong.str();
}

}  // namespace
}  // namespace vistrel::test
