// The Reflex filter, on files built from the layout as this filter reads it: no file of the format was at hand.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Assembles files from blocks that carry identifiers: the file header names the field block and
// the first data block, and data blocks name the next one. block() gives the common frame, and
// fieldBlock(), dataBlock() and record() fill it, so offsets inside `rest` are 4 less than offsets
// in the block. The tests trace the finished file or look at the pieces in which its texts arrive.
constexpr const char* kModule = "RF70RFX";

struct FieldEntry {
    std::string name;
    unsigned type, format, options, width, alignment;
};

Bytes real(double v) {
    // The double is copied in the byte order of the machine that runs the test.
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// A block of 2^n KB: the size byte, its identifier, then the bytes from offset 4.
Bytes block(unsigned n, unsigned id, const Bytes& rest) {
    ByteBuilder b;
    b.u8(0).u8(n).u16le(id).raw(rest).padTo(1024u << n);
    return b.bytes();
}

// The same, its bytes laid into 1 KB units, each after the first led by 6 bytes of its own.
Bytes unitBlock(unsigned n, unsigned id, const Bytes& rest) {
    ByteBuilder b;
    b.u8(0).u8(n).u16le(id);
    for (const BYTE v : rest) {
        // The first unit takes 1020 bytes of `rest` after the block's head, the later ones 1018
        // after their 6 bytes.
        if (b.size() % 1024 == 0) b.fill(6);
        b.u8(v);
    }
    b.padTo(1024u << n);
    return b.bytes();
}

Bytes fieldBlock(unsigned id, const std::vector<FieldEntry>& fields) {
    ByteBuilder b;
    b.padTo(9).u16le(static_cast<unsigned>(fields.size())).padTo(15);  // the count lands at 13
    for (const FieldEntry& f : fields) {
        const unsigned k = static_cast<unsigned>(f.name.size());
        // The entry's length counts the whole entry, its own two bytes included: 16 fixed bytes
        // and the name, so 20 for NAME.
        b.u16le(k + 16)
            .u8(0)
            .u16le(k)
            .text(f.name)
            .fill(2)
            .u8(f.type)
            .fill(4)
            .u8(f.format)
            .u8(f.options)
            .u8(f.width)
            .u8(f.alignment);
    }
    return block(0, id, b.bytes());
}

// A data block of 1 KB: its records from the end, the texts at their offsets.
Bytes dataBlock(unsigned id, unsigned next, const std::vector<Bytes>& records, const Bytes& texts = {},
                unsigned n = 0) {
    // In the finished block the count stands at 4, the next block's identifier at 14 and the texts
    // from 16.
    Bytes b =
        block(n, id, ByteBuilder().u16le(static_cast<unsigned>(records.size())).fill(8).u16le(next).raw(texts).bytes());
    // The first record ends the block and later ones lie before it: with 36 bytes each they start
    // at 988 and 952. They are copied over the padding, so texts and records together must fit.
    std::size_t at = b.size();
    for (const Bytes& r : records) {
        at -= r.size();
        std::copy(r.begin(), r.end(), b.begin() + static_cast<long>(at));
    }
    return b;
}

const std::vector<FieldEntry> kFields = {{"NAME", 1, 0, 0, 12, 0},
                                         {"AMOUNT", 2, 35, 2, 10, 3},
                                         {"DAY", 3, '1', 7, 8, 3},
                                         {"N", 18, 0, 0, 6, 3},
                                         {"NOTE", 33, 0, 0, 20, 0}};

Bytes record(unsigned text, const Bytes& amount, unsigned day, unsigned n, const Bytes& note) {
    ByteBuilder b;
    // The text's offset stands at 8, the amount at 10, the day at 18, the number at 20 and the
    // note's 14 bytes at 22, which makes 36.
    b.fill(8).u16le(text).raw(amount).u16le(day).u16le(n).raw(note).padTo(36);
    return b.bytes();
}

Bytes reflexFile(bool widths) {
    ByteBuilder file;
    // Block 3 is in the file either way; `widths` decides whether the header names it or holds
    // 0xFFFF.
    file.padTo(14).u16le(10).padTo(26).u16le(2).padTo(30).u16le(widths ? 3 : 0xFFFF).padTo(2048);
    file.raw(fieldBlock(2, kFields));
    file.raw(block(0, 3, ByteBuilder().padTo(12).u16le(0x302).u16le(10).u8(0).fill(3).u8(30).u8(0).u16le(0).bytes()));
    // With the 16 bytes before the texts, Alice's length byte lands at 100 and Bob's at 106, the
    // offsets given to record() below.
    const Bytes texts = ByteBuilder().padTo(100 - 16).u8(5).text("Alice").u8(3).text("Bob").bytes();
    const Bytes inPlace = ByteBuilder().u16le(1).u8(0).cstr("short note").padTo(14).bytes();
    const Bytes far = ByteBuilder().u16le(130).padTo(14).bytes();
    // Read as a little-endian double these bytes are a NaN, which the filter shows as an empty
    // amount, as it does day 0 and the number 0x8000.
    const Bytes empty = ByteBuilder().u8(0xFF).u8(0xFF).padTo(6).u8(0xF0).u8(0x7F).bytes();
    file.raw(dataBlock(10, 11, {record(100, real(12.5), 1, 7, inPlace), record(106, empty, 0, 0x8000, far)}, texts));
    file.raw(dataBlock(11, 12, {}));  // no records, and a next block that no block carries
    // 130 * 512 = 66560 lies beyond 64 KB, and `far` holds the 130 that leads there.
    file.padTo(130 * 512);
    const std::string long_text(200, 'x');
    file.raw(block(0, 130, ByteBuilder().fill(2).u16le(200).text(long_text).bytes()));
    return file.bytes();
}

TEST(ReflexFilter, FieldsBlocksAndRecords) {
    EXPECT_EQ(trace(kModule, reflexFile(false), {.sections = true}),
              "<section type=2>\n<field NAME 12:0><field AMOUNT 4:0><field DAY 0:1672><field N 0:0><field NOTE 12:0>"
              "NAME:v=Alice|AMOUNT:d=12.5|DAY:i=1|N:i=7|NOTE:v=short note|<record>\n"
              "NAME:v=Bob|AMOUNT|DAY|N|NOTE:v=" +
                  std::string(200, 'x') + "|<record>\n")
        << "a long text in a block beyond 64 KB; a chain to a block no block carries ends";
    const TempFile file(reflexFile(true));
    FilterRun run(kModule, file.path());
    TraceSink sink;
    run.start(sink);
    EXPECT_TRUE(run.readAll());
    // Alice, the short note and Bob, then the 200 characters of the long text as 128 + 72.
    EXPECT_EQ(sink.textPieces(), (std::vector<WORD>{5, 10, 3, 128, 72}));
    EXPECT_TRUE(checkFilter(kModule, file.path(), {.positions = 20, .truncations = 20, .corruptions = 12}).empty());
    EXPECT_TRUE(checkChunker(kModule, file.path()).empty());
}

TEST(ReflexFilter, RefusesWithoutAFieldBlock) {
    ByteBuilder file;
    // The header asks for field block 2, but the only block carries the identifier 5.
    file.padTo(26).u16le(2).padTo(2048).raw(block(0, 5, {}));
    EXPECT_EQ(trace(kModule, file.bytes()), "<refused -2>");
}

TEST(ReflexFilter, RecordsLongerThanAKilobyte) {
    std::vector<FieldEntry> numbers;
    for (int k = 0; k < 150; ++k) numbers.push_back({"F" + std::to_string(k), 2, 0, 0, 8, 3});
    ByteBuilder fields;
    // The 150 entries and what precedes them take 2905 bytes, so the field block must run over
    // several 1 KB units.
    fields.padTo(9).u16le(150).padTo(15);
    for (const FieldEntry& f : numbers) {
        const unsigned k = static_cast<unsigned>(f.name.size());
        fields.u16le(k + 16).u8(0).u16le(k).text(f.name).fill(2).u8(2).fill(6).u8(8).u8(3);
    }
    ByteBuilder record;
    record.fill(8);
    // 8 + 150 * 8 = 1208 bytes: F149 starts at 1200, past the first kilobyte, and the data block
    // needs 2 KB.
    for (int k = 0; k < 150; ++k) record.raw(real(k));
    ByteBuilder file;
    file.padTo(14).u16le(10).padTo(26).u16le(2).padTo(30).u16le(0xFFFF).padTo(2048);
    file.raw(unitBlock(2, 2, fields.bytes())).raw(dataBlock(10, 0, {record.bytes()}, {}, 1));
    const std::string text = trace(kModule, file.bytes());
    EXPECT_NE(text.find("F149:d=149|<record>"), std::string::npos) << text.substr(0, 300);
}

// The file the filter check reads: texts in place and far away, an empty value and a chain that ends early.
TEST(ReflexFilter, FixtureIsItsRecipe) {
    holdFixtureRecipe(kModule, "accounts.rxd", reflexFile(true));
}

}  // namespace
}  // namespace vistrel::test
