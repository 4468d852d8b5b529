// The Navy DIF filter, through its module.
#include <gtest/gtest.h>

#include "tests/support/bytes.h"
#include "tests/support/chunker_run.h"
#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string dif(const std::string& file, TraceOptions options = {}) {
    return trace("RF70DIF", file, options);
}

// An escape sequence: ESC and what follows it.
std::string esc(const std::string& rest) {
    return "\x1b" + rest;
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

struct Case {
    std::string file;
    std::string expected;
};

TEST(NavyDifFilter, TextAttributesAndParagraphs) {
    const Case cases[] = {
        {"one\r\ntwo", "onetwo"},  // line ends in the file mean nothing
        {"one" + esc("E") + "two", "one\ntwo"},
        {esc("[1m") + "bold" + esc("[22m") + " " + esc("[4m") + "it" + esc("[24m") + esc("[9m") + "s" + esc("[29m"),
         "<b>bold</b> <i>it</i><s>s</s>"},
        {esc("[23m") + "x" + esc("[2m"), "x"},  // codes without a meaning
        {"a" + esc("[$H") + "b" + esc("[$a") + "c" + esc("[$I") + "d" + esc("[$`") + "e", "a<nbsp>b<shy>c<nbhy>d\te"},
        {"a" + esc("Q") + "b", "ab"},  // an escape of another kind is dropped with its byte
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(dif(file), expected) << file;
}

TEST(NavyDifFilter, RulersAreNumbersUpToTheirClosingLetter) {
    const Case cases[] = {
        {esc("[5;10;G") + "x", "<tabs=4@-720/32 4@0/32>"},  // decimal stops sit ten columns left of their number
        {esc("[5;10G") + "x", "<tabs=4@-720/32>"},          // a number right before the letter is not a stop
        {esc("[3;12;N") + "x", "<tabs=1@432/32 1@1728/32>"},
        {esc("[15;20;G") + "x", "<tabs=4@720/32 4@1440/32>"},
    };
    for (const auto& [file, expected] : cases) {
        const std::string text = dif(file, kParagraphs);
        EXPECT_NE(text.find(expected + "x"), std::string::npos) << file << "\n" << text;
    }
}

TEST(NavyDifFilter, MarginsIndentsAndCentring) {
    const std::string indented =
        dif(esc("[10$@") + esc("[60$A") + "a" + esc("[15$F") + "b" + esc("E") + "c", kParagraphs);
    EXPECT_NE(indented.find("<indents=1440,2160,1440>a<indents=2160,2160,2160>b\n<indents=1440,2160,1440>c"),
              std::string::npos)
        << indented;
    // A second toggle ends the centring at the paragraph's end.
    const std::string centred = dif(esc("[ F") + "a b" + esc("[ F") + esc("E") + "c", kParagraphs);
    EXPECT_NE(centred.find("<align=centre>a<align=centre> b\n<align=left>c"), std::string::npos) << centred;
    // The narrow column unit: 0 SP K.
    const std::string narrow = dif(esc("[0 K") + esc("[10$@") + "x", kParagraphs);
    EXPECT_NE(narrow.find("<indents=1200,720,1200>x"), std::string::npos) << narrow;
}

// The text reader reads on without restoring a position: each paragraph comes once and the text ends.
TEST(NavyDifFilter, TheTextReaderReadsEachParagraphOnce) {
    const TempFile file(
        "\x1b[01$K"
        "one" +
        esc("E") + esc("[5;10;N") + "two" + esc("E") + "three");
    EXPECT_EQ(textReaderText(file.path()), "one\rtwo\rthree\r");
}

// The ruler in force is the later one, whichever its kind; a ruler cut off by the end of the file ends it.
TEST(NavyDifFilter, TheLaterRulerIsInForceAndTheEndOfTheFileEndsOne) {
    const std::string later =
        dif(esc("[15;25;G") + "a" + esc("E") + esc("[3;12;N") + "b" + esc("E") + "c", kParagraphs);
    EXPECT_NE(later.find("<tabs=1@432/32 1@1728/32>b"), std::string::npos) << later;
    EXPECT_EQ(dif("text" + esc("[5;10;")), "text");
}

// Centring that is not toggled off ends with its paragraph.
TEST(NavyDifFilter, CentringEndsWithItsParagraph) {
    const std::string centred = dif(esc("[ F") + "title" + esc("E") + "body", kParagraphs);
    EXPECT_NE(centred.find("title\n<align=left>body"), std::string::npos) << centred;
}

// The report the filter check reads: rulers, a centred title in bold, sixty paragraphs over two lines of the
// file with italics, and now and then an indent, a ruler of tabs with a total, and a paragraph in double units.
TEST(NavyDifFilter, FixtureIsItsRecipe) {
    std::string report = esc("[01$K") + esc("[0 K") + esc("[5$@") + esc("[70$A") + esc("[5;20;30;40;N") + esc("[ F") +
                         esc("[1mA REPORT ON THE YEAR") + esc("[22m") + esc("[ F") + esc("E");
    for (int k = 0; k < 60; ++k) {
        report += "Paragraph " + std::to_string(k) +
                  " of the report, with its words\r\nover several lines of the file.\t" + esc("[4mIn italics.") +
                  esc("[24m") + esc("E");
        if (k % 7 == 0) report += esc("[10$FIndented once.") + esc("E");
        if (k % 11 == 0) report += esc("[15;25;GTotal\t12.50") + esc("E") + esc("[5;20;N");
        if (k % 13 == 0) report += esc("[1$\\Double unit.") + esc("E");
    }
    holdFixtureRecipe("RF70DIF", "report.dif", ByteBuilder().text(report).bytes());
}

}  // namespace
}  // namespace vistrel::test
