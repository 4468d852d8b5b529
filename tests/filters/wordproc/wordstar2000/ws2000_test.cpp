// The WordStar 2000 filter, through its module, on documents made from their commands.
#include <gtest/gtest.h>

#include "tests/support/fixture_recipe.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

// A command: the opening mark, its code, its parameters and the closing mark.
std::string cmd(int code, std::string_view parameters = {}) {
    std::string command{'\x7f', static_cast<char>(code)};
    command += parameters;
    return command + '\x7f';
}

// The document header, which is a command the filter passes over.
const std::string kHeader = cmd(0x20,
                                "WS2000\xff"
                                "1.00\xff\xff\xff\xff");
const std::string kLineEndsCount = cmd(118);

std::string ws2000(const std::string& body, TraceOptions options = {}) {
    return trace("RF67WS2", kHeader + body, options);
}

// Every step starts by sending each attribute, off ones too.
const std::string kOff = "</b></i></u></sup></sub>";

struct Case {
    std::string body;
    std::string expected;
};

TEST(WordStar2000Filter, TextLineEndsAndAttributes) {
    const Case cases[] = {
        {"one\r\ntwo", kOff + "onetwo"},  // line ends count only once the document says so
        {kLineEndsCount + "one\r\ntwo", kOff + "one\n\ntwo"},
        {"a" + cmd(17) + "b", kOff + "a\nb"},
        {"a" + cmd(5) + "bold" + cmd(5) + " " + cmd(4) + "it" + cmd(4), kOff + "a<b>bold</b> <i>it</i>"},
        {cmd(6) + "u" + cmd(6) + cmd(102, "0") + cmd(6) + "w" + cmd(6), kOff + "<u>u</u><wu>w</wu>"},
        {"a\tb" + cmd(16) + "c" + cmd(2, "x") + "d", kOff + "a\tb<nbsp>c d"},
        {"before" + cmd(1) + "after", kOff + "before"},
        {"a" + cmd(99, "parameters \x01\x02") + "b", kOff + "ab"},  // a code without a meaning
        {"cut" + std::string{'\x7f', '\x05'}, kOff + "cut<b>"},     // the closing mark missing at the end
        {"a" + cmd(88) + "b", kOff + "ab"},                         // the next column before any columns
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(ws2000(body), expected) << body;
}

// The text of headers, footers and notes is not part of the body; whatever they turn on, the body reads on in its
// own attributes.
TEST(WordStar2000Filter, HeadersFootersAndNotesKeepTheBodyAttributes) {
    const std::string header = cmd(64) + cmd(5) + "title" + cmd(64);
    EXPECT_EQ(ws2000(cmd(4) + "a" + header + "b" + cmd(4)), kOff + "<i>ab</i>");
    const std::string note = cmd(26) + "note" + cmd(26);
    EXPECT_EQ(ws2000(cmd(5) + "a" + note + "b"), kOff + "<b>ab");
}

TEST(WordStar2000Filter, DefaultRulerAndIndentsInTabStops) {
    constexpr TraceOptions kParagraphs{.paragraphs = true};
    const std::string defaults = ws2000("x", kParagraphs);
    EXPECT_NE(defaults.find("<margins=0,9216>"), std::string::npos) << defaults;
    EXPECT_NE(
        defaults.find("<tabs=1@720 1@1440 1@2160 1@2880 1@3600 1@4320 1@5040 1@5760 1@6480 1@7200 1@7920 1@8640>"),
        std::string::npos)
        << defaults;
    // Two indents put the left edge at the second tab stop inside the margins; turning them off at the start of
    // a line takes them back to the margin.
    const std::string indented = ws2000(cmd(20) + cmd(20) + "x" + cmd(17) + cmd(23) + "y", kParagraphs);
    EXPECT_NE(indented.find("<indents=1440,0,1440>x"), std::string::npos) << indented;
    EXPECT_NE(indented.find("<indents=0,0,0>y"), std::string::npos) << indented;
}

// A number that runs up to the closing mark ends there, and the text behind the command stays text.
TEST(WordStar2000Filter, ParametersEndAtTheClosingMark) {
    constexpr TraceOptions kParagraphs{.paragraphs = true};
    const std::string spaced = ws2000(cmd(105, "  2 ") + "x" + cmd(5) + "y", kParagraphs);
    EXPECT_NE(spaced.find("<spacing=3,720,0,0>x<b>y"), std::string::npos) << spaced;
}

// Justification turned on by 98 "1" is turned off by 98 "0"; the next paragraphs are left-aligned.
TEST(WordStar2000Filter, JustificationCanBeTurnedOff) {
    constexpr TraceOptions kParagraphs{.paragraphs = true};
    const std::string text = ws2000(cmd(98, " 1") + "a" + cmd(98, " 0") + "b" + cmd(17) + "c", kParagraphs);
    EXPECT_NE(text.find("b\n<margins=0,9216><indents=0,0,0><align=left>"), std::string::npos) << text;
}

// The report the filter check reads: a ruler of margins 5 and 70 and twelve tab stops (the fourth a decimal one)
// behind the 64 bytes the filter passes over, a bold title and heading, forty items with italics, and now and then
// a note, a centred line and justified double spacing; at the end two columns and a hanging indent.
TEST(WordStar2000Filter, FixtureIsItsRecipe) {
    std::string ruler(64, '\0');
    ruler += {'\x06', '\x47'};
    for (int k = 0; k < 30; ++k) {
        const bool tab = k < 12;
        ruler += {static_cast<char>(!tab ? 0 : k == 3 ? 2 : 1), static_cast<char>(tab ? 6 + 6 * k : 0)};
    }
    std::string report = kHeader + kLineEndsCount + cmd(0x5B, ruler);
    report += cmd(0x40) + cmd(5) + "Quarterly report" + cmd(5) + cmd(0x40) + cmd(5) + "Introduction" + cmd(5) + "\r\n";
    for (int k = 0; k < 40; ++k) {
        report += cmd(0x14) + "Item " + std::to_string(k) + " of the list, " + cmd(4) + "in italics" + cmd(4) +
                  " and plain.\r\n" + cmd(0x17);
        if (k % 7 == 0) report += cmd(0x1A) + "A note on item " + std::to_string(k) + "." + cmd(0x1A);
        if (k % 9 == 0) report += cmd(0x13) + "Centred line" + cmd(0x11);
        if (k % 11 == 0) report += cmd('i', "  2 ") + cmd('b', " 1") + "Justified, double spaced.\r\n";
    }
    report += cmd(0x60, "2 3  4 ") + cmd(0x5A, " 2 ") + "First column text.\r\n" + cmd(0x58) + "Second column.\r\n" +
              cmd(0x5A, " 1 ") + cmd(0x29) + "Hanging after hard returns.\r\nNext.\r\n" + cmd(0x01);
    holdFixtureRecipe("RF67WS2", "report.ws2", ByteBuilder().text(report).bytes());
}

}  // namespace
}  // namespace vistrel::test
