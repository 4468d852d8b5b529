// The Framework III filter, on a file built from the layout as this filter reads it: no file of the format was
// at hand.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/field_tables.h"
#include "tests/support/filter_check.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A file is assembled from numbered blocks that refer to each other by id: frames name their rows,
// and rows name their cells. The trace must show a text frame, a database and a spreadsheet as
// sections of their own. The same bytes then serve the checks for resuming and for damaged input.
// Offsets written inside a block count from its start, whereas the builders of block contents
// start after the first four bytes, so the two always differ by 4.
constexpr const char* kModule = "RF67FWK";

// A block of the chain: its length in 16-byte units, its id, then the bytes from offset 4, padded to 16.
Bytes block(unsigned id, const Bytes& rest) {
    ByteBuilder b;
    // The length isn't known until the block is padded, so it is written as 0 here and filled in
    // below.
    b.u16le(0).u16le(id).raw(rest);
    // Rounds up to a multiple of 16: 20 bytes become 35 / 16 * 16 = 32, which is stored as a
    // length of 2.
    b.padTo((b.size() + 15) / 16 * 16);
    Bytes bytes = b.bytes();
    bytes[0] = static_cast<BYTE>(bytes.size() / 16);
    bytes[1] = static_cast<BYTE>(bytes.size() / 16 >> 8);
    return bytes;
}

Bytes textFrame(unsigned id, unsigned nameId, const Bytes& text) {
    ByteBuilder b;
    // The 96 is where the text starts, counted from the start of the block: 92 bytes of content
    // plus the four before them. A name id of 0 goes with a frame that has no name block.
    b.u8(0).u8(0).u16le(static_cast<unsigned>(text.size())).u16le(96).u16le(0).padTo(26).u16le(nameId);
    b.padTo(79).u8(0).u8(2).u8(60).u8(1).u8(10).padTo(92).raw(text);  // indent 2, right column 60, left, tabs of 1"
    return block(id, b.bytes());
}

// The text starts at 8 + 4 = 12, the offset given in the block. The frame that owns the name
// refers to it by this id.
Bytes nameBlock(unsigned id, std::string_view name) {
    // Byte 5 of a data block is no frame type.
    return block(
        id,
        ByteBuilder().u8(0).u8(0xFF).u16le(static_cast<unsigned>(name.size())).u16le(12).fill(2).text(name).bytes());
}

// A database and a spreadsheet have the same frame type, 14, and differ in the byte at content
// offset 79. The ids of the rows follow that of the widths block.
Bytes tableFrame(unsigned id, bool database, unsigned widths, const std::vector<unsigned>& rows) {
    ByteBuilder b;
    b.u8(0).u8(14).u16le(static_cast<unsigned>(rows.size())).padTo(12).u8(10 << 1).padTo(79).u8(database ? 8 : 0);
    b.padTo(92).u16le(widths).padTo(94);
    for (const unsigned r : rows) b.u16le(r);
    return block(id, b.bytes());
}

// Lists cell ids in column order. An id may have no block of its own, and that cell is then empty.
Bytes rowBlock(unsigned id, const std::vector<unsigned>& cells) {
    ByteBuilder b;
    b.u8(0).u8(0xFF).u16le(static_cast<unsigned>(cells.size())).padTo(8);
    for (const unsigned c : cells) b.u16le(c);
    return block(id, b.bytes());
}

// As in the other blocks, the stored 20 is the text's offset: 16 bytes of content plus 4.
Bytes cellBlock(unsigned id, std::string_view text) {
    return block(id, ByteBuilder()
                         .u8(0)
                         .u8(7)
                         .u16le(static_cast<unsigned>(text.size()))
                         .u16le(20)
                         .padTo(13)
                         .u8(0)
                         .padTo(16)
                         .text(text)
                         .bytes());
}

