// The TotalWord filter, through its module, on documents made from their lines and layout block.
#include <gtest/gtest.h>

#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

constexpr TraceOptions kParagraphs{.paragraphs = true};
const std::string kEnd = "\x14\r\n";

// The layout block: layout 1 with the ruler marks \ # / + . at columns 0B 05 41 14 1E, justified, lines of 240
// and font 2; layout 2 with margins and right and centred stops, double spacing and no justification.
const std::string kLayouts =
    "..LYT ++\r\n+++LIFETREE\r\n"
    "LYT 001;MR\\0B;#05;/41;+14;.1E;\rFJt;BL12;TS2;\r"
    "LYT 002;MR\\0F;/3C;<28;!32;\rFJf;RP1;\r";

std::string tw(const std::string& file, TraceOptions options = {}) {
    return trace("RF70TW", file, options);
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Case {
    std::string file;
    std::string expected;
};

TEST(TotalWordFilter, TextAndAttributes) {
    const Case cases[] = {
        {"one\r\ntwo" + kEnd + "three", "one two\nthree"},  // a line feed joins lines
        {"\nx", "\nx"},                                     // at a paragraph's start it ends an empty one
        {"\x12"
         "b\x12 \x1fu\x1f \x1cs\x1c \x1dh\x1d",
         "<b>b</b> <u>u</u> <s>s</s> <shadow>h</shadow>"},
        {"x\x18"
         "2\x18 H\x19"
         "2\x19"
         "O",
         "x<sup>2</sup> H<sub>2</sub>O"},
        {"\x12"
         "bold" +
             kEnd + "plain",
         "<b>bold</b>\nplain"},  // a paragraph end turns attributes off
        {"a\tb\x16"
         "c" +
             std::string(1, '\0') + "d",
         "a\tb<shy>c<nbsp>d"},
        {"kept\r\n..LYT text after the end", "kept "},
        {"kept\r\n..LYT ++", "kept "},
        {"   x" + kEnd, "  x\n"},  // a line's first blank stands at the margin and is dropped
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(tw(file), expected) << file;
}

TEST(TotalWordFilter, DotCommands) {
    const Case cases[] = {
        // the rest of the line up to its carriage return is hidden; it counts as text, so the lines join
        {"..PAGE more\r\nx",
         "<hidden .><hidden .><hidden P><hidden A><hidden G><hidden E><page><hidden  ><hidden "
         "m><hidden o><hidden r><hidden e> x"},
        // a third dot hides itself and eight more bytes
        {"... remark\r\n",
         "<hidden .><hidden .><hidden .><hidden  ><hidden r><hidden e><hidden m><hidden a><hidden "
         "r><hidden k><hidden \r>\n"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(tw(file), expected) << file;
}

// A header line centres its own paragraph; the next one has the alignment in force again.
TEST(TotalWordFilter, HeaderLineAlignsOnlyItsParagraph) {
    const std::string text = tw("..HEAD1EC title" + kEnd + "body", kParagraphs);
    EXPECT_TRUE(holds(text, "<align=centre> title\n<align=left>body")) << text;
}

TEST(TotalWordFilter, LayoutRulerItemsAndSwitches) {
    const std::string text = tw("first" + kEnd + "..LAYOUT002\r\nsecond" + kEnd + kLayouts, kParagraphs);
    // Layout 1 at the start: left 1440, first line 720 past it, right 9360; a left and a decimal stop;
    // justified, spacing 240.
    EXPECT_TRUE(holds(text, "<align=justify><spacing=3,240,0,0><indents=1440,2880,2160><tabs=1@2880 4@4320>")) << text;
    // The switch line is hidden and ends its paragraph; layout 2 doubles the spacing and is not justified.
    EXPECT_TRUE(holds(text,
                      "<hidden 2>\n<align=left><spacing=3,480,0,0><indents=2016,3600,2016>"
                      "<tabs=2@5760 3@7200>second"))
        << text;
}

// Without a layout block, or for a layout without an entry, nothing of the text is taken for a ruler: there are
// no tab stops, and the margins stay.
TEST(TotalWordFilter, LayoutWithoutEntrySetsNothing) {
    const std::string text = tw("\\0B;+14;.1E;\rFJt;RP1;\rtext", kParagraphs);
    EXPECT_TRUE(holds(text, "<indents=0,2880,0><tabs=><align=left>")) << text;
    EXPECT_FALSE(holds(text, "justify")) << text;
    const std::string unknown = tw("..LAYOUT007\r\nseven" + kEnd + kLayouts, kParagraphs);
    EXPECT_TRUE(holds(unknown, "<hidden 7>\n<indents=1440,2880,1440><tabs=>seven")) << unknown;
}

// An escape sets the indent to the tab stop reached, the font, and a missing stop gives the margin.
TEST(TotalWordFilter, Escapes) {
    const std::string text =
        tw("a\t\x08\x04\x03\x08"
           "b\t\t\t\x08\x04\x03\x08"
           "c\x08\x05\x02\x07\x05\x08"
           "d" +
               kLayouts,
           {.paragraphs = true, .fonts = true});
    EXPECT_TRUE(holds(text, "a\t<indents=4320,2880,2160>b\t\t\t<indents=1440,2880,2160>c<font=#7>d")) << text;
}

}  // namespace
}  // namespace vistrel::test
