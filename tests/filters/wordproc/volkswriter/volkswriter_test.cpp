// The Volkswriter filter, through its module.
#include <gtest/gtest.h>

#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string volkswriter(const std::string& file, TraceOptions options = {}) {
    return trace("RF70VW3", file, options);
}

struct Case {
    std::string file;
    std::string expected;
};

TEST(VolkswriterFilter, LinesJoinIntoParagraphs) {
    const Case cases[] = {
        {"one\r\ntwo\r\n\r\nthree", "one two \nthree"},  // a line feed joins, an empty line ends the paragraph
        {"  lead\r\n", "lead "},                         // blanks at a line's start are passed over
        {"a\x14xx  b", "a\nb"},                          // 14 ends the paragraph and drops the two bytes behind it
        {"a\x12"
         "b\x12"
         "c\x1f"
         "u\x1f",
         "a<b>b</b>c<u>u</u>"},
        {"x\x18"
         "2\x18 y\x19"
         "2\x19",
         "x<sup>2</sup> y<sub>2</sub>"},
        {"a\x1a"
         "b\x1a\x1aLc",
         "ab"},  // 1A 1A 'L' ends the text; a lone 1A writes nothing
        {std::string("a\0b\x16"
                     "c",
                     5),
         "a<nbsp>b<shy>c"},
        {"\x12"
         "bold\x14  next",
         "<b>bold</b>\nnext"},  // a paragraph's end turns its attributes off
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(volkswriter(file), expected) << file;
}

TEST(VolkswriterFilter, DotCommandsAreHidden) {
    const Case cases[] = {
        // A line of nothing but a command has no text: its line feed ends the paragraph.
        {"..PAGE\r\nx", "<hidden .><hidden .><hidden P><hidden A><hidden G><hidden E><page>\nx"},
        {"... remark\r\n", "<hidden .><hidden .><hidden .> remark "},
        {"..head1ec Title\r\n",
         "<hidden .><hidden .><hidden h><hidden e><hidden a><hidden d><hidden 1><hidden e><hidden c> Title "},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(volkswriter(file), expected) << file;
}

// A document as it is stored: its text, then the layout record with the rulers behind the end mark.
std::string document(const std::string& text, const std::string& rulers) {
    return text + "\x1a\x1aLAYOUT 000\r\n" + rulers;
}

TEST(VolkswriterFilter, RulersGiveIndentsAndLayoutsChooseThem) {
    constexpr TraceOptions kParagraphs{.paragraphs = true};
    const std::string plain = volkswriter("x", kParagraphs);
    EXPECT_NE(plain.find("<indents=0,2880,0>"), std::string::npos) << plain;
    // Two rulers: the first is in force from the start, and ..LAYOUT002 chooses the second.
    const std::string rulers = "\xfa--\\----#---/\r\n\xfa\\---------/\r\n";
    EXPECT_EQ(volkswriter(document("x", rulers)), "x");
    const std::string first = volkswriter(document("x", rulers), kParagraphs);
    EXPECT_NE(first.find("<indents=288,10656,1296>"), std::string::npos) << first;
    const std::string second = volkswriter(document("..LAYOUT002\r\nx", rulers), kParagraphs);
    EXPECT_NE(second.find("<indents=0,10800,0>"), std::string::npos) << second;
    const std::string beyond = volkswriter(document("..LAYOUT009\r\nx", rulers), kParagraphs);
    EXPECT_EQ(beyond.find("<indents=0,10800,0>"), std::string::npos) << beyond;  // no ninth ruler: it stays
}

// A header's alignment and byte 7's centring last for their paragraph alone, whatever ends it.
TEST(VolkswriterFilter, AlignmentLastsForItsParagraph) {
    constexpr TraceOptions kParagraphs{.paragraphs = true};
    const std::string header = volkswriter("..HEAD1EC Title\r\n\r\nbody", kParagraphs);
    EXPECT_NE(header.find("Title \n<align=left>body"), std::string::npos) << header;
    const std::string centred = volkswriter("\x07Title\r\n\r\nbody", kParagraphs);
    EXPECT_NE(centred.find("Title \n<align=left>body"), std::string::npos) << centred;
    const std::string beyond = volkswriter(document("..LAYOUT250\r\nx", "\xfa\\---/\r\n"), kParagraphs);
    EXPECT_NE(beyond.find("<indents=0,2880,0>x"), std::string::npos) << beyond;  // beyond the rulers: the default
}

// The letter the filter check reads: a header line, fifty paragraphs over two lines with bold and underlined
// words, and now and then a line with a tab, a page command and a change of layout; behind the end mark, the
// layout record of two rulers fills the last 128 bytes of the last block of 512.
TEST(VolkswriterFilter, FixtureIsItsRecipe) {
    std::string letter = "..head1ec Quarterly letter\r\n\r\n";
    for (int k = 0; k < 50; ++k) {
        if (k % 10 == 6) letter += "..LAYOUT002\r\n\r\n\r\n";
        if (k % 10 == 9) letter += "..LAYOUT001\r\n";
        if (k % 13 == 1) letter += "..PAGE\r\n";
        if (k % 9 == 0) letter += "\x07Line " + std::to_string(k) + "\x14  \r\n";
        letter += "Paragraph " + std::to_string(k) +
                  " starts here with \x12"
                  "bold words\x12 and \x1funderlined\x1f text\r\nthat goes on over a second "
                  "line.\r\n\r\n";
    }
    letter += "\x1a\x1aLAYOUT 000\r\n";
    std::string layout = std::string{'\0', '\0', '\x01'} + "\xfa--\\----#" + std::string(37, '-') + "/\r\n\xfa\\" +
                         std::string(50, '-') + "/\r\n";
    layout.resize(128, '\x1a');
    letter.resize((letter.size() + layout.size() + 511) / 512 * 512 - layout.size(), '\x1a');
    holdFixtureRecipe("RF70VW3", "letter.vw", ByteBuilder().text(letter + layout).bytes());
}

}  // namespace
}  // namespace vistrel::test