// In the text a zero byte opens a code: 0 5 1 0 starts bold, 0 5 0 0 ends it, and 0 3 2 0 begins
// page 2. The blocks follow in an order where each frame comes before the rows and cells it names.
Bytes frameworkFile() {
    // Bold runs across a paragraph's end, where a position is taken.
    const Bytes text = ByteBuilder()
                           .text("Hello ")
                           .u8(0)
                           .u8(5)
                           .u8(1)
                           .u8(0)
                           .text("bold plain")
                           .u8(0)
                           .u8(1)
                           .u8(4)
                           .u8(50)
                           .u8(3)
                           .u8(255)
                           .u8(0)
                           .text("centred\ttab")
                           .u8(0)
                           .u8(5)
                           .u8(0)
                           .u8(0)
                           .u8(0)
                           .u8(3)
                           .u8(2)
                           .u8(0)
                           .text("end")
                           .bytes();
    ByteBuilder file;
    file.u16le(2).padTo(32);
    file.raw(textFrame(300, 301, text)).raw(nameBlock(301, "Memo"));
    // A frame of type 10 holds other frames, here the two tables 401 and 402, and shows nothing
    // itself.
    ByteBuilder container;
    container.u8(0).u8(10).u16le(2).padTo(85).u16le(401).u16le(402);
    file.raw(block(400, container.bytes()));
    file.raw(tableFrame(401, true, 410, {420, 421, 422}));
    file.raw(block(410, ByteBuilder().u8(0).u8(20).u16le(2).padTo(8).u8(8).u8(12).bytes()));
    // The first row of the database supplies the field names; only the rows after it become
    // records.
    file.raw(rowBlock(420, {430, 432})).raw(cellBlock(430, "Name")).raw(cellBlock(432, "City"));
    // Id 441 has no block, so City is empty in this record. The third cell goes beyond the two
    // named columns and adds a field with an empty name.
    file.raw(rowBlock(421, {440, 441, 444})).raw(cellBlock(440, "Ann")).raw(cellBlock(444, "Extra"));
    // The row has one cell, so the other two fields come out empty.
    file.raw(rowBlock(422, {450})).raw(cellBlock(450, "Bob"));
    file.raw(tableFrame(402, false, 460, {470}));
    file.raw(block(460, ByteBuilder().u8(0).u8(20).u16le(2).padTo(8).u8(9).u8(9).bytes()));
    file.raw(rowBlock(470, {480, 482})).raw(cellBlock(480, "A1")).raw(cellBlock(482, "B1"));
    file.raw(ByteBuilder().u16le(0).u16le(999).fill(12).bytes());  // a block of length 0 ends the walk
    // Stands behind the block of length 0 and must therefore not appear in the trace.
    file.raw(textFrame(500, 0, ByteBuilder().text("never reached").bytes()));
    return file.bytes();
}

TEST(FrameworkFilter, FramesOfEveryKindBecomeSections) {
    const std::string text = trace(kModule, frameworkFile(), {.sections = true});
    // Gives the position of a part in the whole trace, or npos if it is absent.
    const auto at = [&](const std::string& part) { return text.find(part); };
    ASSERT_NE(at("<section type=0>\n<name=Memo>"), std::string::npos) << text;
    EXPECT_NE(at("Hello <b>bold plain\n"), std::string::npos) << text;
    EXPECT_NE(at("plain\ncentredtab</b><page>"), std::string::npos)
        << "a tab in a centred paragraph shows nothing: " << text;
    EXPECT_NE(at("<page>---------- 2 ----------\nend<section end>"), std::string::npos)
        << "a text that ends without a carriage return ends at its end: " << text;
    EXPECT_NE(at("<section type=2>\n<field Name 12:0><field City 12:0><field  12:0>"
                 "Name:v=Ann|City:v=|:v=Extra|<record>\nName:v=Bob|City:v=|:v=|<record>\n<section end>"),
              std::string::npos)
        << "a row wider than the table widens it, in one section: " << text;
    const std::string sheet = "<section type=1>\n<column A><column B>A1|<c>B1|<c>\n";
    // Compares the tail of the trace, so nothing may follow the spreadsheet. The min keeps the
    // subtraction from wrapping when the trace is shorter than the expected text.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), sheet.size())), sheet) << "the file's end follows";
    EXPECT_EQ(at("never reached"), std::string::npos);
}

TEST(FrameworkFilter, ResumesInEveryKindOfSection) {
    const TempFile file(frameworkFile());
    // The checks return descriptions of what went wrong; reporting each as a separate failure
    // shows all of them in one run.
    for (const std::string& fault :
         checkFilter(kModule, file.path(), {.positions = 50, .truncations = 60, .corruptions = 30}))
        ADD_FAILURE() << fault;
    for (const std::string& fault : checkChunker(kModule, file.path())) ADD_FAILURE() << fault;
}

// The file the filter check reads: a text frame, a database and a spreadsheet frame.
TEST(FrameworkFilter, FixtureIsItsRecipe) {
    holdFixtureRecipe(kModule, "frames.fw3", frameworkFile());
}

}  // namespace
}  // namespace vistrel::test
