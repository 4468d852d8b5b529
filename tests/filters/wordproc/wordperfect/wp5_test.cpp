// The 5.x filter, through its module, on files from small recipes.
#include <gtest/gtest.h>

#include <algorithm>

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

// A figure box's data: its new number, its size in WordPerfect units, the content byte, a file name, the number
// of the picture in the graphics index and the line codes of its sides.
Bytes box(unsigned number, unsigned content, const std::string& file, unsigned picture, unsigned width = 1200,
          unsigned height = 2400) {
    ByteBuilder b;
    b.u16le(0).u16le(number).u8(0).u8(0).u16le(width).u16le(height).u16le(0).u16le(0).u8(content).text(file);
    b.padTo(28).u16le(picture).u8(1).u8(1).u8(2).u8(0);
    return b.bytes();
}

// Two pictures stored in the document, "AAAAA" and "BBBBBBB", listed by the graphics index; a third named
// "FIGURE 3" in the graphics names.
Wp5File withPictures(const Bytes& boxData, unsigned code = 0) {
    Wp5File file;
    ByteBuilder index;
    index.u16le(2).u32le(5).u32le(7).text("AAAAA").text("BBBBBBB");
    file.packet(8, index.bytes(), 2);
    ByteBuilder names;
    names.u16le(0).u16le(4).u16le(1).u16le(8).text("FIGURE 3").u32le(3).text("CCC");
    file.packet(21, names.bytes());
    file.text("see").function(0xDA, code, boxData).text("here");
    return file;
}

std::size_t offsetOf(const Bytes& file, const std::string& part) {
    return static_cast<std::size_t>(std::search(file.begin(), file.end(), part.begin(), part.end()) - file.begin());
}

TEST(Wp5Filter, GraphicsBoxesNameTheirPictures) {
    const TraceOptions objects{.objectData = true};
    const Bytes sample = withPictures({}).build();
    const std::string a = std::to_string(offsetOf(sample, "AAAAA")), b = std::to_string(offsetOf(sample, "BBBBBBB")),
                      c = std::to_string(offsetOf(sample, "CCC"));
    const std::string frame = " crop=0,0,0,0 kind=1 ";
    const struct {
        Bytes box;
        unsigned code;
        std::string expected;
    } cases[] = {
        {box(1, 2, "PICTURE.PCX", 0), 0,
         "<graphic format=0 1440x2880" + frame + "data=0+0 object=0+0 file=PICTURE.PCX>"},
        {box(1, 1, "", 1), 0, "<graphic format=5001 1440x2880" + frame + "data=" + b + "+7 object=0+0>"},
        {box(9, 1, "", 0, 0, 0), 3, "<graphic format=5001 1440x1440" + frame + "data=" + a + "+5 object=0+0>"},
        {box(3, 1, "", 0xFFFF), 0, "<graphic format=5001 1440x2880" + frame + "data=" + c + "+3 object=0+0>"},
        {box(4, 1, "", 0xFFFF), 0, ""},  // no picture numbered 4
        {box(1, 1, "", 2), 0, ""},       // the index lists two
        {box(1, 2, "", 0), 0, ""},       // a file without a name
    };
    for (const auto& [data, code, expected] : cases) {
        const Wp5File file = withPictures(data, code);
        EXPECT_EQ(wp5(file, objects), "see" + expected + "here") << expected;
    }
    const TempFile temp(withPictures(box(1, 1, "", 1)).build());
    EXPECT_TRUE(checkResume("RF70WP5", temp.path()).empty());
}

// A graphics index whose lengths run past the end names what it says, for the viewer to refuse; one whose
// count runs past the end keeps the lengths it has.
TEST(Wp5Filter, AGraphicsIndexPastTheEndOfTheFileEndsCleanly) {
    Wp5File file;
    ByteBuilder index;
    index.u16le(3).u32le(4).u32le(0x7FFFFFF0).u32le(9);
    file.packet(8, index.bytes(), 2);
    file.function(0xDA, 0, box(1, 1, "", 1)).function(0xDA, 0, box(1, 1, "", 2)).text("x");
    const std::string t = wp5(file, {.objectData = true});
    EXPECT_NE(t.find("+2147483632 object=0+0>"), std::string::npos) << t;
    EXPECT_EQ(t.find("+9 "), std::string::npos) << t;  // its place lies beyond the file
    Wp5File cut;
    ByteBuilder many;
    many.u16le(0xFFFF).u32le(1);
    cut.packet(8, many.bytes(), 2);
    cut.function(0xDA, 0, box(1, 1, "", 0)).text("y");
    EXPECT_NE(wp5(cut, {.objectData = true}).find("<graphic format=5001"), std::string::npos);
}

TEST(Wp5Filter, APasswordIsARefusal) {
    EXPECT_EQ(trace("RF70WP5", Wp5File().text("secret").build(0x77)), "<refused -4>");
}

}  // namespace
}  // namespace vistrel::test
