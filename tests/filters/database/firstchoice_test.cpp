// The First Choice database filter, on files built from the layout as this filter reads it: no file of the
// format was at hand.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// Files are put together from 128-byte blocks, and the trace of the filter is compared with the
// expected labels and values. Two layouts are covered: one marks its blocks by kind, the other
// links its records into a chain by block number. Single bytes of a good file are then changed to
// provoke the refusals.
constexpr const char* kModule = "RF70FCD";

// The record count lies at offset 6 and the signature starts at offset 9, right after the 0x0C;
// the tests below change those bytes by number.
Bytes header(unsigned form, unsigned second, unsigned records, bool three, unsigned fields) {
    return ByteBuilder()
        .u16le(form)
        .u16le(second)
        .u16le(0)
        .u16le(records)
        .u8(0x0C)
        .text("GERBILDB")
        .u8(three ? '3' : '2')
        .padTo(22)
        .u16le(fields)
        .padTo(32)
        .u16le(0xFFFF)
        .padTo(128)
        .bytes();
}

// A label run: a byte, the count, the label's characters marked as such, then plain text that is no label.
Bytes labelRun(std::string_view label, std::string_view plain) {
    ByteBuilder chars;
    // A label character takes two bytes, itself with the high bit set and then 0x10, so N (0x4E)
    // is stored as 0xCE 0x10.
    for (const char c : label) chars.u8(static_cast<unsigned>(c) | 0x80).u8(0x10);
    chars.text(plain);
    // The count is in bytes, not characters: "Name:" with " xx" gives 10 + 3 = 13.
    return ByteBuilder().u8(0).u8(static_cast<unsigned>(chars.size())).raw(chars.bytes()).bytes();
}

// The length is stored high byte first, unlike the header's numbers. An empty text is a run of two
// zero bytes.
Bytes valueRun(std::string_view text) {
    return ByteBuilder().u16be(static_cast<unsigned>(text.size())).text(text).bytes();
}

Bytes block(const Bytes& head, const Bytes& data) {
    return ByteBuilder().raw(head).raw(data).padTo(128).bytes();
}

Bytes layoutThree() {
    ByteBuilder file;
    // Blocks are numbered from 0, so the 8 in the header is the label block at byte 1024. The
    // records follow in blocks 9 and 10.
    file.raw(header(8, 10, 2, true, 2)).padTo(8 * 128);
    file.raw(block(ByteBuilder().u8(0x82).u8(0).u16le(1).fill(4).bytes(),
                   ByteBuilder().raw(labelRun("Name:", " xx")).raw(labelRun("City", "")).bytes()));
    file.raw(block(ByteBuilder().u8(0x81).u8(0).u16le(1).bytes(),
                   ByteBuilder().raw(valueRun("  Ann")).raw(valueRun("line one-\rtwo\rthree  ")).bytes()));
    file.raw(block(ByteBuilder().u8(0x81).u8(0).u16le(1).bytes(),
                   ByteBuilder().raw(valueRun("Bob")).raw(valueRun("")).bytes()));
    return file.bytes();
}

TEST(FirstChoiceDbFilter, LabelsAndValuesOfLayoutThree) {
    // The label loses its colon and the plain text behind it. In values, outer blanks go, a
    // carriage return after a hyphen vanishes and another one becomes a blank.
    EXPECT_EQ(trace(kModule, layoutThree(), {.sections = true}),
              "<section type=2>\n<field Name 12:0><field City 12:0>"
              "Name:v=Ann|City:v=line one-two three|<record>\nName:v=Bob|City:v=|<record>\n");
    const TempFile file(layoutThree());
    for (const std::string& fault :
         checkFilter(kModule, file.path(), {.positions = 10, .truncations = 40, .corruptions = 24}))
        ADD_FAILURE() << fault;
    EXPECT_TRUE(checkChunker(kModule, file.path()).empty());
    Bytes empty = layoutThree();
    // Clears the low byte of the record count 2. A database without records has a refusal code of
    // its own, distinct from that of a foreign file.
    empty[6] = 0;
    EXPECT_EQ(trace(kModule, empty), "<refused -3>");
    Bytes foreign = layoutThree();
    foreign[9] = 'X';
    EXPECT_EQ(trace(kModule, foreign), "<refused -2>");
}

// Labels are in block 1 and records in blocks 2 and 3. The second number of a record block's head
// names the next record's block, and 0xFFFF ends the chain.
Bytes olderLayout(unsigned records, unsigned lastNext) {
    ByteBuilder file;
    file.raw(header(1, 2, records, false, 0));
    file.raw(block(ByteBuilder().u16le(0xFFFF).fill(6).bytes(), ByteBuilder().raw(labelRun("Name", "")).bytes()));
    file.raw(block(ByteBuilder().u16le(0xFFFF).u16le(3).bytes(), valueRun("first")));
    file.raw(block(ByteBuilder().u16le(0xFFFF).u16le(lastNext).bytes(), valueRun("second")));
    return file.bytes();
}

TEST(FirstChoiceDbFilter, OlderLayoutEndsWithItsChain) {
    EXPECT_EQ(trace(kModule, olderLayout(5, 0xFFFF)), "Name:v=first|<record>\nName:v=second|<record>\n")
        << "a count beyond the chain of records";
    // The second record points to block 2, the first record; following it would never end.
    EXPECT_EQ(trace(kModule, olderLayout(5, 2)), "<refused -2>") << "a chain of records that turns back";
}

// The file the filter check reads: labels and values of the third layout.
TEST(FirstChoiceDbFilter, FixtureIsItsRecipe) {
    holdFixtureRecipe(kModule, "contacts.fol", layoutThree());
}

}  // namespace
}  // namespace vistrel::test
