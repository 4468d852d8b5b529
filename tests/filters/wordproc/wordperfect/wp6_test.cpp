// The 6.0 filter, through its module, on files from small recipes.
#include <gtest/gtest.h>

#include "tests/filters/wordproc/wordperfect/wordperfect_files.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr unsigned kEndOfLine = 0xD0, kColumnGroup = 0xD2, kParagraphGroup = 0xD3, kCharacterGroup = 0xD4;

std::string wp6(const Wp6File& file, TraceOptions options = {}) {
    return trace("RF70WP6", file.build(), options);
}

TEST(Wp6Filter, CharactersAndExtendedCharacters) {
    const struct {
        Wp6File file;
        std::string expected;
    } cases[] = {
        {Wp6File().text("a").byte(0x80).text("b").byte(0x20), "a b\xc3\x9f"},  // soft space, default set
        {Wp6File().extended(28, 1).extended(34, 1), "\xc3\x82\xc3\x85"},       // A circumflex, A ring
        {Wp6File().extended(27, 4).text("x").extended(28, 4), "\xe2\x80\x98x\xe2\x80\x99"},
        {Wp6File().text("a").byte(0x84).text("b").byte(0x81), "a<nbhy>b<nbsp>"},
        {Wp6File().extended(3, 20).text("z"), "z"},  // a set that cannot be drawn
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(wp6(file), expected);
}

// The line sent is the line height times the 8.8 spacing factor; the widest fields multiply past 32 bits.
TEST(Wp6Filter, LineHeightTimesTheWidestSpacingComesOutWhole) {
    Wp6File file;
    file.function(kParagraphGroup, 0x00, words({54612})).function(kParagraphGroup, 0x01, {0, 0xFF, 0xFF}).text("x");
    const std::string t = wp6(file, {.paragraphs = true});
    EXPECT_NE(t.find("<spacing=3,16776448,"), std::string::npos) << t;  // 65534 twips, 255 lines and more
}

TEST(Wp6Filter, TextOfAnUndoneEditIsSkipped) {
    Wp6File file;
    file.text("kept").byte(0x80).byte(0xF1).byte(0).byte(1).byte(2).byte(0xF1).text("gone");
    file.byte(0xF1).byte(0).byte(1).byte(2).byte(0xF1).text("nested").byte(0xF1).byte(1).byte(1).byte(2).byte(0xF1);
    file.byte(0xF1).byte(1).byte(1).byte(2).byte(0xF1).text("back");
    EXPECT_EQ(wp6(file), "kept back");
}

TEST(Wp6Filter, AttributesChangeOnlyWhenTheirBitDoes) {
    Wp6File file;
    file.attribute(12, true).attribute(12, true).text("b").attribute(12, false).attribute(12, false).text("n");
    EXPECT_EQ(wp6(file), "<b>b</b>n");
    // Extra large keeps its ratio until it goes off; small off meanwhile changes nothing.
    TraceOptions fonts;
    fonts.fonts = true;
    Wp6File sizes;
    sizes.attribute(0, true).attribute(3, true).text("x").attribute(3, false).text("y").attribute(0, false).text("z");
    const std::string t = wp6(sizes, fonts);
    EXPECT_NE(t.find("<size=48>x<size=48>y<size=24>z"), std::string::npos) << t;
}

TEST(Wp6Filter, HiddenTextStaysHiddenInAChunkThatStartsInsideIt) {
    Wp6File file;
    file.text("a").function(kCharacterGroup, 0x42).text("h").hardReturn().text("i");
    file.function(kCharacterGroup, 0x43).text("v");
    EXPECT_EQ(wp6(file), "a<hidden h>\n<hidden i>v");
    const TempFile temp(file.build());
    EXPECT_TRUE(checkResume("RF70WP6", temp.path()).empty());
}

TEST(Wp6Filter, LeftMarginsBeyondTheFirstBecomeIndents) {
    TraceOptions paragraphs;
    paragraphs.paragraphs = true;
    Wp6File file;
    for (const unsigned margin : {1200u, 1800u, 1500u}) {
        file.function(kColumnGroup, 0x00, words({margin}));
    }
    file.text("x");
    const std::string t = wp6(file, paragraphs);
    // 1440, 2160 and 1800 twips: the page keeps its inch and the indents take 720, then 360.
    EXPECT_NE(t.find("<indents=720,0,720>"), std::string::npos) << t;
    EXPECT_NE(t.rfind("<indents=360,0,360>"), std::string::npos) << t;
    EXPECT_EQ(t.find("<margins=2160"), std::string::npos) << t;
}

TEST(Wp6Filter, APageBreakPendingAtAStopIsDoneOnceByTheNextStep) {
    Wp6File file;
    file.text("one").byte(0xC7).text("two").hardReturn().text("three");
    EXPECT_EQ(wp6(file), "one\n<page>two\nthree");
    const TempFile temp(file.build());
    EXPECT_TRUE(checkResume("RF70WP6", temp.path()).empty());
}

// A table of three columns whose first cell of the second row spans two.
Wp6File spanningTable() {
    Wp6File file;
    file.function(kCharacterGroup, 0x2A, Bytes(12));
    for (int i = 0; i < 3; ++i)
        file.function(kCharacterGroup, 0x2C, Bytes{0} + words({1200, 100, 100, 0, 0}) + Bytes{0});
    file.function(kCharacterGroup, 0x2B);
    file.function(kEndOfLine, 0x0B).text("a").byte(0xC6).text("b").byte(0xC6).text("c");
    const Bytes span = words({0}) + Bytes{0x85, 2, 1, 0x85};  // no skipped bytes, then a span of two
    file.function(kEndOfLine, 0x0B, span).text("wide").byte(0xC6).text("d");
    file.function(kEndOfLine, 0x11).text("after");
    return file;
}

TEST(Wp6Filter, ACellSpanningTwoColumnsEndsBothAndJoinsOnlyAcross) {
    TraceOptions tables;
    tables.tables = true;
    const std::string t = wp6(spanningTable(), tables);
    EXPECT_NE(t.find("wide<cell><cell>d<cell>"), std::string::npos) << t;
    // The spanning cell joins the next; that one is joined to it; neither is joined to the row below.
    EXPECT_NE(t.find("cells=3><cellinfo width=1440 merge=2><cellinfo width=1440 merge=1><cellinfo width=1440 "
                     "merge=0><row>\n</table>after"),
              std::string::npos)
        << t;
    const TempFile temp(spanningTable().build());
    EXPECT_TRUE(checkResume("RF70WP6", temp.path()).empty());
}

TEST(Wp6Filter, DamageIsABailOutAndAPasswordARefusal) {
    Wp6File wrongClose;
    wrongClose.text("a").byte(0xF2).byte(12).byte(0xF3).text("b");
    EXPECT_EQ(wp6(wrongClose), "a<bailout>");
    Wp6File shortFunction;
    shortFunction.text("a").byte(kParagraphGroup).byte(5).byte(4).byte(0).byte(0).byte(kParagraphGroup);
    EXPECT_EQ(wp6(shortFunction), "a<bailout>");
    Wp6File cut;
    cut.text("ab").byte(kParagraphGroup).byte(5).byte(40).byte(0);
    EXPECT_EQ(wp6(cut), "ab");
    EXPECT_EQ(trace("RF70WP6", Wp6File().text("secret").build(0x1234)), "<refused -4>");
}

TEST(Wp6Filter, FontsComeFromTheListAndDescriptorsWithoutStyleWords) {
    // A descriptor: 15 bytes, weight, style, 5 bytes, the name's length and its characters as WORDs.
    const auto descriptor = [](std::string_view name, unsigned weight) {
        ByteBuilder b;
        b.fill(15).u8(weight).u8(0).fill(5).u16le(static_cast<unsigned>(name.size()));
        for (const char c : name) b.u16le(static_cast<unsigned char>(c));
        return b.bytes();
    };
    Wp6File file;
    const Bytes first = descriptor("Times New Roman Bold Italic", 0), second = descriptor("Courier 10cpi", 0);
    file.packet(0x20, first + second);
    ByteBuilder list;
    list.fill(22).u16le(0).fill(99).fill(22).u16le(static_cast<unsigned>(first.size())).fill(99);
    list.fill(22).u16le(0xFFF0).fill(99);  // outside the pool: the list ends before it
    file.packet(0x22, list.bytes());
    const unsigned bold = file.packet(0x55, descriptor("Britannic Bold", 200));
    file.function(kCharacterGroup, 0x1A, words({0, 0, 0, 300}), {bold}).text("x");
    TraceOptions fonts;
    fonts.fonts = true;
    const std::string t = wp6(file, fonts);
    EXPECT_NE(t.find("<fontdef 0 1 Times New Roman><fontdef 1 1 Courier><fontdef 2 1 Britannic Bold>"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("<b>x"), std::string::npos) << t;  // the font is bold by its weight
}

}  // namespace
}  // namespace vistrel::test
