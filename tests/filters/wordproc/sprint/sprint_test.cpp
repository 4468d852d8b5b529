// The Sprint filter, through its module.
#include <gtest/gtest.h>

#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

std::string sprint(const std::string& file, TraceOptions options = {}) {
    return trace("RF70SPT", file, options);
}

constexpr TraceOptions kParagraphs{.paragraphs = true};

// A format line: byte 11, its commands and its line end.
std::string format(const std::string& commands) {
    return "\x0b" + commands + "\r\n";
}

struct Case {
    std::string file;
    std::string expected;
};

TEST(SprintFilter, AttributesEndFromTheTopOfTheirStack) {
    const Case cases[] = {
        {"a\rb", "a\nb"},
        {"\x02"
         "b\x0e"
         "c",
         "<b>b</b>c"},
        // Bold, underline, end: underline ends and bold goes on; the next underline is sent again.
        {"\x02\x15"
         "x\x0e"
         "y\x15"
         "z",
         "<b><u>x</u>y<u>z"},
        {"x\x11"
         "2\x13"
         "y\x13"
         "3\x11",
         "x<sub>2</sub>y<sup>3</sup>"},  // 17 begins or ends what 19 ends or begins
        {"a\x0f"
         "hid\x0e"
         "b",
         "a<hidden h><hidden i><hidden d>b"},
        {"a\x1c"
         "b\x1e"
         "c\x1f"
         "d\x0c",
         "a<nbsp>b<shy>c d<page>"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(sprint(file), expected) << file;
}

// An aligned tab writes its tab where its field opens; the 9 in the field and the closing 6 write nothing, and a
// plain tab on a later line stands where it is.
TEST(SprintFilter, AlignedTabsWriteTheirTabOnce) {
    EXPECT_EQ(sprint("a\x06"
                     "12\x09.5\x06"
                     "b\rc\x09"
                     "d"),
              "a\t12.5b\nc\td");
    const std::string tabs = sprint(
        "a\x06"
        "12\x09.5\x06",
        kParagraphs);
    EXPECT_NE(tabs.find("4@720/32"), std::string::npos) << tabs;
}

TEST(SprintFilter, FormatLinesSetMarginsIndentsSpacingAndTabs) {
    const std::string indented = sprint(format("L10,R60,I12") + "x", kParagraphs);
    EXPECT_NE(indented.find("<indents=1440,720,1728>"), std::string::npos) << indented;
    const Case spacings[] = {
        {format("spacing 2"), "<spacing=3,480,0,0>"},
        {format("spacing 12pt"), "<spacing=3,240,0,0>"},
        {format("spacing 1in"), "<spacing=3,1440,0,0>"},
        {format("spacing 1.5 li"), "<spacing=3,240,0,0>"},
    };
    for (const auto& [file, expected] : spacings) {
        const std::string text = sprint(file + "x", kParagraphs);
        EXPECT_NE(text.find(expected), std::string::npos) << file << "\n" << text;
    }
    const std::string tabs = sprint(format("T 4 8,") + "x", kParagraphs);
    EXPECT_NE(tabs.find("<tabs=1@576 1@1152 1@1728"), std::string::npos) << tabs;  // on at the last step
}

// The letter the filter check reads: thirty centred paragraphs of bold and underlined words under a format
// line, then thirty items on tab stops with a decimal tab and hidden text, a page end and a new format line
// before every ninth.
TEST(SprintFilter, FixtureIsItsRecipe) {
    std::string letter = "Sprint letter\x0e\r\n" + format("R70,J C,spacing 1.5 li");
    for (int k = 0; k < 30; ++k)
        letter += "Centred paragraph " + std::to_string(k) +
                  " with \x02"
                  "bold\x0e and \x15"
                  "underlined\x0e words.\x0e\r\n";
    letter += format("R60,L5,I8,T 10 20 30");
    for (int k = 0; k < 30; ++k) {
        if (k % 9 == 1) letter += "\x0c" + format("R65,I4");
        letter += "Item " + std::to_string(k) +
                  "\x06\t.\x06"
                  "12.50\tnext\x0f hidden\x0e shown.\r\n";
    }
    holdFixtureRecipe("RF70SPT", "letter.spr", ByteBuilder().text(letter).bytes());
}

}  // namespace
}  // namespace vistrel::test
