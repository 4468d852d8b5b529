// The 5.x filter, through its module, on files from small recipes.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/wordperfect/wordperfect_files.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr unsigned kPageFormat = 0xD0, kDefinition = 0xD2, kHeaderGroup = 0xD9, kTableGroup = 0xDC;

std::string wp5(const Wp5File& file, TraceOptions options = {}) {
    return trace("RF70WP5", file.build(), options);
}

TEST(Wp5Filter, CharactersReturnsAndExtendedCharacters) {
    const struct {
        Wp5File file;
        std::string expected;
    } cases[] = {
        {Wp5File().text("a").byte(0x0D).text("b").hardReturn().text("c"), "a b\nc"},
        {Wp5File().text("x").byte(0xA9).text("y").byte(0xA0), "x-y<nbsp>"},
        {Wp5File().fixed(0xC0, {27, 1}).fixed(0xC0, {11, 4}), "\xc3\xa1\xc2\xa3"},    // a acute, pound
        {Wp5File().fixed(0xC0, {100, 1}).fixed(0xC0, {5, 40}).text("z"), "<?><?>z"},  // no glyph, double-byte
        {Wp5File().function(0xD8, 0, {'8', ':', '9', 0}).function(0xD8, 0, {'1', '/', '7'}), "<time><date><time>"},
        {Wp5File().text("p").function(0xD8, 3), "p<pagenum>"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(wp5(file), expected);
}

TEST(Wp5Filter, FixedLengthFunctionsOfSoundFilesAreNotDamage) {
    Wp5File file;
    file.text("a").fixed(0xC1, Bytes(7)).text("b").fixed(0xC2, Bytes(9)).text("c");
    file.fixed(0xC5, Bytes(3)).fixed(0xC6, Bytes(4)).fixed(0xC7, Bytes(5)).text("d");
    EXPECT_EQ(wp5(file), "a\tbc\x64");
    Wp5File damaged;
    damaged.text("a").byte(0xC3).byte(12).byte(0xC4).text("b");
    EXPECT_EQ(wp5(damaged), "a<bailout>");
}

TEST(Wp5Filter, PageFormatTakesTheNewSettingNotTheOld) {
    TraceOptions paragraphs;
    paragraphs.paragraphs = true;
    Wp5File file;
    file.function(kPageFormat, 0x01, words({1200, 1200, 1800, 1500}) + Bytes{0, 0});  // old left, right, new
    file.function(kPageFormat, 0x06, {3, 2});                                         // was flush right, now centre
    file.function(kPageFormat, 0x02, words({256, 512})).text("x");
    const std::string t = wp5(file, paragraphs);
    EXPECT_NE(t.find("<indents=720,0,720>"), std::string::npos) << t;  // 1.5 inch: half an inch past the page's
    EXPECT_NE(t.find("<align=centre>"), std::string::npos) << t;
    EXPECT_NE(t.find("<spacing=2,480,"), std::string::npos) << t;  // double spacing of 240 twips
}

// The line sent is the line height times the 8.8 spacing factor; the widest fields multiply past 32 bits.
TEST(Wp5Filter, LineHeightTimesTheWidestSpacingComesOutWhole) {
    Wp5File file;
    file.function(kPageFormat, 0x00, words({0, 54612})).function(kPageFormat, 0x02, words({256, 0xFFFF})).text("x");
    const std::string t = wp5(file, {.paragraphs = true});
    EXPECT_NE(t.find("<spacing=3,16776448,"), std::string::npos) << t;  // 65534 twips, 255 lines and more
}

TEST(Wp5Filter, AnIndexChainThatLoopsEndsAndTheTextIsRead) {
    Wp5File file;
    for (int i = 0; i < 5; ++i) file.packet(0x50 + i, Bytes(4));
    file.loopIndex();
    file.text("read");
    EXPECT_EQ(wp5(file), "read");
}

TEST(Wp5Filter, InitialCodesComeBeforeTheDocument) {
    Wp5File file;
    ByteBuilder initial;
    initial.u8(0xC3).u8(12).u8(0xC3);
    file.packet(3, initial.bytes());
    file.text("bold").hardReturn().text("still");
    EXPECT_EQ(wp5(file), "<b>bold\nstill");
    const TempFile temp(file.build());
    EXPECT_TRUE(checkResume("RF70WP5", temp.path()).empty());
}

TEST(Wp5Filter, AHeaderIsASubdocumentThatLeavesTheFormattingAsItWas) {
    Wp5File file;
    ByteBuilder header;
    header.fill(7).u8(0xC3).u8(8).u8(0xC3).text("in header").u8(0x0A).fill(4);
    file.attribute(12, true).text("a").function(kHeaderGroup, 0x02, header.bytes()).text("b");
    EXPECT_EQ(wp5(file), "<b>a<b>b");
    const TempFile temp(file.build());
    EXPECT_TRUE(checkResume("RF70WP5", temp.path()).empty());
}

// Two rows of two columns; the second row's first cell spans both.
Wp5File spanningTable() {
    ByteBuilder layout;
    layout.u8(0).u8(10).u16le(2).u16le(0).u16le(1200).u16le(84).u16le(84).fill(12);
    layout.u16le(1200).u16le(1200).u16le(0).u16le(0).u8(0).u8(2);
    Wp5File file;
    file.function(kDefinition, 0x0B, layout.bytes() + layout.bytes());
    file.function(kTableGroup, 0x01, Bytes(8)).function(kTableGroup, 0x00, {0, 0, 1, 1}).text("a");
    file.function(kTableGroup, 0x00, {0, 1, 1, 1}).text("b");
    file.function(kTableGroup, 0x01, Bytes(8)).function(kTableGroup, 0x00, {0, 0, 2, 1}).text("wide");
    file.function(kTableGroup, 0x02).text("after");
    return file;
}

TEST(Wp5Filter, ATableRowSpanningTwoColumnsJoinsOnlyAcross) {
    TraceOptions tables;
    tables.tables = true;
    const std::string t = wp5(spanningTable(), tables);
    EXPECT_NE(t.find("<table>a<cell>b<cell>"), std::string::npos) << t;
    EXPECT_NE(t.find("wide<cell><cell><row left=0 height=240/1 gap=100 align=1 cells=2><cellinfo width=1440 "
                     "merge=2><cellinfo width=1440 merge=1><row>\n</table>"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("</table>\nafter"), std::string::npos) << t;
    const TempFile temp(spanningTable().build());
    EXPECT_TRUE(checkResume("RF70WP5", temp.path()).empty());
}

TEST(Wp5Filter, APasswordIsARefusal) {
    EXPECT_EQ(trace("RF70WP5", Wp5File().text("secret").build(0x77)), "<refused -4>");
}

}  // namespace
}  // namespace vistrel::test
