// The PC File letter filter, through its module.
#include <gtest/gtest.h>

#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

const std::string kHeader = "PCF:dB;72,LETTER\r\n";

std::string letter(const std::string& body, TraceOptions options = {}) {
    return trace("RF70PCL", kHeader + body, options);
}

struct Case {
    std::string body;
    std::string expected;
};

TEST(PcFileLetterFilter, LinesAreParagraphsAndDotCommandsHidden) {
    const Case cases[] = {
        {"Dear Sir,\r\nThank you.\r\n", "Dear Sir, \nThank you. \n "},
        {"\tTabs\x01 and controls\r\n", "Tabs and controls \n "},
        {".GR\r\nText\r\n",
         "<hidden .><hidden G><hidden R>\nText \n "},  // a line of a dot command writes hidden characters and no blank
        {"   .FO x\r\nText\r\n", "   <hidden .><hidden F><hidden O><hidden  ><hidden x>\nText \n "},
        {"x .GR\r\n", "x .GR \n "},    // a dot command only opens a line
        {".ZZ\r\n", ".ZZ \n "},        // an unknown name is text
        {".\r\nnext", ". \nnext \n"},  // a line feed in a name still ends the line   // the line feed went into the
                                       // name: the line goes on
        {"Hi", "Hi "},                 // a last line shorter than three characters ends with the file
        {"End.", "End. \n"},
        {".", ". \n"},  // the name counts three, whatever the file still holds
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(letter(body), expected) << body;
}

TEST(PcFileLetterFilter, HeaderGivesTheLineWidth) {
    constexpr TraceOptions kParagraphs{.paragraphs = true};
    const std::string text = letter("x\n", kParagraphs);
    EXPECT_NE(text.find("<margins=0,10368>"), std::string::npos) << text;
    EXPECT_EQ(trace("RF70PCL", std::string_view{"PCF:dB;72"}), " ");  // a header cut short opens an empty letter
}

// The letter the filter check reads: its header line, dot commands, a field and sixty lines to wrap.
TEST(PcFileLetterFilter, FixtureIsItsRecipe) {
    Bytes letter = textLines(
        {"PCF:dB;65,LETTER.LTR", ".GR 1", "Dear Customer,", "", "   .FO Thank you for your order of {ITEM}."}, "\r\n");
    for (int k = 0; k < 60; ++k) {
        const std::string line =
            "Line " + std::to_string(k) + " of the letter, with some words to wrap over the width of the page.";
        const Bytes more = textLines({line}, "\r\n");
        letter.insert(letter.end(), more.begin(), more.end());
    }
    const Bytes end = textLines({".EG", "Yours faithfully,", "", "The Management", ".FF"}, "\r\n");
    letter.insert(letter.end(), end.begin(), end.end());
    holdFixtureRecipe("RF70PCL", "order.ltr", letter);
}

}  // namespace
}  // namespace vistrel::test
