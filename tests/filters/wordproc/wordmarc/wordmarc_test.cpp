// The WordMARC filter, through its module, on documents made of records.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A record: its length at both ends, counting the whole record.
std::string record(const std::string& data) {
    const unsigned length = static_cast<unsigned>(data.size() + 4);
    ByteBuilder b;
    b.u16be(length).text(data).u16be(length);
    return b.str();
}

// An escape sequence: ESC, its length and its command, then its bytes.
std::string esc(int command, const std::string& bytes = {}) {
    return std::string{'\x1b', static_cast<char>(bytes.size() + 1), static_cast<char>(command)} + bytes;
}

// The formatting block every document holds, here with one subrecord.
std::string formatBlock(const std::string& subrecords = {}) {
    return record(std::string{'\x1b', static_cast<char>(3), '\x02', '\0', '\0'} + subrecords);
}

std::string wordMarc(const std::string& text, TraceOptions options = {}) {
    return trace("RF70WM", formatBlock() + text, options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string text;
    std::string expected;
};

TEST(WordMarcFilter, TextRunsAcrossRecords) {
    const Case cases[] = {
        {record("one ") + record("two\rthree"), "one two\nthree"},
        {record("a\tb\x06"
                "c\x05"
                "d\x07"
                "e"),
         "a\tb<nbsp>c<nbhy>d<shy>e"},
        {record("a" +
                esc(7,
                    "\x40"
                    "B") +
                "c"),
         "a<b>B</b>c"},  // only the character of command 7 is bold
        {record("x" +
                esc(8,
                    "\x03"
                    "2") +
                "y" +
                esc(8,
                    "\x09"
                    "3")),
         "x<sup>2</sup>y<sub>3</sub>"},
        {record("n=" + esc(10, std::string("\0\0", 2)) + " m=" + esc(10, "\x01\x02")), "n=0 m=258"},
        {record("a\x04"
                "b"),
         "ab"},  // an end that is not armed writes nothing
        {record("a" + esc(11)) + record("\x04"
                                        "b"),
         "a\nb"},
        {record(esc(4, "x") + "u" + esc(5, "x") +
                esc(6,
                    "\x01"
                    "s")),
         "<u>u</u><s>s</s>"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(wordMarc(text), expected) << text;
    EXPECT_EQ(trace("RF70WM", record("no formatting block")), "<refused -1>");
}

TEST(WordMarcFilter, IndentsAndCentringLastForTheirParagraph) {
    const std::string indented = wordMarc(record(esc(15, std::string("\0\x04", 2)) + "a\rb"), kParagraphs);
    EXPECT_NE(indented.find("<indents=720,0,0>a\n<indents=0,0,0>b"), std::string::npos) << indented;
    const std::string centred = wordMarc(record(esc(14, "xx") + "title" + esc(11)) + record("\x04"
                                                                                            "body"),
                                         kParagraphs);
    EXPECT_NE(centred.find("<align=centre>title\n<align=left>body"), std::string::npos) << centred;
}

TEST(WordMarcFilter, FormattingBlocksSetRulersMarginsAndSpacing) {
    const std::string ruler = std::string{'\x01', '\x02', '\0', '\x05', '\0', '\x0a'};
    const std::string margins = std::string{'\x02', '\x02', '\0', '\x06', '\0', '\x46'};
    const std::string spacing = std::string{'\x08', '\0', '\0', '\x04'};
    const std::string text = trace("RF70WM", formatBlock(ruler + margins + spacing) + record("x"), kParagraphs);
    EXPECT_NE(text.find("<tabs=1@720/32 1@1440/32><margins=720,9936><spacing=3,480,0,0>x"), std::string::npos) << text;
}

// The letter the filter check reads: a formatting block of a ruler of four tabs, margins, line spacing and the
// characters of decimal tabs; fifty paragraphs with underlined and bold words, and now and then a centred
// heading, an indented line with a decimal tab, and a page break.
TEST(WordMarcFilter, FixtureIsItsRecipe) {
    const std::string ruler{'\x01', '\x04', '\0', '\x05', '\0', '\x0a', '\0', '\x14', '\0', '\x28'};
    const std::string margins{'\x02', '\x02', '\0', '\x06', '\0', '\x46'};
    const std::string spacing{'\x08', '\0', '\0', '\x02'};
    const std::string decimalCharacters{'\x07', '\x02', '\0', '.', '\0', ','};
    std::string letter = formatBlock(ruler + margins + spacing + decimalCharacters);
    for (int k = 0; k < 50; ++k) {
        letter += record("Paragraph " + std::to_string(k) + " of the letter, " + esc(4, "x") + "underlined" +
                         esc(5, "x") + " and " + esc(7, "@B") + "old start.\r");
        if (k % 6 == 0) letter += record(esc(14, "xx") + "A centred heading" + esc(11)) + record("\x04");
        if (k % 7 == 0) letter += record(esc(15, std::string{'\0', '\x03'}) + "Indented text\x08 12.5\t3\r");
        if (k % 9 == 0) letter += record(esc(3) + "After a page break, " + esc(10, std::string{'\0', '*'}) + "\r");
    }
    holdFixtureRecipe("RF70WM", "letter.wm", ByteBuilder().text(letter).bytes());
}

}  // namespace
}  // namespace vistrel::test
